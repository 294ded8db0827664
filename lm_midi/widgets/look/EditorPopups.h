#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace lm
{

// Popup menus and call-out boxes opened from an editor lie inside it, as its
// children: a desktop window of their own could spill past the plug-in's
// window, and an X server without compositing shows black where such a
// window should be clear. Left to themselves they would also take the
// process-wide default look-and-feel, which belongs to whichever editor was
// opened last; these show them with the look-and-feel of the component that
// opens them.
//
// One menu per editor: a press read in the same batch as the one before it
// (a busy host reads its events together) asks for a menu while the last one
// is still on its way, and a combo box opens its list a message after its
// press too. What an editor asked for last is what opens, and what opens
// closes the editor's open menu first. Each editor of the process has its own
// menus. Message thread only.
class EditorPopups
{
public:
    // The plug-in editor that holds the component (or is it); null when the
    // component lies in no editor.
    static juce::Component* editorHolding (juce::Component&);

    // Shows the menu beside an area of the owner (where the owner lies by
    // then), a message after this call; the callback receives the chosen item
    // id, 0 when dismissed or when the menu never opened: the owner went
    // first, the editor closed first, or a later request of the same editor
    // replaced this one (answered at once). The callback is owned from here.
    //
    // The press that asks for a menu may be the very press that closed
    // another one, whose answer is still to come; a combo box answers by
    // closing every open menu, which would close this one in the same
    // moment. A message later, that answer has been given (JUCE opens its
    // combo boxes' menus the same way). A menu of the editor still open by
    // then (a combo box's list whose press came first) closes first, with
    // its answer; a combo box's list is closed through the box, so that its
    // answer closes nothing else.
    //
    // A press anywhere outside the open menu closes it and reaches what it
    // lands on, so that a click on another pad or file opens that one's
    // menu at once. Only a press on the menu's own button, `ownButton` in the
    // owner's coordinates (none when empty), just closes it, as a press on a
    // combo box closes the combo box's menu.
    static void showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                               juce::Rectangle<int> areaInOwner,
                               juce::ModalComponentManager::Callback* callback,
                               juce::Rectangle<int> ownButton = {},
                               const juce::PopupMenu::Options& options = {});

    // Whether a menu asked for in the editor that holds the component is
    // still to open.
    static bool menuAboutToOpen (juce::Component& inEditor);

    // Calls back once the menu about to open in the editor that holds the
    // component has opened or was dropped (without a message of its own:
    // the request's end calls it). False, keeping nothing, when no menu is
    // about to open there.
    static bool callWhenMenuOpensOrDrops (juce::Component& inEditor, std::function<void()> call);

    // Whether a menu of the editor that holds the component closed and its
    // answer is still to come (JUCE answers a message later; the answer may
    // open a text field, as Rename does).
    static bool menuAnswerToCome (juce::Component& inEditor);

    // A combo box's list opens (the look-and-feel hears of every one, at the
    // message after the box's press): the editor's other open menus close
    // first, and the list is one of the editor's menus from now on.
    static void comboListOpening (juce::ComboBox& box);

    // A press is about to reach the editor that holds the component (JUCE
    // brings a window to the front before it handles a press there). A menu
    // or list that closed (Escape, a click, an item) counts as open until
    // JUCE's answer, a message later, and a press on an open one's own
    // button (a pad's note, a combo box) only closes it; a busy host hands
    // the plug-in the press together with what closed the menu. From now on
    // the editor's closed menus and lists count as closed, so that the press
    // on their button opens them again, as a press on a pad does after its
    // menu closed.
    static void pressComing (juce::Component& inEditor);

    // Closes the menus open in the editor that holds the component, each
    // answering as dismissed (a message later, as JUCE answers), and drops
    // the menus asked for there that are still to open (answered at once).
    static void closeMenus (juce::Component& inEditor);

    // Launches a call-out box pointing at an area of the owner, with the
    // owner's look-and-feel: inside the owner's editor, without modal state
    // (EditorCallOut); on the desktop when the owner lies in no editor.
    static juce::CallOutBox& launchCallOut (std::unique_ptr<juce::Component> content,
                                            juce::Rectangle<int> areaInOwner,
                                            juce::Component& owner);
};

} // namespace lm
