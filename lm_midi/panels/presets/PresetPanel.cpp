#include "../../lm_midi.h"

namespace lm
{

namespace preset_bar
{
    // Within the folder, by file name ignoring case; files whose names differ
    // only in case keep the order the scan found them in, next to each other.
    struct PathIgnoringCase
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
        }
    };

    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }
} // namespace preset_bar

PresetPanel::PresetPanel (MorvixMixerProcessor& processorToUse, std::shared_ptr<MPresetManager> managerToUse)
    : manager (std::move (managerToUse)),
      processor (processorToUse),
      meshButtonImage (SkinImages::getPair (SkinRole::meshButton)),
      comboBoxImage (SkinImages::getPair (SkinRole::comboBox))
{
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

    // A choice first loads the preset (the listener), then lists the folder anew.
    presetComboBox.addListener (this);
    presetComboBox.onChange = [this] { refreshPresetComboBox(); };
    addAndMakeVisible (presetComboBox);

    saveAsPrompt = std::make_shared<AlertComponent> (processor, [this] (AlertComponent* p) { saveAsAnswered (*p); },
                                                     "Save As", "Please enter a name for your Preset",
                                                     true, juce::String(), "CONFIRM", "CANCEL");
    overwritePrompt = std::make_shared<AlertComponent> (processor, [this] (AlertComponent* p) { overwriteAnswered (*p); },
                                                        "Overwrite", "Would you like to overwrite this preset?",
                                                        false, juce::String(), "CONFIRM", "CANCEL");
    noticePrompt = std::make_shared<AlertComponent> (processor, [] (AlertComponent*) {},
                                                     "Preset", juce::String(), false, juce::String(), "OK", juce::String());

    refreshPresetComboBox();
    startTimer (namePollMs);
}

PresetPanel::~PresetPanel()
{
    stopTimer();
    presetComboBox.removeListener (this);

    for (auto* button : { &newButton, &saveButton, &saveAsButton, &manageButton, &reloadButton })
        button->removeListener (this);
}

juce::Array<AlertComponent*> PresetPanel::getPrompts() const
{
    return { saveAsPrompt.get(), overwritePrompt.get(), noticePrompt.get() };
}

//==============================================================================
void PresetPanel::paint (juce::Graphics&)
{
}

void PresetPanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto& mesh = meshButtonImage.forSize (large);
    const auto& combo = comboBoxImage.forSize (large);
    const int w = mesh.getWidth(), h = mesh.getHeight(), y = large ? 10 : 8;
    const auto none = juce::Colours::transparentBlack;

    for (auto* button : { &newButton, &saveButton, &saveAsButton, &manageButton, &reloadButton })
        button->setImages (false, false, true, mesh, 1.0f, none, mesh, 1.0f, none, mesh, 1.0f, none, 0.0f);

    // "MANAGE" gets no place in the bar.
    newButton.setBounds (0, y, w, h);
    saveButton.setBounds (w, y, w, h);
    saveAsButton.setBounds (2 * w, y, w, h);
    reloadButton.setBounds (3 * w, y, w, h);
    presetComboBox.setBounds (4 * w, y, combo.getWidth(), combo.getHeight());
}

//==============================================================================
void PresetPanel::buttonClicked (juce::Button* button)
{
    if (manager == nullptr)
        return;

    if (button == &newButton)
    {
        startNewPreset();
    }
    else if (button == &saveButton)
    {
        const auto [fromFile, name] = [this]
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());
            return std::pair { manager->saved, manager->presetName };
        }();

        if (fromFile)
            askToOverwrite (name);
        else
            displaySaveAsPopup();
    }
    else if (button == &saveAsButton)
    {
        displaySaveAsPopup();
    }
    else if (button == &reloadButton)
    {
        reloadPreset();
    }
    else if (button == &manageButton)
    {
        revealFolder();
    }
}

void PresetPanel::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &presetComboBox)
        reloadPreset();
}

//==============================================================================
void PresetPanel::refreshPresetComboBox()
{
    if (manager == nullptr)
        return;

    const auto [folder, extension] = [this]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return std::pair { manager->folder, manager->extension };
    }();

    // The scan reads the disk, outside the lock.
    auto found = folder.findChildFiles (juce::File::findFiles, false, "*" + extension);

    if (found.size() > 1)
    {
        preset_bar::PathIgnoringCase order;
        found.sort (order, true);
    }

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        manager->presetFiles = found;
    }

    fillComboBox (manager->getPresetNameInState());
}

void PresetPanel::fillComboBox (const juce::String& shownText)
{
    const auto files = [this]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return manager->presetFiles;
    }();

    // The text is set before the items exist, so that no item is chosen even
    // when it names one.
    presetComboBox.clear (juce::dontSendNotification);
    presetComboBox.setText (shownText, juce::dontSendNotification);

    for (int i = 0; i < files.size(); ++i)
        presetComboBox.addItem (files.getReference (i).getFileNameWithoutExtension(), i + 1);
}

juce::File PresetPanel::findPresetFile (const juce::String& name) const
{
    const juce::ScopedLock stateGuard (processor.getStateLock());

    for (const auto& file : manager->presetFiles)
        if (file.getFileNameWithoutExtension() == name)
            return file;

    if (name.isEmpty() || MPresetManager::toLegalPresetName (name) != name)
        return {};

    return manager->folder.getChildFile (name + manager->extension);
}

juce::String PresetPanel::describeLoadProblem (MPresetManager::LoadResult problem, const juce::String& name)
{
    const auto preset = "The preset " + preset_bar::quoted (name);

    switch (problem)
    {
        case MPresetManager::LoadResult::missing:    return preset + " was not found. Nothing was changed.";
        case MPresetManager::LoadResult::unreadable: return preset + " could not be read. Nothing was changed.";
        case MPresetManager::LoadResult::malformed:  return preset + " is damaged or not a preset of this kind. Nothing was changed.";
        case MPresetManager::LoadResult::loaded:     break;
    }

    return {};
}

void PresetPanel::reloadPreset()
{
    if (manager == nullptr)
        return;

    const auto name = presetComboBox.getText();
    const auto file = findPresetFile (name);

    // Read and checked before anything changes, outside the lock: only a good
    // preset replaces what the user has.
    auto problem = MPresetManager::LoadResult::missing;
    std::unique_ptr<juce::XmlElement> root;

    if (file != juce::File())
        root = manager->readPresetFile (file, problem);

    if (root != nullptr)
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        const MidiProcessor::OutOfPlay outOfPlay (*processor.midiProcessor);
        manager->restorePreset (file, std::move (root));
    }

    refreshPresetComboBox();

    if (problem != MPresetManager::LoadResult::loaded)
        tellUser (describeLoadProblem (problem, name));
}

void PresetPanel::startNewPreset()
{
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        const MidiProcessor::OutOfPlay outOfPlay (*processor.midiProcessor);
        manager->createNewPreset();
    }

    refreshPresetComboBox();
}

void PresetPanel::revealFolder()
{
    const auto folder = [this]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return manager->folder;
    }();

    // A folder nothing was saved into yet is made, so that there is one to show.
    folder.createDirectory();

    if (DesktopHooks::revealFile != nullptr)
        DesktopHooks::revealFile (folder);
}

//==============================================================================
void PresetPanel::displaySaveAsPopup()
{
    if (manager == nullptr)
        return;

    const auto name = [this]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return manager->getNextValidPresetName();
    }();

    saveAsPrompt->setEnteredText (name);
    showPrompt (*saveAsPrompt);
}

void PresetPanel::saveAsAnswered (const AlertComponent& prompt)
{
    if (! prompt.confirmed || manager == nullptr)
        return;

    const auto name = prompt.enteredText;

    // The check names the file the save would write (the legal form of the
    // name), so an existing preset is never replaced without asking.
    const auto exists = [&]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return manager->getIsPreset (name);
    }();

    if (exists)
        askToOverwrite (name);
    else
        save (name);
}

void PresetPanel::askToOverwrite (const juce::String& name)
{
    nameToOverwrite = name;
    showPrompt (*overwritePrompt);
}

void PresetPanel::overwriteAnswered (const AlertComponent& prompt)
{
    if (prompt.confirmed && manager != nullptr)
        save (nameToOverwrite);
}

void PresetPanel::save (const juce::String& name)
{
    // Return or a click on CONFIRM in a prompt ended the keys the editor
    // took: a host that reads keys through its focus gets it back before the
    // write, not after, so that a key pressed during the write reaches it.
    // A notice that the write failed takes the focus back as it opens.
    if (auto* link = HostWindowLink::of (*this))
        link->keysOnBeforeWork();

    const auto shownName = [&]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        const auto legal = MPresetManager::toLegalPresetName (name);
        return legal.isNotEmpty() ? legal : manager->getNextValidPresetName();
    }();

    // The manager keeps its name and file as they were when the write fails,
    // so the refreshed bar shows what is on disk.
    const auto savedOk = manager->saveAsPreset (name);
    refreshPresetComboBox();

    if (! savedOk)
        tellUser ("The preset " + preset_bar::quoted (shownName) + " could not be saved.");
}

void PresetPanel::tellUser (const juce::String& message)
{
    noticePrompt->messageLabel.setText (message, juce::dontSendNotification);
    showPrompt (*noticePrompt);
}

void PresetPanel::showPrompt (AlertComponent& prompt)
{
    prompt.toFront (true);
    prompt.setVisible (true);

    // A bar that is not on the screen (no window yet) has no keyboard to give.
    if (prompt.isShowing())
        prompt.grabKeyboardFocus();
}

//==============================================================================
void PresetPanel::timerCallback()
{
    if (manager == nullptr)
        return;

    // A chosen item means a choice whose load is still on its way (every
    // refresh leaves none chosen): the box keeps it until then.
    if (presetComboBox.getSelectedId() != 0)
        return;

    const auto name = manager->getPresetNameInState();

    if (name == presetComboBox.getText())
        return;

    const auto shown = [&]
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        return manager->getIsPreset (name) ? name : manager->defaultName;
    }();

    if (shown != presetComboBox.getText())
        fillComboBox (shown);
}

} // namespace lm
