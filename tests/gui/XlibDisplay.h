#pragma once

// The Xlib display behind the `void*` that the tests' X11 helpers keep in
// their headers, which include no X11 header: X11's macros (None, KeyPress,
// Status, ...) clash with JUCE's names in every file that would see them.
#include <X11/Xlib.h>

namespace gui_support
{

inline Display* asDisplay (void* display) { return static_cast<Display*> (display); }

} // namespace gui_support
