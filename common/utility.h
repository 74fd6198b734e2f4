// Small product-wide helpers.
#pragma once

#include "vyl/vy_file.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

namespace VELKARO {
namespace Utility {

// '0'-'9' give 0-9, 'A'-'Z' and 'a'-'z' give 10-35, anything else -1.
int Base36CharToValue(char c);
inline bool IsBase36Char(char c) { return Base36CharToValue(c) >= 0; }
inline bool IsNotBase36Char(char c) { return Base36CharToValue(c) < 0; }

// Both texts upper-cased byte by byte, then compared: BMS header names and control words.
bool IsEqualIgnoreCase(const std::string& a, const std::string& b);
// Creates the folder of a file path with every missing parent; true when it exists afterwards.
bool CreateDirectories(const std::string& filePath);

// The reason that an error number gives, as the user reads it: the language library's text for
// a path or name too long (which the system's paths refuse before any file is looked at), the
// system's text otherwise.
std::string ErrorNumberText(int32_t errorNumber);

// The user's default locale is Japanese (1041).
bool IsJapanese();
// The folder of the running program followed by "\lang".
std::string GetLanguageDirectoryPath();
// The working-set size of this process in bytes.
uint64_t GetWorkingSetSize();
// The bytes of memory that this process could still take: what the machine has free (with its
// page file) and what is left of the process's address space, the smaller.
uint64_t GetAvailableMemorySize();

// One argument of Format: a text, an integer (with the width of its type) or a real.
class FormatArgument {
public:
    enum class Kind { Text, Integer, Real };

    FormatArgument(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
    FormatArgument(const std::string& text) : kind_(Kind::Text), text_(text.c_str()) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    FormatArgument(T value)
        : kind_(Kind::Integer), integer_(static_cast<int64_t>(value)), is64Bit_(sizeof(T) > 4),
          isUnsigned_(std::is_unsigned_v<T>)
    {
    }
    FormatArgument(double value) : kind_(Kind::Real), real_(value) {}

    Kind GetKind() const { return kind_; }
    const char* GetText() const { return text_; }
    int64_t GetInteger() const { return integer_; }
    bool Is64Bit() const { return is64Bit_; }
    bool IsUnsigned() const { return isUnsigned_; }
    double GetReal() const { return real_; }

private:
    Kind kind_;
    const char* text_ = "";
    int64_t integer_ = 0;
    bool is64Bit_ = false;
    bool isUnsigned_ = false;
    double real_ = 0.0;
};

// The longest text that Format returns: what a 1024-byte buffer holds before its zero.
constexpr size_t FormatLimit = 1023;

// printf-style formatting of a message whose format comes from the language library. Each
// conversion takes the next argument; one that has no argument, does not suit its argument's
// kind, or is not supported ('*', %n, %p) is kept as written, so a faulty text never reads
// memory it was not given. Length modifiers are taken from the arguments themselves
// ("%d", "%ld", "%I64d" all print the integer passed). The result is cut to FormatLimit
// bytes (or the given limit; std::string::npos for none), never inside a double-byte character.
std::string FormatArguments(const std::string& format, std::initializer_list<FormatArgument> arguments,
                            size_t limit = FormatLimit);

inline std::string Format(const std::string& format, const FormatArgument& first)
{
    return FormatArguments(format, {first});
}
template <typename... Rest>
std::string Format(const std::string& format, const FormatArgument& first, const Rest&... rest)
{
    return FormatArguments(format, {first, FormatArgument(rest)...});
}

// A chart file read in text mode; a file that starts with the UTF-8 byte-order mark is
// converted to the ANSI code page, mark included.
class TextFileReader : public VyFileReader {
public:
    // Only a regular file is a chart: a FIFO or a device would be waited for or read without end.
    explicit TextFileReader(const std::string& path);
    ~TextFileReader() override = default;

    bool IsUtf8() const { return utf8_; }
    std::optional<std::string> ReadLine();
    // ReadLine for a line of at most about `limit` bytes (VyFileReader::ReadLineWithin).
    std::optional<std::string> ReadLineWithin(size_t limit, bool& tooLong);
    std::string ReadAll();

private:
    std::string Convert(const std::string& text) const;

    bool utf8_;
};

} // namespace Utility
} // namespace VELKARO
