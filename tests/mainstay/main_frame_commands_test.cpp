// The main window's commands that open other windows: the parameter sheet over the common set
// and over an entry's own set, and the entry dialog of the selected entry.
#include "mainstay/main_frame_test_support.h"
#include "dialogs/parameter_sheet_user.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_thread.h"

#include "common/utility.h"
#include "common_script/version_dialog.h"
#include "dialogs/entry.h"
#include "mainstay/multiple_conversion_dialog.h"
#include "mainstay/settings_property_sheet.h"

#include <algorithm>
#include <optional>

namespace {

using VyWindowTest::SheetUser;
namespace Command = VELKARO::Mainstay::Command;
namespace MainText = VELKARO::StringTable::Main;

const int OutputPage = 1;
// The output-as-Ogg check box of the output page.
const POINT OggCheck{4, 12};

class MainWindowCommands : public MainFrameTest::MainWindowTest {
protected:
    // Sends the command while a user at the screen acts on what it opens; whatever is left open
    // is cancelled once the action is over.
    void RunWith(int command, const std::function<void(SheetUser& user)>& act)
    {
        std::atomic<bool> returned{false};
        SheetUser user(::GetCurrentThreadId());
        VyFunctionThread driver([&] {
            act(user);
            user.CloseEverything(returned);
        });
        driver.Start();
        Command(command);
        returned = true;
        driver.Wait();
    }

    // The demo charts and their key sounds in the test's folder: the sample scripts write each
    // wave beside its chart.
    void CopyDemo()
    {
        // As a drive path: a file dialog of an earlier test may have moved the current drive.
        const std::string demo = VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo");
        WIN32_FIND_DATAA found{};
        HANDLE search = ::FindFirstFileA((demo + "\\*").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ::CopyFileA((demo + "\\" + found.cFileName).c_str(), (folder + "\\" + found.cFileName).c_str(),
                            FALSE);
            }
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }

    // Checks output-as-Ogg on the sheet that came up and confirms it.
    static void ChooseOgg(SheetUser& user, bool& opened)
    {
        opened = user.Open();
        if (opened && user.Show(OutputPage)) {
            user.Click(OutputPage, OggCheck.x, OggCheck.y);
            user.Press(PSBTN_OK);
            SheetUser::WaitGone(user.GetSheet());
        }
    }

    // Picks the Japanese library on the settings sheet that came up, sets it, and presses OK or
    // Cancel; false when no sheet came.
    static bool ChooseJapanese(SheetUser& user, bool confirm)
    {
        namespace Text = VELKARO::StringTable::SettingsPropertySheet;
        HWND sheet = VyWindowTest::WaitForDialog(
            user.GetThread(), [&](HWND w) { return VyWindowTest::TextOf(w) == Text::Title.GetString(); });
        if (!sheet) {
            return false;
        }
        ::Sleep(300);
        HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND list = ::FindWindowExA(page, nullptr, "ListBox", nullptr);
        const LRESULT row = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("japanese.dll"));
        ::SendMessageA(list, LB_SETCURSEL, row, 0);
        const int set = VELKARO::Mainstay::SettingsPropertySheet::SetLanguageButtonId;
        ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(set, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(page, set)));
        ::PostMessageA(sheet, PSM_PRESSBUTTON, confirm ? PSBTN_OK : PSBTN_CANCEL, 0);
        SheetUser::WaitGone(sheet);
        return true;
    }
};

TEST_F(MainWindowCommands, TheCommonParameterSheetEditsTheCommonSet)
{
    Open();
    bool opened = false;
    RunWith(Command::EditCommonParameter, [&](SheetUser& user) { ChooseOgg(user, opened); });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(frame->GetCommonParameter().output_as_ogg);
}

TEST_F(MainWindowCommands, AnEntryGetsItsOwnSetAfterTheQuestion)
{
    struct Case {
        const char* name;
        int answer;
        bool commonOgg;
        bool hasOwn;
        bool ownOgg;
    };
    // No starts from the defaults, Yes from the common set; both then open the sheet, whose
    // OK turns Ogg on in the entry's set. Cancel leaves the entry as it was.
    const Case cases[] = {
        {"cancel", IDCANCEL, true, false, false},
        {"no: defaults", IDNO, true, true, true},
        {"yes: the common set", IDYES, false, true, true},
    };
    for (const Case& c : cases) {
        Open();
        frame->GetCommonParameter().output_as_ogg = c.commonOgg;
        frame->GetCommonParameter().volume = 55;
        frame->AddEntry(WriteChart("own.bms", "Own", "Set"));
        frame->GetList().GetItem(0).SetSelected(true);
        bool opened = false;
        std::optional<VyWindowTest::Box> question;
        RunWith(Command::EditIndividualParameter, [&](SheetUser& user) {
            question = user.TakeBox(5000, c.answer);
            if (c.answer != IDCANCEL) {
                ChooseOgg(user, opened);
            }
        });
        ASSERT_TRUE(question.has_value()) << c.name;
        EXPECT_EQ(question->text, MainText::MBEditIndividualParameterCopyCautionMessage.GetString()) << c.name;
        const VELKARO::Mainstay::Entry& entry = *frame->GetEntries()[0];
        ASSERT_EQ(entry.HasIndividualParameter(), c.hasOwn) << c.name;
        if (c.hasOwn) {
            EXPECT_TRUE(opened) << c.name;
            EXPECT_EQ(entry.GetIndividualParameter()->output_as_ogg, c.ownOgg) << c.name;
            EXPECT_EQ(entry.GetIndividualParameter()->volume, c.answer == IDYES ? 55 : 100) << c.name;
        }
        Destroy();
    }
}

TEST_F(MainWindowCommands, ThePropertiesCommandShowsTheSelectedEntrysRows)
{
    Open();
    frame->AddEntry(WriteChart("first.bms", "First", "One"));
    frame->AddEntry(WriteChart("second.bms", "Second", "Two"));
    frame->GetList().GetItem(1).SetSelected(true);
    std::vector<std::string> labels;
    int rows = -1;
    RunWith(Command::ShowPropertyOfEntry, [&](SheetUser& user) {
        const std::string title = VELKARO::StringTable::Entry::Title.GetString();
        HWND dialog = VyWindowTest::WaitForDialog(user.GetThread(),
                                                  [&](HWND w) { return VyWindowTest::TextOf(w) == title; });
        if (!dialog) {
            return;
        }
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            labels.push_back(VyWindowTest::TextOf(child));
            if (VyTest::ClassOf(child) == "SysListView32") {
                rows = static_cast<int>(::SendMessageA(child, LVM_GETITEMCOUNT, 0, 0));
            }
        }
        ::PostMessageA(dialog, WM_CLOSE, 0, 0);
    });
    EXPECT_NE(std::find(labels.begin(), labels.end(), folder + "\\second.bms"), labels.end());
    EXPECT_GT(rows, 0);
}

TEST_F(MainWindowCommands, BmsonToBmsReportsEveryFailureOfReadingTheFile)
{
    namespace Text = VELKARO::StringTable::Main;
    struct Case {
        const char* name;
        std::string content;
        bool removeBeforeReading;
    };
    // A faulty document is a product exception; a file that cannot be opened is the chart
    // library's own, which must be reported as well instead of ending the program.
    const Case cases[] = {
        {"not JSON", "this is no bmson", false},
        {"gone before reading", "{}", true},
    };
    Open();
    for (const Case& c : cases) {
        const std::string path = folder + "\\song.bmson";
        VyTest::WriteBytes(path, c.content);
        std::optional<VyWindowTest::Box> question;
        std::optional<VyWindowTest::Box> failure;
        RunWith(Command::BmsonToBms, [&](SheetUser& user) {
            if (!user.PickFile(path)) {
                return;
            }
            HWND box = VyWindowTest::WaitForDialog(user.GetThread(), &VyWindowTest::IsMessageBox);
            if (!box) {
                return;
            }
            question = VyWindowTest::Box{VyWindowTest::TextOf(box), VyWindowTest::TextOf(::GetDlgItem(box, 0xFFFF))};
            if (c.removeBeforeReading) {
                ::DeleteFileA(path.c_str());
            }
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            SheetUser::WaitGone(box);
            failure = user.TakeBox();
        });
        ASSERT_TRUE(question.has_value()) << c.name;
        EXPECT_EQ(question->caption, Text::MBBmsonToBmsConfirmCaption.GetString()) << c.name;
        EXPECT_NE(question->text.find(path), std::string::npos) << c.name << ": " << question->text;
        EXPECT_NE(question->text.find(folder + "\\song_bms"), std::string::npos) << c.name;
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->caption, Text::Unnamed40725.GetString()) << c.name;
        EXPECT_TRUE(::IsWindow(frame->GetHandle())) << c.name;
    }
}

TEST_F(MainWindowCommands, BmsonToBmsEndsWithTheOutputFolderInItsInformationBox)
{
    const std::string path = folder + "\\demo.bmson";
    ::CopyFileA((VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo") + "\\demo.bmson").c_str(),
                path.c_str(), FALSE);
    for (const char* name : {"kick.wav", "snare.wav", "hat.wav", "bass_c.wav", "bass_g.wav", "lead_c.wav",
                             "lead_e.wav", "lead_g.wav", "pad.wav"}) {
        ::CopyFileA((VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo") + "\\" + name).c_str(),
                    (folder + "\\" + name).c_str(), FALSE);
    }
    Open();
    namespace Text = VELKARO::StringTable::Main;
    std::optional<VyWindowTest::Box> done;
    RunWith(Command::BmsonToBms, [&](SheetUser& user) {
        if (!user.PickFile(path)) {
            return;
        }
        HWND question = VyWindowTest::WaitForDialog(user.GetThread(), &VyWindowTest::IsMessageBox);
        if (!question) {
            return;
        }
        ::PostMessageA(question, WM_COMMAND, IDOK, 0);
        SheetUser::WaitGone(question);
        HWND box = VyWindowTest::WaitForDialog(user.GetThread(), &VyWindowTest::IsMessageBox, 60000);
        if (!box) {
            return;
        }
        done = VyWindowTest::Box{VyWindowTest::TextOf(box), VyWindowTest::TextOf(::GetDlgItem(box, 0xFFFF))};
        // The information icon, not the error icon of a failure with the same caption.
        HICON shown = nullptr;
        for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                shown = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
            }
        }
        EXPECT_EQ(shown, ::LoadIconA(nullptr, IDI_INFORMATION));
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        SheetUser::WaitGone(box);
    });
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->caption, Text::MBBmsonToBmsCompletedCaption.GetString());
    const std::string format = Text::MBBmsonToBmsCompletedMessage.GetString();
    EXPECT_EQ(done->text, format.substr(0, format.find("%s")) + folder + "\\demo_bms");
    EXPECT_FALSE(VyTest::ReadBytesIfAny(folder + "\\demo_bms\\demo.bms").empty());
}

// The failure box names its reason whole, however long the message that the reason carries.
TEST_F(MainWindowCommands, ABmsonFailureBoxShowsTheWholeReason)
{
    const std::string name = "../" + std::string(1100, 'n') + ".wav";
    const std::string path = folder + "\\long.bmson";
    VyTest::WriteBytes(path, R"({"version": "1.0.0", "info": {"title": "t", "artist": "a", "genre": "g",)"
                             R"( "chart_name": "c", "level": 1, "init_bpm": 120},)"
                             R"( "sound_channels": [{"name": ")" + name + R"(", "notes": []}]})");
    Open();
    std::optional<VyWindowTest::Box> failure;
    RunWith(Command::BmsonToBms, [&](SheetUser& user) {
        if (!user.PickFile(path)) {
            return;
        }
        HWND question = VyWindowTest::WaitForDialog(user.GetThread(), &VyWindowTest::IsMessageBox);
        if (!question) {
            return;
        }
        ::PostMessageA(question, WM_COMMAND, IDOK, 0);
        SheetUser::WaitGone(question);
        failure = user.TakeBox();
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->caption, VELKARO::StringTable::Main::Unnamed40725.GetString());
    // The reason is a message of a full formatting buffer; the box adds its own words to it.
    EXPECT_GT(failure->text.size(), VELKARO::Utility::FormatLimit) << failure->text.size();
    EXPECT_NE(failure->text.find("../" + std::string(900, 'n')), std::string::npos);
}

TEST_F(MainWindowCommands, AScriptToolRunsWithTheOutputWindowShown)
{
    const std::string tools = scripts + "\\script_tools";
    ::CreateDirectoryA(tools.c_str(), nullptr);
    VyTest::WriteBytes(tools + "\\hello.nut", "print(\"hello from the tool\\n\");\n");
    Open();
    bool picked = false;
    RunWith(Command::ScriptTools, [&](SheetUser& user) { picked = user.PickFile(tools + "\\hello.nut"); });
    EXPECT_TRUE(picked);
    EXPECT_TRUE(frame->GetOutputDialog().IsVisible());
    EXPECT_NE(frame->GetOutputDialog().GetText().find("hello from the tool"), std::string::npos);
}

// Only a confirmed choice changes the name, which is written whether the sheet was confirmed or
// cancelled (then as it was); a write that fails is reported, and the program goes on.
TEST_F(MainWindowCommands, TheSettingsSheetWritesTheNameAfterOkOrCancelAndReportsAFailedWrite)
{
    namespace Text = VELKARO::StringTable::SettingsPropertySheet;
    struct Case {
        const char* name;
        bool confirm;
        bool iniIsAFolder;
        std::string written;
        bool reported;
    };
    const Case cases[] = {
        {"cancel", false, false, "Language=\r\n", false},
        {"cancel, the ini cannot be written", false, true, "", true},
        {"OK", true, false, "Language=japanese.dll\r\n", false},
        {"OK, the ini cannot be written", true, true, "", true},
    };
    for (const Case& c : cases) {
        const std::string target = c.iniIsAFolder ? folder + "\\ini-folder" : ini;
        ::CreateDirectoryA((folder + "\\ini-folder").c_str(), nullptr);
        ::DeleteFileA(ini.c_str());
        VELKARO::SetSettingsFilePath(target);
        Open();
        std::optional<VyWindowTest::Box> box;
        RunWith(Command::Settings, [&](SheetUser& user) {
            if (ChooseJapanese(user, c.confirm)) {
                box = user.TakeBox(1500);
            }
        });
        EXPECT_EQ(box.has_value(), c.reported) << c.name;
        const std::string saved = VyTest::ReadBytesIfAny(ini);
        if (c.written.empty()) {
            EXPECT_EQ(saved.find("Language="), std::string::npos) << c.name << ": " << saved;
        } else {
            EXPECT_NE(saved.find(c.written), std::string::npos) << c.name << ": " << saved;
        }
        EXPECT_EQ(frame->GetLanguage(), c.confirm ? "japanese.dll" : "") << c.name;
        Destroy();
        VELKARO::SetSettingsFilePath(ini);
    }
}

// The language choice lives in the key Language of the section Settings, which the program's
// start reads: what the sheet writes there a plain profile reader finds, and a window opened
// afterwards shows; the same name under another section or key is no choice.
TEST_F(MainWindowCommands, TheLanguageChoiceIsTheLanguageKeyOfTheSettingsSection)
{
    Open();
    bool chosen = false;
    RunWith(Command::Settings, [&](SheetUser& user) { chosen = ChooseJapanese(user, true); });
    ASSERT_TRUE(chosen);
    char written[MAX_PATH] = {};
    ::GetPrivateProfileStringA("Settings", "Language", "(none)", written, sizeof(written), ini.c_str());
    EXPECT_EQ(std::string(written), "japanese.dll");
    Destroy();
    Open();
    EXPECT_EQ(frame->GetLanguage(), "japanese.dll");
    Destroy();

    struct Case {
        const char* content;
        const char* language;
    };
    for (const Case& c : {Case{"[Settings]\r\nLanguage=english.dll\r\n", "english.dll"},
                          Case{"[VELKARO]\r\nLanguage=english.dll\r\n", ""},
                          Case{"[Settings]\r\nLanguages=english.dll\r\n", ""}}) {
        VyTest::WriteBytes(ini, c.content);
        Open();
        EXPECT_EQ(frame->GetLanguage(), c.language) << c.content;
        Destroy();
    }
}

TEST_F(MainWindowCommands, ConvertingTheSelectedEntryWritesItsWave)
{
    CopyDemo();
    const std::string wave = folder + "\\demo.wav";
    ::DeleteFileA(wave.c_str());
    Open();
    frame->AddEntry(folder + "\\demo.bms");
    frame->GetList().GetItem(0).SetSelected(true);
    bool shown = false;
    std::atomic<bool> returned{false};
    VyFunctionThread driver([&] {
        const DWORD thread = ::GetWindowThreadProcessId(frame->GetHandle(), nullptr);
        HWND dialog = VyWindowTest::WaitForDialog(thread, [](HWND w) { return !VyWindowTest::IsMessageBox(w); });
        shown = dialog != nullptr;
        for (int i = 0; i < 1200 && ::GetFileAttributesA(wave.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
            ::Sleep(50);
        }
        if (dialog) {
            VyScreenshot::SaveWindow(dialog, std::string(VY_TEST_BINARY_DIR) + "/main_window_conversion.png");
        }
        // The dialog refuses to close while the conversion runs.
        for (int i = 0; i < 600 && !returned; ++i) {
            if (HWND box = VyWindowTest::FindDialog(thread, &VyWindowTest::IsMessageBox)) {
                ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            } else if (dialog) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
            ::Sleep(100);
        }
    });
    driver.Start();
    Command(Command::ConvertOne);
    returned = true;
    driver.Wait();
    EXPECT_TRUE(shown);
    EXPECT_GT(VyTest::ReadBytesIfAny(wave).size(), 44u);
    EXPECT_EQ(frame->GetEntries().size(), 1u);
}

TEST_F(MainWindowCommands, ConvertAllConvertsEveryEntryAndTheMainWindowComesBack)
{
    CopyDemo();
    Open();
    frame->AddEntry(folder + "\\demo.bms");
    frame->AddEntry(folder + "\\demo.bmson");
    MainFrameTest::BoxAnswerer boxes(::GetCurrentThreadId());
    Command(Command::ConvertAll);
    EXPECT_FALSE(frame->IsVisible());
    const DWORD thread = ::GetCurrentThreadId();
    const std::string title = VELKARO::StringTable::Multiple::Title.GetString();
    HWND batch = VyWindowTest::FindDialog(thread, [&](HWND w) { return VyWindowTest::TextOf(w) == title; });
    ASSERT_TRUE(batch);
    VyScreenshot::SaveWindow(batch, std::string(VY_TEST_BINARY_DIR) + "/main_window_batch.png");
    HWND results = ::GetDlgItem(batch, VELKARO::Mainstay::MultipleConvertDialog::ResultListId);
    ASSERT_EQ(::SendMessageA(results, LVM_GETITEMCOUNT, 0, 0), 2);
    for (int row = 0; row < 2; ++row) {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = 1;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        ::SendMessageA(results, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(std::string(text), "Success") << row;
    }
    EXPECT_GT(VyTest::ReadBytesIfAny(folder + "\\demo.wav").size(), 44u);
    EXPECT_TRUE(boxes.Texts().empty());
    ::SendMessageA(batch, WM_CLOSE, 0, 0);
    VyForm::PumpMessages();
    EXPECT_TRUE(frame->IsVisible());
}

// Every visible batch dialog of this thread.
std::vector<HWND> BatchDialogs()
{
    const std::string title = VELKARO::StringTable::Multiple::Title.GetString();
    std::vector<HWND> found;
    for (HWND window : VyTest::VisibleWindowsOf(::GetCurrentProcessId(), &VyTest::IsVisibleDialog)) {
        if (VyWindowTest::TextOf(window) == title) {
            found.push_back(window);
        }
    }
    return found;
}

TEST_F(MainWindowCommands, ConvertAllWithAnEmptyListDoesNothing)
{
    Open();
    MainFrameTest::BoxAnswerer boxes(::GetCurrentThreadId());
    Command(Command::ConvertAll);
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_TRUE(BatchDialogs().empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

// A second batch, started once the user has closed the first, takes its place with the rows of
// the list as it is then.
TEST_F(MainWindowCommands, ASecondBatchReplacesTheFirst)
{
    CopyDemo();
    Open();
    frame->AddEntry(folder + "\\demo.bms");
    MainFrameTest::BoxAnswerer boxes(::GetCurrentThreadId());
    Command(Command::ConvertAll);
    const std::vector<HWND> first = BatchDialogs();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(::SendMessageA(::GetDlgItem(first[0], VELKARO::Mainstay::MultipleConvertDialog::ResultListId),
                             LVM_GETITEMCOUNT, 0, 0),
              1);
    ::SendMessageA(first[0], WM_CLOSE, 0, 0);
    VyForm::PumpMessages();
    ASSERT_TRUE(frame->IsVisible());
    frame->AddEntry(folder + "\\demo.bmson");
    Command(Command::ConvertAll);
    const std::vector<HWND> second = BatchDialogs();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(::IsWindow(first[0]));
    HWND results = ::GetDlgItem(second[0], VELKARO::Mainstay::MultipleConvertDialog::ResultListId);
    ASSERT_EQ(::SendMessageA(results, LVM_GETITEMCOUNT, 0, 0), 2);
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = 1;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(results, LVM_GETITEMTEXTA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::string(text), "Success");
    EXPECT_FALSE(frame->IsVisible());
    EXPECT_TRUE(boxes.Texts().empty());
    // The second batch's close brings the window back as the first one's did.
    ::SendMessageA(second[0], WM_CLOSE, 0, 0);
    VyForm::PumpMessages();
    EXPECT_TRUE(frame->IsVisible());
    EXPECT_TRUE(BatchDialogs().empty());
}

// A close that another program or the session's end posts to the main window while one entry or
// all of them convert would destroy the conversion's windows under it: it is refused, the
// conversion ends as it would have, and a close afterwards goes through.
TEST_F(MainWindowCommands, AClosePostedWhileAConversionRunsIsRefused)
{
    struct Case {
        const char* name;
        int command;
    };
    const Case cases[] = {{"one entry", Command::ConvertOne}, {"all entries", Command::ConvertAll}};
    CopyDemo();
    const std::string script = folder + "\\slow.nut";
    // Mixing holds the conversion long enough for the close to come while it runs.
    VyTest::WriteBytes(script, "Main.callback_table.before_mixin_waves = function(converter) {\n"
                               "    local start = clock(); while (clock() - start < 1.5) {}\n"
                               "};\n");
    const std::string wave = folder + "\\demo.wav";
    const std::string title = VELKARO::StringTable::Convert::Title.GetString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(wave.c_str());
        Open();
        frame->GetCommonParameter().use_script_file = true;
        frame->GetCommonParameter().script_file_path = script;
        frame->AddEntry(folder + "\\demo.bms");
        frame->GetList().GetItem(0).SetSelected(true);
        const HWND window = frame->GetHandle();
        const DWORD thread = ::GetCurrentThreadId();
        bool mainAfterClose = false, dialogAfterClose = false;
        std::vector<std::string> boxes;
        std::atomic<bool> returned{false};
        VyFunctionThread user([&] {
            HWND dialog = VyTest::WaitForThreadDialog(
                thread, [&](HWND w) { return VyTest::TextOf(w) == title; }, 20000);
            if (dialog) {
                ::Sleep(300);
            }
            ::PostMessageA(window, WM_CLOSE, 0, 0);
            ::Sleep(500);
            mainAfterClose = ::IsWindow(window) != FALSE;
            dialogAfterClose = dialog && ::IsWindow(dialog);
            // The conversion dialog refuses to close until its conversion is over; a batch's
            // dialogs close by themselves. A box of any thread is answered (the worker's too).
            for (int i = 0; i < 600 && !returned; ++i) {
                if (HWND box = VyTest::FindVisibleWindowOf(::GetCurrentProcessId(), [](HWND w) {
                        return VyTest::IsVisibleDialog(w) && VyWindowTest::IsMessageBox(w);
                    })) {
                    boxes.push_back(VyTest::TextOf(::GetDlgItem(box, 0xFFFF)));
                    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                } else if (c.command == Command::ConvertOne && dialog) {
                    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                }
                ::Sleep(100);
            }
        });
        user.Start();
        Command(c.command);
        returned = true;
        user.Wait();
        EXPECT_TRUE(mainAfterClose);
        EXPECT_TRUE(dialogAfterClose);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        EXPECT_GT(VyTest::ReadBytesIfAny(wave).size(), 44u);
        ASSERT_TRUE(::IsWindow(window));
        // Nothing runs any more: the close goes through and saves the settings.
        ::DeleteFileA(ini.c_str());
        ::PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return !::IsWindow(window); }, 5000));
        EXPECT_NE(VyTest::ReadBytesIfAny(ini).find("Placement="), std::string::npos);
        Destroy();
    }
}

TEST_F(MainWindowCommands, TheOutputWindowAndTheVersionDialogOpenFromTheirCommands)
{
    Open();
    EXPECT_FALSE(frame->GetOutputDialog().IsVisible());
    Command(Command::ShowOutput);
    EXPECT_TRUE(frame->GetOutputDialog().IsVisible());
    bool shown = false;
    RunWith(Command::Version, [&](SheetUser& user) {
        HWND dialog = VyWindowTest::WaitForDialog(user.GetThread(), [&](HWND w) {
            return w != frame->GetOutputDialog().GetHandle() && !VyWindowTest::IsMessageBox(w) &&
                   ::GetDlgItem(w, VELKARO::VersionDialog::CloseButtonId);
        });
        shown = dialog != nullptr;
        if (dialog) {
            ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            SheetUser::WaitGone(dialog);
        }
    });
    EXPECT_TRUE(shown);
}

} // namespace
