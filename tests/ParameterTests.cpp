/*
 * Tests a float parameter that keeps its raw value and reads it through a clamp or wrap rule. It
 * also tests the text functions that print and parse such values, and a group of numbered bool
 * switches stored as XML attributes. ChangeCounter and ValueListener record the two kinds of
 * notice a parameter gives: asynchronous change messages, which deliver brings in on demand, and
 * framework value callbacks. Many cases feed in text a saved state could hold, such as infinities,
 * NaN, numbers past the float range, near-miss attribute names and repeated names. Tests remove
 * their listeners before the listeners go out of scope.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace parameter_tests
{

namespace
{

// Counts the change messages a broadcaster delivers.
struct ChangeCounter : public juce::ChangeListener
{
    // Counts calls only; which broadcaster sent the message is not recorded.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// Records what a parameter tells its framework listeners.
struct ValueListener : public juce::AudioProcessorParameter::Listener
{
    // Keeps each value passed to the framework callback, in order; gesture notices are ignored.
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};

// Change messages are asynchronous; this delivers a pending one at once.
int deliver (juce::ChangeBroadcaster& broadcaster, ChangeCounter& counter)
{
    // Delivers synchronously on the calling thread and returns the running total, so a test can
    // compare the count after each step.
    broadcaster.dispatchPendingMessages();
    return counter.calls;
}

// Range 0 to 127 with step 1. The final true selects wrapping, as the range cases show.
NonNormalisedParameterFloat makeWrapping (float defaultValue = 60.0f)
{
    return { "note", "Note", "", { 0.0f, 127.0f, 1.0f }, defaultValue, true };
}

// Range 0.125 to 128 with step 0.125, clamping.
NonNormalisedParameterFloat makeClamping (float defaultValue = 4.0f)
{
    return { "size", "Slice size", "beats", { 0.125f, 128.0f, 0.125f }, defaultValue, false };
}

constexpr float infValue = std::numeric_limits<float>::infinity();
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();

} // namespace

//==============================================================================
struct RangeCase
{
    // wrap picks which of the two parameters is built; raw is passed to setValue and expected is
    // what getValue must read.
    bool wrap;
    float raw;
    float expected;
};

class ParameterFloatRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P (ParameterFloatRange, reads_the_raw_value_through_the_clamp_or_wrap_rule)
{
    const auto c = GetParam();
    auto parameter = c.wrap ? makeWrapping() : makeClamping();

    // setValue takes the raw value, not a normalised one.
    parameter.setValue (c.raw);

    EXPECT_FLOAT_EQ (parameter.getValue(), c.expected) << "raw " << c.raw;
}

// Worked wraps over the span of 127: 128 reads 128 - 127 = 1, and 300 reads 300 - 2 × 127 = 46.
// 126.5 reads unchanged, so the step of 1 is not applied on reading.
INSTANTIATE_TEST_SUITE_P (
    ParameterFloat, ParameterFloatRange,
    ::testing::Values (
        // Wrapping 0..127: the end itself reads as the start.
        RangeCase { true, 127.0f, 0.0f },
        RangeCase { true, 128.0f, 1.0f },
        RangeCase { true, 300.0f, 46.0f },
        RangeCase { true, 126.5f, 126.5f },
        // Below the start a wrapping parameter clamps, it does not wrap back from the end.
        RangeCase { true, -1.0f, 0.0f },
        RangeCase { true, -200.0f, 0.0f },
        // Clamping 0.125..128.
        RangeCase { false, 200.0f, 128.0f },
        RangeCase { false, 128.0f, 128.0f },
        RangeCase { false, 0.0f, 0.125f },
        RangeCase { false, 4.0f, 4.0f }));

TEST (ParameterFloat, a_wrap_far_beyond_the_end_keeps_the_start_offset)
{
    // Range 0.5 to 127.5 with wrapping, a span of 127.
    NonNormalisedParameterFloat parameter { "shift", "Shift", "", { 0.5f, 127.5f, 1.0f }, 0.5f, true };
    // The wrapped offset 94.5 is added back to the start 0.5, which gives the 95 expected below.
    parameter.setValue (1.0e9f);

    // (1e9 - 0.5) mod 127 = 94.5. In float 1e9 - 0.5 rounds back to 1e9, which
    // would lose the half and read 95.5.
    EXPECT_EQ (parameter.getValue(), 95.0f);
}

class ParameterFloatNonFinite : public ::testing::TestWithParam<float> {};

TEST_P (ParameterFloatNonFinite, a_non_finite_raw_value_reads_as_the_default_not_as_an_end)
{
    // Defaults of 60 and 4 sit inside the ranges. A result at a range end (0, 127, 0.125 or 128)
    // would show the non-finite value was clamped or wrapped instead of replaced.
    auto wrapping = makeWrapping (60.0f);
    auto clamping = makeClamping (4.0f);

    wrapping.setValue (GetParam());
    clamping.setValue (GetParam());

    EXPECT_EQ (wrapping.getValue(), 60.0f);
    EXPECT_EQ (clamping.getValue(), 4.0f);
}

// NaN and both infinities.
INSTANTIATE_TEST_SUITE_P (ParameterFloat, ParameterFloatNonFinite, ::testing::Values (nanValue, infValue, -infValue));

TEST (ParameterFloat, a_stored_infinity_text_reads_as_the_default)
{
    auto parameter = makeClamping (4.0f);

    for (auto text : { "inf", "-inf", "1e999", "-1e999", "nan" })
    {
        // 1e999 reads as infinity, unlike 1e300, which is brought to FLT_MAX by the functions
        // tested below. So every text here lands on the default.
        parameter.setValue (parameter.getValueForText (text));
        EXPECT_EQ (parameter.getValue(), 4.0f) << text;
    }
}

TEST (ParameterFloat, the_default_is_brought_into_the_range_when_constructed)
{
    const auto clamped = makeClamping (200.0f);
    // 200 clamps to 128 and 130 wraps to 130 - 127 = 3. The stored default itself changes, not
    // only the value read.
    const auto wrapped = makeWrapping (130.0f);

    EXPECT_EQ (clamped.getDefaultValue(), 128.0f);
    EXPECT_EQ (clamped.getValue(), 128.0f);
    EXPECT_EQ (wrapped.getDefaultValue(), 3.0f);
    EXPECT_EQ (wrapped.getValue(), 3.0f);
}

TEST (ParameterFloat, the_raw_value_is_kept_so_a_moved_end_changes_what_it_reads)
{
    auto parameter = makeClamping();
    parameter.setValue (100.0f);

    // With end 50 the raw 100 reads 50. Moving the end back to 128 reads 100 again, so the clamp
    // happens on reading, not on storing.
    parameter.range.end = 50.0f;
    EXPECT_EQ (parameter.getValue(), 50.0f);

    parameter.range.end = 128.0f;
    EXPECT_EQ (parameter.getValue(), 100.0f);
}

//==============================================================================
TEST (ParameterFloat, setting_the_same_raw_value_twice_sends_one_change_message)
{
    auto parameter = makeWrapping();
    ChangeCounter counter;
    parameter.addChangeListener (&counter);

    // A change is judged on the raw value: the second 5 matches the stored raw value and queues
    // nothing, so the total stays 1.
    parameter.setValue (5.0f);
    EXPECT_EQ (deliver (parameter, counter), 1);

    parameter.setValue (5.0f);
    EXPECT_EQ (deliver (parameter, counter), 1);

    parameter.removeChangeListener (&counter);
}

TEST (ParameterFloat, setting_the_default_first_sends_nothing)
{
    auto parameter = makeWrapping (60.0f);
    ChangeCounter counter;
    parameter.addChangeListener (&counter);

    // The stored raw value starts as the default, so setting 60 first is no change.
    parameter.setValue (60.0f);
    EXPECT_EQ (deliver (parameter, counter), 0);

    parameter.removeChangeListener (&counter);
}

TEST (ParameterFloat, a_raw_change_that_reads_the_same_still_sends_a_change_message)
{
    auto parameter = makeWrapping();
    ChangeCounter counter;
    parameter.addChangeListener (&counter);

    parameter.setValue (1.0f);
    EXPECT_EQ (deliver (parameter, counter), 1);

    // 128 wraps to the same reading of 1, but its raw value differs from 1, so a second message is
    // sent.
    parameter.setValue (128.0f);
    EXPECT_EQ (parameter.getValue(), 1.0f);
    EXPECT_EQ (deliver (parameter, counter), 2);

    parameter.removeChangeListener (&counter);
}

TEST (ParameterFloat, nan_always_counts_as_a_change)
{
    auto parameter = makeWrapping();
    ChangeCounter counter;
    parameter.addChangeListener (&counter);

    // NaN never equals itself, so storing it again still counts as a change.
    parameter.setValue (nanValue);
    EXPECT_EQ (deliver (parameter, counter), 1);

    parameter.setValue (nanValue);
    EXPECT_EQ (deliver (parameter, counter), 2);

    parameter.removeChangeListener (&counter);
}

TEST (ParameterFloat, change_messages_are_asynchronous)
{
    auto parameter = makeWrapping();
    ChangeCounter counter;
    parameter.addChangeListener (&counter);

    // Both calls queue a message, but the listener is not called before delivery.
    parameter.setValue (5.0f);
    parameter.setValue (6.0f);
    EXPECT_EQ (counter.calls, 0);

    // Several requests before delivery give one call.
    EXPECT_EQ (deliver (parameter, counter), 1);

    parameter.removeChangeListener (&counter);
}

TEST (ParameterFloat, set_value_notifying_host_stores_the_raw_value_and_tells_both_kinds_of_listener)
{
    auto parameter = makeClamping();
    ChangeCounter counter;
    ValueListener listener;
    parameter.addChangeListener (&counter);
    parameter.addListener (&listener);

    // 500 is stored raw and reads 128 through the clamp. The framework listener is given the raw
    // 500, not the clamped value.
    parameter.setValueNotifyingHost (500.0f);

    EXPECT_EQ (parameter.getValue(), 128.0f);
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_EQ (listener.values[0], 500.0f);
    EXPECT_EQ (deliver (parameter, counter), 1);

    parameter.removeListener (&listener);
    parameter.removeChangeListener (&counter);
}

//==============================================================================
TEST (ParameterFloat, get_text_ignores_the_maximum_length_asked_for)
{
    const auto parameter = makeClamping();

    // Unlike stringFromFloatValue, which cuts at a positive maximum (see the text cases), getText
    // returns the whole text.
    EXPECT_EQ (parameter.getText (0.125f, 2), "0.125");
    EXPECT_EQ (parameter.getText (44100.0f, 1), "44100");
}

TEST (ParameterFloat, get_value_for_text_reads_the_leading_number_without_the_range)
{
    // A clamping range ending at 128, yet 500 reads as 500: getValueForText applies no range.
    const auto parameter = NonNormalisedParameterFloat { "bank", "Bank", "", { 0.0f, 128.0f, 1.0f }, 0.0f, false };

    // Reading stops where the number ends, so the unit text is dropped.
    EXPECT_FLOAT_EQ (parameter.getValueForText ("12.5 beats"), 12.5f);
    EXPECT_EQ (parameter.getValueForText ("abc"), 0.0f);
    EXPECT_EQ (parameter.getValueForText ("500"), 500.0f);
}

TEST (ParameterFloat, name_is_cut_to_the_maximum_length_and_the_label_is_always_empty)
{
    const auto parameter = makeClamping();

    // A length of zero or less gives an empty name; 5 keeps the first five characters of Slice
    // size.
    EXPECT_EQ (parameter.getName (0), "");
    EXPECT_EQ (parameter.getName (-1), "");
    EXPECT_EQ (parameter.getName (5), "Slice");
    EXPECT_EQ (parameter.getName (100), "Slice size");
    // The unit beats given at construction does not appear as the label.
    EXPECT_EQ (parameter.getLabel(), "");
    EXPECT_EQ (parameter.getParameterID(), "size");
}

//==============================================================================
struct TextCase
{
    float value;
    int maximumLength;
    const char* expected;
};

class ParameterText : public ::testing::TestWithParam<TextCase> {};

TEST_P (ParameterText, prints_the_value_rounded_to_1e8_in_general_notation)
{
    const auto c = GetParam();
    EXPECT_EQ (lm::ParameterFunctions::stringFromFloatValue (c.value, c.maximumLength), juce::String (c.expected))
        << c.value << " / " << c.maximumLength;
}

// Values print in general notation with six significant digits: 1/3 prints 0.333333 and 1234567
// prints 1.23457e+06. Values printed through float noise, such as 0.1, show no long digit runs.
INSTANTIATE_TEST_SUITE_P (
    ParameterFunctions, ParameterText,
    ::testing::Values (
        TextCase { 44100.0f, 0, "44100" },
        TextCase { 0.125f, 0, "0.125" },
        TextCase { 0.001f, 0, "0.001" },
        TextCase { 4.5f, 0, "4.5" },
        TextCase { -48.0f, 0, "-48" },
        TextCase { 100000000.0f, 0, "1e+08" },
        // Float noise does not show as long digit runs.
        TextCase { 0.1f, 0, "0.1" },
        TextCase { 1.0f / 3.0f, 0, "0.333333" },
        TextCase { 1234567.0f, 0, "1.23457e+06" },
        TextCase { 0.00001f, 0, "1e-05" },
        // Below the rounding step nothing is left.
        TextCase { 4.0e-9f, 0, "0" },
        // A positive maximum cuts, zero or less does not.
        TextCase { 44100.0f, 3, "441" },
        TextCase { 0.125f, 1, "0" },
        TextCase { 0.125f, -5, "0.125" }));

TEST (ParameterFunctions, a_value_beyond_the_float_range_reads_as_the_largest_float_not_infinity)
{
    // A stored overflow thus stays finite, and a parameter reading it clamps or wraps it like any
    // large value instead of falling back to its default.
    EXPECT_EQ (lm::ParameterFunctions::floatValueFromString ("1e300"), FLT_MAX);
    EXPECT_EQ (lm::ParameterFunctions::floatValueFromString ("-1e300"), -FLT_MAX);
}

TEST (ParameterFunctions, reads_the_number_at_the_start_of_the_text)
{
    // Leading spaces, a sign and an exponent are read and the trailing xyz dropped: -2.5e1 is -25.
    EXPECT_FLOAT_EQ (lm::ParameterFunctions::floatValueFromString ("  -2.5e1xyz"), -25.0f);
    // Empty text, or text not starting with a number, reads as 0.
    EXPECT_EQ (lm::ParameterFunctions::floatValueFromString (""), 0.0f);
    EXPECT_EQ (lm::ParameterFunctions::floatValueFromString ("x12"), 0.0f);
}

TEST (ParameterFunctions, a_printed_value_reads_back_as_the_same_text)
{
    // Print, read, print again must give the same text, so a value saved repeatedly does not
    // drift.
    for (auto v : { 44100.0f, 0.125f, 4.5f, -48.0f, 1.0e8f, 0.001f })
    {
        const auto text = lm::ParameterFunctions::stringFromFloatValue (v, 0);
        EXPECT_EQ (lm::ParameterFunctions::stringFromFloatValue (lm::ParameterFunctions::floatValueFromString (text), 0), text);
    }
}

//==============================================================================
TEST (BoolGroup, members_are_numbered_from_zero_with_both_prefixes)
{
    // The last argument gives each member's default: tracks on, channels off. Ids join the prefix
    // with the index from zero, and names join the display prefix with the index.
    const lm::AudioParamBoolGroup tracks (100, "track", "Track ", true);
    const lm::AudioParamBoolGroup channels (16, "channel", "Channel ", false);

    ASSERT_EQ (tracks.parameters.size(), 100);
    EXPECT_EQ (tracks.parameters[0]->getParameterID(), "track0");
    EXPECT_EQ (tracks.parameters[99]->getParameterID(), "track99");
    EXPECT_EQ (tracks.parameters[42]->getName (100), "Track 42");
    EXPECT_TRUE (tracks.parameters[7]->get());
    EXPECT_TRUE (tracks.parameters[7]->enabled);

    ASSERT_EQ (channels.parameters.size(), 16);
    EXPECT_EQ (channels.parameters[15]->getParameterID(), "channel15");
    EXPECT_EQ (channels.parameters[15]->getName (100), "Channel 15");
    EXPECT_FALSE (channels.parameters[0]->get());
    EXPECT_EQ (channels.parameters[0]->getDefaultValue(), 0.0f);
}

TEST (BoolGroup, setting_a_member_broadcasts_nothing_by_itself)
{
    lm::AudioParamBoolGroup group (4, "track", "Track ", true);
    auto& member = *group.parameters[2];
    ChangeCounter memberCounter;
    member.addChangeListener (&memberCounter);

    // Even a change from on to off that is told to the host queues no change message on the
    // member.
    member.setValueNotifyingHost (0.0f);

    EXPECT_EQ (deliver (member, memberCounter), 0);
    member.removeChangeListener (&memberCounter);
}

TEST (BoolGroup, a_member_change_message_is_passed_on_as_the_group_s_own)
{
    lm::AudioParamBoolGroup group (4, "track", "Track ", true);
    ChangeCounter groupCounter;
    group.addChangeListener (&groupCounter);

    // The member's own message is sent and delivered first. The group, listening to its members,
    // then has one of its own pending.
    group.parameters[3]->sendChangeMessage();
    group.parameters[3]->dispatchPendingMessages();

    EXPECT_EQ (deliver (group, groupCounter), 1);
    group.removeChangeListener (&groupCounter);
}

TEST (BoolGroup, reset_turns_on_exactly_the_members_that_were_off_and_only_they_broadcast)
{
    lm::AudioParamBoolGroup group (8, "track", "Track ", true);
    group.parameters[0]->setValue (0.0f);
    // 0.2 is below one half, so member 5 also counts as off and reset must turn it on.
    group.parameters[5]->setValue (0.2f);

    std::vector<ChangeCounter> counters (8);
    std::vector<ValueListener> hostListeners (8);

    for (int i = 0; i < 8; ++i)
    {
        group.parameters[i]->addChangeListener (&counters[(size_t) i]);
        group.parameters[i]->addListener (&hostListeners[(size_t) i]);
    }

    // Only members 0 and 5 change, so only they send a change message and a host notice; the other
    // six stay silent.
    group.reset();

    for (int i = 0; i < 8; ++i)
    {
        const bool wasOff = i == 0 || i == 5;
        auto& member = *group.parameters[i];

        EXPECT_EQ (member.getValue(), 1.0f) << i;
        EXPECT_EQ (deliver (member, counters[(size_t) i]), wasOff ? 1 : 0) << i;
        EXPECT_EQ (hostListeners[(size_t) i].values.size(), wasOff ? 1u : 0u) << i;

        member.removeListener (&hostListeners[(size_t) i]);
        member.removeChangeListener (&counters[(size_t) i]);
    }
}

TEST (BoolGroup, writes_one_double_attribute_per_member_replacing_old_ones)
{
    lm::AudioParamBoolGroup group (3, "channel", "Channel ", false);
    group.parameters[1]->setValue (1.0f);

    juce::XmlElement element ("State");
    // The stale channel1 is overwritten and the unrelated attribute kept: three members plus other
    // make 4 attributes.
    element.setAttribute ("channel1", "stale");
    element.setAttribute ("other", 7);

    group.applyStateToXml (&element);

    EXPECT_EQ (element.getNumAttributes(), 4);
    // Members are written as doubles, so 0 is the text 0.0.
    EXPECT_EQ (element.getStringAttribute ("channel0"), "0.0");
    EXPECT_EQ (element.getStringAttribute ("channel1"), "1.0");
    EXPECT_EQ (element.getStringAttribute ("channel2"), "0.0");
    EXPECT_EQ (element.getIntAttribute ("other"), 7);
}

TEST (BoolGroup, a_state_written_reads_back_into_another_group)
{
    lm::AudioParamBoolGroup source (16, "channel", "Channel ", false);
    source.parameters[3]->setValue (1.0f);
    source.parameters[15]->setValue (1.0f);

    juce::XmlElement element ("State");
    source.applyStateToXml (&element);

    lm::AudioParamBoolGroup target (16, "channel", "Channel ", false);
    // A fresh group with every channel off must end with only members 3 and 15 on.
    target.applyStateFromXml (&element);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (target.parameters[i]->get(), i == 3 || i == 15) << i;
}

TEST (BoolGroup, a_missing_attribute_sets_the_member_to_its_default_even_when_it_was_on)
{
    lm::AudioParamBoolGroup group (16, "channel", "Channel ", false);
    group.parameters[3]->setValue (1.0f);

    juce::XmlElement element ("State");
    // Only channel0 is stored, so channel3 is missing and returns to its default off, though it
    // was on.
    element.setAttribute ("channel0", 0.7);

    group.applyStateFromXml (&element);

    EXPECT_FALSE (group.parameters[3]->get());
    // 0.7 is kept as it is, not rounded to 1, and counts as on.
    EXPECT_FLOAT_EQ (group.parameters[0]->getValue(), 0.7f);
    EXPECT_TRUE (group.parameters[0]->get());
}

TEST (BoolGroup, attribute_names_are_matched_exactly)
{
    lm::AudioParamBoolGroup group (2, "track", "Track ", true);

    juce::XmlElement element ("State");
    // Track0 differs from the id track0 only in case and is ignored; track1 matches and turns off.
    element.setAttribute ("Track0", 0.0);
    element.setAttribute ("track1", 0.0);

    group.applyStateFromXml (&element);

    EXPECT_TRUE (group.parameters[0]->get());
    EXPECT_FALSE (group.parameters[1]->get());
}

struct NearMissNameCase
{
    const char* name;
};

class BoolGroupNearMissName : public ::testing::TestWithParam<NearMissNameCase> {};

TEST_P (BoolGroupNearMissName, an_attribute_whose_name_only_resembles_a_members_sets_no_member)
{
    // Twelve members, all on by default: an attribute that is read into any
    // of them turns it off.
    lm::AudioParamBoolGroup group (12, "track", "Track ", true);

    juce::XmlElement element ("State");
    element.setAttribute (GetParam().name, 0.0);
    group.applyStateFromXml (&element);

    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (group.parameters[i]->get()) << GetParam().name << " turned member " << i << " off";
}

// Names sharing the prefix without being an exact id: no index, leading zeros, indices past the
// twelve members, trailing text, signs, another prefix or letter case, and a number beyond int.
INSTANTIATE_TEST_SUITE_P (
    BoolGroup, BoolGroupNearMissName,
    ::testing::Values (NearMissNameCase { "track" }, NearMissNameCase { "track01" },
                       NearMissNameCase { "track00" }, NearMissNameCase { "track12" },
                       NearMissNameCase { "track100" }, NearMissNameCase { "track1x" },
                       NearMissNameCase { "track-1" }, NearMissNameCase { "track+1" },
                       NearMissNameCase { "tracks1" }, NearMissNameCase { "Track1" },
                       NearMissNameCase { "xtrack1" }, NearMissNameCase { "track99999999999" }),
    [] (const auto& info)
    {
        // Test names may hold only letters, digits and underscores, so the signs are spelled out.
        return juce::String (info.param.name).replace ("+", "plus").replace ("-", "minus").toStdString();
    });

TEST (BoolGroup, of_two_attributes_of_a_members_name_the_first_is_read_and_every_member_finds_its_own)
{
    // Parsed text can repeat a name; the members stand in no particular order
    // among other attributes.
    const auto element = juce::parseXML ("<State track2=\"0\" other=\"1\" track11=\"0\" track10=\"1\" "
                                         "track2=\"1\" track0=\"0.25\" track1=\"0.75\"/>");
    ASSERT_NE (element, nullptr);
    // Guards the premise: if the parser dropped the repeated name, the first-read rule would go
    // untested.
    ASSERT_EQ (element->getNumAttributes(), 7) << "the parser keeps repeated names";

    lm::AudioParamBoolGroup group (12, "track", "Track ", true);
    group.applyStateFromXml (element.get());

    // track2 takes its first value, 0 (off), not the later 1. track10 and track11 are found
    // although they come before track0.
    EXPECT_FLOAT_EQ (group.parameters[0]->getValue(), 0.25f);
    EXPECT_FLOAT_EQ (group.parameters[1]->getValue(), 0.75f);
    EXPECT_FALSE (group.parameters[2]->get());
    EXPECT_TRUE (group.parameters[10]->get());
    EXPECT_FALSE (group.parameters[11]->get());

    // Members 3 to 9 have no attribute at all and so take their default, which here is on.
    for (int i = 3; i < 10; ++i)
        EXPECT_TRUE (group.parameters[i]->get()) << i;
}

TEST (BoolGroup, reading_a_state_tells_nobody)
{
    lm::AudioParamBoolGroup group (2, "track", "Track ", true);
    ChangeCounter groupCounter, memberCounter;
    ValueListener hostListener;
    group.addChangeListener (&groupCounter);
    group.parameters[0]->addChangeListener (&memberCounter);
    group.parameters[0]->addListener (&hostListener);

    juce::XmlElement element ("State");
    element.setAttribute ("track0", 0.0);
    group.applyStateFromXml (&element);

    // The value did change, so the silence checked below is not for lack of a change.
    EXPECT_FALSE (group.parameters[0]->get());
    EXPECT_EQ (deliver (*group.parameters[0], memberCounter), 0);
    EXPECT_EQ (deliver (group, groupCounter), 0);
    EXPECT_TRUE (hostListener.values.empty());

    group.parameters[0]->removeListener (&hostListener);
    group.parameters[0]->removeChangeListener (&memberCounter);
    group.removeChangeListener (&groupCounter);
}

struct StoredBoolCase
{
    const char* text;
    float expected;
};

class BoolGroupStoredText : public ::testing::TestWithParam<StoredBoolCase> {};

TEST_P (BoolGroupStoredText, a_hostile_stored_text_gives_a_usable_value)
{
    const auto c = GetParam();
    lm::AudioParamBoolGroup group (1, "track", "Track ", true);

    juce::XmlElement element ("State");
    // The text is stored as given, so the group's own parsing meets it unchanged.
    element.setAttribute ("track0", c.text);
    group.applyStateFromXml (&element);

    const auto value = group.parameters[0]->getValue();
    EXPECT_TRUE (std::isfinite (value)) << c.text;
    EXPECT_EQ (value, c.expected) << c.text;
}

// 1e999 reads as infinity and so gives the default on, while 1e300 is kept finite as FLT_MAX, a
// raw value far past the on/off range that is stored as it is.
INSTANTIATE_TEST_SUITE_P (
    BoolGroup, BoolGroupStoredText,
    ::testing::Values (
        // Non-finite texts give the member's default (on).
        StoredBoolCase { "inf", 1.0f },
        StoredBoolCase { "-inf", 1.0f },
        StoredBoolCase { "1e999", 1.0f },
        StoredBoolCase { "nan", 1.0f },
        // A value beyond the float range is brought into it, never to infinity.
        StoredBoolCase { "1e300", FLT_MAX },
        StoredBoolCase { "-1e300", -FLT_MAX },
        // A text without a number reads as 0: off.
        StoredBoolCase { "abc", 0.0f },
        StoredBoolCase { "", 0.0f },
        StoredBoolCase { "1", 1.0f }));

TEST (BoolGroup, a_null_element_is_ignored_both_ways)
{
    lm::AudioParamBoolGroup group (2, "track", "Track ", true);
    group.parameters[1]->setValue (0.0f);

    // Neither call touches the group: member 1 stays off, as set before.
    group.applyStateToXml (nullptr);
    group.applyStateFromXml (nullptr);

    EXPECT_TRUE (group.parameters[0]->get());
    EXPECT_FALSE (group.parameters[1]->get());
}

TEST (BoolGroup, the_switches_handed_to_the_note_filters_follow_the_members_one_by_one)
{
    lm::AudioParamBoolGroup group (16, "channel", "Channel ", false);
    group.parameters[0]->setValueNotifyingHost (1.0f);
    group.parameters[9]->setValueNotifyingHost (1.0f);
    group.parameters[15]->setValueNotifyingHost (0.7f);  // at or above one half is on
    group.parameters[14]->setValueNotifyingHost (0.3f);

    // One switch per member, each answering by that member's on state.
    const auto switches = group.switches();

    ASSERT_EQ (switches.size(), 16);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (switches.isOn (i), i == 0 || i == 9 || i == 15) << i;

    // Indices outside 0 to 15 answer off.
    EXPECT_FALSE (switches.isOn (-1));
    EXPECT_FALSE (switches.isOn (16));
}

TEST (BoolGroup, an_empty_group_writes_and_reads_no_attribute)
{
    lm::AudioParamBoolGroup group (0, "track", "Track ", true);
    EXPECT_TRUE (group.parameters.isEmpty());

    juce::XmlElement element ("State");
    group.applyStateToXml (&element);
    EXPECT_EQ (element.getNumAttributes(), 0);

    element.setAttribute ("track0", 0.0);
    // Reading an attribute no member owns, and a reset over no members, leave the group empty.
    group.applyStateFromXml (&element);
    group.reset();
    EXPECT_TRUE (group.parameters.isEmpty());
}

TEST (BoolGroup, a_member_kept_beyond_the_group_no_longer_calls_it)
{
    std::shared_ptr<lm::AudioParameterBoolChangeBroadcaster> kept;

    {
        lm::AudioParamBoolGroup group (4, "track", "Track ", true);
        kept = group.parameters[2];
        // A message is queued while the group still listens and is left pending when the group
        // goes.
        kept->sendChangeMessage();
    }

    // Delivered after the group is gone: must not reach the destroyed listener.
    ChangeCounter counter;
    kept->addChangeListener (&counter);
    kept->sendChangeMessage();
    // The counter sees one call for both sends, and no call reaches the destroyed group.
    EXPECT_EQ (deliver (*kept, counter), 1);
    kept->removeChangeListener (&counter);
}

} // namespace parameter_tests
