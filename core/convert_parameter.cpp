/*
 * Reads, writes and lists the conversion settings by walking one table that pairs each ini key
 * with a pointer to a ConvertParameter member. The member pointers sit in a variant, and
 * std::visit with an overload set picks how each type is read or written. Normalisation kinds go
 * through the name table and error levels through ErrorLevelMap, so the file holds them as names
 * while visitors get numbers. Keys that are absent take their value from a default-constructed
 * ConvertParameter. After reading, the Ogg quality is held within the encoder's range.
 */
#include "core/convert_parameter.h"

#include "common/error_level.h"
#include "vyl/vy_ini_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <variant>

namespace VELKARO {
namespace Core {

namespace {

// Value–name pairs searched linearly in both directions, so a value or name that is not listed
// gives nullopt.
const std::array<std::pair<int32_t, const char*>, 5> NormalizeKindNames = {{
    {0, "Default"},
    {1, "None"},
    {2, "Peak"},
    {3, "Average"},
    {4, "Over"},
}};

} // namespace

// For example, 2 gives "Peak" and 7 gives nullopt.
std::optional<std::string> NormalizeKindNameTable::GetName(int32_t value)
{
    for (const auto& [v, n] : NormalizeKindNames) {
        if (v == value) {
            return std::string(n);
        }
    }
    return std::nullopt;
}

// The comparison is exact and case-sensitive, so "peak" finds nothing.
std::optional<int32_t> NormalizeKindNameTable::GetValue(const std::string& name)
{
    for (const auto& [v, n] : NormalizeKindNames) {
        if (name == n) {
            return v;
        }
    }
    return std::nullopt;
}

namespace {

// A wrapper that gives error-level fields their own variant alternative. A bare int32_t member
// pointer would be handled as a plain integer and written as a number instead of a level name.
struct ErrorLevelField {
    int32_t ConvertParameter::*member;
};

using FieldMember = std::variant<std::string ConvertParameter::*, bool ConvertParameter::*, int32_t ConvertParameter::*,
                                 double ConvertParameter::*, NormalizeKind ConvertParameter::*, ErrorLevelField>;

// The alternative held in member decides how the field is converted to and from the ini text under
// key.
struct Field {
    const char* key;
    FieldMember member;
};

// Fields 2 to 36 in the order of the file; the input path is not stored.
const Field Fields[] = {
    {"Name", &ConvertParameter::name},
    {"UseScriptFile", &ConvertParameter::use_script_file},
    {"ScriptFilePath", &ConvertParameter::script_file_path},
    {"OutputLog", &ConvertParameter::output_log},
    {"LogFilePath", &ConvertParameter::log_file_path},
    {"OutputAsOgg", &ConvertParameter::output_as_ogg},
    {"OggBaseQuality", &ConvertParameter::ogg_base_quality},
    {"NeverOverwriteOutputFile", &ConvertParameter::never_overwrite_output_file},
    {"RemoveCanNotUseCharacterAsFilePath", &ConvertParameter::remove_can_not_use_character_as_file_path},
    {"OutputFileTemplate", &ConvertParameter::output_file_template},
    {"ReadAsUTF8", &ConvertParameter::read_as_utf8},
    {"IgnoreBgaChannel", &ConvertParameter::ignore_bga_channel},
    {"NotNestingIfStatement", &ConvertParameter::not_nesting_if_statement},
    {"CancelAtResounding", &ConvertParameter::cancel_at_resounding},
    {"ConvertStartBarNumber", &ConvertParameter::convert_start_bar_number},
    {"ConvertEndBarNumber", &ConvertParameter::convert_end_bar_number},
    {"DoTriming", &ConvertParameter::do_triming},
    {"TrimingStartBarNumber", &ConvertParameter::triming_start_bar_number},
    {"TrimingEndBarNumber", &ConvertParameter::triming_end_bar_number},
    {"RemoveFrontSilence", &ConvertParameter::remove_front_silence},
    {"InsertFrontSilence", &ConvertParameter::insert_front_silence},
    {"InsertFrontSilenceSecond", &ConvertParameter::insert_front_silence_second},
    {"NormalizeKind", &ConvertParameter::normalize_kind},
    {"NormalizeOverPPM", &ConvertParameter::normalize_over_ppm},
    {"Volume", &ConvertParameter::volume},
    {"ExecuteAfterProcess", &ConvertParameter::execute_after_process},
    {"AfterProcessExecuteFile", &ConvertParameter::after_process_execute_file},
    {"AfterProcessExecuteArguments", &ConvertParameter::after_process_execute_arguments},
    {"AfterProcessStartOnBackground", &ConvertParameter::after_process_start_on_background},
    {"AfterProcessWaitForProcessExit", &ConvertParameter::after_process_wait_for_process_exit},
    {"AfterProcessDeleteOutputFile", &ConvertParameter::after_process_delete_output_file},
    {"ImmediatelyAbortErrorLevel", ErrorLevelField{&ConvertParameter::immediately_abort_error_level}},
    {"DelayAbortErrorLevel", ErrorLevelField{&ConvertParameter::delay_abort_error_level}},
    {"BarResolutionMax", &ConvertParameter::bar_resolution_max},
    {"UsableMemoryMegaByteSize", &ConvertParameter::usable_memory_mega_byte_size},
};

constexpr uint32_t BufferSize = 0x10000;
constexpr const char* Section = "ConvertParameter";

// Inherits each lambda's call operator, so std::visit calls the lambda whose parameter matches the
// held member-pointer type.
template <class... T>
struct Overloaded : T... {
    using T::operator()...;
};
// This deduction guide lets Overloaded{...} be built from lambdas without naming their types.
template <class... T>
Overloaded(T...) -> Overloaded<T...>;

// An empty text means the default; a text that names nothing means 0.
template <class Lookup>
int32_t ReadEnumeration(VyIniSection& section, const char* key, int32_t defaultValue, Lookup lookup)
{
    // Reading with an empty fallback makes a missing key and an empty value both lead to
    // defaultValue.
    std::string text = section.GetString(key, "");
    if (text.empty()) {
        return defaultValue;
    }
    // For kinds, "Peak" gives 2, while an unknown name such as "Loud" gives 0, which is
    // NormalizeKind::Default.
    return lookup(text).value_or(0);
}

} // namespace

// Every field in the table is overwritten even when its key is absent, while input_file_path,
// which is outside the table, keeps its value.
void ConvertParameter::ReadFromFile(const std::string& iniPath)
{
    // Absent keys fall back to this fresh object, not to the current values, so reading a file
    // without a key resets that field.
    const ConvertParameter defaults;
    VyIniFile file(iniPath, BufferSize);
    VyIniSection section = file.GetSection(Section);
    for (const Field& field : Fields) {
        // Strings have no fallback from defaults: an absent key gives an empty string.
        std::visit(Overloaded{
                       [&](std::string ConvertParameter::*m) { this->*m = section.GetString(field.key, ""); },
                       [&](bool ConvertParameter::*m) { this->*m = section.GetBoolean(field.key, defaults.*m); },
                       [&](int32_t ConvertParameter::*m) {
                           this->*m = static_cast<int32_t>(section.GetInteger(field.key, defaults.*m));
                       },
                       [&](double ConvertParameter::*m) { this->*m = section.GetDouble(field.key, defaults.*m); },
                       [&](NormalizeKind ConvertParameter::*m) {
                           // The kind passes through int32_t so ReadEnumeration can work on it,
                           // and an unknown name becomes Default.
                           this->*m = static_cast<NormalizeKind>(ReadEnumeration(
                               section, field.key, static_cast<int32_t>(defaults.*m), NormalizeKindNameTable::GetValue));
                       },
                       [&](ErrorLevelField f) {
                           // Level names go through ErrorLevelMap::GetLevel, and an unknown name
                           // gives 0.
                           this->*f.member =
                               ReadEnumeration(section, field.key, defaults.*f.member, ErrorLevelMap::GetLevel);
                       },
                   },
                   field.member);
    }
    // A quality that the encoder would refuse would end the conversion at its output with no
    // word of the setting: the sheet's own limits hold for a set read from a file too.
    if (std::isnan(ogg_base_quality)) {
        // std::clamp would return NaN unchanged because every comparison with NaN is false, so NaN
        // is replaced before clamping.
        ogg_base_quality = defaults.ogg_base_quality;
    }
    // A value of 1.7 becomes 1.0, and -0.5 becomes -0.1.
    ogg_base_quality = std::clamp(ogg_base_quality, LowestOggBaseQuality, HighestOggBaseQuality);
}

// Writes the fields in table order, with kinds and error levels stored as their names.
void ConvertParameter::WriteToFile(const std::string& iniPath) const
{
    VyIniFile file(iniPath, BufferSize);
    VyIniSection section = file.GetSection(Section);
    for (const Field& field : Fields) {
        std::visit(Overloaded{
                       [&](std::string ConvertParameter::*m) { section.SetString(field.key, this->*m); },
                       [&](bool ConvertParameter::*m) { section.SetBoolean(field.key, this->*m); },
                       [&](int32_t ConvertParameter::*m) { section.SetInteger(field.key, this->*m); },
                       [&](double ConvertParameter::*m) { section.SetDouble(field.key, this->*m); },
                       [&](NormalizeKind ConvertParameter::*m) {
                           // A kind with no name in the table is written empty, and an empty value
                           // reads back as the field's default.
                           section.SetString(field.key,
                                             NormalizeKindNameTable::GetName(static_cast<int32_t>(this->*m)).value_or(""));
                       },
                       [&](ErrorLevelField f) {
                           // Likewise, a level with no name is written empty and reads back as the
                           // field's default.
                           section.SetString(field.key, ErrorLevelMap::GetName(this->*f.member).value_or(""));
                       },
                   },
                   field.member);
    }
}

// Passes each table field to visitor in table order.
void ConvertParameter::VisitFields(const std::function<void(const char* key, const FieldValue& value)>& visitor) const
{
    for (const Field& field : Fields) {
        std::visit(Overloaded{
                       [&](NormalizeKind ConvertParameter::*m) {
                           // FieldValue has no NormalizeKind alternative, so the kind goes as
                           // int32_t. The two specific lambdas beat the generic one because a
                           // non-template is preferred on an equal match.
                           visitor(field.key, static_cast<int32_t>(this->*m));
                       },
                       [&](ErrorLevelField f) { visitor(field.key, this->*f.member); },
                       [&](auto ConvertParameter::*m) { visitor(field.key, FieldValue(this->*m)); },
                   },
                   field.member);
    }
}

} // namespace Core
} // namespace VELKARO
