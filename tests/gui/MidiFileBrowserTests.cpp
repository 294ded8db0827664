// The MIDI file browser against the real engine: where it opens, loading a
// double-clicked file into the edited pad (and hearing it played in both
// modes), the file-name box's click, and the favourite folders it stores
// when it goes, for one instance and for two sharing the settings file.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "OversizedMidiFiles.h"

#include <unistd.h>

namespace midi_file_browser_tests
{

using namespace browser_test;

namespace
{

// Both values go to setRateAndBufferSizeDetails and prepareToPlay, and blockSize also sizes every
// stereo buffer that play() hands to processBlock.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Each test gets its own processor, tree and recorded desktop. The browser is declared last, so
// C++ destroys it before the processor it was built from.
class MidiBrowser : public ::testing::Test
{
protected:
    MidiBrowser()
    {
        gui_support::clearWindowSettings (processor);
    }

    lm::MidiProcessor& engine() { return *processor.midiProcessor; }
    lm::MultiMidiSamplerSource& combined() { return *engine().combinedSource; }
    juce::PropertiesFile& settings() { return gui_support::userSettings (processor); }

    // The new browser is built for the fixture's processor before any earlier one is released. It
    // is sized to 339 by 427 and left only after its directory list has scanned, so tests read the
    // listing of the folder it opened at.
    lm::MidiFileBrowser& open()
    {
        browser = std::make_unique<lm::MidiFileBrowser> (processor);
        browser->setSize (339, 427);
        waitForScan (*browser->directoryList);
        return *browser;
    }

    // setRoot starts a new scan. Waiting for it lets later double-clicks, row lookups and
    // selections see the folder's files.
    void show (const juce::File& folder)
    {
        browser->setRoot (folder);
        waitForScan (*browser->directoryList);
    }

    // Sends the list's double-click message for the file directly, with no mouse events, so the
    // browser reacts as it would to a real double-click on that row.
    void doubleClick (const juce::File& file)
    {
        browser->getFileList()->sendDoubleClickMessage (file);
    }

    // The host's side: blocks of MIDI through the processor.
    void prepare()
    {
        // The rate and block size are set on the processor before prepareToPlay, and both calls
        // must run before any play().
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    // What the engine's timer does within 66 ms, then one block for the
    // flush that a selection asks for.
    void settle()
    {
        engine().updateSampler();
        engine().updateSampler();
        play ({});
    }

    // The note numbers the engine starts in a block with a key pressed at its start.
    std::vector<int> notesPlayedFor (int key)
    {
        // The two updates let a file that was just loaded take its place before the key is
        // pressed: channel 1, velocity 100, at sample 0. For example, pad 0 holding tree.a in pad
        // mode with key 1 gives {60}. The release block and a trailing empty block leave no note
        // sounding for the next call.
        engine().updateSampler();
        engine().updateSampler();
        juce::MidiBuffer input;
        input.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        auto notes = play (input);

        juce::MidiBuffer release;
        release.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        play (release);
        play ({});
        return notes;
    }

    // The buffer is taken by value because processBlock rewrites it. The notes returned are the
    // note-ons left in the buffer afterwards, so they are what the processor puts out, not the key
    // that was sent in. The audio is cleared first and then thrown away.
    std::vector<int> play (juce::MidiBuffer midi)
    {
        juce::AudioBuffer<float> audio (2, blockSize);
        audio.clear();
        processor.processBlock (audio, midi);

        std::vector<int> notes;

        for (const auto event : midi)
            if (event.getMessage().isNoteOn())
                notes.push_back (event.getMessage().getNoteNumber());

        return notes;
    }

    // setState picks the pad to edit (tests pass -1 for combined mode), and reloadGlobalAsYouWere
    // follows it here, unlike the bare setState(-1) calls elsewhere.
    void editPad (int pad)
    {
        engine().setState (pad);
        engine().reloadGlobalAsYouWere();
    }

    // Reads the path stored in the combined source's pad bank. The combined-mode test expects it
    // to be empty for a pad that has never had a file.
    juce::String padPath (int pad) { return combined().padBank.getPad (pad)->getMidiFilePath(); }

    const NoVolumes noVolumes;
    const Tree tree { pad_test::currentTestName() };
    MorvixAudioProcessor processor;
    RecordedDesktop desktop;
    std::unique_ptr<lm::MidiFileBrowser> browser;
};

//==============================================================================
TEST_F (MidiBrowser, opensAtTheStoredLastFolderOnlyWhenItIsAFolderAndStoresWhereItOpened)
{
    // The Factory MIDI folder under the app's MIDI directory is the fallback in every case but
    // one. Asserting that it exists keeps those cases from passing on a missing folder.
    const auto factory = lm::LMAppProperties::getLMMIDIDirectory().getChildFile ("Factory MIDI");
    ASSERT_TRUE (factory.isDirectory());

    // An empty optional means the key is removed and not set again. This differs from the "empty"
    // case, which stores an empty string.
    struct Case { const char* name; std::optional<juce::String> stored; juce::File opens; };
    const Case cases[] = {
        { "nothing stored", {}, factory },
        { "an existing folder", tree.kit2.getFullPathName(), tree.kit2 },
        { "a missing path", tree.root.getChildFile ("gone").getFullPathName(), factory },
        { "a file", tree.a.getFullPathName(), factory },
        { "a relative path", juce::String ("alpha"), factory },
        { "empty", juce::String(), factory },
    };

    for (const auto& c : cases)
    {
        // Removing the key first keeps the value the previous case's browser wrote back from
        // leaking into this one.
        settings().removeValue ("LastBrowsedMidiDirectory");

        if (c.stored.has_value())
            settings().setValue ("LastBrowsedMidiDirectory", *c.stored);

        open();
        EXPECT_EQ (browser->getRoot(), c.opens) << c.name;
        EXPECT_EQ (browser->directoryList->getDirectory(), c.opens) << c.name;
        // The folder the browser opened at is written back even when it is the fallback, so after
        // any case the stored value matches the root.
        EXPECT_EQ (settings().getValue ("LastBrowsedMidiDirectory"), c.opens.getFullPathName()) << c.name;
        EXPECT_TRUE (browser->nameLabel.getText().isEmpty());
        // Each case needs a new instance, because the stored value is read when open() builds the
        // browser.
        browser.reset();
    }
}

TEST_F (MidiBrowser, everyFolderShownIsStoredAsTheLastFolderAndRecordedInTheFavourites)
{
    open();
    // The favourites model belongs to the combined source's directory manager, not to the browser,
    // so it outlives browser.reset() in later tests.
    auto& model = *combined().midiDirectoryManager->favPathListModel;

    show (tree.kit2);
    EXPECT_EQ (settings().getValue ("LastBrowsedMidiDirectory"), tree.kit2.getFullPathName());
    ASSERT_NE (entryFor (processor, tree.kit2), nullptr);
    EXPECT_EQ (model.current.absPath, tree.kit2.getFullPathName());

    // A favourite stays one, loses its default flag and does not become current.
    model.setFav (tree.alpha.getFullPathName(), true, true);
    show (tree.alpha);
    EXPECT_TRUE (entryFor (processor, tree.alpha)->isFav);
    EXPECT_FALSE (entryFor (processor, tree.alpha)->isDefault);
    EXPECT_EQ (model.current.absPath, tree.kit2.getFullPathName());

    // The stored last folder is on disk at once.
    juce::StringPairArray stored (false);
    // The settings file is read from disk, not through the PropertiesFile in memory. The check
    // therefore passes only if showing alpha saved the file straight away. Stored::values is the
    // result that says values were read.
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (
        combined().appProperties->getGlobalAppProperties().getSettingsFile(), stored),
        lm::SettingsFileAccess::Stored::values);
    EXPECT_EQ (stored["LastBrowsedMidiDirectory"], tree.alpha.getFullPathName());
}

//==============================================================================
TEST_F (MidiBrowser, aDoubleClickInPadModeLoadsTheEditedPadAndBothPlayersPlayTheNewNotes)
{
    // Order: the processor is prepared, pad 0 is made the edited pad and the engine is settled
    // before the browser opens, so the pad's player exists when the file arrives.
    prepare();
    editPad (0);
    settle();
    open();
    show (tree.root);

    // In pad mode key 1 plays the edited pad's file. tree.a gives note 60 and tree.c gives 64, as
    // traced by the two notesPlayedFor calls.
    doubleClick (tree.a);

    EXPECT_EQ (padPath (0), tree.a.getFullPathName());
    EXPECT_FALSE (engine().arePlayersOutOfPlay());
    EXPECT_TRUE (engine().padSampler->active.load()) << "the edited pad's player is back in play";
    EXPECT_EQ (notesPlayedFor (1), std::vector<int> ({ 60 }));

    // Another file replaces it.
    doubleClick (tree.c);
    EXPECT_EQ (notesPlayedFor (1), std::vector<int> ({ 64 }));

    // Back in combined mode (no reload on the way), the pad's trigger note
    // plays the new MIDI too.
    engine().setState (-1);
    settle();
    EXPECT_EQ (notesPlayedFor (0), std::vector<int> ({ 64 }));

    // The name box changes only on the timer, so the test calls timerCallback itself after each
    // change of mode. The box shows the file's name without its folder.
    browser->timerCallback();
    EXPECT_EQ (browser->nameBox->getText(), "Edit a pad to load a MIDI file");
    editPad (0);
    browser->timerCallback();
    EXPECT_EQ (browser->nameBox->getText(), "c.midi");
}

TEST_F (MidiBrowser, aDoubleClickedSymbolicLinkLoadsItsTarget)
{
    // No prepare() here: loading a path into the pad is checked without the processor being
    // prepared.
    editPad (5);
    open();
    const auto link = tree.kit2.getChildFile ("link.mid");
    // The relative target "../b.MID" is resolved from the link's folder, kit2. The pad must store
    // the target's full path, not the link's.
    ASSERT_EQ (::symlink ("../b.MID", link.getFullPathName().toRawUTF8()), 0);
    show (tree.kit2);

    doubleClick (link);
    EXPECT_EQ (padPath (5), tree.b.getFullPathName());
}

TEST_F (MidiBrowser, aDoubleClickInCombinedModeChangesNothing)
{
    prepare();
    engine().setState (-1);
    settle();
    open();
    show (tree.root);

    // The count of cached states and the combined player's flag are taken before the double-click,
    // so any read or pause that the click causes shows up as a change.
    const auto cached = combined().padBank.getNumCachedStates();
    const auto combinedActive = engine().combinedSampler->active.load();
    ASSERT_TRUE (combinedActive);

    doubleClick (tree.a);

    // ASSERT stops at the first pad that took a path and names it.
    for (int pad = 0; pad < lm::MidiSampleArray::numPads; ++pad)
        ASSERT_TRUE (padPath (pad).isEmpty()) << "pad " << pad;

    EXPECT_EQ (combined().padBank.getNumCachedStates(), cached) << "the file was read";
    EXPECT_EQ (combined().padBank.getCachedState (tree.a.getFullPathName()), nullptr);
    EXPECT_TRUE (engine().combinedSampler->active.load()) << "a player was taken out of play";
    EXPECT_TRUE (combined().isCombinedMode.load());
}

// A file far larger than a MIDI file may be (64 GiB, sparse) loads as a file
// that is no MIDI file does: the pad names it and plays nothing, with no
// prompt, and not a byte of it is read; before, the double-click held the
// window for seconds while JUCE read 200 MiB of it.
TEST_F (MidiBrowser, aDoubleClickOnAFileOverTheLimitLoadsItUnreadAsAFileThatIsNoMidi)
{
    prepare();
    editPad (0);
    settle();
    open();

    // junk.mid is plain text under the limit, so it is read and rejected. It sits beside the
    // oversized file so both go through the same loop.
    const auto junk = tree.kit10.getChildFile ("junk.mid");
    ASSERT_TRUE (junk.replaceWithText ("not MIDI"));
    const auto huge = oversized_midi::huge (tree.kit10.getChildFile ("huge.mid"), pad_test::fileOf (4.0, { { 66, 0.0, 1.0 } }));
    show (tree.kit10);
    ASSERT_GE (rowOf (*browser->directoryList, huge), 0) << "the browser lists the file";

    // The watch starts after the folder has been listed, so the directory scan's own access to the
    // files is not counted as a read.
    oversized_midi::ReadWatch watch (tree.kit10);

    for (const auto& file : { junk, huge })
    {
        SCOPED_TRACE (file.getFileName());
        // Each round first loads tree.a and checks for note 60. An empty result after loading the
        // file then proves the earlier MIDI was replaced, not kept.
        doubleClick (tree.a);
        ASSERT_EQ (notesPlayedFor (1), std::vector<int> ({ 60 }));

        doubleClick (file);
        EXPECT_EQ (padPath (0), file.getFullPathName());
        EXPECT_TRUE (notesPlayedFor (1).empty());
        EXPECT_FALSE (engine().arePlayersOutOfPlay());
        browser->timerCallback();
        EXPECT_EQ (browser->nameBox->getText(), file.getFileName());
    }

    const auto read = watch.namesRead();
    // junk.mid being read once shows that the watch sees reads at all, which gives the zero for
    // huge.mid its meaning.
    EXPECT_EQ (read.count ("junk.mid"), 1u) << "the watch saw no read";
    EXPECT_EQ (read.count ("huge.mid"), 0u) << "the file over the limit was read";
}

//==============================================================================
TEST_F (MidiBrowser, aClickInTheNameBoxShowsTheEditedPadsFileInItsFolder)
{
    // Pad 3's file is placed in kit2 while the browser shows the root, so a click that works has
    // to move the browser to another folder.
    const auto inKit = Tree::writeNoteFile (tree.kit2.getChildFile ("x.mid"), 67);
    combined().padBank.applyMidiPath (3, inKit.getFullPathName(), nullptr);
    editPad (3);
    open();
    show (tree.root);

    // The event is placed 5 px inside the name box but is delivered to the browser's own
    // mouseDown, which decides what the press was on.
    browser->mouseDown (eventAt (*browser->nameBox, { 5.0f, 5.0f }));

    EXPECT_EQ (browser->getRoot(), tree.kit2);
    EXPECT_EQ (browser->nameBox->getText(), "x.mid");
    // Moving the root starts a new scan. The selection is only checked once that scan ends.
    waitForScan (*browser->directoryList);
    ASSERT_EQ (browser->getFileList()->getNumSelectedFiles(), 1);
    EXPECT_EQ (browser->getFileList()->getSelectedFile (0), inKit);

    // Presses elsewhere do nothing.
    show (tree.root);
    // A press at (5, 5) on the browser itself, not on the name box.
    browser->mouseDown (eventAt (*browser, { 5.0f, 5.0f }));
    EXPECT_EQ (browser->getRoot(), tree.root);
}

TEST_F (MidiBrowser, aClickInTheNameBoxWithNoFileBehindTheCurrentSourceDoesNothing)
{
    const auto vanishing = Tree::writeNoteFile (tree.kit2.getChildFile ("x.mid"), 67);
    combined().padBank.applyMidiPath (3, vanishing.getFullPathName(), nullptr);
    open();
    show (tree.root);

    // The cases run in this order on one browser. The last one edits pad 3 and then deletes its
    // file, so the pad keeps a path with no file behind it. Pad 3 already has a path in the first
    // case too, but combined mode ignores it.
    for (const auto& [name, prepareCase] : { std::pair<const char*, std::function<void()>> { "combined mode", [&] { engine().setState (-1); } },
                                             { "an empty pad", [&] { editPad (7); } },
                                             { "a pad whose file went", [&] { editPad (3); vanishing.deleteFile(); } } })
    {
        prepareCase();
        browser->mouseDown (eventAt (*browser->nameBox, { 5.0f, 5.0f }));
        EXPECT_EQ (browser->getRoot(), tree.root) << name;
    }
}

//==============================================================================
TEST_F (MidiBrowser, theFavouritesStoredWhenTheBrowserGoesAreReadByTheNextInstance)
{
    open();
    auto& model = *combined().midiDirectoryManager->favPathListModel;
    // kit10 is starred, and showing alpha then makes alpha a recent entry without a star.
    model.setFav (tree.kit10.getFullPathName(), true, false);
    show (tree.alpha);
    // Destroying the browser is what stores the favourites checked below.
    browser.reset();

    juce::StringPairArray stored (false);
    ASSERT_EQ (lm::SettingsFileAccess::readStoredValues (
        combined().appProperties->getGlobalAppProperties().getSettingsFile(), stored),
        lm::SettingsFileAccess::Stored::values);
    // The favourites are kept under one key as a single line of text that starts with the
    // FavMidiDirectory tag.
    const auto text = stored["FavMidiDirectory"];
    EXPECT_TRUE (text.startsWith ("<FavMidiDirectory>")) << text;
    EXPECT_FALSE (text.containsChar ('\n'));

    // A new processor reads the settings file when it is built, so its entries show what the next
    // instance would load.
    MorvixAudioProcessor next;
    const auto* kit = entryFor (next, tree.kit10);
    ASSERT_NE (kit, nullptr);
    EXPECT_TRUE (kit->isFav);
    ASSERT_NE (entryFor (next, tree.alpha), nullptr) << "the folder last shown, a recent entry";
    EXPECT_FALSE (entryFor (next, tree.alpha)->isFav);
}

// An instance that opens while the settings file cannot be read knows no
// last folder, and its browser opens at the default one: the browser's own
// choice, which the first save that reads the file again must not write over
// the user's last folder. The user's stars stay too.
TEST_F (MidiBrowser, theDefaultFolderShownWhileTheSettingsCouldNotBeReadNeverReplacesTheUsersLastFolder)
{
    const auto factory = lm::LMAppProperties::getLMMIDIDirectory().getChildFile ("Factory MIDI");
    open();
    combined().midiDirectoryManager->favPathListModel->setFav (tree.alpha.getFullPathName(), true, false);
    show (tree.kit2);
    browser.reset();
    // kit2 is the user's last folder that the rest of the test must keep.
    ASSERT_EQ (storedBrowsedFolder(), tree.kit2.getFullPathName());

    std::unique_ptr<MorvixAudioProcessor> later;
    std::unique_ptr<lm::MidiFileBrowser> laterBrowser;

    {
        // The file is unreadable only inside this block. Both the later processor and its browser
        // are built while it cannot be read.
        const testing_support::ScopedUnreadableFile unreadable (combined().appProperties->getGlobalAppProperties().getSettingsFile(),
                                                                testing_support::ScopedUnreadableFile::Way::noPermission);
        ASSERT_TRUE (unreadable.isInEffect());
        later = std::make_unique<MorvixAudioProcessor>();
        laterBrowser = std::make_unique<lm::MidiFileBrowser> (*later);
        EXPECT_EQ (laterBrowser->getRoot(), factory);
    }

    // Readable again: the browser goes, storing its favourites, and a setting is saved.
    laterBrowser.reset();
    auto& laterSettings = *later->midiProcessor->combinedSource->appProperties;
    laterSettings.setGUIMainPanelSize (1352, 676);
    ASSERT_TRUE (laterSettings.getGlobalAppProperties().saveIfNeeded());

    EXPECT_EQ (storedBrowsedFolder(), tree.kit2.getFullPathName()) << "the default folder replaced the user's last folder";

    MorvixAudioProcessor next;
    ASSERT_NE (entryFor (next, tree.alpha), nullptr);
    EXPECT_TRUE (entryFor (next, tree.alpha)->isFav);
    // Finding the panel height in the file shows that the save happened, so the kept folder is not
    // the result of a save that never ran.
    EXPECT_EQ (gui_support::userSettings (next).getValue ("GUIMainPanelHeight"), "676");
}

TEST_F (MidiBrowser, twoInstancesBrowsersKeepEachOthersStarsAndTheLastFolderShownByEither)
{
    // Both processors use the same settings file. Each browser stars a different folder, and the
    // other browser shows the root last.
    MorvixAudioProcessor other;
    open();
    auto otherBrowser = std::make_unique<lm::MidiFileBrowser> (other);

    combined().midiDirectoryManager->favPathListModel->setFav (tree.alpha.getFullPathName(), true, false);
    show (tree.kit2);
    other.midiProcessor->combinedSource->midiDirectoryManager->favPathListModel->setFav (tree.kit10.getFullPathName(), true, false);
    otherBrowser->setRoot (tree.root);

    // This browser goes first and the other one second. The star from the first must survive the
    // second writing its own list.
    browser.reset();
    otherBrowser.reset();

    MorvixAudioProcessor next;
    ASSERT_NE (entryFor (next, tree.alpha), nullptr);
    EXPECT_TRUE (entryFor (next, tree.alpha)->isFav) << "the instance that went last undid the other's star";
    ASSERT_NE (entryFor (next, tree.kit10), nullptr);
    EXPECT_TRUE (entryFor (next, tree.kit10)->isFav);
    EXPECT_EQ (gui_support::userSettings (next).getValue ("LastBrowsedMidiDirectory"), tree.root.getFullPathName());
}

TEST_F (MidiBrowser, closingAndReopeningTheEditorKeepsTheFavouritesAndTheFolder)
{
    open();
    combined().midiDirectoryManager->favPathListModel->setFav (tree.kit2.getFullPathName(), true, false);
    show (tree.kit10);
    // A new browser for the same processor has to reopen at kit10 and still find kit2 starred.
    browser.reset();

    open();
    EXPECT_EQ (browser->getRoot(), tree.kit10);
    EXPECT_TRUE (entryFor (processor, tree.kit2)->isFav);
}

} // namespace

} // namespace midi_file_browser_tests
