/*
 * Tests EntryDialog by driving it from a second thread while the test thread blocks in its modal
 * ShowDialog. Run starts a driver that finds the dialog by its title and hands it to a per-test
 * action, then keeps cancelling whatever is still open until ShowDialog returns. Actions read the
 * controls through list-view and header messages, click buttons by posting BM_CLICK, and answer
 * message boxes and the parameter sheet through SheetUser. One top-level TopPanel, created once
 * per suite, owns every dialog. Actions only store what they saw in locals, which are asserted
 * after Run has joined the driver.
 */
#include "vy_gtest.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_window_probe.h"
#include "core/conversion_fixture.h"
#include "dialogs/parameter_sheet_user.h"
#include "vyl/vy_window_test_support.h"

#include "base/bms_data.h"
#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/entry.h"
#include "dialogs/main_squirrel_vm.h"
#include "mainstay/entry_dialog.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using VELKARO::Core::ConvertParameter;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::EntryDialog;
using namespace VyWindowTest;
namespace Text = VELKARO::StringTable::Entry;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The path is long enough that the path label must shorten it with an ellipsis in the resize test.
const char* const LongPath =
    "C:\\charts\\a folder with a rather long name\\another folder with a long name\\yet another one\\song.bms";

// A name and volume that differ from a default ConvertParameter let the tests tell which set a
// dialog used, e.g. "common set" in MakeConversionParameter's result.
ConvertParameter Common()
{
    ConvertParameter common;
    common.name = "common set";
    common.volume = 90;
    return common;
}

// What the driver saw of the dialog.
struct Seen {
    std::string title;
    std::string path;
    std::string label;
    std::vector<std::string> columns;
    Rows rows;
    bool convertEnabled = true;
};

// Each column is returned as "text/width", e.g. the name column as its string plus "/120". The
// count comes from the header control, and header texts longer than 127 characters are cut.
std::vector<std::string> Columns(HWND list)
{
    std::vector<std::string> columns;
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof(text);
        ::SendMessageA(list, LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
        columns.push_back(std::string(text) + "/" + std::to_string(column.cx));
    }
    return columns;
}

// The row goes in wParam and the column in iSubItem; text beyond 255 characters is cut.
std::string CellText(HWND list, int row, int column)
{
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

// Only the first two columns are read, as (name, value) pairs matching Rows.
Rows ListRows(HWND list)
{
    Rows rows;
    const int count = static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        rows.emplace_back(CellText(list, i, 0), CellText(list, i, 1));
    }
    return rows;
}

// The dialog's controls by kind: the labels in creation order, the list.
struct Controls {
    // Any handle stays null when no matching child exists; the three labels are set only when
    // exactly three Static children are found.
    HWND path, title, usingLabel, list;
};

// The labels are told apart only by their order in ChildWindowsOf, so adding or removing a Static
// control in the dialog leaves all three label handles null.
Controls ControlsOf(HWND dialog)
{
    const std::vector<HWND> children = VyTest::ChildWindowsOf(dialog);
    Controls controls{};
    std::vector<HWND> labels;
    for (HWND child : children) {
        if (VyTest::HasClass(child, "Static")) {
            labels.push_back(child);
        } else if (VyTest::HasClass(child, "SysListView32")) {
            controls.list = child;
        }
    }
    if (labels.size() == 3) {
        controls.path = labels[0];
        controls.title = labels[1];
        controls.usingLabel = labels[2];
    }
    return controls;
}

// The RECT is passed as its two corner POINTs, turning screen coordinates into the parent's client
// coordinates.
RECT ClientRectOf(HWND child, HWND parent)
{
    RECT place{};
    ::GetWindowRect(child, &place);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

class EntryDialogTest : public ::testing::Test {
protected:
    // Errors become a test failure with the exception's dump instead of ending the run; the owner
    // is 800 by 700 at the screen origin.
    static void SetUpTestSuite()
    {
        try {
            VyWindow::InitializeCommonControls();
            // Loading the English strings matters because the tests compare window texts with
            // string-table entries.
            VELKARO::StringTable::LoadLanguageDll("english.dll");
            if (!VELKARO::ApplicationIconList::IsInitialized()) {
                VELKARO::ApplicationIconList::InitializeIcons();
            }
            owner = new TopPanel();
            owner->CreateTopLevel();
            owner->SetPositionSize(0, 0, 800, 700);
        } catch (const VyException& e) {
            ADD_FAILURE() << e.Dump();
        }
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        owner = nullptr;
    }

    // Shows the dialog on this thread while the driver acts on it; whatever the driver leaves
    // open is cancelled, then the dialog is closed.
    static bool Run(EntryDialog& dialog, const std::function<void(SheetUser& user, HWND dialog)>& act)
    {
        // Set once ShowDialog has returned; it ends the driver's cancel loop.
        std::atomic<bool> returned{false};
        // True only when a window with the dialog's title appeared, which is what Run returns.
        std::atomic<bool> seen{false};
        // SheetUser is bound to this thread, where the dialog and any box or sheet it opens run.
        SheetUser user(::GetCurrentThreadId());
        const std::string title = Text::Title.GetString();
        VyFunctionThread driver([&] {
            HWND window = WaitForDialog(user.GetThread(), [&](HWND w) { return TextOf(w) == title; });
            if (window) {
                seen = true;
                act(user, window);
            }
            // Up to 200 rounds of 50 ms, about ten seconds: each round first cancels any other
            // dialog on the thread, such as a message box or sheet, and only when none remains
            // cancels and closes the dialog itself.
            for (int i = 0; i < 200 && !returned; ++i) {
                HWND other = FindDialog(user.GetThread(), [&](HWND w) { return w != window; });
                ::PostMessageA(other ? other : window, WM_COMMAND, IDCANCEL, 0);
                if (!other && window) {
                    ::PostMessageA(window, WM_CLOSE, 0, 0);
                }
                ::Sleep(50);
            }
        });
        // The driver must start first because ShowDialog blocks here until the dialog closes.
        driver.Start();
        dialog.ShowDialog(*owner);
        // Set before Wait so the driver's loop stops instead of running its full ten seconds.
        returned = true;
        driver.Wait();
        return seen;
    }

    // Posting rather than sending keeps the driver free: a sent click would not return while a
    // message box it opens is waiting for an answer.
    static void Press(HWND dialog, int id) { ::PostMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

    // Shared by every test in the suite and owned by SetUpTestSuite and TearDownTestSuite.
    static TopPanel* owner;
};

TopPanel* EntryDialogTest::owner = nullptr;

TEST_F(EntryDialogTest, ShowsThePathTheSetInUseAndTheScriptRows)
{
    struct Case {
        const char* name;
        bool individual;
        Rows rows;
        std::string label;
    };
    // The label must follow the set in use, and the list must show exactly the provider's rows,
    // including none.
    const Case cases[] = {
        {"common set, two rows", false, {{"Objects", "120"}, {"Title", "Song"}},
         Text::UsingParameterLabelCommon.GetString()},
        {"individual set, no rows", true, {}, Text::UsingParameterLabelIndividual.GetString()},
    };
    for (const Case& c : cases) {
        Entry entry("C:\\charts\\song.bms");
        if (c.individual) {
            entry.SetIndividualParameter(ConvertParameter());
        }
        const ConvertParameter common = Common();
        // Counts calls to the row provider; exactly one is expected per showing of the dialog.
        int asked = 0;
        EntryDialog dialog(entry, common, [&] {
            ++asked;
            return c.rows;
        });
        Seen seen;
        ASSERT_TRUE(Run(dialog, [&](SheetUser&, HWND window) {
            const Controls controls = ControlsOf(window);
            seen.title = TextOf(window);
            seen.path = TextOf(controls.path);
            seen.label = TextOf(controls.usingLabel);
            seen.columns = Columns(controls.list);
            seen.rows = ListRows(controls.list);
            seen.convertEnabled = ::IsWindowEnabled(::GetDlgItem(window, EntryDialog::ConvertButtonId)) != FALSE;
        })) << c.name;
        EXPECT_EQ(1, asked) << c.name;
        EXPECT_EQ(Text::Title.GetString(), seen.title) << c.name;
        EXPECT_EQ("C:\\charts\\song.bms", seen.path) << c.name;
        EXPECT_EQ(c.label, seen.label) << c.name;
        // Both cases expect the same columns: name at 120 pixels and value at 200.
        EXPECT_EQ((std::vector<std::string>{Text::ColumnName.GetString() + "/120", Text::ColumnValue.GetString() + "/200"}),
                  seen.columns)
            << c.name;
        EXPECT_EQ(c.rows, seen.rows) << c.name;
        EXPECT_TRUE(seen.convertEnabled) << c.name;
    }
}

TEST_F(EntryDialogTest, UseCommonAsksOnlyWhenTheEntryHasItsOwnSet)
{
    struct Case {
        const char* name;
        bool individual;
        int answer; // 0: no question expected
        bool individualAfter;
    };
    // A question comes only for an entry with its own set; No keeps that set, Yes removes it.
    const Case cases[] = {
        {"no own set: no question", false, 0, false},
        {"own set, No keeps it", true, IDNO, true},
        {"own set, Yes drops it", true, IDYES, false},
    };
    for (const Case& c : cases) {
        Entry entry("C:\\charts\\song.bms");
        if (c.individual) {
            entry.SetIndividualParameter(ConvertParameter());
        }
        const ConvertParameter common = Common();
        EntryDialog dialog(entry, common, nullptr);
        std::optional<Box> box;
        std::string label;
        Run(dialog, [&](SheetUser& user, HWND window) {
            Press(window, EntryDialog::UseCommonButtonId);
            // An expected box is waited for up to 5 s and answered with the case's answer;
            // otherwise a 1 s wait with IDOK must find nothing.
            box = user.TakeBox(c.answer ? 5000 : 1000, c.answer ? c.answer : IDOK);
            // The label is read after the answer, so it shows the set the dialog switched to.
            label = TextOf(ControlsOf(window).usingLabel);
        });
        // A box must appear exactly when the case expects a question.
        EXPECT_EQ(c.answer != 0, box.has_value()) << c.name;
        if (box) {
            EXPECT_EQ(Text::MBUseCommonCaption.GetString(), box->caption) << c.name;
            EXPECT_EQ(Text::MBUseCommonMessage.GetString(), box->text) << c.name;
        }
        EXPECT_EQ(c.individualAfter, entry.HasIndividualParameter()) << c.name;
        EXPECT_EQ(c.individualAfter ? Text::UsingParameterLabelIndividual.GetString()
                                    : Text::UsingParameterLabelCommon.GetString(),
                  label)
            << c.name;
    }
}

TEST_F(EntryDialogTest, UseIndividualStartsFromTheAnswerAndEditsTheSetInTheSheet)
{
    struct Case {
        const char* name;
        bool individualBefore;
        int answer;      // 0: no question expected
        bool confirm;    // OK in the sheet after typing a name
        std::optional<std::string> nameShown; // in the sheet; none: no sheet
        std::optional<std::string> nameAfter; // none: no own set afterwards
    };
    // Cancel leaves no set and opens no sheet; No starts from defaults (empty name) and keeps them
    // even when the sheet is cancelled; Yes copies the common set; an existing set opens without a
    // question and OK applies the typed name.
    const Case cases[] = {
        {"Cancel: nothing", false, IDCANCEL, false, std::nullopt, std::nullopt},
        {"No: defaults, sheet cancelled, set kept", false, IDNO, false, std::string(""), std::string("")},
        {"Yes: copy of the common set", false, IDYES, false, std::string("common set"), std::string("common set")},
        {"own set: no question, OK applies", true, 0, true, std::string("own set"), std::string("typed")},
    };
    for (const Case& c : cases) {
        Entry entry("C:\\charts\\song.bms");
        if (c.individualBefore) {
            ConvertParameter own;
            own.name = "own set";
            entry.SetIndividualParameter(own);
        }
        const ConvertParameter common = Common();
        EntryDialog dialog(entry, common, nullptr);
        std::optional<Box> box;
        std::optional<std::string> nameShown;
        std::string label;
        Run(dialog, [&](SheetUser& user, HWND window) {
            Press(window, EntryDialog::UseIndividualButtonId);
            box = user.TakeBox(c.answer ? 5000 : 1000, c.answer ? c.answer : IDOK);
            // A sheet is waited for up to 10 s when expected and 1 s otherwise, so an unexpected
            // sheet still shows up in nameShown.
            if (user.Open(c.nameShown ? 10000 : 1000)) {
                // The name field is read at the same place Type later writes to.
                nameShown = user.Read(0, "Edit", 120, 72);
                if (c.confirm) {
                    user.Type(0, 120, 72, "typed");
                }
                user.Press(c.confirm ? PSBTN_OK : PSBTN_CANCEL);
                // Waiting until the sheet is gone, plus the pause below, lets the dialog update
                // its label before it is read.
                SheetUser::WaitGone(user.GetSheet());
            }
            ::Sleep(100);
            label = TextOf(ControlsOf(window).usingLabel);
        });
        EXPECT_EQ(c.answer != 0, box.has_value()) << c.name;
        if (box) {
            EXPECT_EQ(Text::MBUseIndividualCaption.GetString(), box->caption) << c.name;
            EXPECT_EQ(Text::MBUseIndividualMessage.GetString(), box->text) << c.name;
        }
        EXPECT_EQ(c.nameShown, nameShown) << c.name;
        // An assertion, not an expectation, because the name check below dereferences the entry's
        // set.
        ASSERT_EQ(c.nameAfter.has_value(), entry.HasIndividualParameter()) << c.name;
        if (c.nameAfter) {
            EXPECT_EQ(*c.nameAfter, entry.GetIndividualParameter()->name) << c.name;
        }
        EXPECT_EQ(c.nameAfter ? Text::UsingParameterLabelIndividual.GetString()
                              : Text::UsingParameterLabelCommon.GetString(),
                  label)
            << c.name;
    }
}

TEST_F(EntryDialogTest, ResizingLaysTheControlsOutAndKeepsTheMinimumSize)
{
    Entry entry(LongPath);
    const ConvertParameter common = Common();
    EntryDialog dialog(entry, common, nullptr);
    RECT client{};
    RECT list{};
    RECT path{};
    RECT individual{};
    RECT clientAfter{};
    RECT listAfter{};
    RECT sized{0, 0, 100, 100};
    std::string pathShown;
    // The action records the layout at the initial size, measures how the path label draws, then
    // checks the minimum size and the layout after a resize to 600 by 500.
    Run(dialog, [&](SheetUser&, HWND window) {
        const Controls controls = ControlsOf(window);
        ::GetClientRect(window, &client);
        list = ClientRectOf(controls.list, window);
        path = ClientRectOf(controls.path, window);
        individual = ClientRectOf(::GetDlgItem(window, EntryDialog::UseIndividualButtonId), window);
        // What the label draws: the middle of the path gives way to an ellipsis.
        char drawn[512] = {};
        HDC dc = ::GetDC(controls.path);
        // The label's own font is selected so the measured text matches what the label draws.
        HGDIOBJ font = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(controls.path, WM_GETFONT, 0, 0)));
        // Only the width matters: DT_SINGLELINE with DT_PATH_ELLIPSIS shortens the text to fit 324
        // pixels.
        RECT box{0, 0, path.right - path.left, 18};
        // A writable copy is needed because DT_MODIFYSTRING writes the shortened text back into
        // the buffer.
        lstrcpynA(drawn, LongPath, sizeof(drawn));
        ::DrawTextA(dc, drawn, -1, &box, DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_SINGLELINE | DT_CALCRECT);
        ::SelectObject(dc, font);
        ::ReleaseDC(controls.path, dc);
        pathShown = drawn;
        ::SendMessageA(window, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&sized));
        ::SetWindowPos(window, nullptr, 0, 0, 600, 500, SWP_NOMOVE | SWP_NOZORDER);
        ::Sleep(100);
        ::GetClientRect(window, &clientAfter);
        listAfter = ClientRectOf(controls.list, window);
    });
    // The client area starts at 340 by 400; the list keeps a 4-pixel margin on each side and the
    // bottom and starts 116 pixels down, so it spans 4 to 336 and 116 to 396.
    EXPECT_EQ(340, client.right);
    EXPECT_EQ(400, client.bottom);
    EXPECT_EQ(336, list.right);
    EXPECT_EQ(4, list.left);
    EXPECT_EQ(116, list.top);
    EXPECT_EQ(396, list.bottom);
    EXPECT_EQ(324, path.right - path.left);
    // The layout's places are the least: the buttons grow to their texts, the second one
    // moving along, within the client area.
    EXPECT_LE(170 + 8, individual.left);
    EXPECT_LE(170 - 24, individual.right - individual.left);
    EXPECT_GE(client.right, individual.right);
    EXPECT_NE(std::string::npos, pathShown.find("...")) << pathShown;
    // The 100 by 100 rect sent with WM_SIZING is grown in place to the dialog's minimum size.
    EXPECT_EQ(EntryDialog::MinimumWidth, sized.right - sized.left);
    EXPECT_EQ(EntryDialog::MinimumHeight, sized.bottom - sized.top);
    // After resizing, the list keeps the same margins: width is client width minus 8, height is
    // client height minus 120 (116 above, 4 below).
    EXPECT_EQ(clientAfter.right - 8, listAfter.right - listAfter.left);
    EXPECT_EQ(clientAfter.bottom - 120, listAfter.bottom - listAfter.top);
}

TEST_F(EntryDialogTest, ListsTheRowsThatTheSampleScriptsGiveTheEntry)
{
    VELKARO::Mainstay::SquirrelVM vm(nullptr);
    vm.Initialize();
    const std::string folder = VyPath::GetExecutingDirectory() + "\\";
    Entry entry(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/demo.bms");
    try {
        // The VM loads the base script, sets itself up, loads the class script and pushes a script
        // object for the entry, so that the provider can ask the VM for that entry's rows.
        vm.DoFile(folder + VELKARO::Mainstay::SquirrelVM::BaseScriptName, false);
        vm.InitializeForMainstay();
        vm.DoFile(folder + VELKARO::Mainstay::SquirrelVM::ClassScriptName, false);
        vm.CallEntryConstructorAndPushIt(&entry);
    } catch (const VySquirrel::Exception& e) {
        FAIL() << e.GetMessage();
    }
    const ConvertParameter common = Common();
    EntryDialog dialog(entry, common, [&] { return vm.GetEntryDialogListItems(&entry); });
    Rows rows;
    Run(dialog, [&](SheetUser&, HWND window) {
        rows = ListRows(ControlsOf(window).list);
        VyScreenshot::SaveWindow(window, std::string(VY_TEST_BINARY_DIR) + "/entry_dialog.png");
    });
    // The object count comes from the parsed chart rather than a fixed number.
    EXPECT_EQ((Rows{{"Title", "Demo chart"},
                    {"Artist", "velkaro"},
                    {"Genre", "DEMO"},
                    {"BPM", "130"},
                    {"Level", "1"},
                    {"Objects", std::to_string(entry.GetBmsData()->GetObjectCount())}}),
              rows);
}

TEST_F(EntryDialogTest, ConvertRunsTheEntryWithTheSetInUse)
{
    struct Case {
        const char* name;
        // The own set turns on a log and leaves Ogg off, while the common set turns Ogg on, so the
        // output file and the log show which set ran.
        bool individual; // the own set writes a log, the common one Ogg Vorbis
        const char* written;
        bool logWritten;
    };
    const Case cases[] = {
        {"own set", true, "demo.wav", true},
        {"common set", false, "demo.ogg", false},
    };
    for (const Case& c : cases) {
        // A fresh folder per case keeps the outputs out of the sample tree and apart from each
        // other.
        const std::string folder = VyTest::MakeTempDirectory(std::string("entry-convert-") + (c.individual ? "own" : "common"));
        const std::string source = std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/";
        for (const char* name : {"demo.bms", "kick.wav", "snare.wav", "hat.wav", "bass_c.wav", "bass_g.wav",
                                 "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"}) {
            std::string bytes;
            if (FILE* file = std::fopen((source + name).c_str(), "rb")) {
                char buffer[65536];
                for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
                    bytes.append(buffer, read);
                }
                std::fclose(file);
            }
            // A missing or unreadable sample reads as empty and stops the case here.
            ASSERT_FALSE(bytes.empty()) << name;
            VyTest::WriteBytes(folder + "\\" + name, bytes);
        }
        Entry entry(folder + "\\demo.bms");
        ConvertParameter common = Common();
        common.output_as_ogg = true;
        if (c.individual) {
            ConvertParameter own;
            own.output_log = true;
            own.log_file_path = folder + "\\conversion.log";
            entry.SetIndividualParameter(own);
        }
        EntryDialog dialog(entry, common, nullptr);
        bool finished = false;
        Run(dialog, [&](SheetUser& user, HWND window) {
            Press(window, EntryDialog::ConvertButtonId);
            const std::string title = VELKARO::StringTable::Convert::Title.GetString();
            // The conversion window is told apart from the entry dialog by its title and handle.
            HWND conversion = WaitForDialog(user.GetThread(), [&](HWND w) { return w != window && TextOf(w) == title; });
            if (!conversion) {
                return;
            }
            // The dialog ignores a close until its conversion has ended, and the abort button can
            // read as disabled before that (seen under load): the close is repeated until the
            // dialog has gone, which it does only once the conversion has ended.
            for (int i = 0; i < 600 && ::IsWindow(conversion); ++i) {
                ::PostMessageA(conversion, WM_CLOSE, 0, 0);
                ::Sleep(100);
            }
            // True only when the conversion window closed within the 600 tries of 100 ms, about a
            // minute.
            finished = !::IsWindow(conversion);
        });
        EXPECT_TRUE(finished) << c.name;
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA((folder + "\\" + c.written).c_str())) << c.name;
        EXPECT_EQ(c.logWritten,
                  ::GetFileAttributesA((folder + "\\conversion.log").c_str()) != INVALID_FILE_ATTRIBUTES)
            << c.name;
    }
}

TEST(EntryDialogParameter, AConversionTakesTheEntrysOwnSetOrTheCommonOneWithItsPath)
{
    const ConvertParameter common = Common();
    Entry entry("C:\\charts\\song.bms");
    {
        EntryDialog dialog(entry, common, nullptr);
        const ConvertParameter used = dialog.MakeConversionParameter();
        // With no own set, the result is the common set with the entry's path filled in.
        EXPECT_EQ("common set", used.name);
        EXPECT_EQ("C:\\charts\\song.bms", used.input_file_path);
    }
    ConvertParameter own;
    own.name = "own set";
    own.input_file_path = "C:\\elsewhere.bms";
    entry.SetIndividualParameter(own);
    EntryDialog dialog(entry, common, nullptr);
    const ConvertParameter used = dialog.MakeConversionParameter();
    EXPECT_EQ("own set", used.name);
    // The entry's path wins even over the path stored in its own set.
    EXPECT_EQ("C:\\charts\\song.bms", used.input_file_path);
}

// Keys from the display's own keyboard.
class EntryDialogRealInputTest : public EntryDialogTest {};

TEST_F(EntryDialogRealInputTest, EscapeClosesTheDialog)
{
    Entry entry("C:\\charts\\song.bms");
    const ConvertParameter common = Common();
    EntryDialog dialog(entry, common, [] { return Rows(); });
    bool closed = false;
    ASSERT_TRUE(Run(dialog, [&](SheetUser&, HWND window) {
        VyTest::PressKey(VK_ESCAPE);
        // Up to 3 s for the key to close the window; Run reports a found dialog either way, so
        // closed is what shows the key worked.
        closed = VyTest::WaitUntil([window] { return !::IsWindow(window); }, 3000);
    }));
    EXPECT_TRUE(closed);
}

} // namespace
