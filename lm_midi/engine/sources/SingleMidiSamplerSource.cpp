#include "../../lm_midi.h"

#include <cmath>

namespace lm
{

SingleMidiSamplerSource::SingleMidiSamplerSource (MidiMapping& mapping)
    : MidiSamplerSource (mapping)
{
}

SingleMidiSamplerSource::~SingleMidiSamplerSource() = default;

juce::CodeDocument* SingleMidiSamplerSource::getCodeDoc()
{
    return &codeDoc;
}

//==============================================================================
SliceRange SingleMidiSamplerSource::sliceForNote (int note, double lengthBeats, double size,
                                                  double shift, int bank, int perBank) noexcept
{
    if (! (size > 0.0) || ! std::isfinite (size) || ! std::isfinite (shift)
        || ! std::isfinite (lengthBeats) || perBank <= 0)
        return SliceRange::none();

    const auto count = slicePositionCount (lengthBeats, size);
    const auto banks = bankCount (count, perBank);
    const auto bankIndex = (juce::int64) bank % banks;

    juce::int64 inBank = perBank;

    if (bankIndex >= banks - 1)
        if (const auto rest = count % perBank; rest != 0)
            inBank = rest;

    const auto position = bankIndex * perBank + (juce::int64) note % inBank;

    // The shift in [0, size), as the float parameter holds it.
    const auto phi = (double) (float) std::fmod (std::fmod (shift, size) + size, size);

    // fmod (phi - size, size) lies in (-size, 0]: it is -0.0 exactly when phi
    // is 0, and -0.0 >= 0.0 holds, so that case takes the earlier position.
    const auto x = std::fmod (phi - size, size);
    const auto chosen = x >= 0.0 ? position - 1 : position;

    if (chosen < 0)
        return SliceRange::none();

    const auto start = x + (double) chosen * size;

    if (start >= lengthBeats)
        return SliceRange::none();

    return { start, start + size };
}

SliceRange SingleMidiSamplerSource::sliceOfNote (int note) const noexcept
{
    const auto geometry = getSliceGeometry();
    return sliceForNote (note, geometry.lengthBeats, geometry.size, geometry.shift, geometry.bank, slicesPerBank);
}

SliceRange SingleMidiSamplerSource::getSlice()
{
    return sliceOfNote (getSelectedSliceIndices (false)[0]);
}

SliceRange SingleMidiSamplerSource::getSliceTemp()
{
    return sliceOfNote (getSelectedSliceIndices (true)[0]);
}

SliceRange SingleMidiSamplerSource::getSliceOfNote (int noteNumber)
{
    return sliceOfNote (noteNumber);
}

//==============================================================================
IndexedNoteSequence SingleMidiSamplerSource::getSelectedMidi (bool useLive)
{
    IndexedNoteSequence result;
    auto* edit = getEditMidi();

    // A pad whose file is gone but whose stored state kept its slice plays that.
    if (edit->sequence.notes.isEmpty())
    {
        result.fromMidiFile (cellMidiFile);
        return result;
    }

    const auto slice = useLive ? getSliceTemp() : getSlice();

    if (slice.isNone())
        return result;

    const auto size = singleSliceSize->getValue();
    const auto tempo = singleSliceTempo->getValue();

    // Only the slice that plays is cut: both are pure cuts of the edit MIDI.
    if (freezeModeEnabled->get())
    {
        result.sequence = edit->sliceInstantaneous (slice.start, (double) (size / tempo));
    }
    else
    {
        auto cut = edit->slice (slice.start, slice.end);
        const auto w = 1.0 / (double) tempo;

        for (auto& note : cut.notes)
            note.setPosition (note.startBeats * w, note.endBeats * w);

        cut.properties->lengthBeats *= w;
        result.sequence = std::move (cut);
    }

    result.run();
    result.setGlobalMidiProperties (edit->sequence.properties);
    return result;
}

IndexedNoteSequence* SingleMidiSamplerSource::getProcessableMidi()
{
    if (wholeFileMode)
        return getEditMidi();

    if (needsSliceUpdate)
    {
        auto selection = getSelectedMidi (false);

        // An empty new slice keeps the last slice that had notes.
        if (! selection.sequence.notes.isEmpty())
        {
            processableMidi = std::move (selection);
            writeCellFile();
        }

        if (! processableMidi.sequence.notes.isEmpty())
            needsSliceUpdate = false;
    }

    return &processableMidi;
}

IndexedNoteSequence* SingleMidiSamplerSource::getProcessableMidiTemp()
{
    processableMidiTemp = getSelectedMidi (true);
    return &processableMidiTemp;
}

IndexedNoteSequence* SingleMidiSamplerSource::getEditMidi()
{
    return MidiSamplerSource::getEditMidi();
}

std::shared_ptr<MidiProperties> SingleMidiSamplerSource::getGlobalMidiProperties()
{
    return getEditMidi()->sequence.properties;
}

//==============================================================================
juce::String SingleMidiSamplerSource::freshCellFileName()
{
    const auto name = "temp_" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
    return ProductFolders::getTemporaryFolder().getNonexistentChildFile (name, {}, false).getFileName();
}

void SingleMidiSamplerSource::writeCellFile()
{
    // The slice's file is parsed from its bytes in memory; the file itself is
    // written only when something asks for it (getCellTempFile), so that a
    // restore, which rebuilds every pad's slice, writes no file at all.
    cellTempFile = juce::File();

    if (! MidiFunctions::clipToMidiBytes (&processableMidi.sequence, cellFileBytes, cellMidiFile))
        cellFileBytes.reset();

    cellMidiBinaryDataString = MidiFunctions::binaryDataStringFromMidiFile (cellMidiFile, cellMidiBinaryDataSize);
}

juce::File SingleMidiSamplerSource::getCellTempFile()
{
    if (cellTempFile == juce::File() && cellFileBytes.getSize() > 0)
        cellTempFile = MidiFunctions::midiBytesToTempFile (ProductFolders::getTemporaryFolder(), freshCellFileName(),
                                                           cellFileBytes);

    return cellTempFile;
}

} // namespace lm
