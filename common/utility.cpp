/*
 * Product-wide helpers: base-36 digits, case-blind comparison, folder creation, error texts,
 * locale and memory queries, a bounded printf-style formatter, and a text reader that converts
 * UTF-8 files. FormatArguments walks the format once. For each directive, ReadSpecification reads
 * it and Convert checks it against the next argument. FormatOne rebuilds a standard pattern for
 * snprintf, and CutAtCharacter trims the finished text to the limit. TextFileReader decides once,
 * at construction, whether the file is UTF-8, and converts every line or whole text it returns.
 */
#include "common/utility.h"
#include "common/string_table.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace VELKARO {
namespace Utility {

// Example: 'z' gives 'z' - 'a' + 10 = 35, and 'Z' gives the same.
int Base36CharToValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    return -1;
}

bool IsEqualIgnoreCase(const std::string& a, const std::string& b)
{
    return VyString::ToUpper(a) == VyString::ToUpper(b);
}

bool CreateDirectories(const std::string& filePath)
{
    std::string directory = VyPath::GetDirectoryPart(filePath);
    // A folder that already exists gives true without calling the shell.
    if (VyPath::IsDirectory(directory)) {
        return true;
    }
    // SHCreateDirectoryExA creates every missing parent as well; any result other than
    // ERROR_SUCCESS gives false.
    return ::SHCreateDirectoryExA(nullptr, directory.c_str(), nullptr) == ERROR_SUCCESS;
}

std::string ErrorNumberText(int32_t errorNumber)
{
    // ENAMETOOLONG gets the language library's text, so it follows the user's language.
    if (errorNumber == ENAMETOOLONG) {
        return StringTable::Message::PathTooLong.GetString();
    }
    return VyUtility::GetErrnoMessage(errorNumber);
}

bool IsJapanese()
{
    return ::GetUserDefaultLCID() == 1041;
}

std::string GetLanguageDirectoryPath()
{
    return VyPath::GetExecutingDirectory() + "\\lang";
}

uint64_t GetAvailableMemorySize()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        // When the query fails the amount is unknown, so the largest value is returned and no
        // request is refused on its account.
        return UINT64_MAX;
    }
    // Example: 2 GB physical and 6 GB page file free with 1 GB of address space left gives a
    // machine figure of 6 GB and a result of 1 GB.
    const uint64_t machine = status.ullAvailPageFile > status.ullAvailPhys ? status.ullAvailPageFile : status.ullAvailPhys;
    return status.ullAvailVirtual < machine ? status.ullAvailVirtual : machine;
}

uint64_t GetWorkingSetSize()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters));
    return counters.WorkingSetSize;
}

namespace {

// Widths and precisions beyond this are treated as a faulty text: the result could never
// show them within the limit, and they would only cost memory.
constexpr int MaxFieldSize = 4096;

// One conversion (a %-directive) as read from the format.
struct Specification {
    std::string flags;
    std::string width;
    std::string precision; // with its '.', or empty
    std::string length;
    char conversion = '\0';
};

bool ReadNumber(const std::string& format, size_t& pos, std::string& digits)
{
    while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9') {
        digits += format[pos++];
        // stoi is called only once more than four digits have been read. Example: "04097" has five
        // digits and gives 4097, which is above 4096, so the directive is refused.
        if (digits.size() > 4 && std::stoi(digits) > MaxFieldSize) {
            return false;
        }
    }
    return true;
}

// Reads the conversion that starts behind a '%'; false when it is incomplete or uses
// what this formatter does not support ('*').
bool ReadSpecification(const std::string& format, size_t& pos, Specification& spec)
{
    // Flags are taken in any order and number, and copied as written into the rebuilt pattern.
    while (pos < format.size() && std::string("-+ #0").find(format[pos]) != std::string::npos) {
        spec.flags += format[pos++];
    }
    if (!ReadNumber(format, pos, spec.width)) {
        return false;
    }
    if (pos < format.size() && format[pos] == '.') {
        // The precision keeps its dot so that FormatOne can splice it in as it is. A lone "."
        // stands for a precision of zero.
        spec.precision = ".";
        ++pos;
        if (!ReadNumber(format, pos, spec.precision)) {
            return false;
        }
    }
    // Each longer modifier comes before its prefix ("I64" and "I32" before "I", "hh" before "h",
    // "ll" before "l"), so the first match is the longest.
    static const char* const Lengths[] = {"I64", "I32", "hh", "ll", "h", "l", "L", "q", "j", "z", "t", "I", "w"};
    for (const char* length : Lengths) {
        if (format.compare(pos, std::char_traits<char>::length(length), length) == 0) {
            spec.length = length;
            pos += spec.length.size();
            break;
        }
    }
    // A directive that runs to the end of the format has no conversion character and is kept as
    // written.
    if (pos >= format.size()) {
        return false;
    }
    // Any character is taken here; Convert refuses those it does not handle, such as '*', 'n' and
    // 'p'.
    spec.conversion = format[pos++];
    return true;
}

template <typename T>
std::string FormatOne(const Specification& spec, const char* lengthForC, T value)
{
    // The length modifier read from the format is dropped and replaced by lengthForC, which
    // matches the C++ type of value. Example: "%I64x" with a 32-bit argument becomes "%llx" with
    // an unsigned long long.
    std::string pattern = "%" + spec.flags + spec.width + spec.precision + lengthForC + spec.conversion;
    // A first call with no buffer gives the length of the output without its zero.
    int needed = std::snprintf(nullptr, 0, pattern.c_str(), value);
    // Output of zero length, such as "%.0s" with any text, gives an empty string, and so does an
    // encoding error.
    if (needed <= 0) {
        return std::string();
    }
    // One more byte for the zero that snprintf writes; the returned string leaves it out.
    std::vector<char> buffer(static_cast<size_t>(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), pattern.c_str(), value);
    return std::string(buffer.data(), static_cast<size_t>(needed));
}

// The text of one conversion, or false when it does not suit the argument.
bool Convert(const Specification& spec, const FormatArgument& argument, std::string& text)
{
    using Kind = FormatArgument::Kind;
    switch (spec.conversion) {
    case 'd':
    case 'i': {
        if (argument.GetKind() != Kind::Integer) {
            return false;
        }
        // A 32-bit argument is read back as int32_t, so an unsigned 0xFFFFFFFF prints -1 with %d,
        // as printf would.
        long long value = argument.Is64Bit() ? argument.GetInteger() : static_cast<int32_t>(argument.GetInteger());
        if (spec.length == "hh") {
            // hh and h narrow the value as printf does. Example: 300 with %hhd prints 44.
            value = static_cast<signed char>(value);
        } else if (spec.length == "h") {
            value = static_cast<short>(value);
        }
        text = FormatOne(spec, "ll", value);
        return true;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
        if (argument.GetKind() != Kind::Integer) {
            return false;
        }
        // A 32-bit argument is zero-extended from 32 bits, so -1 as an int prints 4294967295 with
        // %u; a 64-bit argument keeps all its bits.
        unsigned long long value = argument.Is64Bit() ? static_cast<uint64_t>(argument.GetInteger())
                                                      : static_cast<uint32_t>(argument.GetInteger());
        if (spec.length == "hh") {
            value = static_cast<unsigned char>(value);
        } else if (spec.length == "h") {
            value = static_cast<unsigned short>(value);
        }
        text = FormatOne(spec, "ll", value);
        return true;
    }
    case 'c':
        // Any length modifier makes %c fail, so %lc is kept as written.
        if (argument.GetKind() != Kind::Integer || !spec.length.empty()) {
            return false;
        }
        // Only the low byte is printed. Example: 0x141 prints 'A'.
        text = FormatOne(spec, "", static_cast<int>(static_cast<unsigned char>(argument.GetInteger())));
        return true;
    case 's':
        // Only no modifier or h is accepted, since %ls or %ws would read wide text.
        if (argument.GetKind() != Kind::Text || (!spec.length.empty() && spec.length != "h")) {
            return false;
        }
        text = FormatOne(spec, "", argument.GetText());
        return true;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
        double value = 0.0;
        if (argument.GetKind() == Kind::Real) {
            value = argument.GetReal();
        } else if (argument.GetKind() == Kind::Integer) {
            // An unsigned 64-bit value above INT64_MAX is converted from its unsigned bits, so it
            // stays positive.
            value = argument.IsUnsigned() && argument.Is64Bit()
                        ? static_cast<double>(static_cast<uint64_t>(argument.GetInteger()))
                        : static_cast<double>(argument.GetInteger());
        } else {
            return false;
        }
        text = FormatOne(spec, "", value);
        return true;
    }
    default:
        return false;
    }
}

// The longest start of the text within the limit that does not end inside a double-byte
// character of the ANSI code page.
void CutAtCharacter(std::string& text, size_t limit)
{
    if (text.size() <= limit) {
        return;
    }
    size_t pos = 0;
    while (pos < limit) {
        // The walk goes one whole character at a time from the start, because a trail byte can
        // look like a lead byte. Example: two double-byte characters with a limit of 3 reach 2,
        // then the next character would end at 4, so the text is cut to 2 bytes.
        size_t step = ::IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[pos])) ? 2 : 1;
        if (pos + step > limit) {
            break;
        }
        pos += step;
    }
    text.erase(pos);
}

} // namespace

std::string FormatArguments(const std::string& format, std::initializer_list<FormatArgument> arguments, size_t limit)
{
    std::string result;
    // Arguments are used in order, and only by conversions that succeed.
    const FormatArgument* next = arguments.begin();
    size_t pos = 0;
    // One byte beyond the limit is enough to know where the cut falls.
    while (pos < format.size() && result.size() <= limit) {
        size_t percent = format.find('%', pos);
        if (percent == std::string::npos) {
            result.append(format, pos, std::string::npos);
            break;
        }
        result.append(format, pos, percent - pos);
        pos = percent + 1;
        // "%%" gives one '%' and takes no argument.
        if (pos < format.size() && format[pos] == '%') {
            result += '%';
            ++pos;
            continue;
        }
        Specification spec;
        std::string text;
        // The checks stop at the first false, so no argument is used when the directive cannot be
        // read or none is left.
        if (ReadSpecification(format, pos, spec) && next != arguments.end() && Convert(spec, *next, text)) {
            ++next;
            result += text;
        } else {
            // Kept as written; a faulty conversion does not take an argument.
            result.append(format, percent, pos - percent);
        }
    }
    CutAtCharacter(result, limit);
    return result;
}

// The base class is built first, so HasUtf8Bom can look at the opened file when utf8_ is set.
TextFileReader::TextFileReader(const std::string& path)
    : VyFileReader(path, false, RegularFileOnly{}), utf8_(HasUtf8Bom())
{
}

std::string TextFileReader::Convert(const std::string& text) const
{
    // A file without the mark is passed through unchanged.
    return utf8_ ? VyString::Utf8ToAnsi(text) : text;
}

std::optional<std::string> TextFileReader::ReadLine()
{
    std::optional<std::string> line = VyFileReader::ReadLine();
    if (line) {
        return Convert(*line);
    }
    // An empty optional, meaning the end of the file, is returned as it is.
    return line;
}

std::optional<std::string> TextFileReader::ReadLineWithin(size_t limit, bool& tooLong)
{
    std::optional<std::string> line = VyFileReader::ReadLineWithin(limit, tooLong);
    if (line) {
        return Convert(*line);
    }
    return line;
}

std::string TextFileReader::ReadAll()
{
    return Convert(VyFileReader::ReadAll());
}

} // namespace Utility
} // namespace VELKARO
