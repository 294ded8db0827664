// The built VST 2 plug-in with its editor open in JUCE's own VST 2 host. On
// Linux an open editor makes the host's GUI thread the plug-in's message thread
// (the wrapper runs the plug-in's messages inside the host's idle calls, under
// the host's lock of that plug-in), so a host call from another thread that
// waited for the message thread would never return.
#include <gtest/gtest.h>

#include "VstHostFixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vst_host_editor_tests
{

using namespace corpus_pad;

namespace
{

using vst_host::builtPlugin;

class VstHostEditor : public vst_host::VstHostFixture
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "needs an X display (the test command runs one)";

        VstHostFixture::SetUp();
    }

    void TearDown() override
    {
        // Closed while its window is still on screen: the plug-in's own window
        // sits inside the host's, and taking the host's away first leaves the
        // plug-in asking the X server about a window that is gone.
        if (window != nullptr)
        {
            window.reset();
            testing_support::runPostedMessages();
        }

        VstHostFixture::TearDown();
    }

    // The host's window for the plug-in's editor, on screen: the host idles the
    // plug-in from its timer, and the plug-in's messages run inside those idles.
    void openEditor()
    {
        auto* editor = plugin().createEditorIfNeeded();
        ASSERT_NE (editor, nullptr);
        window.reset (editor);
        window->setVisible (true);
        window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        ASSERT_TRUE (hostIdles (3));
    }

    // JUCE's host idles the plug-in's editor from a timer of its window
    // (every 18 to 22 ms): runs the message loop until it has that many more
    // times.
    static bool hostIdles (int count)
    {
        return testing_support::runTimerTicks (22, count);
    }

    // Runs calls on a thread of their own while this thread keeps serving the
    // host's messages (and with them the plug-in's idles), as a host's GUI
    // thread does. A call that waits for the message thread hangs both threads
    // for good, so a watchdog ends the process after the time limit rather
    // than hang the test run.
    void runOnWorkerWhileIdling (std::function<void (std::atomic<int>&)> calls, int limitMs)
    {
        std::atomic<int> step { 0 };
        std::atomic<bool> finished { false };
        juce::WaitableEvent finishedEvent;

        // Stuck means one call that does not return, not a slow sequence: on a
        // busy machine under the sanitizers every call takes seconds.
        std::thread watchdog ([&]
        {
            for (auto before = step.load(); ! finishedEvent.wait (limitMs); before = step.load())
                if (step.load() == before)
                    break;

            if (finished.load())
                return;

            std::fprintf (stderr, "a host call from a worker thread did not return within %d ms (stuck after step %d)\n",
                          limitMs, step.load());
            std::fflush (stderr);
            std::_Exit (1);
        });

        std::thread worker ([&]
        {
            calls (step);
            finished = true;
        });

        while (! finished.load())
            PluginProbe::runMessageLoopFor (5);

        worker.join();
        finishedEvent.signal();
        watchdog.join();
    }

    std::unique_ptr<juce::Component> window;
};

TEST_F (VstHostEditor, chunksAndResumeFromAWorkerReturnWhileTheEditorIsOpen)
{
    const auto corpusFile = testing_support::corpusFolder().getChildFile ("mma/8beat1.mid");
    const auto given = chunkWithCorpusPad (corpusFile, 2.0f);

    // The state as the plug-in itself writes it, which it must give back
    // unchanged after a restore.
    PluginProbe::setChunk (plugin(), given.getData(), given.getSize());
    const auto written = PluginProbe::getChunk (plugin());
    const auto empty = [this]
    {
        auto other = PluginProbe::loadVst (builtPlugin, sampleRate, blockSize);
        auto chunk = PluginProbe::getChunk (*other.instance);
        other.instance->releaseResources();
        return chunk;
    }();

    ASSERT_NO_FATAL_FAILURE (openEditor());

    std::vector<juce::MemoryBlock> readBack;

    runOnWorkerWhileIdling ([&] (std::atomic<int>& step)
    {
        for (int round = 0; round < 3; ++round)
        {
            for (const auto* state : { &empty, &written })
            {
                PluginProbe::setChunk (plugin(), state->getData(), state->getSize());
                ++step;
                readBack.push_back (PluginProbe::getChunk (plugin()));
                ++step;
            }

            // A resume: JUCE's host sends it from prepareToPlay.
            plugin().releaseResources();
            plugin().prepareToPlay (sampleRate, blockSize);
            ++step;
        }
    }, 60000);

    ASSERT_EQ (readBack.size(), 6u);

    for (size_t i = 0; i < readBack.size(); ++i)
        EXPECT_EQ (readBack[i], i % 2 == 0 ? empty : written) << "read back after set " << i;

    // The editor is still served and the restored pad plays.
    ASSERT_TRUE (hostIdles (3));
    const auto output = play (plugin(), transport, 8 * blockSize,
                              { { blockSize, juce::MidiMessage::noteOn (1, 5, (juce::uint8) 100) } });
    EXPECT_FALSE (noteOnsOf (output).empty());
}

} // namespace

} // namespace vst_host_editor_tests
