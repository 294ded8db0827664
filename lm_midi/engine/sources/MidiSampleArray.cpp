#include "../../lm_midi.h"

#include <set>

namespace lm
{

MidiSampleArray::MidiSampleArray (MidiMapping& mapping)
    : midiMapping (mapping)
{
    pads.ensureStorageAllocated (numPads);

    for (int i = 0; i < numPads; ++i)
        pads.add (new SingleMidiSamplerSource (midiMapping))->addChangeListener (this);
}

MidiSampleArray::~MidiSampleArray()
{
    for (auto* pad : pads)
        if (pad != nullptr)
            pad->removeChangeListener (this);

    midiStates.clear();
    pads.clear (true);
}

void MidiSampleArray::shareStateLock (juce::CriticalSection& lock) noexcept
{
    for (auto* pad : pads)
        pad->shareStateLock (lock);
}

void MidiSampleArray::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

//==============================================================================
void MidiSampleArray::applyMidiPath (int pad, juce::String path, std::shared_ptr<SingleMidiState> state)
{
    const auto key = chooseKey (path, state);
    auto entry = midiStates.find (key);

    if (entry == midiStates.end())
    {
        // A given state is cached as it is; only a path of our own is read.
        auto entered = (path.isEmpty() && state != nullptr) ? std::move (state) : loadState (key);
        entry = midiStates.emplace (key, std::move (entered)).first;
    }

    const auto shared = entry->second;
    auto* target = getPad (pad);

    if (target == nullptr)
        return;

    target->midiState = shared;
    target->labelName = target->getMidiFileName();
    target->needsSliceUpdate = true;
    target->updateMaxEndBeats();

    // A stored pad (empty path) keeps the selection its state restored.
    if (path.isNotEmpty())
        selectFirstNonEmptySlice (*target);

    target->sendChangeMessage();
    sendChangeMessage();
}

void MidiSampleArray::copyReplace (int to, MidiSamplerSource* from, bool)
{
    auto* target = getPad (to);

    if (from == nullptr || target == nullptr)
        return;

    from->toXmlElement (stateXml);
    setSliceWithXml (to, juce::XmlElement (stateXml));

    target->midiState = from->midiState;
    target->needsSliceUpdate = true;
    sendChangeMessage();
}

void MidiSampleArray::setSliceWithXml (int pad, juce::XmlElement element, bool)
{
    auto* target = getPad (pad);

    if (target == nullptr)
        return;

    stateXml = std::move (element);

    // The reader gives the pad a state of its own before filling it, so pads
    // that shared the previous state keep their file; the pad is then bound
    // to the cached state of its stored path, if there is one.
    target->fromXmlElement (&stateXml, false);
    const auto storedLabel = target->labelName;

    applyMidiPath (pad, {}, target->midiState);
    target->labelName = storedLabel;
}

void MidiSampleArray::purgeUnusedMidiStates()
{
    std::set<juce::String> usedPaths;

    for (auto* pad : pads)
        if (pad != nullptr)
            usedPaths.insert (pad->getMidiFilePath());

    for (auto entry = midiStates.begin(); entry != midiStates.end();)
    {
        if (usedPaths.count (entry->first) == 0)
            entry = midiStates.erase (entry);
        else
            ++entry;
    }

    sendChangeMessage();
}

bool MidiSampleArray::exchangePads (int a, int b)
{
    if (a == b || getPad (a) == nullptr || getPad (b) == nullptr)
        return false;

    pads.swap (a, b);
    sendChangeMessage();
    return true;
}

//==============================================================================
MidiSamplerSource* MidiSampleArray::getPad (int index) const noexcept
{
    return pads[index];
}

std::shared_ptr<SingleMidiState> MidiSampleArray::getCachedState (const juce::String& path) const
{
    const auto entry = midiStates.find (path);
    return entry != midiStates.end() ? entry->second : nullptr;
}

int MidiSampleArray::getNumCachedStates() const noexcept
{
    return (int) midiStates.size();
}

//==============================================================================
juce::String MidiSampleArray::chooseKey (const juce::String& path, const std::shared_ptr<SingleMidiState>& state)
{
    if (path.isNotEmpty())
        return path;

    return state != nullptr ? state->midiPath : juce::String();
}

std::shared_ptr<SingleMidiState> MidiSampleArray::loadState (const juce::String& path)
{
    auto state = std::make_shared<SingleMidiState>();
    state->midiPath = path;

    // A relative path would be resolved against whatever folder the host runs
    // in; it names no file we can identify, so it loads like a missing one.
    if (! juce::File::isAbsolutePath (path))
        return state;

    const juce::File file (path);

    if (! file.existsAsFile())
        return state;

    state->midiFile = MidiFileReader::read (file);

    int size = 0;
    state->midiBinaryDataString = MidiFunctions::binaryDataStringFromMidiFile (state->midiFile, size);
    state->midiBinaryDataSize = state->midiBinaryDataString.isNotEmpty() ? size : 0;

    // An empty result means no copy was written; the state is complete without one.
    state->tempMidiFile = MidiFunctions::midiToTempFile (ProductFolders::getTemporaryFolder(),
                                                         file.getFileNameWithoutExtension(), state->midiFile);

    state->reloadSourceNotes();
    return state;
}

void MidiSampleArray::selectFirstNonEmptySlice (MidiSamplerSource& pad)
{
    // Note numbers run from 0; when no slice holds a note, note 127 stays selected.
    for (int note = 0; note < 128; ++note)
    {
        const auto noteOn = juce::MidiMessage::noteOn (1, note, (juce::uint8) 100);

        pad.setLastInputMidiMessage (noteOn);
        pad.lastInputMidiMessage.store (noteOn);
        pad.lastInputOnMidiMessageTemp.store (noteOn);
        pad.lastInputOnMidiMessage.store (noteOn);
        pad.needsSliceUpdate = true;

        if (! pad.isSliceEmpty())
            return;
    }
}

} // namespace lm
