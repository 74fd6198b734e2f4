/*
 * Tests the string table in three areas. The first is the catalogue of IDs: its names, its
 * numbers, and the script keys with their groups and registration order. The second is how texts
 * are loaded: from no library, from the shipped libraries, from a partial fixture library, and
 * after a failed load. The third is that each shipped format holds exactly the printf conversions
 * its callers pass, which ConversionsOf reduces to one letter per conversion. The fixture clears
 * LanguageLibrary before and after each test, so each test starts with no library loaded.
 */
#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vy_gtest.h"

#include <map>
#include <set>

using namespace VELKARO;
using namespace VELKARO::StringTable;

namespace {

const char* const Partial = "..\\lang-fixtures\\partial.dll";

class StringTableTest : public ::testing::Test {
protected:
    // Without the reset, a library loaded by an earlier test would change the fallback checks.
    void SetUp() override { LanguageLibrary.reset(); }
    void TearDown() override { LanguageLibrary.reset(); }
};

// The conversions of a text, one letter per argument: 's' text, 'd' integer, 'f' real.
std::string ConversionsOf(const std::string& text)
{
    std::string kinds;
    // "%-5s: %ld of %%" gives "sd". The '-' and '5' are skipped to reach 's'. The 'l' is skipped
    // to reach 'd'. "%%" is passed over as a literal percent sign.
    for (size_t pos = text.find('%'); pos != std::string::npos; pos = text.find('%', pos)) {
        ++pos;
        if (pos < text.size() && text[pos] == '%') {
            ++pos;
            continue;
        }
        pos = text.find_first_not_of("-+ #0123456789.lhI", pos);
        if (pos == std::string::npos) {
            // A '%' followed only by flag characters up to the end of the text marks the signature
            // with '?', so it cannot equal any expected signature.
            return kinds + "?";
        }
        char c = text[pos];
        // Any other conversion letter becomes '?' and fails the comparison with the expected list.
        kinds += c == 's' ? 's' : std::string("diuxXoc").find(c) != std::string::npos ? 'd' : c == 'f' ? 'f' : '?';
    }
    return kinds;
}

} // namespace

TEST(StringTableIds, CatalogueHasEveryIdOnce)
{
    // The 413 messages that scripts and language libraries share, and 6 of the programs' own
    // (the output is the chart, a path too long, a line too long, #IF nested too deeply,
    // key-sound memory, a time line too long), which have no script key.
    const auto& ids = GetAllIDs();
    // Sets of numbers and names the same size as the catalogue prove that no number or name
    // appears twice.
    ASSERT_EQ(419u, ids.size());
    std::set<uint32_t> numbers;
    std::set<std::string> names;
    size_t withoutKey = 0;
    for (const NamedID& id : ids) {
        numbers.insert(id.id.GetNumber());
        names.insert(id.name);
        withoutKey += id.hasScriptKey ? 0 : 1;
    }
    EXPECT_EQ(419u, numbers.size());
    EXPECT_EQ(419u, names.size());
    // 419 − 33 gives the 386 IDs with a script key, the same 386 distinct numbers that the
    // ScriptKeys test counts.
    EXPECT_EQ(33u, withoutKey);
    EXPECT_EQ(40021u, *numbers.begin());
    EXPECT_EQ(50723u, *numbers.rbegin());
}

TEST(StringTableIds, NamesAndNumbers)
{
    std::map<std::string, uint32_t> byName;
    for (const NamedID& id : GetAllIDs()) {
        byName[id.name] = id.id.GetNumber();
    }
    EXPECT_EQ(40021u, byName["StringTable::Main::Menu::File"]);
    EXPECT_EQ(40066u, byName["StringTable::Main::Menu::EditShowPropertyOfEnty"]);
    EXPECT_EQ(40202u, byName["StringTable::Main::Toolbar::SelectColumnLael"]);
    EXPECT_EQ(42208u, byName["StringTable::Multiple::LogDioalogTitle"]);
    EXPECT_EQ(46001u, byName["StringTable::Searcher::Main::DefaultFirstColumnName"]);
    EXPECT_EQ(50319u, byName["StringTable::Message::Parser::CorrespondingEndIfIsNoting"]);
    EXPECT_EQ(50375u, byName["StringTable::Message::BmsonParser::BmsonDataContradiction"]);

    // These run at compile time, so GetNumber must be usable in constant expressions and a
    // renumbering breaks the build.
    static_assert(Main::Menu::File.GetNumber() == 40021);
    static_assert(Main::MBScriptErrorCaption.GetNumber() == 40701);
    static_assert(Searcher::Main::Toolbar::SelectColumnLabel.GetNumber() == 46207);
    static_assert(Message::InternalError.GetNumber() == 50001);
    static_assert(Message::Converter::ProcessingTime.GetNumber() == 50723);
}

TEST(StringTableIds, ScriptKeys)
{
    const auto& keys = GetScriptKeys();
    // There are 390 key names but only 386 numbers, so four numbers are reached through two names.
    // 40372 is one of them, shared by the searcher's and the main window's popup entries.
    EXPECT_EQ(390u, keys.size());
    std::set<uint32_t> numbers;
    std::map<std::string, uint32_t> byName;
    for (const NamedID& key : keys) {
        numbers.insert(key.id.GetNumber());
        byName[key.name] = key.id.GetNumber();
    }
    EXPECT_EQ(386u, numbers.size());
    EXPECT_EQ(390u, byName.size());
    EXPECT_EQ(40372u, byName["StringTable::Searcher::Main::PopupEntry::ProcessorMenuOpen"]);
    EXPECT_EQ(40372u, byName["StringTable::Main::PopupEntry::ProcessorMenuOpen"]);
    // Both of these are catalogue IDs that have no script key.
    EXPECT_EQ(0u, byName.count("StringTable::Main::Menu::ToolScriptTools"));
    EXPECT_EQ(0u, byName.count("StringTable::Message::BmsonParser::BmsonDataContradiction"));
}

// The script tables are filled group by group in this order, with these sizes.
TEST(StringTableIds, ScriptKeysInRegistrationOrder)
{
    // The sizes add up to the 390 script keys.
    const std::vector<std::pair<std::string, size_t>> groups = {
        {"Main::Menu", 24}, {"Main::Toolbar", 15}, {"Main::PopupEntry", 9}, {"Main::ColumnName", 15},
        {"Main::ColumnGroupName", 4}, {"Main", 16}, {"ParameterPropertySheet", 66}, {"Convert", 54},
        {"Multiple", 11}, {"Entry", 13}, {"Random", 3}, {"TemplatePath", 14}, {"Searcher::Main::Menu", 7},
        {"Searcher::Main::PopupTree", 1}, {"Searcher::Main::PopupEntry", 6}, {"Searcher::Main::Toolbar", 16},
        {"Searcher::Main", 14}, {"Searcher::SettingsPropertySheet", 7}, {"Searcher::EntryWaitDialog", 2},
        {"Message", 32}, {"Message::Parser", 18}, {"Message::BmsonParser", 8}, {"Message::Converter", 35},
    };
    std::vector<std::pair<std::string, size_t>> actual;
    std::vector<uint32_t> searcherMain;
    std::vector<uint32_t> searcherPopup;
    for (const NamedID& key : GetScriptKeys()) {
        // Only consecutive keys with the same group are merged, so a group that appeared again
        // later would add a second entry and break the comparison.
        if (actual.empty() || actual.back().first != key.group) {
            actual.emplace_back(key.group, 0);
        }
        ++actual.back().second;
        // rfind with position 0 tests a prefix: each key name must start with its own group's
        // path.
        EXPECT_EQ(0, std::string(key.name).rfind(std::string("StringTable::") + key.group + "::", 0)) << key.name;
        if (std::string(key.group) == "Searcher::Main") {
            searcherMain.push_back(key.id.GetNumber());
        }
        if (std::string(key.group) == "Searcher::Main::PopupEntry") {
            searcherPopup.push_back(key.id.GetNumber());
        }
    }
    EXPECT_EQ(groups, actual);
    // The searcher's own numbers are interleaved with 46001, and its popup group reuses four
    // numbers from the main window's range.
    EXPECT_EQ((std::vector<uint32_t>{46301, 46302, 46303, 46304, 46305, 46306, 46307, 46001, 46308, 46309, 46310,
                                     46311, 46312, 46313}),
              searcherMain);
    EXPECT_EQ((std::vector<uint32_t>{46121, 46122, 40371, 40372, 40373, 40374}), searcherPopup);
}

TEST_F(StringTableTest, WithoutLibraryEveryTextIsTheFallback)
{
    // With no library loaded, both access by ID and access by bare number give the same English
    // fallback, which names the number.
    EXPECT_EQ("Failed to get the message. ID = 40021", Main::Menu::File.GetString());
    EXPECT_EQ("Failed to get the message. ID = 50723", LoadMessageText(50723));
}

const char* const ShippedLibraries[] = {"english.dll", "japanese.dll"};

TEST_F(StringTableTest, ShippedLibrariesHaveATextForEveryId)
{
    for (const char* library : ShippedLibraries) {
        LoadLanguageDll(library);
        ASSERT_TRUE(LanguageLibrary.has_value()) << library;
        for (const NamedID& id : GetAllIDs()) {
            std::string text = id.id.GetString();
            // A text equal to the fallback would mean the library lacks that ID, even though a
            // fallback is not empty.
            EXPECT_NE(GetFallbackText(id.id.GetNumber()), text) << library << " " << id.name;
            EXPECT_FALSE(text.empty()) << library << " " << id.name;
        }
    }
    LoadLanguageDll("english.dll");
    EXPECT_EQ("&File", Main::Menu::File.GetString());
}

// Each printf-style text must take exactly the arguments that its callers pass; every other
// text must hold no conversion, since some callers still pass it through the formatter. This
// holds for every shipped language.
TEST_F(StringTableTest, ShippedFormatsTakeTheirCallersArguments)
{
    // The letters are those ConversionsOf gives. A number missing from this map must give "", that
    // is, no conversion at all.
    const std::map<uint32_t, std::string> formats = {
        {40715, "ss"}, {40722, "ss"}, {40724, "s"},  {40726, "s"},  {42055, "ss"}, {42057, "ss"},
        {42168, "f"},  {46311, "ss"}, {50001, "sd"}, {50013, "s"},  {50031, "ss"}, {50032, "ss"},
        {50033, "ss"}, {50034, "ss"}, {50035, "sd"}, {50036, "s"},  {50037, "ss"}, {50038, "ss"},
        {50039, "s"},  {50040, "ss"}, {50041, "ss"}, {50043, "s"},  {50044, "s"},  {50046, "ss"},
        {50047, "dss"}, {50048, "dss"}, {50049, "dss"}, {50050, "ds"}, {50051, "ds"}, {50052, "ds"},
        {50053, "ss"}, {50054, "s"},  {50301, "s"},  {50302, "d"},  {50303, "d"},  {50304, "d"},  {50311, "ss"},
        {50313, "s"},  {50320, "s"},  {50326, "s"},  {50327, "s"},  {50328, "d"},  {50329, "d"},
        {50330, "d"},  {50371, "dd"},
        {50372, "d"},  {50373, "d"},  {50374, "dss"}, {50375, "s"}, {50377, "s"},  {50378, "ds"},
        {50511, "dd"}, {50514, "s"},  {50515, "s"},  {50516, "s"},  {50518, "s"},  {50519, "s"},
        {50520, "d"},  {50521, "ds"}, {50522, "ds"}, {50523, "sddd"}, {50524, "sf"},
    };
    for (const char* library : ShippedLibraries) {
        LoadLanguageDll(library);
        for (const NamedID& id : GetAllIDs()) {
            auto found = formats.find(id.id.GetNumber());
            EXPECT_EQ(found == formats.end() ? "" : found->second, ConversionsOf(id.id.GetString()))
                << library << " " << id.name;
        }
    }
}

TEST_F(StringTableTest, MissingAndEmptyTextsGiveTheFallback)
{
    // The fixture holds a text for 40021 and leaves 40022 and 40061 missing or empty, and both of
    // those cases give the fallback.
    LoadLanguageDll(Partial);
    EXPECT_EQ("Fixture file", Main::Menu::File.GetString());
    EXPECT_EQ("Failed to get the message. ID = 40022", Main::Menu::FileClose.GetString());
    EXPECT_EQ("Failed to get the message. ID = 40061", Main::Menu::Edit.GetString());
}

TEST_F(StringTableTest, LongTextsComeBackWhole)
{
    LoadLanguageDll(Partial);
    struct Case {
        ID id;
        size_t length;
        char fill;
    };
    // 1021 characters fit the first buffer; 1022 make it grow once; 3000 three times.
    for (const Case& c : {Case{Main::Menu::View, 1021, 'a'}, Case{Main::Menu::ViewAutoDisplayCells, 1022, 'b'},
                          Case{Main::Menu::ViewColumnGroup, 3000, 'c'}}) {
        std::string text = c.id.GetString();
        // The brackets are counted in the length, so 1021 is 1019 fill letters plus two. Seeing
        // both ends shows that no part was cut off when the buffer grew.
        EXPECT_EQ("<" + std::string(c.length - 2, c.fill) + ">", text) << c.length;
    }
}

TEST_F(StringTableTest, EmptyNameLoadsEnglishOutsideJapan)
{
    // Outside the Japanese locale an empty name selects English. That is why this test asserts the
    // locale first.
    ASSERT_FALSE(Utility::IsJapanese());
    LoadLanguageDll("");
    EXPECT_EQ("&File", Main::Menu::File.GetString());
}

TEST_F(StringTableTest, LaterLoadReplacesTheLibrary)
{
    LoadLanguageDll("english.dll");
    // The second library replaces the first completely, so the fixture's text wins over English.
    LoadLanguageDll(Partial);
    EXPECT_EQ("Fixture file", Main::Menu::File.GetString());
}

TEST_F(StringTableTest, MissingLibraryRaisesLanguageException)
{
    try {
        LoadLanguageDll("no_such_language.dll");
        FAIL() << "no exception";
    } catch (const LanguageException& e) {
        // The exception carries the requested name, while what() gives only the generic text.
        EXPECT_EQ("no_such_language.dll", e.GetLanguage());
        EXPECT_STREQ("VyException", e.what());
    }
    // A failed load leaves no library behind, so later calls fall back again.
    EXPECT_FALSE(LanguageLibrary.has_value());
}

class StringTableJapaneseLocale : public StringTableTest {
};

// Runs only under a Japanese user locale, where both the fallback text and the library picked by
// an empty name differ from the English ones.
TEST_F(StringTableJapaneseLocale, FallbackAndDefaultLibrary)
{
    if (!Utility::IsJapanese()) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    // "メッセージの取得に失敗しました。ID = 40021" in code page 932.
    EXPECT_EQ("\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xcc\x8e\xe6\x93\xbe\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
              "\x82\xb5\x82\xbd\x81\x42" "ID = 40021",
              Main::Menu::File.GetString());
    // With no language configured, the Japanese locale picks japanese.dll, whose texts come
    // back in code page 932: "ファイル(&F)".
    LoadLanguageDll("");
    EXPECT_EQ("\x83\x74\x83\x40\x83\x43\x83\x8b(&F)", Main::Menu::File.GetString());
}
