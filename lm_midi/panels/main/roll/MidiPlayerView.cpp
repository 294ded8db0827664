/*
 * Draws the piano roll for the active player. A 10 ms timer copies the engine's latest filtered
 * slice under the state lock, for a short burst of ticks. paint then takes the same lock, asks the
 * active-player rule which sampler is playing, takes its slice window and draws the notes, bar
 * markers and signatures over the skin background. padModeMarkers walks the clip from beat 0 using
 * its time signatures, jumping whole bars where it can. markersToShow chooses between it and a
 * single group marker.
 */
#include "../../../lm_midi.h"

#include <cmath>
#include <limits>

namespace lm
{

namespace piano_roll
{
    constexpr int timerPeriodMs = 10;
    constexpr int textBoxWidth = 100;
    constexpr int textBoxHeight = 15;
    // Used when the clip gives zero or a negative resolution, so tick-to-beat divisions never
    // divide by zero.
    constexpr int defaultTicksPerQuarterNote = 1024;
    constexpr int timeSignatureType = 0x58;
    // A time signature stores its note value as a power-of-two exponent, so 7 allows denominators
    // up to 128 and keeps the shift at signatureOfEvent small.
    constexpr int largestDenominatorExponent = 7;

    // Key and time signatures are stamped in the clip's own ticks.
    double ticksPerQuarterNoteOf (const MidiProperties& properties) noexcept
    {
        return properties.ticksPerQuarterNote > 0 ? (double) properties.ticksPerQuarterNote
                                                  : (double) defaultTicksPerQuarterNote;
    }

    // Maps a beat to a pixel relative to windowStart: beat 6, window start 4, length 8, width 400
    // gives 100. The clamp keeps huge values inside int, and a non-finite result (for example from
    // a zero length) gives 0.
    int toPixel (double beats, double windowStart, double shownLength, int width) noexcept
    {
        const auto x = (beats - windowStart) * (double) width / shownLength;
        return std::isfinite (x) ? (int) juce::jlimit (-1.0e6, 1.0e6, x) : 0;
    }

    juce::String signatureText (std::pair<int, int> signature)
    {
        return juce::String (signature.first) + "/" + juce::String (signature.second);
    }
} // namespace piano_roll

MidiPlayerView::MidiPlayerView (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      rollBackgroundImage (SkinImages::getPair (SkinRole::rollBackground))
{
    // A click here takes no part in the grid behind: were it let through, its
    // release would flush both players and drop the copied pad.
    setInterceptsMouseClicks (true, false);
    // copyCount starts at 0, so the first five ticks after construction copy the slice.
    startTimer (piano_roll::timerPeriodMs);
}

MidiPlayerView::~MidiPlayerView() = default;

juce::Typeface::Ptr MidiPlayerView::getCustomTypeface()
{
    return DisplayTypeface::get();
}

juce::Font MidiPlayerView::getResponsiveFont (int)
{
    return juce::Font (getCustomTypeface()).withHeight (12.0f);
}

// Re-derives the choice the engine's rule made. The combined sampler is active in combined mode,
// or while a pad other than stateIndex is previewed. For example, previewed 3 with stateIndex 5
// picks the combined sampler, and previewed -1 outside combined mode picks the pad sampler.
MidiSampler& MidiPlayerView::applyActivePlayerRule (MidiProcessor& engine)
{
    engine.applyActivePlayerRule();

    const auto& combined = *engine.combinedSource;
    const auto previewed = combined.previewedPadIndex.load();
    const auto combinedActive = combined.isCombinedMode.load()
                                || (previewed != -1 && previewed != combined.stateIndex.load());

    return combinedActive ? *engine.combinedSampler : *engine.padSampler;
}

std::pair<int, int> MidiPlayerView::usableSignature (std::pair<int, int> signature) noexcept
{
    // Only non-positive parts are replaced; any positive pair is kept as written, even a
    // denominator that is not a power of two.
    if (signature.first < 1 || signature.second < 1)
        return { 4, 4 };

    return signature;
}

std::pair<int, int> MidiPlayerView::signatureOfEvent (const juce::MidiMessage& event) noexcept
{
    // The first data byte is the numerator and the second the denominator's exponent: bytes 6 and
    // 3 give 6/8.
    if (! event.isMetaEvent() || event.getMetaEventType() != piano_roll::timeSignatureType
        || event.getMetaEventLength() < 2)
        return { 4, 4 };

    const auto* data = event.getMetaEventData();

    if (data[1] > piano_roll::largestDenominatorExponent)
        return { 4, 4 };

    return usableSignature ({ (int) data[0], 1 << data[1] });
}

//==============================================================================
void MidiPlayerView::timerCallback()
{
    // Post-increment: ticks 0 to 4 copy, and every later tick returns at once while the timer
    // keeps running.
    if (copyCount++ >= copyBurstLength)
        return;

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());

        // A copy with properties of its own: the engine rewrites its slice at
        // the next call.
        if (auto* latest = processor.midiProcessor->getLatestFilteredSlice())
            slice = NoteSequence (*latest);
    }

    // Each copied slice is drawn at once.
    repaint();
}

juce::Array<MidiPlayerView::BarMarker> MidiPlayerView::padModeMarkers (const MidiProperties& properties,
                                                                      double shownStart, double shownEnd)
{
    juce::Array<BarMarker> markers;

    // A window with a non-finite bound, or one ending at or before beat 0, has no bars to mark.
    if (! (std::isfinite (shownStart) && std::isfinite (shownEnd) && shownEnd > 0.0))
        return markers;

    const auto ticksPerQuarterNote = piano_roll::ticksPerQuarterNoteOf (properties);
    const auto& changes = properties.timeSignatures;

    // The beat from which the next time-signature event could be in force;
    // whole bars are skipped only before it and before the window.
    int nextChange = 0;
    // nextChange only moves forward, as beat only grows. The result is one tick before the next
    // change, in beats: at 480 ticks per quarter, a change at tick 1920 gives 1919/480 ≈ 3.998.
    // With no change left it gives shownEnd.
    const auto nextChangeBeat = [&] (double beat)
    {
        const auto tick = std::round (beat * ticksPerQuarterNote);

        while (nextChange < changes.size() && changes.getReference (nextChange).getTimeStamp() <= tick)
            ++nextChange;

        return nextChange < changes.size() ? (changes.getReference (nextChange).getTimeStamp() - 1.0) / ticksPerQuarterNote
                                           : shownEnd;
    };

    auto beat = 0.0;
    int beatCounter = 0;
    int previousNumerator = 0;
    juce::int64 bar = 0;

    // Each pass either walks one beat or jumps several bars; the step cap bounds both.
    for (int step = 0; beat < shownEnd && step < maxMarkerSteps; ++step)
    {
        const auto [numerator, denominator] = usableSignature (properties.getTimeSigAtBeats (beat));
        // Lengths are in quarter notes: 6/8 gives a beat of 0.5 and a bar of 3.0.
        const auto beatLength = 4.0 / (double) denominator;
        const auto barLength = beatLength * (double) numerator;

        // A new signature after a complete bar starts a bar of its own; one
        // that arrives inside a bar goes on counting that bar's beats.
        if (previousNumerator > 0 && numerator != previousNumerator && beatCounter % previousNumerator == 0)
            beatCounter = 0;

        previousNumerator = numerator;

        // Jumps happen only at a bar start. One bar fewer than fits is skipped, so the bar before
        // the limit is walked beat by beat. Example in 4/4 with the window at 37: floor(37/4) - 1
        // = 8 bars are skipped, to beat 32 with bar 8. The walk then marks beat 37 as bar 10, beat
        // 2.
        if (beatCounter % numerator == 0)
        {
            const auto limit = juce::jmin (nextChangeBeat (beat), shownStart);
            const auto wholeBars = std::floor ((limit - beat) / barLength) - 1.0;

            if (wholeBars >= 1.0 && wholeBars < 1.0e9)
            {
                beat += wholeBars * barLength;
                bar += (juce::int64) wholeBars;
                // Setting the counter to the numerator keeps the next pass at a bar start, so the
                // change test and the jump test both see a complete bar.
                beatCounter = numerator;
                continue;
            }
        }

        // i is the 0-based beat in the bar, and beatCounter becomes its 1-based number. A new bar
        // begins at i == 0, so bars count from 1.
        const auto i = beatCounter % numerator;
        beatCounter = i + 1;

        if (i == 0)
            ++bar;

        // Only beats inside the window are marked, and only bar starts apart from the exact window
        // start. The loop condition keeps every marker below shownEnd.
        if (beat >= shownStart && (beat == shownStart || beatCounter == 1))
            markers.add ({ beat, (int) juce::jmin<juce::int64> (bar, std::numeric_limits<int>::max()), beatCounter });

        beat += beatLength;
    }

    return markers;
}

juce::Array<MidiPlayerView::BarMarker> MidiPlayerView::markersToShow (MidiProcessor& engine)
{
    auto& combined = *engine.combinedSource;

    if (slice.properties == nullptr)
        return {};

    const auto& properties = *slice.properties;

    // The pad sampler gets the full bar walk; the combined sampler gets one group marker.
    if (&applyActivePlayerRule (engine) == engine.padSampler.get())
        return padModeMarkers (properties, shownRange.first, shownRange.second);

    // The combined player: one marker at the window's start, numbered after
    // the group the last note selected.
    const auto indices = combined.getSelectedSliceIndices (false);
    // No selected slice counts as group 0, shown as 1.
    const auto group = indices.isEmpty() ? 0 : indices[0];

    // -1 is still shown, numbered 0; anything lower falls back to the bar walk.
    if (group < -1)
        return padModeMarkers (properties, shownRange.first, shownRange.second);

    return { BarMarker { shownRange.first, group + 1, 1 } };
}

//==============================================================================
void MidiPlayerView::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto& background = rollBackgroundImage.forSize (GuiSize::isLarge (processor));

    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto& engine = *processor.midiProcessor;

        // The rule is applied here and again for the transport below, both times under the state
        // lock.
        auto& player = applyActivePlayerRule (engine);
        auto* source = player.source.load();
        const auto range = source != nullptr ? source->getSliceTemp() : SliceRange::none();
        sliceRange = { range.start, range.end };

        // The window moves only while the player holds a slice with a length.
        const auto transport = applyActivePlayerRule (engine).getTransportView();
        const auto length = transport.sliceEnd - transport.sliceStart;

        // Otherwise the last window is kept. A negative length still gives a positive width, and
        // the window's bounds come from the source's slice, not from the transport.
        if (length != 0.0 && std::isfinite (length))
        {
            shownLength = std::abs (length);
            shownRange = sliceRange;
        }

        // Until some player has held a slice with a length, only the background and the strip are
        // drawn.
        if (shownLength > 0.0)
        {
            paintNotes (g, width, height);

            if (! slice.notes.isEmpty())
                paintMarkers (g, markersToShow (engine), width, height);

            paintSignatures (g, width, height);
        }
    }

    // The strip is drawn last, outside the lock, over the top 15 px of whatever is beneath.
    g.setColour (juce::Colour (stripColour));
    g.fillRect (0, 0, width, juce::jmin (15, height));
}

void MidiPlayerView::paintNotes (juce::Graphics& g, int width, int height)
{
    // Note 128 lands at y 0. At a height of 200, note 60 is drawn at y 136, and notes below 28
    // fall past the bottom edge. Notes are placed from beat 0, not from the window's start.
    const auto pitchStep = (double) height / 100.0;
    const auto barHeight = juce::jmax (1, height / 100);
    g.setColour (juce::Colour (noteColour));

    for (const auto& note : slice.notes)
    {
        const auto y = (int) (pitchStep * (128 - note.noteNumber));
        const auto x = juce::jlimit (0, width, piano_roll::toPixel (note.startBeats, 0.0, shownLength, width));
        const auto w = juce::jlimit (0, width, piano_roll::toPixel (note.endBeats - note.startBeats, 0.0, shownLength, width));
        g.fillRect (x, y, w, barHeight);
    }
}

void MidiPlayerView::paintMarkers (juce::Graphics& g, const juce::Array<BarMarker>& markers, int width, int height)
{
    g.setFont (getResponsiveFont (0));

    for (const auto& marker : markers)
    {
        // padModeMarkers yields rising beats, so the first marker past the right edge ends the
        // loop.
        const auto x = piano_roll::toPixel (marker.beat, shownRange.first, shownLength, width);

        if (x > width)
            break;

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
        g.drawRect (x, 2, 1, height - 3, 1);

        // Bar starts read as the bar alone; other beats read as bar.beat, such as 10.2.
        auto label = juce::String (marker.bar);

        if (marker.beatInBar != 1)
            label << "." << marker.beatInBar;

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        g.drawFittedText (label, x + 3, 0, piano_roll::textBoxWidth, piano_roll::textBoxHeight,
                          juce::Justification::topLeft, 1, 1.0f);
    }
}

void MidiPlayerView::paintSignatures (juce::Graphics& g, int width, int height)
{
    using namespace piano_roll;

    if (slice.properties == nullptr)
        return;

    const auto& properties = *slice.properties;
    const auto ticksPerQuarterNote = ticksPerQuarterNoteOf (properties);
    const auto startTick = std::round (ticksPerQuarterNote * shownRange.first);

    g.setFont (getResponsiveFont (0).boldened());
    g.setColour (juce::Colours::white);

    const auto drawAt = [&] (const juce::String& text, int x, int y)
    {
        g.drawFittedText (text, x, y, textBoxWidth, textBoxHeight, juce::Justification::topLeft, 1, 1.0f);
    };

    // What is in force at the window's start.
    juce::String key;

    // Each event at or before the start replaces the previous one in list order; with none, the
    // row is drawn empty.
    for (const auto& event : properties.keySignatures)
        if (event.getTimeStamp() <= startTick)
            key = properties.getKeySigFromMidiMessage (event);

    drawAt (key, 3, height - 30);
    drawAt (signatureText (usableSignature (properties.getTimeSigAtBeats (shownRange.first))), 3, height - 15);

    // Changes inside the window.
    const auto inWindow = [&] (const juce::MidiMessage& event, int& x)
    {
        // The window is half-open: a change exactly at shownRange.second is not drawn.
        const auto beat = event.getTimeStamp() / ticksPerQuarterNote;

        if (! (beat >= shownRange.first && beat < shownRange.second))
            return false;

        x = toPixel (beat, shownRange.first, shownLength, width);
        return x <= width;
    };

    for (const auto& event : properties.keySignatures)
        if (int x = 0; inWindow (event, x))
            drawAt (properties.getKeySigFromMidiMessage (event), x + 3, height - 30);

    for (const auto& event : properties.timeSignatures)
        if (int x = 0; inWindow (event, x))
            drawAt (signatureText (signatureOfEvent (event)), x + 3, height - 15);
}

} // namespace lm
