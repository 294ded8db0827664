#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MidiPlayerView.h"
#include "MidiPlayheadView.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;

// The pad grid: 120 pads as pages of 8 columns by 3 rows (with the piano roll
// below) or 5 rows, a key of the engine's keyboard state per pad.
//
// So far it lays out its page (rows and page as the engine holds them), draws
// each pad's image, label and trigger note, outlines the edited pad, places the
// piano-roll and playhead views, and repaints in bursts; the mouse, menus,
// paging buttons, icons and drag and drop follow.
class GridKeyboardComponent : public juce::Component,
                              public juce::MidiKeyboardState::Listener,
                              public juce::ChangeBroadcaster,
                              public juce::DragAndDropContainer,
                              public juce::FileDragAndDropTarget,
                              public juce::DragAndDropTarget,
                              private juce::MultiTimer
{
public:
    GridKeyboardComponent (MorvixMixerProcessor& processor, juce::MidiKeyboardState& keyboardState, int, int, bool);
    ~GridKeyboardComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;

    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    bool isInterestedInFileDrag (const juce::StringArray&) override { return false; }
    void filesDropped (const juce::StringArray&, int, int) override {}
    bool isInterestedInDragSource (const SourceDetails&) override { return false; }
    void itemDropped (const SourceDetails&) override {}

    // One pad, in its cell.
    virtual void drawCell (int pad, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                           juce::Colour separatorColour, juce::Colour textColour);

    // The pad's label; empty past the pad bank or for a missing pad.
    virtual juce::String getCellText (int pad);

    // The name of mapping slot pad's trigger note (60 is "C3"); empty when none.
    virtual juce::String getCellMapText (int pad);

    // The cell of a pad on the page shown, in grid coordinates.
    juce::Rectangle<float> getCellArea (int pad) const;

    int getPageSize() const noexcept { return numRows * numColumns; }

    static constexpr int repaintTimerId = 1;

    int repaintBurstLength = 10;
    int repaintCount = 0;
    std::unique_ptr<MidiPlayerView> pianoRollView;
    std::unique_ptr<MidiPlayheadView> playheadView;
    int numRows = 3;
    int numColumns = 8;
    MorvixMixerProcessor& processor;
    juce::MidiKeyboardState& keyboardState;
    float cellWidth = 16.0f, cellHeight = 16.0f;
    int rangeStart = 0;
    int rangeEnd = 120;
    float lowestVisibleKey = 0.0f;
    int middleCOctave = 3;
    juce::Colour outlineColour { 0xffffffff };
    juce::StringArray noteNames { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

private:
    void timerCallback (int timerId) override;

    // Rows and page from the engine's stored grid state.
    void restoreRowsAndPage();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridKeyboardComponent)
};

} // namespace lm
