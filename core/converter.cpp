/*
 * Runs one conversion as a fixed series of stages: initialize, parse and check headers, read audio
 * files, mix, affect the wave, and write the output. Each stage is wrapped in before and after
 * callbacks. A run ends early only by throwing AbortController, which only Convert catches. It is
 * thrown by the abort check after each notification, by the delayed-abort check between stages, by
 * ReportError when a level reaches the immediate threshold, and by output failures. Abort requests
 * are atomic flags that another thread may set, and reported errors accumulate with the smallest
 * level kept as the most serious.
 */
#include "core/converter.h"

#include "base/bms_data.h"
#include "base/chart_convert_exception.h"
#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "core/wave.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"

namespace VELKARO {
namespace Core {

// The settings are copied, so later changes made by the caller do not reach the converter's copy.
Converter::Converter(const ConvertParameter& parameter) : parameter_(parameter) {}

Converter::~Converter() = default;

// Called after every Notify. On the abort path abort_checks_off_ keeps Finalize's notifications
// from throwing again.
void Converter::CheckAbortRequest()
{
    if (!abort_checks_off_ && abort_requested_.load()) {
        throw AbortController{};
    }
}

// The delayed flag is checked only between stages, so a stage that reports an error at the delayed
// level still finishes.
void Converter::CheckDelayedAbort()
{
    if (delayed_abort_.load()) {
        throw AbortController{};
    }
}

bool Converter::Convert()
{
    // A request made while idle belongs to no run; requests from now on count.
    abort_requested_.exchange(false);
    // The run's clock starts before its first hook, which reads it too.
    start_time_ = VyDateTime();
    // Reset for each run so that GetElapsedSeconds subtracts only this run's dialog time.
    excluded_seconds_ = 0.0;
    // The outer handler sees any other exception, including one from the abort handler or
    // Finalize. It clears running_ and rethrows without calling Finalize.
    try {
        try {
            Notify(callbacks.before_initialize_callback);
            Initialize();
            Notify(callbacks.after_initialize_callback);
            CheckDelayedAbort();

            Notify(callbacks.before_parse_callback);
            BmsFileParse();
            CheckHeaders();
            Notify(callbacks.after_parse_callback);
            CheckDelayedAbort();

            Notify(callbacks.before_read_audio_files_callback);
            ReadAudioFiles();
            Notify(callbacks.after_read_audio_files_callback);
            CheckDelayedAbort();

            Notify(callbacks.before_mixin_waves_callback);
            MixinWaves();
            Notify(callbacks.after_mixin_waves_callback);
            CheckDelayedAbort();

            Notify(callbacks.before_affect_wave_callback);
            AffectWave();
            Notify(callbacks.after_affect_wave_callback);
            CheckDelayedAbort();

            Notify(callbacks.before_output_to_file_callback);
            OutputToFile();
            Notify(callbacks.after_output_to_file_callback);
            CheckDelayedAbort();

            // This notification comes before Finalize, and its abort check can still turn the run
            // into an abort.
            Notify(callbacks.after_process_callback);
            Finalize();
            return true;
        } catch (const AbortController& abort) {
            // With the checks off nothing below can throw another AbortController.
            abort_checks_off_ = true;
            report_ = abort.message;
            if (callbacks.aborted_callback) {
                // Called directly rather than through Notify, so no abort check follows it.
                callbacks.aborted_callback(*this);
            }
            Finalize();
            return false;
        }
    } catch (...) {
        running_.exchange(false);
        throw;
    }
}

void Converter::Initialize()
{
    bms_data_.reset();
    current_bpm_ = 120.0;
    extended_bpm_table_.clear();
    stop_table_.clear();
    long_note_end_word_ = BL::NullWord;
    sound_table_.clear();
    wave_.reset();
    reported_errors_.clear();
    // Reset at the start of each run; ReportError only lowers it toward the most serious level.
    most_serious_error_level_ = ErrorLevel::None;
    abort_requested_.exchange(false);
    delayed_abort_.exchange(false);
    // Set here rather than in Convert, so IsConverting is still false inside
    // before_initialize_callback.
    running_.exchange(true);
    abort_checks_off_ = false;
}

void Converter::Finalize()
{
    Notify(callbacks.before_finalize_callback);
    // Cleared between the two finalize notifications, so after_finalize_callback sees IsConverting
    // as false.
    running_.exchange(false);
    Notify(callbacks.after_finalize_callback);
}

void Converter::OutputToFile()
{
    // With no output path this stage writes nothing and counts as done.
    if (output_file_path_.empty()) {
        return;
    }
    // Both the path text and the file identity are compared, so the chart is caught under another
    // spelling too.
    if (VyPath::IsSamePath(output_file_path_, parameter_.input_file_path) ||
        VyFile::IsSameFile(output_file_path_, parameter_.input_file_path)) {
        AbortForOutputIsChart();
    }
    // A long file takes seconds: an abort stops the writing, the file begun goes with it and an
    // old file at the path stays as it was.
    const Wave::StopRequest stop = [this] { return abort_requested_.load(); };
    bool written = false;
    try {
        if (parameter_.output_as_ogg) {
            written = wave_->WriteToFileAsOgg(output_file_path_, static_cast<float>(parameter_.ogg_base_quality), stop);
        } else {
            written = wave_->WriteToFile(output_file_path_, stop);
        }
    } catch (const AudioFileOpenException& error) {
        ReportOutputFileAccessError(error);
        // A file that cannot be opened ends the conversion whatever the abort levels say.
        throw AbortController{error.GetMessage()};
    } catch (const WavFileWriteException& error) {
        // Neither can one that cannot be written (a full disk); the old file stays as it was.
        ReportError(error.Clone(), {});
        throw AbortController{error.GetMessage()};
    }
    // A false result without an exception means the writer stopped at the stop request, which
    // becomes an abort with no message.
    if (!written) {
        throw AbortController{};
    }
}

void Converter::AbortForOutputIsChart()
{
    const std::string text =
        Utility::Format(StringTable::Message::OutputFileIsChartFile.GetString(), output_file_path_);
    auto error = std::make_shared<MessageOnlyException>(text);
    // The level is set before reporting, so the callbacks and the most-serious level see it. The
    // throw follows whatever the thresholds are.
    error->SetErrorLevel(ErrorLevel::ImmediatelyAbort);
    ReportError(error, callbacks.message_only_exception_callback);
    throw AbortController{text};
}

// Wall time since start_time_ minus the time added through AddExcludedSeconds.
double Converter::GetElapsedSeconds() const { return VyDateTime().SecondsSince(start_time_) - excluded_seconds_; }

// Records the error, calls the general callback and then the kind callback, and then compares the
// level with both thresholds. With immediately_abort_error_level 3, an error of level 3 or below
// throws here, while level 4 is only recorded unless the delayed threshold catches it.
void Converter::ReportError(const std::shared_ptr<ConvertException>& error, ErrorCallback kindCallback)
{
    reported_errors_.push_back(error);
    // A smaller level is more serious, so the minimum is kept.
    most_serious_error_level_ = std::min(most_serious_error_level_, error->GetErrorLevel());
    if (callbacks.exception_occurred_callback) {
        callbacks.exception_occurred_callback(*this, *error);
    }
    if (kindCallback) {
        kindCallback(*this, *error);
    }
    // The callbacks may have changed the level; the decision takes it as it is now.
    int level = error->GetErrorLevel();
    if (parameter_.immediately_abort_error_level >= level) {
        abort_requested_.exchange(true);
    }
    if (parameter_.delay_abort_error_level >= level) {
        delayed_abort_.exchange(true);
    }
    // This also throws when RequestAbort set the flag earlier, even if this error is below both
    // thresholds.
    if (abort_requested_.load()) {
        throw AbortController{error->GetMessage()};
    }
}

void Converter::ReportMessage(const std::string& message)
{
    ReportError(std::make_shared<MessageOnlyException>(message), callbacks.message_only_exception_callback);
}

void Converter::ReportFormattedMessage(const StringTable::ID& format, uint32_t number)
{
    ReportMessage(Utility::Format(format.GetString(), number));
}

void Converter::ReportFormattedMessage(const StringTable::ID& format, uint32_t number, const std::string& text)
{
    ReportMessage(Utility::Format(format.GetString(), number, text));
}

void Converter::ReportFormattedMessage(const StringTable::ID& format, const std::string& text)
{
    ReportMessage(Utility::Format(format.GetString(), text));
}

// Goes through Notify, so an abort request is checked after the callback.
void Converter::NotifyNormalizeRatio(double ratio) { Notify(callbacks.complete_normalize_callback, ratio); }

void Converter::ReportBadAllocation(const std::bad_alloc& error)
{
    ReportError(std::make_shared<BadAllocationException>(error), callbacks.bad_allocation_exception_callback);
}

void Converter::ReportBmsFileAccessError(const std::string& path, int32_t errorNumber)
{
    ReportError(std::make_shared<BmsFileAccessException>(path, errorNumber), callbacks.bms_file_access_exception_callback);
}

void Converter::ReportEntriedAudioFileNotFound(BL::Word slot, const std::string& path)
{
    ReportError(std::make_shared<EntriedAudioFileNotFoundException>(slot, path),
                callbacks.entried_audio_file_not_found_exception_callback);
}

void Converter::ReportOutputFileIsInputFilePath(BL::Word slot, const std::string& path)
{
    ReportError(std::make_shared<OutputFileIsInputFilePathException>(slot, path),
                callbacks.output_file_is_input_file_path_exception_callback);
}

void Converter::ReportOutputFileAccessError(const AudioFileOpenException& error)
{
    ReportError(std::make_shared<OutputFileAccessException>(error), callbacks.output_file_access_exception_callback);
}

} // namespace Core
} // namespace VELKARO
