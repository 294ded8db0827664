#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace lm
{

// The editor's keyboard rule: the one place that decides where a key goes.
//
// Only what takes typing holds the keyboard focus apart from the editor
// itself: a text field being edited (the value boxes, the settings' number
// boxes, the in-cell rename) and an open prompt. Every press that goes
// elsewhere (buttons, tabs, the grid, combo boxes, lists, menus) leaves the
// editor holding the focus; a control that JUCE gave the focus at its press
// keeps it until the release, then hands it to the editor and wants it no
// more. The editor uses no key: what it gets ends at the
// window's outermost component, as every key nothing used does, and comes
// here last:
// - Escape closes an open call-out;
// - the list the user clicked last (the browser's file list, the track list)
//   takes its navigation keys and Return while the window has the input focus;
// - every other key goes on to the host (HostWindowLink), so that its
//   shortcuts keep working after any click in the window; so does a key that
//   JUCE makes no KeyPress of (a letter of a second layout group), unless a
//   text field took it.
// A host that reads no keys sent to it (GTK 3) gets the input focus back the
// moment nothing here takes keys any more (no text being edited, no list,
// no menu or call-out open), however that came about: a click, a menu item
// chosen at any depth, a menu or call-out closed by Escape or a click, typing
// ended by Return, Escape, Tab or a button; else at the first key nothing
// used. A key that ends the last thing taking keys hands the focus back
// while it is handled, before JUCE reads the next X event (the check a
// message later stays the catch-all); a save that a prompt's Return or
// button sets off hands the focus back before it runs. Whatever decided a
// hand-back, it is asked again at the moment the focus would go: text being
// edited then, or a menu closed with an item chosen whose answer is still to
// come, keeps the focus. While text is being edited there, the keys it does
// not use stay.
// Tab ends the edit of a text field as a press elsewhere would.
// An open pop-up menu gets the keys from JUCE while it is open. JUCE's menus
// close themselves as soon as no component of the process holds the focus
// and its windows lack the input focus, which window managers and hosts take
// for a moment at each press into an embedded window: the editor holding the
// focus keeps the menus open through that.
//
// What the user clicked decides, not the order in which the window system
// reports focus changes: a press anywhere outside the text field being edited
// ends the edit as a loss of focus would. When JUCE's peer hands the focus
// back to the component that held it before (it does whenever its window gets
// the input focus again, which can come just after the click that opened a
// text field), the field the user opened takes it back.
//
// When the editor closes, at any moment the host chooses, the text field
// being edited commits as a loss of focus would, open prompts cancel and
// call-outs close. Nothing in the editor is modal, so a plug-in wrapper can
// delete the editor at once. Message thread only.
class EditorKeyboardFocus : private juce::MouseListener,
                            private juce::FocusChangeListener,
                            private juce::ComponentListener,
                            private juce::KeyListener
{
public:
    // The editor must return createTraverser() from its
    // createKeyboardFocusTraverser.
    explicit EditorKeyboardFocus (juce::Component& editor);
    ~EditorKeyboardFocus() override;

    // The editor's keyboard focus traverser: it focuses none of the editor's
    // components by default and moves nowhere on Tab.
    static std::unique_ptr<juce::ComponentTraverser> createTraverser();

    // Whether the component may hold the keyboard focus: an editable text
    // field, or a prompt or anything inside one.
    static bool takesTyping (const juce::Component*);

    // The list that takes its navigation keys now, if any.
    juce::ListBox* getKeyList() const noexcept;

    // A key that nothing in the window used; true when it was taken here or
    // sent to the host.
    bool keyPressed (const juce::KeyPress&, juce::Component* originatingComponent) override;

    // A key went down that nothing focused took: one that JUCE makes no
    // KeyPress of goes to the host here.
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    // Whether the check of whether the keys leave is posted and still to
    // run. While a menu is about to open it is not: it waits for the menu's
    // request to end.
    bool isCheckPosted() const noexcept { return checkPending; }

private:
    // The text field or prompt that holds the component (or is it), if any.
    static juce::Component* typingHolderOf (juce::Component*);

    // The label whose text field is being edited, if any.
    juce::Label* labelBeingEdited() const;

    // Ends the edit of a label as a loss of its focus would: committed,
    // unless the label discards on focus loss.
    void endEditUnless (const juce::Component* pressed);

    // A typing field the user opened that lost the focus without being told.
    juce::Component* strandedTypingTarget() const;

    void noteTypingTarget (juce::Component* focused);
    bool listTakes (const juce::KeyPress&);
    void listenToKeysAtTop();
    void cancelPromptsBelow (juce::Component&);

    // Text being edited: a field with the focus, or a label's open editor.
    bool typingInProgress() const;

    // Whether anything here takes keys now: text being edited, the list
    // clicked last, a menu or other modal component (or one about to open),
    // a call-out.
    bool keysStayHere() const;

    // A key nothing used, while text is being edited in a host that reads no
    // sent keys: it stays here.
    bool keepsKeyWhileTyping() const;

    // Gives a host that reads no sent keys the input focus back as soon as
    // nothing here takes keys any more, once what happened has had its
    // consequences: after a click, a change of focus (typing that ends), a
    // menu closing (its callback; once it has answered, which may open the
    // rename) and a call-out closed by Escape.
    void checkWhetherKeysLeave();
    void handKeysBackUnlessTheyStay();
    // checkWhetherKeysLeave() again after clickRecheckMilliseconds, for what
    // is still to come and may post no check of its own.
    void checkAgainShortly();
    void handInputFocusToHost();

    // Asked by HostWindowLink right before the focus goes to the host,
    // whoever decided it and whenever: text being edited, or a menu that
    // closed with an item chosen and has not answered yet (the answer may
    // open the rename), keeps the focus here. For the menu, the check comes
    // back after the answer.
    bool keysStayAtHandBack();

    // JUCE has handled an X key press of the window (HostWindowLink): when
    // the key (Return, Tab, Escape) ended the last thing that took keys, a
    // host that reads no sent keys gets the input focus back at once, before
    // JUCE reads the next X event. The check a message later stays the
    // catch-all.
    void keyPressHandled();

    // Whether a menu is about to open in the editor; the check comes back
    // once its request ended.
    bool waitForMenuAboutToOpen();
    void watchModalComponent();
    bool isInEditor (const juce::Component*) const;

    // The editor's X11 link, through which keys and the focus reach the host.
    HostWindowLink* hostLink() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component*) override;
    void componentParentHierarchyChanged (juce::Component&) override;

    juce::Component& editor;
    juce::Component::SafePointer<juce::Component> keyTop;
    juce::Component::SafePointer<juce::ListBox> keyList;
    juce::Component::SafePointer<juce::Component> typingTarget;
    juce::Component::SafePointer<juce::Component> controlToRefuse;
    juce::Component::SafePointer<juce::Component> watchedModal;
    bool checkPending = false;
    bool waitingForMenu = false;
    bool keysStayed = false;    // as the last check or key found: something here took keys
    bool escapeHandsBack = false;   // Escape hands the focus back: a menu it closed answers "dismissed"
    static constexpr int clickRecheckMilliseconds = 30;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorKeyboardFocus)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorKeyboardFocus)
};

} // namespace lm
