// The searcher's menus in each language library: within one menu level no two items share an
// access key.
#include "vy_gtest.h"
#include "tests/support/menu_access_keys.h"

#include "common/string_table.h"
#include "searcher/searcher_control.h"
#include "searcher/searcher_icon_list.h"

#include <string>
#include <vector>

namespace {

using namespace VELKARO::Searcher;

// Parameterized by a language library name, so the same menus are checked once per library.
class SearcherMenuAccessKeys : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The icon list is set up only once per process; later runs reuse it.
        if (!IconList::IsInitialized()) {
            IconList::InitializeIcons();
        }
        VELKARO::StringTable::LoadLanguageDll(GetParam());
    }
    // English is loaded back so that later tests see English strings, whichever library this run
    // loaded.
    void TearDown() override { VELKARO::StringTable::LoadLanguageDll("english.dll"); }
};

// Each run builds the bar, the folder pop-up and the entry pop-up with the strings of the library
// that SetUp loaded.
TEST_P(SearcherMenuAccessKeys, NoTwoItemsOfAMenuShareAKey)
{
    const MenuBar menus = BuildMenuBar(false);
    const VyMenu tree = BuildTreePopupMenu();
    const EntryPopupMenu entry;
    std::vector<std::string> shared;
    for (const auto& [menu, path] : {std::pair<const VyMenu*, const char*>{&menus.bar, "menu bar"},
                                     {&tree, "folder pop-up"},
                                     {&entry.GetMenu(), "entry pop-up"}}) {
        // A menu with no items would report no clashes, so it fails here instead.
        ASSERT_GT(menu->GetItemCount(), 0) << path;
        for (const std::string& line : VyTest::SharedAccessKeys(*menu, path)) {
            shared.push_back(line);
        }
    }
    // Comparing with an empty vector prints every clash line on failure, and the library name
    // tells which run failed.
    EXPECT_EQ(shared, std::vector<std::string>()) << GetParam();
    // The bar is no window's: it goes with its sub-menus here.
    ::DestroyMenu(menus.bar.GetHandle());
}

INSTANTIATE_TEST_SUITE_P(Libraries, SearcherMenuAccessKeys, ::testing::Values("english.dll", "japanese.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // The instance name is the library name up to its first dot, e.g.
                             // "japanese.dll" gives "japanese".
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
