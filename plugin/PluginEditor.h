#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "../lm_midi/lm_midi.h"

#include <memory>

class MorvixAudioProcessor;

// The plug-in window of one plug-in instance. It installs the product's
// look-and-feel, draws the header (background, logos, product name), owns the
// header controls (the plug-in preset bar, "PANIC", the settings, contact,
// about and shop icons) and the two window controls (size and browser
// toggles), the main area and the dialogs, and sizes itself from the per-user
// settings: 1352 x 676 or 1086 x 543 with the browser column, 902 x 676 or
// 722 x 543 without.
//
// Message thread only. It never waits for anything: the host may destroy it
// at any time, and the engine and its state stay.
class MorvixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::Button::Listener,
                                   public juce::ChangeListener
{
public:
    explicit MorvixAudioProcessorEditor (MorvixAudioProcessor&);
    ~MorvixAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Focuses none of the editor's controls by default and moves nowhere on
    // Tab (see lm::EditorKeyboardFocus).
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    // An engine change: restarts the pad grid's repaint burst and the piano
    // roll's refresh burst, and repaints the main area.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The header's graphics (see lm::IconShapes).
    static juce::Path getMorvixShape();
    static juce::Path getLarkmoorShape();
    static juce::Path getSettingsShape();
    static juce::Path getFeedbackShape();
    static juce::Path getInfoShape();
    static juce::Path getResizeShape();
    static juce::Path getStoreShape();

    // The window size the settings ask for.
    juce::Rectangle<int> chooseWindowSize() const;

    MorvixAudioProcessor& processor;
    juce::URL storeUrl;
    std::unique_ptr<juce::DrawableButton> storeButton;
    std::unique_ptr<lm::MainCellGridPanel> mainPanel;
    std::unique_ptr<lm::PresetPanel> presetPanel;
    std::unique_ptr<juce::DrawableButton> resizeButton, browserButton, settingsButton, contactButton, aboutButton;
    std::unique_ptr<lm::Settings> settings;
    std::unique_ptr<lm::Contact> contact;
    std::unique_ptr<lm::About> about;
    lm::ResizableImageButton panicButton;
    lm::SectionLabel backdropLabel;
    juce::Image backgroundLargeWithBrowser, backgroundSmallWithBrowser,
                backgroundLargeWithoutBrowser, backgroundSmallWithoutBrowser;
    juce::Image meshButtonImageLarge, meshButtonImageSmall;
    std::unique_ptr<lm::LookAndFeel_LM> lookAndFeel;

    // The X11 layer between this window and the host's (nothing elsewhere);
    // made before, and ended after, the two that use it.
    std::unique_ptr<lm::HostWindowLink> hostLink;

    // Decides where keys go: text being edited, an open prompt, menu or
    // call-out and the list clicked last take theirs; every other key goes
    // to the host.
    std::unique_ptr<lm::EditorKeyboardFocus> keyboardFocus;
    std::unique_ptr<lm::EditorWindowRouting> windowRouting;

    static constexpr juce::uint32 headerColour = 0xb2eeeeee;

private:
    void buttonClicked (juce::Button*) override;

    lm::LMAppProperties* getSettings() const;
    bool isLarge() const;
    bool isBrowserShown() const;

    void installLookAndFeel();
    void setUpHeaderIcon (std::unique_ptr<juce::DrawableButton>& button, const juce::Path& shape);
    void setBrowserToggleImages();
    void applyWindowSize (juce::Rectangle<int> size);
    void swapGuiSize();
    void toggleBrowser();
    const juce::Image& currentBackground() const;

    std::unique_ptr<juce::DrawableButton> makeIconButton() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvixAudioProcessorEditor)
};
