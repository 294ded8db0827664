#include "IndexedNoteSequence.h"

#include "MessageSequenceBuilder.h"

namespace lm
{

namespace
{

constexpr int clipTicksPerQuarterNote = 1024;

// File ticks to clip ticks, truncated toward zero. Done in integers so that
// note positions, signature stamps and the clip length all agree to the tick,
// which the floating-point forms tick * (1024 / F) and tick * 1024 / F do not.
juce::int64 toClipTicks (double fileStamp, short fileTicksPerQuarterNote)
{
    // 2^52 ticks keeps the product with 1024 well inside 64 bits; readFrom
    // never gets near it.
    constexpr double limit = 4503599627370496.0;

    if (std::isnan (fileStamp))
        return 0;

    const auto tick = (juce::int64) juce::jlimit (-limit, limit, std::trunc (fileStamp));
    return tick * clipTicksPerQuarterNote / (juce::int64) fileTicksPerQuarterNote;
}

double toClipBeats (double fileStamp, short fileTicksPerQuarterNote)
{
    return (double) toClipTicks (fileStamp, fileTicksPerQuarterNote) / (double) clipTicksPerQuarterNote;
}

bool isKeySignature (const juce::MidiMessage& m)
{
    return m.isKeySignatureMetaEvent();
}

bool isTimeSignature (const juce::MidiMessage& m)
{
    return m.getRawDataSize() >= 2 && m.isTimeSignatureMetaEvent();
}

// The gathered signature events, stamped in clip ticks.
juce::Array<juce::MidiMessage> inClipTicks (const juce::MidiMessageSequence& gathered,
                                            short fileTicksPerQuarterNote)
{
    juce::Array<juce::MidiMessage> result;
    result.ensureStorageAllocated (gathered.getNumEvents());

    for (const auto* holder : gathered)
    {
        auto message = holder->message;
        message.setTimeStamp ((double) toClipTicks (message.getTimeStamp(), fileTicksPerQuarterNote));
        result.add (message);
    }

    return result;
}

double clipLengthOf (const juce::MidiFile& file, short fileTicksPerQuarterNote)
{
    double lastStamp = 0.0;

    for (int t = 0; t < file.getNumTracks(); ++t)
        if (const auto* track = file.getTrack (t); track->getNumEvents() > 0)
            lastStamp = juce::jmax (lastStamp, track->getEndTime());

    return toClipBeats (lastStamp, fileTicksPerQuarterNote);
}

bool isPlainAsciiText (const juce::MidiMessage& m)
{
    const auto* data = m.getMetaEventData();
    const auto length = m.getMetaEventLength();

    for (int i = 0; i < length; ++i)
        if (data[i] >= 0x80)
            return false;

    return true;
}

bool startsANote (const juce::MidiMessageSequence::MidiEventHolder& holder)
{
    // MidiMessage::isNoteOn() spelt out: it is not inlined, and every event
    // of a file passes here twice.
    const auto* data = holder.message.getRawData();
    return (data[0] & 0xf0) == 0x90 && data[2] != 0 && holder.noteOffObject != nullptr;
}

// The filter objects of one import, one per note, side by side in one block:
// one allocation and one free for the whole import instead of one per note.
// Each note gets its own object through a pointer that shares ownership of the
// block, so the block lives as long as any note (or copy of one) refers to it.
class ImportFilterBlock
{
public:
    explicit ImportFilterBlock (int noteCount)
        : block (std::make_shared<std::vector<TrackFilterProperties>>())
    {
        block->reserve ((size_t) juce::jmax (0, noteCount));
    }

    std::shared_ptr<TrackFilterProperties> add (int trackIndex, const juce::String& trackName)
    {
        // Built with its name rather than given it afterwards: the default
        // name would be a string made and dropped for every note.
        TrackFilterProperties filter { trackIndex, trackName };

        // Growing the block would move the objects earlier notes point at; a
        // note beyond the counted ones gets an object of its own instead.
        if (block->size() == block->capacity())
            return std::make_shared<TrackFilterProperties> (std::move (filter));

        block->push_back (std::move (filter));
        return { block, &block->back() };
    }

private:
    std::shared_ptr<std::vector<TrackFilterProperties>> block;
};

// Appends the track's notes to `notes`.
void addNotesOfTrack (const juce::MidiMessageSequence& track,
                      short fileTicksPerQuarterNote,
                      const std::shared_ptr<MidiProperties>& trackProperties,
                      int trackIndex,
                      const juce::String& trackName,
                      ImportFilterBlock& filters,
                      juce::Array<Note>& notes)
{
    for (const auto* holder : track)
    {
        if (! startsANote (*holder))
            continue;

        const auto& m = holder->message;
        const auto* bytes = m.getRawData();
        notes.add (Note (trackProperties,
                         filters.add (trackIndex, trackName),
                         (bytes[0] & 0x0f) + 1,
                         bytes[1],
                         (float) bytes[2] * (1.0f / 127.0f),
                         toClipBeats (m.getTimeStamp(), fileTicksPerQuarterNote),
                         toClipBeats (holder->noteOffObject->message.getTimeStamp(), fileTicksPerQuarterNote)));
    }
}

// What one walk over every event of a file finds before the notes are read.
// The events are held one by one on the heap, so each walk over them costs
// a cache miss per event: one walk for all of this rather than one each.
struct FileSurvey
{
    // Every signature event of every track in one list ordered by stamp;
    // events with equal stamps keep the order of the tracks and, within a
    // track, of the events (as MidiMessageSequence::addEvent orders them).
    juce::MidiMessageSequence keySignatures;
    juce::MidiMessageSequence timeSignatures;

    // Per track, its last non-empty plain-ASCII track name; empty when it has
    // none, and it keeps the numbered default.
    juce::StringArray trackNames;

    int noteCount = 0;
};

FileSurvey surveyOf (const juce::MidiFile& file)
{
    FileSurvey survey;
    MessageSequenceBuilder keySignatures, timeSignatures;

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        juce::String name;

        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;

            // Signatures and names are meta events, which begin with 0xff.
            if (m.getRawDataSize() > 0 && m.getRawData()[0] == 0xff)
            {
                if (isKeySignature (m))
                    keySignatures.add (m);
                else if (isTimeSignature (m))
                    timeSignatures.add (m);
                else if (m.getRawDataSize() >= 2 && m.isTrackNameEvent() && isPlainAsciiText (m))
                    if (const auto text = m.getTextFromTextMetaEvent(); text.isNotEmpty())
                        name = text;
            }
            else if (startsANote (*holder))
            {
                ++survey.noteCount;
            }
        }

        survey.trackNames.add (name);
    }

    survey.keySignatures = keySignatures.build();
    survey.timeSignatures = timeSignatures.build();
    return survey;
}

// The clip's properties without their lists of tracks and signatures, which
// nothing reads through a note. A track's notes share a copy of their own:
// copied with those lists (the tracks so far, every signature of the file),
// the copies of a file of the most tracks there can be took gigabytes, and
// time in step with the tracks times the lists.
MidiProperties withoutLists (const MidiProperties& properties)
{
    auto result = properties;
    result.tracks.clear();
    result.keySignatures.clear();
    result.timeSignatures.clear();
    return result;
}

void importTracks (const juce::MidiFile& file, const FileSurvey& survey, short fileTicksPerQuarterNote,
                   NoteSequence& sequence)
{
    auto& properties = *sequence.properties;
    const auto forTracks = withoutLists (properties);
    int trackCount = 0;

    // Room for every note at once: growing step by step would move the notes
    // several times, each time into fresh memory.
    sequence.notes.ensureStorageAllocated (sequence.notes.size() + survey.noteCount);
    ImportFilterBlock filters (survey.noteCount);

    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto trackProperties = std::make_shared<MidiProperties> (forTracks);
        const auto& namedAs = survey.trackNames.getReference (t);
        const auto name = namedAs.isNotEmpty() ? namedAs : "Track " + juce::String (trackCount + 1);
        const auto before = sequence.notes.size();
        addNotesOfTrack (*file.getTrack (t), fileTicksPerQuarterNote, trackProperties, trackCount, name, filters,
                         sequence.notes);

        // Tracks without notes (tempo maps, controller lanes) get no entry
        // and use up no default number.
        if (sequence.notes.size() > before)
            properties.tracks.add ({ trackCount++, name });
    }

    // A clip without a length ends at its last note, found once for all the
    // tracks: found after each track, the search over the notes so far took
    // time quadratic in the tracks.
    if (properties.lengthBeats <= 0.0)
        sequence.addNotes ({}, properties.lengthBeats);
}

// Case by case, how a note from s to e meets a range from c to d; a note ending
// at c or starting at d does not meet it.
bool clipToRange (double s, double e, double c, double d, double& clippedStart, double& clippedEnd)
{
    if (c < s && e < d)                 { clippedStart = s; clippedEnd = e; return true; }
    if (s <= c && c < e && e <= d)      { clippedStart = c; clippedEnd = e; return true; }
    if (c <= s && s < d && d <= e)      { clippedStart = s; clippedEnd = d; return true; }
    if (s < c && d < e)                 { clippedStart = c; clippedEnd = d; return true; }
    return false;
}

bool startsOrEndsInWindow (double start, double end, double windowStart, double windowEnd)
{
    const auto h = juce::jmax (windowStart, windowEnd);
    const auto startInside = start != windowEnd && (start == h || (windowStart <= start && start < h));
    const auto endInside = end == h || (windowStart <= end && end < h);
    return startInside || endInside;
}

} // namespace

IndexedNoteSequence::IndexedNoteSequence() = default;

IndexedNoteSequence::IndexedNoteSequence (const IndexedNoteSequence& other)
    : bucketBeats (0.125)
{
    sequence = other.sequence;
    run();
}

IndexedNoteSequence& IndexedNoteSequence::operator= (const IndexedNoteSequence& other)
{
    sequence = other.sequence;
    bucketBeats = other.bucketBeats;
    buckets = other.buckets;
    return *this;
}

IndexedNoteSequence::~IndexedNoteSequence() = default;

void IndexedNoteSequence::fromMidiFile (const juce::MidiFile& file)
{
    // A pad load replaces a clip by another of the same kind: the storage of
    // the notes before is reused rather than freed and allocated again.
    sequence.clearForRefill();

    auto& properties = *sequence.properties;
    const auto fileTicks = file.getTimeFormat();
    properties.fileTicksPerQuarterNote = fileTicks;
    properties.keySignatures.clear();
    properties.timeSignatures.clear();

    // An SMPTE or zero time format has no ticks per quarter note, so nothing in
    // the file has a position in beats: such a file gives an empty clip.
    if (fileTicks > 0)
    {
        const auto survey = surveyOf (file);
        properties.keySignatures = inClipTicks (survey.keySignatures, fileTicks);
        properties.timeSignatures = inClipTicks (survey.timeSignatures, fileTicks);
        properties.lengthBeats = clipLengthOf (file, fileTicks);
        importTracks (file, survey, fileTicks, sequence);

        // The runs are worked out once, for the check and the index both.
        const auto count = bucketCountFor (properties.lengthBeats);
        const auto runs = runsOf (count);

        // A few kilobytes of long, overlapping notes would list billions of
        // entries in the index; such a file is refused like one that cannot
        // be read, before anything is allocated for it.
        if (entryCountOf (runs) <= maxIndexEntries)
        {
            buckets.build (count, runs);
            return;
        }

        sequence.clear();
        properties.keySignatures.clear();
        properties.timeSignatures.clear();
    }

    run();
}

std::vector<NoteBucketIndex::Run> IndexedNoteSequence::runsOf (int bucketCount) const
{
    std::vector<NoteBucketIndex::Run> runs ((size_t) sequence.notes.size());

    for (int i = 0; i < sequence.notes.size(); ++i)
        runs[(size_t) i] = runOf (sequence.notes.getReference (i), bucketCount);

    return runs;
}

std::int64_t IndexedNoteSequence::entryCountOf (const std::vector<NoteBucketIndex::Run>& runs)
{
    std::int64_t total = 0;

    for (const auto& r : runs)
        total += juce::jmax (0, r.last - r.first + 1);

    return total;
}

int IndexedNoteSequence::bucketCountFor (double lengthBeats) const
{
    // A width of zero or less cannot cut a clip into buckets.
    if (! (bucketBeats > 0.0))
        return 0;

    auto n = std::ceil (juce::jmin (lengthBeats, maxIndexedBeats) / bucketBeats);

    if (std::isnan (n))
        n = 0.0;

    // Ten spare buckets hold notes that end after the clip length.
    return (int) juce::jlimit (0.0, (double) maxBucketCount, n + 10.0);
}

NoteBucketIndex::Run IndexedNoteSequence::runOf (const Note& note, int bucketCount) const
{
    const auto first = std::floor (note.startBeats / bucketBeats);
    const auto last = std::floor (note.endBeats / bucketBeats);

    if (! (last >= first) || ! (first < (double) bucketCount) || last < 0.0)
        return {};

    // A note that starts before beat 0 (only a hand-built clip has one) is listed
    // from the first bucket on, where it is heard.
    return { (int) juce::jmax (0.0, first), (int) juce::jmin ((double) bucketCount - 1.0, last) };
}

void IndexedNoteSequence::run()
{
    const auto count = bucketCountFor (sequence.properties->lengthBeats);

    if (count <= 0)
    {
        buckets.clear();
        return;
    }

    buckets.build (count, runsOf (count));
}

int IndexedNoteSequence::bucketOf (double beats) const
{
    const auto bucket = std::floor (beats / bucketBeats);

    if (std::isnan (bucket))
        return -1;

    // Far positions only need to stay beyond either end of the buckets.
    return (int) juce::jlimit (-1.0e9, 1.0e9, bucket);
}

juce::Array<int> IndexedNoteSequence::mergeIndices (int firstBucket, int lastBucket) const
{
    juce::Array<int> result;
    mergeIndices (firstBucket, lastBucket, result);
    return result;
}

void IndexedNoteSequence::mergeIndices (int firstBucket, int lastBucket, juce::Array<int>& result) const
{
    result.clearQuick();

    const auto count = buckets.size();

    if (lastBucket < firstBucket || (firstBucket < 0 && lastBucket < 0) || count == 0)
        return;

    const auto from = juce::jlimit (0, count - 1, firstBucket);
    const auto to = juce::jmax (from, juce::jmin (lastBucket, count - 1));

    // A note is listed in a contiguous run of buckets, each list ascending. So
    // a position in bucket k was already taken exactly when it is also listed
    // in bucket k - 1 of the range: a binary search there, instead of scanning
    // the result, keeps a crowded window from costing the square of its notes.
    for (int k = from; k <= to; ++k)
    {
        const auto previous = k > from ? buckets[k - 1] : NoteBucketIndex::Bucket();

        for (const auto position : buckets[k])
            if (previous.isEmpty() || ! previous.contains (position))
                result.add (position);
    }
}

template <typename Take>
void IndexedNoteSequence::forEachNoteIn (double from, double to, Take&& take) const
{
    for (const auto position : mergeIndices (bucketOf (from), bucketOf (to)))
    {
        if (position >= sequence.notes.size())
            continue;

        const auto& note = sequence.notes.getReference (position);
        double start = 0.0, end = 0.0;

        if (clipToRange (note.startBeats, note.endBeats, from, to, start, end) && ! take (note, start, end))
            return;
    }
}

NoteSequence IndexedNoteSequence::slice (double from, double to) const
{
    NoteSequence result;

    if (sequence.notes.isEmpty())
        return result;

    result.properties = std::make_shared<MidiProperties> (*sequence.properties);

    forEachNoteIn (from, to, [&result] (const Note& note, double start, double end)
    {
        result.notes.add (note);
        result.notes.getReference (result.notes.size() - 1).setPosition (start, end);
        return true;
    });

    result.shiftNotesBy (-from);
    return result;
}

bool IndexedNoteSequence::holdsNotesIn (double from, double to) const
{
    bool found = false;

    forEachNoteIn (from, to, [&found] (const Note&, double, double)
    {
        found = true;
        return false;
    });

    return found;
}

NoteSequence IndexedNoteSequence::sliceInstantaneous (double position, double length) const
{
    const auto sounding = slice (position, position + bucketBeats);

    NoteSequence result;
    result.properties = std::make_shared<MidiProperties> (*sounding.properties);

    for (const auto& note : sounding.notes)
    {
        // After the slice moved to 0, exactly the notes that were already
        // sounding at the position start at 0.
        if (note.startBeats != 0.0)
            continue;

        auto filter = note.filterProperties != nullptr
                          ? std::make_shared<TrackFilterProperties> (*note.filterProperties)
                          : std::make_shared<TrackFilterProperties>();

        result.notes.add (Note (result.properties, filter, note.channel, note.noteNumber, note.velocity, 0.0, length));
    }

    return result;
}

juce::Array<Note> IndexedNoteSequence::clampedToLoopNotesInBeatRange (double windowStart, double windowEnd,
                                                                      double loopStart, double loopEnd) const
{
    juce::Array<Note> result;
    juce::Array<int> candidates;
    clampedToLoopNotesInBeatRange (windowStart, windowEnd, loopStart, loopEnd, result, candidates);
    return result;
}

void IndexedNoteSequence::clampedToLoopNotesInBeatRange (double windowStart, double windowEnd,
                                                         double loopStart, double loopEnd,
                                                         juce::Array<Note>& result,
                                                         juce::Array<int>& candidates) const
{
    result.clearQuick();
    mergeIndices (bucketOf (windowStart), bucketOf (windowEnd), candidates);

    for (const auto position : candidates)
    {
        if (position >= sequence.notes.size())
            continue;

        const auto& note = sequence.notes.getReference (position);
        double start = 0.0, end = 0.0;

        if (! clipToRange (note.startBeats, note.endBeats, loopStart, loopEnd, start, end))
            continue;

        if (! startsOrEndsInWindow (start, end, windowStart, windowEnd))
            continue;

        result.add (note);
        result.getReference (result.size() - 1).setPosition (start, end);
    }
}

void IndexedNoteSequence::setGlobalMidiProperties (std::shared_ptr<MidiProperties> newProperties)
{
    sequence.properties = std::make_shared<MidiProperties> (*newProperties);
}

} // namespace lm
