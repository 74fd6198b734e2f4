/*
 * Exercises the menu wrapper against real Win32 menus: the styles each creation kind sets, adding,
 * inserting, reading and deleting entries by position, the state setters, radio checks, and the
 * exceptions that failing calls raise. The ownership tests check that an attached sub-menu is
 * destroyed with its parent and not by the holder it came from, and that a non-owning holder never
 * destroys its menu. The builder tests turn a tree of elements into nested menus, calling the
 * created-menu callback for each menu before it gets any items. The tracking tests post keystrokes
 * to an owner window before a popup opens, so that the menu's modal loop reads them and reports
 * the choice as a command id or as a position.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_form.h"
#include "vyl/vy_menu.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;
using Maker = VySubMenuCommandMaker;

namespace {

// Reads back only the style word of a menu. cbSize must be set, and fMask limits the query to
// MIM_STYLE, so the other fields of the zeroed MENUINFO stay zero.
DWORD StyleOf(const VyMenu& menu)
{
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    menu.GetMenuInfo(&info);
    return info.dwStyle;
}

// Popups carry check-or-bitmap, menu bars notify by position, and the sub-menu kind carries both.
// The mask keeps other style bits out of each comparison. SetNoCheck switches only its own flag.
TEST(VyMenuKinds, EachKindCarriesItsStyles)
{
    EXPECT_EQ(StyleOf(VyMenu::CreatePopup(true)) & (MNS_CHECKORBMP | MNS_NOTIFYBYPOS), DWORD(MNS_CHECKORBMP));
    EXPECT_EQ(StyleOf(VyMenu::CreateSubMenu(true)) & (MNS_CHECKORBMP | MNS_NOTIFYBYPOS),
              DWORD(MNS_CHECKORBMP | MNS_NOTIFYBYPOS));
    EXPECT_EQ(StyleOf(VyMenu::CreateMenuBar(true)) & (MNS_CHECKORBMP | MNS_NOTIFYBYPOS), DWORD(MNS_NOTIFYBYPOS));
    VyMenu menu = VyMenu::CreatePopup(true);
    menu.SetNoCheck(true);
    EXPECT_TRUE(StyleOf(menu) & MNS_NOCHECK);
    menu.SetNoCheck(false);
    EXPECT_FALSE(StyleOf(menu) & MNS_NOCHECK);
    EXPECT_TRUE(StyleOf(menu) & MNS_CHECKORBMP) << "the other flags stay";
}

// An empty menu reports -1 as its last index, and clearing it does not throw. Inserting at
// position 1 shifts the later entries, so First, Second, the separator and the empty item make
// four entries, with the empty-text item last at index 3. Deleting position 0 moves Renamed to the
// front.
TEST(VyMenuItems, AppendInsertAndRead)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    EXPECT_EQ(menu.GetLastItem().GetIndex(), -1);
    EXPECT_NO_THROW(menu.DeleteAllItems());
    VyMenuItem first = menu.AppendItem(11, "First");
    EXPECT_EQ(first.GetIndex(), 0);
    menu.AppendSeparator();
    menu.AppendItem(13, "");
    VyMenuItem inserted = menu.InsertItem(1, 12, "Second");
    EXPECT_EQ(inserted.GetIndex(), 1);
    ASSERT_EQ(menu.GetItemCount(), 4);
    EXPECT_EQ(menu.GetItem(0).GetText(), "First");
    EXPECT_EQ(menu.GetItem(1).GetId(), 12);
    EXPECT_EQ(menu.GetLastItem().GetText(), "") << "empty text reads back empty";
    EXPECT_EQ(menu.GetLastItem().GetIndex(), 3);
    menu.GetItem(1).SetText("Renamed");
    menu.GetItem(1).SetId(99);
    EXPECT_EQ(menu.GetItem(1).GetText(), "Renamed");
    EXPECT_EQ(menu.GetItem(1).GetId(), 99);
    menu.DeleteItem(0);
    EXPECT_EQ(menu.GetItem(0).GetText(), "Renamed");
    menu.DeleteAllItems();
    EXPECT_EQ(menu.GetItemCount(), 0);
}

// These setters are expected to replace the whole state word rather than add one flag. Checking
// therefore leaves the entry enabled, disabling clears the check, and highlighting leaves the
// entry enabled.
TEST(VyMenuItems, StateSettersWriteTheWholeStateWord)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    VyMenuItem item = menu.AppendItem(1, "Entry");
    EXPECT_TRUE(item.IsEnabled());
    item.SetEnabled(false);
    EXPECT_FALSE(item.IsEnabled());
    item.SetChecked(true);
    EXPECT_TRUE(item.IsChecked());
    EXPECT_TRUE(item.IsEnabled()) << "checking an entry also enables it";
    item.SetEnabled(false);
    EXPECT_FALSE(item.IsChecked()) << "disabling it also removes its check mark";
    item.SetHighlighted(true);
    EXPECT_TRUE(item.IsHighlighted());
    EXPECT_TRUE(item.IsEnabled());
}

// CheckRadioItem(3, 0, -1) checks position 3 within the range from 0 to the last entry. CheckRadio
// on position 1 then clears position 3, so only one entry of the group stays checked.
TEST(VyMenuItems, RadioChecksOneEntryOfTheGroup)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    for (int i = 0; i < 4; ++i) {
        menu.AppendItem(100 + i, "Choice " + std::to_string(i));
    }
    menu.CheckRadioItem(3, 0, -1);
    EXPECT_TRUE(menu.GetItem(3).IsChecked()) << "last -1 reaches the last entry";
    menu.GetItem(1).CheckRadio();
    EXPECT_TRUE(menu.GetItem(1).IsChecked());
    EXPECT_FALSE(menu.GetItem(3).IsChecked());
}

// Position 5 does not exist in an empty menu, so ::DeleteMenu fails. Reading the text of a missing
// entry fails in ::GetMenuItemInfo. Each exception carries the name of the failing call, and the
// first also carries the source file name.
TEST(VyMenuFailures, NameTheCallAndTheMenuFile)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    try {
        menu.DeleteItem(5);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::DeleteMenu");
        EXPECT_STREQ(e.GetFileName(), "vy_menu");
    }
    try {
        menu.GetItem(3).GetText();
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::GetMenuItemInfo");
    }
}

// ---- ownership of attached sub-menus ----

TEST(VyMenuOwnership, AttachedSubMenuIsDestroyedOnceWithItsParent)
{
    // Keeps the raw handle so that ::IsMenu can test it after both wrappers are gone.
    HMENU sub;
    {
        VyMenu parent = VyMenu::CreatePopup(true);
        {
            VyMenu child = VyMenu::CreateSubMenu(true);
            child.AppendItem(1, "inside");
            sub = child.GetHandle();
            // Attaching hands the child's handle to the parent. The child wrapper then leaves
            // scope, and the menu must still exist afterwards.
            parent.AppendSubMenu(child, "Child");
        }
        EXPECT_TRUE(::IsMenu(sub)) << "the released holder left the attached sub-menu alone";
        EXPECT_EQ(parent.GetSubMenu(0).GetHandle(), sub);
    }
    EXPECT_FALSE(::IsMenu(sub)) << "destroyed with its parent";
}

// Copies of each built menu outlive the maker and the top menu. Once that tree is destroyed, new
// popups may reuse its handle values. Clearing the stale copies after the fresh menus exist is
// therefore the order that would show a copy destroying a reused handle; ::IsMenu then checks
// every fresh handle.
TEST(VyMenuOwnership, CopiesKeptPastTheParentNeverDestroyAnotherMenu)
{
    std::vector<VyMenu> kept;
    {
        Maker maker;
        auto sub = std::make_shared<Maker::SubMenu>("Sub");
        sub->children.push_back(std::make_shared<Maker::SubMenu>("Deeper"));
        maker.GetElements().push_back(sub);
        maker.SetMenuCreatedCallback([&](VySubMenuCommand& menu) { kept.push_back(menu); });
        VySubMenuCommand top = maker.MakeMenu();
        // Three menus are expected: the top, Sub and Deeper, each reported to the callback once.
        ASSERT_EQ(kept.size(), 3u);
    }
    // The top menu is gone with its tree; new menus may take the old handle values.
    std::vector<VyMenu> fresh;
    for (int i = 0; i < 8; ++i) {
        fresh.push_back(VyMenu::CreatePopup(true));
    }
    kept.clear();
    for (const VyMenu& menu : fresh) {
        EXPECT_TRUE(::IsMenu(menu.GetHandle()));
    }
}

// The second constructor argument says whether the holder owns the handle. A non-owning wrapper
// and its copy leave the menu alive, while an owning holder destroys it when it goes out of scope.
TEST(VyMenuOwnership, NotOwnedHolderNeverDestroys)
{
    HMENU handle = ::CreatePopupMenu();
    {
        VyMenu wrapper(handle, false);
        VyMenu copy = wrapper;
    }
    EXPECT_TRUE(::IsMenu(handle));
    {
        VyMenu owner(handle, true);
    }
    EXPECT_FALSE(::IsMenu(handle));
}

// ---- the builder ----

class NamedItem : public Maker::Item {
public:
    // Leaf element for the builder. It holds a reference to the caller's vector, which must
    // outlive the item.
    NamedItem(std::string name, std::vector<std::pair<HMENU, int>>& created) : name_(std::move(name)), created_(created)
    {
    }
    std::string GetName() const override { return name_; }
    // Called by the builder once the entry exists. Records the menu handle and the position where
    // the entry was placed.
    void MenuItemCreated(VyMenuItem item) override { created_.emplace_back(item.GetMenuHandle(), item.GetIndex()); }

private:
    std::string name_;
    std::vector<std::pair<HMENU, int>>& created_;
};

// With no elements, the maker still builds one menu and calls the callback exactly once. The
// result carries both the check-or-bitmap and the notify-by-position styles, like the sub-menu
// kind.
TEST(VySubMenuCommandMaker, EmptyListGivesAnEmptyMenuWithBothStyles)
{
    Maker maker;
    int calls = 0;
    maker.SetMenuCreatedCallback([&](VySubMenuCommand& menu) {
        ++calls;
        EXPECT_EQ(menu.GetItemCount(), 0);
    });
    VySubMenuCommand menu = maker.MakeMenu();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menu.GetItemCount(), 0);
    EXPECT_EQ(StyleOf(menu) & (MNS_CHECKORBMP | MNS_NOTIFYBYPOS), DWORD(MNS_CHECKORBMP | MNS_NOTIFYBYPOS));
}

// The top level holds Run, a separator and Tools, and Tools holds Check and an empty sub-menu
// named Empty. The callback sees the menus in pre-order (top, Tools, Empty), each while it is
// still empty. Builder entries get id 0, so choices are told apart by position. Each NamedItem
// reports its placement: Run at position 0 of the top menu, Check at position 0 of Tools.
TEST(VySubMenuCommandMaker, BuildsTheTreeInPreOrder)
{
    std::vector<std::pair<HMENU, int>> created;
    Maker maker;
    auto& top = maker.GetElements();
    top.push_back(std::make_shared<NamedItem>("Run", created));
    top.push_back(std::make_shared<Maker::Separator>());
    auto tools = std::make_shared<Maker::SubMenu>("Tools");
    tools->children.push_back(std::make_shared<NamedItem>("Check", created));
    tools->children.push_back(std::make_shared<Maker::SubMenu>("Empty"));
    top.push_back(tools);
    std::vector<std::pair<HMENU, int>> seen; // menu and its item count when the callback ran
    std::vector<VyMenu> kept;
    maker.SetMenuCreatedCallback([&](VySubMenuCommand& menu) {
        seen.emplace_back(menu.GetHandle(), menu.GetItemCount());
        kept.push_back(menu);
    });
    VySubMenuCommand menu = maker.MakeMenu();

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, menu.GetHandle()) << "the parent before its sub-menus";
    for (const auto& entry : seen) {
        EXPECT_EQ(entry.second, 0) << "each menu is still empty";
    }
    ASSERT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetItem(0).GetText(), "Run");
    EXPECT_EQ(menu.GetItem(0).GetId(), 0);
    EXPECT_EQ(menu.GetItem(2).GetText(), "Tools");
    VyMenu toolsMenu = menu.GetSubMenu(2);
    EXPECT_EQ(toolsMenu.GetHandle(), seen[1].first);
    ASSERT_EQ(toolsMenu.GetItemCount(), 2);
    EXPECT_EQ(toolsMenu.GetSubMenu(1).GetHandle(), seen[2].first);
    EXPECT_EQ(toolsMenu.GetSubMenu(1).GetItemCount(), 0);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0], std::make_pair(menu.GetHandle(), 0));
    EXPECT_EQ(created[1], std::make_pair(toolsMenu.GetHandle(), 0));
}

// Without a callback, MakeMenu raises std::bad_function_call, the error that calling an empty
// std::function raises. A plain Element, which is neither item, separator nor sub-menu, raises an
// internal exception naming the menu file.
TEST(VySubMenuCommandMaker, UnknownElementAndMissingCallbackRaise)
{
    Maker maker;
    EXPECT_THROW(maker.MakeMenu(), std::bad_function_call);
    maker.SetMenuCreatedCallback([](VySubMenuCommand&) {});
    maker.GetElements().push_back(std::make_shared<Maker::Element>());
    try {
        maker.MakeMenu();
        FAIL() << "no exception";
    } catch (const VyInternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "vy_menu");
    }
}

// ---- choosing from a tracked menu ----

class VyMenuTracking : public ::testing::Test {
protected:
    // The owner is shown and brought to the foreground so that the tracked popup receives the
    // posted keys. Only command 501 is handled, and its handler records the notification code.
    void SetUp() override
    {
        owner.CreateTopLevel();
        owner.SetPositionSize(100, 100, 300, 200);
        owner.Show();
        owner.SetForeground();
        owner.AddCommandHandler(501, [this](int code, HWND) {
            got += "command/" + std::to_string(code) + " ";
            return WMResult::Handled(0);
        });
    }
    void TearDown() override { ::DestroyWindow(owner.GetHandle()); }
    // Down to the second entry and Enter, read by the menu's own loop.
    void TrackAndChooseSecond(const VyMenu& menu)
    {
        // The keys are posted before the popup opens, because showing it does not return until the
        // menu loop ends.
        owner.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
        owner.PostMessage(WM_KEYDOWN, VK_DOWN, 0);
        owner.PostMessage(WM_KEYDOWN, VK_RETURN, 0);
        menu.ShowPopupAtClientPoint(owner, 10, 10);
        // The choice can arrive as a posted message after the popup returns. The test therefore
        // pumps messages until something is recorded or 2000 ms have passed.
        VyWindowTest::PumpUntil([this] { return !got.empty(); }, 2000);
    }

    TopPanel owner;
    std::string got;
};

// A popup reports the chosen entry by command id. Entry 501 therefore reaches the command handler
// with code 0.
TEST_F(VyMenuTracking, PopupReportsTheCommandId)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    menu.AppendItem(500, "First");
    menu.AppendItem(501, "Second");
    TrackAndChooseSecond(menu);
    EXPECT_EQ(got, "command/0 ");
}

// The sub-menu kind notifies by position. The choice goes to the menu handler with index 1, and
// the command handler for 501 records nothing.
TEST_F(VyMenuTracking, SubMenuKindReportsThePosition)
{
    VyMenu menu = VyMenu::CreateSubMenu(true);
    menu.AppendItem(500, "First");
    menu.AppendItem(501, "Second");
    owner.AddMenuCommandHandler(menu, [this](VyMenuItem item) {
        got += "position/" + std::to_string(item.GetIndex()) + " ";
        return WMResult::Handled(0);
    });
    TrackAndChooseSecond(menu);
    EXPECT_EQ(got, "position/1 ");
}

// A timer handler throws while the popup's modal loop is running, and the exception must come out
// through ShowPopup to the test. The handler kills its timer first, so it throws only once.
TEST_F(VyMenuTracking, FailingHandlerInsideTheMenuLoopReachesTheCaller)
{
    VyMenu menu = VyMenu::CreatePopup(true);
    menu.AppendItem(500, "First");
    owner.RegisterSingleHandler(
        WM_TIMER,
        [this](WPARAM, LPARAM) -> WMResult {
            ::KillTimer(owner.GetHandle(), 1);
            throw std::runtime_error("while tracking");
        },
        false);
    ::SetTimer(owner.GetHandle(), 1, 30, nullptr);
    EXPECT_THROW(menu.ShowPopup(owner, 120, 120), std::runtime_error);
}

} // namespace
