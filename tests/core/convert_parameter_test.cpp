#include "vy_gtest.h"

#include "core/convert_parameter.h"

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::NormalizeKind;
using VELKARO::Core::NormalizeKindNameTable;

namespace {

TEST(ConvertParameter, DefaultsAndCopies)
{
    ConvertParameter parameter;
    EXPECT_EQ(parameter.ogg_base_quality, 0.5);
    EXPECT_TRUE(parameter.never_overwrite_output_file);
    EXPECT_EQ(parameter.convert_end_bar_number, 999);
    EXPECT_EQ(parameter.insert_front_silence_second, 0.7);
    EXPECT_EQ(parameter.normalize_kind, NormalizeKind::Default);
    EXPECT_EQ(parameter.immediately_abort_error_level, 1);
    EXPECT_EQ(parameter.delay_abort_error_level, 2);
    parameter.input_file_path = "C:\\a.bms";
    parameter.volume = 50;
    ConvertParameter copy(parameter);
    EXPECT_EQ(copy.input_file_path, "C:\\a.bms");
    EXPECT_EQ(copy.volume, 50);
}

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
