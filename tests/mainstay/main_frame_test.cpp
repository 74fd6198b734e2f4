// The converter's main window as a user meets it: entries, script columns, sorting, row drags,
// deleting, reloading the scripts and what closing the window keeps for the next start.
#include "mainstay/main_frame_test_support.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"

#include "common/settings.h"
#include "core/convert_parameter.h"
#include "dialogs/entry.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_squirrel_call_guard.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include "vyl/vy_thread.h"

namespace {

using MainFrameTest::BoxAnswerer;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::MainFrame;
namespace Command = VELKARO::Mainstay::Command;
namespace MainText = VELKARO::StringTable::Main;

class MainWindow : public MainFrameTest::MainWindowTest {
protected:
    // Three charts whose titles sort C, A, B in the order they were added.
    void AddThree()
    {
        // File names and titles both sort a/Alpha, b/Beta, c/Gamma, but the rows are added as
        // Gamma, Alpha, Beta. Any sort is therefore visible, and a return to the added order is
        // told apart from it. Each artist is "by " plus the title.
        for (const auto& [name, title] : {std::pair{"c.bms", "Gamma"}, {"a.bms", "Alpha"}, {"b.bms", "Beta"}}) {
            frame->AddEntry(WriteChart(name, title, std::string("by ") + title));
        }
        // Fills the cells on command, whether or not the automatic display is on.
        Command(Command::DisplayCells);
    }

    // A row drag as the list starts it, then the mouse over the target row and released there.
    void DragRow(int from, int to, bool loseCapture = false)
    {
        VELKARO::Mainstay::MainList& list = frame->GetList();
        // LVM_GETITEMRECT reads the rectangle's left member as the LVIR_ code, so each rectangle
        // starts with LVIR_BOUNDS there.
        RECT fromRect{LVIR_BOUNDS}, toRect{LVIR_BOUNDS};
        list.SendMessage(LVM_GETITEMRECT, from, reinterpret_cast<LPARAM>(&fromRect));
        list.SendMessage(LVM_GETITEMRECT, to, reinterpret_cast<LPARAM>(&toRect));
        NMLISTVIEW view{};
        view.hdr.code = LVN_BEGINDRAG;
        view.iItem = from;
        // The press point is 20 pixels into the row, at its vertical middle.
        view.ptAction = POINT{fromRect.left + 20, (fromRect.top + fromRect.bottom) / 2};
        NotifyList(view.hdr);
        POINT over{toRect.left + 20, (toRect.top + toRect.bottom) / 2};
        ::MapWindowPoints(list.GetHandle(), frame->GetHandle(), &over, 1);
        frame->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
        if (loseCapture) {
            // Taking capture away before the release stands for a drag interrupted from outside;
            // its case expects the rows unchanged.
            VyWindow::ReleaseCapture();
        }
        frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(over.x, over.y));
        VyForm::PumpMessages();
    }
};

TEST_F(MainWindow, ShowsTheSampleScriptColumnsForTheDemoEntries)
{
    MainFrame& window = Open();
    window.SetPositionSize(0, 0, 900, 400);
    // The demo entries must load without any message box.
    BoxAnswerer boxes(::GetCurrentThreadId());
    const std::string demo = VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/demo.bms");
    const std::string bmson = VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/demo.bmson");
    window.AddEntry(demo);
    window.AddEntry(bmson);
    Command(Command::DisplayCells);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"File", "Title", "Artist", "Level", "Path"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"demo.bms", "demo.bmson"}));
    EXPECT_EQ(Cell(0, 1), "Demo chart");
    EXPECT_EQ(Cell(0, 2), "velkaro");
    EXPECT_EQ(Cell(1, 4), bmson);
    // Six menu pop-ups without test mode; a later test shows seven with it.
    EXPECT_EQ(window.GetMainMenu().GetPopupCount(), 6);
    EXPECT_EQ(window.GetMainMenu().GetColumnGroupMenu().GetItem(0).GetText(), "Chart");
    EXPECT_EQ(StatusText(), MainText::StatusBarSortMethodTitle.GetString() + MainText::DefaultSortMethodName.GetString());
    EXPECT_TRUE(boxes.Texts().empty());
    window.GetList().GetItem(0).SetSelected(true);
    // The window is repainted, given time, then pumped, so the screenshot shows the selected row
    // drawn.
    window.Update();
    ::Sleep(200);
    VyForm::PumpMessages();
    VyScreenshot::SaveWindow(window.GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/main_window.png");
}

TEST_F(MainWindow, AutomaticDisplayFillsCellsOnlyWhenOnAndTheTwoChecksAgree)
{
    MainFrame& window = Open();
    // The automatic display starts on, so this first toggle turns both the flag and the tool bar
    // check off.
    Command(Command::AutoDisplayCells);
    EXPECT_FALSE(window.IsAutoDisplayCells());
    EXPECT_FALSE(window.GetToolBar().GetButton(Command::AutoDisplayCells).IsChecked());
    window.AddEntry(WriteChart("x.bms", "Ex", "Why"));
    // With the display off, a new entry's cells stay empty until DisplayCells.
    EXPECT_EQ(Cell(0, 1), "");
    Command(Command::DisplayCells);
    EXPECT_EQ(Cell(0, 1), "Ex");
    Command(Command::AutoDisplayCells);
    EXPECT_TRUE(window.IsAutoDisplayCells());
    EXPECT_TRUE(window.GetToolBar().GetButton(Command::AutoDisplayCells).IsChecked());
}

TEST_F(MainWindow, HeaderClicksSortByTheScriptComparisonAscendingThenDescending)
{
    Open();
    AddThree();
    const std::string title = MainText::StatusBarSortMethodTitle.GetString() + "Title";
    const std::string down = MainText::StatusBarSortMethodDescending.GetString();
    struct Step {
        int column;
        std::vector<std::string> titles;
        std::string status;
    };
    // A second click on the same column turns the order to descending, and a third turns it back.
    // A new column starts ascending. Artists and file names sort like the titles, so only the
    // status text tells columns 1, 2 and 0 apart.
    const Step steps[] = {
        {1, {"Alpha", "Beta", "Gamma"}, title},
        {1, {"Gamma", "Beta", "Alpha"}, title + down},
        {1, {"Alpha", "Beta", "Gamma"}, title},
        {2, {"Alpha", "Beta", "Gamma"}, MainText::StatusBarSortMethodTitle.GetString() + "Artist"},
        {0, {"Alpha", "Beta", "Gamma"}, MainText::StatusBarSortMethodTitle.GetString() + "File"},
        {0, {"Gamma", "Beta", "Alpha"}, MainText::StatusBarSortMethodTitle.GetString() + "File" + down},
    };
    for (const Step& step : steps) {
        ClickHeader(step.column);
        EXPECT_EQ(Column(1), step.titles) << step.status;
        EXPECT_EQ(StatusText(), step.status);
    }
    // Another group order comes back on a group change: the order the entries were added in.
    frame->SelectColumnGroup(0);
    // A group change drops the sort and shows the added order C, A, B.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
}

TEST_F(MainWindow, FirstColumnWithoutAScriptColumnSortsByTheBytesOfThePaths)
{
    WriteUserScript("Main.first_column = null;\n");
    Open();
    // The files are never written: only the paths are listed and sorted.
    for (const char* name : {"b.bms", "a.bms", "B.bms"}) {
        frame->AddEntry(folder + "\\" + name);
    }
    EXPECT_EQ(Headers()[0], MainText::DefaultFirstColumnName.GetString());
    ClickHeader(0);
    // Byte order puts "B" (0x42) before "a" (0x61) and "a" before "b" (0x62), so the sort is not
    // case-blind.
    EXPECT_EQ(Column(0), (std::vector<std::string>{folder + "\\B.bms", folder + "\\a.bms", folder + "\\b.bms"}));
}

TEST_F(MainWindow, ARowDragPutsTheRowAboveTheTarget)
{
    struct Case {
        const char* name;
        int from;
        int to;
        bool loseCapture;
        std::vector<std::string> titles;
    };
    // The dragged row is taken out and put above the target. Row 0 onto row 3 gives T1 T2 T0 T3,
    // and row 3 onto row 0 gives T3 T0 T1 T2. A drag onto itself, or one that lost capture, leaves
    // the order as it was.
    const Case cases[] = {
        {"row 0 onto row 3", 0, 3, false, {"T1", "T2", "T0", "T3"}},
        {"row 3 onto row 0", 3, 0, false, {"T3", "T0", "T1", "T2"}},
        {"row 1 onto itself", 1, 1, false, {"T0", "T1", "T2", "T3"}},
        {"capture lost on the way", 0, 3, true, {"T0", "T1", "T2", "T3"}},
    };
    for (const Case& c : cases) {
        // Each case opens a window of its own and destroys it, so no drag state carries over to
        // the next.
        Open();
        for (int i = 0; i < 4; ++i) {
            frame->AddEntry(WriteChart("t" + std::to_string(i) + ".bms", "T" + std::to_string(i), "A"));
        }
        Command(Command::DisplayCells);
        DragRow(c.from, c.to, c.loseCapture);
        EXPECT_EQ(Column(1), c.titles) << c.name;
        EXPECT_FALSE(frame->IsRowDragging()) << c.name;
        // A search from -1 finds no row still marked as a drop target.
        EXPECT_FALSE(frame->GetList().GetNextDropHighlighted(-1).IsValid()) << c.name;
        Destroy();
    }
}

TEST_F(MainWindow, EscapeEndsARowDragWithoutMovingTheRow)
{
    Open();
    for (int i = 0; i < 3; ++i) {
        frame->AddEntry(WriteChart("t" + std::to_string(i) + ".bms", "T" + std::to_string(i), "A"));
    }
    Command(Command::DisplayCells);
    NMLISTVIEW view{};
    view.hdr.code = LVN_BEGINDRAG;
    view.iItem = 0;
    view.ptAction = POINT{20, 8};
    NotifyList(view.hdr);
    ASSERT_TRUE(frame->IsRowDragging());
    NMLVKEYDOWN key{};
    key.hdr.code = LVN_KEYDOWN;
    key.wVKey = VK_ESCAPE;
    NotifyList(key.hdr);
    EXPECT_FALSE(frame->IsRowDragging());
    EXPECT_FALSE(frame->IsCapturing());
    // A release after the Escape moves nothing, because the drag has already ended.
    frame->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 90));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"T0", "T1", "T2"}));
}

TEST_F(MainWindow, TheDeleteKeyRemovesTheSelectedEntryAndSelectsTheNextOne)
{
    Open();
    AddThree();
    frame->GetList().GetItem(2).SetSelected(true);
    frame->GetList().SetFocus();
    frame->GetList().PostMessage(WM_KEYDOWN, VK_DELETE, 0);
    VyForm::PumpMessages();
    // Deleting Beta, the last row, leaves Gamma and Alpha; the selection falls on Alpha, now the
    // last row at index 1.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Gamma", "Alpha"}));
    EXPECT_EQ(frame->GetEntries().size(), 2u);
    EXPECT_EQ(frame->GetList().GetSelectedIndices(), std::vector<int>{1});
    // DeleteEntry works on the selection as it moves, so two calls empty the list.
    Command(Command::DeleteEntry);
    Command(Command::DeleteEntry);
    EXPECT_EQ(frame->GetList().GetItemCount(), 0);
    EXPECT_TRUE(frame->GetEntries().empty());
}

// Typed into the tool bar's combo box, Delete edits the text and leaves the entries alone.
TEST_F(MainWindow, TheDeleteKeyInTheComboBoxEditsItsText)
{
    Open();
    AddThree();
    frame->GetList().GetItem(0).SetSelected(true);
    HWND edit = VyTest::EditOf(frame->GetToolBar().GetColumnGroupCombo().GetHandle());
    ASSERT_NE(edit, nullptr);
    // The text is set to "xyz" and Delete is posted with the caret at its start, which takes away
    // the "x".
    VyTest::PostKeyAtTextStart(edit, "xyz", VK_DELETE);
    VyForm::PumpMessages();
    EXPECT_EQ(VyTest::TextOf(edit), "yz");
    EXPECT_EQ(frame->GetEntries().size(), 3u);
}

// A right click below the last row keeps the selected row: the pop-up opens for it.
TEST_F(MainWindow, ARightClickOpensThePopupForTheSelectedRow)
{
    MainFrame& window = Open();
    window.SetPositionSize(100, 100, 600, 300);
    AddThree();
    window.GetList().GetItem(1).SetSelected(true);
    const RECT list = window.GetList().GetRectangle();
    // The cursor rests below the last row, so the click hits no row and the earlier selection of
    // row 1 must decide the pop-up.
    VyWindow::SetCursorPosition(POINT{list.left + 40, list.bottom - 20});
    std::atomic<bool> opened{false};
    const DWORD thread = ::GetCurrentThreadId();
    // The pop-up menu blocks this thread inside NotifyList, so another thread waits up to 250
    // times 20 ms for it, saves a screenshot and then closes it.
    VyFunctionThread driver([&] {
        for (int i = 0; i < 250 && !opened; ++i) {
            HWND popup = VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu);
            if (popup) {
                opened = true;
                ::Sleep(200);
                VyScreenshot::SaveWindow(popup, std::string(VY_TEST_BINARY_DIR) + "/main_window_popup.png");
            }
            ::Sleep(20);
        }
        // The menu's own loop reads the thread's queue: Escape closes it.
        for (int i = 0; i < 50; ++i) {
            HWND popup = VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu);
            if (!popup) {
                break;
            }
            ::PostMessageA(window.GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
            ::Sleep(100);
        }
    });
    driver.Start();
    NMHDR click{};
    click.code = NM_RCLICK;
    // Returns only after the menu has closed.
    NotifyList(click);
    driver.Wait();
    EXPECT_TRUE(opened);
    EXPECT_EQ(window.GetListPopup().GetRow(), 1);
    EXPECT_EQ(window.GetList().GetSelectedIndices(), std::vector<int>{1});
}

TEST_F(MainWindow, DeleteAllAsksFirstAndOnlyWhenThereAreRows)
{
    Open();
    {
        BoxAnswerer boxes(::GetCurrentThreadId());
        // With no rows, no question is asked.
        Command(Command::DeleteAllEntries);
        EXPECT_TRUE(boxes.Texts().empty());
    }
    AddThree();
    {
        // The second argument is the answer given to each box: Cancel keeps all three rows.
        BoxAnswerer boxes(::GetCurrentThreadId(), IDCANCEL);
        Command(Command::DeleteAllEntries);
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{MainText::MBDeleteAllEntryCautionMessage.GetString()});
        EXPECT_EQ(frame->GetList().GetItemCount(), 3);
    }
    BoxAnswerer boxes(::GetCurrentThreadId(), IDOK);
    Command(Command::DeleteAllEntries);
    EXPECT_EQ(frame->GetList().GetItemCount(), 0);
    EXPECT_TRUE(frame->GetEntries().empty());
}

TEST_F(MainWindow, AReloadKeepsTheEntriesAndRefreshesTheirCells)
{
    Open();
    AddThree();
    // The first column and group 0's first column, which is list column 1, get new cell functions;
    // the rows keep their added order c, a, b.
    WriteUserScript("Main.first_column.display_cell = function(entry) { return \"new \" + Path.basename(entry.path); };\n"
                    "Main.column_groups[0].columns[0].display_cell = function(entry) { return \"T:\" + "
                    "header_of(chart_of(entry), \"TITLE\"); };\n");
    BoxAnswerer boxes(::GetCurrentThreadId());
    Command(Command::ReloadScripts);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"new c.bms", "new a.bms", "new b.bms"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"T:Gamma", "T:Alpha", "T:Beta"}));
    EXPECT_EQ(frame->GetEntries().size(), 3u);
    EXPECT_TRUE(boxes.Texts().empty());
}

// The old machine's objects must all be gone, and the new one's taken, even when the scripts
// stop half-way: the entries and the processor menu work on with the new machine.
TEST_F(MainWindow, AReloadThatFailsHalfWayLeavesNothingOfTheOldMachine)
{
    Open();
    AddThree();
    const HMENU oldProcessors = frame->GetListPopup().GetProcessorMenu().GetHandle();
    // The first column's new cell function is set before the throw, so that part of the script
    // takes effect.
    WriteUserScript("Main.first_column.display_cell = function(entry) { return \"new \" + Path.basename(entry.path); };\n"
                    "throw \"stopped half-way\";\n");
    BoxAnswerer boxes(::GetCurrentThreadId());
    Command(Command::ReloadScripts);
    const std::vector<std::string> reported = boxes.Texts();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("stopped half-way"), std::string::npos) << reported[0];
    VELKARO::Mainstay::SquirrelVM* vm = frame->GetSquirrelVM();
    for (const std::shared_ptr<Entry>& entry : frame->GetEntries()) {
        // Each entry must have a script object, and it must belong to the machine now running, not
        // the old one.
        ASSERT_TRUE(entry->GetScriptObject().has_value());
        EXPECT_EQ(entry->GetScriptObject()->GetVirtualMachine(), vm);
    }
    EXPECT_EQ(Column(0), (std::vector<std::string>{"new c.bms", "new a.bms", "new b.bms"}));
    Command(Command::DisplayCells);
    // The group columns stay the sample ones, since the throw came before anything changed them.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    // The processor menu was made anew; its processor runs once, in the new machine, for the
    // row the pop-up was opened for.
    EXPECT_NE(frame->GetListPopup().GetProcessorMenu().GetHandle(), oldProcessors);
    // Row 1 is a.bms in the added order c, a, b.
    frame->GetListPopup().SetRow(1);
    const VyMenu chart = frame->GetListPopup().GetProcessorMenu().GetSubMenu(0);
    // With wParam 0, this picks the first item of the processor menu's first sub-menu.
    frame->SendMessage(WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(chart.GetHandle()));
    const std::string printed = frame->GetOutputDialog().GetText();
    const size_t first = printed.find("a.bms\n");
    ASSERT_NE(first, std::string::npos) << printed;
    // A second "a.bms" line would mean the processor ran twice, for example in the old and the new
    // machine.
    EXPECT_EQ(printed.find("a.bms\n", first + 1), std::string::npos) << printed;
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(MainWindow, ScriptsWithoutColumnGroupsOpenWithAnEmptyColumnMenu)
{
    // Replaces the sample class script with one that defines no column groups and no first column.
    VyTest::WriteBytes(scripts + "\\velkaro.class.nut", "Main.first_column = null;\n");
    BoxAnswerer boxes(::GetCurrentThreadId());
    Open();
    frame->AddEntry(WriteChart("x.bms", "Ex", "Why"));
    Command(Command::DisplayCells);
    EXPECT_EQ(frame->GetMainMenu().GetColumnGroupMenu().GetItemCount(), 0);
    EXPECT_EQ(frame->GetToolBar().GetColumnGroupCombo().GetCount(), 0);
    EXPECT_EQ(Headers(), std::vector<std::string>{MainText::DefaultFirstColumnName.GetString()});
    EXPECT_EQ(Cell(0, 0), folder + "\\x.bms");
    ClickHeader(0);
    EXPECT_TRUE(boxes.Texts().empty());
    // No processor either: the pop-up's sub-menu holds the one disabled item.
    const VyMenu processors = frame->GetListPopup().GetProcessorMenu();
    ASSERT_EQ(processors.GetItemCount(), 1);
    // The one item is the empty-list placeholder, and it cannot be picked.
    EXPECT_EQ(processors.GetItem(0).GetText(), MainText::EntryProcessorMenuEmpty.GetString());
    EXPECT_FALSE(processors.GetItem(0).IsEnabled());
}

TEST_F(MainWindow, AFailingComparisonIsReportedOnceAfterTheSort)
{
    // Every comparison throws, and six rows call it many times, yet the report must come once.
    WriteUserScript("Main.column_groups[0].columns[0].compare = function(a, b) { throw \"no order\"; };\n");
    Open();
    for (int i = 0; i < 6; ++i) {
        frame->AddEntry(WriteChart("t" + std::to_string(i) + ".bms", "T" + std::to_string(i), "A"));
    }
    BoxAnswerer boxes(::GetCurrentThreadId());
    ClickHeader(1);
    const std::vector<std::string> reported = boxes.Texts();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("no order"), std::string::npos) << reported[0];
    EXPECT_NE(frame->GetOutputDialog().GetText().find("no order"), std::string::npos);
}

// The first column's sort runs under one guard: when its own check fails, that is reported once
// and the rows stay in their order; they are not sorted by their paths instead.
TEST_F(MainWindow, WhenTheFirstColumnsCheckFailsTheSortIsAbandoned)
{
    Open();
    AddThree();
    // Deleting Main.first_column makes the first column's own check fail when its header is
    // clicked.
    frame->GetSquirrelVM()->DoBufferAtRoot("delete Main.first_column;", false, "test");
    BoxAnswerer boxes(::GetCurrentThreadId());
    ClickHeader(0);
    // The added order stays as it was: the rows are not sorted by their paths.
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    EXPECT_EQ(boxes.Texts().size(), 1u);
}

// A script whose calls nest without end takes the main script VM down with it: the error is
// reported once, the rest of that command runs no script, and the machine is rebuilt as a
// reload does, so that the next command's scripts run as usual, round after round: no box
// "the script was stopped" for the calls the broken machine refuses, and no reload asked of the
// user.
TEST_F(MainWindow, CallsNestedTooDeeplyAreReportedOnceAndTheNextCommandRunsInAMachineBuiltAnew)
{
    struct Case {
        const char* name;
        // Scripts after the sample ones; each recursion runs only while the file TRIGGER exists.
        const char* script;
        // What the user does, and what shows that it worked.
        std::function<void()> act;
        // round lets a check count what has built up over the earlier rounds.
        std::function<void(int round)> expectWorked;
    };
    const std::string byTitle =
        "function title(entry) { return header_of(chart_of(entry), \"TITLE\"); }\n"
        "function down(n) { return 1 + down(n + 1); }\n";
    const auto sortedEitherWay = [](const std::vector<std::string>& titles) {
        // The failing click may or may not have turned the order, so either direction counts.
        return std::is_sorted(titles.begin(), titles.end()) || std::is_sorted(titles.rbegin(), titles.rend());
    };
    const std::vector<Case> cases = {
        {"a column's cells",
         "Main.column_groups[0].columns[0].display_cell = function(entry) {\n"
         "    if (Path.file_exist(TRIGGER)) down(0);\n"
         "    return \"T:\" + title(entry);\n"
         "};\n",
         [this] { Command(Command::DisplayCells); },
         [this](int) { EXPECT_EQ(Column(1), (std::vector<std::string>{"T:Gamma", "T:Alpha", "T:Beta"})); }},
        {"a sort's comparison",
         "Main.column_groups[0].columns[0].compare = function(a, b) {\n"
         "    if (Path.file_exist(TRIGGER)) down(0);\n"
         "    return compare_values(title(a), title(b));\n"
         "};\n",
         [this] { ClickHeader(1); },
         [this, sortedEitherWay](int) { EXPECT_TRUE(sortedEitherWay(Column(1))); }},
        {"an entry processor",
         "Main.entry_processors.items.insert(0, { name = \"Deep\", execute = function(entry) {\n"
         "    if (Path.file_exist(TRIGGER)) down(0);\n"
         "    print(\"ran on \" + Path.basename(entry.path) + \"\\n\");\n"
         "} });\n",
         [this] {
             // The user opens the pop-up for the second row and picks the processor.
             frame->GetList().GetItem(1).SetSelected(true);
             const DWORD thread = ::GetCurrentThreadId();
             // Closes the pop-up with Escape while it is open. If no menu has appeared after 26
             // tries, about half a second, the thread stops.
             VyFunctionThread driver([&] {
                 for (int i = 0; i < 250; ++i) {
                     if (VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu)) {
                         ::PostMessageA(frame->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
                     } else if (i > 25) {
                         return;
                     }
                     ::Sleep(20);
                 }
             });
             driver.Start();
             NMHDR click{};
             click.code = NM_RCLICK;
             NotifyList(click);
             driver.Wait();
             // wParam 0 picks the first item, Deep, which the script put at index 0; selected row
             // 1 is a.bms.
             frame->SendMessage(WM_MENUCOMMAND, 0,
                                reinterpret_cast<LPARAM>(frame->GetListPopup().GetProcessorMenu().GetHandle()));
         },
         [this](int round) {
             const std::string printed = frame->GetOutputDialog().GetText();
             size_t runs = 0;
             for (size_t at = printed.find("ran on a.bms"); at != std::string::npos;
                  at = printed.find("ran on a.bms", at + 1)) {
                 ++runs;
             }
             // down runs before print, so only the second act of each round prints, giving one run
             // per round so far.
             EXPECT_EQ(runs, static_cast<size_t>(round + 1));
         }},
    };
    const int rounds = 3;
    for (const Case& c : cases) {
        // VY_ONLY, when set, limits the run to the case of that name.
        if (getenv("VY_ONLY") && std::string(getenv("VY_ONLY")) != c.name) continue;
        SCOPED_TRACE(c.name);
        const std::string trigger = folder + "\\deep";
        // A verbatim string keeps the backslashes of the Windows path as they are.
        WriteUserScript("TRIGGER <- @\"" + trigger + "\";\n" + byTitle + c.script);
        Open();
        // Cells are shown on the command only: with the automatic display on, the rebuild itself
        // would show the cells while the recursion is still asked for.
        Command(Command::AutoDisplayCells);
        ASSERT_FALSE(frame->IsAutoDisplayCells());
        AddThree();
        BoxAnswerer boxes(::GetCurrentThreadId());
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE(round);
            // With the file present, the next act hits the recursion; once the file is deleted,
            // the same act must run normally.
            VyTest::WriteBytes(trigger, "");
            c.act();
            VyForm::PumpMessages();
            std::vector<std::string> reported = boxes.Texts();
            // Exactly one new box comes each round.
            ASSERT_EQ(reported.size(), static_cast<size_t>(round + 1));
            EXPECT_NE(reported.back().find(VySquirrel::CallDepthExceededMessage), std::string::npos)
                << reported.back();
            VyForm::PumpMessages();
            ::DeleteFileA(trigger.c_str());
            c.act();
            VyForm::PumpMessages();
            EXPECT_FALSE(frame->GetSquirrelVM()->IsBroken());
            // The act without the trigger adds no box.
            EXPECT_EQ(boxes.Texts().size(), static_cast<size_t>(round + 1)) << boxes.Texts().back();
            c.expectWorked(round);
        }
        Destroy();
    }
}

// Where the machine built anew would take itself down again (a script that nests too deeply as
// it loads, or in every cell that the rebuild shows), the error is reported and the list goes on
// with the paths alone, without a box more, until the user reloads the mended scripts.
TEST_F(MainWindow, ScriptsThatNestTooDeeplyAtEveryRebuildLeaveThePathsAloneUntilAReload)
{
    struct Case {
        const char* name;
        const char* script;
        size_t reports;
    };
    const Case cases[] = {
        {"as they load", "function down(n) { return 1 + down(n + 1); }\ndown(0);\n", 1},
        {"in every cell",
         "function down(n) { return 1 + down(n + 1); }\n"
         "Main.column_groups[0].columns[0].display_cell = function(entry) { return down(0); };\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserScript(c.script);
        BoxAnswerer boxes(::GetCurrentThreadId());
        Open();
        // Here the automatic display stays on, so the rebuild shows the cells and meets the
        // recursion again.
        ASSERT_TRUE(frame->IsAutoDisplayCells());
        AddThree();
        Command(Command::DisplayCells);
        ClickHeader(0);
        std::vector<std::string> reported = boxes.Texts();
        ASSERT_EQ(reported.size(), c.reports);
        for (const std::string& text : reported) {
            EXPECT_NE(text.find(VySquirrel::CallDepthExceededMessage), std::string::npos) << text;
        }
        EXPECT_EQ(frame->GetSquirrelVM(), nullptr);
        EXPECT_EQ(Headers(), (std::vector<std::string>{MainText::DefaultFirstColumnName.GetString()}));
        // With no machine, column 0 shows paths, and the header click has sorted them by their
        // bytes into a, b, c.
        EXPECT_EQ(Column(0), (std::vector<std::string>{folder + "\\a.bms", folder + "\\b.bms", folder + "\\c.bms"}));
        WriteUserScript("");
        Command(Command::ReloadScripts);
        // The reload keeps that a, b, c order, so the titles read Alpha, Beta, Gamma.
        EXPECT_EQ(Column(1), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
        EXPECT_EQ(boxes.Texts().size(), c.reports) << boxes.Texts().back();
        Destroy();
    }
}

TEST_F(MainWindow, AScriptErrorIsShownInTheOutputWindowAndABox)
{
    WriteUserScript("local broken = ;\n");
    BoxAnswerer boxes(::GetCurrentThreadId());
    Open();
    const std::vector<std::string> reported = boxes.Texts();
    ASSERT_EQ(reported.size(), 1u);
    // rfind from 0 tests that the text starts with the script error message.
    EXPECT_EQ(reported[0].rfind(MainText::MBScriptErrorMessage.GetString(), 0), 0u) << reported[0];
    EXPECT_NE(frame->GetOutputDialog().GetText().find(MainText::MBScriptErrorMessage.GetString()), std::string::npos);
    // The sample scripts ran before the failing one: their columns are there.
    EXPECT_EQ(Headers(), (std::vector<std::string>{"File", "Title", "Artist", "Level", "Path"}));
}

TEST_F(MainWindow, WithoutTheBaseScriptTheListShowsThePathsAndAReloadBringsTheColumnsBack)
{
    const std::string base = scripts + "\\velkaro.base.nut";
    ::MoveFileA(base.c_str(), (base + ".away").c_str());
    std::vector<std::string> reported;
    {
        BoxAnswerer boxes(::GetCurrentThreadId());
        Open();
        frame->AddEntry(WriteChart("x.bms", "Ex", "Why"));
        Command(Command::DisplayCells);
        reported = boxes.Texts();
    }
    EXPECT_EQ(reported.size(), 1u);
    // Without the base script, no machine is kept.
    EXPECT_EQ(frame->GetSquirrelVM(), nullptr);
    EXPECT_EQ(Headers(), std::vector<std::string>{MainText::DefaultFirstColumnName.GetString()});
    EXPECT_EQ(Cell(0, 0), folder + "\\x.bms");
    ::MoveFileA((base + ".away").c_str(), base.c_str());
    Command(Command::ReloadScripts);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"File", "Title", "Artist", "Level", "Path"}));
    EXPECT_EQ(Cell(0, 1), "Ex");
}

// A stored placement that puts the window off every monitor or makes it smaller than a window
// to work in (inverted, a title bar alone) is not applied: the window opens where it would open
// without one, and what it saves on closing opens it there again.
TEST_F(MainWindow, AStoredPlacementOffTheScreenOrTooSmallIsNotApplied)
{
    Open();
    // The place of a start without any stored placement is what every bad placement must give.
    const RECT usual = frame->GetRectangle();
    Destroy();
    struct Stored {
        const char* label;
        RECT place;
    };
    // TitleBarOnly is 116 by 27. The AtTheEnds width, 4294967294, does not fit in an int. FarOff
    // lies on no monitor.
    for (const Stored& stored : {Stored{"FarOff", RECT{100000, 100000, 100800, 100600}},
                                 Stored{"Inverted", RECT{800, 600, 40, 50}},
                                 Stored{"TitleBarOnly", RECT{40, 50, 156, 77}},
                                 Stored{"AtTheEnds", RECT{-2147483647, -2147483647, 2147483647, 2147483647}},
                                 Stored{"TitleBarAbove", RECT{40, -5000, 840, 600}},
                                 Stored{"MostlyBeside", RECT{1200, 50, 2000, 650}}}) {
        SCOPED_TRACE(stored.label);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = stored.place;
        VELKARO::SavePlacement(placement);
        // The first start reads the stored placement; the second reads what the first saved on
        // closing.
        for (int start = 0; start < 2; ++start) {
            MainFrame& window = Open();
            const RECT place = window.GetRectangle();
            EXPECT_EQ(place.left, usual.left);
            EXPECT_EQ(place.top, usual.top);
            EXPECT_EQ(place.right - place.left, usual.right - usual.left);
            EXPECT_EQ(place.bottom - place.top, usual.bottom - usual.top);
            // MONITOR_DEFAULTTONULL returns null when no monitor meets the rectangle.
            EXPECT_NE(::MonitorFromRect(&place, MONITOR_DEFAULTTONULL), nullptr);
            if (start == 0 && std::string(stored.label) == "Inverted") {
                VyScreenshot::SaveWindow(window.GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/main_window_placed.png");
            }
            // Close, not Destroy, is what saves the placement for the next start.
            window.Close();
            VyForm::PumpMessages();
            Destroy();
        }
    }
}

TEST_F(MainWindow, ClosingKeepsPlacementSwitchAndCommonSetForTheNextStart)
{
    MainFrame& window = Open();
    window.SetPositionSize(40, 50, 640, 360);
    Command(Command::AutoDisplayCells);
    window.GetCommonParameter().output_as_ogg = true;
    window.Close();
    VyForm::PumpMessages();
    EXPECT_FALSE(::IsWindow(window.GetHandle()));
    Destroy();
    const std::string saved = VyTest::ReadBytesIfAny(ini);
    // AutoDisplayCells=0 because the one toggle turned off a switch that starts on.
    for (const char* key : {"Placement=", "AutoDisplayCells=0", "OutputAsOgg=1"}) {
        EXPECT_NE(saved.find(key), std::string::npos) << key << "\n" << saved;
    }
    MainFrame& again = Open();
    const RECT place = again.GetRectangle();
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    EXPECT_EQ(place.right - place.left, 640);
    EXPECT_FALSE(again.IsAutoDisplayCells());
    EXPECT_TRUE(again.GetCommonParameter().output_as_ogg);
}

TEST_F(MainWindow, TheTestMenuIsThereOnlyInTestMode)
{
    // An ini with TestMode=1 adds a seventh pop-up, at index 6, holding three items.
    VyTest::WriteBytes(ini, "[VELKARO]\r\nTestMode=1\r\n");
    MainFrame& window = Open();
    ASSERT_EQ(window.GetMainMenu().GetPopupCount(), 7);
    const VyMenu test = VyMenu(window.GetMainMenu().GetBar().GetSubMenu(6));
    EXPECT_EQ(test.GetItemCount(), 3);
    EXPECT_EQ(test.GetItem(0).GetText(), "Test1");
    Command(Command::Test1);
    // Test1 must leave the window open.
    EXPECT_TRUE(::IsWindow(window.GetHandle()));
}

} // namespace

namespace {

TEST(MenuCommandRegistration, TakesTheMenusHandlersAwayWhenItGoes)
{
    VyWindowTest::TopPanel panel;
    panel.Create(VyWindow::CreateParameter(nullptr));
    VyMenu menu = VyMenu::CreateSubMenu(true);
    menu.AppendItem(0, "item");
    int calls = 0;
    // The registration is made before the handler is added, yet its destruction must still take
    // away a handler that was added for its menu later.
    auto registration = std::make_unique<VELKARO::Mainstay::MenuCommandRegistration>(panel, menu.GetHandle());
    panel.AddMenuCommandHandler(menu, [&calls](VyMenuItem) {
        ++calls;
        return VyWindow::WMResult::Handled(0);
    });
    panel.SendMessage(WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(menu.GetHandle()));
    EXPECT_EQ(calls, 1);
    registration.reset();
    // After the reset, the same command reaches no handler, so the count stays 1.
    panel.SendMessage(WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(menu.GetHandle()));
    EXPECT_EQ(calls, 1);
}

} // namespace
