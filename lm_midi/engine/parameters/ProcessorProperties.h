#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "../players/SoundingNotes.h"

#include <atomic>

namespace lm
{

// The per-block context one engine shares with its two players.
//
// buffer, the three MIDI buffers, positionInfo and sampleRate are written and
// read on the audio thread. velocityMode and isCombinedMode are written by the
// engine's timer on the message thread and read by the players on the audio
// thread, so each is one atomic value; positionTempo carries the host tempo the
// other way, for the timer. soundingNotes belongs to the audio thread.
struct ProcessorProperties
{
    // A copy of the host's audio buffer; its sample count is the block length.
    juce::AudioBuffer<float> buffer;

    juce::MidiBuffer inputMidi;
    juce::MidiBuffer outputMidi;
    juce::MidiBuffer controllerMidi;

    juce::AudioPlayHead::CurrentPositionInfo positionInfo;
    double sampleRate = 44100.0;

    // 0: the velocity of the triggering input note; 1: the file note's own
    // velocity scaled by the triggering note's.
    std::atomic<int> velocityMode { 1 };
    std::atomic<bool> isCombinedMode { true };

    // The bpm of positionInfo, stored whole by whoever writes positionInfo, so
    // that the message thread never reads the structure while it is rewritten.
    std::atomic<double> positionTempo { 120.0 };

    // What the output of both players has sounding; every note event a player
    // sends goes into outputMidi through it.
    SoundingNotes soundingNotes;
};

} // namespace lm
