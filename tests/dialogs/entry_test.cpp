/*
 * Tests Entry's chart reading. The reader is picked by the last extension of the file name,
 * ignoring case. A missing or unparsable file still yields a chart, empty and at error level 0,
 * that keeps its path. ParseIfNeeded reads only when no chart exists yet, while ParseBmsData reads
 * the file again each time. Each test writes its files into a temporary folder named after the
 * test.
 */
#include "vy_gtest.h"
#include "core/conversion_fixture.h"

#include "base/bms_data.h"
#include "dialogs/entry.h"

#include <string>

namespace {

using VELKARO::Mainstay::Entry;

// Smallest bmson document here, with title "from json" and no sound channels.
const char* const Bmson = R"({"version": "1.0.0", "info": {"title": "from json", "artist": "a", "genre": "g",
 "chart_name": "c", "level": 1, "init_bpm": 120, "resolution": 240}, "sound_channels": []})";
const char* const Bms = "#TITLE from bms\r\n#BPM 120\r\n";

// One folder per test name, so cases from different tests never read each other's files.
std::string TestFolder()
{
    return VyTest::MakeTempDirectory(std::string("entry-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Empty when the chart has no TITLE header. GetBmsData must already hold a chart, since it is
// dereferenced without a check.
std::string TitleOf(const Entry& entry)
{
    const auto& headers = entry.GetBmsData()->headers;
    auto found = headers.find("TITLE");
    return found == headers.end() ? std::string() : found->second;
}

TEST(Entry, TheReaderFollowsTheNamesLastExtension)
{
    struct Case {
        const char* name;
        const char* content;
        const char* title;
    };
    // Upper case "SONG.BMSON" is still read as JSON, "song.bmson.bms" is read as BMS because only
    // its last extension counts, and ".bme" goes to the BMS reader.
    const Case cases[] = {
        {"song.bmson", Bmson, "from json"},
        {"SONG.BMSON", Bmson, "from json"},
        {"song.bmson.bms", Bms, "from bms"},
        {"song.bme", Bms, "from bms"},
    };
    const std::string folder = TestFolder();
    for (const Case& c : cases) {
        const std::string path = folder + "\\" + c.name;
        VyTest::WriteBytes(path, c.content);
        Entry entry(path);
        entry.ParseBmsData();
        ASSERT_TRUE(entry.GetBmsData()) << c.name;
        EXPECT_EQ(TitleOf(entry), c.title) << c.name;
        // A file that was read reports a nonzero level, unlike the unreadable files of the next
        // test, which report 0.
        EXPECT_NE(entry.GetBmsData()->most_serious_error_level, 0) << c.name;
    }
}

TEST(Entry, AFileThatCannotBeReadGivesAnEmptyChartOfLevelInternal)
{
    const std::string folder = TestFolder();
    const std::string broken = folder + "\\broken.bmson";
    VyTest::WriteBytes(broken, "{ not json");
    // A missing BMS, a malformed bmson and a missing bmson all take the same path: a chart is
    // made, its path is kept and it has no headers.
    for (const std::string& path : {folder + "\\missing.bms", broken, folder + "\\missing.bmson"}) {
        Entry entry(path);
        entry.ParseBmsData();
        ASSERT_TRUE(entry.GetBmsData()) << path;
        EXPECT_EQ(entry.GetBmsData()->path, path);
        EXPECT_EQ(entry.GetBmsData()->most_serious_error_level, 0) << path;
        EXPECT_TRUE(entry.GetBmsData()->headers.empty()) << path;
    }
}

TEST(Entry, ParseIfNeededReadsTheFileOnce)
{
    const std::string path = TestFolder() + "\\once.bms";
    VyTest::WriteBytes(path, Bms);
    Entry entry(path);
    EXPECT_FALSE(entry.GetBmsData());
    entry.ParseIfNeeded();
    // The file changes between the two ParseIfNeeded calls; the title stays "from bms", which
    // shows the second call read nothing. ParseBmsData then sees the new text.
    VyTest::WriteBytes(path, "#TITLE changed\r\n");
    entry.ParseIfNeeded();
    EXPECT_EQ(TitleOf(entry), "from bms");
    entry.ParseBmsData();
    EXPECT_EQ(TitleOf(entry), "changed");
}

} // namespace
