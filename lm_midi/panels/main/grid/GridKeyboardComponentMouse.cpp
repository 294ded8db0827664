/*
 * Turns pointer events on the pad grid into note previews, icon actions, menus and pad drags. Each
 * pointer source has a slot in mouseOverCells and in mouseDownNotes, grown on demand, with -1
 * meaning empty. updateCellUnderMouse is the hub: on move, enter, exit and release it lets go of
 * that source's held note, and on a press it routes by zone and may send a note-on through
 * sendCellMidiMessage. sendCellMidiMessage updates the keyboard state and, while previewing, the
 * combined source's last input. mouseDown records gridSourcePad, mouseDrag starts drags, and
 * mouseUp swaps pads and clears the drag state.
 */
#include "../../../lm_midi.h"

// The pad grid's mouse: presses on pads and their icon zones, the previews
// they send through the keyboard state, and their release.

namespace lm
{

// The module is compiled as one unit: these names must not meet the helpers
// of other sources.
namespace pad_grid
{
    // Negative indexes are ignored, and gaps are filled with -1. With size 1 and index 3, three -1
    // entries are added and then index 3 is set.
    void setGrowing (juce::Array<int>& array, int index, int value)
    {
        if (index < 0)
            return;

        while (array.size() <= index)
            array.add (-1);

        array.set (index, value);
    }
} // namespace pad_grid

//==============================================================================
// The mouse. A press on a pad previews it through the keyboard state, or acts
// on the icon zone it hits; mouse-up releases the preview and gives the held
// pad back to the edited pad.
void GridKeyboardComponent::mouseMove (const juce::MouseEvent& e)
{
    // While a pad is being dragged, hovering neither refocuses nor releases the held preview.
    if (! isDraggingPad)
        updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseEnter (const juce::MouseEvent& e)
{
    updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseExit (const juce::MouseEvent& e)
{
    updateCellUnderMouse (e, e.getEventRelativeTo (this).position, false, e.source.getIndex());
}

void GridKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;

    externalDragStarted = false;
    const auto pad = xyToCell (position);

    // Only pads 0 to 127 that mouseDownOnKey accepts start a press; any other press clears the
    // source pad and the drag.
    if (juce::isPositiveAndBelow (pad, 128) && mouseDownOnKey (pad, e))
    {
        updateCellUnderMouse (e, position, true, e.source.getIndex());
        combined.gridSourcePad = pad;
    }
    else
    {
        isDraggingPad = false;
        combined.gridSourcePad = -1;
    }

    syncRenameLabel();
}

void GridKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    auto pad = -1;

    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        // The focused pad follows the pointer throughout the drag.
        setFocusedPad (xyToCell (position));

        // The pad went to other applications: this press is over for the grid.
        if (externalDragStarted)
            return;

        pad = cellUnderMouse;

        if (pad >= 0 && mouseDraggedToKey (pad, e))
            isDraggingPad = true;
    }

    // A press that began on the drag icon clears pressPlaysPad, so dragging from that icon hands
    // the pad out of the grid instead of moving it.
    if (! pressPlaysPad && zoneAt (pad, position) == Zone::dragIcon)
    {
        dragPadOut (pad);
        return;
    }

    const auto source = processor.midiProcessor->combinedSource->gridSourcePad;

    // A drag inside the grid needs the source pad recorded by mouseDown.
    if (source >= 0 && source <= 128 && pad >= 0)
        startPadDrag (pad, e);
}

void GridKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).position;
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;

    // Both samplers are flagged to flush on every release.
    engine.padSampler->flush = true;
    engine.combinedSampler->flush = true;

    updateCellUnderMouse (e, position, false, e.source.getIndex());

    const auto pad = xyToCell (position);
    const auto source = combined.gridSourcePad;

    // Pads are swapped only when a drag ends on a different pad.
    if (pad >= 0 && pad != source && isDraggingPad)
    {
        mouseUpOnKey (pad, e);

        if (source >= 0)
            exchangePadsAfterDrag (source, pad);
    }

    isDraggingPad = false;
    pageUpWhileDragging = false;
    pageDownWhileDragging = false;
    repaintCount = 0;
    // Previewing goes back to the edited pad, so later presses are judged as edits again by
    // getPlaySliceNoteNumber and sendCellMidiMessage.
    combined.previewedPadIndex = combined.stateIndex.load();
}

bool GridKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // No computer key is mapped to a pad.
    return keyPresses.contains (key);
}

bool GridKeyboardComponent::keyStateChanged (bool)
{
    syncRenameLabel();
    return false;
}

void GridKeyboardComponent::focusLost (FocusChangeType)
{
    // Every pointer's held note gets a note-off and every slot is cleared, so nothing keeps
    // sounding after focus leaves.
    for (int i = mouseDownNotes.size(); --i >= 0;)
    {
        const auto note = mouseDownNotes.getUnchecked (i);

        if (juce::isPositiveAndBelow (note, 128))
            keyboardState.noteOff (midiChannel, note, 0.0f);

        mouseDownNotes.set (i, -1);
    }

    // Clearing the hover slots makes the next move refocus its pad.
    for (int i = 0; i < mouseOverCells.size(); ++i)
        mouseOverCells.set (i, -1);
}

//==============================================================================
bool GridKeyboardComponent::isNoteHeldByAnotherSource (int note, int mouseSource) const
{
    // With two pointers on one note, only the last one to let go sends the note-off.
    for (int i = 0; i < mouseDownNotes.size(); ++i)
        if (i != mouseSource && mouseDownNotes.getUnchecked (i) == note)
            return true;

    return false;
}

void GridKeyboardComponent::updateCellUnderMouse (const juce::MouseEvent& e, juce::Point<float> position,
                                                  bool isDown, int mouseSource)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    // The pad comes from cellUnderMouse, not from the position; the position only picks the zone
    // and places the menu.
    const auto pad = cellUnderMouse;
    const auto key = getPlaySliceNoteNumber (pad);
    const auto held = mouseDownNotes[mouseSource];

    // Focus changes only when this pointer moves onto a different pad.
    if (pad >= 0 && mouseOverCells[mouseSource] != pad)
    {
        setFocusedPad (pad);
        pad_grid::setGrowing (mouseOverCells, mouseSource, pad);
    }

    const auto releaseHeld = [&]
    {
        if (! juce::isPositiveAndBelow (held, 128))
            return;

        pad_grid::setGrowing (mouseDownNotes, mouseSource, -1);

        // Clamps the channel to 1 to 16 and releases the note only if no other pointer holds it.
        if (! isNoteHeldByAnotherSource (held, mouseSource))
            sendCellMidiMessage (juce::MidiMessage::noteOff (juce::jlimit (1, 16, midiChannel), held, (juce::uint8) 0));
    };

    if (! isDown)
    {
        releaseHeld();
        return;
    }

    // The same note again from the same pointer: nothing new. A pad without
    // a playable note still has its zones.
    if (held >= 0 && held == key)
        return;

    // A right click or Ctrl-click opens the pad menu instead of playing.
    if (e.mods.isRightButtonDown() || e.mods.isCtrlDown())
    {
        showPadMenu (pad, position.roundToInt());
        return;
    }

    isDraggingPad = false;
    pressPlaysPad = true;
    combined.previewedPadIndex = pad;

    // Icon zones clear pressPlaysPad when they act, so the press makes no sound.
    switch (zoneAt (pad, position))
    {
        case Zone::dragIcon:     pressPlaysPad = false; break;
        case Zone::editIcon:     pressEditIcon (pad); break;
        case Zone::starIcon:     pressStarIcon (pad); break;
        case Zone::mappingArea:  showNoteMapMenu (pad); pressPlaysPad = false; break;
        case Zone::body:
        case Zone::none:         break;
    }

    repaintCount = 0;
    // Any note this pointer already held is released before the new one starts.
    releaseHeld();

    const auto note = getPlaySliceNoteNumber (pad);

    // Plays only a real press whose notes are both valid and not already held by any pointer.
    if (pressPlaysPad && juce::isPositiveAndBelow (key, 128) && juce::isPositiveAndBelow (note, 128)
        && ! mouseDownNotes.contains (note))
    {
        // Velocity from 0 to 1 becomes a byte: 0.8 × 127 = 101.6, rounded to 102.
        const auto velocityByte = (juce::uint8) juce::jlimit (0, 127, juce::roundToInt (velocity * 127.0f));
        sendCellMidiMessage (juce::MidiMessage::noteOn (juce::jlimit (1, 16, midiChannel), note, velocityByte));
        pad_grid::setGrowing (mouseDownNotes, mouseSource, note);
    }
}

int GridKeyboardComponent::getPlaySliceNoteNumber (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    const auto* slot = combined.mapping.getSlot (pad);
    auto note = slot != nullptr ? slot->midiTrigger : -1;

    // In pad mode the edited pad replays the note that chose its slice.
    const auto previewed = combined.previewedPadIndex.load();

    // Applies in pad mode only, and only while the preview is the edited state or none.
    if (! combined.isCombinedMode.load() && (previewed == -1 || previewed == combined.stateIndex.load()))
        if (auto* edited = combined.getCurrentSource())
            note = edited->lastInputOnMidiMessage.getNoteNumber();

    return note;
}

void GridKeyboardComponent::sendCellMidiMessage (juce::MidiMessage message)
{
    // Messages without a data byte, or with a data byte above 127, are dropped.
    if (message.getRawDataSize() < 2 || message.getRawData()[1] > 127)
        return;

    message.setTimeStamp (1.0);
    auto& combined = *processor.midiProcessor->combinedSource;
    const auto previewed = combined.previewedPadIndex.load();
    // The negation of the edited-pad test in getPlaySliceNoteNumber: combined mode, or a pad other
    // than the edited one.
    const auto preview = combined.isCombinedMode.load() || (previewed != -1 && previewed != combined.stateIndex.load());

    // The keyboard state gets the component's own velocity, not the message's.
    if (message.isNoteOn (false))
        keyboardState.noteOn (midiChannel, message.getNoteNumber(), velocity);
    else
        keyboardState.noteOff (midiChannel, message.getNoteNumber(), velocity);

    repaint();

    if (preview)
        combined.setLastInputMidiMessage (message);
}

void GridKeyboardComponent::pressEditIcon (int pad)
{
    auto& engine = *processor.midiProcessor;

    // Pressing the edited pad's icon again leaves edit mode: the combined player reloads and both
    // focus and state go to -1.
    if (pad == editedPad())
    {
        engine.reloadPlayer (*engine.combinedSampler);
        setFocusedPad (-1);
        engine.setState (-1);
    }
    else
    {
        setFocusedPad (pad);
        engine.setState (pad);
    }

    // The pad sampler reloads in both cases.
    engine.reloadPlayer (*engine.padSampler);
    pressPlaysPad = false;
    restartBursts();
}

void GridKeyboardComponent::pressStarIcon (int pad)
{
    if (auto* source = sourceOf (pad))
    {
        // On the edited pad this corner is the check mark; on other pads it is the favourite star.
        if (pad == editedPad())
        {
            // The check mark: the last note the pad received becomes its chosen note.
            source->lastInputOnMidiMessage.store (source->lastInputOnMidiMessageTemp.load());
            source->needsSliceUpdate = true;
        }
        else if (source->padFavEnabled != nullptr)
        {
            // Toggles the favourite between 0 and 1 and notifies the host, then repaints only this
            // cell.
            source->padFavEnabled->setValueNotifyingHost (source->padFavEnabled->getValue() < 0.5f ? 1.0f : 0.0f);
            repaint (getCellArea (pad).getSmallestIntegerContainer());
        }
    }

    pressPlaysPad = false;
}

} // namespace lm
