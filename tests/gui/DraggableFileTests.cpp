// The drag handle: which paths it drags, how it looks at rest, under the
// mouse and while its drag runs, and where it draws its icon and caption.
// Drags go through the window's peer, so that they start as from a real
// mouse; a display is needed for that.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "PeerMouse.h"
#include "TestSupport.h"

namespace draggable_file_tests
{

using namespace gui_support;

namespace
{

// A container that records the drags started on it instead of showing them
// to anybody, and hands files to other applications only through the hook.
class RecordingContainer : public juce::Component,
                           public juce::DragAndDropContainer
{
public:
    // The handle sits at (20, 10) and is 40 by 50, so the handle-local point (20, 25) is its
    // centre, and the container's point (150, 100) lies outside it.
    RecordingContainer()
    {
        setSize (200, 120);
        handle.setBounds (20, 10, 40, 50);
        handle.iconColour = juce::Colours::red;
        handle.shape.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        addAndMakeVisible (handle);
    }

    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details) override
    {
        started.add (details.description.toString());
        // The source is held by a weak reference; the raw pointer is taken here so the test can
        // compare it with the handle.
        startedFrom = details.sourceComponent.get();
    }

    lm::DraggableFile handle;
    juce::StringArray started;
    juce::Component* startedFrom = nullptr;
};

class DragHandle : public ::testing::Test
{
protected:
    DragHandle()
    {
        // A folder named after the running test, so each test writes its file in its own folder.
        folder = testing_support::freshFolder ("drag-handle-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        midi = folder.getChildFile ("pad.mid");
        // The content is not MIDI: validity depends only on an existing file, as the first table
        // shows.
        midi.replaceWithText ("not parsed here");
    }

    void requireDisplay()
    {
        if (! hasDisplay())
            GTEST_SKIP() << "drags need a window on an X display";
    }

    // Presses in the middle of the handle and drags a little way down.
    void dragFromHandle (RecordingContainer& container)
    {
        // Moves 20 pixels down, staying inside the handle's height of 50; pumpPosted then delivers
        // the messages the drag posted.
        mouse.drag (container.handle, { 20, 25 }, { 20, 45 });
        pumpPosted();
    }

    juce::File folder, midi;
    PeerMouse mouse;
};

// Resting icons are drawn at alpha 0xcc of their colour; red gives 0xccff0000, as in the colour
// table.
juce::Colour restingColour (juce::Colour iconColour) { return iconColour.withAlpha ((juce::uint8) 0xcc); }

// The colour of the icon's pixels in a picture of the handle.
juce::Colour iconPixel (lm::DraggableFile& handle)
{
    const auto image = render (handle);
    // With no caption the icon's 20-pixel square sits at (10, 15), so the centre pixel (20, 25)
    // falls inside it.
    return image.getPixelAt (handle.getWidth() / 2, handle.getHeight() / 2);
}

//==============================================================================
TEST_F (DragHandle, onlyAnExistingFileIsValidAndHandedOut)
{
    struct Case { const char* name; juce::StringArray files; bool valid; };
    const Case cases[] = {
        { "no paths", {}, false },
        { "an empty path", { "" }, false },
        { "a relative path", { "pad.mid" }, false },
        { "a folder", { folder.getFullPathName() }, false },
        { "a missing file", { folder.getChildFile ("gone.mid").getFullPathName() }, false },
        { "an existing file", { midi.getFullPathName() }, true },
        { "an existing file first of two", { midi.getFullPathName(), folder.getFullPathName() }, true },
    };

    for (const auto& c : cases)
    {
        // A fresh handle for each case, so no state carries over between rows.
        lm::DraggableFile handle;
        handle.files = c.files;

        EXPECT_EQ (handle.hasValidFile(), c.valid) << c.name;
        // The mixed case shows that only the first path is judged: a folder in second place still
        // leaves the handle valid, and only the file's path is handed out.
        EXPECT_EQ (handle.getFilesToHandOut(), c.valid ? juce::StringArray (midi.getFullPathName()) : juce::StringArray())
            << c.name << ": only the first path, and only when it names a file";
    }
}

TEST_F (DragHandle, theIconIsWhitesmokeAtItsOpacityOnlyUnderTheMouseWithAValidFile)
{
    struct Case { bool over; bool valid; float opacity; juce::uint32 colour; };
    // Off the handle or without a valid file the icon keeps its resting red, whatever the opacity.
    // Under the mouse with a valid file it is whitesmoke with alpha equal to the opacity clamped
    // to 0 to 1, times 255: 0.4 gives 102 (0x66), -2 gives 0, and 3 gives 0xff.
    const Case cases[] = {
        { false, false, 1.0f, 0xccff0000 },
        { false, true, 1.0f, 0xccff0000 },
        { true, false, 1.0f, 0xccff0000 },
        { true, true, 1.0f, 0xfff5f5f5 },
        { true, true, 0.4f, 0x66f5f5f5 },
        { true, true, 0.0f, 0x00f5f5f5 },
        { true, true, -2.0f, 0x00f5f5f5 },
        { true, true, 3.0f, 0xfff5f5f5 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (lm::DraggableFile::iconColourFor (juce::Colours::red, c.over, c.valid, c.opacity).getARGB(), c.colour)
            << "over " << c.over << ", valid " << c.valid << ", opacity " << c.opacity;
}

TEST_F (DragHandle, aValidFileIsDraggedAsItsPathFromTheHandleAndTheIconTurnsFaintWhitesmoke)
{
    requireDisplay();
    RecordingContainer container;
    DesktopWindow window (container);
    container.handle.files = { midi.getFullPathName(), "/second/is/not/dragged.mid" };

    dragFromHandle (container);
    // A fatal assert, because the checks that follow need the drag to have started.
    ASSERT_EQ (container.started, juce::StringArray (midi.getFullPathName()));
    EXPECT_EQ (container.startedFrom, &container.handle);

    // While dragged, the handle's opacity is 0.4, which the table maps to 0x66f5f5f5.
    EXPECT_FLOAT_EQ (container.handle.opacity, 0.4f);
    EXPECT_EQ (container.handle.getCurrentIconColour(), juce::Colour (0x66f5f5f5)) << "while the handle is dragged";
    EXPECT_TRUE (sameColour (iconPixel (container.handle), juce::Colour (0x66f5f5f5)));

    // A move over the handle with its valid file ends the faint look.
    mouse.release (container.handle, { 20, 45 });
    mouse.move (container.handle, { 21, 30 });
    EXPECT_FLOAT_EQ (container.handle.opacity, 1.0f);
}

TEST_F (DragHandle, leavingTheHandleEndsTheFaintLookButAMoveWithoutAValidFileDoesNot)
{
    requireDisplay();
    RecordingContainer container;
    DesktopWindow window (container);
    // Sets the faint look directly, as a finished drag would have left it, with no files assigned.
    container.handle.opacity = 0.4f;

    mouse.move (container.handle, { 20, 25 });
    mouse.move (container.handle, { 22, 27 });
    EXPECT_FLOAT_EQ (container.handle.opacity, 0.4f) << "no valid file: a move changes nothing";

    // (150, 100) is outside the handle's bounds, so this move takes the mouse off the handle.
    mouse.move (container, { 150, 100 });
    EXPECT_FLOAT_EQ (container.handle.opacity, 1.0f);
}

TEST_F (DragHandle, aFileDeletedAfterItsPathWasSetNeitherDragsNorHighlights)
{
    requireDisplay();
    RecordingContainer container;
    DesktopWindow window (container);
    container.handle.files = { midi.getFullPathName() };
    // The file is removed after its path was set, so validity must be checked when the mouse acts,
    // not when the path is assigned.
    ASSERT_TRUE (midi.deleteFile());

    mouse.press (container.handle, { 20, 25 });
    EXPECT_EQ (container.handle.getCurrentIconColour(), restingColour (juce::Colours::red)) << "pressed, not highlighted";

    // Drags in four steps (y = 26, 31, 36, 41), none of which may start a drag for a missing file.
    for (int y = 26; y <= 45; y += 5)
        mouse.dragTo (container.handle, { 20, y });

    EXPECT_TRUE (container.started.isEmpty());
    EXPECT_FLOAT_EQ (container.handle.opacity, 1.0f);
    EXPECT_TRUE (sameColour (iconPixel (container.handle), restingColour (juce::Colours::red)));
    mouse.release (container.handle, { 20, 45 });
}

TEST_F (DragHandle, aHandleOutsideAnyDragContainerDoesNotDrag)
{
    requireDisplay();
    lm::DraggableFile handle;
    handle.setSize (40, 50);
    handle.files = { midi.getFullPathName() };
    DesktopWindow window (handle);

    // The handle is the window's own content, with no drag container above it; an opacity still at
    // 1 afterwards shows no drag began.
    mouse.drag (handle, { 20, 25 }, { 20, 45 });
    mouse.release (handle, { 20, 45 });

    EXPECT_FLOAT_EQ (handle.opacity, 1.0f);
}

//==============================================================================
// The box of the pixels drawn in one colour.
juce::Rectangle<int> boxOf (const juce::Image& image, juce::Colour colour)
{
    juce::Rectangle<int> box;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (sameColour (image.getPixelAt (x, y), colour, 8))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });

    return box;
}

TEST_F (DragHandle, anIconWithoutCaptionIsCentredAndACaptionedOneSitsAtTheTop)
{
    struct Case { const char* name; juce::String text; juce::Rectangle<int> icon; };
    // A 40 x 50 handle: the icon's square has the side (int) (0.4 * 50) = 20.
    const Case cases[] = {
        { "no caption", {}, { 10, 15, 20, 20 } },
        { "a caption", "DRAG", { 10, 0, 20, 20 } },
    };

    for (const auto& c : cases)
    {
        lm::DraggableFile handle;
        handle.setSize (40, 50);
        handle.shape.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        handle.iconColour = juce::Colours::red;
        handle.textColour = juce::Colours::lime;
        handle.text = c.text;

        const auto image = render (handle);
        EXPECT_EQ (boxOf (image, restingColour (juce::Colours::red)), c.icon) << c.name;

        // Lime is used only for the caption, so its box is empty exactly when no text is drawn.
        const auto caption = boxOf (image, juce::Colours::lime);
        EXPECT_EQ (caption.isEmpty(), c.text.isEmpty()) << c.name;

        if (! caption.isEmpty())
        {
            EXPECT_GE (caption.getY(), 10) << "the caption is drawn below the icon's top";
        }
    }
}

TEST_F (DragHandle, anEmptyShapeDrawsNoIcon)
{
    lm::DraggableFile handle;
    handle.setSize (40, 50);
    // No shape is added, so the path stays empty.
    handle.iconColour = juce::Colours::red;

    EXPECT_TRUE (boxOf (render (handle), restingColour (juce::Colours::red)).isEmpty());
}

} // namespace

namespace
{

TEST (ExternalDrop, filesLeaveThePluginOnlyWhenTheHookLetsTheFrameworkDragThem)
{
    // The previous hook is saved and restored at the end; only non-fatal checks come in between,
    // so the restore is always reached.
    const auto previous = lm::DesktopHooks::dragFilesOut;
    juce::StringArray offered;
    bool letThrough = true;
    lm::DesktopHooks::dragFilesOut = [&] (const juce::StringArray& files, bool)
    {
        offered.addArray (files);
        return letThrough;
    };

    juce::StringArray files { "/a.mid" };
    // The hook returns true, so the list is left as it was for the framework to drag.
    lm::DesktopHooks::offerExternalDrop (files, false);
    EXPECT_EQ (files, juce::StringArray ("/a.mid")) << "let through: the framework drags them out";

    letThrough = false;
    // The hook returns false, so the list is cleared.
    lm::DesktopHooks::offerExternalDrop (files, false);
    EXPECT_TRUE (files.isEmpty()) << "taken by the hook: nothing left for the framework";

    offered.clear();
    // files is already empty from the call before, and the hook is not called for an empty list.
    lm::DesktopHooks::offerExternalDrop (files, false);
    EXPECT_TRUE (offered.isEmpty()) << "an empty list is not offered";

    lm::DesktopHooks::dragFilesOut = previous;
}

} // namespace

} // namespace draggable_file_tests
