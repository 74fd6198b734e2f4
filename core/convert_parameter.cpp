#include "core/convert_parameter.h"

#include <array>
#include <utility>

namespace VELKARO::Core {

namespace {

const std::array<std::pair<int32_t, const char*>, 5> kNormalizeKindNames = {{
    {0, "Default"},
    {1, "None"},
    {2, "Peak"},
    {3, "Average"},
    {4, "Over"},
}};

} // namespace

std::optional<std::string> NormalizeKindNameTable::GetName(int32_t value)
{
    for (const auto& [v, n] : kNormalizeKindNames) {
        if (v == value) {
            return std::string(n);
        }
    }
    return std::nullopt;
}

std::optional<int32_t> NormalizeKindNameTable::GetValue(const std::string& name)
{
    for (const auto& [v, n] : kNormalizeKindNames) {
        if (name == n) {
            return v;
        }
    }
    return std::nullopt;
}

} // namespace VELKARO::Core
