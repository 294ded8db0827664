/*
 * Shows the SLICE tab: boxes for the current source's slice parameters, plus the FREEZE, TO PADS
 * and REORDER buttons. Each box reads its parameter through a getter from currentSourceParameter,
 * which looks up the current source under the state lock on every call, so the boxes follow
 * whichever source is current. A 100 ms timer passes mode changes to resized, which switches
 * between the combined layout (tempo and transpose) and the pad layout (all six boxes), and it
 * mirrors the freeze parameter onto the FREEZE toggle. Both button actions change engine state
 * under the state lock and then reload the pad player.
 */
#include "../../lm_midi.h"

namespace lm
{

namespace slice_panel
{
    // The note a pad is given: channel 1, velocity 127.
    juce::MidiMessage selectingNote (int note)
    {
        // The uint8 cast selects the noteOn overload that takes a 0–127 velocity rather than the
        // float one.
        return juce::MidiMessage::noteOn (1, note, (juce::uint8) 127);
    }

    // The last pad the grid shows and the mapping binds.
    constexpr int lastGridPad = 119;
}

SlicePanel::SlicePanel (MorvixMixerProcessor& processorToUse)
    : processor (processorToUse),
      smallFrameImage (SkinImages::getPair (SkinRole::smallFrame)),
      smallMeshImage (SkinImages::getPair (SkinRole::smallMesh)),
      labelImage (SkinImages::getPair (SkinRole::label))
{
    addSliceComponents();

    freezeButton.setButtonText ("FREEZE");
    toPadsButton.setButtonText ("TO PADS");
    reorderButton.setButtonText ("REORDER");

    for (auto* button : { &freezeButton, &toPadsButton, &reorderButton })
    {
        button->addListener (this);
        // The buttons start hidden; resized shows only those that the current mode uses.
        addChildComponent (*button);
    }

    startTimer (100);
}

SlicePanel::~SlicePanel()
{
    for (auto* button : { &freezeButton, &toPadsButton, &reorderButton })
        button->removeListener (this);
}

ParameterValueBox::ParameterGetter SlicePanel::currentSourceParameter (std::shared_ptr<NonNormalisedParameterFloat> MidiSamplerSource::* member)
{
    // The getter captures this and the member pointer. It assigns the current source's parameter
    // to the slot, or resets the slot when no source is current, so a box never keeps a parameter
    // of an earlier source.
    return [this, member] (ParameterValueBox::ParameterSlot& slot)
    {
        const juce::ScopedLock stateGuard (processor.getStateLock());
        auto* source = processor.midiProcessor->combinedSource->getCurrentSource();

        if (source != nullptr)
            slot = source->*member;
        else
            slot.reset();
    };
}

void SlicePanel::addSliceComponents()
{
    bankBox = std::make_unique<ParameterIncDecBox> (processor, currentSourceParameter (&MidiSamplerSource::singleSliceBank), false);
    sizeBox = std::make_unique<ParameterIncDecBox> (processor, currentSourceParameter (&MidiSamplerSource::singleSliceSize), false);
    shiftBox = std::make_unique<ParameterIncDecBox> (processor, currentSourceParameter (&MidiSamplerSource::singleSliceShift), false);
    tempoBox = std::make_unique<ParameterIncDecBox> (processor, currentSourceParameter (&MidiSamplerSource::singleSliceTempo), false);
    loopBox = std::make_unique<ParameterIncDecBox> (processor, currentSourceParameter (&MidiSamplerSource::singleSliceLoopX), true);
    transposeBox = std::make_unique<ParameterIncDecSkipBox> (processor, currentSourceParameter (&MidiSamplerSource::singleTransposeSemitones));

    // All six boxes start hidden until resized places the ones the mode shows.
    for (juce::Component* box : { (juce::Component*) bankBox.get(), (juce::Component*) sizeBox.get(), (juce::Component*) shiftBox.get(),
                                  (juce::Component*) tempoBox.get(), (juce::Component*) loopBox.get(), (juce::Component*) transposeBox.get() })
        addChildComponent (*box);
}

void SlicePanel::paint (juce::Graphics&)
{
}

void SlicePanel::timerCallback()
{
    const auto globalMode = processor.midiProcessor->combinedSource->isCombinedMode.load();

    // resized lays out by lastGlobalMode, so the flag is updated before resized is called, and
    // only a change of mode triggers a new layout.
    if (globalMode != lastGlobalMode)
    {
        lastGlobalMode = globalMode;
        resized();
    }

    const juce::ScopedLock stateGuard (processor.getStateLock());

    if (auto* source = processor.midiProcessor->combinedSource->getCurrentSource())
        if (source->freezeModeEnabled != nullptr)
            freezeButton.setToggleState (ParameterButton::isOn (*source->freezeModeEnabled), juce::dontSendNotification);
}

void SlicePanel::resized()
{
    const auto large = GuiSize::isLarge (processor);
    const auto& frame = smallFrameImage.forSize (large);
    const auto& mesh = smallMeshImage.forSize (large);
    const auto none = juce::Colours::transparentBlack;

    for (auto* button : { &freezeButton, &toPadsButton, &reorderButton })
        button->setImages (false, false, true, frame, 1.0f, none, frame, 1.0f, none, mesh, 1.0f, none);

    const double m = large ? 17.0 : 13.655325;
    const double l = large ? 80.0 : 64.26035;
    const int boxHeight = large ? 100 : 90;
    const double b = labelImage.forSize (large).getWidth();
    // Large size: m 17 gives a gap of floor(17/3) = 5, and l 80 puts the button centres at y 40
    // and the boxes at y 80. Small size: a gap of 4, centres at y 32 and boxes at y 64.
    const double gap = std::floor (m / 3.0);
    const int buttonsCentreY = (int) std::floor (l / 2.0);

    const auto placeBox = [&] (juce::Component& box, double x)
    {
        box.setBounds ((int) x, (int) l, (int) b, boxHeight);
        box.setVisible (true);
    };

    const auto placeButtonOver = [&] (juce::Button& button, double boxX)
    {
        button.setSize (mesh.getWidth(), mesh.getHeight());
        // Centres the button horizontally on the box at boxX and vertically in the band above the
        // boxes.
        button.setCentrePosition ((int) (boxX + b / 2.0), buttonsCentreY);
        button.setVisible (true);
    };

    if (lastGlobalMode)
    {
        // Combined mode shows only tempo and transpose, with FREEZE over tempo, so the per-pad
        // boxes and TO PADS are hidden.
        for (juce::Component* hidden : { (juce::Component*) bankBox.get(), (juce::Component*) sizeBox.get(),
                                         (juce::Component*) shiftBox.get(), (juce::Component*) loopBox.get(),
                                         (juce::Component*) &toPadsButton })
            hidden->setVisible (false);

        placeBox (*tempoBox, m);
        placeButtonOver (freezeButton, m);
        placeBox (*transposeBox, m + b + gap);
        reorderButton.setVisible (true);   // shown, but never given a size
        return;
    }

    reorderButton.setVisible (false);
    double x = m;

    for (juce::Component* box : { (juce::Component*) bankBox.get(), (juce::Component*) sizeBox.get(), (juce::Component*) shiftBox.get(),
                                  (juce::Component*) tempoBox.get(), (juce::Component*) loopBox.get(), (juce::Component*) transposeBox.get() })
    {
        placeBox (*box, x);
        // In pad mode box k starts at m + k·(b + gap); TO PADS sits over the second box.
        x += b + gap;
    }

    placeButtonOver (freezeButton, m);
    placeButtonOver (toPadsButton, m + b + gap);
}

void SlicePanel::buttonClicked (juce::Button* button)
{
    if (button == &freezeButton)
        toggleFreeze();
    else if (button == &toPadsButton)
        spreadToPads();
}

void SlicePanel::toggleFreeze()
{
    auto& engine = *processor.midiProcessor;
    const juce::ScopedLock stateGuard (processor.getStateLock());
    auto* source = engine.combinedSource->getCurrentSource();

    if (source == nullptr || source->freezeModeEnabled == nullptr)
        return;

    auto& freeze = *source->freezeModeEnabled;
    // A value below 0.5 counts as off, so this writes the opposite of the current state.
    ParameterButton::write (freeze, freeze.getValue() < 0.5f);
    source->needsSliceUpdate = true;
    engine.reloadPlayer (*engine.padSampler);
    engine.sendChangeMessage();
}

void SlicePanel::spreadToPads()
{
    auto& engine = *processor.midiProcessor;
    auto& combined = *engine.combinedSource;
    const juce::ScopedLock stateGuard (processor.getStateLock());

    const auto edited = combined.stateIndex.load();
    auto* editedPad = combined.padBank.getPad (edited);

    // Returns without changes when no pad is edited (negative index) or the bank has no pad at
    // that index.
    if (edited < 0 || editedPad == nullptr)
        return;

    // The pads change under both players; they come back into play with the
    // reloads below, at the engine's next block.
    const MidiProcessor::OutOfPlay outOfPlay (engine);

    // The second byte of whatever message came last, 0 for a message without one.
    int note = editedPad->lastInputMidiMessage.getNoteNumber();

    // Every later pad up to 119 first becomes a copy of the edited pad. The inner loop then steps
    // that pad's note upward from the running value until its slice is not empty (emptiness is
    // checked after the note is set), and the next pad starts one note higher. Example: the edited
    // note is 60 and slice 60 holds notes, so the pad keeps 60. The next pad tries 61, which is
    // empty, then 62, which is not, so it keeps 62, and the pad after it starts at 63.
    for (int i = edited; i <= slice_panel::lastGridPad; ++i)
    {
        auto* pad = combined.padBank.getPad (i);

        if (pad == nullptr)
            continue;

        if (i != edited)
            combined.padBank.copyReplace (i, editedPad);

        if (note > 127)
            note = 0;

        for (;;)
        {
            pad->setLastInputMidiMessage (slice_panel::selectingNote (note));
            pad->needsSliceUpdate = true;
            pad->lastInputOnMidiMessage.store (pad->lastInputOnMidiMessageTemp.load());

            // Reaching 127 stops the search even if that slice is empty; 128 then makes the next
            // pad wrap to 0.
            if (note == 127)
            {
                note = 128;
                break;
            }

            const auto empty = pad->isSliceEmpty();
            ++note;

            if (! empty)
                break;
        }
    }

    // Both players are reloaded only after every pad has been rewritten.
    engine.reloadPlayer (*engine.padSampler);
    engine.reloadGlobalAsYouWere();
}

} // namespace lm
