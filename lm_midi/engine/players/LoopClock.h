#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// Where a held slice's loop is in time, kept so that no error adds up however
// long the key is held: the samples since an anchor are counted as a whole
// number, and every beat and every event's sample is worked out from the
// anchor, never from the block before.
//
// The anchor is the note-on that started the slice: its sample, loop beat 0.
// The loop beat u of a note at beat b of loop n of the slice [s, e), of
// length L, is n x L + b - s; it lies on the sample
// roundToInt (anchorSample + samplesPerBeat x (u - anchorBeats)) counted from
// the note-on, which for the note-on's own anchor is roundToInt
// (samplesPerBeat x (n x L + b - s)). When the time base or the slice changes
// while the key is held, the clock anchors anew where the next window begins
// (see sync), so that the formula holds again from there.
//
// Audio thread only.
class LoopClock
{
public:
    // The part of the looped slice that a window of samples covers: the loop
    // it starts in, and the clip beats from `start` to `end`, an end past the
    // slice end meaning that the window goes on into the next loop.
    struct Window
    {
        double firstLoopBeats = 0.0;      // n x L of that loop
        double wrappedLoopBeats = 0.0;    // (n + 1) x L
        bool isAnchorsLoop = true;        // n is 0
        double start = 0.0;
        double end = 0.0;
    };

    // Forgets the anchor: the next sync anchors on the sample it finds.
    void reset() noexcept { *this = {}; }

    // Takes on the time base and the slice of the window about to render. A
    // clock without an anchor anchors on its current sample, at the given
    // position (a beat of the clip). A clock whose time base or slice differs
    // anchors anew half a sample before its current sample (the edge between
    // the samples sent and those not yet sent), at the beat of the clip its
    // old time base reached there: nothing is sent twice or skipped, and the
    // loop goes on without a jump.
    void sync (double samplesPerBeat, double sliceStart, double sliceEnd, double position) noexcept;

    void advance (juce::int64 samples) noexcept { elapsed += samples; }

    // The beat of the clip, inside the slice, at the current sample.
    double position() const noexcept;

    // The clip beats whose events can fall on the `length` samples from the
    // current one on (a little more, never less; none before the anchor).
    Window windowOf (int length) const noexcept;

    // The sample, counted from the anchor's note-on, on which the loop beat lies.
    double sampleOf (double loopBeats) const noexcept;

    // The samples from the anchor's note-on to the current sample, which is
    // where the window about to render starts.
    juce::int64 getElapsed() const noexcept { return elapsed; }

    // offset modulo length, in [0, length).
    static double wrap (double offset, double length) noexcept;

private:
    double loopBeatsAt (double sample) const noexcept;
    double sliceLength() const noexcept { return sliceEnd - sliceStart; }

    juce::int64 elapsed = 0;
    double anchorSample = 0.0;
    double anchorBeats = 0.0;

    // What the anchor was taken with; 0 samples a beat for no anchor yet.
    double samplesPerBeat = 0.0;
    double sliceStart = 0.0;
    double sliceEnd = 0.0;
};

} // namespace lm
