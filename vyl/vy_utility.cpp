/*
 * Converts text to numbers, formats system error codes and build dates, expands environment
 * references and shows debug message boxes, each as a free function with no shared state. The
 * Windows calls report failure in one of two ways. A zero result turns into an empty or fixed
 * string. Otherwise the thread's last error is used, which CallCheckingLastError clears before the
 * call and reads after it.
 */
#include "vyl/vy_utility.h"

#include <windows.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace VyUtility {

bool StringToDouble(const std::string& text, double& value)
{
    if (text.empty()) {
        value = 0.0;
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod reports overflow only through errno, so it is cleared first; "1e999" stores HUGE_VAL
    // and returns false.
    errno = 0;
    value = std::strtod(begin, &end);
    bool consumedAll = end == begin + text.size();
    bool parsedNothing = value == 0.0 && end == begin;
    return consumedAll && !parsedNothing && errno == 0;
}

bool StringToUnsignedInteger(const std::string& text, uint32_t& value, int base)
{
    if (text.empty()) {
        value = 0;
        return false;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long long number = std::strtoll(begin, &end, base);
    // The 64-bit result is cut to its low 32 bits, so "-1" stores 4294967295 and still returns
    // true.
    value = static_cast<uint32_t>(static_cast<unsigned long long>(number));
    return end == begin + text.size() && errno == 0;
}

void CallCheckingLastError(std::function<void()> call, std::function<void()> onError)
{
    ::SetLastError(0);
    // Because the last error is cleared first, a code left by an earlier call never triggers
    // onError.
    call();
    if (::GetLastError() != 0) {
        onError();
    }
}

std::string GetLastErrorMessage(uint32_t errorCode)
{
    std::vector<char> buffer(16384);
    DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
                                    0x400, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
    if (length == 0) {
        return "FormatMessage error.";
    }
    // length counts the characters written, without the terminator.
    return std::string(buffer.data(), length);
}

namespace {

// strerror_r comes in two forms; either way the text ends up in the buffer or is returned.
[[maybe_unused]] const char* ErrnoText(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
[[maybe_unused]] const char* ErrnoText(const char* result, const char*) { return result; }

} // namespace

std::string GetErrnoMessage(int errorNumber)
{
    char buffer[1024] = {};
    // Overload resolution picks the ErrnoText that matches whichever strerror_r the library
    // declares.
    return ErrnoText(strerror_r(errorNumber, buffer, sizeof(buffer)), buffer);
}

std::string CompileDateToString(const std::string& date)
{
    if (date.size() < 4) {
        throw std::out_of_range("VyUtility::CompileDateToString");
    }
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string month = "??";
    for (int i = 0; i < 12; ++i) {
        if (date.compare(0, 3, months[i]) == 0) {
            // Months before October get a leading zero, so index 2 gives "03".
            month = (i < 9 ? "0" : "") + std::to_string(i + 1);
        }
    }
    std::string day = date.substr(4, 2);
    // __DATE__ pads a one-digit day with a space, which becomes "0" here.
    if (!day.empty() && day[0] == ' ') {
        day[0] = '0';
    }
    return date.substr(date.size() - 4) + "/" + month + "/" + day;
}

std::string ExpandEnvironmentStrings(const std::string& text)
{
    std::vector<char> buffer(4096, '\0');
    DWORD needed = ::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // The count includes the terminator. When the first buffer was too small, it is the size
    // needed, so the second call gets that size plus one.
    if (needed > buffer.size()) {
        buffer.assign(static_cast<std::size_t>(needed) + 1, '\0');
        needed = ::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    if (needed == 0 || needed > buffer.size()) {
        return std::string();
    }
    return buffer.data();
}

std::string ToString(uint64_t value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

int ShowDebugMessageText(const char* message)
{
    return ::MessageBoxA(nullptr, message, "DEBUG", MB_OK);
}

} // namespace VyUtility
