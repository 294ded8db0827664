/*
 * Builds the preset bar's buttons and combo box, sizes them from the skin's mesh-button and
 * combo-box images, and polls the preset manager every 300 ms to show the preset name held in the
 * state. Button clicks and combo changes reach this panel but do nothing yet. The save-as and
 * overwrite prompts are created here and not added as children.
 */
#include "../lm_midi.h"

namespace lm
{

PresetPanel::PresetPanel (MorvixMixerProcessor& processorToUse, std::shared_ptr<MPresetManager> managerToUse)
    : manager (std::move (managerToUse)),
      processor (processorToUse)
{
    // Each button gets its caption, becomes a visible child and reports its clicks to this panel.
    const std::pair<ResizableImageButton*, const char*> buttons[] = {
        { &newButton, "NEW" }, { &saveButton, "SAVE" }, { &saveAsButton, "SAVE AS" },
        { &manageButton, "MANAGE" }, { &reloadButton, "RELOAD" }
    };

    for (auto [button, text] : buttons)
    {
        button->setButtonText (text);
        addAndMakeVisible (button);
        button->addListener (this);
    }

    presetComboBox.addListener (this);
    addAndMakeVisible (presetComboBox);

    const auto ignoreAnswer = [] (AlertComponent*) {};
    saveAsPrompt = std::make_shared<AlertComponent> (processor, ignoreAnswer, "Save As", "Please enter a name for your Preset",
                                                     true, juce::String(), "CONFIRM", "CANCEL");
    overwritePrompt = std::make_shared<AlertComponent> (processor, ignoreAnswer, "Overwrite", "Would you like to overwrite this preset?",
                                                        false, juce::String(), "CONFIRM", "CANCEL");

    // Polling once before the timer starts shows the name at once rather than 300 ms later.
    timerCallback();
    startTimer (300);
}

PresetPanel::~PresetPanel() = default;

void PresetPanel::paint (juce::Graphics&)
{
}

void PresetPanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto mesh = SkinImages::get (SkinRole::meshButton, large);
    const auto combo = SkinImages::get (SkinRole::comboBox, large);
    // Every button is one mesh image wide; y puts the row 10 pixels down in the large GUI and 8 in
    // the small one.
    const int w = mesh.getWidth(), h = mesh.getHeight(), y = large ? 10 : 8;

    for (auto* button : { &newButton, &saveButton, &saveAsButton, &manageButton, &reloadButton })
        button->setImages (false, false, true, mesh, 1.0f, {}, mesh, 1.0f, {}, mesh, 1.0f, {}, 0.0f);

    // Four buttons sit side by side from x 0, with RELOAD in the fourth slot, and the combo box
    // starts at 4 * w; with a 100-pixel mesh image it starts at x 400.
    newButton.setBounds (0, y, w, h);
    saveButton.setBounds (w, y, w, h);
    saveAsButton.setBounds (2 * w, y, w, h);
    reloadButton.setBounds (3 * w, y, w, h);
    presetComboBox.setBounds (4 * w, y, combo.getWidth(), combo.getHeight());
}

void PresetPanel::buttonClicked (juce::Button*)
{
}

void PresetPanel::comboBoxChanged (juce::ComboBox*)
{
}

void PresetPanel::timerCallback()
{
    // Without a manager there is no name to show, so the combo box keeps its text.
    if (manager == nullptr)
        return;

    const auto name = manager->getPresetNameInState();

    // Only a differing name is written, and without notification, so the poll never triggers
    // comboBoxChanged.
    if (name != presetComboBox.getText())
        presetComboBox.setText (name, juce::dontSendNotification);
}

} // namespace lm
