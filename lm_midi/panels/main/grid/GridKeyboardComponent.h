#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "../../../widgets/look/SkinImages.h"
#include "../roll/MidiPlayerView.h"
#include "../roll/MidiPlayheadView.h"

#include <functional>
#include <memory>

namespace lm
{

class MidiSamplerSource;
class MorvixMixerProcessor;

// The pad grid: the first 120 pads of the pad bank as pages of 8 columns by 3
// rows (with the piano roll and playhead below) or 5 rows, and a button bar
// (previous page, piano roll shown or hidden, next page). A pad is a key of
// the engine's keyboard state: pressing one plays like a note from the host.
//
// Each pad shows its label, the trigger note of its mapping slot, a drag icon,
// an edit icon, a favourite star (a check mark on the edited pad) and its
// state: blue while edited, pressed or playing in combined mode, red as the
// armed capture target, outlined when edited or under a drop.
//
// The mouse: a press on a pad's body previews it; the edit icon selects it for
// editing (again: back to combined mode); the star marks a favourite; the
// check mark makes the last note the pad received its chosen note; the
// mapping area opens the note-map menu; a right click (or ctrl-click) opens
// the pad menu. Dragging a pad onto another exchanges them; dragging from the
// drag icon hands the pad's slice to other applications as a MIDI file. MIDI
// files dropped from other applications or from the browser fill consecutive
// pads.
//
// Message thread only. Whatever reads or writes pads, mapping or selection
// holds the instance's state lock; whatever changes what a player plays runs
// with both players out of play and ends in the engine's reloads.
//
// The class is spread over sources by concern: GridKeyboardComponent.cpp
// (construction, paging, geometry, layout, timers), ...Drawing.cpp (cells,
// texts, icons, the button bar's arrows), ...Mouse.cpp (presses, icon zones,
// previews), ...Menus.cpp (pad and note-map menus and their answers),
// ...Rename.cpp (the in-cell rename editor) and ...DragAndDrop.cpp (files in,
// pads dragged onto pads, slices dragged out).
class GridKeyboardComponent : public juce::Component,
                              public juce::MidiKeyboardState::Listener,
                              public juce::ChangeBroadcaster,
                              public juce::DragAndDropContainer,
                              public juce::FileDragAndDropTarget,
                              public juce::DragAndDropTarget,
                              private juce::MultiTimer
{
public:
    // The previous and next page buttons.
    class UpDownButton : public juce::Button
    {
    public:
        UpDownButton (GridKeyboardComponent& owner, int delta);
        ~UpDownButton() override;

        void clicked() override;
        void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

        GridKeyboardComponent& owner;
        const int delta;
    };

    // Shows or hides the piano roll: hidden gives pages of 5 rows.
    class ShowHideButton : public juce::Button
    {
    public:
        explicit ShowHideButton (GridKeyboardComponent& owner);
        ~ShowHideButton() override;

        void clicked() override;
        void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

        // Rows for the roll hidden or shown, and the page holding `key`.
        void updateGrid (bool hideRoll, int key);

        GridKeyboardComponent& owner;
        int delta = 1;
    };

    // Receives a menu's chosen item id (0 when dismissed).
    class ModalManager : public juce::ModalComponentManager::Callback
    {
    public:
        explicit ModalManager (std::function<void (int)> callbackToUse) : callback (std::move (callbackToUse)) {}
        void modalStateFinished (int result) override;

        std::function<void (int)> callback;
    };

    GridKeyboardComponent (MorvixMixerProcessor& processor, juce::MidiKeyboardState& keyboardState, int, int, bool);
    ~GridKeyboardComponent() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void colourChanged() override;

    // Keyboard-state callbacks come from the audio thread too: they do nothing,
    // the grid shows changes through its repaint bursts.
    void handleNoteOn (juce::MidiKeyboardState*, int, int, float) override {}
    void handleNoteOff (juce::MidiKeyboardState*, int, int, float) override {}

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray& files, int, int) override;
    void fileDragMove (const juce::StringArray& files, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int, int) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    //==============================================================================
    // One pad, in its cell.
    virtual void drawCell (int pad, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                           juce::Colour separatorColour, juce::Colour textColour);

    // The pad's label; empty past the pad bank or for a missing pad. A negative
    // index names the combined source.
    virtual juce::String getCellText (int pad);

    // The font of a cell's texts (its label, its trigger note), which the
    // rename editor takes too.
    juce::Font cellTextFont() const;

    // The name of mapping slot pad's trigger note (60 is "C3"); empty when the
    // pad has no slot or the trigger is no MIDI note.
    virtual juce::String getCellMapText (int pad);

    virtual void drawShowHideButton (juce::Graphics&, int width, int height, bool isMouseOver, bool isButtonDown, bool rollShown);
    virtual void drawUpDownButton (juce::Graphics&, int width, int height, bool isMouseOver, bool isButtonDown, bool nextPage);

    virtual bool mouseDownOnKey (int, const juce::MouseEvent&) { return true; }
    virtual bool mouseDraggedToKey (int, const juce::MouseEvent&) { return true; }
    virtual void mouseUpOnKey (int, const juce::MouseEvent&) {}

    virtual juce::Range<float> getKeyPosition (int note, float width);

    //==============================================================================
    // Pad menu items (their ids are the menu results) and the note-map menu's
    // enable/disable item.
    enum PadMenuItem
    {
        copyItem = 1,
        pasteItem,
        deleteItem,
        renameItem,
        recordInputItem,
        recordOutputItem,
        recordOffItem,
        gatherFavouritesItem
    };

    // The menus' results, for the pad they were opened on. Called by the menus'
    // callbacks; 0 (dismissed) changes nothing.
    void handlePadMenuResult (int result, int pad);
    void handleNoteMapMenuResult (int result, int pad);

    // Opens the rename editor over the pad with its label, ready for typing.
    void showRenameEditor (int pad);

    // The rename editor's committed text becomes the label of the pad on
    // which "Rename" was chosen (Return or a focus loss; Escape commits
    // nothing).
    void applyRename();

    // The box a pad's name is drawn centred in: the cell's inner area.
    juce::Rectangle<int> getCellLabelArea (int pad) const;

    // The rename editor's bounds over a pad: from iconSize above the pad's
    // middle, as wide as the name's box and as high as puts the typed name
    // where the cell draws it.
    juce::Rectangle<int> getRenameBounds (int pad) const;

    // Builds the pad menu as it stands now, for the pad under the mouse.
    juce::PopupMenu buildPadMenu (int pad);

    // The note a press on the pad sends: its trigger note, or, on the edited
    // pad, the note that chose its slice; -1 (or above 127) for none.
    int getPlaySliceNoteNumber (int pad);

    // The pad whose cell holds a point of the grid (as cells lie on the page
    // shown); -1 for none. Found pads become cellUnderMouse.
    int xyToCell (juce::Point<float> position);

    // The desktop pointer in the grid's coordinates: the drops use it in place
    // of the positions they are given.
    juce::Point<float> getCurrentMousePosition();

    // The cell of a pad on the page shown, in grid coordinates.
    juce::Rectangle<float> getCellArea (int pad) const;

    // The zones of a pad's cell that a press acts on.
    enum class Zone { none, dragIcon, editIcon, starIcon, mappingArea, body };
    Zone zoneAt (int pad, juce::Point<float> position) const;

    juce::Rectangle<int> getButtonBarRectangle() const;

    int getPageSize() const noexcept { return numRows * numColumns; }

    // The first pad of the page that a step of delta pages (-1 or +1) from the
    // page starting at `first` shows.
    static int pageStartAfterStep (int first, int delta, int pageSize, int rangeStart, int rangeEnd) noexcept;

    // The start of the page of pageSize pads that holds `key`.
    static int pageStartHolding (int key, int pageSize, int rangeStart, int rangeEnd) noexcept;

    void loadSamplesIntoCells (const juce::StringArray& files, int startPad);
    static juce::StringArray getStringArrayFromDescription (const SourceDetails&);

    static juce::Path getDragIconShape();
    static juce::Path getEditShape();
    static juce::Path getCheckShape();
    static juce::Path getFavShape (int filled);

    // Hands files to other applications as a drag (JUCE's XDND on Linux). The
    // framework's performExternalDragDropOfFiles by default; tests replace it.
    static std::function<bool (const juce::StringArray& files, bool canMoveFiles)> externalFileDrag;

    // The desktop pointer's position on the screen. The main mouse source's by
    // default; tests replace it to place a drop.
    static std::function<juce::Point<float>()> desktopMousePosition;

    static constexpr int repaintTimerId = 1;
    static constexpr int dragPagingTimerId = 2;

    //==============================================================================
    int mapToggleItemId = 157;
    int repaintBurstLength = 10;
    int repaintCount = 0;
    juce::PopupMenu noteMapMenu;
    juce::PopupMenu octaveSubMenu;
    juce::StringArray noteNames;
    int nextNoteMapItemId = 0;
    juce::PopupMenu padMenu;
    int dragItemCount = 0;
    bool pressPlaysPad = true;
    bool dragOver = false;
    std::unique_ptr<MidiPlayerView> pianoRollView;
    std::unique_ptr<MidiPlayheadView> playheadView;
    bool isDraggingPad = false;
    bool pageUpWhileDragging = false, pageDownWhileDragging = false;
    int numRows = 3;
    int numColumns = 8;
    int cellUnderMouse = 0;
    int renamePad = 0;
    EditableLabel renameLabel;
    int iconSize = 15;
    MorvixMixerProcessor& processor;
    juce::MidiKeyboardState& keyboardState;
    float cellWidth = 16.0f, cellHeight = 16.0f;
    int midiChannel = 1;
    int midiInChannelMask = 0xffff;
    float velocity = 0.75f;
    juce::Array<int> mouseOverCells;
    juce::Array<int> mouseDownNotes;
    int rangeStart = 0;
    int rangeEnd = 120;
    float lowestVisibleKey = 0.0f;
    bool canScroll = true;
    std::unique_ptr<UpDownButton> pageDownButton;
    std::unique_ptr<UpDownButton> pageUpButton;
    std::unique_ptr<ShowHideButton> showHideButton;
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    int middleCOctave = 3;
    juce::Colour outlineColour { 0xffffffff };
    SkinImages::Pair rollBackgroundImage, capturePadImage, padImage, playingPadImage;

    // Set when a drag from a pad's drag icon handed the pad to other
    // applications; the rest of that press then does nothing more.
    bool externalDragStarted = false;

    // The grid's menus asked for whose answers have not come back yet.
    int menusOpen = 0;

    static constexpr juce::uint32 iconColour = 0xff555555;
    static constexpr juce::uint32 favouriteColour = 0xfffafad2;
    static constexpr juce::uint32 buttonArrowColour = 0xff85b4e1;

    // The rename editor lies over the pad's skin, its line where the pad's
    // label is drawn, on the light face. The name is typed in black, as the
    // label is drawn; the selected name (the old one, when the editor opens)
    // is the palette's light text on a dark block; the caret is black.
    static constexpr juce::uint32 renameTextColour = 0xff000000;
    static constexpr juce::uint32 renameSelectionColour = 0xff1e2123;
    static constexpr juce::uint32 renameSelectedTextColour = 0xffeeeeee;
    static constexpr juce::uint32 renameCaretColour = 0xff000000;

private:
    void timerCallback (int timerId) override;

    // Shows 5 rows or 3 rows and the piano roll as the state's showMidiView says.
    void followStoredView();

    // The reaction to the pad in cellUnderMouse: pointer over it, pressed or
    // released. Notes are sent and released through the keyboard state.
    void updateCellUnderMouse (const juce::MouseEvent&, juce::Point<float> position, bool isDown, int mouseSource);

    // Hands one pad-preview message to the engine's keyboard state.
    void sendCellMidiMessage (juce::MidiMessage message);

    void addSubMapMenu (juce::String octave, int);
    void buildNoteMapMenu();
    void showPadMenu (int pad, juce::Point<int> at);
    void showNoteMapMenu (int pad);

    // The menus outlive nothing: each callback holds the grid through a safe
    // pointer, so a menu answered after the editor closed does nothing.
    juce::ModalComponentManager::Callback* makeMenuCallback (std::function<void (GridKeyboardComponent&, int)> handle);

    void pressEditIcon (int pad);
    void pressStarIcon (int pad);

    // The rename label: hidden, not opened by clicks, committing into the pad.
    void setUpRenameLabel();

    // The rename label shows exactly while its editor is open.
    void syncRenameLabel();

    // A drop ended or left the grid: no pads are outlined for it any more.
    void endDropHover();

    void startPadDrag (int pad, const juce::MouseEvent&);
    void dragPadOut (int pad);
    void exchangePadsAfterDrag (int from, int to);

    // Empties a pad the way "Delete" does, without reloading the players.
    void emptyPad (int pad);

    int editedPad() const noexcept;
    MidiSamplerSource* sourceOf (int pad) const;
    bool isNoteHeldByAnotherSource (int note, int mouseSource) const;
    void setFocusedPad (int pad);
    void applyPage (int start);
    void restartBursts();

    static bool liesIn (juce::Point<float> point, juce::Rectangle<float> box) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridKeyboardComponent)
};

} // namespace lm
