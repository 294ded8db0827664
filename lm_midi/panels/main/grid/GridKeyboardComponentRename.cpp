#include "../../../lm_midi.h"

// The pad grid's in-cell rename editor, which the pad menu's "Rename" opens.

namespace lm
{

void GridKeyboardComponent::setUpRenameLabel()
{
    renameLabel.setEditable (false, false);
    renameLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    renameLabel.setColour (juce::Label::textColourId, juce::Colour (renameTextColour));
    renameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (renameTextColour));

    // The label hands the colours set on it to the editor it opens; the
    // look-and-feel's light selection and caret would vanish on the pad.
    renameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (renameSelectionColour));
    renameLabel.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (renameSelectedTextColour));
    renameLabel.setColour (juce::CaretComponent::caretColourId, juce::Colour (renameCaretColour));
    renameLabel.setJustificationType (juce::Justification::centred);
    renameLabel.onTextChange = [this] { applyRename(); };
    addChildComponent (renameLabel);
}

juce::Rectangle<int> GridKeyboardComponent::getRenameBounds (int pad) const
{
    const auto cell = getCellArea (pad);
    const auto name = getCellLabelArea (pad);
    const auto innerHeight = juce::jmax (0.0f, cell.getHeight() - 8.0f);
    const auto top = juce::roundToInt (cell.getY() + 4.0f + std::floor (innerHeight / 2.0f) - (float) iconSize);

    // JUCE's text editor centres its line in what its border (1 at the top
    // and bottom, 1 at the left and 3 at the right) and its indents (4 at the
    // left and the top, 2 kept free at the right) leave: across, in the middle
    // of its bounds; down, 2 px below their middle. So the editor is as wide
    // as the name's box and its middle lies 2 px above the name's: the typed
    // name lies where the cell drew it, in the same font.
    const auto height = juce::roundToInt (2.0f * (name.toFloat().getCentreY() - 2.0f - (float) top));
    return { name.getX(), top, name.getWidth(), juce::jmax (0, height) };
}

void GridKeyboardComponent::showRenameEditor (int pad)
{
    if (pad < 0 || sourceOf (pad) == nullptr)
        return;

    // A rename still open on another pad keeps what was typed there.
    renameLabel.hideEditor (false);

    renamePad = pad;
    renameLabel.setText (getCellText (pad), juce::dontSendNotification);
    renameLabel.setBounds (getRenameBounds (pad));
    renameLabel.setVisible (true);
    renameLabel.toFront (false);
    renameLabel.openEditor();

    // The name as large as the cell shows it, so that what fits there fits
    // in the editor, centred.
    if (auto* editor = renameLabel.getCurrentTextEditor())
        editor->applyFontToAllText (cellTextFont());

    repaint();
}

void GridKeyboardComponent::applyRename()
{
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());

        if (auto* source = processor.midiProcessor->combinedSource->padBank.getPad (renamePad))
            source->labelName = renameLabel.getText();
    }

    renameLabel.setVisible (false);
    processor.midiProcessor->sendChangeMessage();
    repaint();
}

void GridKeyboardComponent::syncRenameLabel()
{
    const auto editing = renameLabel.isBeingEdited();

    if (renameLabel.isVisible() != editing)
    {
        renameLabel.setVisible (editing);
        repaint();
    }
}

} // namespace lm
