#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "../../model/IndexedNoteSequence.h"
#include "../../model/NoteSequence.h"
#include "../sources/MappingSlot.h"
#include "MidiSampler.h"
#include "../sources/MidiSamplerSource.h"
#include "../sources/MultiMidiSamplerSource.h"
#include "../parameters/ProcessorProperties.h"
#include "SineWaveSynthProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace lm
{

// The per-block MIDI engine of one plug-in instance. It owns the combined
// source (and through it the mapping, the pad bank and the global parameters),
// the player of the edited pad, the player of the combined grid, the keyboard
// state the pad grid previews through, and the sine preview synthesiser.
//
// Per block it sets the host's control changes aside, drops in combined mode
// what the mapping does not bind, merges the pad previews, runs the combined
// player and then the edited-pad player into one output, appends the control
// changes and hands that back to the host in place of the host's MIDI.
//
// Threads. processBlock runs on the audio thread and never allocates, locks
// (apart from the keyboard state's and the synthesiser's own short locks),
// waits or touches files once prepareToPlay ran. Everything else runs on the
// message thread. What the blocks read of the mapping and of the combined time
// line crosses over through the combined source's published lookup, the clips
// through the players' hand-over, and the pushed settings as atomics; all of
// it takes effect between blocks.
//
// Other threads. A host may also reach the engine from a thread of its own
// (preparation, state restores). The state lock (getStateLock) keeps them apart
// from the message thread: the engine's timer, its services below and every
// message-thread caller that reads or changes the sources, the pad bank or the
// mapping hold it. Nothing here ever waits for the message thread.
class MidiProcessor : public juce::AudioProcessor,
                      public juce::ChangeBroadcaster,
                      public juce::ChangeListener,
                      private juce::Value::Listener,
                      private juce::Timer
{
public:
    // Public here, so that whoever creates the engine can describe its buses.
    using juce::AudioProcessor::BusesProperties;

    MidiProcessor (juce::String name, const BusesProperties& buses, bool hasAudioOutput, bool);
    ~MidiProcessor() override;

    const juce::String getName() const override;

    // Reserves every buffer a block of up to blockSize samples needs, pushes the
    // settings once and sets the synthesiser's sample rate.
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;

    // Audio thread: one block. properties (buffer, positionInfo, sampleRate) is
    // filled by the owner beforehand; the block length is the audio buffer's.
    void processBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The file name the browser shows: the parameter source's, or a hint to
    // edit a pad when there is none (always in combined mode).
    virtual juce::String getMidiFileName();

    // A change of the combined source or of a player: passed on to the editor.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // internalSound switched off: every voice stops at once, without tail.
    void valueChanged (juce::Value& value) override;

    void timerCallback() override;

    // Chooses the active player and pushes the current settings into it and
    // its source; sends the change broadcasts the blocks asked for, and hands
    // an edited mapping to the blocks.
    void updateSampler();

    // The instance's state lock (shared by the combined source and every pad).
    juce::CriticalSection& getStateLock() const noexcept { return combinedSource->getStateLock(); }

    // Selects the pad being edited; a negative pad selects combined mode. Both
    // players flush, and the selection reaches them at once, not at the next tick.
    void setState (int pad);

    // Reloads both players and comes back to the pad that was being edited.
    void reloadGlobalAsYouWere();

    // Message thread: writes what the editor drags out into a new temporary
    // MIDI file: a pad's current slice (pad 0 to 127) or the combined result
    // (a negative pad), played Loop X times; with useMidiFileName the pad's
    // whole MIDI file instead, named after that file. numbered puts the pad's
    // number before its label. Leaves the source's wholeFileMode set for the
    // current mode. An empty juce::File when the pad does not exist, when there
    // are no notes to write or when the file could not be written.
    juce::File getFile (int pad, bool useMidiFileName, bool numbered);

    // Message thread: the notes the active player is playing, filtered,
    // transposed and given their velocities as playback does, for the piano
    // roll. Always points at latestFilteredSlice, which the next call rewrites.
    // Of the players it reads only what the message thread handed them itself
    // (the clip and the slice range) and their atomic settings; it leaves their
    // active flags to the blocks.
    NoteSequence* getLatestFilteredSlice();

    // Any thread: true when the first slot whose trigger is the message's
    // second byte exists and is enabled. A message without a second byte
    // (clock, start, stop, active sensing) matches no slot.
    static bool firstMatchingSlotEnabled (const juce::Array<MappingSlot>& slots,
                                          const juce::uint8* data, int numBytes) noexcept;

    static const juce::String noPadFileHint;

    // Message thread: while one of these lives, neither player takes part in
    // play, whatever mode and pad are selected; flushes are still served, so
    // what was sounding gets closed. Used around rebuilds of the pads as a
    // whole (state restores, preset loads, capture loads), so that no block
    // plays a half-restored selection. They may nest.
    class OutOfPlay
    {
    public:
        explicit OutOfPlay (MidiProcessor& engine);
        ~OutOfPlay();

    private:
        MidiProcessor& engine;
        JUCE_DECLARE_NON_COPYABLE (OutOfPlay)
    };

    bool arePlayersOutOfPlay() const noexcept { return outOfPlayCount.load() > 0; }

    // Message thread: hands the player the MIDI its source holds now (a pad
    // whose slice is stale rebuilds it first) and clears what it showed; the
    // audio thread takes the new clip at its next block. Used after the editor
    // changes what a player's source holds.
    void reloadPlayer (MidiSampler& sampler);

    // Sets both players' active flags by the active-player rule (the combined
    // player in combined mode or while another pad than the edited one is
    // previewed); both inactive while the players are out of play. The blocks
    // apply the same rule; the editor's grid applies it between them. Returns
    // the active player, or null while the players are out of play.
    MidiSampler* applyActivePlayerRule() noexcept;

    ProcessorProperties properties;
    std::shared_ptr<MultiMidiSamplerSource> combinedSource;
    std::shared_ptr<MidiSampler> padSampler;
    std::shared_ptr<MidiSampler> combinedSampler;

    // Message thread only: what getLatestFilteredSlice gave last.
    NoteSequence latestFilteredSlice;

    juce::MidiKeyboardState keyboardState;
    SineWaveSynthProcessor synth;

    // Written by the pad grid's Record menu; false lets the host's MIDI through
    // untouched.
    std::atomic<bool> engineEnabled { true };

    // Mirrors the combined source's useInternalSound, refreshed by the timer.
    juce::Value internalSound;

    const bool hasAudioOutput;

private:
    using PlaybackLookup = MultiMidiSamplerSource::PlaybackLookup;

    void runBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi, const PlaybackLookup* lookup);
    void filterHostEvents (const juce::MidiBuffer& host, const PlaybackLookup* lookup) noexcept;
    bool passesMapping (const juce::MidiMessageMetadata& event, const PlaybackLookup* lookup) const noexcept;
    void trackPassedNote (const juce::MidiMessageMetadata& event) noexcept;
    void setBlockLength (int numSamples);
    void copyResultToHost (juce::MidiBuffer& midi, int numSamples);
    bool shouldRenderSynth() const noexcept;

    bool isOtherPadPreviewed() const noexcept;
    MidiSampler& activePlayer() const noexcept;
    MidiSamplerSource* findPadForPlayer() const noexcept;
    void prepareEditedPadForPlayer();
    MidiSamplerSource* resolveParameterSource();
    void pushSettings (MidiSampler& sampler, MidiSamplerSource& parameterSource);
    void refreshSource (MidiSampler& sampler);
    void sendPendingChanges();

    MidiSamplerSource* findExportSource (int pad) const noexcept;
    MidiSamplerSource* resolveEditedPadInPadMode();
    juce::MidiMessage velocityReference (bool liveNote);
    double exportTimeScale (MidiSamplerSource& source, int pad, bool useMidiFileName);
    void updateDisplay (MidiSampler& sampler);

    // The events of one block that got through the mapping; a block without
    // samples leaves them (and the set-aside control changes) for the next.
    juce::MidiBuffer filteredInput;
    juce::MidiBuffer blockResult;

    // Per channel and key, the note-ons that reached the players and wait for
    // their note-off: that note-off must reach them as well, whatever the
    // mapping says by then, or the player never learns that the key is up.
    std::array<std::array<juce::uint16, 128>, 16> passedNoteOns {};

    std::atomic<int> outOfPlayCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiProcessor)
};

} // namespace lm
