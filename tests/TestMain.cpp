// Shared main of the test executables: redirects every folder the product uses
// into a scratch folder of this process, logs X errors instead of dying of
// them, and keeps a JUCE message manager alive for the whole run (timers,
// async updaters and change broadcasts need one).
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "TestSupport.h"

#include <cstdlib>

namespace juce
{
   #if ! JUCE_MODAL_LOOPS_PERMITTED && (JUCE_LINUX || JUCE_BSD || JUCE_WINDOWS)
    // The framework's own step of its dispatch loop; runDispatchLoopUntil is
    // compiled out of builds that forbid modal loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
   #endif
}

#if defined (__SANITIZE_ADDRESS__)
// JUCE's VST 2 host (juce_VSTPluginFormat.cpp, getChildWindow) never frees the
// child list XQueryTree hands it when it opens a plug-in's window; the tests
// that open the built plug-in's editor in that host leak those 8 bytes. The
// product itself never calls XQueryTree (JUCE's windowing code it uses frees
// every list), so no leak of ours can hide behind this.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XQueryTree\n";
}
#endif

namespace
{

void redirectFolders()
{
    const auto root = testing_support::scratchFolder();

    for (auto [variable, sub] : { std::pair { "XDG_CACHE_HOME", "cache" },
                                  std::pair { "XDG_CONFIG_HOME", "config" },
                                  std::pair { "XDG_DATA_HOME", "data" },
                                  std::pair { "HOME", "home" },
                                  std::pair { "TMPDIR", "tmp" } })
    {
        auto folder = root.getChildFile (sub);
        folder.createDirectory();
        ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>();

        // Making the desktop asks gsettings for the theme through a child
        // process that allocates between fork and exec. Forked while another
        // thread allocates, such a child can spin for ever on the address
        // sanitizer's allocator lock, a core lost to the rest of the run; made
        // here, before any test starts a thread, it forks a process of one.
        juce::Desktop::getInstance();
    }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};

// Serves what a test left posted (change broadcasts, async updates) before
// the next one starts. Left alone, the messages of hundreds of tests pile up,
// and JUCE's queue takes each from the front of one array: the first test
// that runs the message loop then spends seconds shifting it.
class MessageQueueDrain : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd (const ::testing::TestInfo&) override
    {
        if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
            return;

       #if JUCE_MODAL_LOOPS_PERMITTED
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
       #else
        const auto end = juce::Time::getMillisecondCounter() + 1000;

        while (juce::dispatchNextMessageOnSystemQueue (true) && juce::Time::getMillisecondCounter() < end)
        {
        }
       #endif
    }
};

} // namespace

int main (int argc, char** argv)
{
    // A part of a test run as a process of its own, in its parent's folders.
    if (int exitCode = 0; testing_support::ChildMain::runIfAsked (argc, argv, exitCode))
        return exitCode;

    redirectFolders();

    // Before any window opens: an X error must not end the run.
    testing_support::logXErrors();

    // Before JUCE first opens the display, which is when it looks the atoms up.
    testing_support::prepareDisplayForWindows();

    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append (new MessageQueueDrain());
    const int result = RUN_ALL_TESTS();
    testing_support::scratchFolder().deleteRecursively();
    return result;
}
