#pragma once

#include <juce_core/juce_core.h>

namespace lm
{

// Replaces what a file holds without ever leaving it half written. A write cut
// short is not always reported: on a full disk (or past a file-size limit)
// write() takes the bytes that still fit and returns their count, and
// juce::FileOutputStream drops that count when it flushes its buffer, so a
// stream that reports no error can leave a file of its first few bytes.
class WholeFileWriter
{
public:
    // Writes the bytes to a temporary file beside the target, checks that the
    // file holds every one of them, and moves it over the target in one
    // rename. False when any step fails, with the target as it was before (a
    // folder in the way is never replaced). No bytes make an empty file.
    static bool replace (const juce::File& target, const juce::MemoryBlock& bytes);
};

} // namespace lm
