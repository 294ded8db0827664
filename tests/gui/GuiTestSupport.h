#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "TestSupport.h"
#include "../../tools/PluginProbe.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace gui_support
{

// The message loop's waits of TestSupport.h, by the names the window tests
// use: a test waits for what it asserts, up to a ceiling only a hang reaches.
using testing_support::hangMilliseconds;

// Runs the message loop for a while (PluginProbe::runMessageLoopFor): only
// where nothing asserted depends on what runs meanwhile, or where the time
// itself is the condition (a menu ignores a release in its first quarter
// second).
inline void pump (int milliseconds) { PluginProbe::runMessageLoopFor (milliseconds); }

// Until the condition holds (testing_support::runMessagesUntil).
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = hangMilliseconds)
{
    return testing_support::runMessagesUntil (condition, timeoutMilliseconds);
}

// Until the messages posted before, and the X events sent to this process's
// windows before, have been handled (testing_support::runPostedMessages).
inline bool pumpPosted() { return testing_support::runPostedMessages(); }

// Until every timer of at most that period has called back that many more
// times (testing_support::runTimerTicks).
inline bool pumpTimerTicks (int periodMilliseconds, int ticks = 1)
{
    return testing_support::runTimerTicks (periodMilliseconds, ticks);
}

// Runs the message loop until the screen shows the window the component lies
// in as the window draws itself (its last repaint reached the X server), or
// the time is up.
bool pumpUntilShown (juce::Component& component);

// True when there is an X display to open real windows on (the test command
// runs the tests under Xvfb; without it only off-screen rendering is tested).
bool hasDisplay();

// Whether a shared library is still loaded in this process.
bool libraryIsMapped (const juce::String& path);

// Where the test run leaves its screenshots (build/.../tests/screenshots).
juce::File screenshotFolder();

// Writes an image as a PNG into the screenshot folder; returns the file.
juce::File saveScreenshot (const juce::Image& image, const juce::String& name);

// The pixels of an area of the X screen, as the display shows them. Invalid
// when there is no display or the area does not lie wholly on the screen.
juce::Image grabScreen (juce::Rectangle<int> area);

// Puts an editor on the screen at (20, 20) as a host would and waits until its
// panels have looked at the processor and the window shows them drawn;
// returns the window's area on the screen (empty when it has no window, or it
// never showed).
juce::Rectangle<int> showOnScreen (juce::Component& editor);

// The size of the X screen (empty without a display).
juce::Rectangle<int> screenArea();

// Whether the X server's input focus lies on the window or a window inside it.
bool inputFocusIsIn (unsigned long window);

// Sends a key press to a window from a connection of its own, as a plug-in
// passes a key on to its host (XSendEvent), and returns once the X server has
// queued it for the window's clients; false when it could not.
bool sendKeyPress (unsigned long window, unsigned long keySym);

// The numbers of the descriptors open in this process.
std::set<int> openDescriptorNumbers();

// Two colours equal within a tolerance per channel: images keep their pixels
// premultiplied, so a translucent colour reads back a little off.
bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 3);

// Two images of the same size whose pixels are all the same colour within a
// tolerance per channel.
bool samePixels (const juce::Image& a, const juce::Image& b, int tolerance);

// Where a text (or anything) was drawn: the box of the pixels that differ
// clearly between a render with it and one without, anti-aliased fringes left
// out. Empty when nothing differs.
juce::Rectangle<int> inkBetween (const juce::Image& with, const juce::Image& without);

// A component painted into an image of its size, with its children.
juce::Image render (juce::Component& component);

// A component on its own, given bounds and a look-and-feel, painted into an image.
juce::Image renderAlone (juce::Component& component, juce::Rectangle<int> bounds, juce::LookAndFeel& lookAndFeel);

// The settings of a processor's instance (each instance has its own object
// over the one per-user settings file).
juce::PropertiesFile& userSettings (lm::MorvixMixerProcessor& processor);

// Removes the window settings, as on a machine where the editor never opened.
void clearWindowSettings (lm::MorvixMixerProcessor& processor);

// Stores the window settings an earlier editor would have left; a negative
// height or an absent browser flag leaves that key out.
void setWindowSettings (lm::MorvixMixerProcessor& processor, int height, std::optional<bool> showBrowser);

// A plug-in instance with its window settings cleared, and its editor when asked.
class EditorFixture
{
public:
    EditorFixture();
    ~EditorFixture();

    MorvixAudioProcessorEditor& openEditor();
    void closeEditor();

    // The host's side: prepares the processor as a host does before it plays,
    // then plays blocks of the prepared size with their input at sample 0.
    void prepare (double sampleRate, int blockSize);
    juce::MidiBuffer block (const std::vector<juce::MidiMessage>& input = {});

    // What the engine's timer does within 66 ms, stepped by hand, then a block
    // that serves what the players were asked to flush.
    void settle();

    MorvixAudioProcessor processor;
    std::unique_ptr<MorvixAudioProcessorEditor> editor;

private:
    int preparedBlockSize = 512;
};

// Replaces the URL opener for its lifetime and records what would have opened.
class RecordedUrls
{
public:
    RecordedUrls();
    ~RecordedUrls();

    juce::StringArray opened;

private:
    std::function<bool (const juce::URL&)> previous;
};

// Finds the first child (at any depth) of a type that satisfies the test.
template <typename Type>
Type* findChild (juce::Component& root, std::function<bool (Type&)> test = nullptr)
{
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            if (test == nullptr || test (*typed))
                return typed;

        if (auto* found = findChild<Type> (*child, test))
            return found;
    }

    return nullptr;
}

} // namespace gui_support
