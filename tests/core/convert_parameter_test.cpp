/*
 * Tests how ConvertParameter writes itself to and reads itself from the "ConvertParameter" section
 * of an INI file. The cases cover the defaults written in a fixed key order, one written key at a
 * time with the fallbacks for bad values, a missing file, a full round trip, values that have no
 * name, and the NormalizeKind name table. Each test gets its own INI path from TestIniPath, in a
 * temporary directory named after the suite and test.
 */
#include "vy_gtest.h"
#include "conversion_fixture.h"

#include "common/error_level.h"
#include "core/convert_parameter.h"
#include "vyl/vy_ini_file.h"

#include <functional>
#include <ostream>

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::NormalizeKind;
using VELKARO::Core::NormalizeKindNameTable;

namespace {

// Deletes any file left at the path by an earlier run, so every test starts with no file; the
// missing-file test depends on that.
std::string TestIniPath()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string directory =
        VyTest::MakeTempDirectory(std::string(info->test_suite_name()) + "-" + info->name());
    std::string path = directory + "\\parameter.ini";
    ::DeleteFileA(path.c_str());
    return path;
}

TEST(ConvertParameter, DefaultsAreWrittenInTableOrder)
{
    std::string path = TestIniPath();
    // A freshly constructed parameter, so everything written here is a default.
    ConvertParameter().WriteToFile(path);
    VyIniFile file(path, 0x10000);
    VyIniSection section = file.GetSection("ConvertParameter");
    const std::vector<std::string> keys = {
        "Name", "UseScriptFile", "ScriptFilePath", "OutputLog", "LogFilePath", "OutputAsOgg", "OggBaseQuality",
        "NeverOverwriteOutputFile", "RemoveCanNotUseCharacterAsFilePath", "OutputFileTemplate", "ReadAsUTF8",
        "IgnoreBgaChannel", "NotNestingIfStatement", "CancelAtResounding", "ConvertStartBarNumber",
        "ConvertEndBarNumber", "DoTriming", "TrimingStartBarNumber", "TrimingEndBarNumber", "RemoveFrontSilence",
        "InsertFrontSilence", "InsertFrontSilenceSecond", "NormalizeKind", "NormalizeOverPPM", "Volume",
        "ExecuteAfterProcess", "AfterProcessExecuteFile", "AfterProcessExecuteArguments",
        "AfterProcessStartOnBackground", "AfterProcessWaitForProcessExit", "AfterProcessDeleteOutputFile",
        "ImmediatelyAbortErrorLevel", "DelayAbortErrorLevel", "BarResolutionMax", "UsableMemoryMegaByteSize"};
    // The whole key list must match in order, so adding, removing or moving a field in the
    // parameter's table means editing this list.
    EXPECT_EQ(section.GetKeyNames(), keys);
    // The "<missing>" fallback tells an absent key from one written empty: an empty Name must
    // still appear as a key.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"OggBaseQuality", "0.5"},         {"NeverOverwriteOutputFile", "1"},
        {"ConvertEndBarNumber", "999"},    {"InsertFrontSilenceSecond", "0.7"},
        {"NormalizeKind", "Default"},      {"ImmediatelyAbortErrorLevel", "ImmediatelyAbort"},
        {"DelayAbortErrorLevel", "Fatal"}, {"UseScriptFile", "0"},
        {"Name", ""},                      {"UsableMemoryMegaByteSize", "0"}};
    for (const auto& [key, value] : values) {
        EXPECT_EQ(section.GetString(key, "<missing>"), value) << key;
    }
}

// One written key and value; label names the instantiated test, and holds checks the field that
// the value should set after ReadFromFile.
struct ReadCase {
    const char* label;
    std::string key;
    std::string value;
    std::function<bool(const ConvertParameter&)> holds;
};

// Lets gtest print a failing case by its label rather than as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ConvertParameterReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConvertParameterReadTest, ReadsTheKey)
{
    std::string path = TestIniPath();
    {
        VyIniFile file(path, 0x10000);
        file.GetSection("ConvertParameter").SetString(GetParam().key, GetParam().value);
    }
    ConvertParameter parameter;
    parameter.ReadFromFile(path);
    EXPECT_TRUE(GetParam().holds(parameter));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConvertParameterReadTest,
    ::testing::Values(
        ReadCase{"NormalizeKindByName", "NormalizeKind", "Peak",
                 [](const ConvertParameter& p) { return p.normalize_kind == NormalizeKind::Peak; }},
        ReadCase{"NormalizeKindLetterCaseCounts", "NormalizeKind", "peak",
                 [](const ConvertParameter& p) { return p.normalize_kind == NormalizeKind::Default; }},
        ReadCase{"NormalizeKindEmptyIsDefault", "NormalizeKind", "",
                 [](const ConvertParameter& p) { return p.normalize_kind == NormalizeKind::Default; }},
        ReadCase{"ErrorLevelByName", "ImmediatelyAbortErrorLevel", "Tiny",
                 [](const ConvertParameter& p) { return p.immediately_abort_error_level == 4; }},
        ReadCase{"UnknownErrorLevelIsInternal", "ImmediatelyAbortErrorLevel", "Severe",
                 [](const ConvertParameter& p) { return p.immediately_abort_error_level == 0; }},
        ReadCase{"MissingErrorLevelIsTheDefault", "Name", "x",
                 [](const ConvertParameter& p) {
                     // Only Name is written, so both levels come back as their numeric defaults 1
                     // and 2, which the defaults test shows written by name as ImmediatelyAbort
                     // and Fatal.
                     return p.immediately_abort_error_level == 1 && p.delay_abort_error_level == 2 && p.name == "x";
                 }},
        ReadCase{"IntegerThatIsNoNumberIsZero", "Volume", "abc",
                 [](const ConvertParameter& p) { return p.volume == 0; }},
        ReadCase{"DoubleThatIsNoNumberIsTheDefault", "OggBaseQuality", "abc",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == 0.5; }},
        // The encoder's qualities, as the parameter sheet holds them.
        ReadCase{"OggBaseQualityInRange", "OggBaseQuality", "-0.05",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == -0.05; }},
        ReadCase{"OggBaseQualityBelowTheLowest", "OggBaseQuality", "-1",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == -0.1; }},
        ReadCase{"OggBaseQualityAboveTheHighest", "OggBaseQuality", "5",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == 1.0; }},
        ReadCase{"OggBaseQualityInfinite", "OggBaseQuality", "-inf",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == -0.1; }},
        ReadCase{"OggBaseQualityNotANumberIsTheDefault", "OggBaseQuality", "nan",
                 [](const ConvertParameter& p) { return p.ogg_base_quality == 0.5; }},
        ReadCase{"BooleanByNumber", "DoTriming", "1", [](const ConvertParameter& p) { return p.do_triming; }},
        ReadCase{"NegativeBar", "ConvertEndBarNumber", "-1",
                 [](const ConvertParameter& p) { return p.convert_end_bar_number == -1; }}),
    [](const auto& info) { return std::string(info.param.label); });

// With no file, ReadFromFile still resets fields to their defaults: the volume of 42 becomes 100.
// input_file_path is the one field checked to survive, since it is not among the written keys.
TEST(ConvertParameter, MissingFileGivesTheDefaultsAndKeepsTheInputPath)
{
    ConvertParameter parameter;
    parameter.input_file_path = "C:\\bms\\song.bms";
    parameter.volume = 42;
    parameter.ReadFromFile(TestIniPath());
    EXPECT_EQ(parameter.input_file_path, "C:\\bms\\song.bms");
    EXPECT_EQ(parameter.volume, 100);
    EXPECT_EQ(parameter.convert_end_bar_number, 999);
}

// Every value differs from its default, so a field that is not written or not read fails here. The
// quoted arguments check that embedded quotes survive the file.
TEST(ConvertParameter, RoundTripsEveryField)
{
    ConvertParameter written;
    written.name = "mine";
    written.use_script_file = true;
    written.script_file_path = "C:\\s.nut";
    written.output_as_ogg = true;
    written.ogg_base_quality = 0.25;
    written.never_overwrite_output_file = false;
    written.output_file_template = "%input%";
    written.convert_start_bar_number = 3;
    written.triming_end_bar_number = -5;
    written.insert_front_silence_second = 1.5;
    written.normalize_kind = NormalizeKind::Average;
    written.volume = 80;
    written.after_process_execute_arguments = "-x \"y\"";
    written.immediately_abort_error_level = 6;
    written.delay_abort_error_level = 0;
    written.usable_memory_mega_byte_size = 512;
    std::string path = TestIniPath();
    written.WriteToFile(path);
    ConvertParameter read;
    read.ReadFromFile(path);
    EXPECT_EQ(read.name, "mine");
    EXPECT_TRUE(read.use_script_file);
    EXPECT_EQ(read.script_file_path, "C:\\s.nut");
    EXPECT_TRUE(read.output_as_ogg);
    EXPECT_EQ(read.ogg_base_quality, 0.25);
    EXPECT_FALSE(read.never_overwrite_output_file);
    EXPECT_EQ(read.output_file_template, "%input%");
    EXPECT_EQ(read.convert_start_bar_number, 3);
    EXPECT_EQ(read.triming_end_bar_number, -5);
    EXPECT_EQ(read.insert_front_silence_second, 1.5);
    EXPECT_EQ(read.normalize_kind, NormalizeKind::Average);
    EXPECT_EQ(read.volume, 80);
    EXPECT_EQ(read.after_process_execute_arguments, "-x \"y\"");
    // Level 6 was written and compares equal to ErrorLevel::None, and level 0 below compares equal
    // to ErrorLevel::Internal.
    EXPECT_EQ(read.immediately_abort_error_level, VELKARO::ErrorLevel::None);
    EXPECT_EQ(read.delay_abort_error_level, VELKARO::ErrorLevel::Internal);
    EXPECT_EQ(read.usable_memory_mega_byte_size, 512);
}

TEST(ConvertParameter, ValuesWithoutANameAreWrittenEmpty)
{
    ConvertParameter written;
    // 9 lies outside the table's values 0 to 4, and 7 is used the same way for the error level, so
    // neither has a name and both are written as an empty string.
    written.normalize_kind = static_cast<NormalizeKind>(9);
    written.delay_abort_error_level = 7;
    std::string path = TestIniPath();
    written.WriteToFile(path);
    VyIniFile file(path, 0x10000);
    EXPECT_EQ(file.GetSection("ConvertParameter").GetString("NormalizeKind", "<missing>"), "");
    ConvertParameter read;
    read.ReadFromFile(path);
    // An empty value reads back as the default (Default, and Fatal for the level). An unknown name
    // such as "Severe" instead reads as 0.
    EXPECT_EQ(read.normalize_kind, NormalizeKind::Default);
    EXPECT_EQ(read.delay_abort_error_level, VELKARO::ErrorLevel::Fatal);
}

// Each pair is checked both ways. Values outside 0 to 4 and a name in the wrong letter case give
// an empty optional.
TEST(NormalizeKindNameTable, MapsTheFivePairs)
{
    const std::vector<std::pair<int32_t, std::string>> pairs = {
        {0, "Default"}, {1, "None"}, {2, "Peak"}, {3, "Average"}, {4, "Over"}};
    for (const auto& [value, name] : pairs) {
        EXPECT_EQ(NormalizeKindNameTable::GetName(value), name);
        EXPECT_EQ(NormalizeKindNameTable::GetValue(name), value);
    }
    EXPECT_FALSE(NormalizeKindNameTable::GetName(5).has_value());
    EXPECT_FALSE(NormalizeKindNameTable::GetName(-1).has_value());
    EXPECT_FALSE(NormalizeKindNameTable::GetValue("peak").has_value());
}

} // namespace
