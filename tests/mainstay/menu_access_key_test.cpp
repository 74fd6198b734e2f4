// The converter's menus in each language library: within one menu level no two items share an
// access key, or the key would only ever reach the first of them.
#include "mainstay/main_frame_test_support.h"
#include "tests/support/menu_access_keys.h"

#include "common/string_table.h"

#include <string>
#include <vector>

namespace {

using VELKARO::Mainstay::MainFrame;

class MenuAccessKeys : public MainFrameTest::MainWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        MainFrameTest::MainWindowTest::TearDown();
        VELKARO::StringTable::LoadLanguageDll("english.dll");
    }
};

TEST_P(MenuAccessKeys, NoTwoItemsOfAMenuShareAKey)
{
    // The menus take their texts when the window is made, as at the program's start.
    VELKARO::StringTable::LoadLanguageDll(GetParam());
    MainFrame& window = Open();
    const VyMenu bar(::GetMenu(window.GetHandle()), false);
    ASSERT_GT(bar.GetItemCount(), 4);
    // The entry pop-up with the sample scripts' processor menu, as a right click shows it.
    const VyMenu& popup = window.GetListPopup().GetMenu();
    ASSERT_GT(popup.GetItemCount(), 4);
    std::vector<std::string> shared = VyTest::SharedAccessKeys(bar, "menu bar");
    for (const std::string& line : VyTest::SharedAccessKeys(popup, "entry pop-up")) {
        shared.push_back(line);
    }
    EXPECT_EQ(shared, std::vector<std::string>()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Libraries, MenuAccessKeys, ::testing::Values("english.dll", "japanese.dll"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

} // namespace
