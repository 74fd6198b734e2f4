// The dialog that converts one chart: it owns the converter, a script machine of its own and
// the worker thread that runs the conversion, shows five stage lines, a progress bar and a log,
// and afterwards plays, saves and opens the result. The worker reports every step through the
// converter's callbacks, which update the controls and call the scripts' hooks.
#pragma once

#include "common_script/output_dialog.h"
#include "core/converter.h"
#include "dialogs/main_squirrel_vm.h"
#include "dialogs/random_statement_dialog.h"
#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_file.h"
#include "vyl/vy_item_controls.h"
#include "vyl/vy_squirrel_object.h"
#include "vyl/vy_thread.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VELKARO {

class ConvertException;
namespace StringTable {
class ID;
}

class ConverterDialog : public VyDialog {
public:
    static constexpr int AbortButtonId = 10001;
    static constexpr int PlayButtonId = 10002;
    static constexpr int StopButtonId = 10003;
    static constexpr int SaveAsWavButtonId = 10004;
    static constexpr int SaveAsOggButtonId = 10005;
    static constexpr int OpenOutputButtonId = 10006;
    static constexpr int ShowLogButtonId = 10007;

    enum ReportKind : int { NotStarted = 0, Running = 1, Completed = 2, CompletedWithErrors = 3, Aborted = 4 };
    enum ResultCode : int { Success = 0, WithError = 1, ResultAborted = 2, UserAborted = 3 };

    // A stage line: a read-only edit painted in the colours of its report kind.
    class BorderLabel : public BasedOnVyWindow<ES_MULTILINE | ES_READONLY, WS_EX_WINDOWEDGE, VyWindowClassName::Edit> {
    public:
        int GetReportKind() const { return kind_; }
        // The worker sets it; the dialog's thread reads it when it paints.
        void SetReportKind(int kind) { kind_ = kind; }

    private:
        std::atomic<int> kind_{NotStarted};
    };

    // The five stages, in the order of their lines.
    enum Stage : int { InitializeStage = 0, ParseStage, KeySoundStage, MixStage, AfterStage, StageCount };

    ConverterDialog(const Core::ConvertParameter& parameter, bool closeWhenFinished);
    ~ConverterDialog() override;

    // WS_DLGFRAME | WS_SYSMENU.
    DWORD GetStyle() const override { return WS_DLGFRAME | WS_SYSMENU; }
    DWORD GetExtendedStyle() const override { return 0; }
    bool Created() override;

    // Where Created places the dialog instead of centring it on its owner; before ShowDialog.
    void SetInitialPosition(int x, int y);

    bool IsConverting() const { return converter_.IsConverting(); }
    // The worker has said its last word and the dialog has not closed yet: a close now ends it.
    // The dialog's thread only.
    bool IsClosable() const { return workerEnded_ && !closed_; }
    int GetResult() const { return result_; }
    int GetMostSeriousErrorLevel() const { return converter_.GetMostSeriousErrorLevel(); }
    // The log as it was when the dialog closed, or the log window's text until then.
    std::string GetLogText() const;
    // Asks the conversion to stop as the user's abort, also before its worker has begun; any
    // thread. False once the conversion has finished: then there is nothing left to stop.
    bool Abort();

    // The process-wide tables: result names both ways, and one brush per report kind.
    static void InitializeResultNames();
    static std::string GetResultName(int result);
    // -1 for a name that is none of the four.
    static int GetResultCode(const std::string& name);
    static COLORREF GetReportTextColour(int kind);
    static HBRUSH GetReportBrush(int kind);

    // What Windows gives back for a failed ShellExecute, as the system error it stands for.
    static uint32_t ShellExecuteErrorCode(INT_PTR result);

    BorderLabel& GetReportLabel(Stage stage) { return stageReports_[stage]; }
    const VyWindow& GetPathLabel() const { return pathLabel_; }
    const VyWindow& GetTitleLabel() const { return titleLabel_; }
    const VyWindow& GetStatusLabel() const { return statusLabel_; }
    Core::Converter& GetConverter() { return converter_; }
    OutputDialog& GetLogWindow() { return log_; }

protected:
    // The handlers of the script calls and the log, for the worker and the set-up.
    void LogLine(const std::string& text);
    void LogText(const std::string& text);
    bool SquirrelErrorHandling(const std::function<void()>& call);

private:
    // The worker's last message: after it the worker touches no window of this thread again.
    static constexpr UINT WorkerEndedMessage = WM_APP + 0x120;
    // The worker's changes of the controls are waiting (see ChangeControls).
    static constexpr UINT ControlsChangedMessage = WM_APP + 0x121;
    // While key sounds are read, this thread shows the worker's count this often: a step of the
    // bar repaints it before it returns, and at 20 steps a second the painting held up the reading.
    static constexpr UINT_PTR KeySoundTimerId = 1;
    static constexpr UINT KeySoundTimerMilliseconds = 200;

    // Created, step by step.
    void CreateControls();
    void PlaceWindow();
    void LayOutControls();
    void RegisterHandlers();
    void OpenLogFile();
    void SyncLogFile();
    void BuildScriptMachine();
    void LoadScripts();
    void RebuildScriptMachine();
    void ThreadInitializeAndStart();

    // Handlers on the dialog's thread.
    WMResult OnControlColour(WPARAM deviceContext, LPARAM control);
    WMResult OnClose();
    WMResult OnWorkerEnded();
    WMResult OnKeySoundProgress(bool start);
    WMResult OnControlsChanged();
    void DisableAbortButton();
    WMResult OnTimer(UINT_PTR id);
    void ShowKeySoundCount();
    void Play();
    void SaveAs(bool ogg);
    void OpenOutput();
    void ShowLog();

    // The worker and the converter's callbacks, on the worker thread.
    void RunConversion();
    void RegisterConverterCallbacks();
    void BindParserCallbacks(BL::Parser::Parser& parser);
    void ShowRandomStatementDialog(BL::Parser::Parser& parser);
    void BeginStage(Stage stage, const StringTable::ID& running, const StringTable::ID& status);
    void EndStage(Stage stage);
    void SetReport(Stage stage, int kind, const std::string& text);
    void SetStatus(const std::string& text);
    void StartKeySoundProgress();
    void SettleKeySoundProgress();
    void ChangeControls(std::function<void()> change);
    void CatchUpWithControls();
    void SetResultButtonsEnabled(bool enabled);
    std::string KeySoundReport(int count, const std::string& text) const;
    void OnError(ConvertException& error);
    void OnAborted();
    void OnAfterFinalize();
    void OnOutputWritten();
    void EndAbortable();
    void WriteToLogFile(const std::string& text);
    void ShowErrorBox(const std::string& text, const std::string& caption);

    // One hook of Main.callback_table, inside the script-error wrapper; an absent hook is skipped.
    template <class... Arguments>
    void CallCallback(const Mainstay::SquirrelVM::TagName& tag, Arguments&&... arguments);
    // The two hooks that decide a path; nothing when the hook is absent, failed or gave no string.
    template <class... Arguments>
    std::optional<std::string> CallDecideCallback(const Mainstay::SquirrelVM::TagName& tag, Arguments&&... arguments);

    Core::Converter converter_;
    // Replaced on the worker after a hook took its machine down; the abort reaches it under
    // abortLock_.
    std::unique_ptr<Mainstay::SquirrelVM> vm_;
    // The scripts are being loaded: a machine that their run takes down is not built again.
    bool loadingScripts_ = false;
    std::unique_ptr<VyFunctionThread> worker_;
    std::unique_ptr<VyFileWriter> logWriter_;
    bool closeWhenFinished_;
    int initialX_ = 0;
    int initialY_ = 0;
    bool hasInitialPosition_ = false;
    int result_ = Success;
    std::optional<std::string> savedLogText_;

    VyWindowWithStyle<VyLabel, SS_PATHELLIPSIS> pathLabel_;
    VyLabel titleLabel_;
    VyLabel statusLabel_;
    VyPushButton abortButton_;
    VyWindowWithStyle<VyPushButton, BS_GROUPBOX> stageFrame_;
    VyLabel stageTitles_[StageCount];
    BorderLabel stageReports_[StageCount];
    VyWindowWithStyle<VyProgress, PBS_SMOOTH> progress_;
    VyPushButton playButton_;
    VyPushButton stopButton_;
    VyPushButton saveAsWavButton_;
    VyPushButton saveAsOggButton_;
    VyPushButton openOutputButton_;
    VyPushButton showLogButton_;

    OutputDialog log_;
    // The worker's changes of the controls, for this thread to make in their order.
    std::mutex changesLock_;
    std::vector<std::function<void()>> changes_;
    std::exception_ptr changeFailure_;
    // The stage whose line the abort turns red; none before the first stage.
    std::optional<Stage> currentStage_;
    int stageKind_ = Completed;
    std::string stageText_;
    // The worker counts; the dialog's thread shows the count.
    std::atomic<int> keySoundTotal_{0};
    std::atomic<int> keySoundCount_{0};
    // The worker's: the dialog's thread is showing the count.
    bool keySoundProgressStarted_ = false;
    // The dialog's thread's: the count that the bar and the line show.
    int keySoundCountShown_ = 0;
    // Set by the user's abort on the dialog's thread or another; nothing resets it.
    std::atomic<bool> userAborted_{false};
    // Until the output file is complete or the conversion has finished or failed: an abort
    // still has an effect. Abort tests and acts under the lock, so no request follows the end.
    std::atomic<bool> abortable_{true};
    std::mutex abortLock_;
    // The worker has said its last word: only then may the dialog close.
    // Written on the dialog's thread; a test's user may look at it from another.
    std::atomic<bool> workerEnded_{false};
    bool closed_ = false;
    RandomStatementPrompt prompt_;
};

template <class... Arguments>
void ConverterDialog::CallCallback(const Mainstay::SquirrelVM::TagName& tag, Arguments&&... arguments)
{
    SquirrelErrorHandling([&] {
        if (!vm_->HasTagNameInCallbackTable(tag)) {
            return;
        }
        VySquirrel::StackKeeper keeper(*vm_);
        vm_->CallCallbackFunctionAndPushReturnValue(tag, converter_, std::forward<Arguments>(arguments)...);
    });
}

template <class... Arguments>
std::optional<std::string> ConverterDialog::CallDecideCallback(const Mainstay::SquirrelVM::TagName& tag,
                                                               Arguments&&... arguments)
{
    std::optional<std::string> decided;
    SquirrelErrorHandling([&] {
        if (!vm_->HasTagNameInCallbackTable(tag)) {
            return;
        }
        VySquirrel::StackKeeper keeper(*vm_);
        vm_->CallCallbackFunctionAndPushReturnValue(tag, converter_, std::forward<Arguments>(arguments)...);
        decided = vm_->GetStringAt(-1);
    });
    return decided;
}

} // namespace VELKARO
