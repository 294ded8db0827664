// The built plug-in's browser, in an Xlib host window (XlibEditorHost),
// while the user moves between the host and another application: it rescans
// its folder when the host comes back to the foreground (files may have
// changed meanwhile), and not when the host leaves it.
#include "HostedEditorFixture.h"
#include "TestSupport.h"

#include <sys/inotify.h>

namespace hosted_foreground_real_window_tests
{

using namespace gui_support;

namespace
{

class HostedForegroundRealWindow : public HostedEditorFixture
{
protected:
    // Scans of the browsed folder (openings of the folder itself) since the
    // count began.
    int scans()
    {
        for (const auto& e : openings->take())
            if ((e.mask & IN_ISDIR) != 0 && e.name.empty())
                ++count;

        return count;
    }

    std::unique_ptr<testing_support::FolderEvents> openings;
    int count = 0;
};

TEST_F (HostedForegroundRealWindow, theBrowserRescansWhenTheHostComesBackToTheForegroundNotWhenItLeaves)
{
    XlibHostWindow otherApplication (1300, 900, 200, 100, 20);
    otherApplication.setProcessId (1);

    // The user works in the host to begin with.
    host->clickHostStrip();
    openings = std::make_unique<testing_support::FolderEvents> (tree.root, IN_OPEN);
    ASSERT_TRUE (openings->isWatching());
    host->waitForIdles (20);
    const auto settled = scans();

    otherApplication.takeInputFocus();
    host->waitForIdles (20);
    EXPECT_EQ (scans(), settled) << "the browser rescanned when the host left the foreground";

    host->clickHostStrip();
    EXPECT_TRUE (host->idleUntil ([&] { return scans() == settled + 1; })) << "no rescan when the host came back";
    host->waitForIdles (20);
    EXPECT_EQ (scans(), settled + 1);
}

} // namespace

} // namespace hosted_foreground_real_window_tests
