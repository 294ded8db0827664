/*
 * Exercises MidiProcessor::getFile, which writes a pad's slice, a pad's whole file or the combined
 * source into the temporary folder, together with getLatestFilteredSlice. The fixture builds a
 * processor at 48 kHz with 512-sample blocks and loads files into a pad through
 * padBank.applyMidiPath and updateSlicer. combinedWith selects state -1 first, and editing selects
 * the exported pad first. Written files are read back with juce::MidiFile and their stamps turned
 * into beats. Tables cover file naming, Tempo X scaling, track and channel filters with
 * transposition, and velocity modes.
 */
#include "PadSourceTestSupport.h"

#include <algorithm>
#include <vector>

namespace slice_export_tests
{

using namespace pad_test;

namespace
{

// Pad index 3 appears as number 4 in numbered file names.
constexpr int exportedPad = 3;

// One note-on as a written file holds it.
struct WrittenNote
{
    // Stamp in beats: the tick stamp divided by the file's ticks per quarter note.
    double beat;
    int note;
    int channel;
    int velocity;

    bool operator== (const WrittenNote& o) const
    {
        return beat == o.beat && note == o.note && channel == o.channel && velocity == o.velocity;
    }
};

// A file that fails to open or parse records a test failure and gives back an empty MidiFile, so
// callers then see no tracks.
juce::MidiFile readBack (const juce::File& file)
{
    juce::MidiFile result;
    juce::FileInputStream in (file);
    EXPECT_TRUE (in.openedOk()) << file.getFullPathName();

    if (in.openedOk())
    {
        EXPECT_TRUE (result.readFrom (in));
    }

    return result;
}

std::vector<WrittenNote> noteOnsIn (const juce::File& file)
{
    const auto midi = readBack (file);
    const auto ticks = (double) midi.getTimeFormat();
    std::vector<WrittenNote> result;

    // Note-ons are gathered track by track in file order, not merged by time.
    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
            if (const auto& m = holder->message; m.isNoteOn())
                result.push_back ({ m.getTimeStamp() / ticks, m.getNoteNumber(), m.getChannel(), m.getVelocity() });

    return result;
}

std::vector<double> beatsOf (const std::vector<WrittenNote>& notes)
{
    std::vector<double> result;

    for (const auto& n : notes)
        result.push_back (n.beat);

    return result;
}

// Note-ons and note-offs count alike, so any note event makes the count nonzero.
int noteEventCount (const juce::MidiFile& midi)
{
    int count = 0;

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* holder : *midi.getTrack (t))
            if (holder->message.isNoteOnOrOff())
                ++count;

    return count;
}

// Eight beats: the slice [0, 4) holds notes 60 and 62 (velocities 100 and 37),
// the slice [4, 8) notes 64 and 65.
juce::MidiFile eightBeatFile (int channel = 1)
{
    // Each entry gives note, start, end, channel and velocity; velocity 37 makes scaling visible,
    // since an input of 64 takes it to 19.
    return fileOf (8.0, { { 60, 0.0, 0.5, channel, 100 }, { 62, 1.0, 1.5, channel, 37 },
                          { 64, 4.0, 4.5, channel, 90 }, { 65, 5.0, 5.5, channel, 90 } });
}

// Notes start one beat apart and last half a beat; the end-of-track event at beat 8 gives both
// tracks the same length, and updateMatchedPairs links each note-on to its note-off.
juce::MidiMessageSequence trackOf (int channel, std::initializer_list<int> notes)
{
    juce::MidiMessageSequence track;
    double beat = 0.0;

    for (const auto note : notes)
    {
        track.addEvent (stamped (juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100), beat));
        track.addEvent (stamped (juce::MidiMessage::noteOff (channel, note), beat + 0.5));
        beat += 1.0;
    }

    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 8.0));
    track.updateMatchedPairs();
    return track;
}

// Track 0 plays 40 and 60 on channel 1, track 1 plays 90 and 92 on channel 2,
// all inside the first slice.
juce::MidiFile twoTrackFile()
{
    // The two tracks use different channels, so a track filter and a channel filter each remove a
    // different pair.
    return testing_support::makeMidiFile (fileTicks, { trackOf (1, { 40, 60 }), trackOf (2, { 90, 92 }) });
}

class SliceExport : public ::testing::Test
{
protected:
    // The volume parents are cleared for the fixture's lifetime and restored to their defaults in
    // the destructor.
    SliceExport()
        : cache ("slice-export-" + currentTestName())
    {
        lm::ProductFolders::setVolumeParents ({});

        using Buses = lm::MidiProcessor::BusesProperties;
        engine = std::make_unique<lm::MidiProcessor> ("Morvix2", Buses(), false, false);
        // The sample rate is written into the properties as well as passed to prepareToPlay.
        engine->properties.sampleRate = 48000.0;
        engine->prepareToPlay (48000.0, 512);
        // Each test gets a fresh folder, named after it, for the source files it loads.
        folder = testing_support::freshFolder ("export-" + currentTestName());
    }

    ~SliceExport() override
    {
        // The engine is released first, while the cleared volume parents are still in force.
        engine.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    // The combined source owns the pad bank, so every pad accessor reaches the pads through it.
    lm::MultiMidiSamplerSource& source() { return *engine->combinedSource; }
    lm::MidiSamplerSource& pad (int index = exportedPad) { return *source().padBank.getPad (index); }

    // Loads the file into the pad as the file browser does; the pad then
    // selects its first slice with notes, [0, 4).
    void load (const juce::MidiFile& file, const juce::String& fileName = "Groove.mid", int index = exportedPad)
    {
        // The file is written to disk first because applyMidiPath takes a path, as the browser
        // gives one.
        const auto path = writeMidi (folder.getChildFile (fileName), file).getFullPathName();
        source().padBank.applyMidiPath (index, path, nullptr);
        pad (index).updateSlicer();
        pad (index).labelName = "Kick";
    }

    void combinedWith (const juce::MidiFile& file)
    {
        // State -1 selects the combined view before loading; reloadGlobalAsYouWere and
        // updateSampler then bring the processor up to date with the loaded pad.
        engine->setState (-1);
        load (file);
        engine->reloadGlobalAsYouWere();
        engine->updateSampler();
    }

    void editing (const juce::MidiFile& file)
    {
        // The pad-mode counterpart of combinedWith: the exported pad becomes the edited state
        // before the load.
        engine->setState (exportedPad);
        load (file);
        engine->reloadGlobalAsYouWere();
        engine->updateSampler();
        engine->updateSampler();
    }

    // Parameter changes reach a pad through asynchronous change messages,
    // which no test dispatches: the stale slice is marked by hand.
    void sliceChanged (int index = exportedPad)
    {
        pad (index).needsSliceUpdate = true;
        pad (index).updateSlicer();
    }

    void setVelocityMode (int mode)
    {
        // Mode 0 is reached by switching input velocity on and mode 1 by switching it off; the
        // assertion confirms that updateSampler carried the switch into properties.velocityMode.
        source().useInputVelocity->setValue (mode == 0 ? 1.0f : 0.0f);
        engine->updateSampler();
        ASSERT_EQ (engine->properties.velocityMode.load(), mode);
    }

    // Every exported file is expected in this folder.
    static juce::File temporaryFolder() { return lm::ProductFolders::getTemporaryFolder(); }

    // Declared before engine, so it is constructed first and destroyed last.
    ScopedCacheFolder cache;
    std::unique_ptr<lm::MidiProcessor> engine;
    juce::File folder;
};

//==============================================================================
struct NameCase
{
    const char* name;
    juce::String label;
    int pad;
    bool useMidiFileName;
    bool numbered;
    juce::String stem;   // before ".mid" and a number for a name already taken

    // Gives gtest the case name for its output.
    friend void PrintTo (const NameCase& c, std::ostream* os) { *os << c.name; }
};

class SliceExportNames : public SliceExport,
                         public ::testing::WithParamInterface<NameCase>
{
};

// Each row loads the eight-beat file in the combined view, relabels the pad and compares the
// exported file with the name the row expects.
TEST_P (SliceExportNames, theFileIsNamedAfterTheLabelOrTheMidiFileAndStaysInTheTemporaryFolder)
{
    const auto& c = GetParam();
    combinedWith (eightBeatFile());
    pad().labelName = c.label;

    // Loading the pad left a copy of its file in the folder under its own name.
    const auto expected = temporaryFolder().getNonexistentChildFile (c.stem, ".mid", true);
    const auto file = engine->getFile (c.pad, c.useMidiFileName, c.numbered);

    EXPECT_EQ (file, expected);
    EXPECT_EQ (file.getParentDirectory(), temporaryFolder());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (pad().labelName, c.label) << "the stored label stays as it was";
}

// Pad 3 shows as 4 in numbered names, and pad -1 is the combined source, which is never numbered;
// slashes are dropped, so ../../x becomes ....x and the file cannot leave the folder.
INSTANTIATE_TEST_SUITE_P (Table, SliceExportNames, ::testing::Values (
    NameCase { "numberedPad", "Kick", 3, false, true, "4 - Kick" },
    NameCase { "pad", "Kick", 3, false, false, "Kick" },
    NameCase { "combined", "Kick", -1, false, false, "Morvix-Combined" },
    NameCase { "combinedIsNeverNumbered", "Kick", -1, false, true, "Morvix-Combined" },
    NameCase { "wholeFile", "Kick", 3, true, false, "Groove" },
    NameCase { "wholeFileIsNeverNumbered", "Kick", 3, true, true, "Groove" },
    NameCase { "labelClimbingOutOfTheFolder", "../../x", 3, false, false, "....x" },
    NameCase { "numberedLabelClimbingOutOfTheFolder", "../../x", 3, false, true, "4 - ....x" },
    NameCase { "labelWithASlash", "drums/kick", 3, false, false, "drumskick" },
    // A label keeps its file's extension; the file gets only one.
    NameCase { "labelWithMidExtension", "music000.mid", 3, false, false, "music000" },
    NameCase { "numberedLabelWithMidExtension", "music000.mid", 3, false, true, "4 - music000" },
    NameCase { "labelWithCapitalMidExtension", "music000.MID", 3, false, false, "music000" },
    NameCase { "labelWithMidiExtension", "music000.midi", 3, false, false, "music000" },
    NameCase { "labelWithMixedCaseMidiExtension", "Groove.MiDi", 3, false, true, "4 - Groove" },
    NameCase { "labelWithOtherDots", "take.2.final", 3, false, false, "take.2.final" },
    NameCase { "labelWithMidInsideIt", "loop.mid.bak", 3, false, false, "loop.mid.bak" },
    NameCase { "labelEndingInMidWithoutADot", "pyramid", 3, false, false, "pyramid" },
    NameCase { "labelThatIsOnlyTheExtension", ".mid", 3, false, false, ".mid" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SliceExport, aPadLabelledAfterItsLoadedFileExportsWithASingleExtension)
{
    engine->setState (-1);
    const auto path = writeMidi (folder.getChildFile ("music000.mid"), eightBeatFile()).getFullPathName();
    source().padBank.applyMidiPath (exportedPad, path, nullptr);
    pad().updateSlicer();
    engine->reloadGlobalAsYouWere();
    engine->updateSampler();
    ASSERT_EQ (pad().labelName, "music000.mid");

    // The pad's load left its own copy "music000.mid" there: the export takes
    // the next free name of the same stem.
    for (auto [numbered, stem] : { std::pair { false, "music000" }, std::pair { true, "4 - music000" } })
    {
        // getNonexistentChildFile with true numbers the name in brackets when the plain name is
        // already taken.
        const auto expected = temporaryFolder().getNonexistentChildFile (stem, ".mid", true);
        EXPECT_EQ (engine->getFile (exportedPad, false, numbered), expected);
    }

    EXPECT_EQ (pad().labelName, "music000.mid");
}

TEST_F (SliceExport, aCombinedExportHoldsTheCombinedSourcesLabelNotThePads)
{
    combinedWith (eightBeatFile());
    // The combined label loses its slash too, giving ..Mix.mid.
    source().labelName = "../Mix";

    const auto file = engine->getFile (-1, false, false);

    EXPECT_EQ (file.getFileName(), "..Mix.mid");
    EXPECT_EQ (file.getParentDirectory(), temporaryFolder());
    EXPECT_FALSE (noteOnsIn (file).empty());
}

TEST_F (SliceExport, theWholeFileDragHoldsTheWholeEditMidiWithoutRepeats)
{
    combinedWith (eightBeatFile());
    // Loop X of 3 would repeat a slice, but the whole-file export ignores it and lists the four
    // notes once.
    pad().singleSliceLoopX->setValue (3.0f);

    const auto notes = noteOnsIn (engine->getFile (exportedPad, true, false));

    EXPECT_EQ (beatsOf (notes), (std::vector<double> { 0.0, 1.0, 4.0, 5.0 }));
}

//==============================================================================
TEST_F (SliceExport, loopXRepeatsTheSliceBackToBack)
{
    combinedWith (eightBeatFile());

    // Each repeat starts one four-beat slice later: Loop X 3 gives notes at 0 and 1, then 4 and 5,
    // then 8 and 9.
    for (const auto& [loops, beats] : { std::pair { 1.0f, std::vector<double> { 0.0, 1.0 } },
                                       std::pair { 3.0f, std::vector<double> { 0.0, 1.0, 4.0, 5.0, 8.0, 9.0 } } })
    {
        pad().singleSliceLoopX->setValue (loops);
        const auto notes = noteOnsIn (engine->getFile (exportedPad, false, false));
        EXPECT_EQ (beatsOf (notes), beats) << "Loop X " << loops;
    }
}

TEST_F (SliceExport, aFrozenPadHoldsOnlyItsFirstChordForTheWholeRepeat)
{
    combinedWith (eightBeatFile());
    // With freeze and Loop X 2, only the first note-on, 60, is kept, held until beat 8, two
    // repeats of the four-beat slice.
    pad().singleSliceLoopX->setValue (2.0f);
    pad().freezeModeEnabled->setValue (1.0f);
    // Freeze reaches the export only after the pad recomputes its slice.
    sliceChanged();

    const auto midi = readBack (engine->getFile (exportedPad, false, false));
    const auto& track = *midi.getTrack (0);
    std::vector<std::pair<int, double>> ons, offs;

    for (const auto* holder : track)
    {
        const auto& m = holder->message;

        if (m.isNoteOn())
            ons.push_back ({ m.getNoteNumber(), m.getTimeStamp() / midi.getTimeFormat() });
        else if (m.isNoteOff())
            offs.push_back ({ m.getNoteNumber(), m.getTimeStamp() / midi.getTimeFormat() });
    }

    EXPECT_EQ (ons, (std::vector<std::pair<int, double>> { { 60, 0.0 } }));
    EXPECT_EQ (offs, (std::vector<std::pair<int, double>> { { 60, 8.0 } }));
}

TEST_F (SliceExport, inPadModeThePadExportsTheSliceOfItsLiveNote)
{
    editing (eightBeatFile());
    // A live note-on of note 2 picks the second slice, [4, 8), whose notes 64 and 65 are restamped
    // from beat 0.
    pad().lastInputOnMidiMessageTemp.store (noteOn (2));

    const auto notes = noteOnsIn (engine->getFile (exportedPad, false, false));

    EXPECT_EQ (beatsOf (notes), (std::vector<double> { 0.0, 1.0 }));
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].note, 64);
    EXPECT_TRUE (pad().wholeFileMode) << "the pad stays set for the edited-pad player";
}

//==============================================================================
struct TimeScaleCase
{
    const char* name;
    float combinedTempo;
    float padTempo;
    bool useMidiFileName;
    bool padPlayerFrozen;
    double beatOfSecondNote;

    friend void PrintTo (const TimeScaleCase& c, std::ostream* os) { *os << c.name; }
};

class SliceExportTimeScale : public SliceExport,
                             public ::testing::WithParamInterface<TimeScaleCase>
{
};

// The combined Tempo X divides the slice stamps: at 2, the second note moves from beat 1 to 0.5,
// unless the pad player is frozen.
TEST_P (SliceExportTimeScale, stampsAreScaledByTheRightTempoX)
{
    const auto& c = GetParam();
    combinedWith (eightBeatFile());
    source().singleSliceTempo->setValue (c.combinedTempo);
    pad().singleSliceTempo->setValue (c.padTempo);
    sliceChanged();
    // The pad player's freeze flag is set directly on the player, apart from the pad's freeze
    // parameter.
    engine->padSampler->player.freeze = c.padPlayerFrozen;

    const auto notes = noteOnsIn (engine->getFile (exportedPad, c.useMidiFileName, false));

    ASSERT_GE (notes.size(), 2u);
    EXPECT_EQ (notes[0].beat, 0.0);
    EXPECT_DOUBLE_EQ (notes[1].beat, c.beatOfSecondNote);
}

// A combined tempo of 0.01 is raised to 0.05, so the second note at beat 1 lands at 1 / 0.05 = 20.
INSTANTIATE_TEST_SUITE_P (Table, SliceExportTimeScale, ::testing::Values (
    TimeScaleCase { "combinedAt1", 1.0f, 1.0f, false, false, 1.0 },
    TimeScaleCase { "combinedAt2HalvesEveryStamp", 2.0f, 1.0f, false, false, 0.5 },
    TimeScaleCase { "combinedTempoIsFlooredAt005", 0.01f, 1.0f, false, false, 20.0 },
    TimeScaleCase { "frozenPadPlayerKeepsTheStamps", 2.0f, 1.0f, false, true, 1.0 },
    // The pad's own Tempo X already shaped its slice; it does not scale twice.
    TimeScaleCase { "padTempoIsNotTheSliceExportsScale", 1.0f, 2.0f, false, false, 0.5 },
    TimeScaleCase { "wholeFileDragUsesThePadsTempo", 1.0f, 2.0f, true, false, 0.5 },
    TimeScaleCase { "wholeFileDragIgnoresTheCombinedTempo", 2.0f, 1.0f, true, false, 1.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (SliceExport, sumToChannelOneMovesEveryNoteEventToChannelOne)
{
    // Every note is on channel 5, so the channel sum has something to move.
    combinedWith (eightBeatFile (5));

    for (const auto& [sum, channel] : { std::pair { false, 5 }, std::pair { true, 1 } })
    {
        source().useChannelSum->setValue (sum ? 1.0f : 0.0f);
        const auto midi = readBack (engine->getFile (exportedPad, false, false));

        ASSERT_GT (noteEventCount (midi), 0);

        for (const auto* holder : *midi.getTrack (0))
        {
            if (holder->message.isNoteOnOrOff())
            {
                EXPECT_EQ (holder->message.getChannel(), channel) << "sum " << sum;
            }
        }
    }
}

TEST_F (SliceExport, aPadWithEveryTrackSwitchedOffGivesAFileWithoutNotes)
{
    combinedWith (eightBeatFile());

    // With every track filter off, the export still writes a file, holding one track and no note
    // events.
    for (auto& track : pad().trackFilters.parameters)
        track->setValue (0.0f);

    const auto file = engine->getFile (exportedPad, false, false);

    ASSERT_TRUE (file.existsAsFile());
    const auto midi = readBack (file);
    EXPECT_EQ (midi.getNumTracks(), 1);
    EXPECT_EQ (noteEventCount (midi), 0);
}

struct FilterCase
{
    const char* name;
    int trackOff;        // -1: all on
    int channelOff;      // 1 to 16; 0: all on
    float transpose;
    // Note numbers the export should hold, in ascending order.
    std::vector<int> notes;

    friend void PrintTo (const FilterCase& c, std::ostream* os) { *os << c.name; }
};

// Transposing by 48 takes 40 and 60 to 88 and 108, while 90 and 92 would pass 127 and are dropped;
// by -48, 40 would fall below 0, leaving 12, 42 and 44.
const std::vector<FilterCase> filterCases {
    { "unfiltered", -1, 0, 0.0f, { 40, 60, 90, 92 } },
    { "secondTrackOff", 1, 0, 0.0f, { 40, 60 } },
    { "channelOneOff", -1, 1, 0.0f, { 90, 92 } },
    { "transposedUp", -1, 0, 5.0f, { 45, 65, 95, 97 } },
    { "transposedPastTheTopDropsThoseNotes", -1, 0, 48.0f, { 88, 108 } },
    { "transposedBelowZeroDropsThoseNotes", -1, 0, -48.0f, { 12, 42, 44 } },
};

class SliceExportFilters : public SliceExport,
                           public ::testing::WithParamInterface<FilterCase>
{
protected:
    // At most one track filter and one channel filter are switched off; channelOff counts from 1,
    // so it is shifted to the zero-based parameter index.
    void apply (const FilterCase& c)
    {
        if (c.trackOff >= 0)
            pad().trackFilters.parameters[c.trackOff]->setValue (0.0f);

        if (c.channelOff > 0)
            pad().channelFilters.parameters[c.channelOff - 1]->setValue (0.0f);

        pad().singleTransposeSemitones->setValue (c.transpose);
    }

    // Sorting keeps the order of tracks in the file out of the comparison.
    static std::vector<int> sorted (std::vector<int> notes)
    {
        std::sort (notes.begin(), notes.end());
        return notes;
    }
};

TEST_P (SliceExportFilters, theFileHoldsWhatThePadsFiltersAndTranspositionLetThrough)
{
    const auto& c = GetParam();
    combinedWith (twoTrackFile());
    apply (c);

    std::vector<int> notes;

    for (const auto& n : noteOnsIn (engine->getFile (exportedPad, false, false)))
        notes.push_back (n.note);

    EXPECT_EQ (sorted (notes), c.notes);
}

// The same cases, checked on getLatestFilteredSlice: each note must carry the transposed number
// both in noteNumber and in its stored note-on message.
TEST_P (SliceExportFilters, theLatestFilteredSliceFollowsTheEditedPadsFiltersAndTransposition)
{
    const auto& c = GetParam();
    editing (twoTrackFile());
    apply (c);

    std::vector<int> notes;

    for (const auto& n : engine->getLatestFilteredSlice()->notes)
    {
        notes.push_back (n.noteNumber);
        EXPECT_EQ (n.noteOn.message.getNoteNumber(), n.noteNumber);
    }

    EXPECT_EQ (sorted (notes), c.notes);
}

INSTANTIATE_TEST_SUITE_P (Table, SliceExportFilters, ::testing::ValuesIn (filterCases),
                          [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
struct VelocityCase
{
    const char* name;
    int mode;
    juce::MidiMessage reference;
    std::vector<int> velocities;   // of notes 60 and 62 (file velocities 100 and 37)

    friend void PrintTo (const VelocityCase& c, std::ostream* os) { *os << c.name; }
};

class SliceExportVelocity : public SliceExport,
                            public ::testing::WithParamInterface<VelocityCase>
{
};

TEST_P (SliceExportVelocity, noteOnsTakeTheInputVelocityByTheVelocityMode)
{
    const auto& c = GetParam();
    combinedWith (eightBeatFile());
    setVelocityMode (c.mode);
    // The export reads the reference as the last input message.
    source().lastInputMidiMessage.store (c.reference);

    std::vector<int> velocities;

    for (const auto& n : noteOnsIn (engine->getFile (exportedPad, false, false)))
        velocities.push_back (n.velocity);

    EXPECT_EQ (velocities, c.velocities);
}

// Mode 1 scales the file velocity by input / 127, so an input of 64 takes 100 to 50 and 37 to 19;
// mode 0 gives every note the input velocity.
INSTANTIATE_TEST_SUITE_P (Table, SliceExportVelocity, ::testing::Values (
    VelocityCase { "scaledByFullInputKeepsTheFiles", 1, noteOn (1, 127), { 100, 37 } },
    VelocityCase { "scaledByHalfInput", 1, noteOn (1, 64), { 50, 19 } },
    VelocityCase { "inputVelocityForEveryNote", 0, noteOn (1, 90), { 90, 90 } },
    // After a key release the last input is a note-off of velocity 0: a note-on
    // of velocity 0 would be a note-off, so the notes keep the quietest velocity.
    VelocityCase { "afterAReleaseTheNotesStillSound", 0, juce::MidiMessage::noteOff (1, 1), { 1, 1 } },
    VelocityCase { "aControlChangeGivesNoVelocity", 1, juce::MidiMessage::controllerEvent (1, 7, 127), { 1, 1 } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SliceExport, inPadModeTheEditedPadsLastInputGivesTheVelocity)
{
    editing (eightBeatFile());
    setVelocityMode (0);
    source().lastInputMidiMessage.store (noteOn (1, 20));
    // The edited pad's last input, 80, wins over the combined source's 20.
    pad().lastInputMidiMessage.store (noteOn (1, 80));

    for (const auto& n : noteOnsIn (engine->getFile (exportedPad, false, false)))
        EXPECT_EQ (n.velocity, 80);
}

//==============================================================================
TEST_F (SliceExport, aPadOutsideTheBankOrMissingGivesAnEmptyFileAndWritesNothing)
{
    combinedWith (eightBeatFile());
    const auto before = ScopedCacheFolder::temporaryFiles().size();

    // Indices 128 and 1000 lie past the bank; pad 7 is removed by setting its slot to null, which
    // deletes the old pad.
    EXPECT_EQ (engine->getFile (128, false, true), juce::File());
    EXPECT_EQ (engine->getFile (1000, true, false), juce::File());

    source().padBank.pads.set (7, nullptr, true);
    EXPECT_EQ (engine->getFile (7, false, true), juce::File());

    // None of these calls writes a temporary file.
    EXPECT_EQ (ScopedCacheFolder::temporaryFiles().size(), before);
}

TEST_F (SliceExport, aPadWithoutNotesGivesAnEmptyFile)
{
    combinedWith (eightBeatFile());
    const auto before = ScopedCacheFolder::temporaryFiles().size();

    // Pad 10 has nothing loaded, so both the slice export and the whole-file export return an
    // empty File.
    EXPECT_EQ (engine->getFile (10, false, false), juce::File());
    EXPECT_EQ (engine->getFile (10, true, false), juce::File());
    EXPECT_EQ (ScopedCacheFolder::temporaryFiles().size(), before);
}

//==============================================================================
TEST_F (SliceExport, theLatestFilteredSliceStaysAtOneAddressAndRepeatsWithoutChanges)
{
    editing (eightBeatFile());

    auto* first = engine->getLatestFilteredSlice();
    std::vector<std::pair<int, double>> firstNotes;

    for (const auto& n : first->notes)
        firstNotes.push_back ({ n.noteNumber, n.startBeats });

    auto* second = engine->getLatestFilteredSlice();
    std::vector<std::pair<int, double>> secondNotes;

    for (const auto& n : second->notes)
        secondNotes.push_back ({ n.noteNumber, n.startBeats });

    // The slice lives in the engine member latestFilteredSlice, and a second call with nothing
    // changed returns the same notes at the same address.
    EXPECT_EQ (first, &engine->latestFilteredSlice);
    EXPECT_EQ (second, first);
    EXPECT_EQ (firstNotes, (std::vector<std::pair<int, double>> { { 60, 0.0 }, { 62, 1.0 } }));
    EXPECT_EQ (secondNotes, firstNotes);
}

TEST_F (SliceExport, theLatestFilteredSliceShowsTheSliceTheTimerHandedOver)
{
    editing (eightBeatFile());

    // Note 2, stored both as the last input and as the live note, followed by updateSampler, hands
    // the second slice over, so the latest slice shows 64 and 65.
    pad().lastInputMidiMessage.store (noteOn (2));
    pad().lastInputOnMidiMessageTemp.store (noteOn (2));
    engine->updateSampler();

    std::vector<int> notes;

    for (const auto& n : engine->getLatestFilteredSlice()->notes)
        notes.push_back (n.noteNumber);

    EXPECT_EQ (notes, (std::vector<int> { 64, 65 }));
}

TEST_F (SliceExport, theLatestFilteredSliceRewritesTheNoteOnVelocityButNotTheNotesOwn)
{
    editing (eightBeatFile());
    setVelocityMode (0);
    pad().lastInputOnMidiMessageTemp.store (noteOn (1, 90));

    const auto& notes = engine->getLatestFilteredSlice()->notes;

    ASSERT_EQ (notes.size(), 2);
    // Mode 0 writes the input velocity of 90 into each note-on, while the note's own velocity
    // keeps the file's 37, scaled to the range 0 to 1.
    EXPECT_EQ (notes[0].noteOn.message.getVelocity(), 90);
    EXPECT_EQ (notes[1].noteOn.message.getVelocity(), 90);
    EXPECT_FLOAT_EQ (notes[1].velocity, 37.0f / 127.0f);
}

TEST_F (SliceExport, theLatestFilteredSliceLeavesPlayersHeldOutOfPlayAlone)
{
    editing (eightBeatFile());
    // Both players are held inactive while restoring is alive, and building the slice must not
    // make them active again.
    const lm::MidiProcessor::OutOfPlay restoring (*engine);

    engine->getLatestFilteredSlice();

    EXPECT_FALSE (engine->padSampler->active.load());
    EXPECT_FALSE (engine->combinedSampler->active.load());
}

TEST_F (SliceExport, inPadModeWithoutAnEditedPadTheLatestFilteredSliceIsKept)
{
    editing (eightBeatFile());
    const auto shown = engine->getLatestFilteredSlice()->notes.size();
    ASSERT_GT (shown, 0);

    // 200 is no pad index, so there is no edited pad, and the slice shown before is kept rather
    // than emptied.
    source().stateIndex = 200;

    EXPECT_EQ (engine->getLatestFilteredSlice()->notes.size(), shown);
    EXPECT_EQ (source().editedPadSource, nullptr);
}

} // namespace

} // namespace slice_export_tests
