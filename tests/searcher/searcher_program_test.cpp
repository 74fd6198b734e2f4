// The searcher program as a user starts it: a copy of the program with its scripts and language
// library in a temporary folder, its home folder a copy of the sample charts, driven from here
// through window messages.
#include "tests/support/vy_window_probe.h"
#include "searcher_test_support.h"
#include "vyl/vy_screenshot.h"

#include "common/string_table.h"
#include "vyl/vy_ini_file.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using VyTest::TextOf;
using VyTest::ClassOf;

constexpr DWORD Bound = 60000;

using SearcherTest::WindowsPath;

bool WaitFor(const std::function<bool()>& condition)
{
    return VyTest::WaitUntil(condition, Bound);
}

HWND ChildOfClass(HWND parent, const std::string& className)
{
    return VyTest::FindChildWindow(parent, [&](HWND window) { return ClassOf(window) == className; });
}

// One run of the program.
class Program {
public:
    explicit Program(const std::string& path)
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        std::string commandLine = "\"" + path + "\"";
        const std::string folder = path.substr(0, path.rfind('\\'));
        started_ = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                    &startup, &information_) != FALSE;
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program()
    {
        if (!started_) {
            return;
        }
        if (::WaitForSingleObject(information_.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(information_.hProcess, 99);
            ::WaitForSingleObject(information_.hProcess, Bound);
        }
        ::CloseHandle(information_.hThread);
        ::CloseHandle(information_.hProcess);
    }

    bool IsStarted() const { return started_; }

    // The first visible top-level window of the program with that class (any class when empty).
    HWND WaitForWindow(const std::string& className = std::string())
    {
        return WaitForWindowWhere([&](HWND window) { return className.empty() || ClassOf(window) == className; });
    }
    // The first visible top-level window of the program that the match accepts.
    HWND WaitForWindowWhere(const VyTest::WindowMatch& match)
    {
        return VyTest::WaitForWindow([&] { return VyTest::FindVisibleWindowOf(information_.dwProcessId, match); },
                                     Bound);
    }

    // The exit code, or -1 when the program did not end in time.
    int WaitForExit()
    {
        if (::WaitForSingleObject(information_.hProcess, Bound) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(information_.hProcess, &code);
        return static_cast<int>(code);
    }

    // A list view's cell, read through memory of the program's own.
    std::string ListText(HWND list, int row, int column)
    {
        const SIZE_T size = sizeof(LVITEMA) + 1024;
        auto* remote = static_cast<char*>(
            ::VirtualAllocEx(information_.hProcess, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
        if (!remote) {
            return "<no memory>";
        }
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = remote + sizeof(LVITEMA);
        item.cchTextMax = 1024;
        ::WriteProcessMemory(information_.hProcess, remote, &item, sizeof(item), nullptr);
        ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote));
        char text[1025] = {};
        ::ReadProcessMemory(information_.hProcess, remote + sizeof(LVITEMA), text, 1024, nullptr);
        ::VirtualFreeEx(information_.hProcess, remote, 0, MEM_RELEASE);
        return text;
    }

private:
    bool started_ = false;
    PROCESS_INFORMATION information_{};
};

class SearcherProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string bin = std::string(VY_TEST_BINARY_DIR) + "/bin/";
        ASSERT_TRUE(::CopyFileA(WindowsPath(bin + "velkaro_searcher.exe.so").c_str(), ProgramPath().c_str(), FALSE));
        for (const char* script : {"velkaro.base.nut", "velkaro_searcher.class.nut"}) {
            ASSERT_TRUE(::CopyFileA(WindowsPath(bin + script).c_str(), app.PathOf(script).c_str(), FALSE)) << script;
        }
        app.Folder("lang");
        ASSERT_TRUE(::CopyFileA(WindowsPath(bin + "lang/english.dll").c_str(), app.PathOf("lang\\english.dll").c_str(),
                                FALSE));
        // The sample charts and their sounds, and one more chart in a sub-folder.
        const std::string samples = WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/");
        WIN32_FIND_DATAA data;
        HANDLE find = ::FindFirstFileA((samples + "*").c_str(), &data);
        ASSERT_NE(find, INVALID_HANDLE_VALUE);
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ::CopyFileA((samples + data.cFileName).c_str(), home.PathOf(data.cFileName).c_str(), FALSE);
            }
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
        home.Folder("sub");
        ::CopyFileA((samples + "demo.bms").c_str(), home.PathOf("sub\\again.bms").c_str(), FALSE);
    }

    std::string ProgramPath() const { return app.PathOf("velkaro_searcher.exe"); }
    std::string IniPath() const { return app.PathOf("velkaro_searcher.ini"); }
    VyIniSection Section(VyIniFile& file, const char* name) const { return file.GetSection(name); }

    void WriteSettings(const std::string& language)
    {
        VyIniFile file(IniPath(), 0x10000);
        file.GetSection("Settings").SetString("HomeFolder", home.Root());
        file.GetSection("Settings").SetString("Language", language);
    }

    // Waits for the list to show that many rows with their title cells filled.
    static bool WaitForRows(Program& program, HWND list, int rows)
    {
        return WaitFor([&] {
            return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows &&
                   !program.ListText(list, rows - 1, 1).empty();
        });
    }

    static std::string Picture(const char* name) { return std::string(VY_TEST_BINARY_DIR) + "/" + name; }

    SearcherTest::TempTree app{"_app"};
    SearcherTest::TempTree home{"_home", SearcherTest::BuildFolderBase()};
};

// A stored placement off every monitor or smaller than a window to work in is not applied:
// the window opens where it opens without one.
TEST_F(SearcherProgramTest, AStoredPlacementOffTheScreenOrTooSmallIsNotApplied)
{
    WriteSettings("");
    auto openedAt = [&](bool picture) {
        Program program(ProgramPath());
        HWND main = program.WaitForWindow("VYPANEL");
        RECT place{};
        EXPECT_NE(main, nullptr);
        if (main != nullptr) {
            ::GetWindowRect(main, &place);
            if (picture) {
                VyScreenshot::SaveWindow(main, Picture("searcher_program_placed.png"));
            }
            ::PostMessageA(main, WM_CLOSE, 0, 0);
        }
        EXPECT_EQ(0, program.WaitForExit());
        return place;
    };
    auto store = [&](const RECT& rectangle) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        placement.showCmd = SW_SHOWNORMAL;
        placement.rcNormalPosition = rectangle;
        std::string hex;
        for (size_t n = 0; n < sizeof(placement); ++n) {
            char pair[3];
            std::snprintf(pair, sizeof(pair), "%02x", reinterpret_cast<const unsigned char*>(&placement)[n]);
            hex += pair;
        }
        VyIniFile file(IniPath(), 0x10000);
        Section(file, "VELKAROSeacher").SetString("Placement", hex);
    };
    const RECT usual = openedAt(false);
    for (const RECT& stored : {RECT{100000, 100000, 100800, 100600}, RECT{800, 600, 40, 50}}) {
        store(stored);
        const RECT place = openedAt(stored.left == 800);
        EXPECT_EQ(usual.left, place.left);
        EXPECT_EQ(usual.top, place.top);
        EXPECT_EQ(usual.right - usual.left, place.right - place.left);
        EXPECT_EQ(usual.bottom - usual.top, place.bottom - place.top);
    }
}

TEST_F(SearcherProgramTest, ItListsTheHomeFolderSearchesSavesItsSettingsAndRestoresItsPlace)
{
    WriteSettings("");
    {
        Program program(ProgramPath());
        ASSERT_TRUE(program.IsStarted());
        HWND main = program.WaitForWindow("VYPANEL");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ("VELKARO Searcher 1.0.0", TextOf(main));
        HWND list = ChildOfClass(main, "SysListView32");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(WaitForRows(program, list, 1));
        EXPECT_EQ("demo.bms", program.ListText(list, 0, 0));
        EXPECT_EQ("Demo chart", program.ListText(list, 0, 1));
        EXPECT_EQ("velkaro", program.ListText(list, 0, 2));
        VyScreenshot::SaveWindow(main, Picture("searcher_program_window.png"));

        // The search finds the chart below as well, after the user said yes.
        ::PostMessageA(main, WM_COMMAND, 2013, 0);
        HWND confirmation = program.WaitForWindow("#32770");
        ASSERT_NE(confirmation, nullptr);
        ::PostMessageA(confirmation, WM_COMMAND, IDYES, 0);
        ASSERT_TRUE(WaitForRows(program, list, 2));
        EXPECT_EQ("again.bms", program.ListText(list, 1, 0));

        // The settings sheet: automatic cell display switched off and saved.
        ::PostMessageA(main, WM_COMMAND, 2005, 0);
        HWND sheet = program.WaitForWindow("#32770");
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; }));
        HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND check = nullptr;
        for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            if ((::GetWindowLongA(child, GWL_STYLE) & 0xF) == BS_AUTOCHECKBOX && !check) {
                check = child;
            }
        }
        ASSERT_NE(check, nullptr);
        ::SendMessageA(check, BM_CLICK, 0, 0);
        ::Sleep(200);
        VyScreenshot::SaveWindow(sheet, Picture("searcher_program_settings.png"));
        ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        ASSERT_TRUE(WaitFor([&] { return !::IsWindow(sheet); }));

        ::PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, program.WaitForExit());
    }
    {
        VyIniFile file(IniPath(), 0x10000);
        EXPECT_EQ(88u, Section(file, "VELKAROSeacher").GetString("Placement", "").size());
        EXPECT_EQ(240, Section(file, "VELKAROSeacher").GetInteger("SplitterPosition", 0));
        EXPECT_EQ("0", Section(file, "Settings").GetString("AutoDisplayCells", ""));
        EXPECT_EQ(home.Root(), Section(file, "Settings").GetString("HomeFolder", ""));
    }

    // A stored place and splitter are where the next start puts the window.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{40, 50, 840, 650};
    std::string hex;
    for (size_t n = 0; n < sizeof(placement); ++n) {
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", reinterpret_cast<const unsigned char*>(&placement)[n]);
        hex += pair;
    }
    {
        VyIniFile file(IniPath(), 0x10000);
        Section(file, "VELKAROSeacher").SetString("Placement", hex);
        Section(file, "VELKAROSeacher").SetInteger("SplitterPosition", 300);
    }
    Program program(ProgramPath());
    HWND main = program.WaitForWindow("VYPANEL");
    ASSERT_NE(main, nullptr);
    RECT place{};
    ::GetWindowRect(main, &place);
    EXPECT_EQ(40, place.left);
    EXPECT_EQ(50, place.top);
    EXPECT_EQ(800, place.right - place.left);
    HWND tree = ChildOfClass(main, "SysTreeView32");
    ASSERT_NE(tree, nullptr);
    RECT treePlace{};
    ::GetWindowRect(tree, &treePlace);
    EXPECT_EQ(300, treePlace.right - treePlace.left);
    // Without automatic display the cells stay empty.
    HWND list = ChildOfClass(main, "SysListView32");
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }));
    EXPECT_EQ("", program.ListText(list, 0, 1));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, program.WaitForExit());
}

TEST_F(SearcherProgramTest, AMissingLanguageLibraryIsReportedWithItsNameAndEndsWithCodeThree)
{
    WriteSettings("missing.dll");
    Program program(ProgramPath());
    ASSERT_TRUE(program.IsStarted());
    HWND box = program.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ("Language selection error", TextOf(box));
    EXPECT_EQ("Error occurred while loading the language DLL.\r\nLanguage : missing.dll",
              TextOf(::GetDlgItem(box, 0xFFFF)));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(3, program.WaitForExit());
}

// No name configured: the library of the user locale, which is missing here too; the box
// names no library.
TEST_F(SearcherProgramTest, AMissingLibraryOfTheLocaleIsReportedWithAnEmptyName)
{
    if (::GetUserDefaultLCID() == 1041) {
        GTEST_SKIP() << "the user locale is Japanese";
    }
    WriteSettings("");
    ASSERT_TRUE(::DeleteFileA(app.PathOf("lang\\english.dll").c_str()));
    Program program(ProgramPath());
    ASSERT_TRUE(program.IsStarted());
    HWND box = program.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ("Language selection error", TextOf(box));
    EXPECT_EQ("Error occurred while loading the language DLL.\r\nLanguage : ", TextOf(::GetDlgItem(box, 0xFFFF)));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(3, program.WaitForExit());
}

// Closes posted while a task runs on the task thread, as another program or the session's end
// posts them: the first stops the task's script, waits for the task and then ends the program,
// the ones that come after it change nothing: none closes the window while the first one waits.
TEST_F(SearcherProgramTest, ClosesPostedWhileATaskRunsEndTheProgramOnceTheTaskIsDone)
{
    struct Case {
        const char* name;
        // The script that makes the task slow: each file takes a while.
        const char* script;
        bool search;
    };
    const Case cases[] = {
        {"listing the home folder",
         "Searcher.display_filters[0].filtering = function(entry) {\n"
         "    local start = clock(); while (clock() - start < 0.5) {}\n"
         "    return true;\n"
         "};\n",
         false},
        {"a search",
         "Searcher.search_methods[0].search = function(entry) {\n"
         "    local start = clock(); while (clock() - start < 0.5) {}\n"
         "    return false;\n"
         "};\n",
         true},
    };
    WriteSettings("english.dll");
    VELKARO::StringTable::LoadLanguageDll("english.dll");
    namespace Strings = VELKARO::StringTable::Searcher;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(IniPath().c_str());
        WriteSettings("english.dll");
        app.File("velkaro_searcher.nut", c.script);
        Program program(ProgramPath());
        ASSERT_TRUE(program.IsStarted());
        HWND main = program.WaitForWindow("VYPANEL");
        ASSERT_NE(main, nullptr);
        if (c.search) {
            HWND list = ChildOfClass(main, "SysListView32");
            ASSERT_TRUE(WaitForRows(program, list, 1));
            ::PostMessageA(main, WM_COMMAND, 2013, 0);
            HWND confirmation = program.WaitForWindowWhere([&](HWND window) {
                return TextOf(window) == Strings::Main::MBExecuteSearchExecuteConfirmCaption.GetString();
            });
            ASSERT_NE(confirmation, nullptr);
            // A close while the question is asked is refused: both windows stay.
            ::PostMessageA(main, WM_CLOSE, 0, 0);
            ::Sleep(500);
            EXPECT_TRUE(::IsWindow(confirmation));
            ::PostMessageA(confirmation, WM_COMMAND, IDYES, 0);
            ASSERT_TRUE(WaitFor([&] { return !::IsWindow(confirmation); }));
        }
        // The first close stops the task's slow script and waits for the task; the closes that
        // follow it change nothing.
        ::PostMessageA(main, WM_CLOSE, 0, 0);
        for (int close = 0; close < 3; ++close) {
            ::PostMessageA(main, WM_CLOSE, 0, 0);
            ::Sleep(200);
        }
        EXPECT_EQ(0, program.WaitForExit());
        VyIniFile file(IniPath(), 0x10000);
        EXPECT_EQ("", Section(file, "ErrorLog").GetString("Dump", ""));
        EXPECT_EQ(88u, Section(file, "VELKAROSeacher").GetString("Placement", "").size());
    }
}

// An in-house exception that a command leaves uncaught ends the program: logged in the ini
// file, the generic box, exit code 2, and nothing of the close saved.
TEST_F(SearcherProgramTest, AnInHouseExceptionFromACommandIsLoggedAndEndsWithCodeTwo)
{
    WriteSettings("english.dll");
    VELKARO::StringTable::LoadLanguageDll("english.dll");
    namespace Message = VELKARO::StringTable::Message;
    Program program(ProgramPath());
    ASSERT_TRUE(program.IsStarted());
    HWND main = program.WaitForWindow("VYPANEL");
    ASSERT_NE(main, nullptr);
    // The settings sheet's language page lists the language folder, which went away while the
    // program ran (its library stays loaded).
    ASSERT_TRUE(::MoveFileA(app.PathOf("lang").c_str(), app.PathOf("lang-gone").c_str()));
    ::PostMessageA(main, WM_COMMAND, 2005, 0);
    HWND sheet = program.WaitForWindow("#32770");
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0; }));
    // The language page is built when it is first shown.
    ::PostMessageA(sheet, PSM_SETCURSEL, 1, 0);
    HWND box = program.WaitForWindowWhere([](HWND window) { return ::GetDlgItem(window, 0xFFFF) != nullptr; });
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Message::UnexpectedErrorCaption.GetString(), TextOf(box));
    EXPECT_EQ(Message::UnexpectedError.GetString(), TextOf(::GetDlgItem(box, 0xFFFF)));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(2, program.WaitForExit());
    VyIniFile file(IniPath(), 0x10000);
    EXPECT_FALSE(Section(file, "ErrorLog").GetString("Time", "").empty());
    EXPECT_EQ(0u, Section(file, "ErrorLog").GetString("Dump", "").rfind("class VyFileAccessException : " + app.PathOf("lang"), 0))
        << Section(file, "ErrorLog").GetString("Dump", "");
    EXPECT_EQ("", Section(file, "VELKAROSeacher").GetString("Placement", ""));
}

} // namespace

namespace {

class SearcherProgramJapaneseLocale : public SearcherProgramTest {
};

// Without a language library the box has no texts to take: a Japanese user gets the program's
// own Japanese wording (Shift-JIS).
TEST_F(SearcherProgramJapaneseLocale, AMissingLanguageLibraryIsReportedInJapanese)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs code page 932";
    }
    WriteSettings("");
    {
        VyIniFile file(IniPath(), 0x10000);
        file.GetSection("Settings").SetString("Language", "nothing.dll");
    }
    Program program(ProgramPath());
    HWND box = program.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ("\x8C\xBE\x8C\xEA\x91\x49\x91\xF0\x83\x47\x83\x89\x81\x5B", TextOf(box));
    EXPECT_EQ("\x8C\xBE\x8C\xEA DLL \x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x8E\x9E\x82\xC9\x83\x47\x83\x89"
              "\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n"
              "\x8C\xBE\x8C\xEA : nothing.dll",
              TextOf(::GetDlgItem(box, 0xFFFF)));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(3, program.WaitForExit());
}

} // namespace
