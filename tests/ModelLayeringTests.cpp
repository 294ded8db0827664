#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <regex>
#include <string>

namespace model_layering_tests
{

// The MIDI model (lm_midi/model/) is built on JUCE alone: the engine, the
// widgets and the panels build on it, never the other way round. A model file
// that includes anything of theirs, directly or through the module header,
// would tie the notes and the MIDI file functions to the plug-in's parameters
// and folders again.

namespace
{

juce::File modelFolder()
{
    return juce::File (MORVIX_SOURCE_DIR).getChildFile ("lm_midi/model");
}

juce::Array<juce::File> modelFiles()
{
    auto files = modelFolder().findChildFiles (juce::File::findFiles, false, "*.h");
    files.addArray (modelFolder().findChildFiles (juce::File::findFiles, false, "*.cpp"));
    return files;
}

// What an include line names, with its quote or bracket ('"' or '<'); an
// empty name for any other line.
std::pair<char, std::string> includedBy (const std::string& line)
{
    static const std::regex include (R"(^\s*#\s*include\s*([<"])([^>"]*)[>"])");
    std::smatch match;

    if (! std::regex_search (line, match, include))
        return {};

    return { match[1].str()[0], match[2].str() };
}

// A quoted include must name a header beside the including file; anything
// else comes from JUCE, the standard library or the generated resources.
juce::String whyNotAllowed (char opening, const std::string& name)
{
    if (opening == '"')
    {
        if (name.find ('/') != std::string::npos || name.find ('\\') != std::string::npos)
            return "reaches outside the model folder";

        if (! modelFolder().getChildFile (name).existsAsFile())
            return "is not a model header";

        return {};
    }

    if (name.find ("lm_midi") != std::string::npos)
        return "is a header of the module outside the model";

    return {};
}

} // namespace

TEST (ModelLayering, NoModelFileIncludesTheEngineTheWidgetsThePanelsOrTheModuleHeader)
{
    const auto files = modelFiles();

    // A folder that is not found would let every file pass.
    ASSERT_GE (files.size(), 10) << modelFolder().getFullPathName();
    ASSERT_TRUE (modelFolder().getChildFile ("NoteSequence.h").existsAsFile());

    int includesSeen = 0;

    for (const auto& file : files)
    {
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());

        for (int i = 0; i < lines.size(); ++i)
        {
            const auto [opening, name] = includedBy (lines[i].toStdString());

            if (name.empty())
                continue;

            ++includesSeen;
            const auto reason = whyNotAllowed (opening, name);
            EXPECT_TRUE (reason.isEmpty()) << file.getFileName() << ":" << (i + 1) << " includes "
                                           << name << ", which " << reason;
        }
    }

    EXPECT_GT (includesSeen, files.size());
}

TEST (ModelLayering, TheIncludeCheckRefusesWhatTheModelMustNotReach)
{
    const struct { const char* line; bool allowed; } cases[] = {
        { "#include \"NoteSequence.h\"", true },
        { "#include <juce_core/juce_core.h>", true },
        { "#include <MorvixData.h>", true },
        { "#include <vector>", true },
        { "#include \"../engine/parameters/AudioParameterBoolChangeBroadcaster.h\"", false },
        { "#include \"../engine/utilities/ProductFolders.h\"", false },
        { "#include \"../lm_midi.h\"", false },
        { "  #  include \"../widgets/look/LookAndFeel_LM.h\"", false },
        { "#include <lm_midi/lm_midi.h>", false },
        { "#include \"ProductFolders.h\"", false },
    };

    for (const auto& c : cases)
    {
        const auto [opening, name] = includedBy (c.line);
        ASSERT_FALSE (name.empty()) << c.line;
        EXPECT_EQ (whyNotAllowed (opening, name).isEmpty(), c.allowed) << c.line;
    }
}

} // namespace model_layering_tests
