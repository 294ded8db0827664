/*
 * Builds the pad grid's two popup menus and carries out their answers. Both menus open
 * asynchronously through EditorPopups with a callback from makeMenuCallback. That callback counts
 * the open menus and, when a menu ends, passes the result on only if the grid still exists,
 * together with the pad captured when the menu opened. The note-map menu numbers its note items
 * upward from 1, so an answer minus one is the trigger note. The handlers change the engine under
 * a PadChange or the state lock, then reload the players and repaint.
 */
#include "../../../lm_midi.h"

// The pad grid's menus: the pad menu and the note-map menu, and what their
// answers do.

namespace lm
{

// The menus. Each closes with the editor; its answer reaches the grid only
// while it exists, and acts on the pad it was opened on.
juce::ModalComponentManager::Callback* GridKeyboardComponent::makeMenuCallback (std::function<void (GridKeyboardComponent&, int)> handle)
{
    juce::Component::SafePointer<GridKeyboardComponent> grid (this);
    // Incremented on open and decremented only when the answer arrives while the grid exists.
    ++menusOpen;

    // The SafePointer turns an answer that arrives after the grid is destroyed into a no-op, so
    // neither the counter nor the handler is touched.
    return new ModalManager ([grid, handle] (int result)
    {
        if (auto* owner = grid.getComponent())
        {
            --owner->menusOpen;
            handle (*owner, result);
        }
    });
}

void GridKeyboardComponent::addSubMapMenu (juce::String octave, int)
{
    // One member submenu is reused for every octave. PopupMenu::addSubMenu copies it, so clearing
    // it for the next octave leaves the earlier ones intact.
    octaveSubMenu.clear();

    for (const auto& name : noteNames)
        octaveSubMenu.addItem (++nextNoteMapItemId, name + octave, true, false);

    // The title uses the literal letters C and B rather than noteNames.
    noteMapMenu.addSubMenu ("C" + octave + " - " + "B" + octave, octaveSubMenu, true);
}

void GridKeyboardComponent::buildNoteMapMenu()
{
    noteMapMenu.clear();
    // Resetting the counter gives each rebuild the same ids, so the handler's result - 1 mapping
    // stays valid.
    nextNoteMapItemId = 0;

    for (const auto* octave : { "-2", "-1", "0", "1", "2", "3", "4", "5", "6", "7" })
        addSubMapMenu (octave, 0);

    noteMapMenu.addItem (mapToggleItemId, "enable/disable", true, false);
}

juce::PopupMenu GridKeyboardComponent::buildPadMenu (int pad)
{
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto& combined = *processor.midiProcessor->combinedSource;
    // Copy, Delete and Rename are enabled only on a pad that exists in the bank.
    const auto hasPad = combined.padBank.getPad (pad) != nullptr;

    juce::PopupMenu menu;
    menu.addItem (copyItem, "Copy", hasPad, false);
    // Paste is offered once a source pad is recorded in gridSourcePad.
    menu.addItem (pasteItem, "Paste", combined.gridSourcePad >= 0, false);
    menu.addItem (deleteItem, "Delete", hasPad, false);
    menu.addItem (renameItem, "Rename", hasPad, false);

    juce::PopupMenu record;
    record.addItem (recordInputItem, "Input", true, false);
    record.addItem (recordOutputItem, "Output", true, false);
    record.addItem (recordOffItem, "Off", true, false);
    menu.addSubMenu ("Record", record, true);

    menu.addItem (gatherFavouritesItem, "Clean/Reorder pad favs", true, false);
    return menu;
}

void GridKeyboardComponent::showPadMenu (int pad, juce::Point<int> at)
{
    // Kept as a member so the menu outlives this call while it is shown asynchronously.
    padMenu = buildPadMenu (pad);

    // A context menu: a press on another pad, or this one, while it is open
    // closes it and opens that pad's.
    EditorPopups::showMenuAsync (padMenu, *this, { at.x, at.y, 1, 1 }, makeMenuCallback ([pad] (GridKeyboardComponent& grid, int result)
    {
        grid.handlePadMenuResult (result, pad);
    }));
}

void GridKeyboardComponent::showNoteMapMenu (int pad)
{
    const auto cell = getCellArea (pad);
    // The same strip drawCell uses for the note: 0.75 h - 5 equals h - q - 5 with q = 0.25 h.
    const juce::Rectangle<float> mapArea (cell.getX() + 5.0f, cell.getY() + 0.75f * cell.getHeight() - 5.0f,
                                          36.0f, 0.25f * cell.getHeight());
    const auto label = mapArea.getSmallestIntegerContainer();

    // The pad's note is the menu's button: a press on it again closes the menu.
    EditorPopups::showMenuAsync (noteMapMenu, *this, label, makeMenuCallback ([pad] (GridKeyboardComponent& grid, int result)
    {
        grid.handleNoteMapMenuResult (result, pad);
    }), label);
}

void GridKeyboardComponent::handleNoteMapMenuResult (int result, int pad)
{
    // Zero or less means the menu was dismissed without a choice.
    if (result <= 0)
        return;

    {
        // The change object lives only in this block, so it has ended before the repaint below.
        const pad_grid::PadChange change (processor);
        auto& engine = *processor.midiProcessor;
        auto& combined = *engine.combinedSource;

        // A binding preset may hold fewer slots than there are pads: a pad
        // without a slot has no trigger note to set.
        if (auto* slot = combined.mapping.getSlot (pad))
        {
            if (result == mapToggleItemId)
            {
                // Toggling only flips the slot; the players are not reloaded for it.
                slot->enabled = ! slot->enabled;
            }
            else
            {
                // Item id minus one is the note, following the numbering in addSubMapMenu.
                slot->midiTrigger = result - 1;

                if (auto* source = sourceOf (pad))
                    source->needsSliceUpdate = true;

                engine.reloadPlayer (*engine.combinedSampler);
                engine.sendChangeMessage();
            }

            // Runs after either change so playback sees the new slot.
            combined.publishPlaybackLookup();
        }
    }

    repaint (getCellArea (pad).getSmallestIntegerContainer());
}

void GridKeyboardComponent::handlePadMenuResult (int result, int pad)
{
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;

    switch (result)
    {
        case copyItem:
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());

            // Copy stores the source pad and a pointer to its bank entry. The contents are read
            // from that pointer only when Paste runs.
            if (pad >= 0)
            {
                combined.gridSourcePad = pad;
                combined.copySource = combined.padBank.getPad (pad);
            }

            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case pasteItem:
        {
            const pad_grid::PadChange change (processor);

            // Paste writes only onto a pad that exists in the bank and only once something has
            // been copied.
            if (combined.copySource != nullptr && combined.padBank.getPad (pad) != nullptr)
                combined.padBank.copyReplace (pad, combined.copySource);

            engine.reloadGlobalAsYouWere();
            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case deleteItem:
        {
            const pad_grid::PadChange change (processor);
            emptyPad (pad);
            engine.reloadGlobalAsYouWere();
            engine.reloadPlayer (*engine.padSampler);
            break;
        }

        case renameItem:
            showRenameEditor (pad);
            break;

        case recordInputItem:
        case recordOutputItem:
        {
            const juce::ScopedLock stateGuard (processor.getStateLock());
            const auto input = result == recordInputItem;

            // Recording the input leaves the engine off, so the host's MIDI
            // passes through while it is captured.
            engine.engineEnabled = ! input;
            // The pad and the capture direction are set before the flag that arms the capture,
            // which drawCell reads together with capturePad.
            processor.capturePad = pad;
            processor.grabMidi.captureInput = input;
            processor.grabMidi.armed = true;
            break;
        }

        case recordOffItem:
        {
            const pad_grid::PadChange change (processor);
            engine.engineEnabled = true;
            processor.grabMidi.armed = false;

            // A capturePad below zero targets the combined source itself instead of a bank pad.
            auto* target = processor.capturePad >= 0 ? combined.padBank.getPad (processor.capturePad)
                                                     : static_cast<MidiSamplerSource*> (&combined);

            // The slice-update flag is raised only for the reload that follows and lowered again
            // afterwards.
            if (target != nullptr)
                target->needsSliceUpdate = true;

            engine.reloadGlobalAsYouWere();

            if (target != nullptr)
                target->needsSliceUpdate = false;

            break;
        }

        case gatherFavouritesItem:
        {
            const pad_grid::PadChange change (processor);
            juce::Array<int> favourites;

            // Pads missing from the bank are skipped; every other non-favourite pad up to rangeEnd
            // is emptied.
            for (int p = 0; p < rangeEnd; ++p)
            {
                auto* source = combined.padBank.getPad (p);

                if (source == nullptr)
                    continue;

                if (source->padFavEnabled != nullptr && source->padFavEnabled->getValue() >= 0.5f)
                    favourites.add (p);
                else
                    emptyPad (p);
            }

            // Favourites lie in ascending order and every other pad before
            // them is empty now, so moving each to the front keeps their order.
            for (int k = 0; k < favourites.size(); ++k)
            {
                // With favourites at 2 and 5, pads 2 and 0 swap first, then 5 and 1. gridSourcePad
                // ends on the last favourite's old index.
                combined.gridSourcePad = favourites[k];
                combined.padBank.exchangePads (favourites[k], k);
            }

            engine.reloadPlayer (*engine.padSampler);
            engine.reloadGlobalAsYouWere();
            break;
        }

        default:
            break;
    }

    repaint();
}

void GridKeyboardComponent::emptyPad (int pad)
{
    auto& engine = *processor.midiProcessor;

    if (engine.combinedSource->padBank.getPad (pad) == nullptr)
        return;

    // resetCurrentState works on the engine's current state, so the engine switches to the pad,
    // resets it and then goes back to the edited pad. Swapping the order would reset the edited
    // pad instead.
    const auto edited = editedPad();
    engine.setState (pad);
    engine.combinedSource->resetCurrentState();
    engine.setState (edited);
}

void GridKeyboardComponent::ModalManager::modalStateFinished (int result)
{
    // A manager built with no callback ignores the result.
    if (callback != nullptr)
        callback (result);
}

} // namespace lm
