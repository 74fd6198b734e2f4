// Small system operations that belong to no class.
#pragma once

#include <cstdint>
#include <string>

namespace VyUtility {

// The system's text for a Windows error code, with its trailing line break;
// "FormatMessage error." when the system has none.
std::string GetLastErrorMessage(uint32_t errorCode);

} // namespace VyUtility
