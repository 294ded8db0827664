// The browser's file list in the built plug-in's editor, in an Xlib host
// window (XlibEditorHost), with the real pointer and keyboard through XTest:
// the list clicked last takes every key it moves or acts with (Up, Down, Page
// Up, Page Down, Home, End, Return) and the host none of them; while the host
// has the input focus, those keys are the host's, also when the pointer
// rests over the list (the X server then sends them to the plug-in's window).
#include "HostedEditorFixture.h"
#include "StoredChunk.h"
#include "TestSupport.h"

#include <X11/keysym.h>

namespace hosted_file_list_keys_real_window_tests
{

using namespace gui_support;

namespace
{

// The MIDI file the plug-in's edited pad holds, as the state chunk tells it.
juce::File editedPadFile (XlibEditorHost& host)
{
    const StoredChunk chunk (PluginProbe::getChunk (host.plugin()));
    auto* pad = chunk.pad ((int) chunk.value ("stateIndex"));
    return pad != nullptr && pad->getStringAttribute ("singleMidiPath").isNotEmpty()
               ? juce::File (pad->getStringAttribute ("singleMidiPath"))
               : juce::File();
}

class HostedFileListKeysRealWindow : public HostedEditorFixture
{
protected:
    // A folder of a few MIDI files, all on the list's first page: Return on
    // one loads it into the edited pad, which the state chunk shows.
    juce::File browsedFolder() override
    {
        const auto folder = tree.root.getChildFile ("takes");
        folder.createDirectory();

        for (int i = 0; i < 6; ++i)
            browser_test::Tree::writeNoteFile (folder.getChildFile ("take-" + juce::String (i) + ".mid"), 60 + i);

        return folder;
    }
};

TEST_F (HostedFileListKeysRealWindow, theListClickedLastTakesEveryKeyItMovesOrActsWithAndTheHostNone)
{
    const struct
    {
        unsigned long key;
        int from;
        juce::KeyPress asJuce;
    } cases[] = {
        { XK_Down, 1, juce::KeyPress (juce::KeyPress::downKey) },
        { XK_Up, 2, juce::KeyPress (juce::KeyPress::upKey) },
        { XK_Page_Down, 1, juce::KeyPress (juce::KeyPress::pageDownKey) },
        { XK_Page_Up, 4, juce::KeyPress (juce::KeyPress::pageUpKey) },
        { XK_Home, 3, juce::KeyPress (juce::KeyPress::homeKey) },
        { XK_End, 1, juce::KeyPress (juce::KeyPress::endKey) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asJuce.getTextDescription());
        const auto expected = layout->fileListEntry (layout->fileListRowAfter (c.from, c.asJuce));
        ASSERT_NE (expected, layout->fileListEntry (c.from)) << "the key moves the list";
        const auto keys = hostKeyCount();

        host->click (layout->fileRow (layout->fileListEntry (c.from)));
        host->key (c.key);
        host->key (XK_Return);

        EXPECT_TRUE (host->idleUntil ([&] { return editedPadFile (*host) == expected; }))
            << "Return loaded " << editedPadFile (*host).getFileName() << ", not " << expected.getFileName();

        // A key the plug-in sent on as it read it has reached the host's
        // window within the idle calls after the last one was read.
        host->waitForIdles (3);
        EXPECT_EQ (hostKeyCount(), keys) << "the host received the list's keys";
    }
}

// A key reaches the plug-in's window while the pointer lies over it, also
// when the host's window has the input focus: the list takes keys only while
// they come from a click into the plug-in's window.
TEST_F (HostedFileListKeysRealWindow, whileTheHostHasTheFocusTheListsKeysAreTheHostsAlsoWithThePointerOverTheList)
{
    const auto row = layout->fileRow (layout->fileListEntry (1));
    host->click (row);
    host->clickHostStrip();
    ASSERT_TRUE (host->windowHasInputFocus());

    XPointer().moveTo (host->onScreen (row));
    host->key (XK_Down);
    host->key (XK_Return);

    for (auto key : { XK_Down, XK_Return })
    {
        EXPECT_TRUE (host->idleUntil ([&] { return host->windowKeyPresses (key) == 1; })) << "key " << key;

        for (const auto& k : host->windowKeys())
        {
            if (k.keySym == (unsigned long) key)
            {
                EXPECT_TRUE (k.synthetic) << "the key came through the plug-in's window";
            }
        }
    }

    EXPECT_EQ (editedPadFile (*host).getFullPathName(), juce::String()) << "the list acted on Return";
}

} // namespace

} // namespace hosted_file_list_keys_real_window_tests
