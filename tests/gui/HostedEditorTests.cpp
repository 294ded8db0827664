// The built VST 2 plug-in's own editor, opened through JUCE's VST 2 host
// classes in a real X window, as a host opens it. The plug-in draws into an X
// window of its own inside the host's, so the picture is taken from the
// screen.
#include <gtest/gtest.h>

#include "../../tools/PluginProbe.h"
#include "GuiTestSupport.h"

using namespace gui_support;

namespace
{

TEST (HostedEditor, theBuiltPluginOpensItsWindowInAHostAtItsStoredSize)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display";

    auto loaded = PluginProbe::loadVst (juce::File (MORVIX_VST_PLUGIN_PATH), 48000.0, 256);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    ASSERT_TRUE (loaded.instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> hostWindow (loaded.instance->createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);

    hostWindow->setTopLeftPosition (40, 40);
    hostWindow->addToDesktop (0);
    hostWindow->setVisible (true);
    PluginProbe::runMessageLoopFor (800);

    // No window settings yet in this test's folders: the small window with the browser.
    EXPECT_EQ (hostWindow->getWidth(), 1086);
    EXPECT_EQ (hostWindow->getHeight(), 543);

    // Blocks keep running while the window is open.
    juce::MidiBuffer input;
    input.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    PluginProbe::runBlock (*loaded.instance, input, 256);
    PluginProbe::runMessageLoopFor (200);

    auto* peer = hostWindow->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto picture = grabScreen (peer->getBounds());
    ASSERT_TRUE (picture.isValid());
    std::cout << "screenshot: " << saveScreenshot (picture, "hosted-editor-1086x543").getFullPathName() << "\n";

    // The plug-in drew its dark window (the host side alone paints nothing
    // there): its "PANIC" orange is in the header's right part.
    bool orange = false;

    for (int y = 0; y < 16 && ! orange; ++y)
        for (int x = 1013; x < 1061 && ! orange; ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            orange = p.getRed() > 120 && p.getRed() > p.getGreen() * 2 && p.getBlue() < 60;
        }

    EXPECT_TRUE (orange) << "the plug-in's window is not on the screen";

    // Deleting the host's window component closes the plug-in's window while
    // the host's X window still holds it. (Taking the host's window off the
    // desktop first would destroy the X windows of both before the plug-in
    // is told, and the plug-in's own clean-up then meets a missing window.)
    hostWindow.reset();
    PluginProbe::runMessageLoopFor (100);
    loaded.instance->releaseResources();
    loaded.instance.reset();
}

} // namespace
