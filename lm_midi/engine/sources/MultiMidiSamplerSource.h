#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "../../model/IndexedNoteSequence.h"
#include "../../model/MidiProperties.h"
#include "../../model/NoteSequence.h"
#include "../../model/TrackMidiMessage.h"
#include "../parameters/AudioParameterBoolChangeBroadcaster.h"
#include "GrabMidi.h"
#include "../settings/InstrumentBrowsedDirectoryManager.h"
#include "../settings/LMAppProperties.h"
#include "../settings/MidiBrowsedDirectoryManager.h"
#include "MidiMapping.h"
#include "MidiSampleArray.h"
#include "MidiSamplerSource.h"
#include "../parameters/NonNormalisedParameterFloat.h"
#include "../utilities/RealtimeHandOver.h"
#include "SliceIndexList.h"
#include "SliceRange.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace lm
{

// The source of combined mode and the keeper of everything global of one
// plug-in instance: the pad bank, the mapping, the global parameters, the
// settings and folder models, and the selection the editor and engine share.
//
// Its MIDI is laid out from all pads: for each trigger note in ascending order,
// the current slices of the pads whose slot has that trigger start together as
// one group, and the groups follow one another on one time line. A played note
// selects, through the mapping, the beat range of one group.
//
// Threads: the audio thread calls setLastInputMidiMessage and getSliceOfNote
// at every note-on, and reads stateIndex, isCombinedMode and
// previewedPadIndex. Those paths allocate nothing and write
// no shared pointer: they find the edited pad from the atomic stateIndex without
// storing it. Everything else runs on the message thread. The message thread
// edits the mapping in place and rebuilds sliceRanges, so inside a block (see
// beginPlaybackBlock) those two are read from a published copy instead.
class MultiMidiSamplerSource : public MidiSamplerSource
{
public:
    static constexpr int numSliceRanges = 128;

    explicit MultiMidiSamplerSource (juce::String rootTag);
    ~MultiMidiSamplerSource() override;

    // Passes a change of the pad bank or of an own parameter on to the engine.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool isSingle() override { return false; }
    bool isMixed() override  { return false; }
    bool isScale() override  { return false; }
    bool isMulti() override  { return true; }
    juce::CodeDocument* getCodeDoc() override;

    // Every pad to its defaults, the file states no pad uses any more dropped,
    // and the own filters reset. The global parameters, the own per-source
    // parameters, the mapping and the selection stay as they are.
    void toDefault() override;

    // Creates the per-source and global parameters, the settings object, the
    // product folders and the two folder models. Called once after construction.
    void toConstruct() override;

    // Audio thread. In pad mode the edited pad records the message as well.
    void setLastInputMidiMessage (juce::MidiMessage message) override;

    juce::String getMidiFilePath() override;

    // Message thread: rebuilds the combined time line and sliceRanges.
    IndexedNoteSequence* getProcessableMidi() override;
    IndexedNoteSequence* getProcessableMidiTemp() override;

    // The time line as last built.
    IndexedNoteSequence* getEditMidi() override;

    std::shared_ptr<MidiProperties> getGlobalMidiProperties() override;

    // A copy of the time line's clip properties.
    std::shared_ptr<MidiProperties> getGlobalMidiProps();

    bool isValidXmlState (juce::XmlElement* element) override;

    // Fills the "Preset" element: the global and own parameters, the
    // selection, one "State" (or "Empty") child per pad and the mapping.
    void toXmlElement (juce::XmlElement& preset) override;

    // Restores from a "Preset" element (null does nothing): parameters,
    // selection, filters, held notes, then the pads. The "MidiMapping" child is
    // left to the caller; an empty mapping gets the default one first. The
    // players are not reloaded here.
    void fromXmlElement (const juce::XmlElement* preset, bool) override;

    // The deliverable's name and version, as written into every "Preset".
    static juce::String getBuildName();
    static juce::String getBuildVersion();

    // Audio thread (the pad grid also calls it on the message thread): for each
    // slot whose trigger is the live note's number, the slot index plus its
    // index shift, each value once. The argument is ignored.
    SliceIndexList getSelectedSliceIndices (bool useLive) override;

    // The range of the group the first selected index names (of the live note,
    // or of the given note number), that index wrapped modulo 128; none for a
    // negative index or a slot without group. Inside a block it reads the
    // block's copy of the mapping and ranges.
    SliceRange getSlice() override;
    SliceRange getSliceTemp() override;
    SliceRange getSliceOfNote (int noteNumber) override;

    // Message thread: empties the edited pad and drops the file states no pad uses.
    void resetCurrentState();

    // Message thread: editedPadSource := the pad of stateIndex, or null when
    // stateIndex lies outside the pad bank. Returns it.
    MidiSamplerSource* resolveEditedPad();

    // Any thread: the pad of stateIndex, or null outside the pad bank. Stores
    // nothing, so the audio thread may call it; inside a block it reads the
    // pad order the block took over.
    MidiSamplerSource* findEditedPad() const noexcept;

    // Message thread: the source the editor's panels, filters and file name
    // follow: this combined source in combined mode, or while a pad other
    // than the edited one is previewed; otherwise the edited pad (stored in
    // editedPadSource), null when stateIndex names no pad.
    MidiSamplerSource* getCurrentSource();

    // Index shifts come from stored mappings and may be anything an int holds;
    // a sum beyond the int range is brought back by whole multiples of 128,
    // which selects the same range.
    static int shiftedIndex (int slotIndex, int indexShift) noexcept;

    // What a block reads of the mapping, of sliceRanges and of the pad order:
    // a copy of each, built on the message thread and handed over whole. The
    // pad pointers name objects the pad bank keeps alive; the editor exchanges
    // pads in the bank between blocks.
    struct PlaybackLookup
    {
        juce::Array<MappingSlot> slots;
        std::array<SliceRange, numSliceRanges> sliceRanges {};
        std::array<MidiSamplerSource*, MidiSampleArray::numPads> pads {};
    };

    // Message thread: hands the mapping and sliceRanges, as they are now, to
    // the blocks that follow.
    void publishPlaybackLookup();

    // Message thread: publishes only when the mapping or sliceRanges differ
    // from what was published last. True when it published.
    bool publishPlaybackLookupIfChanged();

    // Audio thread, around one block: takes the newest published copy over and
    // returns it (null before the first publish). Until endPlaybackBlock,
    // getSlice and getSelectedSliceIndices called on this thread read that copy.
    const PlaybackLookup* beginPlaybackBlock() noexcept;
    void endPlaybackBlock() noexcept;

    // Handed to the chord box's drag-out: note and polyphonic-aftertouch
    // messages get their note byte masked to 7 bits, others stay as they are.
    std::function<void (TrackMidiMessage&)> chordNoteMap = [] (TrackMidiMessage&) {};

    std::shared_ptr<NonNormalisedParameterFloat> customSampleRate;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useCustomSampleRate;
    std::shared_ptr<NonNormalisedParameterFloat> customBaseTempo;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useCustomBaseTempo;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useChannelSum;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useInternalSound;
    std::shared_ptr<NonNormalisedParameterFloat> TransposePadBinding;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useInputVelocity;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> useOriginalVelocity;
    std::shared_ptr<AudioParameterBoolChangeBroadcaster> showMidiView;

    int gridLowestVisibleKey = 0;
    juce::CodeDocument codeDocument;
    MidiMapping mapping;
    juce::String mappingPresetNameInState { "Untitled" };
    juce::String xmlRootTag;
    juce::String presetNameInState { "Untitled" };
    std::atomic<int> stateIndex { 0 };
    MidiSampleArray padBank;
    int globalTabIndex = 0;
    int editTabIndex = 0;
    // The pad grid's copy source: the pad of the last mouse-down on a pad or of
    // the pad menu's "Copy" (-1: none), and the pad object "Copy" took (null:
    // none). The pad bank keeps every pad object alive, so the pointer stays
    // valid when pads exchange places; it then follows the copied pad.
    int gridSourcePad = -1;
    int gridTargetPad = -1;
    MidiSamplerSource* copySource = nullptr;
    std::atomic<int> previewedPadIndex { -1 };
    std::atomic<bool> isCombinedMode { true };

    // Per slot index, its group's beat range on the time line; none = no group.
    std::array<SliceRange, numSliceRanges> sliceRanges {};

    // Message thread only; see resolveEditedPad.
    MidiSamplerSource* editedPadSource = nullptr;

    // Written and read by the processor's block step.
    juce::AudioPlayHead::PositionInfo lastPositionInfo { GrabMidi::defaultPosition() };

    std::shared_ptr<LMAppProperties> appProperties;
    std::shared_ptr<MidiBrowsedDirectoryManager> midiDirectoryManager;
    std::shared_ptr<InstrumentBrowsedDirectoryManager> instrumentDirectoryManager;

private:
    void writeParameters (juce::XmlElement& preset) const;
    void readParameters (const juce::XmlElement& preset);
    void writePads (juce::XmlElement& preset) const;
    void readPads (const juce::XmlElement& preset);
    void restoreSelection();

    void createGlobalParameters();
    void createSettingsAndFolders();

    // Lays out one trigger note's group at `start`; returns the group's end, or
    // a value not above 0 when no member yielded MIDI.
    double layOutGroup (int triggerNote, double start, NoteSequence& result,
                        std::array<SliceRange, numSliceRanges>& ranges);

    // The notes one pad adds to a group starting at beat 0, looped and frozen;
    // false when the pad yields nothing. `length` receives the member's length.
    bool layOutMember (MidiSamplerSource& pad, int triggerNote, NoteSequence& member, double& length);

    static void remaskNoteByte (TrackMidiMessage& message);

    static SliceIndexList indicesForNote (const juce::Array<MappingSlot>& slots, int noteNumber) noexcept;

    // The edited pad's live note in pad mode, this source's own in combined mode.
    int liveNoteNumber() const noexcept;

    // The slot indices of a note, from the block's copy of the mapping on the
    // thread of a running block, from the mapping itself elsewhere.
    SliceIndexList indicesOfNote (int noteNumber);

    // True on the thread of a running block; lookup is then the copy it reads.
    bool isInPlaybackBlock (const PlaybackLookup*& lookup) const noexcept;

    RealtimeHandOver<PlaybackLookup> playbackLookup;
    std::array<MidiSamplerSource*, MidiSampleArray::numPads> currentPadOrder() const noexcept;

    PlaybackLookup lastPublishedLookup;     // message thread
    bool hasPublishedLookup = false;        // message thread
    std::atomic<juce::Thread::ThreadID> playbackThread { nullptr };

    static_assert (std::atomic<bool>::is_always_lock_free, "the audio thread reads the mode");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiMidiSamplerSource)
};

} // namespace lm
