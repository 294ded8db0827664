/*
 * Builds the fixtures the browser tests share: a scratch folder tree written to disk, a wait on a
 * directory list's background scan, synthetic mouse events, and a row lookup in a scanned list.
 * RecordedDesktop swaps the desktop hooks for its own lifetime and puts the previous ones back.
 * The last two functions read the favourites model and the user settings.
 */
#include "BrowserTestSupport.h"

namespace browser_test
{

Tree::Tree (const juce::String& name)
    : root (testing_support::freshFolder ("browse-" + name))
{
    kit2 = root.getChildFile ("Kit 2");
    kit10 = root.getChildFile ("Kit 10");
    alpha = root.getChildFile ("alpha");
    // The names mix case and extension (b.MID, c.midi), and the tree also holds a folder named
    // like a MIDI file and a plain text file, so a listing has entries of both kinds.
    folderNamedMid = root.getChildFile ("folder.mid");

    for (const auto& folder : { kit2, kit10, alpha, folderNamedMid })
        folder.createDirectory();

    a = writeNoteFile (root.getChildFile ("a.mid"), 60);
    b = writeNoteFile (root.getChildFile ("b.MID"), 62);
    c = writeNoteFile (root.getChildFile ("c.midi"), 64);
    text = root.getChildFile ("notes.txt");
    text.replaceWithText ("not MIDI");
}

juce::File Tree::writeNoteFile (const juce::File& file, int note)
{
    return pad_test::writeMidi (file, pad_test::fileOf (4.0, { { note, 0.0, 1.0 } }));
}

void waitForScan (juce::DirectoryContentsList& list)
{
    // The scanning thread ends a scan by broadcasting a change, which is
    // delivered on the message thread: heard with the scan done, the list's
    // listeners have been told. A scan that ended before this was called has
    // posted its broadcast already.
    struct LastBroadcast : juce::ChangeListener
    {
        explicit LastBroadcast (juce::DirectoryContentsList& l) : list (l) { list.addChangeListener (this); }
        ~LastBroadcast() override { list.removeChangeListener (this); }

        // Latches: a broadcast sent while the list is still loading leaves heard false, and once
        // heard is true it stays true.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { heard = heard || ! list.isStillLoading(); }

        juce::DirectoryContentsList& list;
        bool heard = false;
    };

    LastBroadcast last (list);
    // A scan already finished sends no further broadcast, so the wait must not depend on hearing
    // one.
    last.heard = ! list.isStillLoading();
    gui_support::pumpUntil ([&] { return last.heard; });
    // Delivers what is already posted, such as the broadcast of a scan that ended before the call,
    // so the other listeners have run before this returns.
    gui_support::pumpPosted();
}

juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys modifiers, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The same time serves as event time and press time, the press position equals the event
    // position (in c's coordinates), c is both event and originating component, and orientation,
    // rotation and tilt are zero.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, modifiers,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, at, now, clicks, false);
}

int rowOf (juce::DirectoryContentsList& list, const juce::File& file)
{
    // Linear search; it also returns -1 while a scan has not yet listed the file.
    for (int i = 0; i < list.getNumFiles(); ++i)
        if (list.getFile (i) == file)
            return i;

    return -1;
}

// The current hooks are saved before they are replaced, so the destructor can restore them.
RecordedDesktop::RecordedDesktop()
    : previousReveal (lm::DesktopHooks::revealFile),
      previousDrag (lm::DesktopHooks::dragFilesOut),
      previousActive (lm::DesktopHooks::isHostActive)
{
    lm::DesktopHooks::revealFile = [this] (const juce::File& f) { revealed.add (f); };
    lm::DesktopHooks::dragFilesOut = [this] (const juce::StringArray& files, bool)
    {
        draggedOut.addArray (files);
        // Returning false means the hook took the files, and the framework then drags nothing out.
        return false;
    };
    // hostActive is read on each call, so a test may change it after construction.
    lm::DesktopHooks::isHostActive = [this] (juce::Component&) { return hostActive; };
}

RecordedDesktop::~RecordedDesktop()
{
    lm::DesktopHooks::revealFile = previousReveal;
    lm::DesktopHooks::dragFilesOut = previousDrag;
    lm::DesktopHooks::isHostActive = previousActive;
}

const lm::FavPath* entryFor (lm::MorvixMixerProcessor& processor, const juce::File& folder)
{
    // Exact string comparison of full paths; the result points into the model's list.
    for (const auto& e : processor.midiProcessor->combinedSource->midiDirectoryManager->favPathListModel->paths)
        if (e.absPath == folder.getFullPathName())
            return &e;

    return nullptr;
}

juce::String storedBrowsedFolder()
{
    lm::LMAppProperties properties;
    auto* settings = properties.getGlobalAppProperties().getUserSettings();
    // A null settings object gives an empty string.
    return settings != nullptr ? settings->getValue ("LastBrowsedMidiDirectory") : juce::String();
}

} // namespace browser_test
