// The tests' own wait for a condition: every test that asserts what the
// message loop brings about relies on it to say "never" when the condition
// never held. A wait that answered true once its time ran out would pass
// every such test whatever the product did.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace test_support_tests
{

namespace
{

TEST (TestSupport, run_messages_until_is_false_when_the_condition_never_holds_within_the_time)
{
    int asked = 0;
    EXPECT_FALSE (testing_support::runMessagesUntil ([&] { ++asked; return false; }, 50));
    EXPECT_GT (asked, 1) << "it gave up without running the message loop in between";
}

TEST (TestSupport, run_messages_until_is_true_once_a_message_makes_the_condition_hold)
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    EXPECT_TRUE (testing_support::runMessagesUntil ([delivered] { return *delivered; }));
}

} // namespace

} // namespace test_support_tests
