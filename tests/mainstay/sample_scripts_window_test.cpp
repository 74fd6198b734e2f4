// The commands of the sample scripts as a user runs them in the converter's main window: the
// list's processors through its pop-up menu, the script tool through the tool command, and the
// conversion hooks through a conversion of the selected entry, each checked by what it did.
#include "mainstay/main_frame_test_support.h"
#include "dialogs/parameter_sheet_user.h"
#include "tests/support/vy_popup_menu_user.h"
#include "vyl/vy_screenshot.h"

#include "base/bms_data.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/entry.h"
#include "vyl/vy_string.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace {

using MainFrameTest::BoxAnswerer;
using VyWindowTest::SheetUser;
namespace Command = VELKARO::Mainstay::Command;

// The demo chart's sound files, which CopyDemo copies or deletes one by one. The tests expect
// kick, hat and pad under 01, 03 and 09, which matches their places in this list.
const char* const DemoSounds[] = {"kick.wav",   "snare.wav",  "hat.wav",    "bass_c.wav", "bass_g.wav",
                                  "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"};

// The processors' place in the list's pop-up: the processor sub-menu, the "Chart" group, its item.
const int ChartGroup = 0;
// These are places within the "Chart" group, counted from 0. The scripts' menu order decides which
// processor each one picks.
const int PrintKeySounds = 0;
// This is the third item of the "Chart" group, so one item sits between it and PrintKeySounds.
const int OpenChartsFolder = 2;

// The fixture adds the steps a user takes to MainWindowTest: copying the demo into the test's
// folder, choosing a processor from the list's pop-up, and running a conversion. A helper thread
// works the menus, dialogs and boxes while the window's own thread is held inside the command.
class SampleScriptsInTheWindow : public MainFrameTest::MainWindowTest {
protected:
    // Installs the key-sound check tool in the scripts folder's script_tools subfolder, where the
    // tool tests pick it.
    void SetUp() override
    {
        // The base set-up runs first. The tool is then copied with overwriting allowed (FALSE), so
        // a copy left from an earlier run is replaced.
        MainWindowTest::SetUp();
        ::CreateDirectoryA((scripts + "\\script_tools").c_str(), nullptr);
        ::CopyFileA(MainFrameTest::ProgramFile("script_tools\\check_key_sounds.nut").c_str(),
                    (scripts + "\\script_tools\\check_key_sounds.nut").c_str(), FALSE);
    }

    // The demo chart and its key sounds in the test's folder, but those named.
    std::string CopyDemo(const std::vector<std::string>& without = {})
    {
        // The source path is turned into a Windows path because every path below is joined with
        // backslashes.
        const std::string demo = VyTest::WindowsPath(std::string(VY_TEST_SOURCE_DIR) + "/samples/demo");
        ::CopyFileA((demo + "\\demo.bms").c_str(), (folder + "\\demo.bms").c_str(), FALSE);
        // Every demo sound is handled on each call. A name in `without` is deleted, so a sound
        // copied by an earlier case in the same test is gone too. Example: {"pad.wav"} copies
        // eight sounds and deletes pad.wav.
        for (const char* name : DemoSounds) {
            // `left` means the sound is left out of the folder.
            const bool left = std::find(without.begin(), without.end(), name) != without.end();
            const std::string path = folder + "\\" + name;
            if (left) {
                ::DeleteFileA(path.c_str());
            } else {
                ::CopyFileA((demo + "\\" + name).c_str(), path.c_str(), FALSE);
            }
        }
        // demo.bms is copied again on each call, which undoes any chart text a previous case wrote
        // over it.
        return folder + "\\demo.bms";
    }

    // Opens the list's pop-up over the row and chooses the processor down the positions of the
    // processor sub-menu, by the keys a user presses.
    bool ChooseProcessor(int row, const std::vector<int>& path)
    {
        // The processor acts on the selected entries, so the row is selected before the menu
        // opens.
        frame->GetList().GetItem(row).SetSelected(true);
        // The cursor is placed inside the list, 40 pixels in from its left edge and 20 up from its
        // bottom edge.
        const RECT list = frame->GetList().GetRectangle();
        // The cursor's position is set before the right click is sent, so the pop-up opens over
        // the list.
        VyWindow::SetCursorPosition(POINT{list.left + 40, list.bottom - 20});
        // The pop-up's menu loop runs on this thread. The helper looks for that thread's menus.
        const DWORD thread = ::GetCurrentThreadId();
        // The full path starts at the processor sub-menu. Example: {ChartGroup, PrintKeySounds}
        // becomes {ProcessorMenuPosition, 0, 0}.
        std::vector<int> positions{VELKARO::Mainstay::ListPopupMenu::ProcessorMenuPosition};
        positions.insert(positions.end(), path.begin(), path.end());
        bool chosen = false;
        // A second thread is needed because NotifyList does not return while the pop-up's menu
        // loop runs on this thread. `chosen` is written there and read only after Wait.
        VyFunctionThread user([&] {
            chosen = VyTest::ChooseFromPopup(thread, frame->GetHandle(), frame->GetListPopup().GetMenu().GetHandle(),
                                             positions);
            // A menu left open would hold the test: Escape closes every level.
            for (int i = 0; i < 10 && VyTest::FindThreadWindow(thread, &VyTest::IsVisiblePopupMenu); ++i) {
                ::PostMessageA(frame->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
                ::Sleep(100);
            }
        });
        // The helper starts before the click, so it is already looking when the menu appears.
        user.Start();
        NMHDR click{};
        // A faked right-click notification opens the pop-up the way the list's own right click
        // does.
        click.code = NM_RCLICK;
        NotifyList(click);
        // Wait returns only after the helper has chosen and closed any menus still open.
        user.Wait();
        // Pumping handles the Escape keys and other messages that were posted but not yet handled
        // before the caller checks results.
        VyForm::PumpMessages();
        // `chosen` is false when a position could not be reached in the menu.
        return chosen;
    }

    // Converts the selected entry in the conversion dialog and closes it once the conversion is
    // over; the texts of the boxes that came up.
    std::vector<std::string> ConvertSelected()
    {
        // The conversion dialog runs on this thread. The helper finds it by this thread's id.
        const DWORD thread = ::GetCurrentThreadId();
        // The dialog is recognised by its caption, which is read from the string table.
        const std::string title = VELKARO::StringTable::Convert::Title.GetString();
        std::vector<std::string> boxes;
        // `returned` is set once Command has come back, and it ends the helper's loop on its next
        // pass.
        std::atomic<bool> returned{false};
        // The helper makes up to 600 passes of 100 ms, about a minute. On each pass it either
        // answers one visible message box or asks the dialog to close again.
        VyFunctionThread user([&] {
            // If no dialog shows within 20 s, `dialog` is null and the loop only answers boxes.
            HWND dialog = VyTest::WaitForThreadDialog(
                thread, [&](HWND w) { return VyTest::TextOf(w) == title; }, 20000);
            // The dialog refuses to close while its conversion runs.
            for (int i = 0; i < 600 && !returned; ++i) {
                // The conversion's own boxes come from its worker thread.
                if (HWND box = VyTest::FindVisibleWindowOf(::GetCurrentProcessId(), [](HWND w) {
                        // The search covers the whole process, since the worker thread's boxes do
                        // not belong to the dialog's thread.
                        return VyTest::IsVisibleDialog(w) && VyWindowTest::IsMessageBox(w);
                    })) {
                    // The text is saved before OK is posted. WaitGone keeps the same box from
                    // being counted twice.
                    boxes.push_back(VyTest::TextOf(::GetDlgItem(box, 0xFFFF)));
                    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                    SheetUser::WaitGone(box);
                } else if (dialog) {
                    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
                }
                ::Sleep(100);
            }
        });
        // The helper starts before the command, so it is waiting when the dialog opens.
        user.Start();
        // Command comes back only after the dialog has closed, which is what lets the helper's
        // loop end.
        Command(Command::ConvertOne);
        // Setting `returned` before Wait lets the helper's loop stop on its next pass instead of
        // running to 600.
        returned = true;
        user.Wait();
        // The texts are in the order the boxes came up. The list is empty when no box appeared.
        return boxes;
    }

    // A top-level window of any process, of that class and with that text.
    static HWND FindWindowOfAnyProcess(const std::string& className, const std::string& text)
    {
        // A process id of 0 means the search is not limited to this process, so windows of the
        // shell are found too.
        return VyTest::FindVisibleWindowOf(0, [&](HWND window) {
            return VyTest::ClassOf(window) == className && VyTest::TextOf(window) == text;
        });
    }
};

// Each column of the sample scripts shows its value and sorts by it on a click of its header;
// the charts are made so that every column gives another order (levels as numbers: 9 first).
TEST_F(SampleScriptsInTheWindow, EveryColumnShowsItsValueAndSortsByIt)
{
    ::CreateDirectoryA((folder + "\\z").c_str(), nullptr);
    // Four charts, each with distinct title, artist, level and path orders, so every column sort
    // yields a different file order.
    struct Chart {
        std::string path;
        const char* title;
        const char* artist;
        const char* level;
    };
    // A level that is no number sorts first.
    const Chart charts[] = {
        {folder + "\\c.bms", "Beta", "Alice", "11"},
        {folder + "\\a.bms", "Gamma", "Bob", "10"},
        {folder + "\\z\\b.bms", "Alpha", "Carol", "9"},
        {folder + "\\d.bms", "Delta", "Dave", "?"},
    };
    // The window is opened before the charts are written and added.
    Open();
    // Records the text of any box that comes up, so the test can require that none did.
    BoxAnswerer boxes(::GetCurrentThreadId());
    for (const Chart& chart : charts) {
        // Each chart is minimal: title, artist, level and one object line.
        VyTest::WriteBytes(chart.path, "#TITLE " + std::string(chart.title) + "\r\n#ARTIST " + chart.artist +
                                           "\r\n#PLAYLEVEL " + chart.level + "\r\n#00111:01\r\n");
        // Entries are listed in the order added, which the Column checks below rely on.
        frame->AddEntry(chart.path);
    }
    // Shows the sample scripts' columns in the list.
    Command(Command::DisplayCells);
    // This is an ASSERT because the checks below pick columns by index.
    ASSERT_EQ(Headers(), (std::vector<std::string>{"File", "Title", "Artist", "Level", "Path"}));
    EXPECT_EQ(Column(0), (std::vector<std::string>{"c.bms", "a.bms", "b.bms", "d.bms"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Beta", "Gamma", "Alpha", "Delta"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Alice", "Bob", "Carol", "Dave"}));
    // The level cells show the raw text, including "?".
    EXPECT_EQ(Column(3), (std::vector<std::string>{"11", "10", "9", "?"}));
    // The path column holds the full path, so b.bms shows its "z" subfolder.
    EXPECT_EQ(Column(4), (std::vector<std::string>{charts[0].path, charts[1].path, charts[2].path, charts[3].path}));
    struct Sort {
        int column;
        std::vector<std::string> files;
    };
    // Example for column 3: "?" sorts first, then 9, 10 and 11 as numbers, giving d, b, a, c.
    // Sorted as text, "9" would come after "11". For column 4, b.bms comes last because of its "z"
    // folder.
    const Sort sorts[] = {
        {0, {"a.bms", "b.bms", "c.bms", "d.bms"}},
        {1, {"b.bms", "c.bms", "d.bms", "a.bms"}},
        {2, {"c.bms", "a.bms", "b.bms", "d.bms"}},
        {3, {"d.bms", "b.bms", "a.bms", "c.bms"}},
        {4, {"a.bms", "c.bms", "d.bms", "b.bms"}},
    };
    // Each header is clicked once, in turn, and the file order is checked after each click.
    for (const Sort& sort : sorts) {
        ClickHeader(sort.column);
        // The header's name is added to a failure message, to show which sort went wrong.
        EXPECT_EQ(Column(0), sort.files) << Headers()[sort.column];
    }
    // The streamed front() is evaluated only when the expectation fails, that is, when a box text
    // exists.
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// The entry's property dialog lists one row per script-provided property of the demo chart.
TEST_F(SampleScriptsInTheWindow, ThePropertiesOfAnEntryShowTheRowsOfTheSampleScripts)
{
    // A fresh demo chart and its sounds are copied in, then added and selected as the properties'
    // target.
    const std::string chart = CopyDemo();
    Open();
    frame->AddEntry(chart);
    frame->GetList().GetItem(0).SetSelected(true);
    std::vector<std::pair<std::string, std::string>> rows;
    // `returned` stays false until the property command comes back, and CloseEverything uses it.
    std::atomic<bool> returned{false};
    // Answers dialogs of this thread from the driver thread.
    SheetUser user(::GetCurrentThreadId());
    // The driver reads the dialog's list before closing it, because Command does not return while
    // the dialog is open.
    VyFunctionThread driver([&] {
        const std::string title = VELKARO::StringTable::Entry::Title.GetString();
        // The property dialog is recognised by its caption, which is taken from the string table.
        HWND dialog = VyWindowTest::WaitForDialog(user.GetThread(), [&](HWND w) { return VyTest::TextOf(w) == title; });
        // The first list-view child holds the rows. With no dialog there is no list.
        HWND list = dialog ? VyTest::FindChildWindow(dialog, [](HWND w) { return VyTest::ClassOf(w) == "SysListView32"; })
                           : nullptr;
        // When no list is found, the count is 0, `rows` stays empty, and the comparison below
        // fails.
        const int count = list ? static_cast<int>(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
        for (int row = 0; row < count; ++row) {
            std::pair<std::string, std::string> cells;
            // Column 0 holds the label and column 1 the value.
            for (int column : {0, 1}) {
                // Each cell's text is read into 256 bytes. Longer text is cut short.
                char text[256] = {};
                LVITEMA item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = sizeof(text);
                ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
                (column == 0 ? cells.first : cells.second) = text;
            }
            rows.push_back(cells);
        }
        // The dialog is closed only after every row has been read.
        if (dialog) {
            ::PostMessageA(dialog, WM_CLOSE, 0, 0);
        }
        // Closes whatever is still open until `returned` is set.
        user.CloseEverything(returned);
    });
    driver.Start();
    // Opens the property dialog for the selected entry.
    Command(Command::ShowPropertyOfEntry);
    returned = true;
    driver.Wait();
    // The entry that was added is read back, to check its loaded data.
    const std::shared_ptr<VELKARO::Mainstay::Entry>& entry = frame->GetEntries()[0];
    // Data must be loaded, since the "Objects" row is checked against its object count.
    ASSERT_TRUE(entry->GetBmsData());
    // The expected rows are the demo chart's header values and its object count, in the dialog's
    // row order.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"Title", "Demo chart"},
                        {"Artist", "velkaro"},
                        {"Genre", "DEMO"},
                        {"BPM", "130"},
                        {"Level", "1"},
                        {"Objects", std::to_string(entry->GetBmsData()->GetObjectCount())}}));
}

// A processor that prints opens the output window.
TEST_F(SampleScriptsInTheWindow, PrintTheKeySoundsShowsThemInTheOutputWindow)
{
    // pad.wav is left out, so exactly one sound is missing.
    const std::string chart = CopyDemo({"pad.wav"});
    Open();
    BoxAnswerer boxes(::GetCurrentThreadId());
    frame->AddEntry(chart);
    // The output window starts hidden, so its showing later is the processor's doing.
    ASSERT_FALSE(frame->GetOutputDialog().IsVisible());
    // The first item of the "Chart" group, applied to row 0.
    ASSERT_TRUE(ChooseProcessor(0, {ChartGroup, PrintKeySounds}));
    const std::string printed = frame->GetOutputDialog().GetText();
    EXPECT_TRUE(frame->GetOutputDialog().IsVisible()) << "a processor that prints shows what it printed";
    // The chart's full path appears on a line of its own.
    EXPECT_NE(printed.find(chart + "\n"), std::string::npos) << printed;
    // Each key sound is printed as two spaces, its index, and its name.
    EXPECT_NE(printed.find("  01 kick.wav\n"), std::string::npos) << printed;
    // The missing mark follows the name after two spaces.
    EXPECT_NE(printed.find("pad.wav  (missing)\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("kick.wav  (missing)"), std::string::npos) << printed;
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // Saves the output window's image into the binary folder, where it can be viewed.
    VyScreenshot::SaveWindow(frame->GetOutputDialog().GetHandle(),
                             std::string(VY_TEST_BINARY_DIR) + "/main_window_printed_key_sounds.png");
}

// This processor prints nothing and makes the shell show the chart's folder.
TEST_F(SampleScriptsInTheWindow, OpenTheChartsFolderShowsTheFolder)
{
    const std::string chart = CopyDemo();
    // The part after the last backslash is the folder's name, which is the caption the shell's
    // window is expected to have.
    const std::string name = folder.substr(folder.rfind('\\') + 1);
    Open();
    BoxAnswerer boxes(::GetCurrentThreadId());
    frame->AddEntry(chart);
    // The third item of the "Chart" group, applied to row 0.
    ASSERT_TRUE(ChooseProcessor(0, {ChartGroup, OpenChartsFolder}));
    // The shell shows the folder in a window of its own program.
    HWND shown = VyTest::WaitForWindow([&] { return FindWindowOfAnyProcess("ExplorerWClass", name); }, 20000);
    // The folder's full path is added to a failure message.
    EXPECT_NE(shown, nullptr) << "no window shows " << folder;
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
    // Nothing is printed, so the output window stays empty.
    EXPECT_EQ(frame->GetOutputDialog().GetText(), "");
    // The shell's window is closed so it does not outlive the test. The wait checks that it went.
    if (shown) {
        ::PostMessageA(shown, WM_CLOSE, 0, 0);
        EXPECT_TRUE(VyTest::WaitUntil([&] { return !::IsWindow(shown); }, 10000));
    }
}

// The tool is run through the tool command and is given the chart through its own file dialog.
TEST_F(SampleScriptsInTheWindow, TheKeySoundCheckToolListsTheMissingSounds)
{
    // Two sounds, hat and pad, are missing. They are numbered 03 and 09 in the demo chart.
    const std::string chart = CopyDemo({"hat.wav", "pad.wav"});
    Open();
    // `picked` is true only if both files were picked. It is written on the driver thread and read
    // after Wait.
    bool picked = false;
    std::atomic<bool> returned{false};
    SheetUser user(::GetCurrentThreadId());
    VyFunctionThread driver([&] {
        // The tool from the tool folder, then the chart in the tool's own file dialog.
        picked = user.PickFile(scripts + "\\script_tools\\check_key_sounds.nut") && user.PickFile(chart);
        // Closes remaining dialogs until the tool command returns.
        user.CloseEverything(returned);
    });
    driver.Start();
    // Runs the tool command. It comes back once the driver has picked the tool and the chart.
    Command(Command::ScriptTools);
    returned = true;
    driver.Wait();
    // This is an ASSERT: without both files picked, nothing is printed to check.
    ASSERT_TRUE(picked);
    const std::string printed = frame->GetOutputDialog().GetText();
    EXPECT_TRUE(frame->GetOutputDialog().IsVisible());
    // Missing sounds are printed with their index.
    EXPECT_NE(printed.find("03 hat.wav\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("09 pad.wav\n"), std::string::npos) << printed;
    // The summary line gives the chart's path and the count: 2 here.
    EXPECT_NE(printed.find(chart + ": 2 key sound(s) missing\n"), std::string::npos) << printed;
    // A sound that is present is not printed at all.
    EXPECT_EQ(printed.find("kick.wav"), std::string::npos) << printed;
}

// A sound that the chart names by its other extension is found, as a conversion finds it.
TEST_F(SampleScriptsInTheWindow, PrintTheKeySoundsFindsASoundByItsOtherExtension)
{
    // The demo is copied first so kick.wav is in the folder. The chart is then replaced by two
    // definitions and one object line that uses both.
    const std::string chart = CopyDemo();
    // kick.ogg does not exist but kick.wav does. nowhere.ogg has no file under either extension.
    VyTest::WriteBytes(chart, "#WAV01 kick.ogg\r\n#WAV02 nowhere.ogg\r\n#00111:0102\r\n");
    Open();
    // Any box coming up during the processor run fails the test.
    BoxAnswerer boxes(::GetCurrentThreadId());
    frame->AddEntry(chart);
    // The first item of the "Chart" group, run on the rewritten chart.
    ASSERT_TRUE(ChooseProcessor(0, {ChartGroup, PrintKeySounds}));
    const std::string printed = frame->GetOutputDialog().GetText();
    // Found through kick.wav, it is printed under its written name and without the missing mark.
    EXPECT_NE(printed.find("  01 kick.ogg\n"), std::string::npos) << printed;
    // A sound found neither way is printed with the missing mark.
    EXPECT_NE(printed.find("  02 nowhere.ogg  (missing)\n"), std::string::npos) << printed;
    // Any box that came up fails the check, and its text is shown.
    EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts().front();
}

// The key-sound check tool on a chart that lacks nothing, on one that names a sound by its
// other extension, and with its file dialog cancelled.
TEST_F(SampleScriptsInTheWindow, TheKeySoundCheckToolFindsTheSoundsAsAConversionDoes)
{
    // One run of the key-sound check tool per case.
    struct Case {
        const char* name;
        const char* chart; // null: the demo chart as it is
        bool pick;
        std::vector<std::string> printed; // "%" stands for the chart's path
        std::vector<std::string> notPrinted;
    };
    // Example: "%: 1 key sound(s) missing\n" becomes the chart's path followed by ": 1 key
    // sound(s) missing".
    const Case cases[] = {
        {"every sound there", nullptr, true, {"%: 0 key sound(s) missing\n"}, {".wav\n"}},
        {"a sound named by its other extension", "#WAV01 kick.ogg\r\n#WAV02 nowhere.ogg\r\n#00111:0102\r\n", true,
         {"02 nowhere.ogg\n", "%: 1 key sound(s) missing\n"}, {"kick"}},
        {"the file dialog cancelled", nullptr, false, {}, {"missing", "Cannot"}},
    };
    // Each case sets up its own chart and runs the tool once in a freshly opened window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the full demo, which undoes the chart text an earlier case wrote.
        const std::string chart = CopyDemo();
        if (c.chart) {
            // The case's chart text replaces the demo chart before the window opens.
            VyTest::WriteBytes(chart, c.chart);
        }
        // Open is paired with Destroy at the end of the body, so each case gets a new window.
        Open();
        bool picked = false;
        std::atomic<bool> returned{false};
        // Each case has its own dialog answerer bound to this thread.
        SheetUser user(::GetCurrentThreadId());
        VyFunctionThread driver([&] {
            // The tool must be picked in every case.
            picked = user.PickFile(scripts + "\\script_tools\\check_key_sounds.nut");
            // Only the cases that pick go on to choose the chart in the tool's dialog.
            if (c.pick) {
                picked = picked && user.PickFile(chart);
            } else {
                // The tool's own dialog came up; the user closes it unanswered.
                picked = picked && VyWindowTest::WaitForDialog(user.GetThread(), [](HWND w) {
                                       // The tool's own file dialog is recognised by its file-name
                                       // field.
                                       return VyWindowTest::FileNameControl(w) != nullptr;
                                   }) != nullptr;
            }
            user.CloseEverything(returned);
        });
        driver.Start();
        // Runs the tool command, which returns once the driver has finished with its dialogs.
        Command(Command::ScriptTools);
        returned = true;
        driver.Wait();
        ASSERT_TRUE(picked);
        const std::string printed = frame->GetOutputDialog().GetText();
        // Each expected text is taken by value, so its "%" is replaced in this copy only.
        for (std::string expected : c.printed) {
            const size_t mark = expected.find('%');
            if (mark != std::string::npos) {
                expected.replace(mark, 1, chart);
            }
            EXPECT_NE(printed.find(expected), std::string::npos) << expected << " in\n" << printed;
        }
        for (const std::string& unexpected : c.notPrinted) {
            // A text listed as not printed must appear nowhere in the output.
            EXPECT_EQ(printed.find(unexpected), std::string::npos) << unexpected << " in\n" << printed;
        }
        if (!c.pick) {
            // A cancelled dialog leaves the output completely empty.
            EXPECT_EQ(printed, "");
        }
        // Closes the window so the next case's Open starts fresh.
        Destroy();
    }
}

// Every hook of the sample scripts in one conversion each, as the user starts it from the list:
// the paths they decide, what they print in the log, and what the after-process settings do with
// a program that copies the output.
TEST_F(SampleScriptsInTheWindow, AConversionRunsTheHooksOfTheSampleScripts)
{
    // The system folder is read to build the after-process program's full path.
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    // cmd.exe runs the copy command given in the after-process arguments.
    const std::string copier = std::string(system) + "\\cmd.exe";
    // Each case sets up one conversion, then checks the log, the files and the boxes.
    struct Case {
        const char* name;
        std::function<void(VELKARO::Core::ConvertParameter&, const std::string& folder)> set;
        std::vector<std::string> logged; // "%" stands for the test's folder
        std::vector<std::string> notLogged;
        std::vector<std::string> written; // files that hold a wave afterwards
        std::vector<std::string> absent;
        // Only the cases with `copied` wait for copy.wav to appear.
        bool copied = false; // the after-process program found the output and copied it
        // The number of message boxes the conversion raised.
        size_t boxes = 0;
    };
    // Fields are set in order. Example: {true, false, false} means wait, keep the output, run in
    // front, with a program, switched on.
    struct AfterProcess {
        bool wait;
        bool remove;
        bool background = true;
        bool program = true;
        bool on = true;
    };
    // Builds the parameter setter for one after-process case.
    auto afterProcess = [copier](AfterProcess a) {
        return [copier, a](VELKARO::Core::ConvertParameter& p, const std::string& folder) {
            // Overwriting is allowed in every after-process case.
            p.never_overwrite_output_file = false;
            p.execute_after_process = a.on;
            p.after_process_execute_file = a.program ? copier : "";
            // Copies the conversion's output, demo.wav, to copy.wav in the same folder,
            // overwriting with /Y.
            p.after_process_execute_arguments = "/C copy /Y \"" + folder + "\\demo.wav\" \"" + folder + "\\copy.wav\"";
            p.after_process_start_on_background = a.background;
            p.after_process_wait_for_process_exit = a.wait;
            p.after_process_delete_output_file = a.remove;
        };
    };
    // Builds a setter that only rewrites demo.bms with the given chart text.
    auto chart = [](const std::string& text) {
        return [text](VELKARO::Core::ConvertParameter&, const std::string& folder) {
            VyTest::WriteBytes(folder + "\\demo.bms", text);
        };
    };
    // The cases run in this order.
    const std::vector<Case> cases = {
        {"named after the chart", [](auto&, const auto&) {}, {"Written: %\\demo.wav\n"}, {}, {"demo.wav"}, {}},
        {"never overwriting: the next free name",
         [](auto&, const std::string& folder) { VyTest::WriteBytes(folder + "\\demo.wav", "old"); },
         {"Written: %\\demo.1.wav\n"}, {}, {"demo.1.wav"}, {}},
        {"the template, without the characters a path cannot hold",
         [](VELKARO::Core::ConvertParameter& p, const auto&) {
             // With ogg output, the template's auto extension gives ".ogg".
             p.output_as_ogg = true;
             // With the demo's title and artist, the expected name is "Demo chart velkaro.ogg".
             // The angle brackets are gone.
             p.output_file_template = "%dirname%{%input%}%\\%header%(\"TITLE\") <%header%(\"ARTIST\")>.%auto_extension%";
         },
         {"Written: %\\Demo chart velkaro.ogg\n"}, {}, {"Demo chart velkaro.ogg"}, {"demo.wav"}},
        {"a sound named .ogg is read from its .wav; a sound found neither way is reported",
         chart("#BPM 120\r\n#WAV01 kick.ogg\r\n#WAV02 nowhere.wav\r\n#00111:0102\r\n"),
         {"nowhere.wav", "Written: %\\demo.wav\n"}, {"kick"}, {"demo.wav"}, {}},
        {"a chart error with its level and line",
         chart("#BPM 120\r\n#WAV01 kick.wav\r\n#00111:0100\r\n#00112:0Z00\r\n"),
         {"] line 4: ", "Written: %\\demo.wav\n"}, {}, {"demo.wav"}, {}},
        {"an abort by an error", [](auto&, const std::string& folder) { ::DeleteFileA((folder + "\\demo.bms").c_str()); },
         {"Aborted.\n"}, {"Written"}, {}, {"demo.wav"}, false, 1},
        {"after-process off: nothing runs and the output stays", afterProcess({true, true, true, true, false}), {},
         {"ended with", "Deleted"}, {"demo.wav"}, {"copy.wav"}},
        {"after-process without a program, deleting the output", afterProcess({false, true, true, false}),
         {"Deleted: %\\demo.wav\n"}, {"ended with"}, {}, {"demo.wav", "copy.wav"}},
        {"after-process in front, waiting, keeping the output", afterProcess({true, false, false}),
         {" ended with 0.\n"}, {"Deleted"}, {"demo.wav", "copy.wav"}, {}, true},
        {"after-process, waiting, keeping the output", afterProcess({true, false}),
         {" ended with 0.\n"}, {"Deleted"}, {"demo.wav", "copy.wav"}, {}, true},
        {"after-process, not waiting, keeping the output", afterProcess({false, false}), {}, {"Deleted"}, {"demo.wav"},
         {}, true},
        {"after-process, waiting, deleting the output", afterProcess({true, true}),
         {" ended with 0.\n", "Deleted: %\\demo.wav\n"}, {}, {"copy.wav"}, {"demo.wav"}, true},
        // The program gets the output before it goes, whatever the wait says.
        {"after-process, not waiting, deleting the output", afterProcess({false, true}),
         {" ended with 0.\n", "Deleted: %\\demo.wav\n"}, {}, {"copy.wav"}, {"demo.wav"}, true},
    };
    // Each case copies the demo, clears earlier outputs, converts once and checks the results.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // demo.bms is copied again on each case, which undoes the chart a previous case wrote.
        const std::string chartPath = CopyDemo();
        // Removes any earlier case's outputs, so only this conversion's files are there.
        for (const char* name : {"demo.wav", "demo.1.wav", "copy.wav", "Demo chart velkaro.ogg"}) {
            ::DeleteFileA((folder + "\\" + name).c_str());
        }
        // The log is deleted so only this conversion's lines are read.
        const std::string log = folder + "\\conversion.log";
        ::DeleteFileA(log.c_str());
        Open();
        // The common parameter is reset to defaults, so no earlier case's settings remain.
        VELKARO::Core::ConvertParameter& parameter = frame->GetCommonParameter();
        // With defaults, existing output is not overwritten, which gives demo.1.wav in the second
        // case.
        parameter = VELKARO::Core::ConvertParameter();
        parameter.output_log = true;
        parameter.log_file_path = log;
        // The case's setter runs after the log settings and may add files or rewrite the chart.
        c.set(parameter, folder);
        // `old` is not empty only when the case itself wrote a demo.wav.
        const std::string old = VyTest::ReadBytesIfAny(folder + "\\demo.wav");
        frame->AddEntry(chartPath);
        frame->GetList().GetItem(0).SetSelected(true);
        // Runs the conversion and collects any box texts.
        const std::vector<std::string> boxes = ConvertSelected();
        // The log is read only after the window has been destroyed.
        Destroy();
        // The log file is written in text mode.
        const std::string logged = VyString::RemoveCarriageReturn(VyTest::ReadBytesIfAny(log));
        for (std::string expected : c.logged) {
            const size_t mark = expected.find('%');
            if (mark != std::string::npos) {
                expected.replace(mark, 1, folder);
            }
            // Each expected line must appear in the log, with "%" replaced by the test's folder.
            EXPECT_NE(logged.find(expected), std::string::npos) << expected << " in\n" << logged;
        }
        for (const std::string& unexpected : c.notLogged) {
            EXPECT_EQ(logged.find(unexpected), std::string::npos) << unexpected << " in\n" << logged;
        }
        for (const std::string& name : c.written) {
            // A file larger than 44 bytes, the size of a plain wave header, holds sound data.
            EXPECT_GT(VyTest::ReadBytesIfAny(folder + "\\" + name).size(), 44u) << name;
        }
        for (const std::string& name : c.absent) {
            EXPECT_FALSE(VyTest::FileExists(folder + "\\" + name)) << name;
        }
        if (c.copied) {
            // A program that runs on by itself takes its time.
            const std::string copy = folder + "\\copy.wav";
            // Waits up to 10 s. A timeout is caught by the next check.
            VyTest::WaitUntil([&] { return VyTest::ReadBytesIfAny(copy).size() > 44; }, 10000);
            EXPECT_GT(VyTest::ReadBytesIfAny(copy).size(), 44u) << "the program found the output";
        }
        if (!old.empty()) {
            // A file that was already there must be left byte for byte as it was.
            EXPECT_EQ(VyTest::ReadBytesIfAny(folder + "\\demo.wav"), old) << "an old output stays as it was";
        }
        // The number of boxes must match the case. The first box's text is shown when they differ.
        EXPECT_EQ(boxes.size(), c.boxes) << (boxes.empty() ? std::string() : boxes.front());
    }
}

} // namespace
