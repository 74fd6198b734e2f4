/*
 * Maps each error level to the name that ini files and scripts use, and each name back to its
 * level, by a linear search over one shared list of seven pairs.
 */
#include "common/error_level.h"

namespace VELKARO {

const std::vector<std::pair<int32_t, std::string>>& ErrorLevelMap::GetPairs()
{
    // A function-local static, built once on the first call; the language makes that first build
    // thread-safe, and both lookups read the same list.
    static const std::vector<std::pair<int32_t, std::string>> pairs = {
        {ErrorLevel::Internal, "Internal"}, {ErrorLevel::ImmediatelyAbort, "ImmediatelyAbort"},
        {ErrorLevel::Fatal, "Fatal"},       {ErrorLevel::NeedFix, "NeedFix"},
        {ErrorLevel::Tiny, "Tiny"},         {ErrorLevel::Warning, "Warning"},
        {ErrorLevel::None, "None"},
    };
    return pairs;
}

std::optional<std::string> ErrorLevelMap::GetName(int32_t level)
{
    for (const auto& [value, name] : GetPairs()) {
        if (value == level) {
            return name;
        }
    }
    return std::nullopt;
}

// The comparison is exact, so a name in other letter case is not found: GetLevel("fatal") returns
// nullopt, and so does any name missing from the list.
std::optional<int32_t> ErrorLevelMap::GetLevel(const std::string& name)
{
    for (const auto& [value, levelName] : GetPairs()) {
        if (levelName == name) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace VELKARO
