// The running half of the conversion dialog: the worker, the converter's and the parser's
// callbacks, the hook calls, the log and the script-error wrapper.
#include "dialogs/converter_dialog.h"

#include "base/bms_data.h"
#include "base/channel.h"
#include "base/chart_convert_exception.h"
#include "base/parser.h"
#include "common/error_level.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_utility.h"

#include <new>

namespace VELKARO {

using Tag = Mainstay::SquirrelVM::TagName;
using Core::Converter;
namespace Text = StringTable::Convert;

namespace {

std::string HeaderOf(const BL::BmsData& chart, const char* name)
{
    auto found = chart.headers.find(name);
    return found == chart.headers.end() ? std::string() : found->second;
}

} // namespace

// ---- the log ----

void ConverterDialog::LogLine(const std::string& text)
{
    log_.AppendLine(text);
    WriteToLogFile(text + "\n");
}

void ConverterDialog::LogText(const std::string& text)
{
    log_.AppendText(text);
    WriteToLogFile(text);
}

// The file holds what the scripts print, in text mode: every LF is written as CR LF, so a
// script-error text, which ends with CR LF and gets its LF, ends with CR CR LF CR LF. A write or a
// flush that fails is said once, in the window, and the log goes on.
void ConverterDialog::WriteToLogFile(const std::string& text)
{
    if (!logWriter_) {
        return;
    }
    bool failed = false;
    try {
        logWriter_->Write(text);
    } catch (const VyFileAccessException&) {
        failed = true;
    }
    try {
        logWriter_->Flush();
    } catch (const VyFileAccessException&) {
        failed = true;
    }
    if (failed) {
        log_.AppendLine(Text::OutputToLogError.GetString());
    }
}

// Once a conversion has ended its log is synced: what the system took may still fail on its way
// to the disk (a disk that fills below the file system), and nothing else would say so.
void ConverterDialog::SyncLogFile()
{
    if (!logWriter_) {
        return;
    }
    try {
        logWriter_->Sync();
    } catch (const VyFileAccessException&) {
        log_.AppendLine(Text::OutputToLogError.GetString());
    }
}

void ConverterDialog::OpenLogFile()
{
    const Core::ConvertParameter& parameter = converter_.GetConvertParameter();
    if (!parameter.output_log) {
        return;
    }
    try {
        logWriter_ = std::make_unique<VyFileWriter>(parameter.log_file_path, true, false);
    } catch (const VyFileAccessException& failure) {
        log_.AppendLine(Utility::Format(Text::OpenLogErrorMessage.GetString(), parameter.log_file_path,
                                        VyUtility::GetErrnoMessage(failure.GetErrorNumber())));
    }
}

bool ConverterDialog::SquirrelErrorHandling(const std::function<void()>& call)
{
    // A machine that a run took down runs nothing more.
    if (vm_ && vm_->IsBroken()) {
        return false;
    }
    try {
        call();
        return true;
    } catch (const VySquirrel::StoppedException&) {
        // The user's abort stopped the hook: the conversion ends as aborted and says so itself,
        // and its last hooks run in a new machine.
        if (!loadingScripts_) {
            RebuildScriptMachine();
        }
        return false;
    } catch (const VySquirrel::Exception& failure) {
        std::string text = Text::MBErrorScriptMessage.GetString();
        const std::string message = failure.GetMessage();
        if (!message.empty()) {
            text += "\r\n\r\n" + message;
        }
        text += "\r\n";
        LogLine(text);
        ShowErrorBox(text, Text::MBErrorScriptCaption.GetString());
        if (vm_ && vm_->IsBroken() && !loadingScripts_) {
            RebuildScriptMachine();
        }
        return false;
    }
}

// ---- the worker ----

void ConverterDialog::RunConversion()
{
    try {
        converter_.Convert();
        SyncLogFile();
        if (result_ == ResultAborted || result_ == UserAborted) {
            std::string text = Text::MBErrorAbortMessage.GetString();
            // The user's abort is its own reason: an error reported while the converter took it
            // up, which then carried it, is not why the conversion ended.
            if (result_ == ResultAborted && converter_.GetReport()) {
                text += "\n\n" + *converter_.GetReport();
            }
            ShowErrorBox(text, Text::MBErrorAbortCaption.GetString());
        }
    } catch (const std::bad_alloc&) {
        // The conversion did not end: whatever it wrote, it is no success.
        SyncLogFile();
        EndAbortable();
        result_ = ResultAborted;
        ShowErrorBox(Text::MBErrorMemoryMessage.GetString(), Text::MBErrorMemoryCaption.GetString());
    } catch (...) {
        SyncLogFile();
        EndAbortable();
        result_ = ResultAborted;
        ShowErrorBox(Text::MBErrorUnexpectedMessage.GetString(), Text::MBErrorUnexpectedCaption.GetString());
    }
    // Posted in this order, so the dialog is closable by the time the close arrives.
    PostMessage(WorkerEndedMessage, 0, 0);
    if (closeWhenFinished_) {
        PostMessage(WM_CLOSE, 0, 0);
    }
}

// The worker does not wait for the dialog's thread to change a control: that thread may be
// painting (the dialog's first paint came just as the conversion began), and each change it
// waited for held up the conversion. The changes go to that thread in their order, ahead of
// the worker's last message.
void ConverterDialog::ChangeControls(std::function<void()> change)
{
    std::lock_guard<std::mutex> lock(changesLock_);
    if (changeFailure_) {
        std::rethrow_exception(changeFailure_);
    }
    changes_.push_back(std::move(change));
    if (changes_.size() == 1) {
        PostMessage(ControlsChangedMessage, 0, 0);
    }
}

// Once before the output file is written, the worker waits for the changes so far: one that
// failed ends the conversion before it writes anything.
void ConverterDialog::CatchUpWithControls()
{
    SendMessage(ControlsChangedMessage, 0, 0);
    std::lock_guard<std::mutex> lock(changesLock_);
    if (changeFailure_) {
        std::rethrow_exception(changeFailure_);
    }
}

void ConverterDialog::SetReport(Stage stage, int kind, const std::string& text)
{
    if (stage == KeySoundStage) {
        SettleKeySoundProgress();
    }
    ChangeControls([this, stage, kind, text] {
        BorderLabel& report = stageReports_[stage];
        report.SetReportKind(kind);
        report.SetText(text);
        report.Invalidate();
    });
}

void ConverterDialog::SetStatus(const std::string& text)
{
    ChangeControls([this, text] { statusLabel_.SetText(text); });
}

void ConverterDialog::BeginStage(Stage stage, const StringTable::ID& running, const StringTable::ID& status)
{
    currentStage_ = stage;
    stageKind_ = Completed;
    stageText_ = Text::ReportLabelCompleted.GetString();
    SetReport(stage, Running, running.GetString());
    SetStatus(status.GetString());
}

void ConverterDialog::EndStage(Stage stage)
{
    SetReport(stage, stageKind_, stageText_);
}

// The worker only counts key sounds, and the dialog's thread shows the count on a timer while
// they are read: a step of the bar and a text for every key sound, each waited for, cost the
// worker more than reading most key sounds did (the bar repaints inside its step). Before the
// worker writes the key-sound line itself, the timer stops and the bar shows the last count,
// so nothing overwrites the line's end.
void ConverterDialog::StartKeySoundProgress()
{
    keySoundProgressStarted_ = true;
    ChangeControls([this] { OnKeySoundProgress(true); });
}

void ConverterDialog::SettleKeySoundProgress()
{
    if (keySoundProgressStarted_) {
        keySoundProgressStarted_ = false;
        ChangeControls([this] { OnKeySoundProgress(false); });
    }
}

// The numbers are formatted on their own: a language text is no format for numbers it was not
// written for.
std::string ConverterDialog::KeySoundReport(int count, const std::string& text) const
{
    return Utility::Format("%d / %d ", count, keySoundTotal_.load()) + text;
}

void ConverterDialog::RegisterConverterCallbacks()
{
    Converter::Callbacks& c = converter_.callbacks;
    c.before_initialize_callback = [this](Converter&) {
        ChangeControls([this, path = converter_.GetConvertParameter().input_file_path] {
            abortButton_.SetEnabled(true);
            SetResultButtonsEnabled(false);
            pathLabel_.SetText(path);
        });
        BeginStage(InitializeStage, Text::ReportLabelInitializeRunning, Text::ReportResultInitializeRunning);
        CallCallback(Tag::before_initialize);
    };
    c.after_initialize_callback = [this](Converter&) {
        EndStage(InitializeStage);
        // The converter forgets requests made before it began; the user's abort still counts.
        if (userAborted_) {
            converter_.RequestAbort(true);
        }
        CallCallback(Tag::after_initialize);
    };
    c.before_parse_callback = [this](Converter&) {
        BeginStage(ParseStage, Text::ReportLabelParseRunning, Text::ReportResultParseRunning);
        CallCallback(Tag::before_parse);
    };
    c.parser_prepared_callback = [this](Converter&, BL::Parser::Parser& parser) { BindParserCallbacks(parser); };
    c.chart_parsed_callback = [this](Converter&, BL::Parser::Parser&) {
        SquirrelErrorHandling([this] { vm_->SetBmsDataToConverterObject(converter_); });
    };
    c.decide_output_file_path_callback = [this](Converter&) {
        if (auto path = CallDecideCallback(Tag::decide_output_file_path)) {
            converter_.SetOutputFilePath(*path);
            SquirrelErrorHandling([this] { vm_->SetOutputFilePathToConverterObject(converter_); });
        }
    };
    c.after_parse_callback = [this](Converter&) {
        EndStage(ParseStage);
        if (const auto& chart = converter_.GetBmsData()) {
            ChangeControls([this, title = HeaderOf(*chart, "TITLE") + " / " + HeaderOf(*chart, "ARTIST")] {
                titleLabel_.SetText(title);
            });
        }
        CallCallback(Tag::after_parse);
    };
    c.before_read_audio_files_callback = [this](Converter&) {
        BeginStage(KeySoundStage, Text::ReportLabelReadAudioFilesRunning, Text::ReportResultReadAudioFilesRunning);
        const auto& chart = converter_.GetBmsData();
        keySoundTotal_ = chart ? static_cast<int>(chart->wav.GetDefinedCount()) : 0;
        keySoundCount_ = 0;
        ChangeControls([this, total = keySoundTotal_.load()] {
            progress_.SetRange(total);
            progress_.SetPosition(0);
            progress_.SetStep(1);
        });
        StartKeySoundProgress();
        CallCallback(Tag::before_read_audio_files);
    };
    c.audio_file_progress_callback = [this](Converter&) {
        ++keySoundCount_;
    };
    c.decide_audio_file_path_callback = [this](Converter&, const std::string& name) {
        converter_.SetAudioFilePath(CallDecideCallback(Tag::decide_audio_file_path, name).value_or(std::string()));
    };
    c.audio_file_read_start_callback = [this](Converter&, BL::Word slot, const std::string& path) {
        CallCallback(Tag::audio_file_read_start, slot, path);
    };
    c.audio_file_read_end_callback = [this](Converter&, BL::Word slot, const std::string& path) {
        CallCallback(Tag::audio_file_read_end, slot, path);
    };
    c.after_read_audio_files_callback = [this](Converter&) {
        SetReport(KeySoundStage, stageKind_, KeySoundReport(keySoundCount_, stageText_));
        CallCallback(Tag::after_read_audio_files);
    };
    c.before_mixin_waves_callback = [this](Converter&) {
        BeginStage(MixStage, Text::ReportLabelMixinRunning, Text::ReportResultMixinRunning);
        CallCallback(Tag::before_mixin_waves);
    };
    c.after_mixin_waves_callback = [this](Converter&) {
        EndStage(MixStage);
        CallCallback(Tag::after_mixin_waves);
    };
    c.before_affect_wave_callback = [this](Converter&) {
        BeginStage(AfterStage, Text::ReportLabelAffectWaveRunning, Text::ReportResultAffectWaveRunning);
        CallCallback(Tag::before_affect_wave);
    };
    c.complete_normalize_callback = [this](Converter&, double ratio) { CallCallback(Tag::complete_normalize, ratio); };
    c.after_affect_wave_callback = [this](Converter&) { CallCallback(Tag::after_affect_wave); };
    c.before_output_to_file_callback = [this](Converter&) {
        SetStatus(Text::ReportResultOutputToFileRunning.GetString());
        CatchUpWithControls();
        CallCallback(Tag::before_output_to_file);
    };
    c.after_output_to_file_callback = [this](Converter&) {
        const bool written = !converter_.GetOutputFilePath().empty();
        if (written) {
            OnOutputWritten();
        }
        EndStage(AfterStage);
        if (!written) {
            SetReport(AfterStage, CompletedWithErrors, Text::ReportLabelAfterOutputToFileNoOutput.GetString());
        }
        SetStatus(Utility::Format(Text::ReportResultAfterOutputToFileCompleted.GetString(),
                                  converter_.GetElapsedSeconds()));
        CallCallback(Tag::after_output_to_file);
    };
    c.after_process_callback = [this](Converter&) { CallCallback(Tag::after_process); };
    c.before_finalize_callback = [this](Converter&) { CallCallback(Tag::before_finalize); };
    c.after_finalize_callback = [this](Converter&) { OnAfterFinalize(); };
    c.exception_occurred_callback = [this](Converter&, ConvertException& error) { OnError(error); };
    c.aborted_callback = [this](Converter&) { OnAborted(); };
}

// The output file is complete: an abort from now on would end the conversion beside it. A
// request that came while the last block was written is withdrawn; the file stands.
void ConverterDialog::OnOutputWritten()
{
    {
        std::lock_guard<std::mutex> lock(abortLock_);
        abortable_ = false;
        converter_.RequestAbort(false);
    }
    ChangeControls([this] { DisableAbortButton(); });
}

void ConverterDialog::OnAfterFinalize()
{
    EndAbortable();
    ChangeControls([this, converted = converter_.GetWave() != nullptr] {
        if (converted) {
            SetResultButtonsEnabled(true);
        }
        DisableAbortButton();
    });
    CallCallback(Tag::after_finalize);
}

void ConverterDialog::OnError(ConvertException& error)
{
    auto* description = dynamic_cast<ConvertBmsDescriptionException*>(&error);
    // The exception's script instance is made inside the wrapper: when it cannot be made, the
    // hook is skipped and the conversion goes on.
    SquirrelErrorHandling([&] {
        {
            VySquirrel::StackKeeper keeper(*vm_);
            if (description) {
                vm_->CallBmsDescriptionExceptionConstructorAndPushIt(*description);
            } else {
                vm_->CallConvertExceptionConstructorAndPushIt(error);
            }
        }
        const Tag& tag = description ? Tag::parser_exception_occurred : Tag::exception_occurred;
        if (!vm_->HasTagNameInCallbackTable(tag)) {
            return;
        }
        VySquirrel::StackKeeper keeper(*vm_);
        if (description) {
            vm_->CallCallbackFunctionAndPushReturnValue(tag, converter_, *description);
        } else {
            vm_->CallCallbackFunctionAndPushReturnValue(tag, converter_, error);
        }
    });
    if (error.GetErrorLevel() <= ErrorLevel::Tiny) {
        stageKind_ = CompletedWithErrors;
        stageText_ = Text::ReportLabelErrorExist.GetString();
        result_ = WithError;
    }
}

void ConverterDialog::OnAborted()
{
    if (currentStage_) {
        SetReport(*currentStage_, Aborted, Text::ReportLabelAbort.GetString());
    }
    SetStatus(Text::ReportResultAbort.GetString());
    const bool byUser = userAborted_;
    result_ = byUser ? UserAborted : ResultAborted;
    CallCallback(Tag::aborted, byUser);
}

// ---- the parser's callbacks ----

void ConverterDialog::BindParserCallbacks(BL::Parser::Parser& parser)
{
    // The parser's own abort: not the user's, so the result becomes Aborted.
    parser.callbacks.aborted_callback = [this](BL::Parser::Parser&) { converter_.RequestAbort(true); };
    if (converter_.GetConvertParameter().ignore_bga_channel) {
        parser.callbacks.header_found_callback = [](BL::Parser::Parser& p, const std::string& name) {
            if (p.work_data->chart.bmp.IsMatch(name)) {
                p.work_data->skip_line = true;
            }
        };
        parser.callbacks.channel_found_callback = [](BL::Parser::Parser& p, BL::Word channel) {
            if (BL::Channel::IsBgaChannel(channel)) {
                p.work_data->skip_line = true;
            }
        };
    }
    parser.callbacks.statements_built_callback = [this](BL::Parser::Parser& p) { ShowRandomStatementDialog(p); };
}

void ConverterDialog::ShowRandomStatementDialog(BL::Parser::Parser& parser)
{
    converter_.AddExcludedSeconds(
        prompt_.Ask(converter_.GetConvertParameter().input_file_path, parser.work_data->root_block));
}

} // namespace VELKARO
