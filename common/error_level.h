// How serious a conversion error is; a smaller level is more serious.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {

namespace ErrorLevel {
constexpr int32_t Internal = 0;
constexpr int32_t ImmediatelyAbort = 1;
constexpr int32_t Fatal = 2;
constexpr int32_t NeedFix = 3;
constexpr int32_t Tiny = 4;
constexpr int32_t Warning = 5;
// No error occurred.
constexpr int32_t None = 6;
} // namespace ErrorLevel

// The names of the levels as the ini files and scripts spell them (letter case counts).
class ErrorLevelMap {
public:
    static std::optional<std::string> GetName(int32_t level);
    static std::optional<int32_t> GetLevel(const std::string& name);
    // The seven pairs in level order.
    static const std::vector<std::pair<int32_t, std::string>>& GetPairs();
};

} // namespace VELKARO
