#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lm
{

// The "i" of a settings row: a click opens a short explanation in a call-out
// box beside it. The call-out's size is worked out once, from the text's width
// in the display typeface at height 14: at most 300 wide, one line more than
// the text needs at that width. Message thread only.
class InfoButton : public juce::Button
{
public:
    explicit InfoButton (const juce::String& infoText);
    ~InfoButton() override;

    // What the call-out box shows: the text, centred, in the caption colour.
    class InfoWindow : public juce::Component
    {
    public:
        explicit InfoWindow (const juce::String& text);
        ~InfoWindow() override;

        void paint (juce::Graphics&) override;

        const juce::String text;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoWindow)
    };

    struct WindowSize
    {
        int width = 0, lineCount = 0;

        int height() const noexcept { return fontHeight * lineCount + 10; }
    };

    // The call-out's size for a text measured textWidth wide. A text of no
    // width (empty, or nothing but characters without advance) gets one line
    // of the minimum width rather than a division by zero.
    static WindowSize windowSizeFor (int textWidth) noexcept;

    // The text's width as the window lays it out, rounded.
    static int measure (const juce::String& text);

    // Opens the call-out (what a click does while none is open).
    void openInfoWindow();

    // The call-out this button opened, while it is open.
    juce::CallOutBox* getOpenInfoWindow() const noexcept;

    const juce::String infoText;
    const WindowSize windowSize;

    static constexpr int fontHeight = 14;
    static constexpr int maximumWindowWidth = 300;
    static constexpr int minimumWindowWidth = 20;
    static constexpr juce::uint32 brightColour = 0xcc89857e;
    static constexpr juce::uint32 dimColour = 0x6689857e;

protected:
    // A click while the call-out is open closes it.
    void mouseDown (const juce::MouseEvent&) override;
    void clicked() override;
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Component::SafePointer<juce::CallOutBox> infoWindow;
    bool pressFoundWindowOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};

} // namespace lm
