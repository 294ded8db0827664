/*
 * Draws one page of pads as a grid of cells, starting at lowestVisibleKey, and hosts a piano roll
 * and a playhead view that show only when the page holds 24 pads. Each cell shows a skin image
 * chosen by whether the pad is the capture target or the edited pad, the pad's mapped trigger
 * note, its label and, when edited, an outline. The row count and first page are restored from the
 * combined source at construction; a 20 ms timer repaints during a burst.
 */
#include "../lm_midi.h"

namespace lm
{

GridKeyboardComponent::GridKeyboardComponent (MorvixMixerProcessor& processorToUse,
                                              juce::MidiKeyboardState& keyboardStateToUse, int, int, bool)
    : processor (processorToUse),
      keyboardState (keyboardStateToUse)
{
    pianoRollView = std::make_unique<MidiPlayerView> (processor);
    playheadView = std::make_unique<MidiPlayheadView> (processor);
    addAndMakeVisible (*pianoRollView);
    addAndMakeVisible (*playheadView);

    restoreRowsAndPage();
    setWantsKeyboardFocus (false);
    keyboardState.addListener (this);
    startTimer (repaintTimerId, 20);
}

GridKeyboardComponent::~GridKeyboardComponent()
{
    // Unregistering here stops keyboardState from calling into a destroyed component.
    keyboardState.removeListener (this);
}

void GridKeyboardComponent::restoreRowsAndPage()
{
    auto& combined = *processor.midiProcessor->combinedSource;
    // A showMidiView value of 0.5 or more gives 5 rows, otherwise 3; a null parameter counts as
    // below.
    const bool hideRoll = combined.showMidiView != nullptr && combined.showMidiView->getValue() >= 0.5f;
    numRows = hideRoll ? 5 : 3;

    // The stored key comes from a saved state and may be any int.
    const juce::int64 key = combined.gridLowestVisibleKey;
    const juce::int64 page = getPageSize();
    // Rounds the key down to a page boundary, negative keys too: with page 24 and key -5, -5 % 24
    // is -5, +24 gives 19, so the page starts at -24 before clamping. The 64-bit sums cannot
    // overflow for any stored int.
    const auto pageStart = key - ((key % page) + page) % page;
    lowestVisibleKey = (float) juce::jlimit<juce::int64> (rangeStart, rangeEnd - page, pageStart);
}

juce::Rectangle<float> GridKeyboardComponent::getCellArea (int pad) const
{
    // Pads of every page land on the same cells; with 8 columns and 3 rows, pad 27 takes column 3
    // and row 0, since 27 / 8 is 3 and 3 % 3 is 0.
    const int column = pad % numColumns;
    const int row = (pad / numColumns) % numRows;
    return { (float) column * cellWidth, (float) row * cellHeight, cellWidth, cellHeight };
}

void GridKeyboardComponent::paint (juce::Graphics& g)
{
    const auto separator = findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId);
    const auto text = findColour (juce::MidiKeyboardComponent::textLabelColourId);
    const int first = (int) lowestVisibleKey;

    // The rangeEnd test leaves out the pads of a last page that run past the range.
    for (int pad = first; pad < first + getPageSize() && pad < rangeEnd; ++pad)
        drawCell (pad, g, getCellArea (pad), false, false, separator, text);
}

void GridKeyboardComponent::drawCell (int pad, juce::Graphics& g, juce::Rectangle<float> area, bool, bool,
                                      juce::Colour, juce::Colour textColour)
{
    const int first = (int) lowestVisibleKey;

    if (pad < first || pad >= first + getPageSize())
        return;

    const auto large = GuiSize::isLarge (processor);
    const auto& combined = *processor.midiProcessor->combinedSource;
    const bool edited = pad == combined.stateIndex.load() && ! combined.isCombinedMode.load();
    const bool captureTarget = processor.grabMidi.armed.load() && pad == processor.capturePad;

    // The capture target outranks the edited pad; a pad counts as edited only outside combined
    // mode.
    const auto role = captureTarget ? SkinRole::capturePad : (edited ? SkinRole::playingPad : SkinRole::pad);
    const auto image = SkinImages::get (role, large);

    if (image.isValid())
        g.drawImage (image, area);

    const auto font = juce::Font (juce::jmin (12.0f, 0.9f * cellWidth)).withHorizontalScale (0.8f);
    g.setFont (font);

    const auto mapText = getCellMapText (pad);
    // The note name sits in the bottom quarter, 5 px in from the left and bottom, 36 px wide.
    const float q = 0.25f * area.getHeight();
    const auto mapArea = juce::Rectangle<float> (area.getX() + 5.0f, area.getBottom() - q - 5.0f, 36.0f, q);

    if (mapText.isNotEmpty())
    {
        const auto& slots = combined.mapping.slots;
        // Pads past the slot list count as enabled; a disabled slot's note is drawn white.
        const bool disabled = pad < slots.size() && ! slots.getReference (pad).enabled;
        g.setColour (disabled ? juce::Colours::white : textColour);
        g.drawText (mapText, mapArea, juce::Justification::centredLeft, false);
    }

    const auto label = getCellText (pad);

    if (label.isNotEmpty())
    {
        g.setColour (textColour);
        const auto x = juce::roundToInt (area.getX() + 4.0f) + 1;
        const auto y = juce::roundToInt (area.getY() + 4.0f);
        // The label box is inset 4 px on each side, then narrowed by 1 and shortened by 2, never
        // below zero.
        const auto w = juce::jmax (0, juce::roundToInt (juce::jmax (0.0f, area.getWidth() - 8.0f)) - 1);
        const auto rounded = juce::roundToInt (juce::jmax (0.0f, area.getHeight() - 8.0f));
        g.drawText (label, x, y, w, rounded > 2 ? rounded - 2 : 0, juce::Justification::centred, false);
    }

    if (edited)
    {
        g.setColour (outlineColour);
        g.drawRect (juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f, area.getHeight() - 3.0f), 2.0f);
    }
}

juce::String GridKeyboardComponent::getCellText (int pad)
{
    auto& bank = processor.midiProcessor->combinedSource->padBank;
    // A negative pad reads the combined source's own label instead of a bank pad.
    auto* source = pad < 0 ? static_cast<MidiSamplerSource*> (processor.midiProcessor->combinedSource.get())
                           : bank.getPad (pad);
    return source != nullptr ? source->getPadLabelName() : juce::String();
}

juce::String GridKeyboardComponent::getCellMapText (int pad)
{
    auto& mapping = processor.midiProcessor->combinedSource->mapping;

    if (pad < 0 || pad >= mapping.slots.size())
        return {};

    const int note = mapping.slots.getReference (pad).midiTrigger;

    if (note < 0 || note > 127)
        return {};

    // Note 60 gives noteNames[0] and octave middleCOctave, since 60 / 12 - 5 is 0.
    return noteNames[note % 12] + juce::String (note / 12 + middleCOctave - 5);
}

void GridKeyboardComponent::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto roll = SkinImages::get (SkinRole::rollBackground, large);
    const auto pad = SkinImages::get (SkinRole::pad, large);
    const auto s = large ? 14.0f : 11.245562f;

    // The views are centred across and start below three pad heights plus two margins.
    const juce::Rectangle<int> viewBounds ((getWidth() - roll.getWidth()) / 2,
                                           (int) (2.0f * s + 3.0f * (float) pad.getHeight()),
                                           roll.getWidth(), roll.getHeight());

    for (juce::Component* view : { static_cast<juce::Component*> (pianoRollView.get()),
                                   static_cast<juce::Component*> (playheadView.get()) })
    {
        view->setBounds (viewBounds);
        view->setVisible (getPageSize() == 24);
    }

    repaint();
}

void GridKeyboardComponent::colourChanged()
{
    repaint();
}

void GridKeyboardComponent::timerCallback (int timerId)
{
    // Repaints on each tick until repaintCount reaches repaintBurstLength; later ticks do nothing.
    if (timerId == repaintTimerId && repaintCount++ < repaintBurstLength)
        repaint();
}

} // namespace lm
