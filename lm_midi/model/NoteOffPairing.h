#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace lm
{

// Pairs every note-on of a sequence with its note-off, giving exactly what
// juce::MidiMessageSequence::updateMatchedPairs gives (the same events in the
// same order, the same holders, the same partners) in time linear in the
// events. JUCE walks on from each note-on to its partner and inserts each
// missing note-off into the middle of the list on its own, so a file of a
// megabyte of note-ons that are never ended held the message thread for
// seconds, and one of 8 MiB for many minutes.
//
// The rule: for each note-on of velocity above 0, in order, its partner
// (noteOffObject) is the first later event of the same channel and note
// number that is a note-off (a note-on of velocity 0 is one), unless a note-on
// of that key comes first: then a note-off of that key is inserted just
// before that note-on, at its time stamp, as the partner. A note-on that no
// later event of its key follows has no partner. Other events keep theirs.
//
// Every place that pairs the notes of outside or large data pairs them here,
// and every MIDI file is parsed without JUCE's pairing and paired here
// (MidiFunctions::midiFileFromBytes).
class NoteOffPairing
{
public:
    static void pair (juce::MidiMessageSequence& sequence);

    // Each track of the file on its own, as juce::MidiFile::readFrom pairs
    // the tracks it reads when asked to match note-offs.
    static void pair (juce::MidiFile& file);
};

} // namespace lm
