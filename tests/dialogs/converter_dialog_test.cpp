#include "vy_gtest.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_text_fit_check.h"
#include "tests/support/vy_window_probe.h"
#include "tests/support/vy_unique_name.h"
#include "core/conversion_fixture.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "base/bms_data.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "common_script/icon_list.h"
#include "core/convert_parameter.h"
#include "dialogs/converter_dialog.h"
#include "vyl/vy_squirrel_call_guard.h"
#include "vyl/vy_thread.h"
#include "vyl/vy_file.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <shellapi.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

using VELKARO::ConverterDialog;
namespace Text = VELKARO::StringTable::Convert;

namespace {

using VyTest::WaitUntil;
using VyTest::TextOf;
using VyTest::ClassOf;

const int MessageTextId = 0xFFFF;
const int FileNameComboId = 0x47C; // cmb13 of the file dialogs
const int FileNameEditId = 0x480;  // edt1

// Every visible dialog window of this process, whatever thread shows it.
std::vector<HWND> VisibleDialogs()
{
    return VyTest::VisibleWindowsOf(::GetCurrentProcessId(), &VyTest::IsVisibleDialog);
}

bool IsMessageBox(HWND window)
{
    return ::GetDlgItem(window, MessageTextId) != nullptr;
}

struct Box {
    std::string caption;
    std::string text;
};

// The state of the dialog's lines and buttons at one moment, read from the screen.
struct Snapshot {
    std::vector<int> kinds;
    std::vector<std::string> reports;
    std::string path;
    std::string title;
    std::string status;
    bool abortEnabled = false;
    // Play, stop, save as WAV, save as Ogg, open output, show log.
    std::vector<bool> buttonsEnabled;
    int barPosition = -1;
    int barMaximum = -1;
};

// The person at the screen while one conversion dialog is shown: runs on a thread of its own.
class User {
public:
    explicit User(ConverterDialog& dialog) : dialog_(dialog) {}
    ConverterDialog& Dialog() { return dialog_; }

    // Null once the dialog has ended.
    HWND Window()
    {
        if (!seen_) {
            seen_ = WaitUntil([&] { return dialog_.GetHandle() && ::IsWindowVisible(dialog_.GetHandle()); }, 20000);
        }
        return dialog_.GetHandle();
    }
    HWND Control(int id) { return ::GetDlgItem(Window(), id); }
    bool IsOpen() { return dialog_.GetHandle() && ::IsWindow(dialog_.GetHandle()); }

    // The converter has stopped: the abort button goes grey for good. The worker may still run
    // the last hooks.
    bool WaitConverterStopped(DWORD milliseconds = 60000)
    {
        HWND abort = Control(ConverterDialog::AbortButtonId);
        return WaitUntil([&] { return !::IsWindowEnabled(abort) && !dialog_.IsConverting(); }, milliseconds);
    }
    // The conversion has finished: the converter has stopped and the dialog has taken the
    // worker's last message (until then it ignores the result buttons), or has closed after it.
    bool WaitFinished(DWORD milliseconds = 60000)
    {
        return WaitConverterStopped(milliseconds) &&
               WaitUntil([&] { return dialog_.IsClosable() || !IsOpen(); }, milliseconds);
    }
    bool WaitForKind(ConverterDialog::Stage stage, int kind, DWORD milliseconds = 30000)
    {
        return WaitUntil([&] { return dialog_.GetReportLabel(stage).GetReportKind() == kind; }, milliseconds);
    }

    HWND WaitForBox(const std::string& caption, DWORD milliseconds = 30000)
    {
        HWND box = nullptr;
        WaitUntil(
            [&] {
                for (HWND window : VisibleDialogs()) {
                    if (IsMessageBox(window) && TextOf(window) == caption) {
                        box = window;
                        return true;
                    }
                }
                return false;
            },
            milliseconds);
        if (box) {
            ::Sleep(100);
        }
        return box;
    }
    // Reads and dismisses the box; its text, or nothing when it did not come up.
    std::optional<std::string> AnswerBox(const std::string& caption, int button = IDOK, DWORD milliseconds = 30000)
    {
        HWND box = WaitForBox(caption, milliseconds);
        if (!box) {
            return std::nullopt;
        }
        std::string text = TextOf(::GetDlgItem(box, MessageTextId));
        ::PostMessageA(box, WM_COMMAND, button, 0);
        WaitUntil([box] { return !::IsWindow(box) || !::IsWindowVisible(box); }, 5000);
        return text;
    }
    // Answers OK to each box with this caption until none comes within the wait; their texts.
    std::vector<std::string> AnswerEveryBox(const std::string& caption, DWORD milliseconds)
    {
        std::vector<std::string> texts;
        while (auto box = AnswerBox(caption, IDOK, milliseconds)) {
            texts.push_back(*box);
        }
        return texts;
    }

    void Press(int id)
    {
        HWND window = Window();
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
    }
    void Close() { ::PostMessageA(Window(), WM_CLOSE, 0, 0); }

    // The save dialog that the button opened: the name typed in and confirmed.
    bool SaveAs(int button, const std::string& path)
    {
        Press(button);
        HWND fileDialog = nullptr;
        WaitUntil(
            [&] {
                for (HWND window : VisibleDialogs()) {
                    if (::GetDlgItem(window, FileNameComboId) || ::GetDlgItem(window, FileNameEditId)) {
                        fileDialog = window;
                        return true;
                    }
                }
                return false;
            },
            20000);
        if (!fileDialog) {
            return false;
        }
        ::Sleep(200);
        HWND field = ::GetDlgItem(fileDialog, FileNameComboId);
        if (!field) {
            field = ::GetDlgItem(fileDialog, FileNameEditId);
        }
        ::SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        ::PostMessageA(fileDialog, WM_COMMAND, IDOK, 0);
        return true;
    }

    Snapshot Take()
    {
        Snapshot shot;
        for (int stage = 0; stage < ConverterDialog::StageCount; ++stage) {
            auto& label = dialog_.GetReportLabel(static_cast<ConverterDialog::Stage>(stage));
            shot.kinds.push_back(label.GetReportKind());
            shot.reports.push_back(TextOf(label.GetHandle()));
        }
        shot.path = TextOf(dialog_.GetPathLabel().GetHandle());
        shot.title = TextOf(dialog_.GetTitleLabel().GetHandle());
        shot.status = TextOf(dialog_.GetStatusLabel().GetHandle());
        shot.abortEnabled = ::IsWindowEnabled(Control(ConverterDialog::AbortButtonId)) != FALSE;
        for (int id = ConverterDialog::PlayButtonId; id <= ConverterDialog::ShowLogButtonId; ++id) {
            shot.buttonsEnabled.push_back(::IsWindowEnabled(Control(id)) != FALSE);
        }
        HWND bar = ::FindWindowExA(Window(), nullptr, PROGRESS_CLASSA, nullptr);
        shot.barPosition = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
        shot.barMaximum = static_cast<int>(::SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
        return shot;
    }

    void Screenshot(const std::string& name)
    {
        HWND window = Window();
        ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        ::Sleep(400);
        const std::string path = std::string(VY_TEST_BINARY_DIR) + "/" + name;
        EXPECT_GT(VyScreenshot::SaveWindow(window, path), 0u) << path;
        ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }

    // Whatever is still open goes, so that no test waits on a window; the boxes it had to
    // dismiss are kept for the test to check.
    void CloseWhatIsLeft()
    {
        for (int round = 0; round < 600 && IsOpen(); ++round) {
            for (HWND window : VisibleDialogs()) {
                if (window == dialog_.GetHandle() || window == dialog_.GetLogWindow().GetHandle()) {
                    continue;
                }
                if (IsMessageBox(window)) {
                    leftBoxes.push_back({TextOf(window), TextOf(::GetDlgItem(window, MessageTextId))});
                    ::PostMessageA(window, WM_COMMAND, IDOK, 0);
                } else {
                    ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
                }
            }
            dialog_.Abort();
            ::PostMessageA(dialog_.GetHandle(), WM_CLOSE, 0, 0);
            ::Sleep(100);
        }
    }

    std::vector<Box> leftBoxes;

private:
    ConverterDialog& dialog_;
    bool seen_ = false;
};

struct Outcome {
    int shown = -1;
    std::unique_ptr<ConverterDialog> dialog;
    std::vector<Box> leftBoxes;
};

class ConverterDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        VyWindow::InitializeCommonControls();
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        VELKARO::ApplicationIconList::InitializeIcons();
        owner = new VyWindowTest::TopPanel();
        owner->CreateTopLevel();
        owner->SetText("Converter");
        owner->SetPositionSize(40, 40, 500, 500);
        owner->Show();
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        VELKARO::StringTable::LanguageLibrary.reset();
    }

    // A fresh folder and parameter set; tests of several cases call it once per case.
    void SetUp() override
    {
        folder = VyTest::MakeTempDirectory(std::string("convdlg-") +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                                           std::to_string(++folders) + "-" + VyTest::ProcessUniqueSuffix());
        // Exact samples: the comparison with the conversion tool needs no other settings.
        parameter = VELKARO::Core::ConvertParameter();
    }

    // The demo chart and its key sounds in this test's folder; the chart's path.
    std::string CopyDemo(const std::vector<std::string>& leaveOut = {})
    {
        const std::string source = std::string(VY_TEST_SOURCE_DIR) + "/samples/demo/";
        for (const char* name : {"demo.bms", "kick.wav", "snare.wav", "hat.wav", "bass_c.wav", "bass_g.wav",
                                 "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"}) {
            if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) {
                continue;
            }
            std::string bytes;
            FILE* file = std::fopen((source + name).c_str(), "rb");
            EXPECT_TRUE(file) << source + name;
            if (file) {
                char buffer[65536];
                for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
                    bytes.append(buffer, read);
                }
                std::fclose(file);
            }
            VyTest::WriteBytes(PathOf(name), bytes);
        }
        return PathOf("demo.bms");
    }
    std::string PathOf(const std::string& name) const { return folder + "\\" + name; }
    // A script of the parameter set, run after the sample scripts.
    void UseScript(const std::string& text)
    {
        VyTest::WriteBytes(PathOf("hooks.nut"), text);
        parameter.use_script_file = true;
        parameter.script_file_path = PathOf("hooks.nut");
    }

    // Shows the dialog on this thread while the user acts from another.
    Outcome Convert(bool closeWhenFinished, const std::function<void(User&)>& act)
    {
        Outcome outcome;
        outcome.dialog = std::make_unique<ConverterDialog>(parameter, closeWhenFinished);
        ConverterDialog& dialog = *outcome.dialog;
        std::vector<Box> leftBoxes;
        VyFunctionThread person([&] {
            User user(dialog);
            act(user);
            user.CloseWhatIsLeft();
            leftBoxes = user.leftBoxes;
        });
        person.Start();
        outcome.shown = dialog.ShowDialog(*owner);
        // The user may still read windows of this thread: they answer until the user is done.
        EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return person.IsFinished(); }, 60000));
        person.Wait();
        outcome.leftBoxes = leftBoxes;
        return outcome;
    }

    static std::string ReadFile(const std::string& path)
    {
        return VyTest::FileExists(path) ? VyTest::ReadBytes(path) : std::string();
    }

    static inline VyWindowTest::TopPanel* owner = nullptr;
    static inline int folders = 0;
    std::string folder;
    VELKARO::Core::ConvertParameter parameter;
};

// Every box the test did not expect had to be dismissed by the clean-up.
void ExpectNoBoxLeft(const Outcome& outcome)
{
    for (const Box& left : outcome.leftBoxes) {
        ADD_FAILURE() << "left open: " << left.caption << ": " << left.text;
    }
}

const std::vector<int> AllCompleted(ConverterDialog::StageCount, ConverterDialog::Completed);

// The conversion tool's output for the same chart and parameter set: the converter without
// windows or scripts, key sounds beside the chart.
std::string ConvertAsTheTool(const VELKARO::Core::ConvertParameter& parameter, const std::string& output)
{
    VELKARO::Core::Converter converter(parameter);
    const std::string folder = parameter.input_file_path.substr(0, parameter.input_file_path.rfind('\\'));
    converter.callbacks.decide_output_file_path_callback = [&](VELKARO::Core::Converter& c) {
        c.SetOutputFilePath(output);
    };
    converter.callbacks.decide_audio_file_path_callback = [&](VELKARO::Core::Converter& c, const std::string& name) {
        c.SetAudioFilePath(folder + "\\" + name);
    };
    EXPECT_TRUE(converter.Convert());
    return VyTest::FileExists(output) ? VyTest::ReadBytes(output) : std::string();
}

TEST(ConverterDialogTables, ResultNamesBothWays)
{
    const std::vector<std::pair<int, std::string>> rows = {
        {0, "Success"}, {1, "WithError"}, {2, "Aborted"}, {3, "UserAborted"}};
    for (const auto& [code, name] : rows) {
        EXPECT_EQ(ConverterDialog::GetResultName(code), name);
        EXPECT_EQ(ConverterDialog::GetResultCode(name), code);
    }
    EXPECT_EQ(ConverterDialog::GetResultName(4), "");
    EXPECT_EQ(ConverterDialog::GetResultCode("Failed"), -1);
}

TEST(ConverterDialogTables, ReportKindColoursAndOneBrushEach)
{
    struct Row {
        int kind;
        COLORREF text;
        COLORREF background;
    };
    for (const Row& row : {Row{0, 0x000000, 0xCCCCCC}, Row{1, 0xFFFFFF, 0x770000}, Row{2, 0x000000, 0xFFFFFF},
                           Row{3, 0x000000, 0x00FFFF}, Row{4, 0x000000, 0x0000FF}, Row{7, 0x000000, 0xCCCCCC},
                           Row{-1, 0x000000, 0xCCCCCC}}) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(ConverterDialog::GetReportTextColour(row.kind), row.text);
        LOGBRUSH brush{};
        ASSERT_TRUE(::GetObjectA(ConverterDialog::GetReportBrush(row.kind), sizeof(brush), &brush));
        EXPECT_EQ(brush.lbColor, row.background);
        EXPECT_EQ(ConverterDialog::GetReportBrush(row.kind), ConverterDialog::GetReportBrush(row.kind));
    }
}

TEST_F(ConverterDialogTest, TheDemoChartConvertsAsTheConversionToolDoes)
{
    parameter.input_file_path = CopyDemo();
    parameter.output_log = true;
    parameter.log_file_path = PathOf("conversion.log");
    Outcome outcome = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    EXPECT_EQ(outcome.dialog->GetResult(), ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
    for (int stage = 0; stage < ConverterDialog::StageCount; ++stage) {
        EXPECT_EQ(outcome.dialog->GetReportLabel(static_cast<ConverterDialog::Stage>(stage)).GetReportKind(),
                  ConverterDialog::Completed);
    }

    const std::string written = ReadFile(PathOf("demo.wav"));
    ASSERT_GT(written.size(), 44u);
    const std::string tool = ConvertAsTheTool(parameter, PathOf("tool.wav"));
    EXPECT_EQ(tool.size(), written.size());
    EXPECT_TRUE(tool == written) << "the conversion tool wrote another sound";

    // What the sample scripts print, one CR LF per line.
    const std::string log = ReadFile(PathOf("conversion.log"));
    EXPECT_NE(log.find("Written: " + PathOf("demo.wav") + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\r"), std::string::npos);
    EXPECT_EQ(outcome.dialog->GetLogText(), VyString::RemoveCarriageReturn(log));
}

TEST_F(ConverterDialogTest, ScreenshotAfterAConversion)
{
    parameter.input_file_path = CopyDemo();
    Snapshot finished;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(user.WaitFinished());
        ::Sleep(300);
        finished = user.Take();
        user.Screenshot("converter_dialog.png");
        // The log window shows below the dialog.
        user.Press(ConverterDialog::ShowLogButtonId);
        ::Sleep(300);
        user.Close();
    });
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(finished.kinds, AllCompleted);
    EXPECT_EQ(finished.path, parameter.input_file_path);
    EXPECT_EQ(finished.title, "Demo chart / velkaro");
    EXPECT_EQ(finished.reports[ConverterDialog::KeySoundStage], "9 / 9 " + Text::ReportLabelCompleted.GetString());
    EXPECT_EQ(finished.buttonsEnabled, std::vector<bool>(6, true));
    EXPECT_FALSE(finished.abortEnabled);
}

TEST_F(ConverterDialogTest, EndsOfAConversionOnTheLinesAndInTheResult)
{
    struct Case {
        const char* name;
        std::vector<std::string> leaveOut;
        std::string chartLine; // added to the demo chart
        std::string script;
        int result;
        std::vector<int> kinds;
        std::string logHas;
        std::string afterReport;
    };
    const int W = ConverterDialog::Completed, Y = ConverterDialog::CompletedWithErrors;
    const std::vector<Case> cases = {
        {"an object of an undefined slot is a tiny error", {}, "#00211:0Z0Z\n", "", ConverterDialog::WithError,
         {W, Y, W, Y, W}, "[Tiny]", Text::ReportLabelCompleted.GetString()},
        {"a missing key sound is not found", {"snare.wav"}, "", "", ConverterDialog::WithError, {W, W, Y, Y, W},
         VELKARO::Utility::Format(VELKARO::StringTable::Message::EntriedAudioFileNotFound.GetString(), "02",
                                  "?"),
         Text::ReportLabelCompleted.GetString()},
        {"no output hook writes nothing", {}, "", "Main.callback_table.decide_output_file_path = null;\n",
         ConverterDialog::Success, {W, W, W, W, Y}, "", Text::ReportLabelAfterOutputToFileNoOutput.GetString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo(c.leaveOut);
        VyTest::WriteBytes(parameter.input_file_path, ReadFile(parameter.input_file_path) + c.chartLine);
        if (!c.script.empty()) {
            UseScript(c.script);
        }
        Snapshot finished;
        Outcome outcome = Convert(false, [&](User& user) {
            ASSERT_TRUE(user.WaitFinished());
            ::Sleep(200);
            finished = user.Take();
            user.Close();
        });
        EXPECT_EQ(outcome.shown, c.result);
        ExpectNoBoxLeft(outcome);
        EXPECT_EQ(finished.kinds, c.kinds);
        EXPECT_EQ(finished.reports[ConverterDialog::AfterStage], c.afterReport);
        const std::string log = outcome.dialog->GetLogText();
        // The path of a message is the test's folder: compare the text before it.
        const std::string expected = c.logHas.substr(0, c.logHas.find('?'));
        EXPECT_NE(log.find(expected), std::string::npos) << log;
        // Every result button needs only the mixed wave, opening the output too.
        EXPECT_EQ(finished.buttonsEnabled, std::vector<bool>(6, true));
    }
}

// The user's abort as the button and as the call that a batch makes, during the stage whose
// hook keeps the worker busy. The converter forgets requests made before it has initialised;
// the user's must survive that.
TEST_F(ConverterDialogTest, TheUsersAbortEndsTheStageRedAndTheDialogClosesByItself)
{
    struct Case {
        const char* name;
        std::string hook;
        ConverterDialog::Stage stage;
        bool byButton;
    };
    const std::vector<Case> cases = {
        {"abort button while mixing", "before_mixin_waves", ConverterDialog::MixStage, true},
        {"abort call while mixing", "before_mixin_waves", ConverterDialog::MixStage, false},
        {"abort button while initialising", "before_initialize", ConverterDialog::InitializeStage, true},
        {"abort button while reading the first key sound", "audio_file_read_start", ConverterDialog::KeySoundStage,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo();
        UseScript("Main.callback_table." + c.hook +
                  " = function(converter, ...) { local start = clock(); while (clock() - start < 1.5) {} };\n");
        Snapshot aborted;
        std::optional<std::string> box;
        bool called = false;
        Outcome outcome = Convert(true, [&](User& user) {
            ASSERT_TRUE(user.WaitForKind(c.stage, ConverterDialog::Running));
            if (c.stage == ConverterDialog::KeySoundStage) {
                // The first key sound is being read.
                HWND line = user.Dialog().GetReportLabel(c.stage).GetHandle();
                const std::string first = "1 / 9 " + Text::ReportLabelOneAudioFileReadRunning.GetString();
                ASSERT_TRUE(WaitUntil([&] { return TextOf(line) == first; }, 10000)) << TextOf(line);
            }
            if (c.byButton) {
                user.Press(ConverterDialog::AbortButtonId);
            } else {
                called = user.Dialog().Abort();
            }
            // The abort rule has run when its box comes up.
            ASSERT_TRUE(user.WaitForBox(Text::MBErrorAbortCaption.GetString()));
            aborted = user.Take();
            box = user.AnswerBox(Text::MBErrorAbortCaption.GetString());
            WaitUntil([&] { return !user.IsOpen(); }, 10000);
        });
        EXPECT_EQ(outcome.shown, ConverterDialog::UserAborted);
        EXPECT_TRUE(c.byButton || called);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(*box, Text::MBErrorAbortMessage.GetString());
        ExpectNoBoxLeft(outcome);
        EXPECT_EQ(aborted.kinds[c.stage], ConverterDialog::Aborted);
        EXPECT_EQ(aborted.reports[c.stage], Text::ReportLabelAbort.GetString());
        if (c.stage == ConverterDialog::KeySoundStage) {
            // The first key sound had been counted.
            EXPECT_EQ(aborted.barPosition, 1);
        }
        for (int later = c.stage + 1; later < ConverterDialog::StageCount; ++later) {
            EXPECT_EQ(aborted.kinds[later], ConverterDialog::NotStarted);
        }
        EXPECT_EQ(aborted.status, Text::ReportResultAbort.GetString());
        EXPECT_NE(outcome.dialog->GetLogText().find("Aborted by the user."), std::string::npos);
        EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
        EXPECT_FALSE(outcome.dialog->Abort());
    }
}

// A hook that never returns is stopped by the user's abort at its next line, whatever it catches,
// or within a second where it meets no line (a loop written on one line); the conversion then ends
// as aborted with the usual box and its abort hook, and no script error is reported. The loops
// on one line end by themselves after some seconds, so that an abort that does not stop them
// fails the test instead of hanging it.
TEST_F(ConverterDialogTest, TheUsersAbortStopsAHookThatNeverReturns)
{
    struct Case {
        const char* name;
        const char* hook;
        const char* loop;
        ConverterDialog::Stage stage;
    };
    const std::vector<Case> cases = {
        {"deciding a key sound's path", "decide_audio_file_path", "while (true) {\n        i++;\n    }",
         ConverterDialog::KeySoundStage},
        {"deciding the output path", "decide_output_file_path",
         "while (true) {\n        try { i++; } catch (e) {}\n    }", ConverterDialog::ParseStage},
        {"before mixing, calling a function", "before_mixin_waves", "while (true) { tick(); }",
         ConverterDialog::MixStage},
        {"deciding a key sound's path, on one line calling nothing", "decide_audio_file_path",
         "while (i < 300000000) { i++; }", ConverterDialog::KeySoundStage},
        {"deciding a key sound's path, on one line calling a native function", "decide_audio_file_path",
         "while (clock() - start < 20) { i++; }", ConverterDialog::KeySoundStage},
        {"deciding the output path, on one line making strings", "decide_output_file_path",
         "local s = \"\"; while (clock() - start < 20) { s = \"x\" + i++; }", ConverterDialog::ParseStage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo();
        UseScript(std::string("function tick() {}\n") + "Main.callback_table." + c.hook +
                  " = function(converter, ...) {\n"
                  "    print(\"spinning\\n\");\n"
                  "    local i = 0;\n"
                  "    local start = clock();\n"
                  "    " + c.loop + "\n"
                  "    print(\"after the loop\\n\");\n"
                  "};\n"
                  "Main.callback_table.aborted = function(converter, user) { print(\"aborted hook\\n\"); };\n");
        std::optional<std::string> box;
        Snapshot aborted;
        Outcome outcome = Convert(true, [&](User& user) {
            ASSERT_TRUE(user.WaitForKind(c.stage, ConverterDialog::Running));
            ASSERT_TRUE(WaitUntil([&] { return user.Dialog().GetLogWindow().GetText().find("spinning") !=
                                               std::string::npos; },
                                  20000));
            ::Sleep(300);
            const DWORD pressed = ::GetTickCount();
            user.Press(ConverterDialog::AbortButtonId);
            ASSERT_TRUE(user.WaitForBox(Text::MBErrorAbortCaption.GetString(), 10000)) << "the hook was not stopped";
            // The hook ends within a second; the scripts' new machine and the abort hook follow.
            EXPECT_LT(::GetTickCount() - pressed, 3000u);
            aborted = user.Take();
            box = user.AnswerBox(Text::MBErrorAbortCaption.GetString());
            WaitUntil([&] { return !user.IsOpen(); }, 10000);
        });
        EXPECT_EQ(outcome.shown, ConverterDialog::UserAborted);
        ExpectNoBoxLeft(outcome);
        if (!box) {
            ADD_FAILURE() << "no abort box";
            continue;
        }
        EXPECT_EQ(box->find(Text::MBErrorAbortMessage.GetString()), 0u) << *box;
        EXPECT_EQ(aborted.kinds[c.stage], ConverterDialog::Aborted);
        EXPECT_EQ(aborted.status, Text::ReportResultAbort.GetString());
        const std::string log = outcome.dialog->GetLogText();
        EXPECT_EQ(log.find("after the loop"), std::string::npos) << log;
        // The abort's own hook runs, in a machine built anew.
        EXPECT_NE(log.find("aborted hook"), std::string::npos) << log;
        EXPECT_EQ(log.find(Text::MBErrorScriptMessage.GetString()), std::string::npos) << log;
        EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
    }
}

// The user's abort is the reason the box gives, even when the converter takes it up at the
// report of an error that came after it (here a definition that is never used, whose hook was
// running when Abort was pressed): the box names no other reason. Before, it named that warning.
TEST_F(ConverterDialogTest, TheUsersAbortNamesNoLaterErrorAsTheReason)
{
    parameter.input_file_path = CopyDemo();
    VyTest::WriteBytes(parameter.input_file_path,
                       ReadFile(parameter.input_file_path) + "#WAVY1 unused.wav\n#WAVY2 unused.wav\n");
    UseScript("Main.callback_table.parser_exception_occurred = function(converter, error) {\n"
              "    print(\"in the error's hook\\n\");\n"
              "    local start = clock();\n"
              "    while (clock() - start < 1.5) {}\n"
              "};\n");
    std::optional<std::string> box;
    Outcome outcome = Convert(true, [&](User& user) {
        ASSERT_TRUE(user.WaitForKind(ConverterDialog::ParseStage, ConverterDialog::Running));
        ASSERT_TRUE(WaitUntil([&] { return user.Dialog().GetLogWindow().GetText().find("in the error's hook") !=
                                           std::string::npos; },
                              20000));
        user.Press(ConverterDialog::AbortButtonId);
        box = user.AnswerBox(Text::MBErrorAbortCaption.GetString());
        WaitUntil([&] { return !user.IsOpen(); }, 10000);
    });
    EXPECT_EQ(outcome.shown, ConverterDialog::UserAborted);
    ExpectNoBoxLeft(outcome);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, Text::MBErrorAbortMessage.GetString());
    EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
}

// Calls nested too deeply in a hook end that hook's run with one script error, whatever the
// script catches, and the hooks after it run in a machine built anew: the conversion writes its
// output. No catch of the script swallows the error, and the hook never ends without a word.
TEST_F(ConverterDialogTest, AHookNestedTooDeeplyEndsWithOneScriptErrorAndTheNextHooksRun)
{
    parameter.input_file_path = CopyDemo();
    UseScript("function down(n) { try { return 1 + down(n + 1); } catch (e) { return -1; } }\n"
              "Main.callback_table.before_read_audio_files = function(converter) {\n"
              "    try {\n"
              "        down(0);\n"
              "        print(\"no error\\n\");\n"
              "    } catch (e) {\n"
              "        print(\"caught\\n\");\n"
              "    }\n"
              "    print(\"after\\n\");\n"
              "};\n");
    std::vector<std::string> boxes;
    Outcome outcome = Convert(true, [&](User& user) {
        boxes = user.AnswerEveryBox(Text::MBErrorScriptCaption.GetString(), 5000);
        ASSERT_TRUE(user.WaitFinished());
    });
    ExpectNoBoxLeft(outcome);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(VySquirrel::CallDepthExceededMessage), std::string::npos) << boxes[0];
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    const std::string log = outcome.dialog->GetLogText();
    for (const char* never : {"no error", "caught", "after"}) {
        EXPECT_EQ(log.find(never), std::string::npos) << never << " in " << log;
    }
    const std::string written = ReadFile(PathOf("demo.wav"));
    EXPECT_EQ(written, ConvertAsTheTool(parameter, PathOf("tool.wav")));
}

// Every hook, the sample scripts' own included, notes its name and its number and file-name
// arguments, and the last one logs the notes: a hook that printed would wait for the log window
// each time. The third key sound's end waits for the user's file "go". A list WATCHED names the
// only hooks that take notes; the others stay as they were.
const char* const HookLogScript = R"(local hooks = Main.callback_table;
local watched = "WATCHED" in getroottable() ? WATCHED : null;
local names = [];
foreach (name, hook in hooks) {
    if (watched == null || watched.find(name) != null) {
        names.append(name);
    }
}
local calls = [];
foreach (name in names) {
    local own = hooks[name];
    local hookName = name;
    hooks[name] = function(converter, ...) {
        local text = "hook " + hookName;
        foreach (value in vargv) {
            local kind = typeof value;
            if (kind == "integer" || kind == "bool" || (kind == "string" && value.find("\\") == null)) {
                text += " " + value;
            }
        }
        calls.append(text);
        if (hookName == "audio_file_read_end" && vargv[0] == 3) {
            local start = clock();
            while (!Path.file_exist(GO) && clock() - start < 20) {}
        }
        local arguments = [this, converter];
        arguments.extend(vargv);
        local result = own == null ? null : own.acall(arguments);
        if (hookName == "after_finalize") {
            foreach (call in calls) {
                print(call + "\n");
            }
        }
        return result;
    };
}
)";

// The worker only counts the key sounds: the dialog shows the count while they are read, and
// the bar is full before the line says how the stage ended. The hooks come as they came when
// every key sound was shown before the worker went on.
TEST_F(ConverterDialogTest, TheHooksKeepTheirOrderWhileTheBarFollowsTheKeySounds)
{
    parameter.input_file_path = CopyDemo();
    UseScript("GO <- @\"" + PathOf("go") + "\";\n" + HookLogScript);
    // The window's thread busy for a while, as on a loaded machine: the worker reads the other
    // key sounds and ends the stage meanwhile.
    const UINT busyMessage = WM_APP + 1;
    owner->RegisterSingleHandler(
        busyMessage,
        [](WPARAM, LPARAM milliseconds) {
            ::Sleep(static_cast<DWORD>(milliseconds));
            return VyWindow::WMResult::Handled(0);
        },
        false);
    const std::string thirdRead = "3 / 9 " + Text::ReportLabelOneAudioFileReadRunning.GetString();
    Snapshot reading, finished;
    Outcome outcome = Convert(false, [&](User& user) {
        user.Window();
        HWND line = user.Dialog().GetReportLabel(ConverterDialog::KeySoundStage).GetHandle();
        EXPECT_TRUE(WaitUntil([&] { return TextOf(line) == thirdRead; }, 20000)) << TextOf(line);
        reading = user.Take();
        VyTest::WriteBytes(PathOf("go"), "");
        ::SendMessageA(owner->GetHandle(), busyMessage, 0, 600);
        ASSERT_TRUE(user.WaitFinished());
        finished = user.Take();
        user.Close();
    });
    owner->UnregisterSingleHandler(busyMessage);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(reading.kinds[ConverterDialog::KeySoundStage], ConverterDialog::Running);
    EXPECT_EQ(reading.barPosition, 3);
    EXPECT_EQ(reading.barMaximum, 9);
    EXPECT_EQ(finished.kinds, AllCompleted);
    EXPECT_EQ(finished.reports[ConverterDialog::KeySoundStage], "9 / 9 " + Text::ReportLabelCompleted.GetString());
    EXPECT_EQ(finished.barPosition, 9);

    std::vector<std::string> expected = {"hook before_initialize", "hook after_initialize", "hook before_parse",
                                         "hook decide_output_file_path", "hook after_parse",
                                         "hook before_read_audio_files"};
    const char* const keySounds[] = {"kick.wav",   "snare.wav",  "hat.wav",    "bass_c.wav", "bass_g.wav",
                                     "lead_c.wav", "lead_e.wav", "lead_g.wav", "pad.wav"};
    for (int slot = 1; slot <= 9; ++slot) {
        expected.push_back(std::string("hook decide_audio_file_path ") + keySounds[slot - 1]);
        expected.push_back("hook audio_file_read_start " + std::to_string(slot));
        expected.push_back("hook audio_file_read_end " + std::to_string(slot));
    }
    for (const char* hook : {"after_read_audio_files", "before_mixin_waves", "after_mixin_waves", "before_affect_wave",
                             "complete_normalize", "after_affect_wave", "before_output_to_file",
                             "after_output_to_file", "after_process", "before_finalize", "after_finalize"}) {
        expected.push_back(std::string("hook ") + hook);
    }
    std::vector<std::string> called;
    for (const std::string& line : VyString::Split(outcome.dialog->GetLogText(), '\n')) {
        if (line.rfind("hook ", 0) == 0) {
            called.push_back(line);
        }
    }
    EXPECT_EQ(called, expected);
}

// The hooks that the log script noted, from the key-sound stage on.
std::vector<std::string> HooksFromTheKeySounds(const std::string& log)
{
    std::vector<std::string> called;
    for (const std::string& line : VyString::Split(log, '\n')) {
        if (line == "hook before_read_audio_files") {
            called.clear();
        }
        if (line.rfind("hook ", 0) == 0) {
            called.push_back(line);
        }
    }
    return called;
}

// Without a hook for each file's reading, each key sound's path is still decided in its turn:
// an error that ends the conversion at the first key sound comes before the next path is asked
// for, and the bar stands at that key sound.
TEST_F(ConverterDialogTest, AnAbortAtTheFirstKeySoundComesBeforeTheNextPathIsDecided)
{
    parameter.input_file_path = CopyDemo();
    VyTest::WriteBytes(PathOf("kick.wav"), "RIFF but nothing more");
    parameter.immediately_abort_error_level = VELKARO::ErrorLevel::NeedFix;
    UseScript("WATCHED <- [\"before_read_audio_files\", \"decide_audio_file_path\", \"exception_occurred\", "
              "\"aborted\", \"after_finalize\"];\n" +
              std::string(HookLogScript));
    Snapshot aborted;
    std::optional<std::string> box;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(user.WaitForBox(Text::MBErrorAbortCaption.GetString()));
        aborted = user.Take();
        box = user.AnswerBox(Text::MBErrorAbortCaption.GetString());
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    EXPECT_EQ(outcome.shown, ConverterDialog::ResultAborted);
    ASSERT_TRUE(box.has_value());
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(aborted.kinds[ConverterDialog::KeySoundStage], ConverterDialog::Aborted);
    EXPECT_EQ(aborted.barPosition, 1);
    EXPECT_EQ(aborted.barMaximum, 9);
    const std::vector<std::string> expected = {"hook before_read_audio_files", "hook decide_audio_file_path kick.wav",
                                               "hook exception_occurred", "hook aborted false",
                                               "hook after_finalize"};
    EXPECT_EQ(HooksFromTheKeySounds(outcome.dialog->GetLogText()), expected);
}

// A callback table that lacks the keys of each file's reading: every call of those hooks is a
// script error of its own, one for each key sound read.
TEST_F(ConverterDialogTest, ReadHookKeysThatAreMissingAreAnErrorAtEveryCall)
{
    parameter.input_file_path = CopyDemo();
    UseScript("local table = {};\n"
              "foreach (name, hook in Main.callback_table) {\n"
              "    if (name != \"audio_file_read_start\" && name != \"audio_file_read_end\") {\n"
              "        table[name] <- hook;\n"
              "    }\n"
              "}\n"
              "Main.callback_table = table;\n");
    std::vector<std::string> boxes;
    Outcome outcome = Convert(false, [&](User& user) {
        boxes = user.AnswerEveryBox(Text::MBErrorScriptCaption.GetString(), 3000);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    EXPECT_TRUE(VyTest::FileExists(PathOf("demo.wav")));
    size_t starts = 0, ends = 0;
    for (const std::string& text : boxes) {
        starts += text.find("audio_file_read_start") != std::string::npos;
        ends += text.find("audio_file_read_end") != std::string::npos;
    }
    EXPECT_EQ(starts, 9u);
    EXPECT_EQ(ends, 9u);
    EXPECT_EQ(boxes.size(), 18u);
}

// A close that waited for the worker while the worker still sends to the dialog would hang both.
TEST_F(ConverterDialogTest, CloseIsRefusedUntilTheWorkerHasEnded)
{
    parameter.input_file_path = CopyDemo();
    UseScript("local function busy() { local start = clock(); while (clock() - start < 1.5) {} }\n"
              "Main.callback_table.before_mixin_waves = function(converter) { busy(); };\n"
              "Main.callback_table.after_finalize = function(converter) { busy(); print(\"finalised\\n\"); };\n");
    bool openWhileConverting = false, openWhileFinishing = false, closed = false;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(user.WaitForKind(ConverterDialog::MixStage, ConverterDialog::Running));
        user.Close();
        ::Sleep(300);
        openWhileConverting = user.IsOpen();
        // The converter has stopped running; the worker is still in the last hook.
        ASSERT_TRUE(user.WaitConverterStopped());
        user.Close();
        ::Sleep(300);
        openWhileFinishing = user.IsOpen();
        WaitUntil([&] { return user.Dialog().GetLogText().find("finalised") != std::string::npos; }, 20000);
        ::Sleep(200);
        user.Close();
        closed = WaitUntil([&] { return !user.IsOpen(); }, 5000);
    });
    EXPECT_TRUE(openWhileConverting);
    EXPECT_TRUE(openWhileFinishing);
    EXPECT_TRUE(closed);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
}

TEST_F(ConverterDialogTest, SavingTheResult)
{
    struct Case {
        const char* name;
        int button;
        std::string typed;   // into the file dialog, below the test's folder unless absolute
        std::string written; // the file that must exist afterwards; empty for none
        bool errorBox;
        bool overwriteQuestion;
    };
    const std::string taken = "taken";
    const std::vector<Case> cases = {
        {"a name without extension gets .wav", ConverterDialog::SaveAsWavButtonId, "plain", "plain.wav", false, false},
        {"another extension stays", ConverterDialog::SaveAsWavButtonId, "other.snd", "other.snd", false, false},
        {"ogg", ConverterDialog::SaveAsOggButtonId, "music", "music.ogg", false, false},
        // The question is asked for the name that is written, extension included.
        {"an existing file is asked about", ConverterDialog::SaveAsWavButtonId, taken, taken + ".wav", false, true},
        // A link into a folder that does not exist: the dialog sees no file, the write cannot make one.
        {"a name the system cannot create", ConverterDialog::SaveAsWavButtonId, "dangling.wav", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo();
        VyTest::WriteBytes(PathOf(taken + ".wav"), "old");
        const auto link = VyFile::GetRuntimePath(PathOf("dangling.wav"));
        ASSERT_TRUE(link.has_value());
        ASSERT_EQ(::symlink((*link + "-missing/nowhere.wav").c_str(), link->c_str()), 0);
        const std::string typed = PathOf(c.typed);
        std::optional<std::string> error, question;
        bool usable = false;
        Outcome outcome = Convert(false, [&](User& user) {
            ASSERT_TRUE(user.WaitFinished());
            ASSERT_TRUE(user.SaveAs(c.button, typed));
            if (c.overwriteQuestion) {
                // The file dialog's own question, a message box with its title.
                HWND box = nullptr;
                WaitUntil(
                    [&] {
                        for (HWND window : VisibleDialogs()) {
                            if (IsMessageBox(window) && window != user.Window()) {
                                box = window;
                                return true;
                            }
                        }
                        return false;
                    },
                    10000);
                if (box) {
                    question = TextOf(::GetDlgItem(box, MessageTextId));
                    ::PostMessageA(box, WM_COMMAND, IDYES, 0);
                }
            }
            if (c.errorBox) {
                const HWND button = user.Control(c.button);
                error = user.AnswerBox(TextOf(button));
            }
            // The dialog still answers: its log shows and it closes.
            ::Sleep(500);
            user.Press(ConverterDialog::ShowLogButtonId);
            usable = WaitUntil([&] { return ::IsWindowVisible(user.Dialog().GetLogWindow().GetHandle()) != FALSE; },
                               5000);
            user.Close();
        });
        EXPECT_EQ(outcome.shown, ConverterDialog::Success);
        EXPECT_TRUE(usable);
        for (const Box& left : outcome.leftBoxes) {
            ADD_FAILURE() << "left open: " << left.caption << ": " << left.text;
        }
        EXPECT_EQ(error.has_value(), c.errorBox);
        if (error) {
            EXPECT_NE(error->find("dangling.wav"), std::string::npos) << *error;
        }
        EXPECT_EQ(question.has_value(), c.overwriteQuestion);
        if (!c.written.empty()) {
            EXPECT_GT(ReadFile(PathOf(c.written)).size(), 44u);
        }
        if (c.written != c.typed) {
            EXPECT_FALSE(VyTest::FileExists(typed));
        }
    }
}

TEST_F(ConverterDialogTest, AnOggQualityTheEncoderRefusesShowsAnErrorBox)
{
    parameter.input_file_path = CopyDemo();
    parameter.ogg_base_quality = -1.0;
    std::optional<std::string> error;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(user.WaitFinished());
        ASSERT_TRUE(user.SaveAs(ConverterDialog::SaveAsOggButtonId, PathOf("refused")));
        error = user.AnswerBox(TextOf(user.Control(ConverterDialog::SaveAsOggButtonId)));
        user.Close();
    });
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("vorbis_encode_init_vbr"), std::string::npos) << *error;
    ExpectNoBoxLeft(outcome);
}

// The shell's own failure codes are no system error numbers: the box must name the error that
// each one stands for. Without a decided path the button is still there, and the shell fails on
// the empty path.
TEST_F(ConverterDialogTest, OpeningAnOutputThatTheShellCannotOpenNamesTheShellsError)
{
    struct Case {
        const char* name;
        const char* output; // in the test's folder; null: no path is decided
        DWORD error;        // 0: whatever error the shell names
    };
    const Case cases[] = {
        {"the output is gone", "demo.wav", ERROR_FILE_NOT_FOUND},
        {"nothing opens its type", "demo.vyunknownkind", ERROR_NO_ASSOCIATION},
        {"no path was decided", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo();
        const std::string output = c.output ? PathOf(c.output) : std::string();
        std::string quoted;
        for (char ch : output) {
            quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        }
        UseScript(c.output ? "Main.callback_table.decide_output_file_path = function(converter) { return \"" + quoted +
                                 "\"; };\n"
                           : std::string("Main.callback_table.decide_output_file_path = null;\n"));
        std::optional<std::string> box;
        bool openEnabled = false;
        Outcome outcome = Convert(false, [&](User& user) {
            ASSERT_TRUE(user.WaitFinished());
            if (c.output && c.error != ERROR_NO_ASSOCIATION) {
                ::DeleteFileA(output.c_str());
            }
            openEnabled = ::IsWindowEnabled(user.Control(ConverterDialog::OpenOutputButtonId)) != FALSE;
            user.Press(ConverterDialog::OpenOutputButtonId);
            box = user.AnswerBox(Text::MBOpenWavCaption.GetString());
            user.Close();
        });
        ExpectNoBoxLeft(outcome);
        EXPECT_TRUE(openEnabled);
        ASSERT_TRUE(box.has_value());
        if (c.error) {
            EXPECT_EQ(*box, VELKARO::Utility::Format(Text::MBOpenWavMessage.GetString(), output,
                                                     VyUtility::GetLastErrorMessage(c.error)));
        } else {
            const std::string named = VELKARO::Utility::Format(Text::MBOpenWavMessage.GetString(), output, "");
            EXPECT_EQ(box->rfind(named, 0), 0u) << *box;
            EXPECT_GT(box->size(), named.size()) << *box;
        }
    }
}

TEST_F(ConverterDialogTest, TheLogFile)
{
    struct Case {
        const char* name;
        bool outputLog;
        std::string logPath; // below the test's folder unless absolute
        std::string windowHas;
        bool fileWritten;
    };
    const std::vector<Case> cases = {
        {"no log asked for", false, "none.log", "", false},
        {"a folder that does not exist", true, "missing\\conversion.log", "", false},
        // The device takes the open but no flush: each failed write is said in the window.
        {"a full device", true, "Z:\\dev\\full", Text::OutputToLogError.GetString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parameter.input_file_path = CopyDemo();
        parameter.output_log = c.outputLog;
        const std::string path = c.logPath.find(':') == std::string::npos ? PathOf(c.logPath) : c.logPath;
        parameter.log_file_path = path;
        Outcome outcome = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
        EXPECT_EQ(outcome.shown, ConverterDialog::Success);
        const std::string log = outcome.dialog->GetLogText();
        EXPECT_NE(log.find("Written: "), std::string::npos) << log;
        if (c.name == std::string("a folder that does not exist")) {
            EXPECT_EQ(log.find(VELKARO::Utility::Format(Text::OpenLogErrorMessage.GetString(), path,
                                                        VyUtility::GetErrnoMessage(ENOENT))),
                      0u)
                << log;
        } else if (!c.windowHas.empty()) {
            EXPECT_NE(log.find(c.windowHas), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find(Text::OutputToLogError.GetString()), std::string::npos) << log;
        }
        if (c.logPath.find(':') == std::string::npos) {
            EXPECT_EQ(VyTest::FileExists(path), c.fileWritten);
        }
    }
}

// A file system that takes every write and loses it on the way to its disk: ext4 on a sparse
// image inside a full tmpfs, as a thin disk whose host has filled up. Only a sync says so. Made
// where this process may mount file systems (as root); elsewhere Folder() is empty.
class DiskThatFillsBelow {
public:
    DiskThatFillsBelow()
    {
        char base[] = "/tmp/velkaro-lost-disk-XXXXXX";
        if (!::mkdtemp(base)) {
            return;
        }
        base_ = base;
        if (Shell("mkdir " + base_ + "/host " + base_ + "/disk && mount -t tmpfs -o size=8m tmpfs " + base_ +
                  "/host && truncate -s 64M " + base_ + "/host/image && mkfs.ext4 -q -F " + base_ +
                  "/host/image && mount -o loop " + base_ + "/host/image " + base_ + "/disk && { dd if=/dev/zero of=" +
                  base_ + "/host/filler bs=64k >/dev/null 2>&1; true; }")) {
            folder_ = VyTest::WindowsPath(base_ + "/disk");
        } else {
            std::printf("no disk that fills below its file system here (mounting was refused)\n");
        }
    }
    ~DiskThatFillsBelow()
    {
        if (!base_.empty()) {
            Shell("umount " + base_ + "/disk 2>/dev/null; umount " + base_ + "/host 2>/dev/null; rm -rf " + base_);
        }
    }
    const std::string& Folder() const { return folder_; }

private:
    static bool Shell(const std::string& command)
    {
        pid_t child = 0;
        std::string line = command;
        char name[] = "sh";
        char option[] = "-c";
        char* arguments[] = {name, option, line.data(), nullptr};
        if (::posix_spawnp(&child, "sh", nullptr, nullptr, arguments, environ) != 0) {
            return false;
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string base_;
    std::string folder_;
};

// A log that the system took but the disk lost is said in the window when the conversion ends:
// "Completed" alone would let the user believe the log is there.
TEST_F(ConverterDialogTest, ALogThatTheDiskLosesIsSaidInTheWindow)
{
    DiskThatFillsBelow disk;
    if (disk.Folder().empty()) {
        return;
    }
    parameter.input_file_path = CopyDemo();
    parameter.output_log = true;
    parameter.log_file_path = disk.Folder() + "\\conversion.log";
    Outcome outcome = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    const std::string log = outcome.dialog->GetLogText();
    EXPECT_NE(log.find("Written: "), std::string::npos) << log;
    EXPECT_NE(log.find(Text::OutputToLogError.GetString()), std::string::npos) << log;
    ExpectNoBoxLeft(outcome);
}

// The log file holds exactly what the scripts print and each script-error text with its line
// end, in text mode: every LF is stored as CR LF, a CR of the text stays. A script-error text ends
// with CR LF and gets one LF more, so it ends in the file with CR CR LF CR LF.
TEST_F(ConverterDialogTest, TwoConversionsAppendToOneLogThatHoldsWhatTheScriptsPrint)
{
    parameter.input_file_path = CopyDemo();
    parameter.output_log = true;
    parameter.log_file_path = PathOf("shared.log");
    // A hook that fails on every call.
    UseScript("print(\"its own CR LF\\r\\n\");\n"
              "print(\"no line break\");\n"
              "Main.callback_table.after_mixin_waves = function(converter) { throw \"broken hook\"; };\n");
    std::string windows;
    std::vector<std::string> boxes;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::optional<std::string> box;
        Outcome outcome = Convert(true, [&](User& user) {
            box = user.AnswerBox(Text::MBErrorScriptCaption.GetString());
            ASSERT_TRUE(user.WaitFinished());
        });
        EXPECT_EQ(outcome.shown, ConverterDialog::Success);
        ASSERT_TRUE(box.has_value());
        EXPECT_EQ(box->find(Text::MBErrorScriptMessage.GetString() + "\r\n\r\n"), 0u) << *box;
        EXPECT_NE(box->find("broken hook"), std::string::npos);
        ExpectNoBoxLeft(outcome);
        // The script's print keeps its missing line break.
        EXPECT_NE(outcome.dialog->GetLogText().find("no line break" + Text::MBErrorScriptMessage.GetString()),
                  std::string::npos)
            << outcome.dialog->GetLogText();
        windows += outcome.dialog->GetLogText();
        boxes.push_back(*box);
    }
    const std::string log = ReadFile(PathOf("shared.log"));
    // Read back as text, the file is the two windows' texts, carriage returns and all.
    std::string asText;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!(log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n')) {
            asText += log[i];
        }
    }
    EXPECT_EQ(VyString::RemoveCarriageReturn(asText), windows);
    EXPECT_NE(log.find("no line break" + Text::MBErrorScriptMessage.GetString() + "\r\r\n\r\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("its own CR LF\r\r\n"), std::string::npos) << log;
    // Each error text as its box showed it and its LF, every LF stored as CR LF: it ends with the
    // text's own CR LF, then the LF of its line, CR CR LF CR LF.
    ASSERT_EQ(boxes.size(), 2u);
    size_t from = 0;
    for (const std::string& box : boxes) {
        std::string stored;
        for (char c : box + "\n") {
            stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        ASSERT_EQ(stored.substr(stored.size() - 5), "\r\r\n\r\n");
        const size_t at = log.find(stored, from);
        EXPECT_NE(at, std::string::npos) << log;
        from = at == std::string::npos ? from : at + stored.size();
    }
}

TEST_F(ConverterDialogTest, AScriptErrorWhileLoadingStopsTheLoadingNotTheConversion)
{
    parameter.input_file_path = CopyDemo();
    UseScript("Main.callback_table.decide_output_file_path = null;\nthis is not squirrel\n");
    std::optional<std::string> box;
    Outcome outcome = Convert(true, [&](User& user) {
        box = user.AnswerBox(Text::MBErrorScriptCaption.GetString());
        ASSERT_TRUE(user.WaitFinished());
    });
    ASSERT_TRUE(box.has_value());
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    // The file did not compile, so its first line never ran: the sample scripts decided the output.
    EXPECT_TRUE(VyTest::FileExists(PathOf("demo.wav")));
    const std::string log = outcome.dialog->GetLogText();
    EXPECT_EQ(log.find(Text::MBErrorScriptMessage.GetString()), 0u) << log;
}

// A script that breaks the exception classes cannot have the errors' instances made; the error
// hooks are skipped with a script error and the conversion still ends as the error said.
TEST_F(ConverterDialogTest, AnErrorWhoseScriptInstanceCannotBeMadeSkipsItsHook)
{
    parameter.input_file_path = CopyDemo({"snare.wav"});
    UseScript("::ConvertException <- 7;\n");
    std::vector<std::string> boxes;
    Outcome outcome = Convert(false, [&](User& user) {
        boxes = user.AnswerEveryBox(Text::MBErrorScriptCaption.GetString(), 3000);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    EXPECT_EQ(outcome.shown, ConverterDialog::WithError);
    EXPECT_FALSE(boxes.empty());
    for (const Box& left : outcome.leftBoxes) {
        EXPECT_NE(left.caption, Text::MBErrorUnexpectedCaption.GetString());
    }
    EXPECT_TRUE(VyTest::FileExists(PathOf("demo.wav")));
}

TEST_F(ConverterDialogTest, ARandomChartAsksTheUserAndItsTimeIsLeftOut)
{
    parameter.input_file_path = CopyDemo();
    VyTest::WriteBytes(parameter.input_file_path,
                       ReadFile(parameter.input_file_path) + "#RANDOM 2\n#IF 1\n#SUBTITLE one\n#ENDIF\n#IF 2\n#SUBTITLE two\n#ENDIF\n#ENDRANDOM\n");
    std::optional<std::string> greeting;
    Snapshot finished;
    Outcome outcome = Convert(false, [&](User& user) {
        greeting = user.AnswerBox(Text::MBInfoRandomDialogCaption.GetString());
        HWND random = nullptr;
        WaitUntil(
            [&] {
                for (HWND window : VisibleDialogs()) {
                    if (TextOf(window) == VELKARO::StringTable::Random::Title.GetString()) {
                        random = window;
                        return true;
                    }
                }
                return false;
            },
            10000);
        ASSERT_TRUE(random);
        ::Sleep(1500);
        ::PostMessageA(random, WM_CLOSE, 0, 0);
        ASSERT_TRUE(user.WaitFinished());
        finished = user.Take();
        // The handler is disarmed once the dialog has gone: an idle message greets nobody.
        ::SendMessageA(user.Window(), WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(random));
        user.Close();
    });
    ASSERT_TRUE(greeting.has_value());
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
    EXPECT_NE(finished.title, "");
    // The status line gives the processing time without the time spent choosing.
    double seconds = 99.0;
    EXPECT_EQ(std::sscanf(finished.status.c_str(), "Completed in %lf", &seconds), 1) << finished.status;
    for (const Box& left : outcome.leftBoxes) {
        ADD_FAILURE() << "left open: " << left.caption << ": " << left.text;
    }
    EXPECT_LT(seconds, 1.5);
}

} // namespace

namespace {

// With IgnoreBgaChannel the picture lines of a chart are not read at all: the BMP table's headers
// and the lines of the picture channels; the BPM table's headers still are.
TEST_F(ConverterDialogTest, IgnoringPictureLinesSkipsThemWhileTheChartIsRead)
{
    struct Case {
        bool ignore;
        bool bmpDefined;
        unsigned extraObjects;
    };
    for (const Case& c : {Case{true, false, 0u}, Case{false, true, 5u}}) {
        SCOPED_TRACE(c.ignore);
        SetUp();
        parameter.input_file_path = CopyDemo();
        const std::string demo = ReadFile(parameter.input_file_path);
        VyTest::WriteBytes(parameter.input_file_path, demo + "#BMP01 picture.bmp\n#BPM02 150\n#00104:01\n#00106:01\n"
                                                             "#00107:01\n#0010A:01\n#001A5:01\n");
        parameter.ignore_bga_channel = c.ignore;
        Outcome outcome = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
        const auto& chart = outcome.dialog->GetConverter().GetBmsData();
        ASSERT_TRUE(chart);
        EXPECT_EQ(chart->bmp.IsDefined(VELKARO::BL::Word(1)), c.bmpDefined);
        EXPECT_TRUE(chart->bpm.IsDefined(VELKARO::BL::Word(2)));

        SetUp();
        parameter.input_file_path = CopyDemo();
        parameter.ignore_bga_channel = c.ignore;
        Outcome plain = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
        ASSERT_TRUE(plain.dialog->GetConverter().GetBmsData());
        EXPECT_EQ(chart->GetObjectCount(), plain.dialog->GetConverter().GetBmsData()->GetObjectCount() + c.extraObjects);
    }
}

// Nothing may read the result while the worker writes it: the buttons that do are off from the
// moment the controls exist, before the conversion has even begun.
TEST_F(ConverterDialogTest, TheResultButtonsAreOffUntilTheConversionHasFinished)
{
    parameter.input_file_path = CopyDemo();
    // Loading takes a while, so the controls can be looked at before the worker starts.
    UseScript("local start = clock(); while (clock() - start < 1.0) {}\n");
    std::vector<bool> whileLoading;
    bool loading = false;
    Outcome outcome = Convert(false, [&](User& user) {
        // The controls are shown; the dialog itself shows once Created has returned.
        HWND dialog = nullptr, showLog = nullptr;
        WaitUntil([&] { return (dialog = user.Dialog().GetHandle()) &&
                               (showLog = ::GetDlgItem(dialog, ConverterDialog::ShowLogButtonId)) &&
                               (::GetWindowLongA(showLog, GWL_STYLE) & WS_VISIBLE); },
                  20000);
        for (int id = ConverterDialog::PlayButtonId; id <= ConverterDialog::ShowLogButtonId; ++id) {
            whileLoading.push_back(::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE);
        }
        loading = !::IsWindowVisible(dialog);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    EXPECT_TRUE(loading);
    EXPECT_EQ(whileLoading, (std::vector<bool>{false, false, false, false, false, true}));
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
}

// A decide hook that gives no string is one script error; the conversion writes nothing.
TEST_F(ConverterDialogTest, AnOutputHookThatReturnsNullWritesNothing)
{
    parameter.input_file_path = CopyDemo();
    UseScript("Main.callback_table.decide_output_file_path = function(converter) { return null; };\n");
    std::vector<std::string> boxes;
    Outcome outcome = Convert(false, [&](User& user) {
        boxes = user.AnswerEveryBox(Text::MBErrorScriptCaption.GetString(), 3000);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    EXPECT_EQ(boxes.size(), 1u);
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
    EXPECT_EQ(outcome.dialog->GetReportLabel(ConverterDialog::AfterStage).GetReportKind(),
              ConverterDialog::CompletedWithErrors);
}


// The sample scripts apply the after-process settings: the program runs with its arguments,
// the hook waits for it when asked and deletes the output when asked.
TEST_F(ConverterDialogTest, TheAfterProcessSettingsRunTheProgramAndDeleteTheOutputWhenAsked)
{
    char system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryA(system, MAX_PATH), 0u);
    struct Case {
        const char* label;
        bool execute;
        bool deleteOutput;
    };
    for (const Case& c : {Case{"run and keep", true, false}, Case{"run and delete", true, true},
                          Case{"switched off", false, true}}) {
        SCOPED_TRACE(c.label);
        SetUp();
        parameter.input_file_path = CopyDemo();
        parameter.output_log = true;
        parameter.log_file_path = PathOf("conversion.log");
        parameter.execute_after_process = c.execute;
        parameter.after_process_execute_file = std::string(system) + "\\cmd.exe";
        // A blank in the copy's name: the arguments reach the program as they were typed.
        parameter.after_process_execute_arguments =
            "/C copy /Y \"" + PathOf("demo.wav") + "\" \"" + PathOf("the copy.wav") + "\"";
        parameter.after_process_wait_for_process_exit = true;
        parameter.after_process_start_on_background = true;
        parameter.after_process_delete_output_file = c.deleteOutput;
        Outcome outcome = Convert(true, [&](User& user) { ASSERT_TRUE(user.WaitFinished()); });
        ExpectNoBoxLeft(outcome);
        EXPECT_EQ(outcome.shown, ConverterDialog::Success);
        const std::string copy = ReadFile(PathOf("the copy.wav"));
        const std::string output = ReadFile(PathOf("demo.wav"));
        const std::string log = ReadFile(PathOf("conversion.log"));
        if (!c.execute) {
            EXPECT_EQ(copy, "");
            EXPECT_GT(output.size(), 44u);
            EXPECT_EQ(log.find("Deleted: "), std::string::npos) << log;
            continue;
        }
        // The program had ended before the hook went on: it copied the whole output.
        const std::string tool = ConvertAsTheTool(parameter, PathOf("tool.wav"));
        ASSERT_GT(tool.size(), 44u);
        EXPECT_TRUE(copy == tool) << copy.size() << " bytes copied";
        EXPECT_NE(log.find(" ended with 0.\r\n"), std::string::npos) << log;
        if (c.deleteOutput) {
            EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
            EXPECT_NE(log.find("Deleted: " + PathOf("demo.wav") + "\r\n"), std::string::npos) << log;
        } else {
            EXPECT_TRUE(output == tool);
        }
    }
}

// A program that cannot be started is a script error of the hook; the output stays.
TEST_F(ConverterDialogTest, AnAfterProcessProgramThatIsMissingIsAScriptErrorAndKeepsTheOutput)
{
    parameter.input_file_path = CopyDemo();
    parameter.execute_after_process = true;
    parameter.after_process_execute_file = PathOf("missing.exe");
    parameter.after_process_wait_for_process_exit = true;
    parameter.after_process_delete_output_file = true;
    std::vector<std::string> boxes;
    Outcome outcome = Convert(false, [&](User& user) {
        boxes = user.AnswerEveryBox(Text::MBErrorScriptCaption.GetString(), 3000);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("CreateProcess Error"), std::string::npos) << boxes[0];
    ExpectNoBoxLeft(outcome);
    EXPECT_TRUE(VyTest::FileExists(PathOf("demo.wav")));
}

// A failure that leaves the conversion ends in the unexpected-error box, and the conversion is no
// success: nothing was written. The failure here is a control of the dialog gone under the worker
// (the default handling of a close destroys it), so the worker's next text for it fails.
// Holds the dialog's thread when it takes the message that asks for it, as a long paint would.
constexpr WPARAM HoldTheThread = 0x5EED;
constexpr DWORD HoldMilliseconds = 4000;

LRESULT CALLBACK HoldingHook(int code, WPARAM removed, LPARAM message)
{
    const MSG* taken = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removed == PM_REMOVE && taken->message == WM_NULL && taken->wParam == HoldTheThread) {
        ::Sleep(HoldMilliseconds);
    }
    return ::CallNextHookEx(nullptr, code, removed, message);
}

// The worker hands its changes of the controls to the dialog's thread and goes on: while that
// thread is held up, the conversion reads and mixes, and waits for it only before the output.
TEST_F(ConverterDialogTest, TheConversionGoesOnWhileTheDialogsThreadIsHeldUp)
{
    parameter.input_file_path = CopyDemo();
    const std::string mixed = PathOf("mixed.txt");
    UseScript("Main.callback_table.before_initialize = function(converter) {\n"
              "    local start = clock(); while (clock() - start < 0.5) {}\n"
              "};\n"
              "Main.callback_table.after_mixin_waves = function(converter) {\n"
              "    local marker = file(@\"" + mixed + "\", \"w\"); marker.writen(65, 'b'); marker.close();\n"
              "};\n");
    bool mixedWhileHeld = false;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(WaitUntil([&] { return user.IsOpen(); }, 20000));
        const DWORD thread = ::GetWindowThreadProcessId(user.Dialog().GetHandle(), nullptr);
        HHOOK hook = ::SetWindowsHookExA(WH_GETMESSAGE, HoldingHook, nullptr, thread);
        ASSERT_NE(hook, nullptr);
        const DWORD held = ::GetTickCount();
        ::PostMessageA(user.Dialog().GetHandle(), WM_NULL, HoldTheThread, 0);
        const bool seen = WaitUntil([&] { return VyTest::FileExists(mixed); }, HoldMilliseconds - 1000);
        mixedWhileHeld = seen && ::GetTickCount() - held < HoldMilliseconds - 500;
        ::UnhookWindowsHookEx(hook);
        ASSERT_TRUE(user.WaitFinished());
    });
    EXPECT_TRUE(mixedWhileHeld);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    EXPECT_TRUE(VyTest::FileExists(PathOf("demo.wav")));
    ExpectNoBoxLeft(outcome);
}

TEST_F(ConverterDialogTest, AFailureThatEndsTheConversionIsAnAbortedResult)
{
    parameter.input_file_path = CopyDemo();
    UseScript("Main.callback_table.before_mixin_waves = function(converter) {\n"
              "    local start = clock(); while (clock() - start < 1.0) {}\n"
              "};\n");
    std::optional<std::string> box;
    Outcome outcome = Convert(true, [&](User& user) {
        ASSERT_TRUE(user.WaitForKind(ConverterDialog::MixStage, ConverterDialog::Running));
        ::PostMessageA(user.Dialog().GetStatusLabel().GetHandle(), WM_CLOSE, 0, 0);
        box = user.AnswerBox(Text::MBErrorUnexpectedCaption.GetString());
        WaitUntil([&] { return !user.IsOpen(); }, 10000);
    });
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, Text::MBErrorUnexpectedMessage.GetString());
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(outcome.shown, ConverterDialog::ResultAborted);
    EXPECT_EQ(outcome.dialog->GetResult(), ConverterDialog::ResultAborted);
    EXPECT_FALSE(VyTest::FileExists(PathOf("demo.wav")));
}

// The template "%input%" names the chart itself as the output: the conversion ends aborted with
// a text that names the path, and the chart stays as it was.
TEST_F(ConverterDialogTest, AnOutputThatIsTheChartIsRefusedAndTheChartStays)
{
    const std::string chart = CopyDemo();
    parameter.input_file_path = chart;
    parameter.output_file_template = "%input%";
    parameter.never_overwrite_output_file = false;
    const std::string before = ReadFile(chart);
    std::optional<std::string> box;
    Outcome outcome = Convert(true, [&](User& user) {
        box = user.AnswerBox(Text::MBErrorAbortCaption.GetString(), IDOK, 60000);
        WaitUntil([&] { return !user.IsOpen(); }, 10000);
    });
    ExpectNoBoxLeft(outcome);
    EXPECT_EQ(outcome.shown, ConverterDialog::ResultAborted);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, Text::MBErrorAbortMessage.GetString() + "\n\n" +
                        VELKARO::Utility::Format(VELKARO::StringTable::Message::OutputFileIsChartFile.GetString(),
                                                 chart));
    EXPECT_EQ(ReadFile(chart), before);
}

// An output that is a FIFO is refused at once: the conversion ends aborted with the open error
// instead of waiting at the writing for a reader, where no abort or close reaches it.
TEST_F(ConverterDialogTest, AFifoAsTheOutputIsRefusedAtOnce)
{
    parameter.input_file_path = CopyDemo();
    const std::string output = PathOf("out.wav");
    const std::string unixOutput = *VyFile::GetRuntimePath(output);
    ASSERT_EQ(::mkfifo(unixOutput.c_str(), 0666), 0);
    UseScript("Main.callback_table.decide_output_file_path = function(converter) { return @\"" + output + "\"; };\n");
    std::optional<std::string> box;
    Outcome outcome = Convert(true, [&](User& user) {
        box = user.AnswerBox(Text::MBErrorAbortCaption.GetString(), IDOK, 30000);
        if (!box) {
            // The writer waits for a reader: one comes, so that the test can end.
            const int fifo = ::open(unixOutput.c_str(), O_RDONLY | O_NONBLOCK);
            char buffer[65536];
            while (user.IsOpen() && user.Dialog().IsConverting()) {
                while (::read(fifo, buffer, sizeof buffer) > 0) {
                }
                ::Sleep(10);
            }
            ::close(fifo);
        }
        WaitUntil([&] { return !user.IsOpen(); }, 10000);
    });
    ExpectNoBoxLeft(outcome);
    ASSERT_TRUE(box.has_value()) << "the conversion waited at the FIFO";
    EXPECT_EQ(*box, Text::MBErrorAbortMessage.GetString() + "\n\n" +
                        VELKARO::Utility::Format(VELKARO::StringTable::Message::OutputFileAccessError.GetString(),
                                                 output, VyUtility::GetErrnoMessage(EINVAL)));
    EXPECT_EQ(outcome.shown, ConverterDialog::ResultAborted);
    struct stat status;
    ASSERT_EQ(::stat(unixOutput.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// The size of a file of the folder that is not among the names given; nothing while there is none.
std::optional<long long> SizeOfANewFile(const std::string& folder, const std::vector<std::string>& known)
{
    for (const std::string& name : VyTest::NamesIn(folder)) {
        if (std::find(known.begin(), known.end(), name) != known.end()) {
            continue;
        }
        const std::optional<std::string> unixPath = VyFile::GetRuntimePath(folder + "\\" + name);
        struct stat status;
        if (unixPath && ::stat(unixPath->c_str(), &status) == 0) {
            return static_cast<long long>(status.st_size);
        }
    }
    return std::nullopt;
}

// A long Ogg output takes seconds to write. An abort early in the writing, half-way through it or
// in its last blocks stops the writing and leaves what the path held before: an old file byte for
// byte, or nothing, and no other file beside it. An abort that comes once the file is complete
// has nothing left to stop: the conversion ends as it did, beside its file, never as aborted.
TEST_F(ConverterDialogTest, AnAbortWhileTheOutputIsWrittenLeavesWhatWasThereAndOneAfterItIsRefused)
{
    enum When { Early, HalfWay, InTheLastBlocks, Complete };
    struct Case {
        const char* name;
        When when;
        bool oldFile;
    };
    const Case cases[] = {{"early in the writing", Early, false},
                          {"early in the writing, over an old file", Early, true},
                          {"half-way", HalfWay, false},
                          {"half-way, over an old file", HalfWay, true},
                          {"in the last blocks", InTheLastBlocks, false},
                          {"in the last blocks, over an old file", InTheLastBlocks, true},
                          {"once the file is complete", Complete, false}};
    // Three minutes of track at a second a bar, one click at each end.
    auto writeChart = [&] {
        VyTest::WriteBytes(PathOf("click.wav"), VyTest::MakeClickWav(4410, 8000));
        VyTest::WriteBytes(PathOf("long.bms"), "#BPM 240\r\n#WAV01 click.wav\r\n#00011:01\r\n#18011:01\r\n");
        parameter.input_file_path = PathOf("long.bms");
        parameter.output_as_ogg = true;
        parameter.never_overwrite_output_file = false;
    };
    writeChart();
    const long long completeSize = static_cast<long long>(ConvertAsTheTool(parameter, PathOf("complete.ogg")).size());
    ASSERT_GT(completeSize, 100000);
    const std::string old = "the old output, which an abort must leave as it is";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A late abort can come after the last block: then the case is tried again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            SetUp();
            writeChart();
            UseScript("Main.callback_table.after_output_to_file = function(converter) {\n"
                      "    local start = clock(); while (clock() - start < 1.5) {}\n"
                      "};\n");
            const std::string output = PathOf("long.ogg");
            if (c.oldFile) {
                VyTest::WriteBytes(output, old);
            }
            const std::vector<std::string> before = VyTest::NamesIn(folder);
            const long long threshold =
                c.when == Early ? 0 : c.when == HalfWay ? completeSize / 2 : completeSize - 8192;
            Snapshot afterAbort;
            bool accepted = false, sawFile = false, abortedWriting = false;
            std::optional<std::string> box;
            Outcome outcome = Convert(false, [&](User& user) {
                ASSERT_TRUE(user.Window());
                HWND status = user.Dialog().GetStatusLabel().GetHandle();
                const std::string writing = Text::ReportResultOutputToFileRunning.GetString();
                if (c.when != Complete) {
                    ASSERT_TRUE(WaitUntil([&] { return TextOf(status) == writing; }, 60000));
                    // The writer's own file grows beside the output until it takes the output's place.
                    bool begun = false;
                    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 60000; ::Sleep(1)) {
                        const std::optional<long long> size = SizeOfANewFile(folder, before);
                        begun = begun || size.has_value();
                        if ((size && *size >= threshold) || (begun && !size) || !user.Dialog().IsConverting()) {
                            break;
                        }
                    }
                } else {
                    // The output stage has ended; its hook holds the conversion.
                    ASSERT_TRUE(user.WaitForKind(ConverterDialog::AfterStage, ConverterDialog::Completed, 60000));
                    sawFile = VyTest::FileExists(output);
                }
                accepted = user.Dialog().Abort();
                box = user.AnswerBox(Text::MBErrorAbortCaption.GetString(), IDOK, c.when == Complete ? 3000 : 30000);
                abortedWriting = box.has_value();
                ASSERT_TRUE(user.WaitFinished());
                afterAbort = user.Take();
                user.Close();
            });
            ExpectNoBoxLeft(outcome);
            ASSERT_EQ(afterAbort.kinds.size(), static_cast<size_t>(ConverterDialog::StageCount));
            if (c.when == Complete) {
                EXPECT_FALSE(accepted);
                EXPECT_FALSE(box.has_value());
                EXPECT_TRUE(sawFile);
                EXPECT_EQ(outcome.shown, ConverterDialog::Success);
                EXPECT_EQ(afterAbort.kinds[ConverterDialog::AfterStage], ConverterDialog::Completed);
                EXPECT_GT(ReadFile(output).size(), 1000u);
                break;
            }
            if (!abortedWriting && c.when == InTheLastBlocks && attempt < 2) {
                // The file was complete before the abort came.
                continue;
            }
            EXPECT_TRUE(accepted);
            ASSERT_TRUE(abortedWriting) << "the writing ended before the abort";
            EXPECT_EQ(outcome.shown, ConverterDialog::UserAborted);
            EXPECT_EQ(afterAbort.kinds[ConverterDialog::AfterStage], ConverterDialog::Aborted);
            EXPECT_EQ(VyTest::NamesIn(folder), before);
            if (c.oldFile) {
                EXPECT_EQ(VyTest::ReadBytesIfAny(output), old);
            } else {
                EXPECT_FALSE(VyTest::FileExists(output));
            }
            break;
        }
    }
}

// The keyboard and the mouse of the display, with no other program's windows in the way.
class ConverterDialogRealInputTest : public ConverterDialogTest {};

// Escape is the close button's key: refused while the worker runs, taken once it has ended.
TEST_F(ConverterDialogRealInputTest, EscapeClosesTheDialogOnceItIsClosable)
{
    parameter.input_file_path = CopyDemo();
    UseScript("Main.callback_table.before_mixin_waves = function(converter) {\n"
              "    local start = clock(); while (clock() - start < 1.5) {}\n"
              "};\n");
    bool openWhileConverting = false, closedByEscape = false;
    Outcome outcome = Convert(false, [&](User& user) {
        ASSERT_TRUE(user.WaitForKind(ConverterDialog::MixStage, ConverterDialog::Running));
        VyTest::PressKey(VK_ESCAPE);
        ::Sleep(300);
        openWhileConverting = user.IsOpen();
        ASSERT_TRUE(user.WaitFinished());
        ::Sleep(200);
        VyTest::PressKey(VK_ESCAPE);
        closedByEscape = WaitUntil([&] { return !user.IsOpen(); }, 3000);
    });
    EXPECT_TRUE(openWhileConverting);
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
    ExpectNoBoxLeft(outcome);
}

// The random-statement dialog is owned by the conversion dialog: once the information box has
// been answered with a click on its button, the dialog is still in front of its owner.
TEST_F(ConverterDialogRealInputTest, TheRandomStatementDialogStaysAboveTheConversionDialog)
{
    parameter.input_file_path = CopyDemo();
    VyTest::WriteBytes(parameter.input_file_path,
                       ReadFile(parameter.input_file_path) + "#RANDOM 2\n#IF 1\n#SUBTITLE one\n#ENDIF\n#ENDRANDOM\n");
    bool greeted = false, aboveAfterBox = false;
    Outcome outcome = Convert(false, [&](User& user) {
        HWND box = user.WaitForBox(Text::MBInfoRandomDialogCaption.GetString());
        ASSERT_TRUE(box);
        VyTest::ClickOn(::GetDlgItem(box, IDOK));
        greeted = WaitUntil([box] { return !::IsWindow(box); }, 3000);
        HWND random = VyTest::WaitForWindow([&] {
            return VyTest::FindVisibleWindowOf(::GetCurrentProcessId(), [](HWND window) {
                return TextOf(window) == VELKARO::StringTable::Random::Title.GetString();
            });
        });
        ASSERT_TRUE(random);
        ::Sleep(500);
        aboveAfterBox = VyTest::IsAbove(random, user.Window());
        ::PostMessageA(random, WM_CLOSE, 0, 0);
        ASSERT_TRUE(user.WaitFinished());
        user.Close();
    });
    EXPECT_TRUE(greeted);
    EXPECT_TRUE(aboveAfterBox);
    EXPECT_EQ(outcome.shown, ConverterDialog::Success);
}

// The dialog after a conversion, read whole in both languages: every text fits its control and
// no control covers another.
class ConverterDialogTextsTest : public ConverterDialogTest {
protected:
    void ReadsTheDialogAfterAConversion(const std::string& picture)
    {
        parameter.input_file_path = CopyDemo();
        std::string report = "the conversion did not finish";
        Outcome outcome = Convert(false, [&](User& user) {
            ASSERT_TRUE(user.WaitFinished());
            report = VyTest::ReadWindowTexts(user.Window(), picture);
            user.Close();
        });
        EXPECT_EQ(outcome.shown, ConverterDialog::Success);
        EXPECT_EQ("", report);
    }
};

class ConverterDialogTextsJapaneseLocaleTest : public ConverterDialogTextsTest {
protected:
    static void SetUpTestSuite()
    {
        ConverterDialogTextsTest::SetUpTestSuite();
        VELKARO::StringTable::LoadLanguageDll("japanese.dll");
    }
};

TEST_F(ConverterDialogTextsTest, EveryTextFitsAfterAConversion)
{
    ReadsTheDialogAfterAConversion("converter_dialog_texts.png");
}

TEST_F(ConverterDialogTextsJapaneseLocaleTest, EveryTextFitsAfterAConversion)
{
    ReadsTheDialogAfterAConversion("converter_dialog_texts_japanese.png");
}

} // namespace
