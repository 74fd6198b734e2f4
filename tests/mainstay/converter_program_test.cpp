// The converter program itself: started as a process of its own from a folder that holds it with
// its language libraries and scripts, driven through its windows, judged by its exit code.
#include "vy_gtest.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_screenshot.h"

#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"

#include <windows.h>
#include <commctrl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

const std::string Demo = VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo");

using VyTest::ReadBytesIfAny;
using VyTest::WriteBytes;
using VyTest::ClassOf;
using VyTest::TextOf;

class ConverterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        static int serial = 0;
        folder = std::string(temp) + "velkaro-program-" + VyTest::ProcessUniqueSuffix() + "-" +
                 std::to_string(++serial);
        ::CreateDirectoryA(folder.c_str(), nullptr);
        ::CreateDirectoryA((folder + "\\lang").c_str(), nullptr);
        const std::string bin = VyPath::GetExecutingDirectory();
        for (const char* name : {"velkaro.base.nut", "velkaro.class.nut", "lang\\english.dll", "lang\\japanese.dll"}) {
            ::CopyFileA((bin + "\\" + name).c_str(), (folder + "\\" + name).c_str(), FALSE);
        }
        // The winelib library under the program's own name: the program file beside it in the
        // build is a shell script, which Wine would start as a Unix process without a handle.
        ::CopyFileA((bin + "\\velkaro.exe.so").c_str(), (folder + "\\velkaro.exe").c_str(), FALSE);
        ini = folder + "\\velkaro.ini";
    }

    void TearDown() override
    {
        if (process.hProcess) {
            ::TerminateProcess(process.hProcess, 99);
            ::WaitForSingleObject(process.hProcess, 10000);
            ::CloseHandle(process.hProcess);
            ::CloseHandle(process.hThread);
        }
        VyTest::RemoveTree(folder);
    }

    // The demo's key sounds beside the test's charts, where the sample scripts look for them.
    void CopyDemoKeySounds() const
    {
        WIN32_FIND_DATAA found{};
        HANDLE search = ::FindFirstFileA((Demo + "\\*.wav").c_str(), &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        do {
            ::CopyFileA((Demo + "\\" + found.cFileName).c_str(), (folder + "\\" + found.cFileName).c_str(), FALSE);
        } while (::FindNextFileA(search, &found));
        ::FindClose(search);
    }

    void Start(const std::string& arguments)
    {
        std::string line = "\"" + folder + "\\velkaro.exe\" " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        ASSERT_TRUE(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                     &startup, &process));
    }

    HWND WaitForWindow(const VyTest::WindowMatch& match, DWORD milliseconds = 30000)
    {
        HWND found = VyTest::WaitForWindow([&] { return VyTest::FindVisibleWindowOf(process.dwProcessId, match); },
                                           milliseconds);
        if (found) {
            ::Sleep(300);
        }
        return found;
    }

    HWND WaitForMainWindow()
    {
        return WaitForWindow([](HWND w) { return TextOf(w).rfind("VELKARO ", 0) == 0; });
    }

    HWND WaitForBox()
    {
        return WaitForWindow([](HWND w) { return ClassOf(w) == "#32770" && ::GetDlgItem(w, 0xFFFF); });
    }

    // A message box of the program with this caption.
    HWND WaitForBox(const std::string& caption)
    {
        return WaitForWindow([&](HWND w) { return ClassOf(w) == "#32770" && ::GetDlgItem(w, 0xFFFF) && TextOf(w) == caption; });
    }

    // The box that ends the program after an exception that nothing else caught.
    void ExpectUnexpectedErrorBoxAndAnswerIt()
    {
        namespace Message = VELKARO::StringTable::Message;
        HWND box = WaitForBox(Message::UnexpectedErrorCaption.GetString());
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), Message::UnexpectedError.GetString());
        EXPECT_FALSE(::IsWindow(mainWindow)) << "the main window was destroyed before the box";
        PressOk(box);
    }

    static std::string BoxText(HWND box) { return TextOf(::GetDlgItem(box, 0xFFFF)); }
    static void PressOk(HWND box) { ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

    static int RowsOf(HWND mainWindow)
    {
        HWND list = ::GetDlgItem(mainWindow, 3002);
        return list ? static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : -1;
    }

    // The exit code, or -1 when the program did not end in time.
    int WaitForExit(DWORD milliseconds = 30000)
    {
        if (::WaitForSingleObject(process.hProcess, milliseconds) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return static_cast<int>(code);
    }

    std::string folder;
    std::string ini;
    PROCESS_INFORMATION process{};
    HWND mainWindow = nullptr;
};

TEST_F(ConverterProgram, CommandLineChartsBecomeEntriesAndClosingEndsWithZero)
{
    // The second operand in double quotes, as a path with a blank would be.
    Start(Demo + "\\demo.bms \"" + Demo + "\\demo.bmson\"");
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    ::MoveWindow(window, 10, 10, 900, 360, TRUE);
    ::Sleep(500);
    EXPECT_EQ(RowsOf(window), 2);
    VyScreenshot::SaveWindow(window, std::string(VY_TEST_BINARY_DIR) + "/velkaro_program.png");
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
    const std::string saved = ReadBytesIfAny(ini);
    EXPECT_NE(saved.find("Placement="), std::string::npos) << saved;
    EXPECT_NE(saved.find("[ConvertParameter]"), std::string::npos) << saved;
}

TEST_F(ConverterProgram, ConvertAllConvertsBothChartsAndTheMainWindowComesBack)
{
    // Copies of the demo charts: the sample scripts write each wave beside its chart.
    for (const char* name : {"demo.bms", "demo.bmson"}) {
        ::CopyFileA((Demo + "\\" + name).c_str(), (folder + "\\" + name).c_str(), FALSE);
    }
    ASSERT_NO_FATAL_FAILURE(CopyDemoKeySounds());
    const std::string wave = folder + "\\demo.wav";
    ::DeleteFileA(wave.c_str());
    Start(folder + "\\demo.bms \"" + folder + "\\demo.bmson\"");
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(2012, 0), 0);
    const std::string title = VELKARO::StringTable::Multiple::Title.GetString();
    HWND batch = WaitForWindow([&](HWND w) { return TextOf(w) == title; });
    ASSERT_TRUE(batch);
    EXPECT_FALSE(::IsWindowVisible(window));
    for (int i = 0; i < 600 && ::GetFileAttributesA(wave.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) {
        ::Sleep(50);
    }
    EXPECT_GT(ReadBytesIfAny(wave).size(), 44u);
    // The batch refuses to close until both conversions are over; then the main window returns.
    for (int i = 0; i < 300 && !::IsWindowVisible(window); ++i) {
        ::PostMessageA(batch, WM_CLOSE, 0, 0);
        ::Sleep(100);
    }
    EXPECT_TRUE(::IsWindowVisible(window));
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(ConverterProgram, AnUnknownOptionIsReportedAndTheWindowStillOpens)
{
    Start("-unknown " + Demo + "\\demo.bms");
    HWND box = WaitForBox();
    ASSERT_TRUE(box);
    const std::string format = VELKARO::StringTable::Message::CommandLineError.GetString();
    const std::string before = format.substr(0, format.find('%'));
    EXPECT_EQ(BoxText(box).rfind(before, 0), 0u) << BoxText(box);
    EXPECT_EQ(TextOf(box), VELKARO::StringTable::Message::CommandLineErrorCaption.GetString());
    PressOk(box);
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(RowsOf(window), 0);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

TEST_F(ConverterProgram, TheConfiguredLanguageLibraryGivesTheWindowItsTexts)
{
    WriteBytes(ini, "[Settings]\r\nLanguage=japanese.dll\r\n");
    VELKARO::StringTable::LoadLanguageDll("japanese.dll");
    namespace Text = VELKARO::StringTable::Main;
    const std::string status = Text::StatusBarSortMethodTitle.GetString() + Text::DefaultSortMethodName.GetString();
    VELKARO::StringTable::LoadLanguageDll("english.dll");
    ASSERT_NE(status, Text::StatusBarSortMethodTitle.GetString() + Text::DefaultSortMethodName.GetString());
    Start("");
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    // WM_GETTEXT is the message that carries a text across processes.
    char text[256] = {};
    ::SendMessageA(::FindWindowExA(window, nullptr, STATUSCLASSNAMEA, nullptr), WM_GETTEXT, sizeof(text),
                   reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::string(text), status);
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_NE(ReadBytesIfAny(ini).find("Language=japanese.dll"), std::string::npos);
}

// The searcher is started from the converter's own folder; without it there the box names the
// path it tried and the system's text for the failure, and the converter goes on.
TEST_F(ConverterProgram, StartingASearcherThatIsMissingNamesItsPathAndTheSystemsError)
{
    WriteBytes(ini, "[Settings]\r\nLanguage=english.dll\r\n");
    Start("");
    HWND window = WaitForMainWindow();
    ASSERT_TRUE(window);
    ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(2018, 0), 0);
    namespace Text = VELKARO::StringTable::Main;
    HWND box = WaitForBox(Text::MBStartSearcherErrorCaption.GetString());
    ASSERT_TRUE(box);
    const std::string path = folder + "\\velkaro_searcher.exe";
    char system[512] = {};
    ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND, 0,
                     system, sizeof(system), nullptr);
    std::string reason = system;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
        reason.pop_back();
    }
    const std::string text = BoxText(box);
    EXPECT_NE(text.find(path), std::string::npos) << text;
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    PressOk(box);
    EXPECT_TRUE(WaitForMainWindow());
    ::PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

// What a command leaves uncaught ends the program through its main function: the window is
// gone, nothing of the close is saved, and an in-house exception is logged in the ini file.
class ConverterProgramFailure : public ConverterProgram {
protected:
    void SetUp() override
    {
        ConverterProgram::SetUp();
        WriteBytes(ini, "[Settings]\r\nLanguage=english.dll\r\n");
        Start("");
        mainWindow = WaitForMainWindow();
        ASSERT_TRUE(mainWindow);
    }
    void Command(int id) { ::PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
};

TEST_F(ConverterProgramFailure, AnInHouseExceptionFromACommandIsLoggedAndEndsWithTwo)
{
    // The settings sheet lists the language folder, which went away while the program ran (its
    // library stays loaded).
    ASSERT_TRUE(::MoveFileA((folder + "\\lang").c_str(), (folder + "\\lang-gone").c_str()));
    Command(2013);
    ExpectUnexpectedErrorBoxAndAnswerIt();
    EXPECT_EQ(WaitForExit(), 2);
    const std::string saved = ReadBytesIfAny(ini);
    EXPECT_NE(saved.find("[ErrorLog]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Time="), std::string::npos) << saved;
    EXPECT_NE(saved.find("Dump=class VyFileAccessException : " + folder + "\\lang"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Placement="), std::string::npos) << saved;
    EXPECT_EQ(saved.find("[ConvertParameter]"), std::string::npos) << saved;
}

TEST_F(ConverterProgramFailure, AReferencedFileThatCannotBeCopiedIsReportedAndTheProgramGoesOn)
{
    // The bmson conversion copies the banner beside the new chart; a missing one is the
    // platform's file-system error, which is no in-house exception but must not end the program.
    const std::string bmson = folder + "\\song.bmson";
    WriteBytes(bmson, R"({"version":"1.0.0","info":{"title":"t","artist":"a","genre":"g","chart_name":"c",)"
                      R"("level":1,"init_bpm":120,"banner_image":"missing.bmp"},"sound_channels":[]})");
    Command(2017);
    HWND dialog = WaitForWindow([](HWND w) { return ::GetDlgItem(w, 0x47c) || ::GetDlgItem(w, 0x480); });
    ASSERT_TRUE(dialog);
    HWND name = ::GetDlgItem(dialog, 0x47c) ? ::GetDlgItem(dialog, 0x47c) : ::GetDlgItem(dialog, 0x480);
    ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(bmson.c_str()));
    ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    HWND question = WaitForBox(VELKARO::StringTable::Main::MBBmsonToBmsConfirmCaption.GetString());
    ASSERT_TRUE(question);
    PressOk(question);
    // The failure box has the question's caption, so it is told apart by its text.
    const std::string caption = VELKARO::StringTable::Main::Unnamed40725.GetString();
    HWND failed = WaitForWindow([&](HWND w) {
        return ClassOf(w) == "#32770" && TextOf(w) == caption &&
               BoxText(w).rfind("The bmson file could not be converted.", 0) == 0;
    });
    ASSERT_TRUE(failed);
    const std::string text = BoxText(failed);
    EXPECT_NE(text.find("copy \"" + folder + "\\missing.bmp\""), std::string::npos) << text;
    PressOk(failed);
    // The chart was written before the copy failed, and the window is still there to close.
    EXPECT_FALSE(ReadBytesIfAny(folder + "\\song_bms\\song.bms").empty());
    ASSERT_TRUE(::IsWindow(mainWindow));
    ::PostMessageA(mainWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForExit(), 0);
    const std::string saved = ReadBytesIfAny(ini);
    EXPECT_EQ(saved.find("ErrorLog"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Placement="), std::string::npos) << saved;
}

// A scripted session from start to end, as the program's launcher sees it: its own exit status,
// which shows a crash on the way out that Windows never reports (the process status stays 0).
// The first entry's hooks raise script errors (six boxes), the second's holds the mixing until
// the user aborts it, then the scripts are reloaded and the window closed.
class ConverterSession : public ConverterProgram {
protected:
    void TearDown() override
    {
        if (unixProcess > 0) {
            if (process.hProcess) {
                ::TerminateProcess(process.hProcess, 99);
            }
            int status = 0;
            ::waitpid(unixProcess, &status, 0);
        }
        ConverterProgram::TearDown();
    }

    // Starts the program through Wine's launcher and finds its main window.
    void StartSession(const std::vector<std::string>& charts)
    {
        const std::optional<std::string> program = VyFile::GetRuntimePath(folder + "\\velkaro.exe");
        ASSERT_TRUE(program);
        std::vector<std::string> words = {"wine", *program};
        words.insert(words.end(), charts.begin(), charts.end());
        std::vector<char*> arguments;
        for (std::string& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);
        ASSERT_EQ(::posix_spawnp(&unixProcess, "wine", nullptr, nullptr, arguments.data(), environ), 0);
        mainWindow = VyTest::WaitForWindow(
            [] {
                return VyTest::FindVisibleWindowOf(0, [](HWND w) {
                    DWORD owner = 0;
                    ::GetWindowThreadProcessId(w, &owner);
                    return owner != ::GetCurrentProcessId() && ::IsWindowVisible(w) &&
                           TextOf(w).rfind("VELKARO ", 0) == 0;
                });
            },
            30000);
        ASSERT_TRUE(mainWindow);
        ::GetWindowThreadProcessId(mainWindow, &process.dwProcessId);
        process.hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE,
                                         process.dwProcessId);
        ::Sleep(300);
    }

    // The launcher's status once it has ended, or -1 when it did not end in time.
    int WaitForUnixStatus(DWORD milliseconds = 30000)
    {
        for (DWORD waited = 0; waited < milliseconds; waited += 50) {
            int status = 0;
            if (::waitpid(unixProcess, &status, WNOHANG) == unixProcess) {
                unixProcess = 0;
                return status;
            }
            ::Sleep(50);
        }
        return -1;
    }

    HWND FindInDialog(HWND dialog, const std::string& text)
    {
        return VyTest::FindChildWindow(dialog, [&](HWND w) { return TextOf(w) == text; });
    }

    // Selects the row that the key reaches, converts it and lets the user act on the dialog;
    // then closes the dialog once its conversion allows it. The boxes nobody expected, answered.
    std::vector<std::string> ConvertRow(WORD key, const std::function<void(HWND dialog)>& act)
    {
        std::vector<std::string> unexpected;
        HWND list = ::GetDlgItem(mainWindow, 3002);
        ::PostMessageA(list, WM_KEYDOWN, key, 1);
        ::PostMessageA(list, WM_KEYUP, key, 0xC0000001);
        ::Sleep(200);
        ::PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(2011, 0), 0);
        const std::string title = VELKARO::StringTable::Convert::Title.GetString();
        HWND dialog = WaitForWindow([&](HWND w) { return TextOf(w) == title; });
        if (!dialog) {
            unexpected.push_back("no conversion dialog");
            return unexpected;
        }
        act(dialog);
        for (int i = 0; i < 600 && ::IsWindow(dialog); ++i) {
            if (HWND box = VyTest::FindVisibleWindowOf(process.dwProcessId, [](HWND w) {
                    return ClassOf(w) == "#32770" && ::GetDlgItem(w, 0xFFFF);
                })) {
                unexpected.push_back(TextOf(box) + ": " + BoxText(box));
                PressOk(box);
            }
            ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            ::Sleep(100);
        }
        if (::IsWindow(dialog)) {
            unexpected.push_back("the conversion dialog stayed");
        }
        return unexpected;
    }

    pid_t unixProcess = 0;
};

TEST_F(ConverterSession, ScriptErrorsAnAbortAReloadAndACloseEndWithZeroEveryTime)
{
    namespace Convert = VELKARO::StringTable::Convert;
    ASSERT_NO_FATAL_FAILURE(CopyDemoKeySounds());
    for (const char* name : {"a.bms", "b.bms"}) {
        ::CopyFileA((Demo + "\\demo.bms").c_str(), (folder + "\\" + name).c_str(), FALSE);
    }
    const std::string hooks = folder + "\\hooks.nut";
    WriteBytes(hooks,
               "local function first(converter) { return converter.parameter.input_file_path.find(\"a.bms\") != null; }\n"
               "foreach (name in [\"before_parse\", \"after_parse\", \"before_read_audio_files\",\n"
               "                  \"after_read_audio_files\", \"before_mixin_waves\", \"after_mixin_waves\"]) {\n"
               "    local hook = name;\n"
               "    Main.callback_table[hook] <- function(converter) {\n"
               "        if (first(converter)) throw \"the hook \" + hook + \" fails\";\n"
               "        if (hook == \"before_mixin_waves\") { local start = clock(); while (clock() - start < 2.0) {} }\n"
               "    };\n"
               "}\n");
    const std::string mixing = Convert::ReportResultMixinRunning.GetString();
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        WriteBytes(ini, "[ConvertParameter]\r\nUseScriptFile=1\r\nScriptFilePath=" + hooks + "\r\n");
        for (const char* output : {"a.wav", "b.wav"}) {
            ::DeleteFileA((folder + "\\" + output).c_str());
        }
        StartSession({folder + "\\a.bms", folder + "\\b.bms"});
        ASSERT_TRUE(mainWindow);
        int scriptBoxes = 0;
        std::vector<std::string> unexpected = ConvertRow(VK_HOME, [&](HWND) {
            for (; scriptBoxes < 6; ++scriptBoxes) {
                HWND box = WaitForBox(Convert::MBErrorScriptCaption.GetString());
                if (!box) {
                    break;
                }
                PressOk(box);
                VyTest::WaitUntil([box] { return !::IsWindow(box); }, 5000);
            }
        });
        EXPECT_EQ(scriptBoxes, 6);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        EXPECT_GT(ReadBytesIfAny(folder + "\\a.wav").size(), 44u);
        bool abortBox = false;
        unexpected = ConvertRow(VK_END, [&](HWND dialog) {
            VyTest::WaitUntil([&] { return FindInDialog(dialog, mixing) != nullptr; }, 30000);
            ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(10001, BN_CLICKED), 0);
            if (HWND box = WaitForBox(Convert::MBErrorAbortCaption.GetString())) {
                abortBox = true;
                PressOk(box);
                VyTest::WaitUntil([box] { return !::IsWindow(box); }, 5000);
            }
        });
        EXPECT_TRUE(abortBox);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        EXPECT_FALSE(VyTest::FileExists(folder + "\\b.wav"));
        // Reload the scripts, then close.
        ::PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(2015, 0), 0);
        ::Sleep(500);
        ::PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        const int status = WaitForUnixStatus();
        EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "status " << status;
        if (process.hProcess) {
            ::CloseHandle(process.hProcess);
            process.hProcess = nullptr;
        }
        EXPECT_EQ(ReadBytesIfAny(ini).find("ErrorLog"), std::string::npos);
    }
}

// The language box comes from built-in texts; no main window, nothing written to the ini file.
class ConverterProgramLanguage : public ConverterProgram {
protected:
    void RunWithMissingLibrary(const std::string& text, const std::string& caption)
    {
        const std::string settings = "[Settings]\r\nLanguage=missing.dll\r\n";
        WriteBytes(ini, settings);
        Start("");
        HWND box = WaitForBox();
        ASSERT_TRUE(box);
        EXPECT_EQ(BoxText(box), text);
        EXPECT_EQ(TextOf(box), caption);
        EXPECT_FALSE(WaitForWindow([](HWND w) { return TextOf(w).rfind("VELKARO ", 0) == 0; }, 100));
        PressOk(box);
        EXPECT_EQ(WaitForExit(), 3);
        EXPECT_EQ(ReadBytesIfAny(ini), settings);
    }
};

TEST_F(ConverterProgramLanguage, AMissingLanguageLibraryEndsWithThree)
{
    RunWithMissingLibrary("Error occurred while loading the language DLL.\r\nLanguage : missing.dll",
                          "Language selection error");
}

// With no name configured the library of the user locale is taken; when it is missing too,
// the box names no library.
TEST_F(ConverterProgramLanguage, AMissingLibraryOfTheLocaleIsReportedWithAnEmptyName)
{
    if (VELKARO::Utility::IsJapanese()) {
        GTEST_SKIP() << "the user locale is Japanese";
    }
    ASSERT_TRUE(::DeleteFileA((folder + "\\lang\\english.dll").c_str()));
    WriteBytes(ini, "[Settings]\r\nLanguage=\r\n");
    Start("");
    HWND box = WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(BoxText(box), "Error occurred while loading the language DLL.\r\nLanguage : ");
    EXPECT_EQ(TextOf(box), "Language selection error");
    PressOk(box);
    EXPECT_EQ(WaitForExit(), 3);
}

TEST_F(ConverterProgramLanguage, JapaneseLocaleShowsTheLanguageBoxInJapanese)
{
    if (!VELKARO::Utility::IsJapanese()) {
        GTEST_SKIP() << "the user locale is not Japanese";
    }
    // "言語 DLL の読み込み時にエラーが発生しました。", "言語 : ", "言語選択エラー" in code page 932.
    RunWithMissingLibrary("\x8c\xbe\x8c\xea DLL \x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x8e\x9e\x82\xc9\x83\x47"
                          "\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\r\n"
                          "\x8c\xbe\x8c\xea : missing.dll",
                          "\x8c\xbe\x8c\xea\x91\x49\x91\xf0\x83\x47\x83\x89\x81\x5b");
}

} // namespace
