// The test programs' X error handler: an X error is logged and counted, and
// the process goes on, as in a host.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <X11/Xlib.h>

namespace x_error_log_tests
{

namespace
{

TEST (XErrorLog, anXErrorIsCountedAndTheProcessGoesOn)
{
    if (! gui_support::hasDisplay())
        GTEST_SKIP() << "no X display";

    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const auto before = testing_support::xErrorsLogged();

    // No window has id 0: BadWindow, read back by the sync.
    XUnmapWindow (display, (Window) 0);
    XSync (display, False);
    EXPECT_EQ (testing_support::xErrorsLogged(), before + 1);

    XCloseDisplay (display);
}

} // namespace

} // namespace x_error_log_tests
