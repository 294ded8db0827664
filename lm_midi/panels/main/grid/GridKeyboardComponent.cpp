/*
 * Builds the grid's children and keeps its rows, its page and its layout in step with the engine's
 * combined source. A page step or a show/hide click gets a page start from the static page
 * helpers, and applyPage stores it both as lowestVisibleKey and as the source's
 * gridLowestVisibleKey. After that, resized places the page buttons and the piano roll for that
 * page. Cell geometry maps pads to rectangles from numRows, numColumns and the cell size. One
 * timer repaints in bursts and follows the stored view; the other turns pages while a pad is
 * dragged past the grid's sides.
 */
#include "../../../lm_midi.h"

// The pad grid's construction, paging, geometry, layout and timers. The other
// concerns of the class lie in the GridKeyboardComponent*.cpp beside this one.

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace pad_grid
{
    // One slot per pointer in mouseOverCells and mouseDownNotes, so several touches can each hold
    // a pad.
    constexpr int numMouseSources = 32;
    // The button size of the small GUI; resized uses 14 on the large one.
    constexpr float smallButtonSize = 14.0f * 543.0f / 676.0f;
} // namespace pad_grid

//==============================================================================
std::function<juce::Point<float>()> GridKeyboardComponent::desktopMousePosition = []
{
    // The default reads the main mouse source. Tests replace the function to place a drop.
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
};

//==============================================================================
GridKeyboardComponent::UpDownButton::UpDownButton (GridKeyboardComponent& ownerToUse, int deltaToUse)
    : juce::Button ({}), owner (ownerToUse), delta (deltaToUse)
{
}

GridKeyboardComponent::UpDownButton::~UpDownButton() = default;

// Steps from the page shown by this button's delta and lets applyPage store and lay out the
// result.
void GridKeyboardComponent::UpDownButton::clicked()
{
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
    // Example: with pages of 24 and 48 shown, a delta of -1 gives 24 and +1 gives 72. From 96, +1
    // would give 120 but is clamped to 96.
    const auto start = pageStartAfterStep ((int) owner.lowestVisibleKey, delta, owner.getPageSize(),
                                           owner.rangeStart, owner.rangeEnd);
    owner.applyPage (start);
}

void GridKeyboardComponent::UpDownButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    owner.drawUpDownButton (g, getWidth(), getHeight(), isMouseOverButton, isButtonDown, delta > 0);
}

GridKeyboardComponent::ShowHideButton::ShowHideButton (GridKeyboardComponent& ownerToUse)
    : juce::Button ({}), owner (ownerToUse)
{
}

GridKeyboardComponent::ShowHideButton::~ShowHideButton() = default;

// Toggles the stored view, tells its listeners, then rebuilds the grid around the pad page already
// shown.
void GridKeyboardComponent::ShowHideButton::clicked()
{
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
    auto& showMidiView = owner.processor.midiProcessor->combinedSource->showMidiView;

    if (showMidiView == nullptr)
        return;

    // The parameter's value 1 hides the piano roll and gives 5 rows.
    const auto rollWasShown = showMidiView->getValue() < 0.5f;
    showMidiView->setValueNotifyingHost (rollWasShown ? 1.0f : 0.0f);
    showMidiView->sendChangeMessage();
    // Example: on page 72 with the roll shown, hiding it gives pages of 40, and the page holding
    // 72 starts at 40.
    updateGrid (rollWasShown, (int) owner.lowestVisibleKey);
}

void GridKeyboardComponent::ShowHideButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // delta is +1 exactly while the roll is shown (updateGrid sets it), so delta > 0 tells the
    // drawing which arrow to show.
    owner.drawShowHideButton (g, getWidth(), getHeight(), isMouseOverButton, isButtonDown, delta > 0);
}

void GridKeyboardComponent::ShowHideButton::updateGrid (bool hideRoll, int key)
{
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
    // numRows must be set before applyPage, because getPageSize reads it.
    owner.numRows = hideRoll ? 5 : 3;
    delta = hideRoll ? -1 : 1;
    owner.processor.midiProcessor->applyActivePlayerRule();
    owner.applyPage (pageStartHolding (key, owner.getPageSize(), owner.rangeStart, owner.rangeEnd));
    // applyPage only lays out when the page start moves, but the row count may have changed even
    // when it stays.
    owner.resized();
    repaint();
}

//==============================================================================
GridKeyboardComponent::GridKeyboardComponent (MorvixMixerProcessor& processorToUse,
                                              juce::MidiKeyboardState& keyboardStateToUse, int, int, bool)
    : processor (processorToUse),
      keyboardState (keyboardStateToUse),
      rollBackgroundImage (SkinImages::getPair (SkinRole::rollBackground)),
      capturePadImage (SkinImages::getPair (SkinRole::capturePad)),
      padImage (SkinImages::getPair (SkinRole::pad)),
      playingPadImage (SkinImages::getPair (SkinRole::playingPad))
{
    noteNames.addArray ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    buildNoteMapMenu();

    pianoRollView = std::make_unique<MidiPlayerView> (processor);
    playheadView = std::make_unique<MidiPlayheadView> (processor);
    addAndMakeVisible (*pianoRollView);
    addAndMakeVisible (*playheadView);

    setUpRenameLabel();

    // The buttons and the roll views must exist before updateGrid below, because it reaches
    // resized, which sets their bounds and visibility.
    showHideButton = std::make_unique<ShowHideButton> (*this);
    pageDownButton = std::make_unique<UpDownButton> (*this, -1);
    pageUpButton = std::make_unique<UpDownButton> (*this, 1);

    // The rows and the page the state holds.
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto& combined = *processor.midiProcessor->combinedSource;
        // A missing parameter counts as the roll shown, giving 3 rows.
        const auto hideRoll = combined.showMidiView != nullptr && combined.showMidiView->getValue() >= 0.5f;
        showHideButton->updateGrid (hideRoll, combined.gridLowestVisibleKey);
    }

    addAndMakeVisible (*showHideButton);
    // The page buttons are added hidden; resized shows each one only when a page lies in its
    // direction.
    addChildComponent (*pageDownButton);
    addChildComponent (*pageUpButton);

    for (int i = 0; i < pad_grid::numMouseSources; ++i)
    {
        // -1 marks no cell and no note for that pointer.
        mouseOverCells.add (-1);
        mouseDownNotes.add (-1);
    }

    repaint();
    setWantsKeyboardFocus (false);
    keyboardState.addListener (this);

    // The repaint timer ticks every 20 ms. The drag-paging timer turns at most one page every 1.5
    // s.
    startTimer (repaintTimerId, 20);
    startTimer (dragPagingTimerId, 1500);
}

GridKeyboardComponent::~GridKeyboardComponent()
{
    // A menu left open would otherwise stay on the screen until the pointer
    // next moves; its answer finds no grid and does nothing. The menus of
    // another editor of the process stay.
    if (menusOpen > 0)
        EditorPopups::closeMenus (*this);

    stopTimer (repaintTimerId);
    stopTimer (dragPagingTimerId);
    // Stopping the timers and leaving the keyboard state's listeners keeps callbacks from reaching
    // a destroyed grid.
    keyboardState.removeListener (this);
}

//==============================================================================
int GridKeyboardComponent::pageStartAfterStep (int first, int delta, int pageSize, int rangeStart, int rangeEnd) noexcept
{
    if (pageSize <= 0)
        return rangeStart;

    // Stepping back first subtracts one, so a start inside a page rounds down to that page's
    // start. Example: 24 with pages of 40 gives 0. Stepping forward goes one page past the page
    // that holds first.
    const auto start = delta < 0 ? (((juce::int64) first + delta) / pageSize) * pageSize
                                 : ((juce::int64) first / pageSize + delta) * pageSize;

    // A page always shows pads: never before the first nor after the last page.
    return (int) juce::jlimit<juce::int64> (rangeStart, juce::jmax (rangeStart, rangeEnd - pageSize), start);
}

int GridKeyboardComponent::pageStartHolding (int key, int pageSize, int rangeStart, int rangeEnd) noexcept
{
    if (pageSize <= 0)
        return rangeStart;

    // The key comes from a stored state and may be any int.
    const auto start = (juce::int64) key - (juce::int64) key % pageSize;
    return (int) juce::jlimit<juce::int64> (rangeStart, juce::jmax (rangeStart, rangeEnd - pageSize), start);
}

void GridKeyboardComponent::applyPage (int start)
{
    const auto first = (int) lowestVisibleKey;

    // Listeners are told only when the whole-number start changes. The stored start is written in
    // every case, so the state always matches the page shown.
    if ((float) start != lowestVisibleKey)
    {
        lowestVisibleKey = (float) start;

        if (start != first)
            sendChangeMessage();

        resized();
    }

    processor.midiProcessor->combinedSource->gridLowestVisibleKey = (int) lowestVisibleKey;
}

juce::Rectangle<float> GridKeyboardComponent::getCellArea (int pad) const
{
    // Only the pad's place within a page counts. Example: pad 29 with 8 columns and 3 rows lies in
    // column 5 of row 0, the same cell as pad 5.
    const int column = pad % numColumns;
    const int row = (pad / numColumns) % numRows;
    return { (float) column * cellWidth, (float) row * cellHeight, cellWidth, cellHeight };
}

bool GridKeyboardComponent::liesIn (juce::Point<float> point, juce::Rectangle<float> box) noexcept
{
    // The whole pixel at point must fit in the box, so a point on its last column or row counts as
    // outside.
    return point.x >= box.getX() && point.y >= box.getY()
        && point.x + 1.0f <= box.getRight() && point.y + 1.0f <= box.getBottom();
}

int GridKeyboardComponent::xyToCell (juce::Point<float> position)
{
    // Because cells repeat from page to page, the search starts at the shown page's first pad so
    // that pad wins. No match leaves cellUnderMouse unchanged.
    for (int pad = juce::jmax (0, (int) lowestVisibleKey); pad < MidiSampleArray::numPads; ++pad)
    {
        if (liesIn (position, getCellArea (pad)))
        {
            cellUnderMouse = pad;
            return pad;
        }
    }

    return -1;
}

GridKeyboardComponent::Zone GridKeyboardComponent::zoneAt (int pad, juce::Point<float> position) const
{
    if (pad < 0)
        return Zone::none;

    const auto cell = getCellArea (pad);

    if (! liesIn (position, cell))
        return Zone::none;

    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto s = (float) iconSize;
    // Example for a 104 x 64 cell: the drag icon is 15 x 15 at (4, 4) and the edit icon sits at x
    // 85. The star is 13 high from y 45, and the mapping area is 36 x 16 from (5, 43). Any other
    // point is the body.
    const auto iw = juce::jmax (w - 8.0f, 0.0f), ih = juce::jmax (h - 8.0f, 0.0f);
    const auto bw = juce::jmin (iw, s), bh = juce::jmin (ih, s);
    const auto bs = juce::jmin (ih, s + 2.0f);

    if (liesIn (position, { x + 4.0f, y + 4.0f, bw, bh }))
        return Zone::dragIcon;

    if (liesIn (position, { x + 4.0f + iw - bw, y + 4.0f, bw, bh }))
        return Zone::editIcon;

    if (liesIn (position, { x + 4.0f + iw - bw, y + 4.0f + ih - bs + 2.0f, bw, juce::jmax (bs - 4.0f, 0.0f) }))
        return Zone::starIcon;

    if (liesIn (position, { x + 5.0f, y + 0.75f * h - 5.0f, 36.0f, 0.25f * h }))
        return Zone::mappingArea;

    return Zone::body;
}

juce::Rectangle<int> GridKeyboardComponent::getButtonBarRectangle() const
{
    const auto large = GuiSize::isLarge (processor);
    // The bar starts below all rows of pad images and is 28 high on the large GUI, 22 on the small
    // one.
    return { 0, numRows * padImage.forSize (large).getHeight(), getWidth(), large ? 28 : 22 };
}

juce::Range<float> GridKeyboardComponent::getKeyPosition (int note, float width)
{
    // One key per pad, side by side.
    static const float position[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    // For notes from 0 up, this comes to note * width. Example: note 14 at width 10 spans 140 to
    // 150.
    const auto start = ((float) (note / 12 * 12) + position[note % 12]) * width;
    return { start, start + width };
}

juce::Point<float> GridKeyboardComponent::getCurrentMousePosition()
{
    // With no position function set, the screen origin is used.
    const auto screen = desktopMousePosition != nullptr ? desktopMousePosition() : juce::Point<float>();
    return getLocalPoint (nullptr, screen);
}

int GridKeyboardComponent::editedPad() const noexcept
{
    const auto& combined = *processor.midiProcessor->combinedSource;
    // Combined mode has no edited pad, which -1 stands for; sourceOf maps negative pads to the
    // combined source.
    return combined.isCombinedMode.load() ? -1 : combined.stateIndex.load();
}

MidiSamplerSource* GridKeyboardComponent::sourceOf (int pad) const
{
    auto& combined = *processor.midiProcessor->combinedSource;

    if (pad < 0)
        return &combined;

    return combined.padBank.getPad (pad);
}

void GridKeyboardComponent::setFocusedPad (int pad)
{
    processor.padIndex = pad;
    processor.padSource = sourceOf (pad);
}

void GridKeyboardComponent::restartBursts()
{
    // The timer repaints again for repaintBurstLength ticks after this.
    repaintCount = 0;
    pianoRollView->copyCount = 0;
}

//==============================================================================
void GridKeyboardComponent::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto pageSize = getPageSize();
    const auto s = large ? 14.0f : pad_grid::smallButtonSize;

    // Buttons are placed only once the grid has a size; the roll's bounds are set in either case.
    if (getWidth() >= 1 && getHeight() >= 1)
    {
        const auto bar = getButtonBarRectangle();
        const auto button = juce::jmin (bar.getWidth(), (int) s);

        // Page down shows unless the first page is shown. Page up shows unless the page start
        // equals the last page's start: 96 for pages of 24, 80 for pages of 40 over 120 pads.
        pageDownButton->setVisible (canScroll && lowestVisibleKey > (float) rangeStart);
        showHideButton->setBounds ((int) (((float) getWidth() - s) * 0.5f), bar.getY(), (int) s, (int) s);
        pageDownButton->setBounds (bar.getX(), bar.getY(), button, bar.getHeight());

        const auto w2 = juce::jmin (bar.getWidth() - button, (int) s);
        pageUpButton->setBounds (bar.getX() + bar.getWidth() - w2, bar.getY(), w2, bar.getHeight());
        pageUpButton->setVisible (canScroll && (int) lowestVisibleKey != (rangeEnd / pageSize - 1) * pageSize);
        repaint();
    }

    const auto& background = rollBackgroundImage.forSize (large);
    // The roll is centred and lies below the button space and three pad rows.
    const juce::Rectangle<int> viewBounds ((getWidth() - background.getWidth()) / 2,
                                           (int) (2.0f * s + 3.0f * (float) padImage.forSize (large).getHeight()),
                                           background.getWidth(), background.getHeight());

    for (juce::Component* view : { static_cast<juce::Component*> (pianoRollView.get()),
                                   static_cast<juce::Component*> (playheadView.get()) })
    {
        view->setBounds (viewBounds);
        // The roll and the playhead are visible only with 3 rows of 8, pages of 24.
        view->setVisible (pageSize == 24);
    }
}

void GridKeyboardComponent::colourChanged()
{
    repaint();
}

void GridKeyboardComponent::followStoredView()
{
    auto& combined = *processor.midiProcessor->combinedSource;

    if (combined.showMidiView == nullptr)
        return;

    // A preset load or the host's restore can change the stored view while
    // the grid is open; what the grid shows follows what is stored.
    const auto hideRoll = combined.showMidiView->getValue() >= 0.5f;

    // Nothing changes while the rows shown already match the stored value; this runs on every
    // repaint tick.
    if (hideRoll == (numRows == 5))
        return;

    const juce::ScopedLock stateGuard (processor.getStateLock());
    showHideButton->updateGrid (hideRoll, combined.gridLowestVisibleKey);
}

void GridKeyboardComponent::timerCallback (int timerId)
{
    if (timerId == repaintTimerId)
    {
        followStoredView();
        syncRenameLabel();

        // With 10 ticks of 20 ms, a burst repaints for about 200 ms.
        if (repaintCount++ < repaintBurstLength)
            repaint();

        return;
    }

    if (timerId == dragPagingTimerId)
    {
        // Page up wins when both flags are set. Hidden buttons mark the first or last page, so no
        // click is made there.
        if (pageUpWhileDragging && pageUpButton->isVisible())
            pageUpButton->triggerClick();
        else if (pageDownWhileDragging && pageDownButton->isVisible())
            pageDownButton->triggerClick();
    }
}

} // namespace lm
