#include "searcher_frame_test_support.h"
#include "searcher_test_support.h"
#include "tests/support/vy_clipboard_text.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_popup_menu_user.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/exception.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_frame.h"
#include "searcher/searcher_icon_list.h"
#include "searcher/searcher_settings.h"
#include "vyl/vy_font.h"
#include "vyl/vy_ini_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" int symlink(const char* target, const char* link);
extern "C" int unlink(const char* path);

namespace {

using VELKARO::Searcher::Command::AutoDisplayCells;
using VELKARO::Searcher::EntryPool;
using VELKARO::Searcher::IconList;
using VELKARO::Searcher::MainFrame;
using ItemIDListPtr = VELKARO::Searcher::ItemIDList::SharedPtr;
using VyWindowTest::DialogDriver;
using SearcherTest::WindowsPath;
using VyWindowTest::PumpUntil;
namespace Text = VELKARO::StringTable::Searcher::Main;

std::string Chart(const std::string& title, const std::string& artist, int level)
{
    return "#TITLE " + title + "\r\n#ARTIST " + artist + "\r\n#PLAYLEVEL " + std::to_string(level) +
           "\r\n#WAV01 kick.wav\r\n#00111:01\r\n";
}

// A message box's or dialog's text, and a press of one of its buttons.
std::string BoxText(HWND box)
{
    return DialogDriver::GetText(::GetDlgItem(box, 0xFFFF));
}

struct Box {
    std::string caption;
    std::string text;
};

// Watches this thread for the next dialog, notes what it says and answers it.
class BoxAnswer {
public:
    explicit BoxAnswer(int button)
        : driver_(::GetCurrentThreadId(), [this, button](HWND dialog) {
              box_.caption = DialogDriver::GetText(dialog);
              box_.text = BoxText(dialog);
              DialogDriver::PressButton(dialog, button);
              answered_ = true;
          })
    {
    }
    // Waits for the driver: only once the box has been shown, or when none is to come.
    bool Found() { return driver_.Found(); }
    bool IsAnswered() const { return answered_; }
    const Box& Seen() const { return box_; }

private:
    Box box_;
    std::atomic<bool> answered_{false};
    DialogDriver driver_;
};

class SearcherFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SearcherTest::UseProgramFolder(app));
        home.File("demo.bms", Chart("Demo Song", "someone", 9));
        home.File("other.bms", Chart("Another", "nobody", 12));
        home.File("kick.wav", "RIFF");
        home.Folder("sub");
        home.File("sub\\deeper.bms", Chart("Demo Alpha", "else", 3));
    }

    void TearDown() override
    {
        Close();
        SearcherTest::LeaveProgramFolder();
    }

    // The scripts' own file: the one named after the executable.
    void OwnScript(const std::string& text) { app.File("test_searcher.nut", text); }

    void WriteSettings(bool asynchronous, const std::string& homeFolder)
    {
        VyIniFile file(app.PathOf("searcher.ini"), 0x10000);
        VyIniSection section = file.GetSection("Settings");
        section.SetString("HomeFolder", homeFolder);
        section.SetBoolean("AsynchronousDisplay", asynchronous);
        section.SetBoolean("AutoDisplayCells", true);
    }

    // As the main function starts the window.
    void Open(bool asynchronous) { OpenAt(asynchronous, home.Root()); }
    void OpenAt(bool asynchronous, const std::string& homeFolder)
    {
        WriteSettings(asynchronous, homeFolder);
        frame = std::make_unique<MainFrame>();
        frame->CreateTopLevel();
        frame->LoadSettings();
        frame->ApplyAutoDisplayCellsButton();
        frame->SelectHomeFolder();
        frame->RestorePlacement();
        frame->SetPositionSize(20, 20, 1100, 600);
        frame->Show();
        WaitForTask();
    }

    void Close()
    {
        if (!frame) {
            return;
        }
        if (::IsWindow(frame->GetHandle())) {
            ::DestroyWindow(frame->GetHandle());
        }
        frame.reset();
        MSG message;
        while (::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    void WaitForTask()
    {
        ASSERT_TRUE(PumpUntil([this] { return !frame->IsTaskRunning(); }, 60000));
        VyForm::PumpMessages();
    }

    void Command(int id, int code = 0) { frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

    void ClickColumn(int column)
    {
        NMLISTVIEW click{};
        click.hdr.hwndFrom = frame->GetList().GetHandle();
        click.hdr.idFrom = MainFrame::ListId;
        click.hdr.code = LVN_COLUMNCLICK;
        click.iItem = -1;
        click.iSubItem = column;
        frame->SendMessage(WM_NOTIFY, MainFrame::ListId, reinterpret_cast<LPARAM>(&click));
    }

    // Each row's texts, column by column.
    std::vector<std::vector<std::string>> Rows()
    {
        std::vector<std::vector<std::string>> rows;
        VELKARO::Searcher::MainList& list = frame->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < list.GetColumnCount(); ++column) {
                cells.push_back(list.GetItem(row).GetSubItemText(column));
            }
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<std::string> FirstColumn()
    {
        std::vector<std::string> names;
        for (const auto& row : Rows()) {
            names.push_back(row.at(0));
        }
        return names;
    }

    static std::vector<std::string> ComboRows(VyComboBox& combo)
    {
        std::vector<std::string> rows;
        for (int index = 0; index < combo.GetCount(); ++index) {
            rows.push_back(combo.GetText(index));
        }
        return rows;
    }

    // Runs the search with the method of that row, answering its confirmation with Yes.
    Box Search(int method)
    {
        frame->GetToolBar().GetSearchMethodCombo().SetSelectedIndex(method);
        BoxAnswer answer(IDYES);
        Command(VELKARO::Searcher::Command::ExecuteSearch);
        EXPECT_TRUE(answer.Found());
        return answer.Seen();
    }

    // What the expression prints, through the window's output.
    std::string Evaluate(const std::string& expression)
    {
        frame->GetOutputDialog().ClearText();
        frame->GetSquirrelVM()->DoBufferAtRoot("print(" + expression + ");", false, "test");
        return frame->GetOutputDialog().GetText();
    }

    // The rows by their first cell: listings come in the shell's order.
    std::map<std::string, std::vector<std::string>> RowsByName()
    {
        std::map<std::string, std::vector<std::string>> rows;
        for (const auto& row : Rows()) {
            rows[row.at(0)] = row;
        }
        return rows;
    }

    SearcherTest::TempTree app{"_app"};
    SearcherTest::TempTree home{"_home", SearcherTest::BuildFolderBase()};
    std::unique_ptr<MainFrame> frame;
};

// The slow search method: every file takes a while, so that a test can act while it runs.
const char* const SlowSearch = R"(
Searcher.search_methods.append({
    name = "Slow",
    search = function(entry) {
        ::busy <- true;
        local start = clock();
        while (clock() - start < 0.4) {}
        ::busy <- false;
        return true;
    },
    by_each_directory = function(directory, candidates) {}
});
)";

// A display filter that takes a while for every file: a listing of a few files lasts long
// enough for the keys queued behind it to arrive while it runs.
const char* const SlowListing = R"(
Searcher.display_filters.insert(0, {
    name = "Slowly",
    filtering = function(entry) {
        local start = clock();
        while (clock() - start < 0.25) {}
        return true;
    }
});
)";

// Whether the action brought up a dialog on this thread; a driver answers it with Yes.
bool AsksWhile(const std::function<void()>& action)
{
    std::atomic<bool> asked{false};
    std::atomic<bool> done{false};
    const DWORD thread = ::GetCurrentThreadId();
    VyFunctionThread driver([&] {
        while (!done) {
            if (HWND box = VyTest::FindThreadWindow(thread, &VyTest::IsVisibleDialog)) {
                asked = true;
                DialogDriver::PressButton(box, IDYES);
                ::Sleep(200);
            }
            ::Sleep(10);
        }
    });
    driver.Start();
    action();
    done = true;
    driver.Wait();
    return asked;
}

TEST_F(SearcherFrameTest, TheHomeFolderIsListedWithTheScriptsCellsOnEitherThread)
{
    for (bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "on the GUI thread");
        Open(asynchronous);
        VyTreeItem selected = frame->GetTree().GetSelected();
        ASSERT_TRUE(selected.IsValid());
        EXPECT_EQ(home.Root(), frame->GetTree().GetItemIDList(selected)->GetPath());

        EXPECT_EQ((std::vector<std::string>{"Charts", "All files"}),
                  ComboRows(frame->GetToolBar().GetDisplayFilterCombo()));
        EXPECT_EQ((std::vector<std::string>{"Chart"}), ComboRows(frame->GetToolBar().GetColumnGroupCombo()));
        EXPECT_EQ((std::vector<std::string>{"Title contains \"demo\""}),
                  ComboRows(frame->GetToolBar().GetSearchMethodCombo()));
        EXPECT_EQ(0, frame->GetToolBar().GetDisplayFilterCombo().GetSelectedIndex());

        // The chart filter leaves out the sound; the cells come from the charts.
        auto rows = RowsByName();
        ASSERT_EQ(2u, rows.size());
        EXPECT_EQ((std::vector<std::string>{"demo.bms", "Demo Song", "someone", "9"}), rows["demo.bms"]);
        EXPECT_EQ((std::vector<std::string>{"other.bms", "Another", "nobody", "12"}), rows["other.bms"]);
        EXPECT_EQ("File", frame->GetList().GetColumn(0).GetText());
        EXPECT_EQ("Title", frame->GetList().GetColumn(1).GetText());
        if (asynchronous) {
            VyForm::PumpMessages();
            VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_main_window.png");
        }
        Close();
    }
}

TEST_F(SearcherFrameTest, WithoutAutomaticDisplayOnlyTheNamesAreListedUntilCellsAreAskedFor)
{
    Open(false);
    frame->GetToolBar().GetButton(AutoDisplayCells).SetChecked(false);
    Command(AutoDisplayCells);
    EXPECT_FALSE(frame->GetSettings().AutoDisplayCells);
    frame->GetToolBar().GetDisplayFilterCombo().SetSelectedIndex(1);
    Command(VELKARO::Searcher::Command::DisplayFilter, CBN_SELCHANGE);
    auto rows = RowsByName();
    ASSERT_EQ(3u, rows.size());
    ASSERT_EQ(1u, rows.count("kick.wav"));
    EXPECT_EQ("", rows["demo.bms"][1]);
    Command(VELKARO::Searcher::Command::DisplayCells);
    rows = RowsByName();
    EXPECT_EQ("Demo Song", rows["demo.bms"][1]);
    EXPECT_EQ("", rows["kick.wav"][1]);
    EXPECT_EQ("Another", rows["other.bms"][1]);
}

TEST_F(SearcherFrameTest, TheSearchFindsTheChartsBelowTheFolderAndTheListSortsByAColumn)
{
    for (bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "on the GUI thread");
        Open(asynchronous);
        Box confirmation = Search(0);
        EXPECT_NE(std::string::npos, confirmation.text.find(home.Root())) << confirmation.text;
        EXPECT_NE(std::string::npos, confirmation.text.find("Title contains \"demo\"")) << confirmation.text;
        WaitForTask();
        EXPECT_TRUE(frame->IsShowingSearchResult());
        EXPECT_EQ((std::vector<std::string>{"demo.bms", "deeper.bms"}), FirstColumn());
        EXPECT_EQ("Demo Alpha", Rows()[1][1]);

        // Title ascending, descending, then ascending again.
        ClickColumn(1);
        EXPECT_EQ((std::vector<std::string>{"deeper.bms", "demo.bms"}), FirstColumn());
        EXPECT_EQ(Text::StatusBarSortMethodTitle.GetString() + "Title",
                  frame->GetStatusBar().GetText());
        ClickColumn(1);
        EXPECT_EQ((std::vector<std::string>{"demo.bms", "deeper.bms"}), FirstColumn());
        EXPECT_EQ(std::make_pair(-1, -1), frame->GetSortState());
        ClickColumn(1);
        EXPECT_EQ((std::vector<std::string>{"deeper.bms", "demo.bms"}), FirstColumn());
        // The first column sorts by the order in which the entries were found.
        ClickColumn(0);
        EXPECT_EQ((std::vector<std::string>{"demo.bms", "deeper.bms"}), FirstColumn());

        // Leaving the result asks first; No keeps it.
        {
            BoxAnswer answer(IDNO);
            frame->SelectFolderInTree(home.PathOf("sub"));
            EXPECT_TRUE(answer.Found());
            EXPECT_EQ(Text::MBSearchResultDestructionConfirmMessage.GetString(), answer.Seen().text);
        }
        EXPECT_EQ(2, frame->GetList().GetItemCount());
        {
            BoxAnswer answer(IDYES);
            Command(VELKARO::Searcher::Command::Home);
            EXPECT_TRUE(answer.Found());
        }
        WaitForTask();
        EXPECT_FALSE(frame->IsShowingSearchResult());
        EXPECT_EQ(2u, RowsByName().count("demo.bms") + RowsByName().count("other.bms"));
        Close();
    }
}

// A search started from a drive: the drive's entry tells the script the type name the shell
// gives the drive, not a column of the Drives folder's details (there the disk's size).
TEST_F(SearcherFrameTest, ASearchFromADriveSeesTheShellsTypeNameOfTheDrive)
{
    OwnScript(R"(
::drive_types <- [];
Searcher.search_methods.append({
    name = "Drive types",
    search = function(entry) { return false; },
    by_each_directory = function(directory, candidates) {
        if (directory.path.len() == 3) {
            ::drive_types.append(directory.path + " " + directory.type_name);
        }
    }
});
)");
    Open(false);
    frame->SelectFolderInTree("C:\\");
    WaitForTask();
    Search(1);
    WaitForTask();
    const ItemIDListPtr alone = SearcherTest::ItemOf("C:\\");
    ASSERT_TRUE(alone);
    EXPECT_EQ("Folder", alone->GetTypeName());
    EXPECT_EQ("C:\\ " + alone->GetTypeName(), Evaluate("::drive_types.len() == 1 ? ::drive_types[0] : \"\""));
}

TEST_F(SearcherFrameTest, SearchingWithoutAFolderIsRefusedAndTheConfirmationTakesAnyMethodName)
{
    Open(true);
    frame->GetTree().GetDrivesItem().Select();
    WaitForTask();
    {
        BoxAnswer answer(IDOK);
        Command(VELKARO::Searcher::Command::ExecuteSearch);
        ASSERT_TRUE(answer.Found());
        EXPECT_EQ(Text::MBExecuteSearchImpossibleDirectoryMessage.GetString(), answer.Seen().text);
    }
    EXPECT_FALSE(frame->IsTaskRunning());

    // A name with conversions of its own, and one longer than the box's text may be.
    const std::string tricky = "%s%n%d";
    const std::string huge(3000, 'm');
    OwnScript("foreach (name in [\"" + tricky + "\", \"" + huge + "\"]) {\n"
              "  Searcher.search_methods.append({ name = name, search = function(e) { return false; },\n"
              "                                   by_each_directory = function(d, c) {} });\n}\n");
    Command(VELKARO::Searcher::Command::ReloadScripts);
    frame->SelectHomeFolder();
    WaitForTask();
    for (int method : {1, 2}) {
        frame->GetToolBar().GetSearchMethodCombo().SetSelectedIndex(method);
        BoxAnswer answer(IDNO);
        Command(VELKARO::Searcher::Command::ExecuteSearch);
        ASSERT_TRUE(answer.Found());
        const std::string& text = answer.Seen().text;
        if (method == 1) {
            EXPECT_NE(std::string::npos, text.find("Method: " + tricky)) << text;
        } else {
            EXPECT_NE(std::string::npos, text.find("Method: mmmm")) << text;
            EXPECT_LE(text.size(), 1023u);
        }
    }
    EXPECT_FALSE(frame->IsTaskRunning());
}

TEST_F(SearcherFrameTest, ASearchThroughALinkThatLoopsEndsAndFindsEveryChartOnce)
{
    // A tree on the Z: drive, where a link of the host's file system can be made.
    SearcherTest::TempTree loop("_loop", SearcherTest::BuildFolderBase());
    loop.File("top.bms", Chart("demo top", "a", 1));
    loop.Folder("a");
    loop.File("a\\inner.bms", Chart("demo inner", "b", 2));
    const std::string unixRoot = std::string(VY_TEST_BINARY_DIR) + "/" + loop.Root().substr(loop.Root().rfind('\\') + 1);
    const std::string link = unixRoot + "/a/back";
    ASSERT_EQ(0, symlink(unixRoot.c_str(), link.c_str()));
    ASSERT_TRUE(VyPath::IsDirectory(loop.PathOf("a\\back\\a")));

    OpenAt(true, loop.Root());
    Search(0);
    WaitForTask();
    EXPECT_EQ((std::vector<std::string>{"top.bms", "inner.bms"}), FirstColumn());
    Close();
    unlink(link.c_str());
}

TEST_F(SearcherFrameTest, HidingTakesTheSelectedRowsAwayAndFocusesTheNextOne)
{
    for (int n = 0; n < 3; ++n) {
        home.File("extra" + std::to_string(n) + ".bms", Chart("x", "y", n));
    }
    Open(false);
    ASSERT_EQ(5, frame->GetList().GetItemCount());
    VyListViewItem last = frame->GetList().GetItem(4);
    last.SetSelected(true);
    last.SetFocused(true);
    Command(VELKARO::Searcher::Command::HideEntries);
    ASSERT_EQ(4, frame->GetList().GetItemCount());
    EXPECT_TRUE(frame->GetList().GetItem(3).IsFocused());
    EXPECT_TRUE(frame->GetList().GetItem(3).IsSelected());
    // Nothing selected: nothing hidden. The pool keeps hidden entries for the next display.
    frame->GetList().GetItem(3).SetSelected(false);
    Command(VELKARO::Searcher::Command::HideEntries);
    EXPECT_EQ(4, frame->GetList().GetItemCount());
    EXPECT_EQ(6u, frame->GetEntryPool().GetEntryCount());
    Command(VELKARO::Searcher::Command::DisplayFilter, CBN_SELCHANGE);
    EXPECT_EQ(5, frame->GetList().GetItemCount());
}

// Delete typed into a combo box edits its text; only elsewhere does it hide the selected rows.
TEST_F(SearcherFrameTest, TheDeleteKeyEditsTheComboBoxesTextAndHidesRowsOnlyFromTheList)
{
    Open(false);
    ASSERT_EQ(2, frame->GetList().GetItemCount());
    frame->GetList().GetItem(0).SetSelected(true);
    VELKARO::Searcher::MainToolBar& bar = frame->GetToolBar();
    for (VyComboBox* combo :
         {static_cast<VyComboBox*>(&bar.GetDisplayFilterCombo()), static_cast<VyComboBox*>(&bar.GetColumnGroupCombo()),
          static_cast<VyComboBox*>(&bar.GetSearchMethodCombo())}) {
        HWND edit = VyTest::EditOf(combo->GetHandle());
        ASSERT_NE(nullptr, edit);
        VyTest::PostKeyAtTextStart(edit, "xyz", VK_DELETE);
        VyForm::PumpMessages();
        EXPECT_EQ("yz", VyTest::TextOf(edit));
        EXPECT_EQ(2, frame->GetList().GetItemCount());
    }
    frame->GetList().SetFocus();
    frame->GetList().PostMessage(WM_KEYDOWN, VK_DELETE, 1);
    VyForm::PumpMessages();
    EXPECT_EQ(1, frame->GetList().GetItemCount());
}

TEST_F(SearcherFrameTest, TheToolBarsLabelsAreWideEnoughForTheirTexts)
{
    Open(false);
    for (int id : {5000, 5001, 5002}) {
        HWND label = ::GetDlgItem(frame->GetToolBar().GetHandle(), id);
        ASSERT_NE(nullptr, label) << id;
        const std::string text = DialogDriver::GetText(label);
        ASSERT_FALSE(text.empty()) << id;
        HDC context = ::GetDC(label);
        HGDIOBJ previous = ::SelectObject(context, reinterpret_cast<HGDIOBJ>(::SendMessageA(label, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32A(context, text.c_str(), static_cast<int>(text.size()), &extent);
        ::SelectObject(context, previous);
        ::ReleaseDC(label, context);
        RECT client{};
        ::GetClientRect(label, &client);
        EXPECT_GE(client.right - client.left, extent.cx) << text;
    }
}

// The labels and combo boxes over the tool bar's separators are windows like every other: they
// show the window library's shared default font.
TEST_F(SearcherFrameTest, TheToolBarsLabelsAndComboBoxesUseTheSharedDefaultFont)
{
    Open(false);
    for (int id : {5000, 5001, 5002, VELKARO::Searcher::Command::DisplayFilter, VELKARO::Searcher::Command::ColumnGroup,
                   VELKARO::Searcher::Command::SearchMethod}) {
        HWND control = ::GetDlgItem(frame->GetToolBar().GetHandle(), id);
        ASSERT_NE(nullptr, control) << id;
        EXPECT_EQ(VyFont::GetDefaultFont().GetHandle(), reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)))
            << id;
    }
}

TEST_F(SearcherFrameTest, AReloadGivesAUsableWindowAndAFailedOneLeavesNothingOfTheOldScripts)
{
    Open(false);
    VELKARO::Searcher::EntryPopupMenu& popup = frame->GetEntryPopupMenu();
    ASSERT_EQ(1, popup.GetProcessorMenu().GetItemCount());
    EXPECT_EQ("Print the paths", popup.GetProcessorMenu().GetItem(0).GetText());

    Command(VELKARO::Searcher::Command::ReloadScripts);
    EXPECT_EQ(0, frame->GetList().GetItemCount());
    EXPECT_EQ(0u, frame->GetEntryPool().GetEntryCount());
    EXPECT_EQ(2, frame->GetToolBar().GetDisplayFilterCombo().GetCount());
    EXPECT_EQ(4, frame->GetList().GetColumnCount());
    frame->SelectFolderInTree(home.PathOf("sub"));
    EXPECT_EQ((std::vector<std::string>{"deeper.bms"}), FirstColumn());
    EXPECT_EQ("Demo Alpha", Rows()[0][1]);

    // The own script fails after the sample script has run.
    OwnScript("Searcher.display_filters.append({ name = \"late\", filtering = function(e) { return true; } });\n"
              "throw \"broken on purpose\";\n");
    {
        BoxAnswer answer(IDOK);
        Command(VELKARO::Searcher::Command::ReloadScripts);
        ASSERT_TRUE(answer.Found());
        EXPECT_EQ(Text::MBScriptErrorCaption.GetString(), answer.Seen().caption);
        EXPECT_NE(std::string::npos, answer.Seen().text.find("broken on purpose")) << answer.Seen().text;
    }
    EXPECT_NE(std::string::npos, frame->GetOutputDialog().GetText().find(Text::MBScriptErrorMessage.GetString() + "\n\n"));
    // No processor of the machine that is gone stays on the menu.
    ASSERT_EQ(1, popup.GetProcessorMenu().GetItemCount());
    EXPECT_EQ(Text::EntryProcessorMenuEmpty.GetString(), popup.GetProcessorMenu().GetItem(0).GetText());
    EXPECT_FALSE(popup.GetProcessorMenu().GetItem(0).IsEnabled());
    // The new machine lists and describes entries.
    frame->SelectHomeFolder();
    EXPECT_EQ("Demo Song", RowsByName()["demo.bms"][1]);
}

TEST_F(SearcherFrameTest, AnEntryProcessorGetsTheTargetRowAndEverySelectedRow)
{
    OwnScript("Searcher.entry_processors.items.append({ name = \"Count\",\n"
              "  execute = function(entry, entries) { ::seen <- entry.path + \"|\" + entries.len(); } });\n");
    Open(false);
    VELKARO::Searcher::EntryPopupMenu& popup = frame->GetEntryPopupMenu();
    ASSERT_EQ(2, popup.GetProcessorMenu().GetItemCount());
    for (int row : {0, 1}) {
        frame->GetList().GetItem(row).SetSelected(true);
    }
    popup.SetTargetItem(1);
    frame->SendMessage(WM_MENUCOMMAND, 1, reinterpret_cast<LPARAM>(popup.GetProcessorMenu().GetHandle()));
    EXPECT_EQ(home.PathOf(frame->GetList().GetItem(1).GetText()) + "|2", Evaluate("::seen"));
}

TEST_F(SearcherFrameTest, AFailureOnTheTaskThreadIsReportedAndTheWindowGoesOn)
{
    Open(true);
    std::atomic<bool> parsing{false};
    {
        BoxAnswer answer(IDOK);
        frame->RunTask([&] {
            frame->GetEntryPool().StartParseThread();
            parsing = frame->GetEntryPool().IsParseThreadRunning();
            throw VELKARO::InternalException("searcher\\test", 1);
        });
        ASSERT_TRUE(PumpUntil([&] { return answer.IsAnswered(); }, 30000));
        ASSERT_TRUE(answer.Found());
        EXPECT_EQ(VELKARO::StringTable::Message::UnexpectedErrorCaption.GetString(), answer.Seen().caption);
    }
    EXPECT_TRUE(parsing);
    EXPECT_FALSE(frame->GetEntryPool().IsParseThreadRunning());
    // The error went to the log, and the window still lists.
    VyIniFile file(app.PathOf("searcher.ini"), 0x10000);
    EXPECT_NE(std::string::npos, file.GetSection("ErrorLog").GetString("Dump", "").find("searcher\\test"));
    frame->SelectFolderInTree(home.PathOf("sub"));
    WaitForTask();
    EXPECT_EQ((std::vector<std::string>{"deeper.bms"}), FirstColumn());
}

// Each of these commands uses the machine or the pool: it must not run beside a search.
TEST_F(SearcherFrameTest, CommandsThatUseTheScriptsOrTheEntriesWaitForARunningTask)
{
    OwnScript(SlowSearch);
    Open(true);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"sort", [this] { ClickColumn(1); }},
        {"hide", [this] { Command(VELKARO::Searcher::Command::HideEntries); }},
        {"reload", [this] { Command(VELKARO::Searcher::Command::ReloadScripts); }},
        {"processor", [this] {
             frame->GetEntryPopupMenu().SetTargetItem(0);
             frame->SendMessage(WM_MENUCOMMAND, 0,
                                reinterpret_cast<LPARAM>(frame->GetEntryPopupMenu().GetProcessorMenu().GetHandle()));
         }},
    };
    for (const Case& c : cases) {
        Search(1);
        ASSERT_TRUE(frame->IsTaskRunning()) << c.name;
        c.act();
        EXPECT_FALSE(frame->IsTaskRunning()) << c.name;
        WaitForTask();
    }
}

// Keys queued for the tree while a listing runs are dispatched inside the wait for it, where
// they select further folders: each selection waits for the task or leaves the listing to the
// later one, and only the folder selected last is listed.
TEST_F(SearcherFrameTest, ArrowKeysQueuedForTheTreeDuringALongListingListOnlyTheLastFolder)
{
    for (const char* folder : {"lag1", "lag2", "lag3"}) {
        home.Folder(folder);
        for (int n = 0; n < 2; ++n) {
            home.File(std::string(folder) + "\\" + folder + "_" + std::to_string(n) + ".bms", Chart(folder, "x", n));
        }
    }
    OwnScript(SlowListing);
    Open(true);
    VELKARO::Searcher::MainTree& tree = frame->GetTree();
    VyTreeItem start = tree.GetSelected();
    ASSERT_EQ(home.Root(), tree.GetItemIDList(start)->GetPath());
    start.Expand();
    VyTreeItem target = start.GetFirstChild();
    for (int n = 0; n < 2 && target.IsValid(); ++n) {
        target = target.GetNextSibling();
    }
    ASSERT_TRUE(target.IsValid());
    const std::string targetPath = tree.GetItemIDList(target)->GetPath();

    tree.SetFocus();
    for (int n = 0; n < 3; ++n) {
        tree.PostMessage(WM_KEYDOWN, VK_DOWN, 1);
        tree.PostMessage(WM_KEYUP, VK_DOWN, 0xC0000001);
    }
    bool listed = false;
    EXPECT_NO_THROW(listed = PumpUntil(
                        [&] {
                            return !frame->IsTaskRunning() && tree.GetSelected() == target &&
                                   frame->GetList().GetItemCount() == 2;
                        },
                        60000));
    EXPECT_TRUE(listed);
    EXPECT_NO_THROW(WaitForTask());
    VyForm::PumpMessages();
    VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_arrow_keys.png");
    EXPECT_EQ(targetPath, tree.GetItemIDList(tree.GetSelected())->GetPath());
    const std::string name = VyPath::GetFileName(targetPath, std::string());
    for (const std::string& row : FirstColumn()) {
        EXPECT_EQ(0u, row.rfind(name + "_", 0)) << row;
    }
    EXPECT_EQ(name, Rows().at(0).at(1));
}

// A long listing is drawn as it goes: while the display filter still works on later entries,
// the list is painted with the rows accepted so far, and the cells follow.
TEST_F(SearcherFrameTest, ALongListingIsPaintedWithItsFirstRowsWhileTheFilterIsStillAtWork)
{
    SearcherTest::TempTree many("_many", SearcherTest::BuildFolderBase());
    for (int n = 0; n < 400; ++n) {
        many.File("c" + std::to_string(n) + ".bms", Chart("t" + std::to_string(n), "a", 1));
    }
    // The filter holds at its 300th entry until the test lets it go (30 s at most); the rows
    // before it are more than a batch.
    const std::string release = app.PathOf("release");
    OwnScript("::seen <- 0;\n"
              "Searcher.display_filters.insert(0, { name = \"Held\", filtering = function(entry) {\n"
              "    if (++::seen == 300) {\n"
              "        local start = clock();\n"
              "        while (!Path.file_exist(@\"" + release + "\") && clock() - start < 30) {}\n"
              "    }\n"
              "    return true;\n"
              "} });\n");
    Open(true);
    VELKARO::Searcher::MainList& list = frame->GetList();
    frame->SelectFolderInTree(many.Root());
    bool painted = false;
    int rowsPainted = 0;
    const DWORD start = ::GetTickCount();
    while (!painted && ::GetTickCount() - start < 20000) {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.hwnd == list.GetHandle() && message.message == WM_PAINT && list.GetItemCount() >= 256) {
                painted = true;
                rowsPainted = list.GetItemCount();
            }
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        ::Sleep(2);
    }
    const bool stillFiltering = frame->IsTaskRunning() && list.GetItemCount() < 400;
    VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_long_listing.png");
    SearcherTest::TempTree::Touch(release);
    EXPECT_TRUE(painted);
    EXPECT_TRUE(stillFiltering);
    EXPECT_GT(rowsPainted, 0);
    EXPECT_LT(rowsPainted, 300);
    WaitForTask();
    ASSERT_EQ(400, list.GetItemCount());
    auto rows = RowsByName();
    EXPECT_EQ("t0", rows["c0.bms"].at(1));
    EXPECT_EQ("t399", rows["c399.bms"].at(1));
}

// A reload leaves the list empty: no search result is left to lose.
TEST_F(SearcherFrameTest, AfterAReloadSelectingAFolderAsksNothingWhileAShownSearchResultStillAsks)
{
    Open(false);
    Search(0);
    ASSERT_TRUE(frame->IsShowingSearchResult());
    Command(VELKARO::Searcher::Command::ReloadScripts);
    EXPECT_EQ(0, frame->GetList().GetItemCount());
    EXPECT_FALSE(frame->IsShowingSearchResult());
    EXPECT_FALSE(AsksWhile([this] { frame->SelectFolderInTree(home.PathOf("sub")); }));
    EXPECT_EQ((std::vector<std::string>{"deeper.bms"}), FirstColumn());
    VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_after_reload.png");

    Search(0);
    ASSERT_TRUE(frame->IsShowingSearchResult());
    EXPECT_TRUE(AsksWhile([this] { frame->SelectHomeFolder(); }));
    EXPECT_EQ(2u, RowsByName().count("demo.bms") + RowsByName().count("other.bms"));
}

TEST_F(SearcherFrameTest, ClosingWaitsForTheTaskAndWritesThePlacementAndTheSplitter)
{
    OwnScript(SlowSearch);
    Open(true);
    Search(1);
    ASSERT_TRUE(frame->IsTaskRunning());
    frame->GetSplitter().SetSplitterPosition(300);
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(frame->IsTaskRunning());
    EXPECT_FALSE(::IsWindow(frame->GetHandle()));
    EXPECT_FALSE(frame->GetEntryPool().IsParseThreadRunning());
    Close();

    VyIniFile file(app.PathOf("searcher.ini"), 0x10000);
    EXPECT_EQ(88u, file.GetSection("VELKAROSeacher").GetString("Placement", "").size());
    EXPECT_EQ(300, file.GetSection("VELKAROSeacher").GetInteger("SplitterPosition", 0));
    // The next window takes both back.
    Open(false);
    EXPECT_EQ(300, frame->GetSplitter().GetSplitterPosition());
}

// A cell whose script never returns holds its task until the user closes the window: the close
// stops that script at its next line, or within a second where it meets no line (a loop written
// on one line), the task ends without a script error, and the window goes; the close does not
// wait behind "Please wait". The loops on one line end by themselves after some seconds, so that
// a close that does not stop them fails the test instead of hanging it.
TEST_F(SearcherFrameTest, ClosingStopsACellThatNeverReturns)
{
    struct Case {
        const char* name;
        const char* loop;
    };
    const std::vector<Case> cases = {
        {"over lines, catching", "while (true) {\n                try { i++; } catch (e) {}\n            }"},
        {"on one line calling nothing", "while (i < 300000000) { i++; }"},
        {"on one line calling a native function", "while (clock() - start < 20) { i++; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnScript(std::string("Searcher.column_groups.insert(0, { name = \"Spin\", columns = [{\n"
                              "    name = \"cell\",\n"
                              "    display_cell = function(entry) {\n"
                              "        if (entry.display_name == \"deeper.bms\") {\n"
                              "            local i = 0;\n"
                              "            local start = clock();\n"
                              "            print(\"spinning\\n\");\n"
                              "            ") + c.loop + "\n"
                  "        }\n"
                  "        return \"shown\";\n"
                  "    },\n"
                  "    compare = function(a, b) { return 0; }\n"
                  "}] });\n");
        Open(true);
        EXPECT_EQ("shown", RowsByName()["demo.bms"][1]);
        frame->SelectFolderInTree(home.PathOf("sub"));
        // The close comes while the loop runs.
        ASSERT_TRUE(PumpUntil(
            [&] { return frame->GetOutputDialog().GetText().find("spinning") != std::string::npos; }, 20000));
        ::Sleep(300);
        ASSERT_TRUE(frame->IsTaskRunning());
        // Should the stop not come, the test fails instead of waiting for ever.
        std::atomic<bool> closed{false};
        VyFunctionThread watchdog([&] {
            if (!VyTest::WaitUntil([&] { return closed.load(); }, 15000)) {
                ADD_FAILURE() << "the close did not end the task";
                frame->GetSquirrelVM()->RequestStop();
            }
        });
        watchdog.Start();
        const DWORD asked = ::GetTickCount();
        frame->SendMessage(WM_CLOSE, 0, 0);
        closed = true;
        watchdog.Wait();
        EXPECT_LT(::GetTickCount() - asked, 3000u);
        EXPECT_FALSE(::IsWindow(frame->GetHandle()));
        EXPECT_FALSE(frame->IsTaskRunning());
        EXPECT_EQ(std::string::npos, frame->GetOutputDialog().GetText().find(
                                         VELKARO::StringTable::Searcher::Main::MBScriptErrorMessage.GetString()));
        Close();
    }
}

// Answers every message box of the process, the task thread's included, and notes their texts.
class ProcessBoxAnswerer {
public:
    ProcessBoxAnswerer()
        : worker_([this] {
              while (!done_) {
                  for (HWND box : VyTest::VisibleWindowsOf(::GetCurrentProcessId(), &VyTest::IsVisibleDialog)) {
                      if (::GetDlgItem(box, 0xFFFF)) {
                          ::Sleep(100);
                          {
                              std::lock_guard<std::mutex> guard(lock_);
                              texts_.push_back(BoxText(box));
                          }
                          DialogDriver::PressButton(box, IDOK);
                          VyTest::WaitUntil([box] { return !::IsWindow(box); }, 5000);
                      }
                  }
                  ::Sleep(20);
              }
          })
    {
        worker_.Start();
    }
    ~ProcessBoxAnswerer()
    {
        done_ = true;
        worker_.Wait();
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> texts_;
    std::atomic<bool> done_{false};
    VyFunctionThread worker_;
};

// Script calls that nest without end take the machine down, on the task thread (a cell of a
// listing) as on the window's thread (a sort's comparison): the error is reported once, the rest
// of that task or command runs no script, and the machine is rebuilt as a reload does, so that
// the next listing and sort run their scripts as usual, round after round, without a reload
// asked of the user.
TEST_F(SearcherFrameTest, CallsNestedTooDeeplyAreReportedOnceAndTheScriptsRunAgainInAMachineBuiltAnew)
{
    struct Case {
        const char* name;
        bool cellRecurses;
    };
    // Outside the listed folders: a listed file that goes away would fail the shell's questions.
    const std::string trigger = app.PathOf("deep");
    ProcessBoxAnswerer boxes;
    auto reported = [&] { return boxes.Texts(); };
    auto list = [&](const std::string& folder) {
        frame->SelectFolderInTree(folder);
        WaitForTask();
    };
    for (const Case& c : {Case{"a cell of a listing", true}, Case{"a sort's comparison", false}}) {
        SCOPED_TRACE(c.name);
        OwnScript("TRIGGER <- @\"" + trigger + "\";\n"
                  "function down(n) { return 1 + down(n + 1); }\n"
                  "Searcher.column_groups.insert(0, { name = \"Deep\", columns = [{\n"
                  "    name = \"cell\",\n"
                  "    display_cell = function(entry) {\n"
                  "        if (" + std::string(c.cellRecurses ? "true" : "false") + " && Path.file_exist(TRIGGER)) down(0);\n"
                  "        return \"shown \" + entry.display_name;\n"
                  "    },\n"
                  "    compare = function(a, b) {\n"
                  "        if (" + std::string(c.cellRecurses ? "false" : "true") + " && Path.file_exist(TRIGGER)) down(0);\n"
                  "        return a.display_name <=> b.display_name;\n"
                  "    }\n"
                  "}] });\n");
        Open(true);
        const size_t before = reported().size();
        for (int round = 0; round < 3 && !HasFailure(); ++round) {
            SCOPED_TRACE(round);
            VyTest::WriteBytes(trigger, "");
            if (c.cellRecurses) {
                list(home.PathOf("sub"));
            } else {
                ClickColumn(1);
            }
            ASSERT_TRUE(PumpUntil([&] { return reported().size() == before + round + 1; }, 20000));
            EXPECT_NE(reported().back().find(VySquirrel::CallDepthExceededMessage), std::string::npos)
                << reported().back();
            // The machine is built anew, and the list with it, once the task is over.
            PumpUntil([&] { return !frame->IsTaskRunning() && !frame->GetSquirrelVM()->IsBroken(); }, 10000);
            ::DeleteFileA(trigger.c_str());
            list(home.PathOf("sub"));
            list(home.Root());
            ClickColumn(1);
            VyForm::PumpMessages();
            auto rows = RowsByName();
            EXPECT_EQ(rows["demo.bms"], (std::vector<std::string>{"demo.bms", "shown demo.bms"}));
            EXPECT_EQ(rows["other.bms"], (std::vector<std::string>{"other.bms", "shown other.bms"}));
            EXPECT_EQ(reported().size(), before + round + 1) << reported().back();
        }
        Close();
    }
}

// A script that nests too deeply as it loads would do so again in every machine built anew: the
// load's error is reported once, and the machine runs nothing until the user reloads the scripts.
TEST_F(SearcherFrameTest, ScriptsThatNestTooDeeplyAsTheyLoadAreReportedOnceAndRunAgainAfterAReload)
{
    ProcessBoxAnswerer boxes;
    OwnScript("function down(n) { return 1 + down(n + 1); }\ndown(0);\n");
    Open(true);
    ClickColumn(0);
    frame->SelectFolderInTree(home.PathOf("sub"));
    WaitForTask();
    ::Sleep(300);
    VyForm::PumpMessages();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find(VySquirrel::CallDepthExceededMessage), std::string::npos) << boxes.Texts()[0];
    EXPECT_TRUE(frame->GetSquirrelVM()->IsBroken());
    OwnScript("");
    Command(VELKARO::Searcher::Command::ReloadScripts);
    frame->SelectFolderInTree(home.Root());
    WaitForTask();
    EXPECT_FALSE(frame->GetSquirrelVM()->IsBroken());
    EXPECT_EQ(RowsByName()["demo.bms"].at(1), "Demo Song");
    EXPECT_EQ(boxes.Texts().size(), 1u) << boxes.Texts().back();
}

// Whatever the ini file holds, the restored window shows both panes with 24 pixels at least and
// the bar where it can be dragged. Resizing the window never moves the bar: narrowed and widened
// again, the window shows the panes as before, and closing writes that position back.
TEST_F(SearcherFrameTest, AStoredSplitterPositionOutOfReachIsBroughtBackOnceAndResizingLeavesTheBar)
{
    struct Case {
        const char* stored;
        int shown; // -1: as far right as the list's minimum allows
    };
    const Case cases[] = {
        {"99999", -1}, {"-300", 24}, {"0", 24}, {"23", 24}, {"24", 24}, {"300", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        VyIniFile(app.PathOf("searcher.ini"), 0x10000).GetSection("VELKAROSeacher").SetString("SplitterPosition", c.stored);
        // The size the window is restored to, as the test opens it.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = RECT{20, 20, 1120, 620};
        VELKARO::Searcher::SaveSearcherPlacement(placement);
        Open(false);
        VELKARO::Searcher::MainTree& tree = frame->GetTree();
        VELKARO::Searcher::MainList& list = frame->GetList();
        VyVirticalSplitterPanel& splitter = frame->GetSplitter();
        const int along = splitter.GetWidth();
        const int expected = c.shown < 0 ? along - 4 - 24 : c.shown;
        EXPECT_EQ(expected, splitter.GetSplitterPosition());
        EXPECT_EQ(expected, tree.GetWidth());
        EXPECT_EQ(along - expected - 4, list.GetWidth());
        EXPECT_GE(list.GetWidth(), 24);
        EXPECT_TRUE(::IsWindowVisible(list.GetHandle()) && ::IsWindowVisible(tree.GetHandle()));
        frame->SetPositionSize(20, 20, 200, 600);
        EXPECT_EQ(expected, splitter.GetSplitterPosition()) << "narrowed";
        EXPECT_EQ(expected, tree.GetWidth()) << "narrowed";
        frame->SetPositionSize(20, 20, 1100, 600);
        EXPECT_EQ(expected, splitter.GetSplitterPosition()) << "widened";
        EXPECT_EQ(expected, tree.GetWidth()) << "widened";
        EXPECT_EQ(along - expected - 4, list.GetWidth()) << "widened";
        frame->SendMessage(WM_CLOSE, 0, 0);
        Close();
        EXPECT_EQ(std::to_string(expected),
                  VyIniFile(app.PathOf("searcher.ini"), 0x10000).GetSection("VELKAROSeacher").GetString("SplitterPosition", ""));
    }
}

TEST_F(SearcherFrameTest, AWindowDestroyedDuringASearchWaitsForTheTaskBeforeItsPartsGo)
{
    OwnScript(SlowSearch);
    Open(true);
    Search(1);
    ASSERT_TRUE(frame->IsTaskRunning());
    ::DestroyWindow(frame->GetHandle());
    frame.reset();
    MSG message;
    while (::PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // The program goes on: a new window lists as before.
    Open(false);
    EXPECT_EQ(2u, RowsByName().size());
}

TEST_F(SearcherFrameTest, TheTreeFindsAFolderByItsExactPathAndGivesArchivesAloneNoButton)
{
    home.Folder("sub\\deep");
    home.Folder("archives");
    home.Folder("archives\\pack.zip");
    home.Folder("upper");
    home.Folder("upper\\PACK.ZIP");
    Open(false);
    VELKARO::Searcher::MainTree& tree = frame->GetTree();
    auto selectedPath = [&] {
        VyTreeItem item = tree.GetSelected();
        return item.IsValid() ? tree.GetItemIDList(item)->GetPath() : std::string("<none>");
    };
    std::string otherCase = home.PathOf("sub");
    ::CharUpperBuffA(otherCase.data(), static_cast<DWORD>(otherCase.size()));
    struct Case {
        const char* name;
        std::string path;
        bool found;
    };
    const Case cases[] = {
        {"a folder two levels down", home.PathOf("sub\\deep"), true},
        {"an empty path", "", false},
        {"a drive that does not exist", "Q:\\nothing", false},
        {"another letter case", otherCase, false},
        {"the folder again", home.Root(), true},
        {"a drive root", "Z:\\", true},
    };
    for (const Case& c : cases) {
        const std::string before = selectedPath();
        frame->SelectFolderInTree(c.path);
        EXPECT_EQ(c.found ? c.path : before, selectedPath()) << c.name;
    }

    // The expand button: an archive-named folder alone does not count, unless its extension is
    // in another letter case.
    auto hasButton = [&](const std::string& path) {
        frame->SelectFolderInTree(path);
        TVITEMA item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = tree.GetSelected().GetHandle();
        tree.GetSelected().GetItem(&item);
        return item.cChildren != 0;
    };
    EXPECT_FALSE(hasButton(home.PathOf("archives")));
    EXPECT_TRUE(hasButton(home.PathOf("upper")));
    EXPECT_TRUE(hasButton(home.PathOf("sub")));
    EXPECT_FALSE(hasButton(home.PathOf("sub\\deep")));
}

TEST_F(SearcherFrameTest, TheListsFirstColumnIsItsOwnAndFitsItsNames)
{
    home.File("a chart whose file name is rather longer than the others.bms", Chart("Long", "x", 1));
    Open(false);
    VELKARO::Searcher::MainList& list = frame->GetList();
    list.SetColumns({});
    ASSERT_EQ(1, list.GetColumnCount());
    EXPECT_EQ("File", list.GetColumn(0).GetText());
    EXPECT_GT(list.GetColumn(0).GetWidth(), 150);
    list.SetColumns({"A", "B"});
    EXPECT_EQ(3, list.GetColumnCount());
    EXPECT_EQ(80, list.GetColumn(2).GetWidth());
    list.DeleteAllItems();
    list.AdjustFirstColumnWidth();
    EXPECT_EQ(80, list.GetColumn(0).GetWidth());
}

TEST_F(SearcherFrameTest, TheExportCommandCopiesTheListAsShown)
{
    Open(false);
    frame->SelectFolderInTree(home.PathOf("sub"));
    Command(VELKARO::Searcher::Command::ExportTsv);
    const std::string copied = VyTest::ReadClipboardText();
    EXPECT_EQ("\"File\"\t\"Title\"\t\"Artist\"\t\"Level\"\r\n\"deeper.bms\"\t\"Demo Alpha\"\t\"else\"\t\"3\"\r\n", copied);
}

// A search method that holds the search at the file gate.bms until the release file exists.
std::string GatedSearch(const std::string& release)
{
    std::string quoted;
    for (char c : release) {
        quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return R"(
Searcher.search_methods.append({
    name = "Gated",
    search = function(entry) {
        if (Path.basename(entry.path) == "gate.bms") {
            while (!Path.file_exist(")" + quoted + R"(")) {}
        }
        return true;
    },
    by_each_directory = function(directory, candidates) {}
});
)";
}

// The exports read the list as it stands: during a task they do not wait for it, and they show
// the rows that the list holds at that moment.
TEST_F(SearcherFrameTest, TheExportsDoNotWaitForARunningTaskAndShowTheListAsItStands)
{
    home.Folder("gated");
    home.File("gated\\gate.bms", Chart("Demo Gate", "x", 1));
    const std::string release = app.PathOf("release");
    OwnScript(GatedSearch(release));
    Open(true);
    const std::string csv = app.PathOf("list.csv");
    struct Case {
        const char* name;
        int command;
    };
    const Case cases[] = {
        {"clipboard", VELKARO::Searcher::Command::ExportTsv},
        {"CSV file", VELKARO::Searcher::Command::ExportCsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(release.c_str());
        Search(1);
        // The search shows what it found before the gate and stays there.
        for (int i = 0; i < 30; ++i) {
            VyForm::PumpMessages();
            ::Sleep(50);
        }
        ASSERT_TRUE(frame->IsTaskRunning());
        const bool toFile = c.command == VELKARO::Searcher::Command::ExportCsv;
        const std::string separator = toFile ? "," : "\t";
        std::string shown;
        VELKARO::Searcher::MainList& list = frame->GetList();
        for (int column = 0; column < list.GetColumnCount(); ++column) {
            shown += (column ? separator : "") + "\"" + list.GetColumn(column).GetText() + "\"";
        }
        shown += "\r\n";
        const auto rows = Rows();
        EXPECT_FALSE(rows.empty());
        for (const auto& row : rows) {
            for (size_t column = 0; column < row.size(); ++column) {
                shown += (column ? separator : "") + "\"" + row[column] + "\"";
            }
            shown += "\r\n";
        }
        // Names the file for the CSV export, and opens the gate once the command is over, or
        // after five seconds: an export that waited for the search would otherwise wait for good.
        std::atomic<bool> returned{false};
        const DWORD thread = ::GetCurrentThreadId();
        VyFunctionThread driver([&] {
            bool named = !toFile;
            bool open = false;
            for (int i = 0; i < 1500 && !(returned && open); ++i) {
                HWND dialog = named ? nullptr : VyTest::FindThreadWindow(thread, [](HWND window) {
                    return VyTest::IsVisibleDialog(window) && ::GetDlgItem(window, 0x47c);
                });
                if (dialog) {
                    ::SendMessageA(::GetDlgItem(dialog, 0x47c), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(csv.c_str()));
                    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
                    named = true;
                }
                if (!open && (returned || i >= 250)) {
                    SearcherTest::TempTree::Touch(release);
                    open = true;
                }
                ::Sleep(20);
            }
        });
        driver.Start();
        Command(c.command);
        const bool running = frame->IsTaskRunning();
        returned = true;
        driver.Wait();
        EXPECT_TRUE(running);
        EXPECT_EQ(shown, toFile ? VyTest::ReadBytesIfAny(csv) : VyTest::ReadClipboardText());
        WaitForTask();
        EXPECT_GT(Rows().size(), rows.size());
    }
}

// Whether the action opened a pop-up menu, which a driver then closes again.
bool OpensAMenu(const std::function<void()>& action)
{
    std::atomic<bool> shown{false};
    std::atomic<bool> done{false};
    const DWORD thread = ::GetCurrentThreadId();
    VyFunctionThread driver([&] {
        for (int i = 0; i < 500 && !shown && !done; ++i) {
            if (VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu)) {
                shown = true;
                ::EndMenu();
            }
            ::Sleep(20);
        }
    });
    driver.Start();
    action();
    done = true;
    driver.Wait();
    return shown;
}

// A right click at a point of the control.
bool RightClick(VyWindow& frame, VyWindow& control, int id, POINT client)
{
    const POINT screen = control.ClientToScreen(client);
    ::SetCursorPos(screen.x, screen.y);
    NMHDR click{control.GetHandle(), static_cast<UINT_PTR>(id), static_cast<UINT>(NM_RCLICK)};
    return OpensAMenu([&] { frame.SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&click)); });
}

TEST_F(SearcherFrameTest, ARightClickSelectsTheRowOrFolderUnderTheCursorAndOpensItsMenu)
{
    Open(false);
    VELKARO::Searcher::MainList& list = frame->GetList();
    ASSERT_EQ(2, list.GetItemCount());
    RECT row{};
    row.left = LVIR_LABEL;
    list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    EXPECT_TRUE(RightClick(*frame, list, MainFrame::ListId, POINT{row.left + 4, (row.top + row.bottom) / 2}));
    EXPECT_EQ(1, frame->GetEntryPopupMenu().GetTargetItem());
    EXPECT_TRUE(list.GetItem(1).IsSelected());

    // Below the rows nothing is hit; with nothing selected no menu opens.
    list.GetItem(1).SetSelected(false);
    frame->GetEntryPopupMenu().SetTargetItem(-1);
    EXPECT_FALSE(RightClick(*frame, list, MainFrame::ListId, POINT{row.left + 4, row.bottom + 200}));
    EXPECT_EQ(-1, frame->GetEntryPopupMenu().GetTargetItem());

    // The tree: the folder under the cursor becomes the selected one, and is listed.
    VELKARO::Searcher::MainTree& tree = frame->GetTree();
    frame->SelectFolderInTree(home.PathOf("sub"));
    VyTreeItem sub = tree.GetSelected();
    frame->SelectHomeFolder();
    RECT place{};
    *reinterpret_cast<HTREEITEM*>(&place) = sub.GetHandle();
    ASSERT_TRUE(tree.SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place)));
    EXPECT_TRUE(RightClick(*frame, tree, MainFrame::TreeId, POINT{place.left + 4, (place.top + place.bottom) / 2}));
    EXPECT_EQ(home.PathOf("sub"), tree.GetItemIDList(tree.GetSelected())->GetPath());
    EXPECT_EQ((std::vector<std::string>{"deeper.bms"}), FirstColumn());
}

// The sample scripts' processor, chosen through the list's pop-up with the keys: it prints the
// selected rows' paths, and the output window comes up to show them.
TEST_F(SearcherFrameTest, PrintThePathsShowsTheSelectedPathsInTheOutputWindow)
{
    Open(false);
    VELKARO::Searcher::MainList& list = frame->GetList();
    ASSERT_EQ(2, list.GetItemCount());
    for (int row : {0, 1}) {
        list.GetItem(row).SetSelected(true);
    }
    ASSERT_FALSE(frame->GetOutputDialog().IsVisible());
    RECT place{};
    place.left = LVIR_LABEL;
    list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&place));
    const POINT screen = list.ClientToScreen(POINT{place.left + 4, (place.top + place.bottom) / 2});
    ::SetCursorPos(screen.x, screen.y);
    const DWORD thread = ::GetCurrentThreadId();
    bool chosen = false;
    VyFunctionThread user([&] {
        chosen = VyTest::ChooseFromPopup(thread, frame->GetHandle(), frame->GetEntryPopupMenu().GetMenu().GetHandle(),
                                         {VELKARO::Searcher::EntryPopupMenu::ProcessorMenuPosition, 0});
        if (VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu)) {
            ::EndMenu();
        }
    });
    user.Start();
    NMHDR click{list.GetHandle(), static_cast<UINT_PTR>(MainFrame::ListId), static_cast<UINT>(NM_RCLICK)};
    frame->SendMessage(WM_NOTIFY, MainFrame::ListId, reinterpret_cast<LPARAM>(&click));
    user.Wait();
    VyForm::PumpMessages();
    ASSERT_TRUE(chosen);
    const std::string printed = frame->GetOutputDialog().GetText();
    EXPECT_TRUE(frame->GetOutputDialog().IsVisible()) << "a processor that prints shows what it printed";
    for (int row : {0, 1}) {
        EXPECT_NE(std::string::npos, printed.find(home.PathOf(list.GetItem(row).GetText()) + "\n")) << printed;
    }
}

// The sample columns sort as their values do: artists as text, levels as numbers (9 before 12).
TEST_F(SearcherFrameTest, TheSampleColumnsSortArtistsAsTextAndLevelsAsNumbers)
{
    Open(false);
    struct Step {
        int column;
        std::vector<std::string> names;
    };
    for (const Step& step : {Step{2, {"other.bms", "demo.bms"}}, Step{3, {"demo.bms", "other.bms"}},
                             Step{1, {"other.bms", "demo.bms"}}}) {
        ClickColumn(step.column);
        EXPECT_EQ(step.names, FirstColumn()) << frame->GetList().GetColumn(step.column).GetText();
    }
}

// The sample filter and search method tell charts by their extension in any letter case; the
// search finds its text anywhere in a chart's title in any letter case, and the level column
// puts a level that is no number first.
TEST_F(SearcherFrameTest, TheSampleFiltersSearchAndLevelsTellChartsApart)
{
    home.File("upper.BME", Chart("Demo Upper", "a", 1));
    home.File("long.bml", Chart("The DEMOlition", "b", 2));
    home.File("pop.pms", Chart("Nothing", "c", 3));
    home.File("odd.bms", "#TITLE Odd\r\n#PLAYLEVEL x\r\n#WAV01 kick.wav\r\n#00111:01\r\n");
    home.File("notes.txt", Chart("demo notes", "d", 4));
    Open(false);
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> charts{"demo.bms", "long.bml", "odd.bms", "other.bms", "pop.pms", "upper.BME"};
    EXPECT_EQ(charts, sorted(FirstColumn())) << "Charts";
    ClickColumn(3);
    EXPECT_EQ((std::vector<std::string>{"odd.bms", "upper.BME", "long.bml", "pop.pms", "demo.bms", "other.bms"}),
              FirstColumn());
    frame->GetToolBar().GetDisplayFilterCombo().SetSelectedIndex(1);
    Command(VELKARO::Searcher::Command::DisplayFilter, CBN_SELCHANGE);
    WaitForTask();
    std::vector<std::string> everything = charts;
    everything.insert(everything.end(), {"kick.wav", "notes.txt"});
    EXPECT_EQ(sorted(everything), sorted(FirstColumn())) << "All files";
    Search(0);
    WaitForTask();
    EXPECT_EQ((std::vector<std::string>{"deeper.bms", "demo.bms", "long.bml", "upper.BME"}), sorted(FirstColumn()))
        << "Title contains \"demo\"";
}

TEST_F(SearcherFrameTest, TheExportButtonsArrowOpensTheExportMenu)
{
    Open(false);
    auto dropDown = [&](int button) {
        NMTOOLBARA notification{};
        notification.hdr.hwndFrom = frame->GetToolBar().GetHandle();
        notification.hdr.idFrom = MainFrame::ToolBarId;
        notification.hdr.code = static_cast<UINT>(TBN_DROPDOWN);
        notification.iItem = button;
        return OpensAMenu([&] {
            frame->SendMessage(WM_NOTIFY, MainFrame::ToolBarId, reinterpret_cast<LPARAM>(&notification));
        });
    };
    EXPECT_TRUE(dropDown(VELKARO::Searcher::Command::Export));
    EXPECT_FALSE(dropDown(VELKARO::Searcher::Command::Home));
}

// At the size the window gets without a stored placement, every tool-bar button is shown.
TEST_F(SearcherFrameTest, AtItsDefaultSizeTheWindowShowsTheToolBarsLastButton)
{
    WriteSettings(false, home.Root());
    frame = std::make_unique<MainFrame>();
    frame->CreateTopLevel();
    frame->LoadSettings();
    frame->ApplyAutoDisplayCellsButton();
    frame->SelectHomeFolder();
    frame->RestorePlacement();
    frame->Show();
    WaitForTask();
    VELKARO::Searcher::MainToolBar& bar = frame->GetToolBar();
    RECT last{};
    bar.GetButton(VELKARO::Searcher::Command::ExecuteSearch).GetRectangle(&last);
    RECT client{};
    ::GetClientRect(bar.GetHandle(), &client);
    EXPECT_LE(last.right, client.right);
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    RECT window{};
    ::GetWindowRect(frame->GetHandle(), &window);
    EXPECT_LE(window.right - window.left, work.right - work.left);
    VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_default_size.png");
}

// A user who points at the Export button sees its tool tip; once its menu opens, the tip no
// longer covers the menu's items.
TEST_F(SearcherFrameTest, TheExportButtonsToolTipLeavesItsMenusItemsFree)
{
    Open(false);
    VELKARO::Searcher::MainToolBar& bar = frame->GetToolBar();
    const HWND tip = reinterpret_cast<HWND>(bar.SendMessage(TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(nullptr, tip);
    RECT button{};
    bar.GetButton(VELKARO::Searcher::Command::Export).GetRectangle(&button);
    const POINT inside{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    const POINT screen = bar.ClientToScreen(inside);
    ::SetCursorPos(screen.x, screen.y);
    bool shown = false;
    for (int tries = 0; tries < 3 && !shown; ++tries) {
        bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(inside.x, inside.y));
        shown = PumpUntil([&] { return ::IsWindowVisible(tip) != FALSE; }, 3000);
    }
    ASSERT_TRUE(shown);
    VyScreenshot::SaveWindow(frame->GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/searcher_export_tip.png");

    // While the menu is open: where the tip is, and where the menu's first item.
    std::atomic<bool> menuSeen{false};
    std::atomic<bool> tipOverItem{false};
    std::atomic<bool> done{false};
    const DWORD thread = ::GetCurrentThreadId();
    const HMENU menu = frame->GetMenuBar().exportMenu.GetHandle();
    VyFunctionThread driver([&] {
        for (int i = 0; i < 500 && !menuSeen && !done; ++i) {
            if (VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu)) {
                // Long enough for a tip's delays to pass.
                ::Sleep(1500);
                RECT item{};
                RECT tipPlace{};
                RECT overlap{};
                ::GetMenuItemRect(nullptr, menu, 0, &item);
                ::GetWindowRect(tip, &tipPlace);
                tipOverItem = ::IsWindowVisible(tip) && ::IntersectRect(&overlap, &tipPlace, &item);
                menuSeen = true;
                ::EndMenu();
            }
            ::Sleep(20);
        }
    });
    driver.Start();
    NMTOOLBARA notification{};
    notification.hdr.hwndFrom = bar.GetHandle();
    notification.hdr.idFrom = MainFrame::ToolBarId;
    notification.hdr.code = static_cast<UINT>(TBN_DROPDOWN);
    notification.iItem = VELKARO::Searcher::Command::Export;
    frame->SendMessage(WM_NOTIFY, MainFrame::ToolBarId, reinterpret_cast<LPARAM>(&notification));
    done = true;
    driver.Wait();
    EXPECT_TRUE(menuSeen);
    EXPECT_FALSE(tipOverItem);
}

TEST_F(SearcherFrameTest, AScriptErrorInAListingEndsOnlyThatStep)
{
    OwnScript("Searcher.display_filters.insert(0, { name = \"Broken\", filtering = function(e) { throw \"no filter\"; } });\n");
    {
        BoxAnswer answer(IDOK);
        Open(false);
        ASSERT_TRUE(answer.Found());
        EXPECT_NE(std::string::npos, answer.Seen().text.find("no filter")) << answer.Seen().text;
    }
    EXPECT_EQ(0, frame->GetList().GetItemCount());
    EXPECT_EQ(80, frame->GetList().GetColumn(0).GetWidth());
    // Another filter shows the entries that the listing made.
    frame->GetToolBar().GetDisplayFilterCombo().SetSelectedIndex(1);
    Command(VELKARO::Searcher::Command::DisplayFilter, CBN_SELCHANGE);
    EXPECT_EQ(2u, RowsByName().size());
    EXPECT_EQ("Demo Song", RowsByName()["demo.bms"][1]);
}

TEST_F(SearcherFrameTest, AnEntryClassThatSkipsTheNativeConstructorIsAScriptErrorOnEitherThread)
{
    OwnScript("class Unbound extends Entry { constructor(p) {} } ::Entry <- Unbound;\n");
    for (bool asynchronous : {false, true}) {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "on the GUI thread");
        // The task thread shows its own boxes: every box of the process is answered.
        std::vector<Box> boxes;
        std::atomic<bool> done{false};
        VyFunctionThread answerer([&] {
            while (!done) {
                for (HWND box : VyTest::VisibleWindowsOf(::GetCurrentProcessId(), &VyTest::IsVisibleDialog)) {
                    if (::GetDlgItem(box, 0xFFFF)) {
                        ::Sleep(100);
                        boxes.push_back({DialogDriver::GetText(box), BoxText(box)});
                        DialogDriver::PressButton(box, IDOK);
                        VyTest::WaitUntil([box] { return !::IsWindow(box); }, 5000);
                    }
                }
                ::Sleep(50);
            }
        });
        answerer.Start();
        Open(asynchronous);
        done = true;
        answerer.Wait();
        ASSERT_FALSE(boxes.empty());
        for (const Box& box : boxes) {
            EXPECT_EQ(Text::MBScriptErrorCaption.GetString(), box.caption);
            EXPECT_NE(std::string::npos, box.text.find("no script instance")) << box.text;
        }
        ASSERT_TRUE(::IsWindow(frame->GetHandle()));
        EXPECT_EQ(0, frame->GetList().GetItemCount());
        Close();
    }
}

TEST_F(SearcherFrameTest, TheMenusAndTheToolBarHoldTheirCommands)
{
    Open(false);
    const VyMenu& bar = frame->GetMenuBar().bar;
    ASSERT_EQ(2, bar.GetItemCount());
    EXPECT_EQ("&File", bar.GetItem(0).GetText());
    EXPECT_EQ("&Tool", bar.GetItem(1).GetText());
    EXPECT_EQ(2, frame->GetMenuBar().exportMenu.GetItemCount());
    EXPECT_EQ(VELKARO::Searcher::Command::ExportCsv, frame->GetMenuBar().exportMenu.GetItem(0).GetId());
    EXPECT_EQ(3, frame->GetEntryPopupMenu().GetMenu().GetItemCount());
    EXPECT_EQ(VELKARO::Searcher::Command::OpenDirectory, frame->GetTreePopupMenu().GetItem(0).GetId());
    EXPECT_TRUE(frame->GetToolBar().GetButton(AutoDisplayCells).IsChecked());
    EXPECT_EQ(17, frame->GetToolBar().GetButtonCount());
    EXPECT_EQ("VELKARO Searcher 1.0.0", frame->GetText());
    EXPECT_EQ(IconList::GetIcon(IconList::Program).GetHandle(),
              reinterpret_cast<HICON>(frame->SendMessage(WM_GETICON, ICON_BIG, 0)));
    Close();

    VyIniFile(app.PathOf("searcher.ini"), 0x10000).GetSection("VELKAROSeacher").SetInteger("TestMode", 1);
    Open(false);
    EXPECT_EQ(3, frame->GetMenuBar().bar.GetItemCount());
    EXPECT_EQ("Test3", frame->GetMenuBar().bar.GetSubMenu(2).GetItem(2).GetText());
}

} // namespace

namespace {

// The display's own keyboard and mouse.
class SearcherFrameRealInputTest : public SearcherFrameTest {
protected:
    void PumpFor(DWORD milliseconds) { PumpUntil([] { return false; }, milliseconds); }

    // Runs the command while a user at the screen ends what it brings up with the key.
    void EndWithKey(int command, WORD key)
    {
        const DWORD thread = ::GetCurrentThreadId();
        VyFunctionThread user([thread, key] {
            HWND dialog = VyTest::WaitForThreadDialog(thread, [](HWND) { return true; }, 10000);
            if (dialog) {
                ::Sleep(300);
                VyTest::PressKey(key);
                VyTest::WaitUntil([dialog] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); }, 5000);
            }
        });
        user.Start();
        frame->PostMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
        PumpUntil([&] { return false; }, 1500);
        user.Wait();
    }
};

// The folders have the keyboard at start; a control that the user gave it to keeps it after a
// message box, a file dialog and another window in front: the arrow keys work without a click.
TEST_F(SearcherFrameRealInputTest, TheKeyboardFocusGoesBackToTheControlThatHadIt)
{
    Open(false);
    PumpFor(300);
    VELKARO::Searcher::MainList& list = frame->GetList();
    ASSERT_EQ(2, list.GetItemCount());
    EXPECT_EQ(frame->GetTree().GetHandle(), VyTest::KeyboardFocus()) << "at start";
    RECT row{};
    row.left = LVIR_LABEL;
    list.SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    VyTest::ClickAt(list.ClientToScreen(POINT{row.left + 4, (row.top + row.bottom) / 2}));
    PumpFor(300);
    ASSERT_EQ(list.GetHandle(), VyTest::KeyboardFocus()) << "the click gave the list the keyboard";
    ASSERT_EQ(std::vector<int>{0}, list.GetSelectedIndices());

    VyForm other;
    other.CreateTopLevel();
    other.SetPositionSize(600, 400, 300, 200);
    struct Step {
        const char* name;
        std::function<void()> away;
    };
    const Step steps[] = {
        {"after the search's question, answered No", [&] { EndWithKey(VELKARO::Searcher::Command::ExecuteSearch, 'N'); }},
        {"after the export's file dialog", [&] { EndWithKey(VELKARO::Searcher::Command::ExportCsv, VK_ESCAPE); }},
        {"after another window was in front",
         [&] {
             other.Show();
             other.SetForeground();
             PumpFor(300);
             ASSERT_EQ(other.GetHandle(), ::GetForegroundWindow());
             const RECT bar = frame->GetStatusBar().GetRectangle();
             VyTest::ClickAt(POINT{bar.left + 100, (bar.top + bar.bottom) / 2});
         }},
    };
    int selected = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.away();
        PumpFor(400);
        EXPECT_EQ(frame->GetHandle(), ::GetForegroundWindow());
        EXPECT_EQ(list.GetHandle(), VyTest::KeyboardFocus());
        selected = 1 - selected;
        VyTest::PressKey(selected == 1 ? VK_DOWN : VK_UP);
        PumpFor(300);
        EXPECT_EQ(std::vector<int>{selected}, list.GetSelectedIndices());
    }
    EXPECT_FALSE(frame->IsShowingSearchResult());
    other.Hide();
    ::DestroyWindow(other.GetHandle());
}

} // namespace
