// Small system operations that belong to no class.
#pragma once

// windows.h first, so that its ExpandEnvironmentStrings macro renames our function the same
// way in every file.
#include <windows.h>
#include <cstdint>
#include <cstdio>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace VyUtility {

// strtod over the whole text; the number is stored in every case. False for an empty text,
// trailing characters, nothing parsed or a value out of range.
bool StringToDouble(const std::string& text, double& value);
// strtoll over the whole text (base 0 or 2 to 36), keeping the low 32 bits; the number is
// stored in every case.
bool StringToUnsignedInteger(const std::string& text, uint32_t& value, int base);

// For Windows calls whose result cannot show failure: runs the call with the thread's last
// error cleared and runs the error handler when the call set it.
void CallCheckingLastError(std::function<void()> call, std::function<void()> onError);

// The system's text for a Windows error code, with its trailing line break;
// "FormatMessage error." when the system has none.
std::string GetLastErrorMessage(uint32_t errorCode);
// The run-time library's text for an errno value.
std::string GetErrnoMessage(int errorNumber);

// "Mmm dd yyyy" (as __DATE__ writes it) to "yyyy/mm/dd"; an unknown month reads "??".
std::string CompileDateToString(const std::string& date);

// Environment references (%NAME%) expanded; the empty string when that fails.
std::string ExpandEnvironmentStrings(const std::string& text);

// Decimal text of the number.
std::string ToString(uint64_t value);

// MessageBoxA without owner, titled "DEBUG".
int ShowDebugMessageText(const char* message);

// "file(line) : expression = value" in a message box; valueFormat is the printf conversion for the value.
template <typename T>
int ShowDebugMessageBox(const char* valueFormat, const char* expression, T value, const char* fileName, int line)
{
    char format[256];
    std::snprintf(format, sizeof(format), "%%s(%%d) : %%s = %s\n", valueFormat);
    char message[16384];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    std::snprintf(message, sizeof(message), format, fileName, line, expression, value);
#pragma GCC diagnostic pop
    return ShowDebugMessageText(message);
}

// A character array made with new[] and its size; a null array is allowed.
class CharBuffer {
public:
    explicit CharBuffer(std::size_t size) : data_(size ? new char[size] : nullptr), size_(size) {}
    char* Get() const { return data_.get(); }
    std::size_t GetSize() const { return size_; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_;
};

} // namespace VyUtility
