/*
 * Runs one chart's conversion dialog on its own thread and reports back from a worker thread.
 * Created builds the controls, handlers, log window and script machine, then starts the worker
 * last. The worker's control changes reach this thread through OnControlsChanged, and its final
 * message through OnWorkerEnded. OnClose then waits for the worker and ends both dialogs.
 * abortLock_ is shared by Abort, EndAbortable and BuildScriptMachine, so an abort never meets a
 * machine being swapped and never follows the end of the abortable span. Process-wide colour,
 * brush and result-name tables are built once and shared by every dialog.
 */
#include "dialogs/converter_dialog.h"

#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "common_script/icon_list.h"
#include "core/direct_sound_stream.h"
#include "core/wave.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_path.h"
#include "vyl/vy_utility.h"

#include <shellapi.h>

#include <array>
#include <map>

namespace VELKARO {

using WMResult = VyWindow::WMResult;
using Player = Core::DirectSoundStream::Player;
namespace Text = StringTable::Convert;

namespace {

// A control's place as SetPositionSize takes it: left, top, width and height in pixels.
struct Rectangle {
    int x, y, width, height;
};

// One stage's texts and places: the title on the left, and at x 180 the report line, which sits 4
// pixels above its title.
struct StageRow {
    const StringTable::ID* title;
    const StringTable::ID* report;
    Rectangle titleRectangle;
    Rectangle reportRectangle;
};

// Indexed by Stage, so the rows must keep the enum's order. The gap between the key sound row at y
// 140 and the mix row at y 212 leaves room for the progress bar that LayOutControls puts at y 164.
const StageRow StageRows[ConverterDialog::StageCount] = {
    {&Text::InitializeTitleLabel, &Text::InitializeReportLabel, {16, 88, 160, 18}, {180, 84, 160, 18}},
    {&Text::ParseTitleLabel, &Text::ParseReportLabel, {16, 114, 160, 18}, {180, 110, 160, 18}},
    {&Text::WavTitleLabel, &Text::WavReportLabel, {16, 140, 160, 18}, {180, 136, 160, 18}},
    {&Text::MixinTitleLabel, &Text::MixinReportLabel, {16, 212, 160, 18}, {180, 208, 160, 18}},
    {&Text::AfterTitleLabel, &Text::AfterReportLabel, {16, 236, 160, 18}, {180, 232, 160, 18}},
};

struct KindColours {
    COLORREF text;
    COLORREF background;
};

// Indexed by ReportKind from 0 to 4. The backgrounds are COLORREF values in 0x00BBGGRR order, so
// 0x0000FF is red and 0x770000 a dark blue.
const KindColours KindTable[] = {
    {RGB(0, 0, 0), 0xCCCCCC},       // not started
    {RGB(255, 255, 255), 0x770000}, // running
    {RGB(0, 0, 0), 0xFFFFFF},       // completed
    {RGB(0, 0, 0), 0x00FFFF},       // completed with errors, or nothing written
    {RGB(0, 0, 0), 0x0000FF},       // aborted
};

// Any kind outside the table, such as -1 or 7, falls back to NotStarted's grey instead of reading
// past the end.
int KnownKind(int kind)
{
    return kind >= 0 && kind < static_cast<int>(std::size(KindTable)) ? kind : ConverterDialog::NotStarted;
}

// Made once for the process and never freed: every dialog paints with the same brushes.
const std::array<HBRUSH, std::size(KindTable)>& Brushes()
{
    // A function-local static, so the lambda runs once even if two threads ask first at the same
    // time.
    static const std::array<HBRUSH, std::size(KindTable)> brushes = [] {
        std::array<HBRUSH, std::size(KindTable)> made{};
        for (size_t kind = 0; kind < made.size(); ++kind) {
            made[kind] = ::CreateSolidBrush(KindTable[kind].background);
        }
        return made;
    }();
    return brushes;
}

struct ResultNames {
    std::map<int, std::string> names;
    std::map<std::string, int> codes;
};

const ResultNames& ResultNameTable()
{
    // Both maps come from one list of rows, so every name maps back to the code that maps to it.
    static const ResultNames table = [] {
        ResultNames made;
        const std::pair<int, const char*> rows[] = {{ConverterDialog::Success, "Success"},
                                                    {ConverterDialog::WithError, "WithError"},
                                                    {ConverterDialog::ResultAborted, "Aborted"},
                                                    {ConverterDialog::UserAborted, "UserAborted"}};
        for (const auto& [code, name] : rows) {
            made.names[code] = name;
            made.codes[name] = code;
        }
        return made;
    }();
    return table;
}

// The text of any failure that a save can meet.
std::string DescribeFailure(const std::exception& failure)
{
    // The product's exceptions give their message, a VyException its dump, and any other exception
    // its what() text.
    if (auto* product = dynamic_cast<const Exception*>(&failure)) {
        return product->GetMessage();
    }
    if (auto* own = dynamic_cast<const VyException*>(&failure)) {
        return own->Dump();
    }
    return failure.what();
}

} // namespace

// Only stores the parameters: no window exists until Created runs.
ConverterDialog::ConverterDialog(const Core::ConvertParameter& parameter, bool closeWhenFinished)
    : converter_(parameter), closeWhenFinished_(closeWhenFinished), log_(Text::OutputDialogTitle.GetString())
{
}

ConverterDialog::~ConverterDialog()
{
    // Only when ShowDialog failed: the window has gone, so the worker's sends fail at once.
    if (worker_ && !worker_->IsFinished()) {
        converter_.RequestAbort(true);
        // Blocks until RunConversion returns, so the converter and script machine it uses outlive
        // it.
        worker_->Wait();
    }
}

void ConverterDialog::InitializeResultNames()
{
    // Building both tables now, on the caller's thread, spares the first paint or lookup from
    // doing it.
    ResultNameTable();
    Brushes();
}

std::string ConverterDialog::GetResultName(int result)
{
    const auto& names = ResultNameTable().names;
    // An unknown code gives an empty string.
    auto found = names.find(result);
    return found == names.end() ? std::string() : found->second;
}

int ConverterDialog::GetResultCode(const std::string& name)
{
    const auto& codes = ResultNameTable().codes;
    // The lookup is exact, so "useraborted" gives -1 while "UserAborted" gives 3.
    auto found = codes.find(name);
    return found == codes.end() ? -1 : found->second;
}

COLORREF ConverterDialog::GetReportTextColour(int kind)
{
    return KindTable[KnownKind(kind)].text;
}

HBRUSH ConverterDialog::GetReportBrush(int kind)
{
    return Brushes()[KnownKind(kind)];
}

uint32_t ConverterDialog::ShellExecuteErrorCode(INT_PTR result)
{
    // The shell's own codes below 32; those that are no system error number are mapped as
    // ShellExecuteEx maps them.
    switch (result) {
    // For example, 0 gives ERROR_NOT_ENOUGH_MEMORY, while 2, which is also ERROR_FILE_NOT_FOUND,
    // passes through the default unchanged.
    case 0:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE:
        return ERROR_SHARING_VIOLATION;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC:
        return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY:
        return ERROR_DDE_FAIL;
    case SE_ERR_DLLNOTFOUND:
        return ERROR_DLL_NOT_FOUND;
    default:
        return static_cast<uint32_t>(result);
    }
}

void ConverterDialog::SetInitialPosition(int x, int y)
{
    initialX_ = x;
    initialY_ = y;
    hasInitialPosition_ = true;
}

std::string ConverterDialog::GetLogText() const
{
    // After OnClose the log window is gone, so the text snapshot taken there is returned instead.
    return savedLogText_ ? *savedLogText_ : log_.GetText();
}

bool ConverterDialog::Abort()
{
    // Before the worker has begun the request is kept in user-aborted, which the worker takes up
    // once the converter has initialised.
    std::lock_guard<std::mutex> lock(abortLock_);
    if (!abortable_) {
        return false;
    }
    userAborted_ = true;
    converter_.RequestAbort(true);
    // A hook that never returns would hold the conversion for ever: it ends at its next line.
    if (vm_) {
        // vm_ is read under the same lock that BuildScriptMachine swaps it under, so the stop
        // reaches either the old machine or the new one, never one being destroyed.
        vm_->RequestStop();
    }
    return true;
}

void ConverterDialog::EndAbortable()
{
    std::lock_guard<std::mutex> lock(abortLock_);
    // Under abortLock_, an Abort either finishes its requests before this line or finds the flag
    // cleared and returns false.
    abortable_ = false;
}

bool ConverterDialog::Created()
{
    // Handlers, callbacks and scripts are all ready before the worker starts at the end, because
    // the worker runs hooks and posts messages that need them.
    InitializeResultNames();
    SetIcon(ApplicationIconList::GetIcon(0));
    SetText(Text::Title.GetString());
    CreateControls();
    PlaceWindow();
    LayOutControls();
    RegisterHandlers();
    log_.ShowDialog(*this);
    RegisterConverterCallbacks();
    OpenLogFile();
    BuildScriptMachine();
    LoadScripts();
    // The prompt's handler joins this dialog's table here, on the thread that dispatches from it.
    prompt_.Attach(*this);
    ThreadInitializeAndStart();
    return true;
}

void ConverterDialog::CreateControls()
{
    pathLabel_.CreateWith(CreateParameter(this));
    titleLabel_.CreateWith(CreateParameter(this));
    statusLabel_.CreateWith(CreateParameter(this));
    abortButton_.CreateWith(CreateParameter(this, AbortButtonId));
    stageFrame_.CreateWith(CreateParameter(this));
    // The progress bar is created right after the key sound line, so it follows that line in the
    // order of the child windows.
    for (int stage = 0; stage < StageCount; ++stage) {
        stageTitles_[stage].CreateWith(CreateParameter(this));
        stageReports_[stage].CreateWith(CreateParameter(this));
        if (stage == KeySoundStage) {
            progress_.CreateWith(CreateParameter(this));
        }
    }
    playButton_.CreateWith(CreateParameter(this, PlayButtonId));
    stopButton_.CreateWith(CreateParameter(this, StopButtonId));
    saveAsWavButton_.CreateWith(CreateParameter(this, SaveAsWavButtonId));
    saveAsOggButton_.CreateWith(CreateParameter(this, SaveAsOggButtonId));
    openOutputButton_.CreateWith(CreateParameter(this, OpenOutputButtonId));
    showLogButton_.CreateWith(CreateParameter(this, ShowLogButtonId));
}

void ConverterDialog::PlaceWindow()
{
    // A fixed 376 by 420 window. It is centred on the owner unless SetInitialPosition was called
    // before ShowDialog.
    SetSize(376, 420);
    if (hasInitialPosition_) {
        SetPosition(initialX_, initialY_);
    } else {
        MoveToCenterOfParent();
    }
}

void ConverterDialog::LayOutControls()
{
    struct Row {
        VyWindow* control;
        Rectangle place;
        const StringTable::ID* text;
    };
    const Row rows[] = {
        {&pathLabel_, {8, 8, 348, 18}, nullptr},
        {&titleLabel_, {8, 24, 348, 18}, nullptr},
        {&statusLabel_, {32, 48, 214, 18}, nullptr},
        {&abortButton_, {250, 44, 100, 20}, &Text::AbortButton},
        {&stageFrame_, {4, 64, 352, 200}, nullptr},
        {&progress_, {16, 164, 324, 32}, nullptr},
        {&playButton_, {16, 280, 132, 24}, &Text::PlayWavButton},
        {&stopButton_, {16, 308, 132, 24}, &Text::StopWavButton},
        {&saveAsWavButton_, {208, 280, 132, 24}, &Text::SaveAsWavButton},
        {&saveAsOggButton_, {208, 308, 132, 24}, &Text::SaveAsOggButton},
        {&openOutputButton_, {16, 348, 132, 24}, &Text::OpenWavButton},
        {&showLogButton_, {208, 348, 132, 24}, &Text::ShowOutputBoxButton},
    };
    // Rows without a text keep their empty text until the worker fills them.
    auto place = [](VyWindow& control, const Rectangle& r, const StringTable::ID* text) {
        control.SetPositionSize(r.x, r.y, r.width, r.height);
        if (text) {
            control.SetText(text->GetString());
        }
        control.Show();
    };
    // Nothing to play, save or open until the worker has finished writing the result.
    SetResultButtonsEnabled(false);
    for (const Row& row : rows) {
        place(*row.control, row.place, row.text);
    }
    for (int stage = 0; stage < StageCount; ++stage) {
        const StageRow& row = StageRows[stage];
        place(stageTitles_[stage], row.titleRectangle, row.title);
        BorderLabel& report = stageReports_[stage];
        place(report, row.reportRectangle, row.report);
        // RECT is left, top, right, bottom, so a 160 by 18 line gets {2, 2, 156, 14}: 2 pixels of
        // margin at the top and left, 4 at the right and bottom.
        RECT text{2, 2, row.reportRectangle.width - 4, row.reportRectangle.height - 4};
        report.SendMessage(EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
        // Every line starts grey; the worker moves it through the other kinds.
        report.SetReportKind(NotStarted);
    }
}

void ConverterDialog::RegisterHandlers()
{
    RegisterSingleHandler(
        WM_CTLCOLORSTATIC, [this](WPARAM wParam, LPARAM lParam) { return OnControlColour(wParam, lParam); }, false);
    RegisterWMClose([this] { return OnClose(); }, false);
    RegisterSingleHandler(
        WorkerEndedMessage, [this](WPARAM, LPARAM) { return OnWorkerEnded(); }, false);
    RegisterSingleHandler(
        ControlsChangedMessage, [this](WPARAM, LPARAM) { return OnControlsChanged(); }, false);
    RegisterSingleHandler(
        WM_TIMER, [this](WPARAM id, LPARAM) { return OnTimer(id); }, false);
    // Wraps each button's action so the command always counts as handled with 0.
    auto command = [this](int id, std::function<void()> action) {
        AddCommandHandler(id, [action = std::move(action)](int, HWND) {
            action();
            return WMResult::Handled(0);
        });
    };
    command(AbortButtonId, [this] { Abort(); });
    command(PlayButtonId, [this] { Play(); });
    // Stopping the player needs nothing from this dialog.
    command(StopButtonId, [] { Player::Stop(); });
    command(SaveAsWavButtonId, [this] { SaveAs(false); });
    command(SaveAsOggButtonId, [this] { SaveAs(true); });
    command(OpenOutputButtonId, [this] { OpenOutput(); });
    command(ShowLogButtonId, [this] { ShowLog(); });
}

void ConverterDialog::BuildScriptMachine()
{
    auto vm = std::make_unique<Mainstay::SquirrelVM>(this);
    vm->Initialize();
    vm->SetOutputFunction([this](const std::string& text) { LogText(text); });
    // The replaced machine moves into old and is destroyed when this function returns, after the
    // lock is released, so Abort never waits on its teardown.
    std::unique_ptr<Mainstay::SquirrelVM> old;
    {
        std::lock_guard<std::mutex> lock(abortLock_);
        old = std::move(vm_);
        vm_ = std::move(vm);
    }
}

void ConverterDialog::LoadScripts()
{
    const std::string folder = VyPath::GetExecutingDirectory() + "\\";
    const Core::ConvertParameter& parameter = converter_.GetConvertParameter();
    // Saved and restored so that when RebuildScriptMachine calls this with the flag already set,
    // the flag stays set until Rebuild clears it itself.
    const bool wasLoading = loadingScripts_;
    loadingScripts_ = true;
    SquirrelErrorHandling([&] {
        // The order is fixed: base script, Mainstay set-up, the converter's constructor, the class
        // script, then the user's script only when one is chosen.
        vm_->DoFile(folder + SquirrelVMBase::BaseScriptName, false);
        vm_->InitializeForMainstay();
        vm_->CallConverterConstructor(converter_);
        vm_->DoFile(folder + Mainstay::SquirrelVM::ClassScriptName, false);
        if (parameter.use_script_file) {
            vm_->DoFile(parameter.script_file_path, false);
        }
    });
    loadingScripts_ = wasLoading;
}

// A hook that was stopped or nested too deeply took its machine down: the next hook runs in a
// machine built and loaded as at the start, told of the chart and the output path decided so far.
void ConverterDialog::RebuildScriptMachine()
{
    loadingScripts_ = true;
    BuildScriptMachine();
    LoadScripts();
    // Only what is already known: before parsing there is no chart, and before a path is decided
    // the path is empty.
    if (converter_.GetBmsData()) {
        SquirrelErrorHandling([this] { vm_->SetBmsDataToConverterObject(converter_); });
    }
    if (!converter_.GetOutputFilePath().empty()) {
        SquirrelErrorHandling([this] { vm_->SetOutputFilePathToConverterObject(converter_); });
    }
    loadingScripts_ = false;
}

void ConverterDialog::ThreadInitializeAndStart()
{
    // worker_ owns the thread; RunConversion runs on it with this dialog's members.
    worker_ = std::make_unique<VyFunctionThread>([this] { RunConversion(); });
    worker_->Start();
}

// Read-only edits ask for their colours with WM_CTLCOLORSTATIC. Only the five report lines get a
// kind's brush; every other control keeps the default colours.
WMResult ConverterDialog::OnControlColour(WPARAM deviceContext, LPARAM control)
{
    for (const BorderLabel& report : stageReports_) {
        if (reinterpret_cast<HWND>(control) == report.GetHandle()) {
            HDC context = reinterpret_cast<HDC>(deviceContext);
            ::SetBkMode(context, TRANSPARENT);
            ::SetTextColor(context, GetReportTextColour(report.GetReportKind()));
            return WMResult::ReturnValue(reinterpret_cast<LRESULT>(GetReportBrush(report.GetReportKind())));
        }
    }
    return WMResult::NotHandled();
}

// Waiting here for a worker that still sends to this thread would hang both, so the dialog
// closes only after the worker's last message.
WMResult ConverterDialog::OnClose()
{
    if (!workerEnded_ || closed_) {
        // A close before the worker's last message is swallowed, not queued, so the user must
        // close again once the worker has ended.
        return WMResult::Handled(0);
    }
    // A second close queued behind the first finds the log window gone.
    closed_ = true;
    // The worker has posted its last message, so it sends nothing more here and this wait cannot
    // hang.
    worker_->Wait();
    // The player streams through this window's sound device.
    Player::Stop(true);
    // Taken before the log window ends, so GetLogText still has the text afterwards.
    savedLogText_ = log_.GetText();
    log_.EndDialog(0);
    EndDialog(result_);
    return WMResult::Handled(0);
}

WMResult ConverterDialog::OnWorkerEnded()
{
    // From here IsClosable is true, and a close ends the dialog with result_.
    workerEnded_ = true;
    DisableAbortButton();
    return WMResult::Handled(0);
}

// A disabled button loses the focus, and a dialog without one takes no keys: the focus goes on
// to the next control, or to the dialog.
void ConverterDialog::DisableAbortButton()
{
    if (::GetFocus() == abortButton_.GetHandle()) {
        // WM_NEXTDLGCTL with 0 and FALSE moves the focus to the next control in tab order. If that
        // leaves it on the abort button, for example when no other control takes the focus, the
        // dialog window itself gets it.
        SendMessage(WM_NEXTDLGCTL, 0, FALSE);
        if (::GetFocus() == abortButton_.GetHandle()) {
            ::SetFocus(GetHandle());
        }
    }
    abortButton_.SetEnabled(false);
}

WMResult ConverterDialog::OnKeySoundProgress(bool start)
{
    if (start) {
        // Zeroed so the first tick shows even a count that equals the previous run's.
        keySoundCountShown_ = 0;
        ::SetTimer(GetHandle(), KeySoundTimerId, KeySoundTimerMilliseconds, nullptr);
    } else {
        ::KillTimer(GetHandle(), KeySoundTimerId);
        // The final count is set here after the timer stops, so a last step that fell between two
        // ticks still reaches the bar.
        progress_.SetPosition(keySoundCount_);
    }
    return WMResult::Handled(0);
}

// The changes the worker asked for so far, in its order. Posted like the worker's last
// message, they are all made before it.
WMResult ConverterDialog::OnControlsChanged()
{
    std::vector<std::function<void()>> changes;
    {
        std::lock_guard<std::mutex> lock(changesLock_);
        // Swapping under the lock lets the changes run without holding it, while the worker keeps
        // queuing more.
        changes.swap(changes_);
    }
    for (const auto& change : changes) {
        try {
            change();
        } catch (...) {
            // Not raised here, where it would end the dialog under the running worker: the
            // worker raises it and the conversion ends as any failure does.
            std::lock_guard<std::mutex> lock(changesLock_);
            // Only the first failure is kept; later ones in the same run or later runs are
            // dropped.
            if (!changeFailure_) {
                changeFailure_ = std::current_exception();
            }
        }
    }
    return WMResult::Handled(0);
}

WMResult ConverterDialog::OnTimer(UINT_PTR id)
{
    // Timers other than the key sound one are left to default handling.
    if (id != KeySoundTimerId) {
        return WMResult::NotHandled();
    }
    ShowKeySoundCount();
    return WMResult::Handled(0);
}

// Only the line's text: its kind is the worker's.
void ConverterDialog::ShowKeySoundCount()
{
    // The atomic is read once, so the test and the shown value agree even while the worker keeps
    // counting.
    const int count = keySoundCount_;
    // An unchanged count skips the repaint on that 200 ms tick.
    if (count == keySoundCountShown_) {
        return;
    }
    keySoundCountShown_ = count;
    progress_.SetPosition(count);
    BorderLabel& report = stageReports_[KeySoundStage];
    report.SetText(KeySoundReport(count, Text::ReportLabelOneAudioFileReadRunning.GetString()));
    report.Invalidate();
}

void ConverterDialog::Play()
{
    // Does nothing until the converter has a wave.
    if (auto wave = converter_.GetWave()) {
        Player::PlayWaveAsync(*this, wave, 100);
    }
}

void ConverterDialog::SaveAs(bool ogg)
{
    // Holding this shared pointer keeps the wave alive for the whole write.
    std::shared_ptr<Core::Wave> wave = converter_.GetWave();
    if (!wave) {
        return;
    }
    const char* extension = ogg ? "ogg" : "wav";
    VySaveFileDialog dialog;
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern(
        (ogg ? Text::FileDialogOggFile : Text::FileDialogWavFile).GetString(), std::string("*.") + extension));
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(Text::FileDialogAllFile.GetString(), "*.*"));
    // The dialog adds the extension itself, before it asks whether to overwrite that name.
    dialog.SetDefaultExtension(extension);
    if (!dialog.ShowDialog(*this)) {
        return;
    }
    std::string path = dialog.GetFileName();
    // For example, a name typed as "song" becomes "song.wav", while "song.mp3" is kept as typed.
    if (VyPath::GetExtension(path).empty()) {
        path += std::string(".") + extension;
    }
    try {
        if (ogg) {
            wave->WriteToFileAsOgg(path, static_cast<float>(converter_.GetConvertParameter().ogg_base_quality));
        } else {
            wave->WriteToFile(path);
        }
    } catch (const std::exception& failure) {
        // A failed save is reported in a box captioned with the text of the button that started
        // it; nothing is retried.
        ShowErrorBox(DescribeFailure(failure), (ogg ? saveAsOggButton_ : saveAsWavButton_).GetText());
    }
}

void ConverterDialog::OpenOutput()
{
    // Without a decided path the shell fails on the empty one, and the box says so.
    const std::string path = converter_.GetOutputFilePath();
    // Nothing opens while converting: the file may still be in the middle of being written.
    if (converter_.IsConverting()) {
        return;
    }
    const INT_PTR result = VyExceptionBridge::Call([&] {
        return reinterpret_cast<INT_PTR>(::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    });
    // ShellExecute returns a value above 32 on success; anything at or below 32 is an error code
    // and goes to the box.
    if (result > 32) {
        return;
    }
    VyMessageBox(MB_OK,
                 Utility::Format(Text::MBOpenWavMessage.GetString(), path,
                                 VyUtility::GetLastErrorMessage(ShellExecuteErrorCode(result))),
                 Text::MBOpenWavCaption.GetString(), MB_ICONERROR)
        .ShowFor(*this);
}

void ConverterDialog::ShowLog()
{
    // A hidden log window is first moved to the dialog's bottom-left corner, so it shows just
    // below the dialog.
    if (!log_.IsVisible()) {
        const RECT place = GetRectangle();
        log_.SetPosition(place.left, place.bottom);
    }
    log_.ShowOnTop();
}

void ConverterDialog::ShowErrorBox(const std::string& text, const std::string& caption)
{
    VyMessageBox(MB_OK, text, caption, MB_ICONERROR).ShowFor(*this);
}

void ConverterDialog::SetResultButtonsEnabled(bool enabled)
{
    // The show-log button is left out, so the log stays reachable while the result buttons are
    // disabled.
    for (VyWindow* button : {&playButton_, &stopButton_, &saveAsWavButton_, &saveAsOggButton_, &openOutputButton_}) {
        button->SetEnabled(enabled);
    }
}

} // namespace VELKARO
