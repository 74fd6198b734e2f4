/*
 * Tests of the batch conversion dialog, run against real windows and real demo charts. Each test
 * builds a top-level panel standing in for the main window and a temporary folder; DemoChart
 * copies the demo chart and its sounds into a subfolder of it, and EntriesOf turns the chart paths
 * into entries that the fixture owns. RunBatch shows the batch dialog and hides the panel. It then
 * starts a user thread with the test's actions and runs the batch on the test thread, pumping
 * messages until that thread ends. Afterwards the tests read the result rows, the status label,
 * the abort button and the log window.
 */
#include "vy_gtest.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_window_probe.h"
#include "tests/support/vy_unique_name.h"
#include "core/conversion_fixture.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/entry.h"
#include "mainstay/multiple_conversion_dialog.h"
#include "vyl/vy_thread.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using VELKARO::ConverterDialog;
using VELKARO::Mainstay::Entry;
using VELKARO::Mainstay::MultipleConvertDialog;
namespace Text = VELKARO::StringTable::Multiple;

namespace {

using VyTest::WaitUntil;
using VyTest::TextOf;

// Matches the whole window text exactly, among the visible windows of this process; the tests
// treat a null result as not found yet and poll with WaitUntil.
HWND VisibleWindowWithCaption(const std::string& caption)
{
    return VyTest::FindVisibleWindowOf(::GetCurrentProcessId(), [&](HWND window) { return TextOf(window) == caption; });
}

// Each test gets a fresh shown panel and folder; the entries and the boxes closed by RunBatch are
// kept per test for the expectations.
class MultipleConvertDialogTest : public ::testing::Test {
protected:
    // Runs once for the suite: common controls must be ready before any list or dialog is made,
    // and the English library gives the string table texts that the tests compare captions and
    // labels against.
    static void SetUpTestSuite()
    {
        VyWindow::InitializeCommonControls();
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        VELKARO::ApplicationIconList::InitializeIcons();
    }
    // Releases the language library only after every test of the suite has run.
    static void TearDownTestSuite() { VELKARO::StringTable::LanguageLibrary.reset(); }

    // Created and shown before every test, so that each batch dialog has a visible owner that
    // RunBatch can hide.
    void SetUp() override
    {
        main.CreateTopLevel();
        main.SetText("Main window");
        main.SetPositionSize(30, 30, 400, 300);
        main.Show();
        // The test name and the process suffix keep folders apart between tests and between runs
        // at the same time.
        folder = VyTest::MakeTempDirectory(std::string("batch-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                           VyTest::ProcessUniqueSuffix());
    }
    // Destroys the panel that SetUp created.
    void TearDown() override { ::DestroyWindow(main.GetHandle()); }

    // The demo chart in a folder of its own, without the key sounds left out.
    std::string DemoChart(const std::string& name, const std::vector<std::string>& leaveOut = {})
    {
        // Each chart gets its own subfolder, so its output demo.wav lands beside it; the third
        // test checks third\demo.wav there.
        const std::string chartFolder = folder + "\\" + name;
        ::CreateDirectoryA(chartFolder.c_str(), nullptr);
        const std::string source = std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/";
        // Leaving a sound out gives a chart that converts with an error: without snare.wav the
        // "second" row reads WithError and NeedFix.
        for (const char* file : {"demo.bms", "kick.wav", "snare.wav", "hat.wav", "bass_c.wav", "bass_g.wav",
                                 "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"}) {
            if (std::find(leaveOut.begin(), leaveOut.end(), file) != leaveOut.end()) {
                continue;
            }
            // A source file that cannot be opened is still written, as an empty file.
            std::string bytes;
            if (FILE* in = std::fopen((source + file).c_str(), "rb")) {
                char buffer[65536];
                for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), in)) > 0;) {
                    bytes.append(buffer, read);
                }
                std::fclose(in);
            }
            VyTest::WriteBytes(chartFolder + "\\" + file, bytes);
        }
        // The chart path the entry is made from; the converted wave takes the same name with .wav.
        return chartFolder + "\\demo.bms";
    }

    // The dialog receives raw pointers, so the entries stay in the fixture's vector until the test
    // ends; list order follows the chart order.
    std::vector<Entry*> EntriesOf(const std::vector<std::string>& charts)
    {
        std::vector<Entry*> list;
        for (const std::string& chart : charts) {
            entries.push_back(std::make_unique<Entry>(chart));
            list.push_back(entries.back().get());
        }
        return list;
    }

    // Creates the batch dialog as the main window's command does and runs the batch on this thread
    // while the user acts from another.
    void RunBatch(MultipleConvertDialog& batch, const std::function<void()>& act)
    {
        // The same steps as the main window's command: create with the panel as owner, hide the
        // panel, show the batch.
        batch.ShowDialog(main);
        main.Hide();
        batch.Show();
        // The user thread must start before ConvertStart, because ConvertStart blocks this thread
        // until the batch is over.
        VyFunctionThread user([&] {
            act();
            // Boxes nobody expected go, so that the batch never waits on them.
            for (int round = 0; round < 100 && batch.IsRunning(); ++round) {
                if (HWND box = VisibleWindowWithCaption(VELKARO::StringTable::Convert::MBErrorAbortCaption.GetString())) {
                    leftBoxes.push_back(TextOf(box));
                    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
                }
                ::Sleep(100);
            }
        });
        user.Start();
        batch.ConvertStart();
        // The user reads this thread's windows: they must answer until the user is done.
        EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return user.IsFinished(); }, 60000));
        user.Wait();
    }

    // Three columns per row: the chart path, the result, and the third column (None, NeedFix,
    // ImmediatelyAbort, or empty for an unconverted row).
    std::vector<std::vector<std::string>> Rows(MultipleConvertDialog& batch)
    {
        std::vector<std::vector<std::string>> rows;
        auto& list = batch.GetResultList();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            rows.push_back({list.GetItem(i).GetText(), list.GetItem(i).GetSubItemText(1),
                            list.GetItem(i).GetSubItemText(2)});
        }
        return rows;
    }

    // Stands in for the main window: hidden during a batch, expected visible again after the
    // dialog closes.
    VyWindowTest::TopPanel main;
    std::string folder;
    std::vector<std::unique_ptr<Entry>> entries;
    // Texts of abort boxes that RunBatch had to close itself.
    std::vector<std::string> leftBoxes;
};

// The 0.5 s busy loop in before_mixin_waves keeps the conversion dialog up long enough to be found
// and measured.
TEST_F(MultipleConvertDialogTest, ConvertsEveryEntryInListOrderAndShowsEachLog)
{
    const std::vector<std::string> charts = {DemoChart("first"), DemoChart("second", {"snare.wav"}),
                                             DemoChart("third")};
    VELKARO::Core::ConvertParameter common;
    // The first conversion dialog stays long enough to be found beside the batch dialog.
    const std::string script = folder + "\\slow.nut";
    VyTest::WriteBytes(script, "Main.callback_table.before_mixin_waves = function(converter) {\n"
                               "    local start = clock(); while (clock() - start < 0.5) {}\n"
                               "};\n");
    common.use_script_file = true;
    common.script_file_path = script;
    MultipleConvertDialog batch(main, common, EntriesOf(charts));
    POINT firstDialog{};
    bool closedWhileRunning = true;
    RunBatch(batch, [&] {
        // While the first conversion dialog is open, it records that dialog's corner, posts a
        // close to the batch, and after 200 ms checks whether the batch window is gone.
        HWND converting = nullptr;
        WaitUntil([&] { return (converting = VisibleWindowWithCaption(
                                    VELKARO::StringTable::Convert::Title.GetString())) != nullptr; },
                  20000);
        RECT place{};
        ::GetWindowRect(converting, &place);
        firstDialog = {place.left, place.top};
        ::PostMessageA(batch.GetHandle(), WM_CLOSE, 0, 0);
        ::Sleep(200);
        closedWhileRunning = !::IsWindow(batch.GetHandle());
    });
    const RECT batchPlace = batch.GetRectangle();
    // The conversion dialog sits 4 pixels right of the batch's right edge at the same top: with
    // batch right 500 and top 40, it opens at 504, 40.
    EXPECT_EQ(firstDialog.x, batchPlace.right + 4);
    EXPECT_EQ(firstDialog.y, batchPlace.top);
    // A close posted while the batch runs must not destroy the batch dialog.
    EXPECT_FALSE(closedWhileRunning);
    EXPECT_TRUE(leftBoxes.empty());
    // Only the second chart, built without snare.wav, ends WithError and NeedFix; the first and
    // third succeed.
    const std::vector<std::vector<std::string>> expected = {
        {charts[0], "Success", "None"}, {charts[1], "WithError", "NeedFix"}, {charts[2], "Success", "None"}};
    EXPECT_EQ(Rows(batch), expected);
    EXPECT_EQ(TextOf(batch.GetStatusLabel().GetHandle()), Text::StatusTextCompleted.GetString());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(batch.GetHandle(), MultipleConvertDialog::AbortButtonId)));
    // The panel stays hidden while the finished batch dialog is still open.
    EXPECT_FALSE(main.IsVisible());

    // A double click on a row shows that conversion's saved log.
    batch.GetResultList().GetItem(1).SetSelected(true);
    // Sends LVN_ITEMACTIVATE for row 1 directly as WM_NOTIFY, as a double click on the result list
    // would.
    NMITEMACTIVATE activate{};
    activate.hdr = {batch.GetResultList().GetHandle(), MultipleConvertDialog::ResultListId,
                    static_cast<UINT>(LVN_ITEMACTIVATE)};
    activate.iItem = 1;
    ::SendMessageA(batch.GetHandle(), WM_NOTIFY, MultipleConvertDialog::ResultListId,
                   reinterpret_cast<LPARAM>(&activate));
    EXPECT_TRUE(batch.GetLogWindow().IsVisible());
    const std::string log = batch.GetLogWindow().GetText();
    EXPECT_NE(log.find("[NeedFix]"), std::string::npos) << log;
    // The log names the output: the chart path with its four-character ".bms" replaced by ".wav",
    // e.g. ...\second\demo.wav.
    EXPECT_NE(log.find("Written: " + charts[1].substr(0, charts[1].size() - 4) + ".wav"), std::string::npos) << log;

    // Pumps for 300 ms around raising the dialog to topmost, so that the screenshot is of painted
    // content; the saved image must not be empty.
    VyWindowTest::PumpUntil([] { return false; }, 300);
    ::SetWindowPos(batch.GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    VyWindowTest::PumpUntil([] { return false; }, 300);
    EXPECT_GT(VyScreenshot::SaveWindow(batch.GetHandle(), std::string(VY_TEST_BINARY_DIR) + "/multiple_conversion_dialog.png"),
              0u);

    // Once the batch has ended the close goes through and the main window comes back.
    ::PostMessageA(batch.GetHandle(), WM_CLOSE, 0, 0);
    // Either a cleared handle or a destroyed window counts as closed.
    EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return batch.GetHandle() == nullptr || !::IsWindow(batch.GetHandle()); }, 5000));
    EXPECT_TRUE(main.IsVisible());
}

// Mixing is held 1.5 s; the abort is posted 700 ms after the first row reads Success, inside the
// second entry's mixing.
TEST_F(MultipleConvertDialogTest, TheUsersAbortStopsTheBatchAfterTheCurrentEntry)
{
    const std::vector<std::string> charts = {DemoChart("first"), DemoChart("second"), DemoChart("third")};
    // Mixing takes long enough for the user to press the button during it.
    const std::string script = folder + "\\slow.nut";
    VyTest::WriteBytes(script,
                       "Main.callback_table.before_mixin_waves = function(converter) {\n"
                       "    local start = clock(); while (clock() - start < 1.5) {}\n"
                       "};\n");
    VELKARO::Core::ConvertParameter common;
    common.use_script_file = true;
    common.script_file_path = script;
    MultipleConvertDialog batch(main, common, EntriesOf(charts));
    std::string abortBox;
    RunBatch(batch, [&] {
        // The second conversion is mixing once the first row has its result.
        WaitUntil([&] { return batch.GetResultList().GetItem(0).GetSubItemText(1) == "Success"; }, 60000);
        ::Sleep(700);
        ::PostMessageA(batch.GetHandle(), WM_COMMAND, MAKEWPARAM(MultipleConvertDialog::AbortButtonId, BN_CLICKED), 0);
        // The abort raises a box with the abort caption; its text is recorded and the box is
        // answered so that the batch can go on to its end.
        HWND box = nullptr;
        WaitUntil([&] { return (box = VisibleWindowWithCaption(
                                    VELKARO::StringTable::Convert::MBErrorAbortCaption.GetString())) != nullptr; },
                  20000);
        if (box) {
            ::Sleep(100);
            abortBox = TextOf(box);
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            WaitUntil([box] { return !::IsWindow(box); }, 5000);
        }
    });
    EXPECT_FALSE(abortBox.empty());
    EXPECT_TRUE(leftBoxes.empty());
    // The second row reads UserAborted, and the third is never started: it keeps the default
    // unconverted text with an empty third column.
    const std::string unconverted = Text::ColumnDefaultTextUnconverted.GetString();
    const std::vector<std::vector<std::string>> expected = {
        {charts[0], "Success", "None"}, {charts[1], "UserAborted", "None"}, {charts[2], unconverted, ""}};
    EXPECT_EQ(Rows(batch), expected);
    EXPECT_EQ(TextOf(batch.GetStatusLabel().GetHandle()), Text::StatusTextAborted.GetString());
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(batch.GetHandle(), MultipleConvertDialog::AbortButtonId)));
    // An unconverted row has no log.
    batch.GetResultList().GetItem(2).SetSelected(true);
    // Selecting an unconverted row and asking for its log leaves the log window's text empty.
    batch.ShowLogOfSelected();
    EXPECT_EQ(batch.GetLogWindow().GetText(), "");
    ::PostMessageA(batch.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return batch.GetHandle() == nullptr || !::IsWindow(batch.GetHandle()); }, 5000));
}

// Only the user's abort stops a batch: an entry that ends aborted by its own error is reported
// by its conversion dialog, and the next entry converts.
TEST_F(MultipleConvertDialogTest, AnEntryThatEndsAbortedDoesNotStopTheBatch)
{
    // The second chart's folder does not exist, so that entry aborts on its own with
    // ImmediatelyAbort.
    const std::vector<std::string> charts = {DemoChart("first"), folder + "\\missing\\demo.bms",
                                             DemoChart("third")};
    VELKARO::Core::ConvertParameter common;
    MultipleConvertDialog batch(main, common, EntriesOf(charts));
    std::string abortBox;
    RunBatch(batch, [&] {
        HWND box = nullptr;
        WaitUntil([&] { return (box = VisibleWindowWithCaption(
                                    VELKARO::StringTable::Convert::MBErrorAbortCaption.GetString())) != nullptr; },
                  60000);
        if (box) {
            ::Sleep(100);
            // Reads the box's static text (control 0xFFFF), which must name the missing chart's
            // path.
            abortBox = TextOf(::GetDlgItem(box, 0xFFFF));
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            WaitUntil([box] { return !::IsWindow(box); }, 5000);
        }
        // Keeps the user thread alive until the batch ends, so RunBatch's pumping lasts through
        // the third conversion.
        WaitUntil([&] { return !batch.IsRunning(); }, 60000);
    });
    EXPECT_NE(abortBox.find(charts[1]), std::string::npos) << abortBox;
    EXPECT_TRUE(leftBoxes.empty());
    const std::vector<std::vector<std::string>> expected = {{charts[0], "Success", "None"},
                                                            {charts[1], "Aborted", "ImmediatelyAbort"},
                                                            {charts[2], "Success", "None"}};
    EXPECT_EQ(Rows(batch), expected);
    // The third chart's output exists, and the status reads completed rather than aborted.
    EXPECT_TRUE(VyTest::FileExists(folder + "\\third\\demo.wav"));
    EXPECT_EQ(TextOf(batch.GetStatusLabel().GetHandle()), Text::StatusTextCompleted.GetString());
}

// The user clicks the abort button and answers the box that follows with Enter.
class MultipleConvertDialogRealInputTest : public MultipleConvertDialogTest {};

// The abort button is clicked with real input during the first conversion; the box that follows is
// answered with the Enter key.
TEST_F(MultipleConvertDialogRealInputTest, TheAbortBoxTakesTheFocusAndEnterAnswersIt)
{
    const std::vector<std::string> charts = {DemoChart("first"), DemoChart("second")};
    const std::string script = folder + "\\slow.nut";
    VyTest::WriteBytes(script,
                       "Main.callback_table.before_mixin_waves = function(converter) {\n"
                       "    local start = clock(); while (clock() - start < 1.5) {}\n"
                       "};\n");
    VELKARO::Core::ConvertParameter common;
    common.use_script_file = true;
    common.script_file_path = script;
    MultipleConvertDialog batch(main, common, EntriesOf(charts));
    HWND box = nullptr;
    bool focused = false, answered = false;
    RunBatch(batch, [&] {
        WaitUntil([&] { return VisibleWindowWithCaption(VELKARO::StringTable::Convert::Title.GetString()) != nullptr; },
                  20000);
        ::Sleep(300);
        VyTest::ClickOn(::GetDlgItem(batch.GetHandle(), MultipleConvertDialog::AbortButtonId));
        WaitUntil([&] { return (box = VisibleWindowWithCaption(
                                    VELKARO::StringTable::Convert::MBErrorAbortCaption.GetString())) != nullptr; },
                  20000);
        // Without a box, the remaining steps have nothing to act on; the assertion after RunBatch
        // reports it.
        if (!box) {
            return;
        }
        // Focus counts as in the box when the focused control's parent is the box, e.g. its OK
        // button.
        focused = WaitUntil([&] { return ::GetParent(VyTest::KeyboardFocus()) == box; }, 3000);
        VyTest::PressKey(VK_RETURN);
        answered = WaitUntil([&] { return !::IsWindow(box); }, 3000);
        // If Enter did not close the box, a posted OK closes it, so that the batch is not left
        // waiting.
        if (!answered) {
            ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    });
    ASSERT_TRUE(box) << "the abort box came up";
    EXPECT_TRUE(focused) << "a button of the box has the keyboard focus";
    EXPECT_TRUE(answered) << "Enter answered the box";
    EXPECT_TRUE(leftBoxes.empty());
    // The click came during the first conversion, so the first row already reads UserAborted.
    EXPECT_EQ(batch.GetResultList().GetItem(0).GetSubItemText(1), "UserAborted");
    ::PostMessageA(batch.GetHandle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return batch.GetHandle() == nullptr || !::IsWindow(batch.GetHandle()); }, 5000));
}

// A conversion that has not begun or has already finished takes no abort of its own, yet the
// user's abort stops the batch: the entry being shown is the last one converted. The second
// entry runs its own set, whose script keeps the chosen moment open.
TEST_F(MultipleConvertDialogTest, TheUsersAbortStopsTheBatchWhateverTheMomentOfTheClick)
{
    // One moment of the click per case; the second entry's own script file creates that moment.
    struct Case {
        const char* name;
        const char* folder;
        std::string script;    // of the second entry's own set
        const char* secondRow; // the second entry's result
    };
    // Spins for 1.5 s to hold a hook open long enough for the click.
    const std::string busy = "local function busy() { local start = clock(); while (clock() - start < 1.5) {} }\n";
    const std::vector<Case> cases = {
        // The GUI thread shows the loading's error box before it starts the worker.
        {"before the worker begins", "before", "this is not squirrel\n", "UserAborted"},
        // The converter has finalised; its last hook still runs.
        {"after the conversion has finished", "after",
         busy + "Main.callback_table.after_finalize = function(converter) { busy(); };\n", "Success"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = c.folder;
        const std::vector<std::string> charts = {DemoChart(prefix + "-first"), DemoChart(prefix + "-second"),
                                                 DemoChart(prefix + "-third")};
        std::vector<Entry*> list = EntriesOf(charts);
        const std::string script = folder + "\\" + prefix + ".nut";
        VyTest::WriteBytes(script, c.script);
        VELKARO::Core::ConvertParameter own;
        own.use_script_file = true;
        own.script_file_path = script;
        // Only the second entry gets its own parameter set; the batch's common set is the default.
        list[1]->SetIndividualParameter(own);
        MultipleConvertDialog batch(main, VELKARO::Core::ConvertParameter(), list);
        bool clicked = false;
        RunBatch(batch, [&] {
            ASSERT_TRUE(WaitUntil([&] { return batch.GetResultList().GetItem(0).GetSubItemText(1) == "Success"; },
                                  60000));
            // The second entry's dialog at the moment: its loading box is up, or its converter has
            // stopped (the abort button is off) while the dialog is still open.
            const std::string scriptCaption = VELKARO::StringTable::Convert::MBErrorScriptCaption.GetString();
            const std::string title = VELKARO::StringTable::Convert::Title.GetString();
            HWND box = nullptr;
            // For the "before" case this waits for the script error box; for the "after" case, for
            // the conversion dialog showing charts[1] with its abort button disabled.
            const bool atTheMoment = WaitUntil(
                [&] {
                    if (c.secondRow == std::string("UserAborted")) {
                        return (box = VisibleWindowWithCaption(scriptCaption)) != nullptr;
                    }
                    HWND dialog = VisibleWindowWithCaption(title);
                    return dialog && VyTest::FindChildWindow(dialog, [&](HWND w) { return TextOf(w) == charts[1]; }) &&
                           !::IsWindowEnabled(::GetDlgItem(dialog, ConverterDialog::AbortButtonId));
                },
                30000);
            ASSERT_TRUE(atTheMoment);
            ::PostMessageA(batch.GetHandle(), WM_COMMAND, MAKEWPARAM(MultipleConvertDialog::AbortButtonId, BN_CLICKED),
                           0);
            clicked = true;
            // The box's own loop delivers the click before the box goes.
            ::Sleep(500);
            if (box) {
                ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        });
        EXPECT_TRUE(clicked);
        const std::string unconverted = Text::ColumnDefaultTextUnconverted.GetString();
        // Only the result column is compared here; the first must succeed, the second matches the
        // case, and the third stays unconverted.
        const std::vector<std::string> results = {Rows(batch)[0][1], Rows(batch)[1][1], Rows(batch)[2][1]};
        const std::vector<std::string> expected = {"Success", c.secondRow, unconverted};
        EXPECT_EQ(results, expected);
        EXPECT_EQ(TextOf(batch.GetStatusLabel().GetHandle()), Text::StatusTextAborted.GetString());
        // No output for the third chart shows that the batch stopped before it started.
        EXPECT_FALSE(VyTest::FileExists(folder + "\\" + prefix + "-third\\demo.wav"));
        ::PostMessageA(batch.GetHandle(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(VyWindowTest::PumpUntil(
            [&] { return batch.GetHandle() == nullptr || !::IsWindow(batch.GetHandle()); }, 5000));
        // Each case's expectations start with no boxes recorded from the previous case.
        leftBoxes.clear();
    }
}

} // namespace
