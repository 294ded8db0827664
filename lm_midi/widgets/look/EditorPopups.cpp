#include "../../lm_midi.h"

namespace lm
{

namespace editor_popups
{
    int menusAboutToOpen = 0;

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

    void show (juce::PopupMenu& menu, juce::Component& owner, juce::Rectangle<int> areaInOwner,
               juce::PopupMenu::Options options, juce::ModalComponentManager::Callback* callback,
               juce::Rectangle<int> ownButtonArea)
    {
        std::unique_ptr<OwnButton> ownButton;

        if (! ownButtonArea.isEmpty())
            ownButton = std::make_unique<OwnButton> (owner, ownButtonArea);

        if (auto* editor = EditorPopups::editorHolding (owner))
            options = options.withParentComponent (editor);

        // Without a target component JUCE passes every press outside the menu on.
        options = options.withTargetComponent (ownButton.get())
                         .withTargetScreenArea (owner.localAreaToGlobal (areaInOwner));

        menu.setLookAndFeel (&owner.getLookAndFeel());
        menu.showMenuAsync (options, new MenuClosed (callback, std::move (ownButton)));
    }
} // namespace editor_popups

void EditorPopups::showMenuAsync (juce::PopupMenu& menu, juce::Component& owner,
                                  juce::Rectangle<int> areaInOwner,
                                  juce::ModalComponentManager::Callback* callback,
                                  juce::Rectangle<int> ownButton,
                                  const juce::PopupMenu::Options& options)
{
    ++editor_popups::menusAboutToOpen;

    juce::MessageManager::callAsync ([menu, areaInOwner, options, callback, ownButton,
                                      safeOwner = juce::Component::SafePointer<juce::Component> (&owner)]() mutable
    {
        --editor_popups::menusAboutToOpen;

        if (auto* owner = safeOwner.getComponent())
        {
            editor_popups::show (menu, *owner, areaInOwner, options, callback, ownButton);
            return;
        }

        if (callback != nullptr)
        {
            callback->modalStateFinished (0);
            delete callback;
        }
    });
}

bool EditorPopups::anyMenuAboutToOpen() noexcept
{
    return editor_popups::menusAboutToOpen > 0;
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
