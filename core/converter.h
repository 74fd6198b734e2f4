// One conversion of a chart into an audio file, in seven stages reported through callbacks.
#pragma once

#include "base/object_with_location.h"
#include "base/word.h"
#include "common/error_level.h"
#include "core/convert_parameter.h"
#include "vyl/vy_date_time.h"
#include "vyl/vy_squirrel_object.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VELKARO {
class ConvertException;
class AudioFileOpenException;
namespace BL {
struct BmsData;
namespace Parser {
class Parser;
}
namespace Bmson {
class BmsonDescriptionException;
}
} // namespace BL
namespace StringTable {
class ID;
}
} // namespace VELKARO

namespace VELKARO {
namespace Core {

class Wave;
class HeldSound;

class Converter {
public:
    // Thrown to end a conversion early and caught only by Convert; no exception class.
    struct AbortController {
        std::optional<std::string> message;
    };

    using StageCallback = std::function<void(Converter&)>;
    using ParserCallback = std::function<void(Converter&, BL::Parser::Parser&)>;
    using AudioFileNameCallback = std::function<void(Converter&, const std::string&)>;
    using AudioFileCallback = std::function<void(Converter&, BL::Word, const std::string&)>;
    using RatioCallback = std::function<void(Converter&, double)>;
    using ErrorCallback = std::function<void(Converter&, ConvertException&)>;

    struct Callbacks {
        StageCallback before_initialize_callback;
        StageCallback after_initialize_callback;
        StageCallback before_parse_callback;
        StageCallback after_parse_callback;
        StageCallback before_read_audio_files_callback;
        StageCallback after_read_audio_files_callback;
        StageCallback before_mixin_waves_callback;
        StageCallback after_mixin_waves_callback;
        StageCallback before_affect_wave_callback;
        StageCallback after_affect_wave_callback;
        StageCallback before_output_to_file_callback;
        StageCallback after_output_to_file_callback;
        StageCallback before_finalize_callback;
        StageCallback after_finalize_callback;
        ParserCallback parser_prepared_callback;
        ParserCallback chart_parsed_callback;
        StageCallback decide_output_file_path_callback;
        StageCallback audio_file_progress_callback;
        AudioFileNameCallback decide_audio_file_path_callback;
        AudioFileCallback audio_file_read_start_callback;
        AudioFileCallback audio_file_read_end_callback;
        RatioCallback complete_normalize_callback;
        StageCallback after_process_callback;
        StageCallback aborted_callback;
        ErrorCallback exception_occurred_callback;
        // One per kind of error, called right after exception_occurred_callback.
        ErrorCallback convert_bms_description_exception_callback;
        ErrorCallback convert_bmson_description_exception_callback;
        ErrorCallback message_only_exception_callback;
        ErrorCallback bms_file_access_exception_callback;
        ErrorCallback bmson_exception_callback;
        ErrorCallback bad_allocation_exception_callback;
        ErrorCallback entried_audio_file_not_found_exception_callback;
        ErrorCallback audio_file_error_callback;
        ErrorCallback output_file_is_input_file_path_exception_callback;
        ErrorCallback invalid_format_as_bpm_header_exception_callback;
        ErrorCallback invalid_format_as_extended_bpm_change_value_exception_callback;
        ErrorCallback invalid_format_as_stop_sequence_exception_callback;
        ErrorCallback invalid_format_as_long_note_object_header_exception_callback;
        ErrorCallback long_note_object_invalid_enclose_exception_callback;
        ErrorCallback not_entried_wav_was_used_exception_callback;
        ErrorCallback invalid_format_as_bpm_change_value_exception_callback;
        ErrorCallback extended_bpm_change_entry_not_exist_exception_callback;
        ErrorCallback stop_sequence_entry_not_exist_exception_callback;
        ErrorCallback long_note_object_not_enclosed_exception_callback;
        ErrorCallback output_file_access_exception_callback;
    };

    explicit Converter(const ConvertParameter& parameter);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // True when all seven stages ran, false when the conversion was aborted.
    bool Convert();

    ConvertParameter& GetConvertParameter() { return parameter_; }
    void SetOutputFilePath(const std::string& path) { output_file_path_ = path; }
    void SetAudioFilePath(const std::string& path) { audio_file_path_ = path; }
    // The only operations that other threads may call while Convert runs.
    void RequestAbort(bool request) { abort_requested_.exchange(request); }
    bool IsConverting() const { return running_.load(); }

    double GetElapsedSeconds() const;
    // Time the user spent in dialogs during the conversion; 0 when a conversion begins.
    double GetExcludedSeconds() const { return excluded_seconds_; }
    void AddExcludedSeconds(double seconds) { excluded_seconds_ += seconds; }

    const std::shared_ptr<BL::BmsData>& GetBmsData() const { return bms_data_; }
    const std::string& GetOutputFilePath() const { return output_file_path_; }
    const std::shared_ptr<Wave>& GetWave() const { return wave_; }
    int GetMostSeriousErrorLevel() const { return most_serious_error_level_; }
    const std::optional<std::string>& GetReport() const { return report_; }
    std::optional<VySquirrel::Object>& GetScriptObject() { return script_object_; }

    // Reporting, for the stage bodies.
    void ReportError(const std::shared_ptr<ConvertException>& error, ErrorCallback kindCallback);
    void ReportMessage(const std::string& message);
    void ReportFormattedMessage(const StringTable::ID& format, uint32_t number);
    void ReportFormattedMessage(const StringTable::ID& format, uint32_t number, const std::string& text);
    void ReportFormattedMessage(const StringTable::ID& format, const std::string& text);
    void NotifyNormalizeRatio(double ratio);
    void CheckAbortRequest();
    void ReportBadAllocation(const std::bad_alloc& error);
    void ReportBmsFileAccessError(const std::string& path, int32_t errorNumber);
    void ReportEntriedAudioFileNotFound(BL::Word slot, const std::string& path);
    void ReportOutputFileIsInputFilePath(BL::Word slot, const std::string& path);
    void ReportOutputFileAccessError(const AudioFileOpenException& error);
    void ReportBmsonDescriptionError(const BL::Bmson::BmsonDescriptionException& error);

    // A chart path that the bmson reader takes instead of the BMS parser.
    static bool IsBmsonPath(const std::string& path);

    Callbacks callbacks;

private:
    void Initialize();
    void BmsFileParse();
    void CheckHeaders();
    void ReadAudioFiles();
    // The bytes that the decoded key sounds may take: the memory available, within the usable
    // memory when that is limited.
    uint64_t KeySoundMemory() const;
    [[noreturn]] void AbortForKeySoundMemory(const std::string& path, uint64_t bytes, uint64_t total,
                                             uint64_t available);
    // The bmson reader and its conversion to the chart model; reports its errors itself.
    std::shared_ptr<BL::BmsData> ReadBmsonChart(const std::string& path);
    // The most positions a bar may get, for BMS and bmson charts alike (0: the parser's own).
    uint32_t ResolutionLimit() const { return static_cast<uint32_t>(parameter_.bar_resolution_max); }
    void MixinWaves();
    // The key sounds placed so far, the lengths of the track they will make, the long notes
    // still open and the trimming positions met.
    struct MixPlan;
    // Walks the bars and places their objects, reporting as it goes.
    void PlanMix(MixPlan& plan);
    void MixinObject(MixPlan& plan, uint32_t barNumber, BL::Word channel, BL::Word w, int32_t p, double& stop,
                     std::array<int64_t, BL::Word::Count>& lastStart);
    // Samples of one position of a bar, and of a stop.
    static double PositionLength(double bpm, uint32_t resolution, double lengthRatio);
    static double StopLength(double bpm, double stop);
    // A time line that no sample position or WAV file can hold ends the conversion.
    // Whether the memory guard is set and the working set (in MB) has passed it.
    bool UsedMemoryExceeded(uint32_t& megaBytes) const;
    void CheckTrackLength(const MixPlan& plan, int64_t position, const HeldSound& sound);
    // Reports the time line of this many samples as too long for the output and ends.
    [[noreturn]] void AbortForTrackLength(double samples);
    void AffectWave();
    void OutputToFile();
    // An output that is the chart, by any name, would write over it: refused, and the end.
    [[noreturn]] void AbortForOutputIsChart();
    void Finalize();
    // The callback when it is bound, then the abort check.
    template <class Callback, class... Arguments>
    void Notify(const Callback& callback, Arguments&&... arguments);
    void CheckDelayedAbort();

    ConvertParameter parameter_;

    std::shared_ptr<BL::BmsData> bms_data_;
    std::string output_file_path_;
    double current_bpm_ = 120.0;
    // The time line's sample at the position being mixed, also where no position can name it.
    double mix_time_ = 0.0;
    std::map<BL::Word, double> extended_bpm_table_;
    std::map<BL::Word, double> stop_table_;
    BL::Word long_note_end_word_;
    std::string audio_file_path_;
    // The key sounds as the mixer takes them, narrower than waves where their values allow.
    std::map<BL::Word, std::shared_ptr<HeldSound>> sound_table_;
    std::shared_ptr<Wave> wave_;
    std::vector<std::shared_ptr<ConvertException>> reported_errors_;
    std::optional<std::string> report_;
    int most_serious_error_level_ = ErrorLevel::Internal;
    VyDateTime start_time_;
    double excluded_seconds_ = 0.0;
    std::atomic<bool> abort_requested_{false};
    std::atomic<bool> delayed_abort_{false};
    std::atomic<bool> running_{false};
    bool abort_checks_off_ = false;

    std::optional<VySquirrel::Object> script_object_;
};

template <class Callback, class... Arguments>
void Converter::Notify(const Callback& callback, Arguments&&... arguments)
{
    if (callback) {
        callback(*this, std::forward<Arguments>(arguments)...);
    }
    CheckAbortRequest();
}

} // namespace Core
} // namespace VELKARO
