#include "../lm_midi.h"

#include <cmath>

namespace lm
{

namespace
{

constexpr float velocityScale = 1.0f / 127.0f;

bool isOn (const NoteSequence::BoolParameters& parameters, int index)
{
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return false;

    const auto& parameter = parameters.getReference (index);
    return parameter != nullptr && parameter->get();
}

} // namespace

MidiPlayerProcessor::MidiPlayerProcessor (ProcessorProperties& propertiesToUse, SourceGetter getter)
    : properties (propertiesToUse),
      sourceGetter (std::move (getter))
{
}

MidiPlayerProcessor::~MidiPlayerProcessor() = default;

void MidiPlayerProcessor::prepareToPlay (int maximumBlockSize)
{
    const auto bytes = bytesForShortEvents (juce::jmax (renderEventCapacity, 2 * maximumBlockSize));

    for (auto* buffer : { &noteOnBuffer, &noteOffBuffer, &trailingNoteOffBuffer })
        buffer->ensureSize (bytes);
}

void MidiPlayerProcessor::tryLoadSource()
{
    auto* source = sourceGetter != nullptr ? sourceGetter() : nullptr;

    if (source == nullptr)
        return;

    const auto* midi = source->getProcessableMidi();

    if (midi == nullptr)
        return;

    auto clip = std::make_unique<LoadedClip> (*midi);
    LoadedClip::copyDeep (clip->clip, loadedMidi);
    clipHandOver.publish (std::move (clip));
}

void MidiPlayerProcessor::collectRetiredClips()
{
    clipHandOver.collectGarbage();
}

void MidiPlayerProcessor::startBlock (MidiSamplerSource* sourceForBlock) noexcept
{
    blockClip = clipHandOver.acquire();
    blockSource = sourceForBlock;

    if (blockClip != nullptr)
        midiProperties.ticksPerQuarterNote = blockClip->getTicksPerQuarterNote();
}

int MidiPlayerProcessor::getBlockLength() const noexcept
{
    return juce::jmax (0, properties.buffer.getNumSamples());
}

double MidiPlayerProcessor::samplesPerBeat() const noexcept
{
    const auto sampleRate = properties.sampleRate;

    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return 0.0;

    const auto spb = (1.0 / (midiProperties.tempo * midiProperties.timeScale / 60.0)) * sampleRate;

    // Without a usable time base nothing has a sample position.
    return std::isfinite (spb) && spb > 0.0 ? spb : 0.0;
}

void MidiPlayerProcessor::getBlockMidiBufferAtPosition (int samplePosition, juce::MidiBuffer& out)
{
    noteOnBuffer.clear();
    noteOffBuffer.clear();
    trailingNoteOffBuffer.clear();
    out.clear();

    const auto length = getBlockLength();
    const auto spb = samplesPerBeat();

    // A slice that ends where it starts would render the same instant again
    // and again; like the no-slice marker, it plays nothing.
    if (! playing || blockClip == nullptr || blockClip->getNumNotes() == 0 || ! hasPlayableSlice()
        || length <= 0 || spb <= 0.0 || blockSource == nullptr)
        return;

    collectWindowNotes (*blockClip, position + length / spb);
    filterCollectedNotes (blockClip->collectedNotes, *blockSource);

    RenderContext context;
    context.length = length;
    context.spb = spb;
    context.blockStart = std::nearbyint (spb * position);
    context.channelSum = channelSum.load();
    context.velocityMode = properties.velocityMode.load();
    context.inputVelocity = inputVelocityOf (*blockSource);

    for (const auto& note : blockClip->collectedNotes.notes)
        renderNote (note, context, *blockSource);

    // At one sample the note-offs go first, so the notes of a range that ends
    // there are closed before the notes that start there.
    addRendered (noteOffBuffer, samplePosition, length, out);
    addRendered (noteOnBuffer, samplePosition, length, out);
    addRendered (trailingNoteOffBuffer, samplePosition, length, out);
}

void MidiPlayerProcessor::collectWindowNotes (LoadedClip& loaded, double windowEnd)
{
    auto& collected = loaded.collectedNotes.notes;

    if (! (position <= sliceEnd && sliceEnd <= windowEnd))
    {
        loaded.clip.clampedToLoopNotesInBeatRange (position, windowEnd, sliceStart, sliceEnd, collected, loaded.candidates);
        return;
    }

    // The window reaches the slice end: the rest of the slice, then the slice
    // from its start again, moved to follow on. One wrap per block at most.
    loaded.clip.clampedToLoopNotesInBeatRange (position, sliceEnd, sliceStart, sliceEnd, collected, loaded.candidates);
    loaded.clip.clampedToLoopNotesInBeatRange (sliceStart, windowEnd - sliceEnd + sliceStart, sliceStart, sliceEnd,
                                               loaded.wrappedNotes, loaded.candidates);

    const auto length = sliceEnd - sliceStart;

    for (auto& note : loaded.wrappedNotes)
    {
        note.setPosition (note.startBeats + length, note.endBeats + length);
        collected.add (note);
    }
}

void MidiPlayerProcessor::filterCollectedNotes (NoteSequence& collected, MidiSamplerSource& source)
{
    NoteSequence::filterMidiTracks (collected, source.trackFilters.parameters);

    for (auto& note : collected.notes)
        if (! isOn (source.channelFilters.parameters, note.sentChannel() - 1))
            note.setFiltered (true);

    const auto semitones = transposition.load();

    for (auto& note : collected.notes)
    {
        const auto transposed = note.noteNumber + semitones;

        if (juce::isPositiveAndBelow (transposed, 128))
        {
            note.setNoteNumber (transposed);
        }
        else
        {
            note.setNoteNumber (0);
            note.setFiltered (true);
        }
    }

    if (! freeze.load())
        return;

    // Only the notes that start the slice sound, and they are held: no note-off
    // of the clip closes them, the bookkeeping does.
    for (auto& note : collected.notes)
    {
        if (note.filterProperties == nullptr)
            continue;

        const auto noteOnFiltered = note.isFiltered() || note.startBeats != sliceStart;
        note.filterProperties->noteOnFiltered = noteOnFiltered;
        note.filterProperties->noteOffFiltered = true;
    }
}

int MidiPlayerProcessor::placeOf (double beats, const RenderContext& context) const noexcept
{
    const auto offset = std::nearbyint (context.spb * beats) - context.blockStart;

    if (! (offset >= 0.0) || offset > (double) context.length)
        return -1;

    // What falls on the block end itself goes out on the block's last sample.
    return juce::jmin ((int) offset, context.length - 1);
}

void MidiPlayerProcessor::renderNote (const Note& note, const RenderContext& context, MidiSamplerSource& source)
{
    const auto onSample = placeOf (note.startBeats, context);
    const auto offSample = placeOf (note.endBeats, context);
    const auto noteOnSent = renderMessage (note.noteOn, onSample, false, context, source);

    // A note whose end lands on the very sample of its start (a note shorter
    // than a sample, or one pushed onto the block's last sample) must still end
    // after it starts, or it is left sounding.
    renderMessage (note.noteOff, offSample, noteOnSent && offSample == onSample, context, source);
}

bool MidiPlayerProcessor::renderMessage (TrackMidiMessage m, int sample, bool afterNoteOns,
                                         const RenderContext& context, MidiSamplerSource& source)
{
    if (sample < 0)
        return false;

    if (const auto* filter = m.filterProperties.get())
        if (m.message.isNoteOn (false) ? filter->noteOnFiltered : filter->noteOffFiltered)
            return false;

    if (context.channelSum && m.message.getRawDataSize() > 0 && m.message.getRawData()[0] < 0xf0)
        m.message.setChannel (1);

    if (source.noteMap != nullptr)
        source.noteMap (m);

    if (m.message.isNoteOff (true))
    {
        (afterNoteOns ? trailingNoteOffBuffer : noteOffBuffer).addEventIfNotAlreadyThere (m, sample);
        return false;
    }

    if (! m.message.isNoteOn (false))
        return false;

    const auto* data = m.message.getRawData();
    m.message = juce::MidiMessage (data[0], data[1], velocityFor (data[2], context), m.message.getTimeStamp());
    noteOnBuffer.addEventIfNotAlreadyThere (m, sample);
    return true;
}

void MidiPlayerProcessor::addRendered (const juce::MidiBuffer& rendered, int samplePosition, int length,
                                       juce::MidiBuffer& out) const
{
    for (const auto event : rendered)
    {
        const auto at = event.samplePosition + samplePosition;

        if (event.samplePosition < length && at >= 0 && at < length)
            out.addEvent (event.data, event.numBytes, at);
    }
}

float MidiPlayerProcessor::inputVelocityOf (const MidiSamplerSource& source) noexcept
{
    const auto message = source.lastInputOnMidiMessageTemp.load();
    const auto* data = message.getRawData();

    if (message.getRawDataSize() < 3 || data[0] < 0x80 || data[0] > 0x9f)
        return 0.0f;

    return (float) data[2] * velocityScale;
}

juce::uint8 MidiPlayerProcessor::velocityFor (int fileVelocity, const RenderContext& context) noexcept
{
    const auto u = context.velocityMode == 0 ? context.inputVelocity
                                              : context.inputVelocity * ((float) fileVelocity * velocityScale);
    const auto velocity = juce::jlimit (0, 127, juce::roundToInt (u * 127.0f));

    // A note-on of velocity 0 is a note-off to every receiver: the quietest
    // note that still sounds is velocity 1.
    return (juce::uint8) juce::jmax (1, velocity);
}

} // namespace lm
