/*
 * Tests the list of favourite and recent folders in lm::FavPathListModel: how setFav changes
 * entries and the current folder, how purge drops and trims them, how FavPathComparator orders
 * them, and how the list is stored and read back as XML. They also check how adoptMerged lays this
 * instance's changes over a list stored by another instance. The fixture makes real folders under
 * a fresh root, because purge checks the disk. Expected lists are compared in order, so every test
 * pins down positions as well as membership.
 */
#include <gtest/gtest.h>

#include <lm_midi/lm_midi.h>

#include "TestSupport.h"

namespace fav_path_list_model_tests
{

namespace
{

// Real folders, since purge keeps only entries that name an existing folder.
class FavPathFolders : public ::testing::Test
{
protected:
    // Each test gets its own root, so folder() and missing() always build paths beneath it.
    void SetUp() override { root = testing_support::freshFolder ("favpaths"); }

    // Tests call this again with a name already used to get the same path for their expected
    // lists.
    juce::String folder (const juce::String& name) const
    {
        const auto f = root.getChildFile (name);
        f.createDirectory();
        return f.getFullPathName();
    }

    // The path is never created, so purge sees no folder there.
    juce::String missing (const juce::String& name) const
    {
        return root.getChildFile (name).getFullPathName();
    }

    // Keeps list order, so comparing the results checks positions as well as contents.
    static juce::StringArray pathsOf (const lm::FavPathListModel& model)
    {
        juce::StringArray result;

        for (const auto& entry : model.paths)
            result.add (entry.absPath);

        return result;
    }

    // Streams the path so that a failed flag check names its entry.
    static void expectEntry (const lm::FavPath& entry, const juce::String& path, bool isFav, bool isDefault)
    {
        EXPECT_EQ (entry.absPath, path);
        EXPECT_EQ (entry.isFav, isFav) << path;
        EXPECT_EQ (entry.isDefault, isDefault) << path;
    }

    juce::File root;
};

// FavPath is built as { absPath, isFav, isDefault }, as expectEntry reads it back.
lm::FavPath recent (const juce::String& path) { return { path, false, false }; }
lm::FavPath favourite (const juce::String& path) { return { path, true, false }; }

} // namespace

//==============================================================================
TEST_F (FavPathFolders, a_new_model_holds_only_the_empty_current_entry)
{
    // A new model starts with one entry with an empty path, and that entry is also current.
    const lm::FavPathListModel model;

    ASSERT_EQ (model.paths.size(), 1);
    expectEntry (model.paths[0], {}, false, false);
    expectEntry (model.current, {}, false, false);
}

TEST_F (FavPathFolders, the_empty_entry_goes_at_the_first_purge_after_a_real_folder_became_current)
{
    lm::FavPathListModel model;
    const auto a = folder ("a");

    // A plain visit (both flags false) makes the folder current; purge then drops the empty first
    // entry because it names no folder.
    model.setFav (a, false, false);
    model.purge();

    EXPECT_EQ (pathsOf (model), juce::StringArray (a));
}

//==============================================================================
TEST_F (FavPathFolders, visiting_a_path_that_differs_only_in_case_makes_it_current_but_adds_nothing)
{
    lm::FavPathListModel model;
    const auto listed = folder ("a/B");
    // On a case-sensitive disk this spelling names no folder, yet the model matches it to the
    // listed entry regardless of case.
    const auto visited = root.getChildFile ("A/b").getFullPathName();
    model.paths = { recent (listed) };

    model.setFav (visited, false, false);

    expectEntry (model.current, visited, false, false);
    EXPECT_EQ (pathsOf (model), juce::StringArray (listed));

    model.purge();
    EXPECT_EQ (pathsOf (model), juce::StringArray (listed));
}

TEST_F (FavPathFolders, clearing_both_flags_of_a_favourite_default_makes_it_a_recent_current_entry)
{
    lm::FavPathListModel model;
    const auto volume = folder ("volume");
    model.paths = { { volume, true, true } };
    for (auto name : { "r1", "r2", "r3", "r4" })
        model.paths.add (recent (folder (name)));

    // With both flags cleared, volume is now a recent entry: five recent entries stand (volume and
    // r1 to r4), one over the limit of four.
    model.setFav (volume, false, false);

    expectEntry (model.paths[0], volume, false, false);
    expectEntry (model.current, volume, false, false);

    // It now counts against the recent limit: the last recent entry goes.
    model.purge();
    // The earliest four recent entries stay, so r4 is dropped.
    EXPECT_EQ (pathsOf (model), juce::StringArray (volume, folder ("r1"), folder ("r2"), folder ("r3")));
}

TEST_F (FavPathFolders, starring_a_new_folder_appends_a_favourite_and_keeps_the_current_folder)
{
    lm::FavPathListModel model;
    const auto home = folder ("home");
    const auto kit = folder ("kit");
    // A default entry that is not starred becomes current.
    model.setFav (home, false, true);

    // Starring does not change which folder is current.
    model.setFav (kit, true, false);

    expectEntry (model.paths.getLast(), kit, true, false);
    expectEntry (model.current, home, false, true);
}

TEST_F (FavPathFolders, starring_an_existing_entry_overwrites_both_flags_without_touching_the_current_folder)
{
    lm::FavPathListModel model;
    const auto midi = folder ("midi");
    const auto home = folder ("home");
    model.setFav (midi, false, true);
    model.setFav (home, false, true);

    // The empty entry from construction is still at index 0 because no purge ran, so midi sits at
    // index 1.
    model.setFav (midi, true, false);

    expectEntry (model.paths[1], midi, true, false);
    expectEntry (model.current, home, false, true);
}

TEST_F (FavPathFolders, a_starred_path_that_differs_only_in_case_is_neither_added_nor_changed)
{
    lm::FavPathListModel model;
    const auto listed = folder ("Kits");
    model.paths = { recent (listed) };

    // Both flags are asked for, but the case-insensitive match leaves the listed entry untouched.
    model.setFav (root.getChildFile ("KITS").getFullPathName(), true, true);

    ASSERT_EQ (model.paths.size(), 1);
    expectEntry (model.paths[0], listed, false, false);
}

//==============================================================================
TEST_F (FavPathFolders, a_vanished_folder_still_counts_against_the_recent_limit)
{
    lm::FavPathListModel model;
    const auto b = folder ("B");
    // The first four recent entries are A, B, C and D, so E falls outside the limit; A is then
    // removed as missing, which leaves three.
    model.paths = { recent (missing ("A")), recent (b), recent (folder ("C")), recent (folder ("D")), recent (folder ("E")) };
    model.current = recent (b);

    model.purge();

    EXPECT_EQ (pathsOf (model), juce::StringArray (b, folder ("C"), folder ("D")));
}

TEST_F (FavPathFolders, only_the_earliest_four_recent_entries_stay_and_the_current_one_returns)
{
    lm::FavPathListModel model;
    model.paths.clear();
    juce::StringArray expected;

    // Seven favourites are kept whatever their number, since only recent entries are limited.
    for (int i = 1; i <= 7; ++i)
    {
        model.paths.add (favourite (folder ("F" + juce::String (i))));
        expected.add (folder ("F" + juce::String (i)));
    }

    for (int i = 1; i <= 6; ++i)
        model.paths.add (recent (folder ("R" + juce::String (i))));

    // R5 is beyond the first four recent entries and is dropped; R6 is also beyond them but comes
    // back at the end because it is current.
    model.current = recent (folder ("R6"));

    model.purge();

    expected.addArray ({ folder ("R1"), folder ("R2"), folder ("R3"), folder ("R4"), folder ("R6") });
    EXPECT_EQ (pathsOf (model), expected);
}

TEST_F (FavPathFolders, existing_favourites_and_defaults_are_never_trimmed)
{
    lm::FavPathListModel model;
    model.paths.clear();

    // Even-numbered entries are favourites and odd-numbered ones are defaults, so each has exactly
    // one flag and none is trimmed.
    for (int i = 0; i < 12; ++i)
        model.paths.add ({ folder ("keep" + juce::String (i)), i % 2 == 0, i % 2 != 0 });

    model.current = model.paths[3];
    model.purge();

    EXPECT_EQ (model.paths.size(), 12);
}

TEST_F (FavPathFolders, entries_that_name_no_folder_are_removed)
{
    lm::FavPathListModel model;
    const auto kept = folder ("kept");
    const auto file = root.getChildFile ("file.mid");
    ASSERT_TRUE (file.replaceWithText ("x"));

    // A relative stored path must not be resolved against the working folder,
    // even when a folder of that name happens to be there.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    root.setAsCurrentWorkingDirectory();
    folder ("relative");

    // Every entry here has both flags set, so what removes each one is only that it names no
    // folder: an empty path, a missing folder, a file, or a relative path.
    model.paths = { lm::FavPath { {}, true, true },
                    lm::FavPath { missing ("gone"), true, true },
                    lm::FavPath { file.getFullPathName(), true, true },
                    lm::FavPath { "relative", true, true },
                    favourite (kept) };
    model.current = favourite (kept);
    model.purge();
    previousWorkingFolder.setAsCurrentWorkingDirectory();

    EXPECT_EQ (pathsOf (model), juce::StringArray (kept));
}

//==============================================================================
TEST (FavPathComparator, favourites_come_first_then_folder_names_in_natural_order)
{
    // The parent folders are chosen so that ordering by full path would give a different order
    // than ordering by folder name.
    juce::Array<lm::FavPath> list { lm::FavPath { "/x/Beats", false, false },
                                    lm::FavPath { "/z/Kit 10", true, false },
                                    lm::FavPath { "/y/alpha", true, true },
                                    lm::FavPath { "/w/Kit 2", true, false } };
    lm::FavPathComparator comparator;

    // Favourites come first whether or not they are defaults: alpha, then Kit 2 before Kit 10 by
    // number, then the unstarred Beats.
    list.sort (comparator);

    juce::StringArray names;
    for (const auto& entry : list)
        names.add (lm::FavPathComparator::folderNameOf (entry.absPath));

    EXPECT_EQ (names, juce::StringArray ("alpha", "Kit 2", "Kit 10", "Beats"));
}

struct CompareCase
{
    lm::FavPath first;
    lm::FavPath second;
    int sign;
};

class FavPathOrder : public ::testing::TestWithParam<CompareCase> {};

TEST_P (FavPathOrder, only_the_star_and_the_folder_name_decide_the_order)
{
    const auto c = GetParam();
    const auto result = lm::FavPathComparator::compareElements (c.first, c.second);

    // Maps any result to -1, 0 or 1, so each case checks only the sign.
    EXPECT_EQ ((result > 0) - (result < 0), c.sign) << c.first.absPath << " vs " << c.second.absPath;
}

// The cases show that isDefault and the parent folder never decide the order, that names compare
// regardless of case (Drums equals drums), that Kit 9 sorts before Kit 10, and that a trailing
// slash still gives the name Zed.
INSTANTIATE_TEST_SUITE_P (
    FavPathComparator, FavPathOrder,
    ::testing::Values (
        CompareCase { { "/a/Zulu", true, false }, { "/a/Alpha", false, true }, -1 },
        CompareCase { { "/a/Alpha", false, true }, { "/a/Zulu", true, false }, 1 },
        CompareCase { { "/a/beta", false, true }, { "/z/Alpha", false, false }, 1 },
        CompareCase { { "/one/Drums", true, false }, { "/two/drums", true, true }, 0 },
        CompareCase { { "/a/Kit 9", false, false }, { "/a/Kit 10", false, false }, -1 },
        CompareCase { { "/a/Zed/", false, false }, { "/b/Alpha", false, false }, 1 }));

//==============================================================================
TEST (FavPathListModel, the_stored_form_is_one_line_of_entries_in_list_order)
{
    lm::FavPathListModel model;
    model.paths = { lm::FavPath { "/Volumes/Disk", true, true }, lm::FavPath { "/home/me/a&b \"q\"", false, false } };

    // Single line and no header, so the text can be compared in full, including the escaped & and
    // quotes.
    const auto text = model.toXml ("FavMidiDirectory")->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    EXPECT_EQ (text, "<FavMidiDirectory><FavPath absPath=\"/Volumes/Disk\" isFav=\"1\" isDefault=\"1\"/>"
                     "<FavPath absPath=\"/home/me/a&amp;b &quot;q&quot;\" isFav=\"0\" isDefault=\"0\"/></FavMidiDirectory>");
}

TEST (FavPathListModel, stored_entries_read_back_keep_their_order_flags_and_characters)
{
    lm::FavPathListModel written;
    written.paths = { lm::FavPath { "/Volumes/Disk", true, true },
                      lm::FavPath { juce::String::fromUTF8 ("/home/me/K\xc3\xa4se <1>"), false, true },
                      lm::FavPath { "/home/me/a&b \"q\"", false, false } };

    juce::PropertySet settings;
    // Passes through a PropertySet, as the stored setting would, with non-ASCII letters and markup
    // characters in a path.
    settings.setValue ("FavMidiDirectory", written.toXml ("FavMidiDirectory").get());

    lm::FavPathListModel read;
    // Cleared first because appendStored adds to the list and a new model holds the empty entry.
    read.paths.clear();
    read.appendStored (*settings.getXmlValue ("FavMidiDirectory"));

    ASSERT_EQ (read.paths.size(), written.paths.size());

    for (int i = 0; i < written.paths.size(); ++i)
    {
        EXPECT_EQ (read.paths[i].absPath, written.paths[i].absPath);
        EXPECT_EQ (read.paths[i].isFav, written.paths[i].isFav) << i;
        EXPECT_EQ (read.paths[i].isDefault, written.paths[i].isDefault) << i;
    }
}

//==============================================================================
// Two instances keep one stored list: each lays only its own changes over
// what the other stored, so neither undoes the other's stars.
namespace
{

// Builds an Array from a braced list, including an empty one.
juce::Array<lm::FavPath> listOf (std::initializer_list<lm::FavPath> entries)
{
    juce::Array<lm::FavPath> list;

    for (const auto& e : entries)
        list.add (e);

    return list;
}

// Marks favourites with " *" and defaults with " d", so one string compares path and both flags.
juce::StringArray describe (const juce::Array<lm::FavPath>& list)
{
    juce::StringArray result;

    for (const auto& e : list)
        result.add (e.absPath + (e.isFav ? " *" : "") + (e.isDefault ? " d" : ""));

    return result;
}

struct MergeCase
{
    const char* name;
    juce::Array<lm::FavPath> base, ours, stored;
    juce::StringArray expected;
};

} // namespace

TEST (FavPathListMerge, only_this_lists_changes_since_it_last_read_replace_the_stored_entries)
{
    const lm::FavPath a { "/a", false, false }, aStar { "/a", true, false }, b { "/b", false, false },
                      bStar { "/b", true, false }, c { "/c", false, false }, cStar { "/c", true, false },
                      vol { "/v", true, true }, upperB { "/B", true, false };

    // base is what this instance last read, ours is its list now, and stored is what is stored
    // now. For example, in the last case a was in base and is absent from stored, so it stays
    // gone; c is new in ours, so it is the only entry.
    const MergeCase cases[] = {
        { "another star kept beside ours", listOf ({ a, b }), listOf ({ aStar, b }), listOf ({ a, bStar }),
          { "/a *", "/b *" } },
        { "an unstar by the other kept where ours did not change", listOf ({ aStar }), listOf ({ aStar }), listOf ({ a }),
          { "/a" } },
        { "our unstar wins over the stored star", listOf ({ aStar }), listOf ({ a }), listOf ({ aStar }),
          { "/a" } },
        { "a folder the other added stays", listOf ({ a }), listOf ({ a }), listOf ({ a, cStar }),
          { "/a", "/c *" } },
        { "a folder we added is appended", listOf ({ a }), listOf ({ a, c }), listOf ({ a, bStar }),
          { "/a", "/b *", "/c" } },
        { "a folder we dropped goes", listOf ({ a, b }), listOf ({ a }), listOf ({ a, bStar }),
          { "/a" } },
        { "a folder the other dropped stays gone", listOf ({ a, b }), listOf ({ a, b }), listOf ({ a }),
          { "/a" } },
        { "our new folder in other case than a stored one is not added twice", listOf ({}), listOf ({ upperB }), listOf ({ b }),
          { "/b" } },
        { "a default flag we set replaces the stored one", listOf ({}), listOf ({ vol }), listOf ({ { "/v", false, false } }),
          { "/v * d" } },
        { "nothing stored: our whole list", listOf ({ a }), listOf ({ a, c }), listOf ({}),
          { "/c" } },
    };

    for (const auto& c : cases)
    {
        lm::FavPathListModel model;
        model.paths = c.ours;
        // A current entry that is in no list, used to check that adoptMerged leaves current alone.
        model.current = { "/current", false, false };

        model.adoptMerged (c.stored, c.base);

        EXPECT_EQ (describe (model.paths), c.expected) << c.name;
        EXPECT_EQ (model.current.absPath, "/current") << c.name;
    }
}

} // namespace fav_path_list_model_tests
