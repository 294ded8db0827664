#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../../model/MidiProperties.h"
#include "../../../model/NoteSequence.h"
#include "../../../widgets/look/SkinImages.h"

#include <utility>

namespace lm
{

class MidiProcessor;
class MidiSampler;
class MorvixMixerProcessor;

// The piano roll under a three-row page of the pad grid: the notes of the
// slice the active player plays as thin bars (100 pitch steps over the height,
// note 128 at the top), bar markers, and the clip's key and time signatures.
// The playhead view lies over it.
//
// It copies the playing slice only in short bursts: 5 copies, 10 ms apart,
// after each engine change (the editor restarts the burst by setting
// copyCount to 0). Message thread only; it reads the engine under the state
// lock.
class MidiPlayerView : public juce::Component,
                       private juce::Timer
{
public:
    explicit MidiPlayerView (MorvixMixerProcessor& processor);
    ~MidiPlayerView() override;

    void paint (juce::Graphics&) override;

    // One bar marker: its beat on the clip's time line, the bar counted from
    // the clip's start (1 for the first) and the beat within that bar.
    struct BarMarker
    {
        double beat = 0.0;
        int bar = 0;
        int beatInBar = 0;
    };

    // The markers of the window [shownStart, shownEnd) in pad mode: every
    // bar start inside it, and the window's start whatever beat it is on.
    // A signature with no beats or no note value counts as 4/4, and at most
    // maxMarkerSteps beats are walked, so any file gives an answer at once.
    static juce::Array<BarMarker> padModeMarkers (const MidiProperties& properties, double shownStart, double shownEnd);

    static constexpr int maxMarkerSteps = 1 << 16;

    // numerator / denominator as written; 4/4 for one that cannot be counted.
    static std::pair<int, int> usableSignature (std::pair<int, int> signature) noexcept;

    // A time-signature event's numerator and denominator; 4/4 for an event
    // that is not a usable time signature.
    static std::pair<int, int> signatureOfEvent (const juce::MidiMessage& event) noexcept;

    // The markers the view shows now: in pad mode those of padModeMarkers, in
    // combined mode one at the window's start numbered after the group the
    // last note selected.
    juce::Array<BarMarker> markersToShow (MidiProcessor& engine);

    // Applies the engine's active-player rule (both players' active flags are
    // written) and returns the player it makes active.
    static MidiSampler& applyActivePlayerRule (MidiProcessor& engine);

    // The display typeface at height 12 (the argument is not used).
    static juce::Font getResponsiveFont (int);
    static juce::Typeface::Ptr getCustomTypeface();

    static constexpr juce::uint32 noteColour = 0xff85b4e1;
    static constexpr juce::uint32 stripColour = 0x2085b4e1;

    double shownLength = 0.0;
    MorvixMixerProcessor& processor;
    NoteSequence slice;
    std::pair<double, double> sliceRange { -1.0, -1.0 };
    std::pair<double, double> shownRange { -1.0, -1.0 };
    int copyCount = 0;
    int copyBurstLength = 5;
    SkinImages::Pair rollBackgroundImage;

private:
    void timerCallback() override;

    void paintNotes (juce::Graphics&, int width, int height);
    void paintMarkers (juce::Graphics&, const juce::Array<BarMarker>& markers, int width, int height);
    void paintSignatures (juce::Graphics&, int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPlayerView)
};

} // namespace lm
