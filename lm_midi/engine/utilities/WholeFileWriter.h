#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "FileIdentity.h"

namespace lm
{

// Replaces what a file holds without ever leaving it half written, and
// without a moment where it is missing: several plug-in instances, in one
// process or in several, write the same settings file and preset folders, and
// any of them may be reading the file meanwhile.
//
// The bytes go to a temporary file beside the target that only this write
// uses: created exclusively (a name another writer took, or a file a crashed
// writer left behind, is never opened, appended to or removed; the next name
// is tried), written from its start, checked against the bytes, flushed to
// the disk and renamed over the target. The rename is the only thing that
// touches the target, so a reader sees the old file or the new one, whole.
//
// A symbolic link at the target stays a link: the file it finally leads to
// (through a chain of links) is the one replaced, with the temporary file in
// that file's folder, so that the move is still a rename. A rename over the
// link itself would put a file of its own where the user's link was. A
// dangling link's file is written when the folder it names exists; nothing
// is created elsewhere because of a link.
//
// A write cut short is not always reported: on a full disk (or past a
// file-size limit) write() takes the bytes that still fit and returns their
// count, and juce::FileOutputStream drops that count when it flushes its
// buffer. So this writes the file itself and checks every count and the size.
class WholeFileWriter
{
public:
    // Writes the bytes and moves them over the target (or the file a link
    // there leads to). False when any step fails, with the target exactly as
    // it was before (a folder or a device in the way is never replaced, nor
    // is a link that loops or leads into a missing folder) and the temporary
    // file removed. No bytes make an empty file. Any thread; writes to one
    // target at the same time each leave the target holding one of them whole.
    static bool replace (const juce::File& target, const juce::MemoryBlock& bytes);

    // The same; after a write, `written` tells the version that was put in
    // place (left as it was when the write fails).
    static bool replace (const juce::File& target, const juce::MemoryBlock& bytes, FileIdentity& written);

    // The names a write tries for its temporary file, by attempt (0, 1, ...),
    // given the file that is replaced (finalTargetOf the target); each must
    // lie in that file's folder, so that the move is a rename.
    using TemporaryNames = std::function<juce::File (const juce::File& target, int attempt)>;

    // The same, with the temporary names given: a name whose file exists is
    // skipped, up to maxAttempts names.
    static bool replace (const juce::File& target, const juce::MemoryBlock& bytes, const TemporaryNames& names,
                         FileIdentity* written = nullptr);

    // A name beside the target that no other write uses at the same time: the
    // target's name without its extension (so that a file left behind never
    // shows up as one of the target's kind, a preset in a preset folder),
    // then the process id, a count of this process's writes and random bits.
    static juce::File uniqueTemporaryFileFor (const juce::File& target);

    // The file a write to this path replaces: the path itself when it is no
    // symbolic link; else the end of its chain of links, each relative link
    // taken from the real place of the folder it is in, as the kernel takes
    // it (it may not exist: a dangling link). None when the chain loops, is
    // longer than the kernel follows, or ends in a folder that is missing.
    static juce::File finalTargetOf (const juce::File& path);

    // What a move that never replaces anything did.
    enum class Placed
    {
        placed,   // moved to the new name
        taken,    // something stands at the new name (a file, a folder, a link, also one to nothing)
        failed    // could not be moved: nothing moved
    };

    // Renames `from` to `to` only while nothing stands at `to`, in one step,
    // so that two processes that set things aside at once never take the same
    // name, and nothing that stands there is ever replaced. Neither path's
    // links are followed: a symbolic link is moved as itself, and a named
    // pipe is never opened. Where the file system cannot rename without
    // replacing (renameat2's RENAME_NOREPLACE), a hard link under the new
    // name and the removal of the old name do the same; where it has no hard
    // links either, nothing is moved.
    static Placed moveWithoutReplacing (const juce::File& from, const juce::File& to);

    // Writes the bytes into a new file under the first of `names` where
    // nothing stands, never replacing anything: the bytes go to a temporary
    // file beside the first name, checked and flushed as replace does, and
    // that file is moved to a name with moveWithoutReplacing. All names must
    // lie in one folder, which must exist. False when every name is taken or
    // a step fails: nothing is then left behind. Any thread.
    static bool createNew (const juce::Array<juce::File>& names, const juce::MemoryBlock& bytes);

    static constexpr int maxAttempts = 16;
};

} // namespace lm
