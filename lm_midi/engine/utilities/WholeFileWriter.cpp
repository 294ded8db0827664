#include "../../lm_midi.h"

namespace lm
{

bool WholeFileWriter::replace (const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target.isDirectory() || ! target.getParentDirectory().createDirectory())
        return false;

    // The temporary file's name keeps none of the target's extension, so a
    // write cut short never shows up as a file of the target's kind (a preset
    // in a preset folder).
    const juce::TemporaryFile temporary (target, target.getParentDirectory()
                                                     .getNonexistentChildFile (target.getFileNameWithoutExtension() + "-saving", ".tmp", false));
    const auto& written = temporary.getFile();

    {
        juce::FileOutputStream out (written, 8192);

        if (! out.openedOk() || ! out.write (bytes.getData(), bytes.getSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return written.getSize() == (juce::int64) bytes.getSize() && written.replaceFileIn (target);
}

} // namespace lm
