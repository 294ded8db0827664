#include "GuiTestSupport.h"

#include "../../tools/PluginProbe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace gui_support
{

void pump (int milliseconds)
{
    PluginProbe::runMessageLoopFor (milliseconds);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        pump (10);
    }

    return true;
}

bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

juce::File screenshotFolder()
{
    auto folder = juce::File (MORVIX_SCREENSHOT_DIR);
    folder.createDirectory();
    return folder;
}

juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();

    if (! image.isValid())
        return {};

    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

juce::Image grabScreen (juce::Rectangle<int> area)
{
    if (! hasDisplay() || area.isEmpty())
        return {};

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return {};

    // Only what lies on the screen can be read back.
    const juce::Rectangle<int> screen (DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));

    if (! screen.contains (area))
    {
        XCloseDisplay (display);
        return {};
    }

    juce::Image result;
    XSync (display, False);

    if (auto* grabbed = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto value = XGetPixel (grabbed, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                           (juce::uint8) ((value >> 8) & 0xff),
                                                           (juce::uint8) (value & 0xff)));
            }
        }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return result;
}

juce::Rectangle<int> showOnScreen (juce::Component& editor)
{
    editor.setTopLeftPosition (20, 20);
    editor.addToDesktop (0);
    editor.setVisible (true);
    pump (400);
    editor.repaint();
    pump (300);

    auto* peer = editor.getPeer();
    return peer != nullptr ? peer->getBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> screenArea()
{
    if (! hasDisplay())
        return {};

    if (auto* display = XOpenDisplay (nullptr))
    {
        const juce::Rectangle<int> screen (DisplayWidth (display, DefaultScreen (display)),
                                           DisplayHeight (display, DefaultScreen (display)));
        XCloseDisplay (display);
        return screen;
    }

    return {};
}

bool sameColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getAlpha() - b.getAlpha()) <= tolerance
        && std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (! sameColour (a.getPixelAt (x, y), b.getPixelAt (x, y), tolerance))
                return false;

    return true;
}

juce::Rectangle<int> inkBetween (const juce::Image& with, const juce::Image& without)
{
    juce::Rectangle<int> ink;

    for (int y = 0; y < juce::jmin (with.getHeight(), without.getHeight()); ++y)
    {
        for (int x = 0; x < juce::jmin (with.getWidth(), without.getWidth()); ++x)
        {
            const auto a = with.getPixelAt (x, y), b = without.getPixelAt (x, y);
            const auto difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                                std::abs (a.getBlue() - b.getBlue()));

            if (difference > 64)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });
        }
    }

    return ink;
}

juce::Image render (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

juce::Image renderAlone (juce::Component& component, juce::Rectangle<int> bounds, juce::LookAndFeel& lookAndFeel)
{
    component.setLookAndFeel (&lookAndFeel);
    component.setBounds (bounds);
    auto image = render (component);
    component.setLookAndFeel (nullptr);
    return image;
}

juce::PropertiesFile& userSettings (lm::MorvixMixerProcessor& processor)
{
    return *processor.midiProcessor->combinedSource->appProperties->getGlobalAppProperties().getUserSettings();
}

void clearWindowSettings (lm::MorvixMixerProcessor& processor)
{
    auto& settings = userSettings (processor);

    for (const auto& key : { lm::LMAppProperties::GUI_MAIN_PANEL_WIDTH_KEY,
                             lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY,
                             lm::LMAppProperties::SHOW_BROWSER_KEY })
        settings.removeValue (key);
}

void setWindowSettings (lm::MorvixMixerProcessor& processor, int height, std::optional<bool> showBrowser)
{
    clearWindowSettings (processor);
    auto& settings = userSettings (processor);

    if (height >= 0)
        settings.setValue (lm::LMAppProperties::GUI_MAIN_PANEL_HEIGHT_KEY, height);

    if (showBrowser.has_value())
        settings.setValue (lm::LMAppProperties::SHOW_BROWSER_KEY, *showBrowser);
}

//==============================================================================
EditorFixture::EditorFixture()
{
    clearWindowSettings (processor);
}

EditorFixture::~EditorFixture()
{
    closeEditor();
}

MorvixAudioProcessorEditor& EditorFixture::openEditor()
{
    editor.reset (dynamic_cast<MorvixAudioProcessorEditor*> (processor.createEditor()));
    return *editor;
}

void EditorFixture::closeEditor()
{
    editor.reset();
}

void EditorFixture::prepare (double sampleRate, int blockSize)
{
    preparedBlockSize = blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

juce::MidiBuffer EditorFixture::block (const std::vector<juce::MidiMessage>& input)
{
    juce::MidiBuffer midi;

    for (const auto& m : input)
        midi.addEvent (m, 0);

    juce::AudioBuffer<float> audio (2, preparedBlockSize);
    audio.clear();
    processor.processBlock (audio, midi);
    return midi;
}

void EditorFixture::settle()
{
    processor.midiProcessor->updateSampler();
    processor.midiProcessor->updateSampler();
    block();
}

//==============================================================================
RecordedUrls::RecordedUrls()
    : previous (lm::WebLinks::openUrl)
{
    lm::WebLinks::openUrl = [this] (const juce::URL& url)
    {
        opened.add (url.toString (true));
        return true;
    };
}

RecordedUrls::~RecordedUrls()
{
    lm::WebLinks::openUrl = previous;
}

} // namespace gui_support
