/*
 * Builds the plug-in's editor window: a header with title, logo, preset panel, panic and icon
 * buttons, and the main cell-grid panel below it. Settings, contact and about dialogs, plus the
 * preset prompts, lie over the area right of the optional browser column. Size and browser
 * visibility are read back from the processor's stored settings on each paint and layout, so
 * toggling either stores the new value first, then resizes, lays out and repaints. The constructor
 * installs a look-and-feel shared as the process default, and the destructor hands that default on
 * before deleting it.
 */
#include "PluginEditor.h"
#include "PluginProcessor.h"

namespace editor_window
{
    constexpr juce::uint32 browserToggleColour = 0x6685b4e1;
    constexpr juce::uint32 browserToggleOverColour = 0x9985b4e1;
    constexpr juce::uint32 storeColour = 0x8085b4e1;
    constexpr juce::uint32 storeOverColour = 0xff85b4e1;
    constexpr juce::uint32 panicColour = 0xccff4500;
    constexpr juce::uint32 backdropColour = 0x0dffffff;

    // juce::DrawableButton::setImages keeps copies of the drawables it is given, so the values
    // returned here can be locals of the caller.
    juce::DrawablePath filled (const juce::Path& path, juce::uint32 colour)
    {
        juce::DrawablePath drawable;
        drawable.setPath (path);
        drawable.setFill (juce::Colour (colour));
        return drawable;
    }

    // A right-pointing triangle in the unit square, turned half round while
    // the browser is hidden.
    juce::Path browserToggleShape (bool browserShown)
    {
        juce::Path triangle;
        triangle.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);

        // Half a turn about the square's centre keeps the triangle inside the unit square and
        // moves its tip from (1, 0.5) to (0, 0.5), so it points left.
        if (! browserShown)
            triangle.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi, 0.5f, 0.5f));

        return triangle;
    }
} // namespace editor_window

//==============================================================================
MorvixAudioProcessorEditor::MorvixAudioProcessorEditor (MorvixAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      storeUrl (lm::WebLinks::shop()),
      backdropLabel ({}, juce::Justification::centred)
{
    using namespace editor_window;

    setOpaque (true);

    // Each window size has its own background image; a size with no embedded image gives an
    // invalid one, and paint then leaves plain black.
    backgroundLargeWithBrowser = lm::SkinImages::getEditorBackground (1352, 676);
    backgroundSmallWithBrowser = lm::SkinImages::getEditorBackground (1086, 543);
    backgroundLargeWithoutBrowser = lm::SkinImages::getEditorBackground (902, 676);
    backgroundSmallWithoutBrowser = lm::SkinImages::getEditorBackground (722, 543);
    meshButtonImageLarge = lm::SkinImages::get (lm::SkinRole::meshButton, true);
    meshButtonImageSmall = lm::SkinImages::get (lm::SkinRole::meshButton, false);

    // Installed before any child exists, so the children made below, and the fonts they resolve
    // through the process default, already see this look-and-feel.
    installLookAndFeel();

    backdropLabel.setColour (juce::Label::backgroundColourId, juce::Colour (backdropColour));
    addAndMakeVisible (backdropLabel);

    panicButton.setButtonText ("PANIC");
    panicButton.setColour (juce::TextButton::textColourOffId, juce::Colour (panicColour));
    addAndMakeVisible (panicButton);
    panicButton.addListener (this);

    setUpHeaderIcon (contactButton, getFeedbackShape());
    setUpHeaderIcon (settingsButton, getSettingsShape());
    setUpHeaderIcon (aboutButton, getInfoShape());

    settings = std::make_unique<lm::Settings> (processor);
    contact = std::make_unique<lm::Contact> (processor);
    about = std::make_unique<lm::About> (processor);

    // The dialogs are added hidden; buttonClicked shows them, and resized stretches each one over
    // the area right of the browser column.
    for (juce::Component* dialog : { static_cast<juce::Component*> (settings.get()),
                                     static_cast<juce::Component*> (contact.get()),
                                     static_cast<juce::Component*> (about.get()) })
        addChildComponent (dialog);

    processor.midiProcessor->addChangeListener (this);

    presetPanel = std::make_unique<lm::PresetPanel> (processor, processor.presetManager);
    addAndMakeVisible (*presetPanel);

    mainPanel = std::make_unique<lm::MainCellGridPanel> (processor);
    addAndMakeVisible (*mainPanel);

    auto& bindingBar = *mainPanel->cellPropertyPanel->bindingPanel->presetBar;

    // Both preset bars' prompts become hidden children of the editor rather than of their bars, so
    // they can be laid over the same area as the dialogs.
    for (auto* bar : { presetPanel.get(), &bindingBar })
        for (auto* prompt : bar->getPrompts())
            addChildComponent (prompt);

    setUpHeaderIcon (resizeButton, getResizeShape());

    browserButton = makeIconButton();
    setBrowserToggleImages();
    addAndMakeVisible (*browserButton);
    browserButton->addListener (this);

    storeButton = makeIconButton();
    const auto storeNormal = filled (getStoreShape(), storeColour);
    const auto storeOver = filled (getStoreShape(), storeOverColour);
    storeButton->setImages (&storeNormal, &storeOver);
    addAndMakeVisible (*storeButton);
    storeButton->addListener (this);

    // The size is set once every child exists, because the setBounds inside calls resized when the
    // size changes, and resized needs mainPanel and the buttons made above.
    applyWindowSize (chooseWindowSize());

    hostLink = std::make_unique<lm::HostWindowLink> (*this);
    keyboardFocus = std::make_unique<lm::EditorKeyboardFocus> (*this);
    windowRouting = std::make_unique<lm::EditorWindowRouting> (*this);
}

MorvixAudioProcessorEditor::~MorvixAudioProcessorEditor()
{
    // A VST 2 host closing the plug-in with this window open: the window and
    // the processor go on the host's thread as the message thread.
    processor.editorGoing();

    // Reset in the reverse of the order they were made in, while the editor's children still
    // exist.
    windowRouting.reset();
    keyboardFocus.reset();
    hostLink.reset();
    // Removed before the members go, since changeListenerCallback dereferences mainPanel.
    processor.midiProcessor->removeChangeListener (this);

    // The look-and-feel goes first, as the only thing that may still be
    // referred to from outside: the process-wide default passes on to another
    // open editor's (or back to the framework's) before it is deleted.
    setLookAndFeel (nullptr);
    lm::SharedDefaultLookAndFeel::uninstall (*lookAndFeel);
    lookAndFeel.reset();
}

std::unique_ptr<juce::ComponentTraverser> MorvixAudioProcessorEditor::createKeyboardFocusTraverser()
{
    return lm::EditorKeyboardFocus::createTraverser();
}

void MorvixAudioProcessorEditor::installLookAndFeel()
{
    lookAndFeel = std::make_unique<lm::LookAndFeel_LM> (processor.midiProcessor.get());
    lookAndFeel->colourScheme = lm::LookAndFeel_LM::getEditorColourScheme();
    lookAndFeel->initialiseColours();
    setLookAndFeel (lookAndFeel.get());
    lm::SharedDefaultLookAndFeel::install (*lookAndFeel);
}

std::unique_ptr<juce::DrawableButton> MorvixAudioProcessorEditor::makeIconButton() const
{
    // ImageStretched scales each drawable to the button's bounds, so shapes can be built at any
    // scale, such as the unit-square browser toggle.
    return std::make_unique<juce::DrawableButton> (juce::String(), juce::DrawableButton::ImageStretched);
}

void MorvixAudioProcessorEditor::setUpHeaderIcon (std::unique_ptr<juce::DrawableButton>& button, const juce::Path& shape)
{
    button = makeIconButton();
    const auto image = editor_window::filled (shape, headerColour);
    // The same drawable serves as normal and over images, so header icons do not change on hover.
    button->setImages (&image, &image);
    addAndMakeVisible (*button);
    button->addListener (this);
}

void MorvixAudioProcessorEditor::setBrowserToggleImages()
{
    // Reads the stored browser state, so toggleBrowser calls this only after the new value is
    // saved.
    const auto shape = editor_window::browserToggleShape (isBrowserShown());
    const auto normal = editor_window::filled (shape, editor_window::browserToggleColour);
    const auto over = editor_window::filled (shape, editor_window::browserToggleOverColour);
    browserButton->setImages (&normal, &over);
}

//==============================================================================
lm::LMAppProperties* MorvixAudioProcessorEditor::getSettings() const
{
    return lm::GuiSize::settingsOf (processor).get();
}

bool MorvixAudioProcessorEditor::isLarge() const        { return lm::GuiSize::isLarge (getSettings()); }
bool MorvixAudioProcessorEditor::isBrowserShown() const { return lm::GuiSize::isBrowserShown (getSettings()); }

juce::Rectangle<int> MorvixAudioProcessorEditor::chooseWindowSize() const
{
    return lm::GuiSize::windowSize (isLarge(), isBrowserShown());
}

void MorvixAudioProcessorEditor::applyWindowSize (juce::Rectangle<int> size)
{
    if (auto* settingsObject = getSettings())
        settingsObject->setGUIMainPanelSize (size.getWidth(), size.getHeight());

    setBounds (getX(), getY(), size.getWidth(), size.getHeight());
}

void MorvixAudioProcessorEditor::swapGuiSize()
{
    // Flips only the size and keeps the browser state; resized runs explicitly because setBounds
    // calls it only when the size actually changes.
    applyWindowSize (lm::GuiSize::windowSize (! isLarge(), isBrowserShown()));
    resized();
    repaint();
}

void MorvixAudioProcessorEditor::toggleBrowser()
{
    // With no stored key the new value is false; otherwise it is the stored value negated. It is
    // saved before the size is chosen, because chooseWindowSize reads it back.
    if (auto* settingsObject = getSettings())
        if (auto* user = settingsObject->getGlobalAppProperties().getUserSettings())
            user->setValue (lm::LMAppProperties::SHOW_BROWSER_KEY,
                            user->containsKey (lm::LMAppProperties::SHOW_BROWSER_KEY)
                                && ! user->getBoolValue (lm::LMAppProperties::SHOW_BROWSER_KEY));

    applyWindowSize (chooseWindowSize());
    resized();
    repaint();
    setBrowserToggleImages();
}

//==============================================================================
void MorvixAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    const auto show = [] (juce::Component& dialog)
    {
        // Brings the dialog above the other children, including the other dialogs and prompts that
        // share its area.
        dialog.toFront (true);
        dialog.setVisible (true);
    };

    if (button == settingsButton.get())
        show (*settings);
    else if (button == contactButton.get())
        show (*contact);
    else if (button == aboutButton.get())
        show (*about);
    else if (button == &panicButton)
    {
        // Only raises flags on both samplers; nothing is cleared on this thread here.
        processor.midiProcessor->padSampler->flush = true;
        processor.midiProcessor->combinedSampler->flush = true;
    }
    else if (button == resizeButton.get())
        swapGuiSize();
    else if (button == browserButton.get())
        toggleBrowser();
    else if (button == storeButton.get())
        lm::WebLinks::open (storeUrl);
}

void MorvixAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The argument is ignored: the midi processor is the only broadcaster this editor registers
    // with.
    auto& grid = *mainPanel->cellGridPanel->grid;
    grid.repaintCount = 0;
    grid.pianoRollView->copyCount = 0;
    mainPanel->repaint();
}

//==============================================================================
const juce::Image& MorvixAudioProcessorEditor::currentBackground() const
{
    // Returns a reference to one of the four images loaded in the constructor, chosen by the two
    // stored settings.
    const auto large = isLarge();

    if (isBrowserShown())
        return large ? backgroundLargeWithBrowser : backgroundSmallWithBrowser;

    return large ? backgroundLargeWithoutBrowser : backgroundSmallWithoutBrowser;
}

void MorvixAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto large = isLarge();
    const auto shown = isBrowserShown();

    // Black goes down first, so a missing background still leaves every pixel painted, as
    // setOpaque promises.
    g.fillAll (juce::Colours::black);

    if (const auto& background = currentBackground(); background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());

    storeButton->setVisible (shown);

    g.setColour (juce::Colour (headerColour));
    g.setFont (juce::Font (lm::DisplayTypeface::getTitle()).withHeight (large ? 16.0f : 12.0f));
    g.drawFittedText ("Morvix", large ? juce::Rectangle<int> (82, 18, 100, 100) : juce::Rectangle<int> (65, 14, 100, 100),
                      juce::Justification::topLeft, 2, 0.0f);

    // The small values are the large ones times 543 / 676, the ratio of the two window heights: 30
    // × 543 / 676 ≈ 24.097633 and 40 × 543 / 676 ≈ 32.130177.
    const auto logoArea = large ? juce::Rectangle<float> (30.0f, 5.0f, 40.0f, 40.0f)
                                : juce::Rectangle<float> (24.097633f, 5.0f, 32.130177f, 32.130177f);
    const auto logo = getMorvixShape();
    g.strokePath (logo, juce::PathStrokeType (large ? 1.2f : 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  logo.getTransformToScaleToFit (logoArea, true));

    if (shown)
    {
        const auto s = large ? 60.0f : 48.195267f;
        // Starts one square's width right of the browser column: with a 1352-wide window, 1352 / 3
        // = 450, plus 60, gives x = 510.
        const auto makerArea = juce::Rectangle<float> ((float) (getWidth() / 3) + s, 0.0f, s, s);
        const auto maker = getLarkmoorShape();
        g.fillPath (maker, maker.getTransformToScaleToFit (makerArea, true));
    }
}

void MorvixAudioProcessorEditor::resized()
{
    // Guards calls made before the constructor has built mainPanel; the layout below dereferences
    // it and the other children unchecked.
    if (mainPanel == nullptr)
        return;

    const int W = getWidth(), H = getHeight();
    const bool large = isLarge();
    const bool shown = isBrowserShown();
    // The browser takes the left third when shown and the dialogs cover the rest, so a 1352-wide
    // window leaves them 1352 − 450 = 902 pixels.
    const int column = shown ? W / 3 : 0;
    const double u = large ? 20.0 : 16.065088;
    const int header = large ? 50 : 40;

    const juce::Rectangle<int> dialogArea (column, 0, W - column, H);
    auto& bindingBar = *mainPanel->cellPropertyPanel->bindingPanel->presetBar;

    for (juce::Component* overlay : { static_cast<juce::Component*> (settings.get()),
                                      static_cast<juce::Component*> (contact.get()),
                                      static_cast<juce::Component*> (about.get()) })
        overlay->setBounds (dialogArea);

    for (auto* bar : { presetPanel.get(), &bindingBar })
        for (auto* prompt : bar->getPrompts())
            prompt->setBounds (dialogArea);

    backdropLabel.setBounds (0, 0, W, H);

    // Lays the three icons right to left, starting one unit short of the right edge, each after a
    // gap of u / 3 truncated. With W 1352 and u 20, o starts at 1332, and settings goes at x 1306,
    // contact at 1280 and about at 1254, each 20 wide at y 24. jmax and jmin keep x and width from
    // going negative in a narrow window.
    int o = juce::jmax (W - (int) u, 0);

    for (auto* icon : { settingsButton.get(), contactButton.get(), aboutButton.get() })
    {
        o = juce::jmax (o - (int) (u / 3.0), 0);
        const int width = juce::jmin (o, (int) u);
        o -= width;
        icon->setBounds (o, (int) (1.2 * u), width, (int) u);
    }

    // With W 1352 and u 20 the panic button is 60 × 20 at x 1262, above the icons' row at y 24.
    panicButton.setBounds ((int) (W - 4.5 * u), 0, (int) (3.0 * u), (int) u);

    const auto meshWidth = (large ? meshButtonImageLarge : meshButtonImageSmall).getWidth();
    const double presetGap = large ? 35.0 : 29.113905;
    // Placed right of the browser column by the mesh button image's width plus a gap, so its
    // position follows that skin image's size; its width is fixed for each GUI size.
    presetPanel->setBounds ((int) (column + meshWidth + presetGap + 1.0), 0, large ? 630 : 506, header);

    mainPanel->setBounds (0, header, W, H - header);

    const int corner = large ? 18 : 14;
    resizeButton->setBounds (W - corner, H - corner, corner, corner);

    const int toggle = large ? 14 : 10;
    // Vertically centred on the left edge: H 676 and toggle 14 give y = 338 − 7 = 331. The store
    // button sits at x 28 and y = 676 / 8 − 7 = 77.
    browserButton->setBounds (0, (int) (H / 2 - toggle / 2.0), toggle, toggle);
    storeButton->setBounds (2 * toggle, (int) (H / 8 - toggle / 2.0), toggle, toggle);
    storeButton->setVisible (shown);
}

//==============================================================================
juce::Path MorvixAudioProcessorEditor::getMorvixShape()   { return lm::IconShapes::getMorvixShape(); }
// Each forwards to lm::IconShapes and returns its Path by value; paint asks for the logo shapes
// again on every repaint.
juce::Path MorvixAudioProcessorEditor::getLarkmoorShape() { return lm::IconShapes::getLarkmoorShape(); }
juce::Path MorvixAudioProcessorEditor::getSettingsShape() { return lm::IconShapes::getSettingsShape(); }
juce::Path MorvixAudioProcessorEditor::getFeedbackShape() { return lm::IconShapes::getFeedbackShape(); }
juce::Path MorvixAudioProcessorEditor::getInfoShape()     { return lm::IconShapes::getInfoShape(); }
juce::Path MorvixAudioProcessorEditor::getResizeShape()   { return lm::IconShapes::getResizeShape(); }
juce::Path MorvixAudioProcessorEditor::getStoreShape()    { return lm::IconShapes::getStoreShape(); }
