#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "../../model/IndexedNoteSequence.h"
#include "../../model/MidiProperties.h"
#include "../../model/TrackMidiMessage.h"
#include "../utilities/AtomicShortMessage.h"
#include "../utilities/RealtimeHandOver.h"
#include "../parameters/AudioParamBoolGroup.h"
#include "../parameters/AudioParameterBoolChangeBroadcaster.h"
#include "MidiMapping.h"
#include "../parameters/NonNormalisedParameterFloat.h"
#include "SingleMidiState.h"
#include "SliceGeometry.h"
#include "SliceIndexList.h"
#include "SliceRange.h"

#include <atomic>
#include <functional>
#include <memory>

namespace lm
{

// The base of everything a slice player can play: a pad, or the combined grid.
// It holds the per-source parameters and filters, the last notes that reached
// the source, its link to the loaded file, the MIDI derived from it, and the
// slice geometry cached from the parameters every 100 ms.
//
// Threads: everything runs on the message thread except what the players call
// on the audio thread: setLastInputMidiMessage, getSliceOfNote, noteMap and
// reads of the filter groups. Those touch only the atomic messages and the
// slice geometry a block took over whole (see beginGeometryBlock), and never
// allocate. Rebuilding slices, files and states is fenced off from playback
// by the engine's hand-over, not here.
//
// Against other threads than the audio thread (a host may save or restore the
// state from a thread of its own) the source's timer and change callbacks hold
// the state lock, which every source of one plug-in instance shares.
class MidiSamplerSource : public juce::ChangeListener,
                          public juce::ChangeBroadcaster,
                          public juce::Timer
{
public:
    explicit MidiSamplerSource (MidiMapping& mapping);
    ~MidiSamplerSource() override;

    // A change of a listened parameter or filter: the current slice is stale.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    virtual bool isSingle() = 0;
    virtual bool isMixed() = 0;
    virtual bool isScale() = 0;
    virtual bool isMulti() = 0;
    virtual juce::CodeDocument* getCodeDoc() = 0;

    // The length of the live note's slice; 0 when it selects none.
    virtual double getLoopSize();

    // Every parameter, text, file and note back to its default. The file state
    // is replaced by a fresh one rather than emptied: other pads may share it.
    virtual void toDefault();

    // Creates the parameters (replacing earlier ones) and a fresh file state.
    virtual void toConstruct();

    virtual juce::String getMidiFileName();
    virtual juce::String getPadLabelName();
    virtual bool isEmpty();
    virtual bool isSliceEmpty();
    void timerCallback() override;

    // Audio thread. Records any message; a note-on with a non-zero velocity
    // also becomes the live note. The selected note is never touched.
    virtual void setLastInputMidiMessage (juce::MidiMessage message);

    // Loads the file as the rhythm MIDI and labels the source after it.
    // False when the path names no MIDI file that holds a track.
    virtual bool applyRhythmMidiPath (juce::String path);

    virtual juce::String getMidiFilePath();
    virtual IndexedNoteSequence* getProcessableMidi() = 0;
    virtual IndexedNoteSequence* getProcessableMidiTemp() = 0;
    virtual IndexedNoteSequence* getEditMidi();
    virtual std::shared_ptr<MidiProperties> getGlobalMidiProperties();
    virtual bool isValidXmlState (juce::XmlElement* element);

    // The source's "State" element.
    virtual void toXmlElement (juce::XmlElement& element);

    // Restores the source from a "State" element (tag compared ignoring case);
    // anything else, or null, leaves the source as it is. Every number is read
    // through the guarded readers, and no stored path is ever opened.
    virtual void fromXmlElement (const juce::XmlElement* element, bool);

    // Audio thread: the note number of the live note (useLive) or of the
    // selected note, as a one-element list.
    virtual SliceIndexList getSelectedSliceIndices (bool useLive);

    // Audio thread: the slice the selected note (getSlice) or the live note
    // (getSliceTemp) chooses; SliceRange::none() for none.
    virtual SliceRange getSlice() = 0;
    virtual SliceRange getSliceTemp() = 0;

    // The slice a note of this number chooses, which is what getSliceTemp
    // returns once that note is the live note. A block takes a note-on's own
    // slice from its number, never back from the live note, which the message
    // thread may write right after the block stored it (a preview from the
    // pad grid, a slice chosen in the slice panel). The engine's tick asks it
    // too, for the note it read.
    virtual SliceRange getSliceOfNote (int noteNumber) = 0;

    // Refreshes the cached size, shift and bank from the parameters and hands
    // them, with the file's length, to the blocks that follow as one set.
    void updateSlicer();

    // Message thread, the engine's tick: the slice bank, size and shift of the
    // parameter source, handed to the blocks with the file's length as one
    // set. True when any of them changed.
    bool setSliceSettings (int bank, double size, double shift);

    // The slice geometry as one set. On the thread of a block that plays this
    // source (between beginGeometryBlock and endGeometryBlock) it is the set
    // the block took over at its start; on any other thread, the cached values
    // as they are now, one set for whoever holds the state lock, which every
    // writer of them holds.
    SliceGeometry getSliceGeometry() const noexcept;

    // Audio thread, around each block that plays this source: the block takes
    // the newest geometry handed over and reads that set for the whole block,
    // so a note-on during a change sees the settings before it or after it,
    // never the size of one and the shift or bank of the other.
    void beginGeometryBlock() noexcept;
    void endGeometryBlock() noexcept;

    // The lock of the instance's stored state: whoever reads or changes the
    // sources, their parameters, the mapping or the pad bank from a thread that
    // is not the audio thread holds it. It is recursive and only ever held for
    // work of the instance itself, never while waiting for another thread.
    juce::CriticalSection& getStateLock() const noexcept { return *stateLock; }

    // Makes the source use another source's state lock (the pad bank shares its
    // owner's with every pad). Set before the source is used on other threads.
    void shareStateLock (juce::CriticalSection& lock) noexcept { stateLock = &lock; }

    // Re-derives maxEndBeats from the edit MIDI, and the bank and shift
    // limits, and hands the geometry to the blocks that follow.
    void updateMaxEndBeats();

    // processableMidi := the notes of cellMidiFile.
    void reloadCellNotes();

    // The number of slice positions of a clip: its whole and partial slices,
    // plus one. Kept in 64 bits: a clip length comes from file content.
    static juce::int64 slicePositionCount (double lengthBeats, double sizeBeats) noexcept;

    // The banks of slicesPerBank positions those positions fill; at least 1.
    static juce::int64 bankCount (juce::int64 positionCount, int positionsPerBank) noexcept;

    // The note-on every source starts with: channel 1, note 1, velocity 102.
    static juce::MidiMessage initialNoteOn();

    juce::String stateXmlTag { "State" };

    std::shared_ptr<NonNormalisedParameterFloat> singleSliceBank, singleSliceSize, singleSliceShift,
                                                 singleSliceTempo, singleTransposeSemitones, singleSliceLoopX;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> freezeModeEnabled, sustainModeEnabled, padFavEnabled;
    std::shared_ptr<NonNormalisedParameterFloat> pitchSliceBank, pitchSliceSize, pitchSliceShift,
                                                 pitchSliceTempo, pitchTransposeSemitones;
    std::shared_ptr<NonNormalisedParameterFloat> rhythmSliceBank, rhythmSliceSize, rhythmSliceShift,
                                                 rhythmSliceTempo, rhythmTransposeSemitones;

    AudioParamBoolGroup trackFilters { 100, "track", "Track ", true };
    AudioParamBoolGroup channelFilters { 16, "channel", "Channel ", false };

    // Written on the audio thread (the live note) and the message thread, read
    // on both: each is one atomic word.
    AtomicShortMessage lastInputMidiMessage;
    AtomicShortMessage lastInputOnMidiMessage;        // the selected note
    AtomicShortMessage lastInputOnMidiMessageTemp;    // the live note

    juce::String name;
    juce::String labelName;

    // The slice geometry as the message thread caches it; each value whole.
    // A block reads the set handed over from them (getSliceGeometry).
    std::atomic<double> sliceSize { 1.0 };
    std::atomic<double> sliceShift { 0.0 };
    std::atomic<int> sliceBank { 0 };
    static constexpr int slicesPerBank = 128;
    std::atomic<double> maxEndBeats { 0.0 };

    std::shared_ptr<SingleMidiState> midiState;

    juce::String rhythmMidiPath, pitchMidiPath, cellMidiPath;
    juce::String rhythmMidiBinaryDataString, pitchMidiBinaryDataString, cellMidiBinaryDataString;
    int rhythmMidiBinaryDataSize = 0, pitchMidiBinaryDataSize = 0, cellMidiBinaryDataSize = 0;

    juce::MidiFile rhythmMidiFile;
    juce::MidiFile pitchMidiFile;
    juce::MidiFile cellMidiFile;

    IndexedNoteSequence rhythmMidi;
    IndexedNoteSequence processableMidi;
    IndexedNoteSequence processableMidiTemp;
    IndexedNoteSequence combinedEditMidi;

    juce::File rhythmTempFile;

    // The current slice's temporary file once written, and the bytes it is
    // written from (see SingleMidiSamplerSource::getCellTempFile).
    juce::File cellTempFile;
    juce::MemoryBlock cellFileBytes;

    bool wholeFileMode = false;
    bool needsSliceUpdate = true;

    // The players' hook on every message they render. Its default leaves the
    // message as it is; the players see that and spare themselves the call.
    struct LeaveNoteUnchanged
    {
        void operator() (TrackMidiMessage&) const noexcept {}
    };

    std::function<void (TrackMidiMessage&)> noteMap = LeaveNoteUnchanged {};

    // Whether noteMap can change a message (false for the default hook or none).
    bool mapsNotes() const noexcept { return noteMap != nullptr && noteMap.target<LeaveNoteUnchanged>() == nullptr; }

protected:
    // Each held message takes the stored note number (1 when missing) and
    // keeps its channel and velocity.
    void readLastInputMessages (const juce::XmlElement& element);

    // Kept for the derived sources; no operation of the base reads it.
    MidiMapping& midiMapping;

    static void clearSequence (IndexedNoteSequence& sequence);

private:
    void createParameters();
    void stopListeningToParameters();
    void listenToParameters();
    void readMidiTexts (const juce::XmlElement& element);
    void readParameters (const juce::XmlElement& element);

    // updateMaxEndBeats without the hand-over.
    void refreshLimits();

    // Under the state lock: hands the cached geometry to the blocks that
    // follow, when it differs from the set handed over last.
    void publishSliceGeometry();

    juce::CriticalSection ownStateLock;
    juce::CriticalSection* stateLock = &ownStateLock;

    RealtimeHandOver<SliceGeometry> geometryHandOver;
    SliceGeometry publishedGeometry;                   // under the state lock
    bool hasPublishedGeometry = false;                 // under the state lock
    const SliceGeometry* blockGeometry = nullptr;      // the block's thread
    std::atomic<juce::Thread::ThreadID> geometryBlockThread { nullptr };

    static_assert (std::atomic<double>::is_always_lock_free, "the views read the cached geometry without a lock");
    static_assert (std::atomic<int>::is_always_lock_free, "the views read the cached geometry without a lock");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSamplerSource)
};

} // namespace lm
