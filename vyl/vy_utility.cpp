#include "vyl/vy_utility.h"

#include <windows.h>
#include <vector>

namespace VyUtility {

std::string GetLastErrorMessage(uint32_t errorCode)
{
    std::vector<char> buffer(16384);
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
                                    0x400, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    if (length == 0) {
        return "FormatMessage error.";
    }
    return std::string(buffer.data(), length);
}

} // namespace VyUtility
