/*
 * Test helpers for the plug-in's GUI: X11 screen grabs, focus checks and key sending, image
 * comparison, off-screen rendering, window settings, and a fixture that owns a processor and its
 * editor. Each Xlib helper opens its own display connection and closes it before returning, so no
 * X state outlives the call. pumpUntilShown joins two of them: it compares a screen grab of the
 * window with JUCE's own snapshot of it until they agree. EditorFixture clears the window settings
 * when it is built, and block uses the size given to prepare. RecordedUrls swaps the global URL
 * opener for its lifetime and puts the previous one back.
 */
#include "GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include <dirent.h>

namespace gui_support
{

// The check is retried through pumpUntil. It counts as not shown while the component is hidden,
// has no peer, or lies partly off the screen, because grabScreen then returns an invalid image.
bool pumpUntilShown (juce::Component& component)
{
    // The share of points of a dense grid over an area where the screen shows
    // what the window draws: a clear pixel shows the window's black there.
    const auto shownShare = [] (const juce::Image& screen, const juce::Image& drawn, juce::Rectangle<int> area)
    {
        // Samples about 200 points along the shorter side. For 1000 x 800 the step is 800 / 200 =
        // 4. For 300 x 150 it is 150 / 200 = 0, raised to 1, so every pixel is read.
        const auto step = juce::jmax (1, juce::jmin (area.getWidth(), area.getHeight()) / 200);
        int same = 0, total = 0;

        for (int y = area.getY(); y < area.getBottom(); y += step)
            for (int x = area.getX(); x < area.getRight(); x += step)
            {
                ++total;
                // The grab is opaque, so the snapshot pixel is laid over black before comparing,
                // with a tolerance of 8 per channel.
                same += sameColour (screen.getPixelAt (x, y), juce::Colours::black.overlaidWith (drawn.getPixelAt (x, y)), 8) ? 1 : 0;
            }

        // An empty area scores 0. A component clipped away entirely from its window therefore
        // never counts as shown.
        return total > 0 ? (double) same / (double) total : 0.0;
    };

    return pumpUntil ([&]
    {
        if (! component.isShowing())
            return false;

        // The whole window the component lies in, as that draws itself, and
        // the component's own part of it (a pop-up is a small part).
        auto& window = *component.getTopLevelComponent();
        // No peer exists until the window has been added to the desktop.
        auto* peer = window.getPeer();

        if (peer == nullptr)
            return false;

        // Peer bounds are in screen coordinates, which is the area the root-window grab needs.
        const auto screen = grabScreen (peer->getBounds());

        if (! screen.isValid())
            return false;

        const auto drawn = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        // The component's bounds in window coordinates, clipped to the window. For a small pop-up,
        // the whole-window score alone would hide a wrong pop-up.
        const auto own = window.getLocalArea (&component, component.getLocalBounds()).getIntersection (window.getLocalBounds());

        // Only what moves by itself may differ for a moment: a blinking caret,
        // a playhead (a line, a few points of the grid).
        return shownShare (screen, drawn, window.getLocalBounds()) >= 0.995 && shownShare (screen, drawn, own) >= 0.99;
    });
}

bool hasDisplay()
{
    const auto* display = std::getenv ("DISPLAY");
    // A set but empty DISPLAY counts as no display.
    return display != nullptr && *display != 0;
}

bool libraryIsMapped (const juce::String& path)
{
    // A plain substring test on the process's memory map, so any mapping whose path contains the
    // text counts.
    return juce::File ("/proc/self/maps").loadFileAsString().contains (path);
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
    // The old file is removed first, so an invalid image leaves no stale screenshot from an
    // earlier run under that name.
    file.deleteFile();

    if (! image.isValid())
        return {};

    // The stream writes to the file and closes it when it goes out of scope at return.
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

    // XGetImage on the root window only succeeds for an area wholly inside it, so any overlap is
    // refused up front.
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
        // An RGB image has no alpha, so every pixel reads back opaque, which matches the
        // black-backed comparison above.
        result = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < area.getHeight(); ++y)
        {
            for (int x = 0; x < area.getWidth(); ++x)
            {
                // The pixel value is split as red in bits 16 to 23, green in 8 to 15 and blue in 0
                // to 7.
                const auto value = XGetPixel (grabbed, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                           (juce::uint8) ((value >> 8) & 0xff),
                                                           (juce::uint8) (value & 0xff)));
            }
        }

        // The XImage is freed only after every pixel has been copied out.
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

    // Its panels have looked at the processor once (their polls, the slowest
    // every 100 ms), and the screen shows what they then draw.
    if (! pumpTimerTicks (100) || ! pumpUntilShown (editor))
        return {};

    auto* peer = editor.getPeer();
    // Empty when the wait failed or the editor lost its peer meanwhile.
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

bool inputFocusIsIn (unsigned long window)
{
    if (! hasDisplay())
        return false;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (display, &focus, &revertTo);
    auto found = false;

    // Walks from the focused window up through its parents. The walk stops at None, at
    // PointerRoot, on a match, or once the parent is the root, so top-level windows are the last
    // ones checked.
    for (auto w = focus; w != 0 && w != PointerRoot && ! found;)
    {
        found = w == (Window) window;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        // The query failing means the window is gone, and the walk ends with what was found so
        // far.
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            break;

        if (children != nullptr)
            XFree (children);

        w = parent == root ? 0 : parent;
    }

    XCloseDisplay (display);
    return found;
}

bool sendKeyPress (unsigned long window, unsigned long keySym)
{
    if (! hasDisplay())
        return false;

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    // Zero-initialised, so time, coordinates and modifier state are all 0: a plain key with no
    // modifiers.
    XEvent sent {};
    sent.xkey.type = KeyPress;
    sent.xkey.display = display;
    sent.xkey.window = (Window) window;
    sent.xkey.root = DefaultRootWindow (display);
    // A keysym with no key on the current keyboard maps to 0. Nothing is then sent, and the call
    // returns false.
    sent.xkey.keycode = XKeysymToKeycode (display, (KeySym) keySym);
    sent.xkey.same_screen = True;
    // Propagate is True with KeyPressMask, so the server may pass the event on to an ancestor that
    // selects key presses.
    const auto ok = sent.xkey.keycode != 0 && XSendEvent (display, (Window) window, True, KeyPressMask, &sent) != 0;

    // Handled by the server (the event queued for the window's clients) once
    // the server has answered.
    XSync (display, False);
    XCloseDisplay (display);
    return ok;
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
    // Follows the processor's MIDI processor and source chain to the global app properties and
    // returns their user settings object.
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
    // Clearing first means a key that is not given is absent, rather than left over from a
    // previous test.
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
    // Each fixture starts as if the editor had never opened on this machine.
    clearWindowSettings (processor);
}

EditorFixture::~EditorFixture()
{
    closeEditor();
}

MorvixAudioProcessorEditor& EditorFixture::openEditor()
{
    // The editor the processor creates is owned by the unique_ptr. Opening again destroys the
    // previous editor first.
    editor.reset (dynamic_cast<MorvixAudioProcessorEditor*> (processor.createEditor()));
    return *editor;
}

void EditorFixture::closeEditor()
{
    editor.reset();
}

void EditorFixture::prepare (double sampleRate, int blockSize)
{
    // Kept so that block builds audio buffers of the size the processor was prepared for.
    preparedBlockSize = blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

juce::MidiBuffer EditorFixture::block (const std::vector<juce::MidiMessage>& input)
{
    juce::MidiBuffer midi;

    for (const auto& m : input)
        midi.addEvent (m, 0);

    // Two channels of silence, the block size taken from the last prepare call, or 512 before any.
    juce::AudioBuffer<float> audio (2, preparedBlockSize);
    audio.clear();
    processor.processBlock (audio, midi);
    // The processor replaces the buffer's contents with its own output, so the caller gets what
    // the block produced.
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
    // Records the URL with its parameters and reports it as opened, so nothing outside the test is
    // launched.
    lm::WebLinks::openUrl = [this] (const juce::URL& url)
    {
        opened.add (url.toString (true));
        return true;
    };
}

RecordedUrls::~RecordedUrls()
{
    // Restores whatever opener was installed before, even another recorder.
    lm::WebLinks::openUrl = previous;
}

std::set<int> openDescriptorNumbers()
{
    std::set<int> numbers;

    if (auto* dir = opendir ("/proc/self/fd"))
    {
        // Every entry other than "." and ".." is named by a descriptor number.
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                numbers.insert (std::atoi (entry->d_name));

        // Reading the directory keeps a descriptor of its own open; removing it leaves only the
        // descriptors open before the call.
        numbers.erase (dirfd (dir));
        closedir (dir);
    }

    return numbers;
}

} // namespace gui_support
