// The settings of one conversion, stored in the ini section "ConvertParameter".
#pragma once

#include "common/error_level.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace VELKARO {
namespace Core {

enum class NormalizeKind : int32_t { Default = 0, None = 1, Peak = 2, Average = 3, Over = 4 };

// Names of the normalisation kinds as the ini file and the scripts spell them.
class NormalizeKindNameTable {
public:
    static std::optional<std::string> GetName(int32_t value);
    static std::optional<int32_t> GetValue(const std::string& name);
};

class ConvertParameter {
public:
    // Fields 2 to 36 only; the input path belongs to the entry, not to the file.
    void ReadFromFile(const std::string& iniPath);
    void WriteToFile(const std::string& iniPath) const;

    // Fields 2 to 36 with their ini keys, in the order of the file; the kinds and error levels
    // as their numbers.
    using FieldValue = std::variant<std::string, bool, int32_t, double>;
    void VisitFields(const std::function<void(const char* key, const FieldValue& value)>& visitor) const;

    std::string input_file_path;
    std::string name;
    bool use_script_file = false;
    std::string script_file_path;
    bool output_log = false;
    std::string log_file_path;
    bool output_as_ogg = false;
    double ogg_base_quality = 0.5;
    // The qualities that the Ogg Vorbis encoder takes; a set read from a file is held to them.
    static constexpr double LowestOggBaseQuality = -0.1;
    static constexpr double HighestOggBaseQuality = 1.0;
    bool never_overwrite_output_file = true;
    bool remove_can_not_use_character_as_file_path = true;
    std::string output_file_template;
    bool read_as_utf8 = false;
    bool ignore_bga_channel = true;
    bool not_nesting_if_statement = true;
    bool cancel_at_resounding = true;
    int32_t convert_start_bar_number = 0;
    int32_t convert_end_bar_number = 999;
    bool do_triming = false;
    int32_t triming_start_bar_number = 0;
    int32_t triming_end_bar_number = 999;
    bool remove_front_silence = true;
    bool insert_front_silence = true;
    double insert_front_silence_second = 0.7;
    NormalizeKind normalize_kind = NormalizeKind::Default;
    int32_t normalize_over_ppm = 100;
    int32_t volume = 100;
    bool execute_after_process = false;
    std::string after_process_execute_file;
    std::string after_process_execute_arguments;
    bool after_process_start_on_background = false;
    bool after_process_wait_for_process_exit = false;
    bool after_process_delete_output_file = false;
    int32_t immediately_abort_error_level = ErrorLevel::ImmediatelyAbort;
    int32_t delay_abort_error_level = ErrorLevel::Fatal;
    int32_t bar_resolution_max = 0;
    int32_t usable_memory_mega_byte_size = 0;
};

} // namespace Core
} // namespace VELKARO
