#include "../../lm_midi.h"

namespace lm
{

namespace editor_popups
{
    // Stands over a menu's own button while the menu is open: JUCE closes a
    // menu without passing the press on only where the menu's target
    // component lies.
    class OwnButton : public juce::Component
    {
    public:
        OwnButton (juce::Component& owner, juce::Rectangle<int> area)
        {
            setBounds (area);
            owner.addAndMakeVisible (this);
        }

        ~OwnButton() override
        {
            if (auto* parent = getParentComponent())
                parent->removeChildComponent (this);
        }
    };

    // Takes the own button away when the menu closes, before the caller's
    // callback hears the answer.
    class MenuClosed : public juce::ModalComponentManager::Callback
    {
    public:
        MenuClosed (juce::ModalComponentManager::Callback* callerToUse, std::unique_ptr<OwnButton> ownButtonToUse)
            : caller (callerToUse), ownButton (std::move (ownButtonToUse))
        {
        }

        void modalStateFinished (int result) override
        {
            ownButton.reset();

            if (caller != nullptr)
                caller->modalStateFinished (result);
        }

    private:
        std::unique_ptr<juce::ModalComponentManager::Callback> caller;
        std::unique_ptr<OwnButton> ownButton;
    };

    // The editor whose menus a component's are: the editor holding it, or
    // its top-level component when it lies in no editor.
    juce::Component& editorOf (juce::Component& component)
    {
        if (auto* editor = EditorPopups::editorHolding (component))
            return *editor;

        return *component.getTopLevelComponent();
    }

    // A menu window shown here (JUCE's type for it is its own), with the own
    // button that stands over its button while it is open, if any.
    struct ShownMenu
    {
        juce::Component::SafePointer<juce::Component> window;
        juce::Component::SafePointer<juce::Component> ownButton;

        bool operator== (std::nullptr_t) const noexcept { return window == nullptr; }
    };

    // The menu windows shown here, and the combo boxes whose lists opened:
    // the menus that the next one to open in the same editor closes.
    template <typename Entry>
    std::vector<Entry> live (std::vector<Entry>& list)
    {
        list.erase (std::remove_if (list.begin(), list.end(), [] (const auto& p) { return p == nullptr; }), list.end());
        return list;
    }

    std::vector<ShownMenu>& shownMenus()
    {
        static std::vector<ShownMenu> menus;
        return menus;
    }

    std::vector<juce::Component::SafePointer<juce::ComboBox>>& comboBoxesWithLists()
    {
        static std::vector<juce::Component::SafePointer<juce::ComboBox>> boxes;
        return boxes;
    }

    // The shown menu's window when it lies in the editor; null otherwise.
    juce::Component* windowIn (juce::Component& editor, const ShownMenu& shown)
    {
        auto* window = shown.window.getComponent();
        return window != nullptr && editor.isParentOf (window) ? window : nullptr;
    }

    // A menu window of the editor that has closed: it lives until its answer
    // has been given, a message later.
    bool answerToCome (juce::Component& editor, const ShownMenu& shown)
    {
        auto* window = windowIn (editor, shown);
        return window != nullptr && ! window->isCurrentlyModal (false);
    }

    // A combo box of the editor whose list is open, or closed with its
    // answer still to come (JUCE takes it for open until then).
    bool listActive (juce::Component& editor, const juce::Component::SafePointer<juce::ComboBox>& box)
    {
        return box != nullptr && editor.isParentOf (box) && box->isPopupActive();
    }

    // Closes the menus open in the editor, but the combo box's own list.
    void closeOpenMenus (juce::Component& editor, const juce::ComboBox* except = nullptr)
    {
        static_assert (JUCE_VERSION == 0x070005,
                       "Review for this JUCE version: a PopupMenu's window closes its whole menu, answering 0, "
                       "on Escape (MenuWindow::keyPressed), and a ComboBox whose list is closed by hidePopup "
                       "ignores the list's later answer but for the id chosen (comboBoxPopupMenuFinishedCallback)");

        // As Escape closes it; its answer comes a message later and closes
        // nothing else.
        for (auto& shown : live (shownMenus()))
            if (auto* window = windowIn (editor, shown); window != nullptr && window->isCurrentlyModal (false))
                window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

        // A combo box answers by closing every open menu of the process:
        // closed through the box, its answer closes nothing any more, also
        // not the menu about to open.
        for (auto& box : live (comboBoxesWithLists()))
            if (box.getComponent() != except && listActive (editor, box))
                box->hidePopup();
    }

    void show (juce::PopupMenu& menu, juce::Component& owner, juce::Rectangle<int> areaInOwner,
               juce::PopupMenu::Options options, juce::ModalComponentManager::Callback* callback,
               juce::Rectangle<int> ownButtonArea)
    {
        std::unique_ptr<OwnButton> ownButton;

        if (! ownButtonArea.isEmpty())
            ownButton = std::make_unique<OwnButton> (owner, ownButtonArea);

        juce::Component::SafePointer<juce::Component> ownButtonShown (ownButton.get());

        if (auto* editor = EditorPopups::editorHolding (owner))
            options = options.withParentComponent (editor);

        // Without a target component JUCE passes every press outside the menu on.
        options = options.withTargetComponent (ownButton.get())
                         .withTargetScreenArea (owner.localAreaToGlobal (areaInOwner));

        menu.setLookAndFeel (&owner.getLookAndFeel());
        menu.showMenuAsync (options, new MenuClosed (callback, std::move (ownButton)));

        // The window JUCE just made modal, on top of the others.
        if (auto* window = juce::Component::getCurrentlyModalComponent())
            shownMenus().push_back ({ window, ownButtonShown });
    }

    // A menu asked for and not open yet. The message that opens it owns it,
    // and whatever becomes of that message, the request ends with it: opened,
    // or dropped with a dismissed answer when the owner went, when a later
    // request of the same editor replaced it, when the editor closed, or when
    // the message itself was never delivered (a queue cleared at shutdown).
    // Nothing then stays counted as about to open, and whoever waited for it
    // hears of its end.
    class MenuRequest
    {
    public:
        MenuRequest (juce::Component& editorToUse, juce::Component& ownerToUse, const juce::PopupMenu& menuToShow,
                     juce::Rectangle<int> areaInOwnerToUse, const juce::PopupMenu::Options& optionsToUse,
                     juce::ModalComponentManager::Callback* callbackToUse, juce::Rectangle<int> ownButtonToUse)
            : editor (&editorToUse), owner (&ownerToUse), menu (menuToShow), areaInOwner (areaInOwnerToUse),
              options (optionsToUse), callback (callbackToUse), ownButton (ownButtonToUse)
        {
            pending().push_back (this);
        }

        ~MenuRequest() { drop(); }

        MenuRequest (const MenuRequest&) = delete;
        MenuRequest& operator= (const MenuRequest&) = delete;

        // The requests still to open, oldest first.
        static std::vector<MenuRequest*>& pending()
        {
            static std::vector<MenuRequest*> requests;
            return requests;
        }

        static MenuRequest* latestFor (const juce::Component& editor)
        {
            for (auto it = pending().rbegin(); it != pending().rend(); ++it)
                if ((*it)->editor == &editor)
                    return *it;

            return nullptr;
        }

        static void dropAllFor (const juce::Component& editor)
        {
            while (auto* request = latestFor (editor))
                request->drop();
        }

        void callWhenEnded (std::function<void()> call) { whenEnded.push_back (std::move (call)); }

        void open()
        {
            if (! leavePending())
                return;

            auto* ownerNow = owner.getComponent();

            if (ownerNow == nullptr)
            {
                answerDismissed();
            }
            else
            {
                closeOpenMenus (editorOf (*ownerNow));
                show (menu, *ownerNow, areaInOwner, options, callback.release(), ownButton);
            }

            tellEnded();
        }

        void drop()
        {
            if (! leavePending())
                return;

            answerDismissed();
            tellEnded();
        }

    private:
        // Counted no more; false when it had ended already.
        bool leavePending()
        {
            auto& all = pending();
            const auto found = std::find (all.begin(), all.end(), this);

            if (found == all.end())
                return false;

            all.erase (found);
            return true;
        }

        void answerDismissed()
        {
            if (auto answer = std::move (callback))
                answer->modalStateFinished (0);
        }

        void tellEnded()
        {
            for (auto& call : std::exchange (whenEnded, {}))
                call();
        }

        juce::Component::SafePointer<juce::Component> editor, owner;
        juce::PopupMenu menu;
        juce::Rectangle<int> areaInOwner;
        juce::PopupMenu::Options options;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
        juce::Rectangle<int> ownButton;
        std::vector<std::function<void()>> whenEnded;
    };
} // namespace editor_popups

void EditorPopups::showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                                  juce::Rectangle<int> areaInOwner,
                                  juce::ModalComponentManager::Callback* callback,
                                  juce::Rectangle<int> ownButton,
                                  const juce::PopupMenu::Options& options)
{
    using editor_popups::MenuRequest;
    auto& editor = editor_popups::editorOf (owner);

    // The press read after the one that asked for the menu still on its way:
    // the last one asked for is what opens.
    MenuRequest::dropAllFor (editor);

    auto request = std::make_shared<MenuRequest> (editor, owner, menu, areaInOwner, options, callback, ownButton);
    juce::MessageManager::callAsync ([request] { request->open(); });
}

bool EditorPopups::menuAboutToOpen (juce::Component& inEditor)
{
    return editor_popups::MenuRequest::latestFor (editor_popups::editorOf (inEditor)) != nullptr;
}

bool EditorPopups::callWhenMenuOpensOrDrops (juce::Component& inEditor, std::function<void()> call)
{
    auto* request = editor_popups::MenuRequest::latestFor (editor_popups::editorOf (inEditor));

    if (request == nullptr)
        return false;

    request->callWhenEnded (std::move (call));
    return true;
}

bool EditorPopups::menuAnswerToCome (juce::Component& inEditor)
{
    auto& editor = editor_popups::editorOf (inEditor);

    for (auto& shown : editor_popups::live (editor_popups::shownMenus()))
        if (editor_popups::answerToCome (editor, shown))
            return true;

    // A list is taken for open until its answer too; one that is truly open
    // is modal.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    for (auto& box : editor_popups::live (editor_popups::comboBoxesWithLists()))
        if (editor_popups::listActive (editor, box))
            return true;

    return false;
}

void EditorPopups::comboListOpening (juce::ComboBox& box)
{
    editor_popups::closeOpenMenus (editor_popups::editorOf (box), &box);

    auto& boxes = editor_popups::comboBoxesWithLists();

    if (std::find (boxes.begin(), boxes.end(), &box) == boxes.end())
        boxes.emplace_back (&box);
}

void EditorPopups::pressComing (juce::Component& inEditor)
{
    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: a menu window leaves the modal state when it closes and answers "
                   "a message later (ModalComponentManager), a ComboBox takes its list for open until that answer "
                   "(menuActive, reset by hidePopup), and a press is blocked and only closes the menu when it lands "
                   "on the menu's target component while the menu is modal (MenuWindow::inputAttemptWhenModal)");

    auto& editor = editor_popups::editorOf (inEditor);

    // While its menu is open, a press on the own button only closes the
    // menu; from now on it reaches the button beneath, which opens the menu.
    for (auto& shown : editor_popups::live (editor_popups::shownMenus()))
        if (editor_popups::answerToCome (editor, shown))
            if (auto* ownButton = shown.ownButton.getComponent())
                ownButton->setVisible (false);

    // A list whose answer is still to come, with no menu open at all, has
    // closed. Told through the box, the box opens it again at this press;
    // the answer then only sets the item chosen, and closes nothing.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
        return;

    for (auto& box : editor_popups::live (editor_popups::comboBoxesWithLists()))
        if (editor_popups::listActive (editor, box))
            box->hidePopup();
}

void EditorPopups::closeMenus (juce::Component& inEditor)
{
    auto& editor = editor_popups::editorOf (inEditor);
    editor_popups::MenuRequest::dropAllFor (editor);
    editor_popups::closeOpenMenus (editor);
}

juce::Component* EditorPopups::editorHolding (juce::Component& component)
{
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
        return editor;

    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}

juce::CallOutBox& EditorPopups::launchCallOut (std::unique_ptr<juce::Component> content,
                                               juce::Rectangle<int> areaInOwner,
                                               juce::Component& owner)
{
    auto& lookAndFeel = owner.getLookAndFeel();
    auto* editor = editorHolding (owner);

    auto& box = editor != nullptr
        ? EditorCallOut::launch (std::move (content), editor->getLocalArea (&owner, areaInOwner), *editor, owner)
        : juce::CallOutBox::launchAsynchronously (std::move (content), owner.localAreaToGlobal (areaInOwner), nullptr);

    box.setLookAndFeel (&lookAndFeel);
    return box;
}

} // namespace lm
