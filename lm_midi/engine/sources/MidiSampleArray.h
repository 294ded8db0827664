#pragma once

#include <juce_events/juce_events.h>

#include "MidiMapping.h"
#include "MidiSamplerSource.h"
#include "SingleMidiState.h"

#include <map>
#include <memory>

namespace lm
{

// The pad bank: the 128 pad sources and a cache of loaded MIDI files keyed by
// path, so that pads loaded from one file share one SingleMidiState.
//
// Message thread only, with no lock of its own: each public operation is one
// call that rebinds pads and the cache, and the engine takes the players out of
// play around it as a whole.
class MidiSampleArray : public juce::ChangeBroadcaster,
                        public juce::ChangeListener
{
public:
    static constexpr int numPads = 128;

    explicit MidiSampleArray (MidiMapping& mapping);
    ~MidiSampleArray() override;

    // Every pad takes the given lock as its state lock.
    void shareStateLock (juce::CriticalSection& lock) noexcept;

    // A pad changed: re-broadcast.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Binds the file state of `path` (or, with an empty path, the given state,
    // cached under its own path) to the pad, reading the file only when the
    // cache does not hold the path yet. With a non-empty path the pad's first
    // note whose slice holds a note is selected. An index outside the bank
    // binds nothing, but the state is still cached.
    void applyMidiPath (int pad, juce::String path, std::shared_ptr<SingleMidiState> state);

    // Makes pad `to` a copy of `from` (settings and label) sharing its file state.
    void copyReplace (int to, MidiSamplerSource* from, bool = false);

    // Applies a pad's stored "State" element, binds the pad to the cached state
    // of its stored path, and keeps the stored label.
    void setSliceWithXml (int pad, juce::XmlElement element, bool = false);

    // Drops the cached states whose path (compared exactly) no pad uses.
    void purgeUnusedMidiStates();

    // Pads a and b exchange their places, each taking its label, MIDI and
    // settings along; the objects stay alive. False (and nothing changes) when
    // either index lies outside the bank or both are the same. The blocks read
    // the pad order only from the combined source's published lookup, so the
    // caller republishes it (reloadGlobalAsYouWere does) for them to follow.
    bool exchangePads (int a, int b);

    // The pad at the index, or nullptr outside the bank.
    MidiSamplerSource* getPad (int index) const noexcept;

    // The cached state of a path (compared exactly), or nullptr.
    std::shared_ptr<SingleMidiState> getCachedState (const juce::String& path) const;
    int getNumCachedStates() const noexcept;

private:
    juce::XmlElement stateXml { "State" };

public:
    juce::OwnedArray<MidiSamplerSource> pads;

private:
    MidiMapping& midiMapping;
    std::map<juce::String, std::shared_ptr<SingleMidiState>> midiStates;

    static juce::String chooseKey (const juce::String& path, const std::shared_ptr<SingleMidiState>& state);
    static std::shared_ptr<SingleMidiState> loadState (const juce::String& path);
    static void selectFirstNonEmptySlice (MidiSamplerSource& pad);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSampleArray)
};

} // namespace lm
