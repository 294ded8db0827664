#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "../../engine/presets/MPresetManager.h"
#include "../../widgets/controls/ResizableImageButton.h"
#include "../../widgets/look/SkinImages.h"

#include <memory>

namespace lm
{

class MorvixMixerProcessor;
class AlertComponent;

// A preset bar: "NEW", "SAVE", "SAVE AS", "RELOAD" and the list of the preset
// files of one preset manager. The header holds the bar of the plug-in
// presets (".mvx"), the bindings tab one of the binding presets (".map"); all
// that differs between them comes from the manager.
//
// The bar asks through its prompts, which the editor adds to itself and lays
// over the window (getPrompts): a name for "SAVE AS", a confirmation before a
// preset file is replaced, and a notice when a preset could not be loaded or
// saved. Loading first reads and checks the file, so a missing, unreadable or
// damaged preset changes nothing; a save that fails leaves the bar showing
// the preset that is on disk. Every load and "NEW" takes the engine's players
// out of play while the state is replaced.
//
// Message thread only. The manager's names, files and list are read and
// written under the instance's state lock.
class PresetPanel : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ComboBox::Listener,
                    private juce::Timer
{
public:
    PresetPanel (MorvixMixerProcessor& processor, std::shared_ptr<MPresetManager> manager);
    ~PresetPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // Scans the manager's folder for its preset files and fills the list; the
    // box shows the name the managed state holds, with no item chosen, so
    // that choosing any item loads it.
    void refreshPresetComboBox();

    // Loads the preset the box names. A preset that is not there, cannot be
    // read or holds no preset of the manager's kind changes nothing, and the
    // notice prompt says so.
    void reloadPreset();

    // Asks for a name, offering one under which nothing is saved yet.
    void displaySaveAsPopup();

    // The bar's prompts, for the editor to add and place.
    juce::Array<AlertComponent*> getPrompts() const;

    // What the notice prompt says when a preset does not load.
    static juce::String describeLoadProblem (MPresetManager::LoadResult problem, const juce::String& name);

    std::shared_ptr<MPresetManager> manager;
    std::shared_ptr<AlertComponent> saveAsPrompt, overwritePrompt, noticePrompt;

    ResizableImageButton newButton, saveButton, saveAsButton, manageButton, reloadButton;
    juce::ComboBox presetComboBox;

    static constexpr int namePollMs = 300;

private:
    void timerCallback() override;

    void saveAsAnswered (const AlertComponent& prompt);
    void overwriteAnswered (const AlertComponent& prompt);
    void askToOverwrite (const juce::String& name);
    void save (const juce::String& name);
    void startNewPreset();
    void revealFolder();
    void tellUser (const juce::String& message);
    static void showPrompt (AlertComponent& prompt);

    // The list from presetFiles with the given text shown and no item chosen.
    void fillComboBox (const juce::String& shownText);

    // The file of the preset with this name: the listed file of exactly that
    // name, else the file of that name in the folder (added since the last
    // scan); an empty file when the name cannot name a file.
    juce::File findPresetFile (const juce::String& name) const;

    MorvixMixerProcessor& processor;
    SkinImages::Pair meshButtonImage, comboBoxImage;

    // The preset the overwrite prompt asks about. The state keeps its own name
    // until the user confirms, so a cancelled overwrite changes nothing.
    juce::String nameToOverwrite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};

} // namespace lm
