#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "MidiSamplerSource.h"

namespace lm
{

// The slice source of one pad. The pad's file is cut into slices of the slice
// size, offset by the shift; the slice positions are numbered and grouped in
// banks of 128, and a note number chooses one position of the current bank.
// The selected note gives the pad's current slice (what it adds in combined
// mode); the live note gives the slice a player starts in pad mode.
class SingleMidiSamplerSource : public MidiSamplerSource
{
public:
    explicit SingleMidiSamplerSource (MidiMapping& mapping);
    ~SingleMidiSamplerSource() override;

    bool isSingle() override { return true; }
    bool isMixed() override  { return false; }
    bool isScale() override  { return false; }
    bool isMulti() override  { return false; }
    juce::CodeDocument* getCodeDoc() override;

    // With wholeFileMode the whole edit MIDI; otherwise the current slice,
    // rebuilt first when it is stale. A rebuilt slice is also written to a new
    // temporary file and kept as text for the stored state.
    IndexedNoteSequence* getProcessableMidi() override;

    // The live note's slice, rebuilt on every call; writes no file.
    IndexedNoteSequence* getProcessableMidiTemp() override;

    IndexedNoteSequence* getEditMidi() override;

    // The edit MIDI's own properties object, not a copy.
    std::shared_ptr<MidiProperties> getGlobalMidiProperties() override;

    // Read only the slice geometry as one set (getSliceGeometry) and the
    // atomic notes.
    SliceRange getSlice() override;
    SliceRange getSliceTemp() override;
    SliceRange getSliceOfNote (int noteNumber) override;

    // The notes of the live note's (useLive) or the selected note's slice,
    // starting at beat 0, scaled by the tempo factor or frozen at the slice
    // start. A pad without notes yields its stored current slice instead.
    IndexedNoteSequence getSelectedMidi (bool useLive);

    // The slice that a note chooses: position k of the note's bank covers
    // [(k - 1) * size + phi, k * size + phi), phi being the shift brought into
    // [0, size). Without a shift position 0 is empty; with one it is the partial
    // slice that ends at phi. Pure, lock-free and allocation-free.
    static SliceRange sliceForNote (int note, double maxEndBeats, double sliceSize,
                                    double sliceShift, int sliceBank, int slicesPerBank) noexcept;

    juce::CodeDocument codeDoc;

    // The temporary MIDI file of the current slice, written at the first ask
    // after each rebuild of the slice (a new file each time); juce::File()
    // when the pad has no rebuilt slice or the file cannot be written.
    juce::File getCellTempFile();

private:
    SliceRange sliceOfNote (int note) const noexcept;
    void writeCellFile();
    static juce::String freshCellFileName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleMidiSamplerSource)
};

} // namespace lm
