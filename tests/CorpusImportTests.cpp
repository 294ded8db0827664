/*
 * Imports each MIDI file of the test corpus into an lm::IndexedNoteSequence and checks it against
 * JUCE's own reading of the file. expectConsistentClip holds what every import must keep: note
 * count, length, bucket count, sorted signatures, numbered tracks, note ranges, 1024-tick stamps
 * and each note's bucket. Other tests load known files for exact values and check that an
 * unreadable file empties a clip that was full before.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

#include <vector>

namespace corpus_import_tests
{

namespace
{

juce::MidiFile readCorpusFile (const juce::File& f)
{
    juce::MemoryBlock bytes;
    f.loadFileAsData (bytes);
    return testing_support::parseMidi (bytes.getData(), bytes.getSize());
}

lm::IndexedNoteSequence importCorpusFile (const juce::String& relativePath)
{
    lm::IndexedNoteSequence indexed;
    // A fresh sequence each call, so nothing from an earlier import carries over.
    indexed.fromMidiFile (readCorpusFile (testing_support::corpusFolder().getChildFile (relativePath)));
    return indexed;
}

// The notes the file holds by JUCE's own reading: sounding note-ons with a matched note-off.
int matchedNoteOns (const juce::MidiFile& file)
{
    // Counts over all tracks; a note-on JUCE left without a paired note-off is not counted.
    int count = 0;
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
            if (holder->message.isNoteOn() && holder->noteOffObject != nullptr)
                ++count;
    return count;
}

bool sortedByStamp (const juce::Array<juce::MidiMessage>& list)
{
    // Equal stamps count as sorted; only a strict decrease fails.
    for (int i = 1; i < list.size(); ++i)
        if (list[i].getTimeStamp() < list[i - 1].getTimeStamp())
            return false;
    return true;
}

void expectConsistentClip (const lm::IndexedNoteSequence& indexed, const juce::MidiFile& file)
{
    const auto& p = *indexed.sequence.properties;

    // A non-positive time format (SMPTE timing in JUCE) must import no notes; otherwise each
    // matched note-on becomes one note.
    EXPECT_EQ (indexed.sequence.notes.size(), file.getTimeFormat() > 0 ? matchedNoteOns (file) : 0);
    EXPECT_GE (p.lengthBeats, 0.0);
    // Ten buckets beyond those the length needs: 4 beats in buckets of 0.125 gives 32 + 10 = 42.
    EXPECT_EQ (indexed.buckets.size(), (int) std::ceil (p.lengthBeats / indexed.bucketBeats) + 10);
    EXPECT_TRUE (sortedByStamp (p.keySignatures));
    EXPECT_TRUE (sortedByStamp (p.timeSignatures));

    for (int i = 0; i < p.tracks.size(); ++i)
        EXPECT_EQ (p.tracks[i].index, i);

    for (int i = 0; i < indexed.sequence.notes.size(); ++i)
    {
        const auto& n = indexed.sequence.notes.getReference (i);
        // A start at or after 0 keeps the bucket computed below from being negative.
        EXPECT_GE (n.startBeats, 0.0);
        EXPECT_LE (n.startBeats, n.endBeats);
        EXPECT_LE (n.endBeats, p.lengthBeats);
        EXPECT_TRUE (n.channel >= 1 && n.channel <= 16);
        EXPECT_TRUE (juce::isPositiveAndBelow (n.noteNumber, 128));
        // Stamps are clip ticks at 1024 per beat, compared exactly: a note at beat 1.5 stamps
        // 1536.
        EXPECT_EQ (n.noteOn.message.getTimeStamp(), n.startBeats * 1024.0);
        EXPECT_EQ (n.noteOff.message.getTimeStamp(), n.endBeats * 1024.0);

        // ASSERT stops here, so an out-of-range track index is never used to read p.tracks.
        ASSERT_TRUE (juce::isPositiveAndBelow (n.filterProperties->trackIndex, p.tracks.size()));
        EXPECT_EQ (n.filterProperties->trackName, p.tracks[n.filterProperties->trackIndex].name);

        // A note's bucket is its start over bucketBeats, rounded down: 1.3 in buckets of 0.125 is
        // bucket 10.
        const auto bucket = (int) std::floor (n.startBeats / indexed.bucketBeats);
        EXPECT_TRUE (indexed.buckets[bucket].contains (i));
    }
}

std::vector<std::pair<int, int>> signaturesOf (const lm::MidiProperties& p)
{
    std::vector<std::pair<int, int>> result;
    for (const auto& m : p.timeSignatures)
    {
        int numerator = 0, denominator = 0;
        m.getTimeSignatureInfo (numerator, denominator);
        result.push_back ({ numerator, denominator });
    }
    return result;
}

} // namespace

TEST (CorpusImportTest, EveryCorpusFileImportsIntoAConsistentClip)
{
    const auto files = testing_support::corpusFolder().findChildFiles (juce::File::findFiles, true, "*.mid");
    // Requiring over 90 files makes a missing corpus folder fail instead of passing with nothing
    // checked.
    ASSERT_GT (files.size(), 90);

    for (const auto& f : files)
    {
        SCOPED_TRACE (f.getFileName().toStdString());
        const auto file = readCorpusFile (f);

        lm::IndexedNoteSequence indexed;
        indexed.fromMidiFile (file);
        expectConsistentClip (indexed, file);

        // A copy re-indexes at eighth beats and must agree with the file too.
        lm::IndexedNoteSequence copy (indexed);
        expectConsistentClip (copy, file);
    }
}

TEST (CorpusImportTest, UnreadableCorpusFilesGiveAnEmptyClip)
{
    for (const auto* name : { "test-empty-file.mid", "test-not-a-midi-file.mid", "test-2-tracks-type-0.mid",
                              "test-corrupt-file-missing-byte.mid", "test-non-midi-track.mid" })
    {
        SCOPED_TRACE (name);
        // A full clip is loaded first, so the test shows a failed import clears earlier content
        // rather than just starting empty.
        auto indexed = importCorpusFile ("jazz-soft/test-c-major-scale.mid");
        ASSERT_FALSE (indexed.sequence.notes.isEmpty());

        indexed.fromMidiFile (readCorpusFile (testing_support::corpusFolder().getChildFile ("jazz-soft").getChildFile (name)));

        const auto& p = *indexed.sequence.properties;
        EXPECT_TRUE (indexed.sequence.notes.isEmpty());
        EXPECT_TRUE (p.tracks.isEmpty());
        EXPECT_TRUE (p.keySignatures.isEmpty());
        EXPECT_TRUE (p.timeSignatures.isEmpty());
        EXPECT_EQ (p.lengthBeats, 0.0);
        // Length 0 still leaves the ten spare buckets.
        EXPECT_EQ (indexed.buckets.size(), 10);
    }
}

TEST (CorpusImportTest, TrailingByteAfterTheLastTrackKeepsTheTrack)
{
    const auto indexed = importCorpusFile ("jazz-soft/test-corrupt-file-extra-byte.mid");
    // The stray byte after the last track does not drop it: its 8 notes and its name survive.
    EXPECT_EQ (indexed.sequence.notes.size(), 8);
    ASSERT_EQ (indexed.sequence.properties->tracks.size(), 1);
    EXPECT_EQ (indexed.sequence.properties->tracks[0].name, "Corrupt File: Extra Byte");
}

TEST (CorpusImportTest, SignatureChangesOfRealFilesArePlacedInClipBeats)
{
    const auto pldemo = importCorpusFile ("mma/pldemo.mid");
    const auto& p = *pldemo.sequence.properties;
    // This file stores 192 ticks per quarter; its change to 6/8 is read at clip beat 1, with 4/4
    // before it.
    EXPECT_EQ (p.fileTicksPerQuarterNote, 192);
    EXPECT_EQ (p.getTimeSigAtBeats (0.0), std::make_pair (4, 4));
    EXPECT_EQ (p.getTimeSigAtBeats (1.0), std::make_pair (6, 8));
    EXPECT_EQ (p.getKeySigFromMidiMessage (p.keySignatures[0]).isEmpty(), false);

    const auto tracks = importCorpusFile ("midifile-ts/tracks.mid");
    const auto signatures = signaturesOf (*tracks.sequence.properties);
    // Neither order nor count is checked, only that each of 1/4, 4/4 and 6/4 occurs.
    for (const auto& expected : { std::make_pair (1, 4), std::make_pair (4, 4), std::make_pair (6, 4) })
        EXPECT_NE (std::find (signatures.begin(), signatures.end(), expected), signatures.end());
}

TEST (CorpusImportTest, FormatZeroFileIsOneNumberedTrack)
{
    const auto drum = importCorpusFile ("mma/drum.mid");
    // A format 0 file's one track is named "Track 1" and keeps all 18 notes.
    EXPECT_EQ (drum.sequence.properties->fileTicksPerQuarterNote, 384);
    ASSERT_EQ (drum.sequence.properties->tracks.size(), 1);
    EXPECT_EQ (drum.sequence.properties->tracks[0].name, "Track 1");
    EXPECT_EQ (drum.sequence.notes.size(), 18);
}

} // namespace corpus_import_tests
