// Message boxes and file dialogs opened by scripts, answered from a thread of the test's own.
#include "vy_gtest.h"
#include "vy_squirrel_test_support.h"
#include "vy_window_test_support.h"
#include "vyl/vy_squirrel_virtual_machine.h"
#include "tests/support/vy_unique_name.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VySquirrel::StackKeeper;
using VySquirrel::VirtualMachine;
using VySquirrelTest::DialogAnswerer;
using VySquirrelTest::Quoted;
using VySquirrelTest::TempPath;
using VySquirrelTest::WriteFile;

// IsMessageBox tests the text id and the filter combo id together to tell a message box from a
// file dialog, and ReadFileDialog and TypeAndConfirm look these ids up with GetDlgItem in the
// window the answerer hands over.
const int MessageTextId = 0xFFFF; // the text of a message box
const int FilterComboId = 0x470;  // cmb1 of the file dialogs
const int FileNameComboId = 0x47C; // cmb13
const int FileNameEditId = 0x480;  // edt1
// It is sent to the folder browser with wParam TRUE and a path in lParam, which selects that
// folder before OK is pressed.
const UINT SetSelection = WM_USER + 102; // BFFM_SETSELECTIONA

// Each test gets its own machine with every library registered, so scripts can call MessageBox and
// the dialog classes without further setup.
class ScriptDialogTest : public ::testing::Test {
protected:
    ScriptDialogTest() { vm.RegisterAllLibraries(); }
    // A script exception becomes a test failure carrying the script and the dump, and "<failed>"
    // is returned so the caller's comparison fails as well instead of the test stopping. Otherwise
    // the script's value comes back as text, such as "true" or "2".
    std::string Evaluate(const std::string& script)
    {
        StackKeeper keeper(vm);
        try {
            vm.DoBufferAtRoot(script, true, "dialogs.nut");
        } catch (const VySquirrel::Exception& e) {
            ADD_FAILURE() << script << "\n" << e.Dump();
            return "<failed>";
        }
        return vm.ToStringOf();
    }
    // Runs the script while the handler answers the dialogs it opens.
    std::string EvaluateAnswering(const std::string& script, DialogAnswerer::Handler handler, int expectedDialogs = 1)
    {
        // The answerer is given this thread's id because the script, and so each dialog it opens,
        // runs on this thread. Its count is read inside the block, and the block ends the answerer
        // before the count is checked.
        std::string result;
        int answered = 0;
        {
            DialogAnswerer answerer(::GetCurrentThreadId(), std::move(handler));
            result = Evaluate(script);
            answered = answerer.GetAnswered();
        }
        // With expectedDialogs 0 a test can prove that no dialog appeared at all.
        EXPECT_EQ(answered, expectedDialogs) << script;
        return result;
    }
    VirtualMachine vm{1024};
};

// PostMessageA queues the click and returns at once, leaving the dialog's own loop to handle it.
// As in a real click, lParam carries the button's window.
void Press(HWND dialog, int id)
{
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// What the answerer saw of a message box.
struct Box {
    std::string caption;
    std::string text;
    std::vector<int> buttons;
    // Stays null for a box that no window owns; BoxOfAnOwnedMachineIsOwnedAndCentred expects the
    // owner panel here.
    HWND owner = nullptr;
    // GetWindowLongA on a missing button's null handle yields 0, so a box without that button
    // leaves these styles at 0.
    LONG noButtonStyle = 0;
    LONG yesButtonStyle = 0;
};

Box ReadBox(HWND dialog)
{
    Box box;
    box.noButtonStyle = ::GetWindowLongA(::GetDlgItem(dialog, IDNO), GWL_STYLE);
    box.yesButtonStyle = ::GetWindowLongA(::GetDlgItem(dialog, IDYES), GWL_STYLE);
    box.caption = DialogAnswerer::TextOf(dialog);
    box.text = DialogAnswerer::TextOf(::GetDlgItem(dialog, MessageTextId));
    // The ids are probed in ascending order, so buttons lists them in that order, not on-screen
    // order. For YesNoCancel the probe finds IDCANCEL (2) before IDYES (6) and IDNO (7), giving
    // {IDCANCEL, IDYES, IDNO}.
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        if (::GetDlgItem(dialog, id)) {
            box.buttons.push_back(id);
        }
    }
    box.owner = ::GetWindow(dialog, GW_OWNER);
    return box;
}

// function names the MessageBox member the script calls, buttons the ids ReadBox must find, and
// answer both the button pressed and the value the script must return.
struct ButtonSetCase {
    const char* function;
    std::vector<int> buttons;
    int answer;
};

// Failures then name the case by its function, such as "YesNo", instead of dumping its bytes.
void PrintTo(const ButtonSetCase& c, std::ostream* os) { *os << c.function; }

class MessageBoxButtonSetTest : public ScriptDialogTest, public ::testing::WithParamInterface<ButtonSetCase> {};

// The expected text holds a percent sign, so the check fails if the text is altered on its way
// into the box. No parent window is set, so the owner must be null.
TEST_P(MessageBoxButtonSetTest, ShowsItsButtonsAndReturnsThePressedOne)
{
    Box seen;
    std::string result = EvaluateAnswering(
        std::string("return MessageBox.") + GetParam().function + "(\"Text 100%\", \"Caption\", 0);",
        [&](HWND dialog) {
            seen = ReadBox(dialog);
            Press(dialog, GetParam().answer);
        });
    // The returned id is compared in decimal; for OkCancel, pressing IDCANCEL must give "2".
    EXPECT_EQ(result, std::to_string(GetParam().answer));
    EXPECT_EQ(seen.caption, "Caption");
    EXPECT_EQ(seen.text, "Text 100%");
    EXPECT_EQ(seen.buttons, GetParam().buttons);
    EXPECT_EQ(seen.owner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Library, MessageBoxButtonSetTest,
    ::testing::Values(ButtonSetCase{"Ok", {IDOK}, IDOK}, ButtonSetCase{"OkCancel", {IDOK, IDCANCEL}, IDCANCEL},
                      ButtonSetCase{"RetryCancel", {IDCANCEL, IDRETRY}, IDRETRY},
                      ButtonSetCase{"YesNo", {IDYES, IDNO}, IDNO},
                      ButtonSetCase{"YesNoCancel", {IDCANCEL, IDYES, IDNO}, IDYES},
                      ButtonSetCase{"AbortRetryIgnore", {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE}));

TEST_F(ScriptDialogTest, QuestionWithTheSecondDefaultButtonFocusesNo)
{
    Box seen;
    std::string result = EvaluateAnswering(
        "local answer = MessageBox.YesNo(\"Sure?\", \"Ask\", MessageBox.Icon.Question | MessageBox.DefaultButton.Second);"
        "return answer == MessageBox.Result.No ? \"no\" : \"yes\";",
        [&](HWND dialog) {
            seen = ReadBox(dialog);
            Press(dialog, IDNO);
        });
    EXPECT_EQ(result, "no");
    // The default button, whichever window of the display is active meanwhile.
    EXPECT_EQ(seen.noButtonStyle & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    // Checking Yes as a plain push button makes sure the default went to No alone.
    EXPECT_EQ(seen.yesButtonStyle & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
}

TEST_F(ScriptDialogTest, EscapeClosesOkCancelWithCancel)
{
    // Escape is posted as a key press and release. The expected "2" is IDCANCEL, the same result
    // as pressing Cancel.
    std::string result = EvaluateAnswering("return MessageBox.OkCancel(\"Escape me\", \"Keys\", 0);", [](HWND dialog) {
        ::PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, 0);
    });
    EXPECT_EQ(result, "2");
}

TEST_F(ScriptDialogTest, BoxOfAnOwnedMachineIsOwnedAndCentred)
{
    VyWindowTest::TopPanel owner;
    owner.CreateTopLevel();
    owner.SetPositionSize(300, 200, 600, 400);
    owner.Show();
    vm.SetParentWindow(&owner);
    Box seen;
    RECT rectangle{};
    EvaluateAnswering("return MessageBox.Ok(\"Owned\", \"Owner\", MessageBox.Icon.Information);", [&](HWND dialog) {
        seen = ReadBox(dialog);
        ::GetWindowRect(dialog, &rectangle);
        Press(dialog, IDOK);
    });
    EXPECT_EQ(seen.owner, owner.GetHandle());
    RECT ownerRectangle = owner.GetRectangle();
    // The centres are compared within one pixel because halving an odd sum truncates, so the two
    // midpoints may differ by one.
    EXPECT_NEAR((rectangle.left + rectangle.right) / 2, (ownerRectangle.left + ownerRectangle.right) / 2, 1);
    EXPECT_NEAR((rectangle.top + rectangle.bottom) / 2, (ownerRectangle.top + ownerRectangle.bottom) / 2, 1);
    // The machine is detached from the panel before the panel's window is destroyed.
    vm.SetParentWindow(nullptr);
    ::DestroyWindow(owner.GetHandle());
}

// ---- file dialogs ----

struct FileDialogSeen {
    std::vector<std::string> filters;
    // CB_GETCURSEL yields -1 when no entry is selected, so -1 stands for "nothing chosen" as well
    // as "not yet read".
    int selected = -1;
    std::string title;
};

// It reads each entry of the filter combo, which shows one line per filter, then the selected
// index and the dialog's caption.
FileDialogSeen ReadFileDialog(HWND dialog)
{
    FileDialogSeen seen;
    HWND combo = ::GetDlgItem(dialog, FilterComboId);
    LRESULT count = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[512] = {};
        ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        seen.filters.push_back(text);
    }
    seen.selected = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    seen.title = DialogAnswerer::TextOf(dialog);
    return seen;
}

bool IsMessageBox(HWND dialog)
{
    // SavingOverAFileAsksFirst uses this to tell the overwrite question from the save dialog that
    // raised it.
    return ::GetDlgItem(dialog, MessageTextId) != nullptr && ::GetDlgItem(dialog, FilterComboId) == nullptr;
}

// Types the text into the file-name box and confirms, as a user does.
void TypeAndConfirm(HWND dialog, const std::string& text)
{
    // The combo is tried first and the edit second, because the dialog may offer either control as
    // its file-name field.
    HWND field = ::GetDlgItem(dialog, FileNameComboId);
    if (!field) {
        field = ::GetDlgItem(dialog, FileNameEditId);
    }
    ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Press(dialog, IDOK);
}

class ScriptFileDialogTest : public ScriptDialogTest {
protected:
    void SetUp() override
    {
        folder = TempPath("_files");
        ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
        // The dialogs make it the current folder, which Wine keeps open; it goes at the end.
        VyTest::TempDirectories::Add(folder);
        // Three small chart files with two extensions give the filter and multiple-choice tests
        // real files to pick.
        for (const char* name : {"a.bms", "b.bme", "c.bms"}) {
            WriteFile(folder + "\\" + name, "#TITLE x\r\n");
        }
    }
    void TearDown() override
    {
        for (const char* name : {"a.bms", "b.bme", "c.bms"}) {
            ::DeleteFileA((folder + "\\" + name).c_str());
        }
        ::RemoveDirectoryA(folder.c_str());
    }
    std::string folder;
};

TEST_F(ScriptFileDialogTest, NewDialogsAndFilters)
{
    // Only defaults are checked here, and no dialog is shown: a new dialog has an empty filter
    // array, multiselect false and null file members.
    EXPECT_EQ(Evaluate("local d = OpenFileDialog(); return [d.multiselect, d.filters.len(), typeof d.file_name,"
                       " typeof d.file_names, d instanceof FileDialog].reduce(@(a, b) a + \",\" + b);"),
              "false,0,null,null,true");
    EXPECT_EQ(Evaluate("local d = SaveFileDialog(); return (d instanceof FileDialog) + \",\" + d.multiselect;"),
              "true,false");
    EXPECT_EQ(Evaluate("local f = FileDialog.Filter(\"BMS\", \"*.bms\"); return f.description + \",\" +"
                       " typeof f.extensions + \",\" + f.extensions.len() + \",\" + f.extensions[0];"),
              "BMS,array,1,*.bms");
    // "true" shows that Filter keeps the very array it was given, since Squirrel compares arrays
    // by identity.
    EXPECT_EQ(Evaluate("local e = [\"*.bms\", \"*.bme\"]; local f = FileDialog.Filter(\"BMS\", e);"
                       " return f.extensions == e;"),
              "true");
    EXPECT_EQ(Evaluate("local d = FolderBrowserDialog(); return typeof d.description + \",\" + typeof d.selected_path;"),
              "null,null");
}

struct BadDialogCall {
    const char* statement;
    const char* error; // the start of the script's error
};

void PrintTo(const BadDialogCall& c, std::ostream* os) { *os << c.statement; }

class FileDialogBadCallTest : public ScriptDialogTest, public ::testing::WithParamInterface<BadDialogCall> {};

// Bad members fail before any dialog is shown: nothing is answered.
TEST_P(FileDialogBadCallTest, FailsWithoutADialog)
{
    // The script catches the error and returns it as its value. Any dialog is cancelled, but zero
    // dialogs are expected, so one that shows still fails the test.
    std::string error = EvaluateAnswering(std::string("try { ") + GetParam().statement +
                                              "; } catch (e) { return e; } return \"<none>\";",
                                          [](HWND dialog) { Press(dialog, IDCANCEL); }, 0);
    // Only the start of the error is compared, so whatever the engine appends after it does not
    // matter.
    EXPECT_EQ(error.substr(0, std::string(GetParam().error).size()), GetParam().error) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Library, FileDialogBadCallTest,
    ::testing::Values(
        BadDialogCall{"FileDialog.Filter(1, \"*.bms\")", "parameter 1 has an invalid type 'integer' ; expected: 'string'"},
        BadDialogCall{"FileDialog.Filter(\"d\", 5)",
                      "parameter 2 has an invalid type 'integer' ; expected: 'string|array'"},
        BadDialogCall{"FileDialog.Filter(\"d\")", "wrong number of parameters"},
        BadDialogCall{"OpenFileDialog.show_dialog.call({})",
                      "parameter 0 has an invalid type 'table' ; expected: 'instance'"},
        BadDialogCall{"FolderBrowserDialog.show_dialog.call(1)",
                      "parameter 0 has an invalid type 'integer' ; expected: 'instance'"},
        BadDialogCall{"local d = OpenFileDialog(); d.multiselect = 1; d.show_dialog()", "Error in callback: sq_getbool"},
        BadDialogCall{"local d = OpenFileDialog(); d.filters = \"*.bms\"; d.show_dialog()",
                      "Error in callback: sq_arrayresize:wrong argument type, expected 'array' got '*.bms'"},
        BadDialogCall{"local d = SaveFileDialog(); d.filters = {}; d.show_dialog()",
                      "Error in callback: sq_arrayresize:wrong argument type, expected 'array' got 'table'"},
        BadDialogCall{"local d = OpenFileDialog(); d.filters = null; d.show_dialog()",
                      "Error in callback: sq_arrayresize:wrong argument type, expected 'array' got 'null'"},
        BadDialogCall{"local d = OpenFileDialog(); d.filters.append({ description = \"x\", extensions = 1 });"
                      " d.show_dialog()",
                      "Error in callback: sq_arrayresize:wrong argument type, expected 'array' got '1'"},
        BadDialogCall{"local d = OpenFileDialog(); d.filters.append({ description = 2, extensions = [] }); d.show_dialog()",
                      "Error in callback: sq_getstring"},
        BadDialogCall{"local d = SaveFileDialog(); d.filters.append({ description = \"x\", extensions = [3] });"
                      " d.show_dialog()",
                      "Error in callback: sq_getstring"}));

// A filter without a description fails in the read as well.
TEST_F(ScriptDialogTest, MalformedFiltersFailWithoutADialog)
{
    auto errorOf = [this](const std::string& statement) {
        return EvaluateAnswering("try { " + statement + "; } catch (e) { return e; } return \"<none>\";",
                                 [](HWND dialog) { Press(dialog, IDCANCEL); }, 0);
    };
    std::string withoutDescription =
        errorOf("local d = SaveFileDialog(); d.filters.append({ extensions = [] }); d.show_dialog()");
    // The expected text is built with GetOperationException, so it keeps the library's own wording
    // of the missing member.
    EXPECT_EQ(withoutDescription, VySquirrel::GetOperationException("string : description").GetMessage());
}

TEST_F(ScriptFileDialogTest, EmptyFiltersOfferAllFiles)
{
    FileDialogSeen seen;
    std::string result = EvaluateAnswering("dialog <- OpenFileDialog(); return dialog.show_dialog();", [&](HWND dialog) {
        seen = ReadFileDialog(dialog);
        Press(dialog, IDCANCEL);
    });
    // Cancel returns false and leaves file_name and file_names null, as checked below.
    EXPECT_EQ(result, "false");
    // The single entry is compared byte for byte, exactly as the combo returns it.
    EXPECT_EQ(seen.filters, std::vector<std::string>{"\x91\x53\x82\xC4\x82\xCC\x83\x74\x83\x40\x83\x43\x83\x8B(*.*)"});
    EXPECT_EQ(Evaluate("return typeof dialog.file_name + \",\" + typeof dialog.file_names;"), "null,null");
}

TEST_F(ScriptFileDialogTest, ChosenFileWithTheFirstOfTwoFilters)
{
    FileDialogSeen seen;
    std::string path = folder + "\\b.bme";
    // The second filter is first appended as a plain table and then replaced by a Filter instance,
    // so both forms reach the dialog.
    std::string result = EvaluateAnswering(
        "dialog <- OpenFileDialog();"
        "dialog.filters.append(FileDialog.Filter(\"Charts\", [\"*.bms\", \"*.bme\"]));"
        "dialog.filters.append({ description = \"Everything\", extensions = \"*.*\" });"
        "dialog.filters[1] = FileDialog.Filter(\"Everything\", \"*.*\");"
        "return dialog.show_dialog();",
        [&](HWND dialog) {
            seen = ReadFileDialog(dialog);
            TypeAndConfirm(dialog, path);
        });
    EXPECT_EQ(result, "true");
    EXPECT_EQ(seen.filters, (std::vector<std::string>{"Charts", "Everything"}));
    // Index 0 shows that the first filter is the one selected when the dialog opens.
    EXPECT_EQ(seen.selected, 0);
    EXPECT_EQ(Evaluate("return dialog.file_name;"), path);
    // A single choice fills file_names with one element equal to file_name.
    EXPECT_EQ(Evaluate("return dialog.file_names.len() + \",\" + dialog.file_names[0];"), "1," + path);
}

TEST_F(ScriptFileDialogTest, ThreeFilesOfAMultipleChoice)
{
    std::string result = EvaluateAnswering(
        "dialog <- OpenFileDialog(); dialog.multiselect = true; dialog.file_name = \"before\"; return dialog.show_dialog();",
        [&](HWND dialog) {
            // Confirming a folder path moves the dialog into that folder instead of closing it.
            // The pause lets the listing settle before the three quoted names are typed.
            TypeAndConfirm(dialog, folder); // into the folder first
            ::Sleep(300);
            TypeAndConfirm(dialog, "\"a.bms\" \"b.bme\" \"c.bms\"");
        });
    EXPECT_EQ(result, "true");
    // A multiple choice overwrites "before" with the empty string and puts the full paths in
    // file_names instead.
    EXPECT_EQ(Evaluate("return dialog.file_name;"), "");
    EXPECT_EQ(Evaluate("return dialog.file_names.reduce(@(a, b) a + \"|\" + b);"),
              folder + "\\a.bms|" + folder + "\\b.bme|" + folder + "\\c.bms");
}

TEST_F(ScriptFileDialogTest, CancelKeepsTheMembers)
{
    std::string result = EvaluateAnswering(
        "dialog <- OpenFileDialog(); dialog.file_name = \"kept\"; dialog.file_names = [\"kept too\"];"
        "return dialog.show_dialog();",
        [](HWND dialog) { Press(dialog, IDCANCEL); });
    EXPECT_EQ(result, "false");
    // After a cancel, both members keep the values the script set.
    EXPECT_EQ(Evaluate("return dialog.file_name + \",\" + dialog.file_names[0];"), "kept,kept too");
}

TEST_F(ScriptFileDialogTest, SavingOverAFileAsksFirst)
{
    std::string path = folder + "\\a.bms";
    std::string question;
    int dialogs = 0;
    // Choosing the existing a.bms raises a second window, the overwrite question, so two dialogs
    // are expected. Yes accepts the file.
    std::string result = EvaluateAnswering(
        "dialog <- SaveFileDialog(); return dialog.show_dialog();",
        [&](HWND dialog) {
            ++dialogs;
            if (IsMessageBox(dialog)) {
                question = DialogAnswerer::TextOf(::GetDlgItem(dialog, MessageTextId));
                Press(dialog, IDYES);
            } else {
                TypeAndConfirm(dialog, path);
            }
        },
        2);
    EXPECT_EQ(result, "true");
    EXPECT_NE(question, "");
    EXPECT_EQ(Evaluate("return dialog.file_name + \",\" + dialog.file_names.len();"), path + ",1");
}

TEST_F(ScriptFileDialogTest, FolderBrowserGivesTheChosenFolder)
{
    // Below the drive root: the browser's tree leaves the hidden profile folders out.
    std::string chosen = "C:\\vy_squirrel_folder-" + VyTest::ProcessUniqueSuffix();
    ::CreateDirectoryA(chosen.c_str(), nullptr);
    std::vector<std::string> texts;
    std::string result = EvaluateAnswering(
        "dialog <- FolderBrowserDialog(); dialog.description = \"Pick the output\"; return dialog.show_dialog();",
        [&](HWND dialog) {
            // Every child window's text is collected so the check below can find the description
            // wherever the browser places it.
            for (HWND child : VyTest::ChildWindowsOf(dialog)) {
                texts.push_back(DialogAnswerer::TextOf(child));
            }
            ::SendMessageA(dialog, SetSelection, TRUE, reinterpret_cast<LPARAM>(chosen.c_str()));
            ::Sleep(100);
            Press(dialog, IDOK);
        });
    EXPECT_EQ(result, "true");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Pick the output"), texts.end());
    std::string path = Evaluate("return dialog.selected_path;");
    ::CharLowerBuffA(&path[0], static_cast<DWORD>(path.size()));
    ::CharLowerBuffA(&chosen[0], static_cast<DWORD>(chosen.size()));
    // Both paths are lowered first, so the browser may return the folder's letters in a different
    // case.
    EXPECT_EQ(path, chosen);
    ::RemoveDirectoryA(chosen.c_str());

    // A description of 3, which is not a string, still opens the browser here, and a cancel leaves
    // selected_path as "kept".
    EXPECT_EQ(EvaluateAnswering("dialog.selected_path = \"kept\"; dialog.description = 3; dialog.show_dialog();"
                                " return dialog.selected_path;",
                                [](HWND dialog) { Press(dialog, IDCANCEL); }),
              "kept");
}

} // namespace
