/*
 * Draws the pad grid one page of cells at a time, turns pointer presses on a cell into preview
 * notes, icon actions and pop-up menus, and loads, swaps, copies or empties pads in the engine's
 * pad bank. Reads and writes of the combined source run under the processor's state lock, and
 * changes to what the players play go through PadChange, so both players stay out of play until
 * their reloads finish. lowestVisibleKey, numRows and the page size decide which pads are shown;
 * applyPage stores the page back into the combined source, and a 20 ms timer repaints in bursts
 * and follows the stored roll view. Pointer state is kept per mouse source in mouseOverCells and
 * mouseDownNotes, indexed by the source's index. Menus answer asynchronously through a
 * SafePointer, and drags carry either the string "CellDrag" for a pad moved within the grid or an
 * array of file paths.
 */
#include "../../lm_midi.h"

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace pad_grid
{
    // One slot per pointer index in mouseOverCells and mouseDownNotes; the constructor fills this
    // many slots with -1, and setGrowing extends the arrays for a higher index.
    constexpr int numMouseSources = 32;
    // The small layout's button side: 14 pixels scaled by this ratio, about 11.25; resized uses 14
    // in the large layout.
    constexpr float smallButtonSize = 14.0f * 543.0f / 676.0f;

    // A change of what the players play: under the state lock, with both
    // players out of play until the reloads at its end have handed the new
    // clips over.
    class PadChange
    {
    public:
        explicit PadChange (MorvixMixerProcessor& processor)
            : stateGuard (processor.getStateLock()),
              outOfPlay (*processor.midiProcessor)
        {
        }

    private:
        // Members are built in declaration order, so the lock is taken before the players leave
        // play, and destroyed in reverse, so the players return to play while the lock is still
        // held.
        const juce::ScopedLock stateGuard;
        const MidiProcessor::OutOfPlay outOfPlay;
    };

    // Pads the array with -1 up to index before writing; a negative index writes nothing. An array
    // of size 2 written at index 4 grows to five entries, with entries 2 and 3 set to -1.
    void setGrowing (juce::Array<int>& array, int index, int value)
    {
        if (index < 0)
            return;

        while (array.size() <= index)
            array.add (-1);

        array.set (index, value);
    }

    // A relative path yields a default File, whose file name is empty, so the name comparisons in
    // the drop code see an empty name.
    juce::File fileOfPath (const juce::String& path)
    {
        // Paths from other applications are absolute; anything else names no
        // file we could identify.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // A right-pointing triangle in the unit square, rotated about the square's centre; a rotation
    // of pi points it left.
    juce::Path triangle (float rotation)
    {
        juce::Path p;
        p.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
        p.applyTransform (juce::AffineTransform::rotation (rotation, 0.5f, 0.5f));
        return p;
    }

    void drawTriangleButton (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown, float rotation)
    {
        // Fully opaque while pressed, 0.6 under the pointer, 0.4 otherwise.
        const auto alpha = isButtonDown ? 1.0f : (isMouseOver ? 0.6f : 0.4f);
        g.setColour (juce::Colour (GridKeyboardComponent::buttonArrowColour).withAlpha (alpha));
        const auto shape = triangle (rotation);
        // Scaled to fit a box inset by one pixel on each side, keeping its proportions.
        g.fillPath (shape, shape.getTransformToScaleToFit (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, true));
    }

    void fillIcon (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<int> box, juce::Colour colour)
    {
        // Icon boxes become empty when a cell is no larger than its 8-pixel inset, and nothing is
        // drawn then.
        if (box.isEmpty())
            return;

        g.setColour (colour);
        g.fillPath (shape, shape.getTransformToScaleToFit (box.toFloat(), true));
    }
} // namespace pad_grid

//==============================================================================
std::function<bool (const juce::StringArray&, bool)> GridKeyboardComponent::externalFileDrag =
    [] (const juce::StringArray& files, bool canMoveFiles)
{
    // Hands the files to the operating system as a drag out of the plug-in; it is a static hook so
    // tests can replace it, and dragPadOut skips the drag when it is null.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, canMoveFiles, nullptr, nullptr);
};

std::function<juce::Point<float>()> GridKeyboardComponent::desktopMousePosition = []
{
    // The pointer's screen position; getCurrentMousePosition turns it into grid coordinates and
    // falls back to the screen origin when the hook is null.
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
};

void GridKeyboardComponent::ModalManager::modalStateFinished (int result)
{
    // Forwards the menu's result to the stored callback; with no callback the result is dropped.
    if (callback != nullptr)
        callback (result);
}

//==============================================================================
GridKeyboardComponent::UpDownButton::UpDownButton (GridKeyboardComponent& ownerToUse, int deltaToUse)
    : juce::Button ({}), owner (ownerToUse), delta (deltaToUse)
{
}

GridKeyboardComponent::UpDownButton::~UpDownButton() = default;

void GridKeyboardComponent::UpDownButton::clicked()
{
    // The step starts from the whole-number page start and is clamped to the pad range before
    // applyPage moves the grid.
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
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

void GridKeyboardComponent::ShowHideButton::clicked()
{
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
    auto& showMidiView = owner.processor.midiProcessor->combinedSource->showMidiView;

    // Without the parameter the view cannot be toggled, so the click does nothing.
    if (showMidiView == nullptr)
        return;

    // The parameter's value 1 hides the piano roll and gives 5 rows.
    const auto rollWasShown = showMidiView->getValue() < 0.5f;
    // Writes the opposite of what was shown, so rollWasShown becomes the hideRoll argument below.
    showMidiView->setValueNotifyingHost (rollWasShown ? 1.0f : 0.0f);
    // A change message as well as the host notification, so the parameter's own listeners also see
    // the switch.
    showMidiView->sendChangeMessage();
    updateGrid (rollWasShown, (int) owner.lowestVisibleKey);
}

void GridKeyboardComponent::ShowHideButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // delta is 1 while the roll is shown and -1 while it is hidden (set in updateGrid), which
    // picks the arrow's direction.
    owner.drawShowHideButton (g, getWidth(), getHeight(), isMouseOverButton, isButtonDown, delta > 0);
}

void GridKeyboardComponent::ShowHideButton::updateGrid (bool hideRoll, int key)
{
    const juce::ScopedLock stateGuard (owner.processor.getStateLock());
    // Five rows of pads without the roll, three with it; the page size, and so the page start,
    // depend on this.
    owner.numRows = hideRoll ? 5 : 3;
    delta = hideRoll ? -1 : 1;
    owner.processor.midiProcessor->applyActivePlayerRule();
    // Takes the page that holds key under the new page size, so the stored lowest key's pad stays
    // on screen.
    owner.applyPage (pageStartHolding (key, owner.getPageSize(), owner.rangeStart, owner.rangeEnd));
    // resized places the buttons and shows the roll only for a 24-pad page.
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
    // Indexed by note % 12 for the mapping text and the note-map menu's item names, so it must be
    // filled before buildNoteMapMenu runs.
    noteNames.addArray ({ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" });
    buildNoteMapMenu();

    // Created before updateGrid below, whose call to resized positions these views.
    pianoRollView = std::make_unique<MidiPlayerView> (processor);
    playheadView = std::make_unique<MidiPlayheadView> (processor);
    addAndMakeVisible (*pianoRollView);
    addAndMakeVisible (*playheadView);

    // The label stays hidden until showRenameEditor opens it; onTextChange commits the typed name
    // through applyRename.
    renameLabel.setEditable (false, false);
    renameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    renameLabel.setColour (juce::Label::textColourId, juce::Colour (renameTextColour));
    renameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (renameTextColour));
    renameLabel.setJustificationType (juce::Justification::centred);
    renameLabel.onTextChange = [this] { applyRename(); };
    addChildComponent (renameLabel);

    // All three buttons must exist before updateGrid, which calls resized and positions each of
    // them.
    showHideButton = std::make_unique<ShowHideButton> (*this);
    pageDownButton = std::make_unique<UpDownButton> (*this, -1);
    pageUpButton = std::make_unique<UpDownButton> (*this, 1);

    // The rows and the page the state holds.
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto& combined = *processor.midiProcessor->combinedSource;
        // The stored view and lowest key choose the rows and page the grid opens on; a missing
        // view parameter counts as the roll shown.
        const auto hideRoll = combined.showMidiView != nullptr && combined.showMidiView->getValue() >= 0.5f;
        showHideButton->updateGrid (hideRoll, combined.gridLowestVisibleKey);
    }

    addAndMakeVisible (*showHideButton);
    addChildComponent (*pageDownButton);
    addChildComponent (*pageUpButton);

    // One -1 entry per pointer slot: -1 means no cell under that pointer and no note held by it.
    for (int i = 0; i < pad_grid::numMouseSources; ++i)
    {
        mouseOverCells.add (-1);
        mouseDownNotes.add (-1);
    }

    repaint();
    setWantsKeyboardFocus (false);
    keyboardState.addListener (this);

    // Two timers on one component, told apart by id: repaints and view-following every 20 ms, and
    // page turning during a pad drag every 1.5 s.
    startTimer (repaintTimerId, 20);
    startTimer (dragPagingTimerId, 1500);
}

GridKeyboardComponent::~GridKeyboardComponent()
{
    // A menu left open would otherwise stay on the screen until the pointer
    // next moves; its answer finds no grid and does nothing.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // Both timers and the keyboard-state listener are stopped so none of them calls back into a
    // destroyed grid.
    stopTimer (repaintTimerId);
    stopTimer (dragPagingTimerId);
    keyboardState.removeListener (this);
}

//==============================================================================
int GridKeyboardComponent::pageStartAfterStep (int first, int delta, int pageSize, int rangeStart, int rangeEnd) noexcept
{
    // A page size of zero or less would divide by zero, so the range start is returned instead.
    if (pageSize <= 0)
        return rangeStart;

    // Stepping back rounds first + delta down to a page boundary; stepping forward goes delta
    // pages past first's page. With pageSize 24 and first 24, delta -1 gives 23 / 24 * 24 = 0 and
    // delta 1 gives (1 + 1) * 24 = 48. The 64-bit arithmetic keeps first + delta from overflowing.
    const auto start = delta < 0 ? (((juce::int64) first + delta) / pageSize) * pageSize
                                 : ((juce::int64) first / pageSize + delta) * pageSize;

    // A page always shows pads: never before the first nor after the last page.
    return (int) juce::jlimit<juce::int64> (rangeStart, juce::jmax (rangeStart, rangeEnd - pageSize), start);
}

int GridKeyboardComponent::pageStartHolding (int key, int pageSize, int rangeStart, int rangeEnd) noexcept
{
    // A page size of zero or less would divide by zero, so the range start is returned instead.
    if (pageSize <= 0)
        return rangeStart;

    // The key comes from a stored state and may be any int.
    const auto start = (juce::int64) key - (juce::int64) key % pageSize;
    // Rounds key down to the start of its page, then clamps it into the range: with pageSize 24,
    // key 30 gives 30 - 6 = 24. When rangeEnd - pageSize is below rangeStart, the upper bound
    // becomes rangeStart and so does the result.
    return (int) juce::jlimit<juce::int64> (rangeStart, juce::jmax (rangeStart, rangeEnd - pageSize), start);
}

void GridKeyboardComponent::applyPage (int start)
{
    // The whole-number start before the change, to tell a real page change from a dropped
    // fraction.
    const auto first = (int) lowestVisibleKey;

    if ((float) start != lowestVisibleKey)
    {
        lowestVisibleKey = (float) start;

        // Listeners hear of a change only when the whole-number page start moves, not when only a
        // fraction of lowestVisibleKey was dropped.
        if (start != first)
            sendChangeMessage();

        // resized updates which page buttons are visible for the new start.
        resized();
    }

    // Stored on every call, even for an unchanged page, so the combined source always holds the
    // page that is shown and a reopened grid restores it.
    processor.midiProcessor->combinedSource->gridLowestVisibleKey = (int) lowestVisibleKey;
}

juce::Rectangle<float> GridKeyboardComponent::getCellArea (int pad) const
{
    // Pads fill columns, then rows modulo numRows, so a pad on a later page gets the same cell as
    // the pad one page earlier; callers check the page themselves.
    const int column = pad % numColumns;
    const int row = (pad / numColumns) % numRows;
    return { (float) column * cellWidth, (float) row * cellHeight, cellWidth, cellHeight };
}

bool GridKeyboardComponent::liesIn (juce::Point<float> point, juce::Rectangle<float> box) noexcept
{
    // A point counts only if a one-pixel square at it fits inside the box, so a box's last pixel
    // column and row belong to no zone: for a box from 0 to 10, x = 9.5 fails because 10.5 exceeds
    // 10.
    return point.x >= box.getX() && point.y >= box.getY()
        && point.x + 1.0f <= box.getRight() && point.y + 1.0f <= box.getBottom();
}

int GridKeyboardComponent::xyToCell (juce::Point<float> position)
{
    // Scanning starts at the first shown pad because later pages reuse the same cell areas, so the
    // first match is the visible pad.
    for (int pad = juce::jmax (0, (int) lowestVisibleKey); pad < MidiSampleArray::numPads; ++pad)
    {
        if (liesIn (position, getCellArea (pad)))
        {
            // A hit also records cellUnderMouse; a miss returns -1 and leaves cellUnderMouse as it
            // was.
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

    // The same geometry as drawCell: a 4-pixel inset, icons of iconSize shrunk to fit the inner
    // box, the drag icon top-left, the edit icon top-right, the star box bottom-right and the
    // mapping area along the bottom-left.
    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto s = (float) iconSize;
    const auto iw = juce::jmax (w - 8.0f, 0.0f), ih = juce::jmax (h - 8.0f, 0.0f);
    const auto bw = juce::jmin (iw, s), bh = juce::jmin (ih, s);
    const auto bs = juce::jmin (ih, s + 2.0f);

    // Tested in this order, so where boxes overlap in a small cell the drag icon wins over edit,
    // edit over star, and star over the mapping area.
    if (liesIn (position, { x + 4.0f, y + 4.0f, bw, bh }))
        return Zone::dragIcon;

    if (liesIn (position, { x + 4.0f + iw - bw, y + 4.0f, bw, bh }))
        return Zone::editIcon;

    if (liesIn (position, { x + 4.0f + iw - bw, y + 4.0f + ih - bs + 2.0f, bw, juce::jmax (bs - 4.0f, 0.0f) }))
        return Zone::starIcon;

    // The mapping area is 36 pixels wide and a quarter of the cell high, 5 pixels in from the
    // cell's left and bottom.
    if (liesIn (position, { x + 5.0f, y + 0.75f * h - 5.0f, 36.0f, 0.25f * h }))
        return Zone::mappingArea;

    return Zone::body;
}

juce::Rectangle<int> GridKeyboardComponent::getButtonBarRectangle() const
{
    const auto large = GuiSize::isLarge (processor);
    // The page buttons' bar sits directly under the rows of pads: 28 pixels high in the large
    // layout, 22 in the small one.
    return { 0, numRows * padImage.forSize (large).getHeight(), getWidth(), large ? 28 : 22 };
}

juce::Range<float> GridKeyboardComponent::getKeyPosition (int note, float width)
{
    // One key per pad, side by side.
    static const float position[12] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    // Every table entry equals its index, so start is note * width: note 14 with width 10 spans
    // 140 to 150.
    const auto start = ((float) (note / 12 * 12) + position[note % 12]) * width;
    return { start, start + width };
}

juce::Point<float> GridKeyboardComponent::getCurrentMousePosition()
{
    const auto screen = desktopMousePosition != nullptr ? desktopMousePosition() : juce::Point<float>();
    return getLocalPoint (nullptr, screen);
}

int GridKeyboardComponent::editedPad() const noexcept
{
    const auto& combined = *processor.midiProcessor->combinedSource;
    // -1 while the combined player is edited; otherwise the pad named by the engine's state index.
    return combined.isCombinedMode.load() ? -1 : combined.stateIndex.load();
}

MidiSamplerSource* GridKeyboardComponent::sourceOf (int pad) const
{
    auto& combined = *processor.midiProcessor->combinedSource;

    // -1 stands for the combined source itself rather than a pad.
    if (pad < 0)
        return &combined;

    // Callers test the result for null, since an index need not hold a pad.
    return combined.padBank.getPad (pad);
}

void GridKeyboardComponent::setFocusedPad (int pad)
{
    // The index and the source are set together, so they always name the same pad.
    processor.padIndex = pad;
    processor.padSource = sourceOf (pad);
}

void GridKeyboardComponent::restartBursts()
{
    // Both counts restart from zero, so the following timer ticks repaint again until
    // repaintBurstLength is reached.
    repaintCount = 0;
    pianoRollView->copyCount = 0;
}

//==============================================================================
// Read from their stored data once: every repaint draws four icons a pad.
juce::Path GridKeyboardComponent::getDragIconShape()
{
    static const auto shape = IconShapes::getDragIconShape();
    return shape;
}

juce::Path GridKeyboardComponent::getEditShape()
{
    static const auto shape = IconShapes::getEditShape();
    return shape;
}

juce::Path GridKeyboardComponent::getCheckShape()
{
    static const auto shape = IconShapes::getCheckShape();
    return shape;
}

juce::Path GridKeyboardComponent::getFavShape (int filled)
{
    static const auto star = IconShapes::getFavShape();
    static const auto hollowStar = IconShapes::getFavOutlineShape();
    // Any non-zero filled picks the solid star, zero the outline.
    return filled != 0 ? star : hollowStar;
}

//==============================================================================
void GridKeyboardComponent::paint (juce::Graphics& g)
{
    // The colours come from the keyboard look, so colourChanged can repaint with new ones.
    const auto separator = findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId);
    const auto text = findColour (juce::MidiKeyboardComponent::textLabelColourId);
    const auto first = (int) lowestVisibleKey;

    const juce::ScopedLock stateGuard (processor.getStateLock());

    // Only the shown page is drawn, and never a pad at or past rangeEnd.
    for (int pad = first; pad < first + getPageSize() && pad < rangeEnd; ++pad)
    {
        // The keyboard state knows only notes 0 to 127, so higher pad indices never show as down.
        const auto isDown = pad < 128 && keyboardState.isNoteOnForChannels (midiInChannelMask, pad);
        drawCell (pad, g, getCellArea (pad), isDown, mouseOverCells.contains (pad), separator, text);
    }
}

// The pressed and mouse-over flags and the separator colour go unused: the highlight is worked out
// below from the pointer, the edited pad and the combined player.
void GridKeyboardComponent::drawCell (int pad, juce::Graphics& g, juce::Rectangle<float> area, bool, bool,
                                      juce::Colour, juce::Colour textColour)
{
    const auto first = (int) lowestVisibleKey;

    // Pads on other pages share this cell area, so drawing them would paint over the shown pad.
    if (pad < first || pad >= first + getPageSize())
        return;

    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const auto large = GuiSize::isLarge (processor);
    const auto cell = getCellArea (pad);
    const auto x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const auto edited = pad == editedPad();

    // Highlighted: pressed with the pointer still on it, edited, or selected
    // by the last note while the combined player plays.
    auto highlighted = false;

    // Checked first, so a press highlights a pad that is neither edited nor selected.
    if (isMouseButtonDown (false) && liesIn (getCurrentMousePosition(), cell))
    {
        highlighted = true;
    }
    else if (edited)
    {
        highlighted = true;
    }
    else if (combined.isCombinedMode.load() && combined.getSelectedSliceIndices (true).contains (pad))
    {
        // A pad selected by the last note lights only while the transport reports playing.
        highlighted = MidiPlayerView::applyActivePlayerRule (engine).getTransportView().playing;
    }

    // A pad armed for capture shows the capture image ahead of any highlight.
    const auto captureTarget = processor.grabMidi.armed.load() && pad == processor.capturePad;
    const auto& image = captureTarget ? capturePadImage.forSize (large)
                                      : (highlighted ? playingPadImage.forSize (large) : padImage.forSize (large));

    // A missing skin image leaves the cell background undrawn rather than drawing an invalid
    // image.
    if (image.isValid())
        g.drawImage (image, area);

    // The icons, from the pad's own cell.
    const auto s = (float) iconSize;
    const auto iw = juce::jmax (0.0f, w - 8.0f), ih = juce::jmax (0.0f, h - 8.0f);
    const auto bw = juce::roundToInt (juce::jmin (s, iw));
    const auto bh = juce::roundToInt (juce::jmin (s, ih));
    // The right column's left edge, shared by the edit icon and the star box.
    const auto rightLeft = juce::roundToInt (x + 4.0f + iw - juce::jmin (s, iw));
    const auto grey = juce::Colour (iconColour);

    pad_grid::fillIcon (g, getDragIconShape(), { juce::roundToInt (x + 4.0f), juce::roundToInt (y + 4.0f), bw, bh }, grey);
    // The edited pad's edit icon is drawn white, the others grey.
    pad_grid::fillIcon (g, getEditShape(), { rightLeft, juce::roundToInt (y + 4.0f), bw, bh },
                        edited ? juce::Colours::white : grey);

    // The lower box starts two pixels taller than an icon, then is drawn four pixels shorter and
    // two lower, matching zoneAt's star zone.
    const auto lowerBox = juce::jmin (s + 2.0f, ih);
    const juce::Rectangle<int> starBox (rightLeft, juce::roundToInt (y + 4.0f + ih - lowerBox + 2.0f),
                                        bw, juce::roundToInt (juce::jmax (0.0f, lowerBox - 4.0f)));

    // The edited pad shows the check mark instead of its star; pressStarIcon treats a press there
    // as choosing the last note.
    if (edited)
    {
        pad_grid::fillIcon (g, getCheckShape(), starBox, grey);
    }
    else
    {
        auto* source = sourceOf (pad);
        // A pad without a favourite parameter draws the hollow grey star.
        const auto favourite = source != nullptr && source->padFavEnabled != nullptr
                               && source->padFavEnabled->getValue() >= 0.5f;
        pad_grid::fillIcon (g, getFavShape (favourite ? 1 : 0), starBox, favourite ? juce::Colour (favouriteColour) : grey);
    }

    // The mapping area: the trigger note beside its up and down arrows.
    const auto mx = x + 5.0f, q = 0.25f * h, my = y + h - q - 5.0f;
    // The arrows' origin is cut to whole pixels and sits 21 pixels right of the note text.
    const auto ax = (float) (int) (mx + 21.0f), ay = (float) (int) (my + 1.0f), aq = (float) (int) q;
    juce::Path arrows;
    arrows.addTriangle (ax + 6.0f, ay + 0.25f * aq, ax + 8.4f, ay + 0.45f * aq, ax + 3.6f, ay + 0.45f * aq);
    arrows.addTriangle (ax + 6.0f, ay + 0.75f * aq, ax + 8.4f, ay + 0.55f * aq, ax + 3.6f, ay + 0.55f * aq);
    g.setColour (textColour);
    g.fillPath (arrows);

    // The font is at most 12 high, smaller for cells under about 13.3 pixels wide, and squeezed to
    // 80 percent of its width.
    g.setFont (juce::Font (juce::jmin (12.0f, 0.9f * cellWidth)).withHorizontalScale (0.8f));
    const auto mapText = getCellMapText (pad);

    if (mapText.isNotEmpty())
    {
        const auto* slot = combined.mapping.getSlot (pad);
        // A disabled mapping slot draws its note in white.
        g.setColour (slot != nullptr && ! slot->enabled ? juce::Colours::white : textColour);
        g.drawText (mapText, juce::Rectangle<float> (mx, my, 36.0f, q), juce::Justification::centredLeft, false);
    }

    const auto label = getCellText (pad);

    if (label.isNotEmpty())
    {
        g.setColour (textColour);
        // The label box is the inner box moved one pixel right, one pixel narrower and two pixels
        // shorter, never below zero size.
        const auto roundedHeight = juce::roundToInt (juce::jmax (0.0f, area.getHeight() - 8.0f));
        g.drawText (label,
                    juce::roundToInt (area.getX() + 4.0f) + 1,
                    juce::roundToInt (area.getY() + 4.0f),
                    juce::jmax (0, juce::roundToInt (juce::jmax (0.0f, area.getWidth() - 8.0f)) - 1),
                    roundedHeight > 2 ? roundedHeight - 2 : 0,
                    juce::Justification::centred, false);
    }

    // The outline: the edited pad, and the pads a drop would fill.
    auto outlined = edited || (cellUnderMouse <= pad && pad < cellUnderMouse + dragItemCount);

    // During a file drag the pad under the pointer is outlined as well; this xyToCell call also
    // updates cellUnderMouse.
    if (dragOver && xyToCell (getCurrentMousePosition()) == pad)
        outlined = true;

    if (outlined)
    {
        g.setColour (outlineColour);
        // A 2-pixel frame, one pixel in from the left and three pixels short of the bottom.
        g.drawRect (juce::Rectangle<float> (area.getX() + 1.0f, area.getY(), area.getWidth() - 1.0f, area.getHeight() - 3.0f), 2.0f);
    }
}

juce::String GridKeyboardComponent::getCellText (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());

    // The rename editor covers the cell and shows the label itself.
    if (pad >= MidiSampleArray::numPads || (pad == renamePad && renameLabel.isBeingEdited()))
        return {};

    auto* source = sourceOf (pad);
    return source != nullptr ? source->getPadLabelName() : juce::String();
}

juce::String GridKeyboardComponent::getCellMapText (int pad)
{
    // The engine keeps the mapping filled (default slots whenever a restore
    // or binding preset yields none), so drawing never replaces it.
    const juce::ScopedLock stateGuard (processor.getStateLock());
    const auto* slot = processor.midiProcessor->combinedSource->mapping.getSlot (pad);

    // A trigger outside 0 to 127 shows no text.
    if (slot == nullptr || ! juce::isPositiveAndBelow (slot->midiTrigger, 128))
        return {};

    const auto note = slot->midiTrigger;
    // With middleCOctave at 3, note 60 gives 60 % 12 = 0, so C, and 60 / 12 + 3 - 5 = 3, so C3.
    return noteNames[note % 12] + juce::String (note / 12 + middleCOctave - 5);
}

void GridKeyboardComponent::drawUpDownButton (juce::Graphics& g, int width, int height, bool isMouseOver,
                                              bool isButtonDown, bool nextPage)
{
    // Points right for the next page, and left, turned by pi, for the previous one.
    pad_grid::drawTriangleButton (g, width, height, isMouseOver, isButtonDown,
                                  nextPage ? 0.0f : juce::MathConstants<float>::pi);
}

void GridKeyboardComponent::drawShowHideButton (juce::Graphics& g, int width, int height, bool isMouseOver,
                                                bool isButtonDown, bool rollShown)
{
    // Turned a quarter or three quarters of a turn, so the arrow points vertically, one way for
    // each state.
    pad_grid::drawTriangleButton (g, width, height, isMouseOver, isButtonDown,
                                  (rollShown ? 0.5f : 1.5f) * juce::MathConstants<float>::pi);
}

//==============================================================================
void GridKeyboardComponent::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto pageSize = getPageSize();
    // The button side in pixels for the current layout size.
    const auto s = large ? 14.0f : pad_grid::smallButtonSize;

    // Bounds are set only when the grid is at least one pixel in each direction.
    if (getWidth() >= 1 && getHeight() >= 1)
    {
        const auto bar = getButtonBarRectangle();
        const auto button = juce::jmin (bar.getWidth(), (int) s);

        // Page down shows only when scrolling is allowed and the page is not the first.
        pageDownButton->setVisible (canScroll && lowestVisibleKey > (float) rangeStart);
        // The show-hide button is centred horizontally at the top of the bar.
        showHideButton->setBounds ((int) (((float) getWidth() - s) * 0.5f), bar.getY(), (int) s, (int) s);
        pageDownButton->setBounds (bar.getX(), bar.getY(), button, bar.getHeight());

        const auto w2 = juce::jmin (bar.getWidth() - button, (int) s);
        // Page up takes the bar's right end, no wider than what the page-down button leaves.
        pageUpButton->setBounds (bar.getX() + bar.getWidth() - w2, bar.getY(), w2, bar.getHeight());
        // Hidden on the page starting at (rangeEnd / pageSize - 1) * pageSize: with rangeEnd 120
        // and pageSize 24 that is 96, the last whole page.
        pageUpButton->setVisible (canScroll && (int) lowestVisibleKey != (rangeEnd / pageSize - 1) * pageSize);
        repaint();
    }

    const auto& background = rollBackgroundImage.forSize (large);
    // The roll and playhead share one centred area that starts below two button heights and three
    // rows of pads.
    const juce::Rectangle<int> viewBounds ((getWidth() - background.getWidth()) / 2,
                                           (int) (2.0f * s + 3.0f * (float) padImage.forSize (large).getHeight()),
                                           background.getWidth(), background.getHeight());

    for (juce::Component* view : { static_cast<juce::Component*> (pianoRollView.get()),
                                   static_cast<juce::Component*> (playheadView.get()) })
    {
        view->setBounds (viewBounds);
        // Both views show only for a 24-pad page and are hidden for any other page size.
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

    // Nothing changes when the rows already match the stored view; five rows mean the roll is
    // hidden.
    if (hideRoll == (numRows == 5))
        return;

    const juce::ScopedLock stateGuard (processor.getStateLock());
    showHideButton->updateGrid (hideRoll, combined.gridLowestVisibleKey);
}

void GridKeyboardComponent::timerCallback (int timerId)
{
    if (timerId == repaintTimerId)
    {
        // Each tick follows the stored view and the rename editor's state, then repaints only for
        // the first repaintBurstLength ticks after the count was last reset.
        followStoredView();
        syncRenameLabel();

        if (repaintCount++ < repaintBurstLength)
            repaint();

        return;
    }

    if (timerId == dragPagingTimerId)
    {
        // While a pad is dragged past the grid's right or left edge, each tick turns one page,
        // only while that direction's button is visible; up wins if both flags are set.
        if (pageUpWhileDragging && pageUpButton->isVisible())
            pageUpButton->triggerClick();
        else if (pageDownWhileDragging && pageDownButton->isVisible())
            pageDownButton->triggerClick();
    }
}

//==============================================================================
// The mouse. A press on a pad previews it through the keyboard state, or acts
// on the icon zone it hits; mouse-up releases the preview and gives the held
// pad back to the edited pad.
void GridKeyboardComponent::mouseMove (const juce::MouseEvent& e)
{
    // Hover is not tracked while a pad is being dragged.
    if (! isDraggingPad)
        updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseEnter (const juce::MouseEvent& e)
{
    // Called with isDown false, so entering or leaving ends any note this pointer still holds.
    updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseExit (const juce::MouseEvent& e)
{
    updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;

    // A new press starts with no outward drag, so mouseDrag handles this press again.
    externalDragStarted = false;
    const auto pad = xyToCell (position);

    // Only pads 0 to 127 that mouseDownOnKey accepts are pressed, and that pad becomes the drag
    // source.
    if (juce::isPositiveAndBelow (pad, 128) && mouseDownOnKey (pad, e))
    {
        updateCellUnderMouse (e, position, true, e.source.getIndex());
        combined.gridSourcePad = pad;
    }
    else
    {
        isDraggingPad = false;
        // A press anywhere else clears the drag source, so this press starts no pad drag.
        combined.gridSourcePad = -1;
    }

    syncRenameLabel();
}

void GridKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    auto pad = -1;

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // The focused pad follows the pointer on every drag event, and xyToCell refreshes
        // cellUnderMouse on a hit.
        setFocusedPad (xyToCell (position));

        // The pad went to other applications: this press is over for the grid.
        if (externalDragStarted)
            return;

        // cellUnderMouse keeps the last pad hit when the pointer leaves the cells, so the drag
        // continues from it.
        pad = cellUnderMouse;

        if (pad >= 0 && mouseDraggedToKey (pad, e))
            isDraggingPad = true;
    }

    // When the press did not play the pad and the pointer is on the drag icon, the pad is exported
    // to other applications instead of being moved within the grid.
    if (! pressPlaysPad && zoneAt (pad, position) == Zone::dragIcon)
    {
        dragPadOut (pad);
        return;
    }

    const auto source = processor.midiProcessor->combinedSource->gridSourcePad;

    // An internal drag needs a source pad recorded by mouseDown and a pad under the pointer.
    if (source >= 0 && source <= 128 && pad >= 0)
        startPadDrag (pad, e);
}

void GridKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;

    engine.padSampler->flush = true;
    engine.combinedSampler->flush = true;

    updateCellUnderMouse (e, position, false, e.source.getIndex());

    const auto pad = xyToCell (position);
    const auto source = combined.gridSourcePad;

    // A move counts only when the pointer is released on a different pad after mouseDraggedToKey
    // accepted the drag; the two pads then swap.
    if (pad >= 0 && pad != source && isDraggingPad)
    {
        mouseUpOnKey (pad, e);

        if (source >= 0)
            exchangePadsAfterDrag (source, pad);
    }

    // The drag and paging flags and the repaint burst reset on every release.
    isDraggingPad = false;
    pageUpWhileDragging = false;
    pageDownWhileDragging = false;
    repaintCount = 0;
    // The preview returns to the edited state, so getPlaySliceNoteNumber and sendCellMidiMessage
    // stop treating another pad as previewed.
    combined.previewedPadIndex = combined.stateIndex.load();
}

bool GridKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // No computer key is mapped to a pad.
    return keyPresses.contains (key);
}

bool GridKeyboardComponent::keyStateChanged (bool)
{
    // A key can end a rename edit, so the label's visibility is synced; the key itself is never
    // consumed.
    syncRenameLabel();
    return false;
}

void GridKeyboardComponent::focusLost (FocusChangeType)
{
    // Every note still held by a pointer gets a note-off, so no preview keeps sounding once focus
    // moves away.
    for (int i = mouseDownNotes.size(); --i >= 0;)
    {
        const auto note = mouseDownNotes.getUnchecked (i);

        if (juce::isPositiveAndBelow (note, 128))
            keyboardState.noteOff (midiChannel, note, 0.0f);

        mouseDownNotes.set (i, -1);
    }

    for (int i = 0; i < mouseOverCells.size(); ++i)
        mouseOverCells.set (i, -1);
}

//==============================================================================
bool GridKeyboardComponent::isNoteHeldByAnotherSource (int note, int mouseSource) const
{
    // Several pointers can hold the same note, and the note-off goes out only when the last of
    // them lets go: if pointers 0 and 1 both hold note 36, releasing pointer 0 sends nothing.
    for (int i = 0; i < mouseDownNotes.size(); ++i)
        if (i != mouseSource && mouseDownNotes.getUnchecked (i) == note)
            return true;

    return false;
}

void GridKeyboardComponent::updateCellUnderMouse (const juce::MouseEvent& e, juce::Point<float> position,
                                                  bool isDown, int mouseSource)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    // Works on cellUnderMouse from the latest xyToCell hit, not on the position passed in.
    const auto pad = cellUnderMouse;
    // Read before previewedPadIndex changes below, and compared with the held note.
    const auto key = getPlaySliceNoteNumber (pad);
    const auto held = mouseDownNotes[mouseSource];

    // A move onto another pad makes it the focused pad and records it for this pointer.
    if (pad >= 0 && mouseOverCells[mouseSource] != pad)
    {
        setFocusedPad (pad);
        pad_grid::setGrowing (mouseOverCells, mouseSource, pad);
    }

    // Clears this pointer's slot even when another pointer still holds the same note, so only the
    // last holder's release sends the note-off.
    const auto releaseHeld = [&]
    {
        if (! juce::isPositiveAndBelow (held, 128))
            return;

        pad_grid::setGrowing (mouseDownNotes, mouseSource, -1);

        if (! isNoteHeldByAnotherSource (held, mouseSource))
            sendCellMidiMessage (juce::MidiMessage::noteOff (juce::jlimit (1, 16, midiChannel), held, (juce::uint8) 0));
    };

    // Moves, enters, exits and releases only ever end the held note.
    if (! isDown)
    {
        releaseHeld();
        return;
    }

    // The same note again from the same pointer: nothing new. A pad without
    // a playable note still has its zones.
    if (held >= 0 && held == key)
        return;

    // A right-click or ctrl-click opens the pad menu and plays nothing.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        showPadMenu (pad);
        return;
    }

    isDraggingPad = false;
    pressPlaysPad = true;
    // The pressed pad becomes the previewed one, which changes how getPlaySliceNoteNumber and
    // sendCellMidiMessage treat it.
    combined.previewedPadIndex = pad;

    // The drag icon and the mapping area never play; edit and star presses clear pressPlaysPad
    // inside their handlers.
    switch (zoneAt (pad, position))
    {
        case Zone::dragIcon:     pressPlaysPad = false; break;
        case Zone::editIcon:     pressEditIcon (pad); break;
        case Zone::starIcon:     pressStarIcon (pad); break;
        case Zone::mappingArea:  showNoteMapMenu (pad); pressPlaysPad = false; break;
        case Zone::body:
        case Zone::none:         break;
    }

    repaintCount = 0;
    // The old note ends before the new one starts.
    releaseHeld();

    // Read again after the zone actions, since an edit press can change the edited pad and with it
    // the note.
    const auto note = getPlaySliceNoteNumber (pad);

    // Plays only if the note read before and the note read now are both valid MIDI notes and no
    // pointer already holds the new one.
    if (pressPlaysPad && juce::isPositiveAndBelow (key, 128) && juce::isPositiveAndBelow (note, 128)
        && ! mouseDownNotes.contains (note))
    {
        // velocity is a 0 to 1 level: 0.5 gives roundToInt (63.5) = 64.
        const auto velocityByte = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
        // The channel is clamped to 1 to 16, the range MidiMessage takes.
        sendCellMidiMessage (juce::MidiMessage::noteOn (juce::jlimit (1, 16, midiChannel), note, velocityByte));
        pad_grid::setGrowing (mouseDownNotes, mouseSource, note);
    }
}

int GridKeyboardComponent::getPlaySliceNoteNumber (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    const auto* slot = combined.mapping.getSlot (pad);
    // -1 when the pad has no mapping slot.
    auto note = slot != nullptr ? slot->midiTrigger : -1;

    // In pad mode the edited pad replays the note that chose its slice.
    const auto previewed = combined.previewedPadIndex.load();

    // Applies in pad mode when no pad or the edited pad is previewed; any other previewed pad
    // keeps its slot's trigger.
    if (! combined.isCombinedMode.load() && (previewed == -1 || previewed == combined.stateIndex.load()))
        if (auto* edited = combined.getCurrentSource())
            note = edited->lastInputOnMidiMessage.getNoteNumber();

    return note;
}

void GridKeyboardComponent::sendCellMidiMessage (juce::MidiMessage message)
{
    // Rejects messages too short to carry a note, and note numbers above 127.
    if (message.getRawDataSize() < 2 || message.getRawData()[1] > 127)
        return;

    message.setTimeStamp (1.0);
    auto& combined = *processor.midiProcessor->combinedSource;
    const auto previewed = combined.previewedPadIndex.load();
    // A preview is any press in combined mode, or a press on a pad other than the edited one.
    const auto preview = combined.isCombinedMode.load() || (previewed != -1 && previewed != combined.stateIndex.load());

    // A note-on with velocity 0 does not count as a note-on here and goes to noteOff.
    if (message.isNoteOn (false))
        keyboardState.noteOn (midiChannel, message.getNoteNumber(), velocity);
    else
        keyboardState.noteOff (midiChannel, message.getNoteNumber(), velocity);

    repaint();

    // Only previews reach the combined source's last input; a press on the edited pad leaves it
    // alone.
    if (preview)
        combined.setLastInputMidiMessage (message);
}

void GridKeyboardComponent::pressEditIcon (int pad)
{
    auto& engine = *processor.midiProcessor;

    // A second press on the edited pad's icon returns to the combined player; a press on another
    // pad's icon edits that pad.
    if (pad == editedPad())
    {
        engine.reloadPlayer (*engine.combinedSampler);
        setFocusedPad (-1);
        engine.setState (-1);
    }
    else
    {
        setFocusedPad (pad);
        engine.setState (pad);
    }

    // The pad player reloads either way, and the bursts restart so the new edited pad is drawn.
    engine.reloadPlayer (*engine.padSampler);
    pressPlaysPad = false;
    restartBursts();
}

void GridKeyboardComponent::pressStarIcon (int pad)
{
    if (auto* source = sourceOf (pad))
    {
        if (pad == editedPad())
        {
            // The check mark: the last note the pad received becomes its chosen note.
            source->lastInputOnMidiMessage.store (source->lastInputOnMidiMessageTemp.load());
            // Flags the pad so its slice is updated from the chosen note.
            source->needsSliceUpdate = true;
        }
        else if (source->padFavEnabled != nullptr)
        {
            source->padFavEnabled->setValueNotifyingHost (source->padFavEnabled->getValue() < 0.5f ? 1.0f : 0.0f);
            // Only the pressed cell repaints.
            repaint (getCellArea (pad).getSmallestIntegerContainer());
        }
    }

    pressPlaysPad = false;
}

//==============================================================================
// The menus. Each is shown asynchronously with the grid as its target, so it
// closes with the editor; its answer reaches the grid only while it exists,
// and acts on the pad it was opened on.
juce::ModalComponentManager::Callback* GridKeyboardComponent::makeMenuCallback (std::function<void (GridKeyboardComponent&, int)> handle)
{
    // The callback keeps only a SafePointer, so an answer arriving after the grid is deleted is
    // dropped.
    juce::Component::SafePointer<GridKeyboardComponent> grid (this);
    // Stays set until an answer arrives, so the destructor knows to dismiss an open menu.
    menuOpen = true;

    return new ModalManager ([grid, handle] (int result)
    {
        if (auto* owner = grid.getComponent())
        {
            owner->menuOpen = false;
            handle (*owner, result);
        }
    });
}

void GridKeyboardComponent::addSubMapMenu (juce::String octave, int)
{
    // addSubMenu stores its own copy, so this one member can be cleared and refilled for the next
    // octave.
    octaveSubMenu.clear();

    // Item ids continue from nextNoteMapItemId, so over ten octaves they run 1 to 120 in note
    // order and handleNoteMapMenuResult reads id - 1 as the note: id 1 is note 0, named C-2.
    for (const auto& name : noteNames)
        octaveSubMenu.addItem (++nextNoteMapItemId, name + octave, true, false);

    noteMapMenu.addSubMenu ("C" + octave + " - " + "B" + octave, octaveSubMenu, true);
}

void GridKeyboardComponent::buildNoteMapMenu()
{
    noteMapMenu.clear();
    // Restarting the count makes the first item id 1, since 0 is the result of a dismissed menu.
    nextNoteMapItemId = 0;

    for (const auto* octave : { "-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7" })
        addSubMapMenu (octave, 0);

    noteMapMenu.addItem (mapToggleItemId, "enable/disable", true, false);
}

juce::PopupMenu GridKeyboardComponent::buildPadMenu (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    // Copy, delete and rename need a pad; paste needs a source pad recorded by a copy or a press.
    const auto hasPad = combined.padBank.getPad (pad) != nullptr;

    juce::PopupMenu menu;
    menu.addItem (copyItem, "Copy", hasPad, false);
    menu.addItem (pasteItem, "Paste", combined.gridSourcePad >= 0, false);
    menu.addItem (deleteItem, "Delete", hasPad, false);
    menu.addItem (renameItem, "Rename", hasPad, false);

    juce::PopupMenu record;
    record.addItem (recordInputItem, "Input", true, false);
    record.addItem (recordOutputItem, "Output", true, false);
    record.addItem (recordOffItem, "Off", true, false);
    menu.addSubMenu ("Record", record, true);

    menu.addItem (gatherFavouritesItem, "Clean/Reorder pad favs", true, false);
    return menu;
}

void GridKeyboardComponent::showPadMenu (int pad)
{
    padMenu = buildPadMenu (pad);
    // Opens at the pointer, given as a one-pixel target area in screen coordinates.
    const auto at = localPointToGlobal (getCurrentMousePosition()).roundToInt();
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea ({ at.x, at.y, 1, 1 });

    // pad is captured by value, so the answer acts on the pad the menu was opened on even after
    // the pointer has moved.
    EditorPopups::showMenuAsync (padMenu, *this, options, makeMenuCallback ([pad] (GridKeyboardComponent& grid, int result)
    {
        grid.handlePadMenuResult (result, pad);
    }));
}

void GridKeyboardComponent::showNoteMapMenu (int pad)
{
    const auto cell = getCellArea (pad);
    // Anchored to the mapping area, the same rectangle as zoneAt's mapping zone.
    const juce::Rectangle<float> mapArea (cell.getX() + 5.0f, cell.getY() + 0.75f * cell.getHeight() - 5.0f,
                                          36.0f, 0.25f * cell.getHeight());
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea (localAreaToGlobal (mapArea.getSmallestIntegerContainer()));

    EditorPopups::showMenuAsync (noteMapMenu, *this, options, makeMenuCallback ([pad] (GridKeyboardComponent& grid, int result)
    {
        grid.handleNoteMapMenuResult (result, pad);
    }));
}

void GridKeyboardComponent::handleNoteMapMenuResult (int result, int pad)
{
    // 0 means the menu was dismissed; negative results are ignored as well.
    if (result <= 0)
        return;

    {
        // Held to the end of this block, so the repaint below runs after the players are back in
        // play and the lock is released.
        const pad_grid::PadChange change (processor);
        auto& engine = *processor.midiProcessor;
        auto& combined = *engine.combinedSource;

        // A binding preset may hold fewer slots than there are pads: a pad
        // without a slot has no trigger note to set.
        if (auto* slot = combined.mapping.getSlot (pad))
        {
            if (result == mapToggleItemId)
            {
                slot->enabled = ! slot->enabled;
            }
            else
            {
                // Item id 1 is note 0, so result - 1 is the trigger note.
                slot->midiTrigger = result - 1;

                if (auto* source = sourceOf (pad))
                    source->needsSliceUpdate = true;

                engine.reloadPlayer (*engine.combinedSampler);
                engine.sendChangeMessage();
            }

            // Either change is published so playback sees the new mapping.
            combined.publishPlaybackLookup();
        }
    }

    repaint (getCellArea (pad).getSmallestIntegerContainer());
}

void GridKeyboardComponent::handlePadMenuResult (int result, int pad)
{
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;

    switch (result)
    {
        case copyItem:
        {
            // Copy records the pad as the drag source and as copySource; a later paste copies from
            // copySource.
            const juce::ScopedLock stateGuard (processor.getStateLock());

            if (pad >= 0)
            {
                combined.gridSourcePad = pad;
                combined.copySource = combined.padBank.getPad (pad);
            }

            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case pasteItem:
        {
            const pad_grid::PadChange change (processor);

            // Nothing is pasted without a copy or onto an index without a pad, but the reloads
            // still run.
            if (combined.copySource != nullptr && combined.padBank.getPad (pad) != nullptr)
                combined.padBank.copyReplace (pad, combined.copySource);

            engine.reloadGlobalAsYouWere();
            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case deleteItem:
        {
            const pad_grid::PadChange change (processor);
            emptyPad (pad);
            engine.reloadGlobalAsYouWere();
            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case renameItem:
            showRenameEditor (pad);
            break;

        case recordInputItem:
        case recordOutputItem:
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());
            const auto input = result == recordInputItem;

            // Recording the input leaves the engine off, so the host's MIDI
            // passes through while it is captured.
            engine.engineEnabled = ! input;
            // capturePad names the pad that receives the capture; drawCell shows it with the
            // capture image while armed.
            processor.capturePad = pad;
            processor.grabMidi.captureInput = input;
            processor.grabMidi.armed = true;
            break;
        }

        case recordOffItem:
        {
            const pad_grid::PadChange change (processor);
            engine.engineEnabled = true;
            processor.grabMidi.armed = false;

            // A negative capture pad means the combined source was the capture target.
            auto* target = processor.capturePad >= 0 ? combined.padBank.getPad (processor.capturePad)
                                                     : static_cast<MidiSamplerSource*> (&combined);

            // Set only around this reload, so this reload rebuilds the target's slices and later
            // reloads do not.
            if (target != nullptr)
                target->needsSliceUpdate = true;

            engine.reloadGlobalAsYouWere();

            if (target != nullptr)
                target->needsSliceUpdate = false;

            break;
        }

        case gatherFavouritesItem:
        {
            const pad_grid::PadChange change (processor);
            juce::Array<int> favourites;

            // Each pad below rangeEnd that holds a source is either kept as a favourite or
            // emptied.
            for (int p = 0; p < rangeEnd; ++p)
            {
                auto* source = combined.padBank.getPad (p);

                if (source == nullptr)
                    continue;

                if (source->padFavEnabled != nullptr && source->padFavEnabled->getValue() >= 0.5f)
                    favourites.add (p);
                else
                    emptyPad (p);
            }

            // Favourites lie in ascending order and every other pad before
            // them is empty now, so moving each to the front keeps their order.
            for (int k = 0; k < favourites.size(); ++k)
            {
                // With favourites at pads 2 and 5, pad 2 swaps with the emptied pad 0 and then pad
                // 5 with the emptied pad 1.
                combined.gridSourcePad = favourites[k];
                combined.padBank.exchangePads (favourites[k], k);
            }

            engine.reloadPlayer (*engine.padSampler);
            engine.reloadGlobalAsYouWere();
            break;
        }

        default:
            break;
    }

    repaint();
}

void GridKeyboardComponent::emptyPad (int pad)
{
    auto& engine = *processor.midiProcessor;

    if (engine.combinedSource->padBank.getPad (pad) == nullptr)
        return;

    // The state index moves to the pad so resetCurrentState empties it, then goes back to the
    // edited pad, or to -1 for the combined player.
    const auto edited = editedPad();
    engine.setState (pad);
    engine.combinedSource->resetCurrentState();
    engine.setState (edited);
}

juce::Rectangle<int> GridKeyboardComponent::getRenameBounds (int pad) const
{
    const auto cell = getCellArea (pad);
    const auto innerWidth = juce::jmax (0.0f, cell.getWidth() - 8.0f);
    const auto innerHeight = juce::jmax (0.0f, cell.getHeight() - 8.0f);

    // The editor has the inner box's size, its top iconSize above the inner box's vertical middle.
    return { juce::roundToInt (cell.getX() + 4.0f),
             juce::roundToInt (cell.getY() + 4.0f + std::floor (innerHeight / 2.0f) - (float) iconSize),
             juce::roundToInt (innerWidth),
             juce::roundToInt (innerHeight) };
}

void GridKeyboardComponent::showRenameEditor (int pad)
{
    if (pad < 0 || sourceOf (pad) == nullptr)
        return;

    // A rename still open on another pad keeps what was typed there.
    renameLabel.hideEditor (false);

    // renamePad changes only after the old edit is closed, since closing it can commit its text to
    // the previous pad through applyRename.
    renamePad = pad;
    // getCellText runs before the editor opens, while it still returns the pad's label.
    renameLabel.setText (getCellText (pad), juce::dontSendNotification);
    renameLabel.setBounds (getRenameBounds (pad));
    renameLabel.setVisible (true);
    renameLabel.toFront (false);
    renameLabel.openEditor();
    repaint();
}

void GridKeyboardComponent::applyRename()
{
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());

        // A renamePad that no longer holds a pad gets no name.
        if (auto* source = processor.midiProcessor->combinedSource->padBank.getPad (renamePad))
            source->labelName = renameLabel.getText();
    }

    renameLabel.setVisible (false);
    // The engine's change message tells its listeners that a label changed.
    processor.midiProcessor->sendChangeMessage();
    repaint();
}

void GridKeyboardComponent::syncRenameLabel()
{
    const auto editing = renameLabel.isBeingEdited();

    // The label is visible exactly while it is being edited, so an edit ended by a key is hidden
    // at the next check.
    if (renameLabel.isVisible() != editing)
    {
        renameLabel.setVisible (editing);
        repaint();
    }
}

//==============================================================================
// Drag and drop.
void GridKeyboardComponent::startPadDrag (int pad, const juce::MouseEvent& e)
{
    const auto cell = getCellArea (pad);
    const juce::Rectangle<int> area (juce::roundToInt (cell.getX()), juce::roundToInt (cell.getY()),
                                     juce::roundToInt (cell.getWidth()), juce::roundToInt (cell.getHeight()));

    // A drag already running keeps its image; the paging flags below are refreshed on every call.
    if (! isDragAndDropActive())
    {
        const auto position = e.getEventRelativeTo (this).getPosition();
        // The offset keeps the snapshot where the cell was relative to the pointer.
        const juce::Point<int> offset (area.getX() - position.x, area.getY() - position.y);
        // "CellDrag" is what itemDragEnter and itemDropped test to tell a pad move from a file
        // drag.
        startDragging ("CellDrag", this, juce::ScaledImage (createComponentSnapshot (area, true, 1.0f)), false,
                       &offset, &e.source);
    }

    const auto x = (int) e.getEventRelativeTo (this).position.x;
    pageUpWhileDragging = x > getWidth() && pageUpButton->isVisible();
    pageDownWhileDragging = x < 0 && pageDownButton->isVisible();
}

void GridKeyboardComponent::dragPadOut (int pad)
{
    // Marks this press as gone outward, so mouseDrag ignores the rest of it.
    isDraggingPad = false;
    externalDragStarted = true;

    // Written now, while the pointer is still over the pad: a fresh file of
    // the pad's current slice, named after its label.
    const auto file = processor.midiProcessor->getFile (pad, false, false);

    // Only an existing file is offered, and the move flag lets the receiving application move it.
    if (file.existsAsFile() && externalFileDrag != nullptr)
        externalFileDrag (juce::StringArray (file.getFullPathName()), true);
}

void GridKeyboardComponent::exchangePadsAfterDrag (int from, int to)
{
    const pad_grid::PadChange change (processor);
    auto& engine = *processor.midiProcessor;

    engine.combinedSource->padBank.exchangePads (from, to);
    engine.reloadPlayer (*engine.padSampler);
    engine.reloadGlobalAsYouWere();
}

juce::StringArray GridKeyboardComponent::getStringArrayFromDescription (const SourceDetails& details)
{
    juce::StringArray paths;

    // A description that is not an array yields no paths.
    if (const auto* array = details.description.getArray())
        for (const auto& element : *array)
            paths.add (element.toString());

    return paths;
}

void GridKeyboardComponent::loadSamplesIntoCells (const juce::StringArray& files, int startPad)
{
    const pad_grid::PadChange change (processor);
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const auto* filter = combined.appProperties != nullptr ? combined.appProperties->midiFileFilter.get() : nullptr;
    auto loaded = false;

    for (int k = 0; k < files.size(); ++k)
    {
        // Files go to consecutive pads from startPad; files past the last pad are skipped, not
        // wrapped.
        const auto target = startPad + k;

        if (target >= MidiSampleArray::numPads)
            continue;

        const auto file = pad_grid::fileOfPath (files[k]);
        auto* targetSource = target >= 0 ? combined.padBank.getPad (target) : nullptr;
        const auto ownFileName = targetSource != nullptr
                                     ? pad_grid::fileOfPath (targetSource->getMidiFilePath()).getFileName()
                                     : juce::String();

        // A pad's own exported file dropped back onto it is not reloaded.
        if (file.getFileName() == juce::String (target + 1) + " - " + ownFileName)
            continue;

        // Only MIDI files: a folder or another file in the selection is
        // skipped rather than bound as an empty pad.
        if (filter == nullptr || ! filter->isFileSuitable (file))
            continue;

        // A negative target loads into the edited pad. For a drop on pad 3 whose own file is
        // bass.mid, a file named 4 - bass.mid was skipped above.
        combined.padBank.applyMidiPath (target >= 0 ? target : editedPad(), file.getFullPathName(), nullptr);
        loaded = true;
    }

    // The players reload only when at least one file was loaded.
    if (loaded)
    {
        engine.reloadPlayer (*engine.padSampler);
        engine.reloadGlobalAsYouWere();
    }
}

bool GridKeyboardComponent::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void GridKeyboardComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    const auto& settings = processor.midiProcessor->combinedSource->appProperties;
    dragItemCount = files.size();
    // The drop is outlined only when its first file passes the MIDI filter; the count still covers
    // every file.
    dragOver = settings != nullptr && settings->midiFileFilter != nullptr
               && settings->midiFileFilter->isFileSuitable (pad_grid::fileOfPath (files[0]));
    repaint();
}

void GridKeyboardComponent::fileDragMove (const juce::StringArray& files, int, int)
{
    dragItemCount = files.size();
    repaint();
}

void GridKeyboardComponent::fileDragExit (const juce::StringArray&)
{
    dragItemCount = 0;
    dragOver = false;
    repaint();
}

void GridKeyboardComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop outside the cells gives a start of -1, and the first file then goes to the edited
    // pad.
    loadSamplesIntoCells (files, xyToCell (getCurrentMousePosition()));
    dragItemCount = 0;
    dragOver = false;
    repaint();
}

bool GridKeyboardComponent::isInterestedInDragSource (const SourceDetails&)
{
    return true;
}

void GridKeyboardComponent::itemDragEnter (const SourceDetails& details)
{
    // A pad moved within the grid is not shown as a load of files.
    if (details.description.toString() == "CellDrag")
        return;

    const auto paths = getStringArrayFromDescription (details);
    dragItemCount = paths.size();
    dragOver = ! paths.isEmpty();
    repaint();
}

void GridKeyboardComponent::itemDragMove (const SourceDetails& details)
{
    dragItemCount = getStringArrayFromDescription (details).size();
    repaint();
}

void GridKeyboardComponent::itemDragExit (const SourceDetails&)
{
    dragItemCount = 0;
    dragOver = false;
    repaint();
}

void GridKeyboardComponent::itemDropped (const SourceDetails& details)
{
    const auto pad = xyToCell (getCurrentMousePosition());
    const auto paths = getStringArrayFromDescription (details);

    if (details.description.toString() == "CellDrag")
    {
        // The exchange itself happened at mouse-up; the players follow again.
        const pad_grid::PadChange change (processor);

        // A drop back on its own source pad needs no reload.
        if (pad != processor.midiProcessor->combinedSource->gridSourcePad)
            processor.midiProcessor->reloadGlobalAsYouWere();
    }
    else if (! paths.isEmpty())
    {
        juce::String current;

        {
            const juce::ScopedLock stateGuard (processor.getStateLock());

            if (auto* source = sourceOf (pad))
                current = pad_grid::fileOfPath (source->getMidiFilePath()).getFileName();
        }

        // Only the first path is compared with the pad's own exported name, as in
        // loadSamplesIntoCells.
        if (pad_grid::fileOfPath (paths[0]).getFileName() != juce::String (pad + 1) + " - " + current)
            loadSamplesIntoCells (paths, pad);
    }

    dragItemCount = 0;
    dragOver = false;
    repaint();
}

} // namespace lm
