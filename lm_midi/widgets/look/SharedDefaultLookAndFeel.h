#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// The process-wide default look-and-feel, shared by the editors of every
// plug-in instance in the process. The framework resolves fonts, and draws
// windows that have no look-and-feel of their own, through the default; so an
// editor installs its own there, and when it closes, the default passes to the
// look-and-feel of an editor still open (the latest installed), or back to the
// framework's when none is. An editor whose look-and-feel is no longer the
// default (another was installed after it) leaves the default alone.
//
// Message thread only.
class SharedDefaultLookAndFeel
{
public:
    static void install (juce::LookAndFeel& lookAndFeel);
    static void uninstall (juce::LookAndFeel& lookAndFeel);

    // The look-and-feels installed and not yet uninstalled, oldest first.
    static int getNumInstalled();

private:
    static juce::Array<juce::WeakReference<juce::LookAndFeel>>& installed();
    static void makeDefault (juce::LookAndFeel* lookAndFeel);
};

} // namespace lm
