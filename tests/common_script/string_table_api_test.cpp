/*
 * Checks the script view of the string table. Each script key of the catalogue is reachable by its
 * dotted name and gives its id number, and with no language library loaded, get returns the
 * fallback text with the id.
 */
#include "script_test_support.h"

#include "common/string_table.h"

#include <functional>
#include <set>

namespace {

using ScriptTest::ScriptApiTest;

TEST_F(ScriptApiTest, StringTableByNumberKeyAliasAndFallback)
{
    RunScriptFile("string_table.nut");
}

// Every key of the catalogue reaches its number along its path of names.
TEST_F(ScriptApiTest, EveryScriptKeyHoldsItsNumber)
{
    const auto& keys = VELKARO::StringTable::GetScriptKeys();
    EXPECT_EQ(390u, keys.size());
    std::set<uint32_t> numbers;
    for (const auto& key : keys) {
        std::string path = key.name;
        // Each :: becomes a dot, so A::B::C is evaluated as A.B.C.number.
        for (size_t at = path.find("::"); at != std::string::npos; at = path.find("::")) {
            path.replace(at, 2, ".");
        }
        EXPECT_EQ(std::to_string(key.id.GetNumber()), Evaluate(path + ".number")) << key.name;
        numbers.insert(key.id.GetNumber());
    }
    // 390 keys share 386 distinct numbers, so some keys reuse another key's number.
    EXPECT_EQ(386u, numbers.size());
}

TEST_F(ScriptApiTest, StringTableWithoutALibraryGivesTheFallback)
{
    VELKARO::StringTable::LanguageLibrary.reset();
    EXPECT_EQ("Failed to get the message. ID = 40021", Evaluate("StrT.Main.Menu.File.get()"));
}

} // namespace
