// One thread plays blocks without pause while this (message) thread does what
// the editor and the timer do to a running engine: select pads, reload, load
// files into pads, turn parameters, edit the mapping, preview pads, flush. Run
// it under ThreadSanitizer to see the hand-over between the two threads hold;
// without it, it still checks that every event stays inside its block.
#include "PadSourceTestSupport.h"
#include "BlockLoopThread.h"

#include <thread>

namespace engine_stress_tests
{

namespace
{

using namespace pad_test;

constexpr double sampleRate = 48000.0;
constexpr int preparedBlockSize = 256;
constexpr int messageThreadSteps = 600;
// Pads 0 to 9 are loaded in the fixture, and the random steps pick pads only from this range.
constexpr int numPadsUsed = 10;

// Seeded, so each seed gives the same file: 120 notes on channels 1 to 3, keys 30 to 99,
// velocities 1 to 126, starting on an eighth grid from 0 to 7.875 and ending 0.05 plus 0 to 7
// eighths later; for example, start 2.5 with a draw of 3 ends at 2.925.
juce::MidiFile stressFile (int seed)
{
    juce::Random random (seed);
    juce::MidiMessageSequence track;

    for (int i = 0; i < 120; ++i)
    {
        const auto start = random.nextInt (64) * 0.125;
        const auto note = 30 + random.nextInt (70);
        const auto channel = 1 + random.nextInt (3);
        track.addEvent (stamped (juce::MidiMessage::noteOn (channel, note, (juce::uint8) (1 + random.nextInt (126))), start));
        track.addEvent (stamped (juce::MidiMessage::noteOff (channel, note), start + 0.05 + random.nextInt (8) * 0.125));
    }

    track.addEvent (stamped (juce::MidiMessage::endOfTrack(), 8.0));
    // Pairs each note-on with its note-off in the sequence before it goes into the file.
    track.updateMatchedPairs();
    return testing_support::makeMidiFile (fileTicks, { track });
}

// Host input for one block: a few notes, control changes and clock.
void addInput (juce::Random& random, juce::MidiBuffer& midi, int n)
{
    // Runs 0 to 3 times: nextInt (4) sets the count and the pre-decrement stops after that many
    // passes.
    for (int i = random.nextInt (4); --i >= 0;)
    {
        const auto sample = random.nextInt (n);
        const auto key = random.nextInt (12);

        // Six-way draw: note-on and note-off each two in six, a controller one in six, clock one
        // in six; all on channel 1 with keys 0 to 11, so ons and offs often meet on the same note.
        switch (random.nextInt (6))
        {
            case 0:
            case 1:  midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) (1 + random.nextInt (126))), sample); break;
            case 2:
            case 3:  midi.addEvent (juce::MidiMessage::noteOff (1, key), sample); break;
            case 4:  midi.addEvent (juce::MidiMessage::controllerEvent (1, key, random.nextInt (128)), sample); break;
            default: midi.addEvent (juce::MidiMessage::midiClock(), sample); break;
        }
    }
}

// The audio thread's blocks: of varying length (an empty one and one longer
// than announced now and then), with host input.
BlockLoopThread::PlayBlock blocksOf (lm::MidiProcessor& engine)
{
    // The buffer is sized for 512 samples once, and setSize with avoidReallocating true then
    // shrinks or grows within that storage on the audio thread.
    return [&engine, audio = juce::AudioBuffer<float> (2, 2 * preparedBlockSize)] (juce::Random& random, juce::MidiBuffer& midi) mutable
    {
        const auto choice = random.nextInt (40);
        // One block in 40 is empty, one is 356 samples (100 past the prepared 256), and the rest
        // are 128.
        const auto n = choice == 0 ? 0 : choice == 1 ? preparedBlockSize + 100 : 128;

        // nextInt needs a positive range, so an empty block still gets its input at sample 0,
        // which BlockLoopThread accepts because it tests against jmax (1, length).
        addInput (random, midi, juce::jmax (1, n));
        audio.setSize (2, n, false, false, true);
        engine.processBlock (audio, midi);
        return n;
    };
}

class EngineStress : public ::testing::Test
{
protected:
    EngineStress()
    {
        // The volume parents set empty here are put back to the default in the destructor, after
        // the engine is destroyed.
        lm::ProductFolders::setVolumeParents ({});

        const auto buses = lm::MidiProcessor::BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
        engine = std::make_unique<lm::MidiProcessor> ("Morvix2", buses, true, false);
        engine->properties.sampleRate = sampleRate;
        engine->properties.positionTempo = 120.0;
        // Sample rate and tempo go into properties before prepareToPlay.
        engine->prepareToPlay (sampleRate, preparedBlockSize);

        folder = testing_support::freshFolder ("stress-" + currentTestName());

        for (int i = 0; i < 3; ++i)
            files.add (writeMidi (folder.getChildFile ("stress" + juce::String (i) + ".mid"), stressFile (i)).getFullPathName());

        // Pads cycle through the three files: pad 4 gets file 1 and pad 9 gets file 0.
        for (int pad = 0; pad < numPadsUsed; ++pad)
            loadPad (pad, files[pad % files.size()]);

        engine->setState (2);
        engine->reloadGlobalAsYouWere();
        engine->updateSampler();
    }

    ~EngineStress() override
    {
        engine.reset();
        lm::ProductFolders::useDefaultVolumeParents();
    }

    lm::MultiMidiSamplerSource& source() { return *engine->combinedSource; }

    lm::MidiSamplerSource& pad (int index) { return *source().padBank.getPad (index); }

    void loadPad (int index, const juce::String& path)
    {
        source().padBank.applyMidiPath (index, path, nullptr);
        pad (index).updateSlicer();
    }

    // One thing the editor, a pad's timer or the engine's timer does.
    void messageThreadStep (juce::Random& random, bool mayDisableEngine = true)
    {
        const auto anyPad = random.nextInt (numPadsUsed);

        // Eighteen equally likely outcomes; 17 falls to the default and updates the sampler.
        switch (random.nextInt (18))
        {
            // setState gets -1 to 10, and previewedPadIndex below gets -1 to 9.
            case 0:  engine->setState (random.nextInt (numPadsUsed + 2) - 1); break;
            case 1:  engine->reloadGlobalAsYouWere(); break;
            case 2:  loadPad (anyPad, files[random.nextInt (files.size())]); break;
            case 3:  turnPadParameters (pad (anyPad), random); break;
            case 4:  turnGlobalParameters (random); break;
            case 5:  editMapping (random); break;
            case 6:  source().previewedPadIndex = random.nextInt (numPadsUsed + 1) - 1; break;
            case 7:  previewKey (random); break;
            case 8:  engine->padSampler->flush = true; engine->combinedSampler->flush = true; break;
            // With mayDisableEngine false the || stops before the draw, so the engine is always
            // left enabled and no number is drawn; otherwise it is switched off one time in four.
            case 9:  engine->engineEnabled = ! mayDisableEngine || random.nextInt (4) != 0; break;
            case 10: engine->properties.positionTempo = 60.0 + random.nextInt (120); break;
            case 11: pad (anyPad).updateSlicer(); break;
            case 12: source().getProcessableMidi(); break;
            case 13: readWhatTheEditorShows(); break;
            case 14: engine->applyActivePlayerRule(); engine->reloadPlayer (*engine->padSampler); break;
            case 15: exchangePads (anyPad, random.nextInt (numPadsUsed)); break;
            case 16: copyPad (anyPad, random.nextInt (numPadsUsed)); break;
            default: engine->updateSampler(); break;
        }
    }

    // What the pad grid does to exchange two pads (a pad drag, gathering the
    // favourites) and to paste one over another.
    void exchangePads (int a, int b)
    {
        // outOfPlay is a named local, so it lives until the function returns and spans the
        // exchange and both reloads.
        const lm::MidiProcessor::OutOfPlay outOfPlay (*engine);
        source().padBank.exchangePads (a, b);
        engine->reloadPlayer (*engine->padSampler);
        engine->reloadGlobalAsYouWere();
    }

    void copyPad (int to, int from)
    {
        // As in exchangePads the object spans the copy and both reloads, here with the global
        // reload first.
        const lm::MidiProcessor::OutOfPlay outOfPlay (*engine);
        source().padBank.copyReplace (to, source().padBank.getPad (from));
        engine->reloadGlobalAsYouWere();
        engine->reloadPlayer (*engine->padSampler);
    }

    // The editor's views read the players' transport and follow the current source.
    void readWhatTheEditorShows()
    {
        for (auto* player : { engine->padSampler.get(), engine->combinedSampler.get() })
        {
            // progress is read while blocks play and must stay within 0 to 1.
            const auto view = player->getTransportView();
            EXPECT_TRUE (view.progress >= 0.0 && view.progress <= 1.0);
        }

        source().getCurrentSource();
    }

    void turnPadParameters (lm::MidiSamplerSource& p, juce::Random& random)
    {
        // Sizes run from 0.5 to 4 in halves, shifts from 0 to 0.75 in quarters, bank is 0 or 1,
        // tempo 0.5 to 2, transpose -12 to 12 and loop 1 to 3.
        p.singleSliceSize->setValue ((float) (1 + random.nextInt (8)) * 0.5f);
        p.singleSliceShift->setValue ((float) random.nextInt (4) * 0.25f);
        p.singleSliceBank->setValue ((float) random.nextInt (2));
        p.singleSliceTempo->setValue (0.5f + (float) random.nextInt (4) * 0.5f);
        p.singleTransposeSemitones->setValue ((float) (random.nextInt (25) - 12));
        p.singleSliceLoopX->setValue ((float) (1 + random.nextInt (3)));
        p.freezeModeEnabled->setValue (random.nextBool() ? 1.0f : 0.0f);
        p.needsSliceUpdate = true;
    }

    void turnGlobalParameters (juce::Random& random)
    {
        source().useChannelSum->setValue (random.nextBool() ? 1.0f : 0.0f);
        source().useInputVelocity->setValue (random.nextBool() ? 1.0f : 0.0f);
        source().customBaseTempo->setValue ((float) (40 + random.nextInt (200)));
        source().useCustomBaseTempo->setValue (random.nextBool() ? 1.0f : 0.0f);
        source().useInternalSound->setValue (random.nextBool() ? 1.0f : 0.0f);
        // After the toggles the sampler is updated and valueChanged is called on internalSound
        // directly.
        engine->updateSampler();
        engine->valueChanged (engine->internalSound);
    }

    void editMapping (juce::Random& random)
    {
        auto& mapping = source().mapping;

        // One draw in ten restores the default mapping, and one in ten of the rest removes up to
        // 40 slots from a start between 0 and size; removeRange clips to the array, so a start at
        // size removes nothing.
        if (random.nextInt (10) == 0)
        {
            mapping.loadDefault();
            return;
        }

        if (random.nextInt (10) == 0)
        {
            mapping.slots.removeRange (random.nextInt (mapping.size() + 1), 40);
            return;
        }

        // Indices up to numPadsUsed + 1 may pass the end, and a null result from getSlot skips the
        // edit.
        if (auto* slot = mapping.getSlot (random.nextInt (numPadsUsed + 2)))
        {
            slot->midiTrigger = random.nextInt (12);
            slot->enabled = random.nextInt (5) != 0;
            slot->indexShift = random.nextInt (5) - 2;
        }
    }

    void previewKey (juce::Random& random)
    {
        const auto key = random.nextInt (12);

        // Half the draws are note-ons at velocity 0.7 and half are note-offs, on keys 0 to 11 of
        // channel 1 like the host input.
        if (random.nextBool())
            engine->keyboardState.noteOn (1, key, 0.7f);
        else
            engine->keyboardState.noteOff (1, key, 0.0f);
    }

    std::unique_ptr<lm::MidiProcessor> engine;
    juce::File folder;
    juce::StringArray files;
};

TEST_F (EngineStress, blocksRunSafelyWhileTheMessageThreadReloadsSelectsAndEdits)
{
    BlockLoopThread audioThread (7, blocksOf (*engine));
    audioThread.start();

    juce::Random random (11);

    for (int step = 0; step < messageThreadSteps; ++step)
    {
        messageThreadStep (random);
        // Yields so the audio thread runs between steps.
        std::this_thread::yield();
    }

    // Waits for 50 blocks past the last step so the final edits are played before stopping.
    audioThread.waitForMoreBlocks (50);
    audioThread.stop();

    EXPECT_GT (audioThread.blocksPlayed.load(), 0);
    EXPECT_EQ (audioThread.eventsOutsideTheirBlock.load(), 0);
}

// What a receiver that counts note-ons hears meanwhile: with the engine on
// throughout (off, it passes the host's own notes), the output alternates
// note-on and note-off per channel and note whatever the message thread
// selects, reloads, flushes or edits.
TEST_F (EngineStress, notesAlternatePerChannelAndNoteWhileTheMessageThreadSelectsReloadsAndFlushes)
{
    // The wrapped blocks are the same as in the first test; the lambda also feeds every output
    // event of each block to receiver, which only the audio thread touches.
    auto blocks = blocksOf (*engine);
    testing_support::NoteAlternation receiver;
    std::atomic<int> breaks { 0 };
    std::atomic<int> notesPlayed { 0 };

    BlockLoopThread audioThread (8, [&] (juce::Random& random, juce::MidiBuffer& midi)
    {
        const auto length = blocks (random, midi);

        for (const auto event : midi)
        {
            // Missing data bytes count as 0, as for the one-byte clock.
            const testing_support::Event e { 0, event.data[0], event.numBytes > 1 ? event.data[1] : 0,
                                             event.numBytes > 2 ? event.data[2] : 0 };

            if (! receiver.play (e))
                ++breaks;

            if (e.isNoteOn())
                ++notesPlayed;
        }

        return length;
    });

    audioThread.start();
    juce::Random random (12);

    for (int step = 0; step < messageThreadSteps; ++step)
    {
        // Passing false keeps engineEnabled true, which the alternation check needs.
        messageThreadStep (random, false);
        std::this_thread::yield();
    }

    audioThread.waitForMoreBlocks (50);
    audioThread.stop();

    // notesPlayed above 0 makes sure the alternation was checked on real notes.
    EXPECT_GT (notesPlayed.load(), 0);
    EXPECT_EQ (breaks.load(), 0);
    EXPECT_EQ (audioThread.eventsOutsideTheirBlock.load(), 0);
}

} // namespace

} // namespace engine_stress_tests
