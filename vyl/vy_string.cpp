/*
 * Stateless helpers for 8-bit std::string text, from NUL-separated lists and replacing to line
 * endings and UTF-8 to ANSI conversion. Trim copies the text and hands it to TrimInPlace, which
 * tests each byte with IsWhitespace. StartsWith is StartsWithAt at position 0, and ToUpper and
 * ToLower share one byte-shifting helper. Bad indices and failed conversions throw.
 */
#include "vyl/vy_string.h"

#include "vyl/vy_exception.h"

#include <windows.h>
#include <cstring>
#include <stdexcept>

namespace VyString {

// Example: {"a", "bc"} becomes "a\0bc\0\0", and an empty vector becomes a single NUL. An empty
// entry adds a lone NUL, which SplitNullSeparatedList reads as the end of the list.
std::string JoinNullSeparatedList(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries) {
        list.append(entry);
        list.push_back('\0');
    }
    list.push_back('\0');
    return list;
}

// Reads at most length bytes. Example: "a\0\0b" gives {"a"}, because the second NUL closes an
// empty entry. A leading NUL gives no entries, and a last entry without a NUL is still kept.
std::vector<std::string> SplitNullSeparatedList(const char* bytes, std::size_t length)
{
    std::vector<std::string> entries;
    std::string entry;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] != '\0') {
            entry.push_back(bytes[i]);
            continue;
        }
        if (entry.empty()) {
            return entries;
        }
        entries.push_back(std::move(entry));
        // A moved-from string is in an unspecified state; clearing it makes the next entry start
        // empty.
        entry.clear();
    }
    if (!entry.empty()) {
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string Replace(const std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty()) {
        return text;
    }
    std::string result;
    std::size_t position = 0;
    // The search resumes after each match, so replaced text is never searched again. Example:
    // Replace("aaa", "aa", "b") matches at 0, resumes at 2 and finds nothing, then appends the
    // rest, "a", giving "ba".
    for (std::size_t found; (found = text.find(search, position)) != std::string::npos;
         position = found + search.size()) {
        result.append(text, position, found - position);
        result.append(replacement);
    }
    result.append(text, position, std::string::npos);
    return result;
}

void TrimInPlace(std::string& text, bool left, bool right)
{
    if (left) {
        std::size_t begin = 0;
        while (begin < text.size() && IsWhitespace(text[begin])) {
            ++begin;
        }
        text.erase(0, begin);
    }
    if (right) {
        std::size_t end = text.size();
        while (end > 0 && IsWhitespace(text[end - 1])) {
            --end;
        }
        text.erase(end);
    }
}

std::string Trim(const std::string& text, bool left, bool right)
{
    std::string result = text;
    TrimInPlace(result, left, right);
    return result;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return StartsWithAt(text, 0, prefix);
}

bool StartsWithAt(const std::string& text, uint32_t position, const std::string& prefix)
{
    if (prefix.empty()) {
        return true;
    }
    // position is checked before text.size() - position is taken, so that subtraction never wraps.
    // An empty prefix matches at any position, even one past the end.
    return position <= text.size() && prefix.size() <= text.size() - position &&
           text.compare(position, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Example: GetSubstring("hello", 1, 3) gives "ell". first may equal text.size() and give an empty
// string, and a last past the end is cut short by substr.
std::string GetSubstring(const std::string& text, std::size_t first, std::size_t last)
{
    // last + 1 may wrap when a caller passes "one before position 0"; the empty case then still holds.
    if (first == last + 1) {
        return std::string();
    }
    if (first > last) {
        throw VyInternalException("vy_string", 177);
    }
    if (first > text.size()) {
        throw std::out_of_range("VyString::GetSubstring");
    }
    return text.substr(first, last - first + 1);
}

namespace {

std::string MapBytes(const std::string& text, char from, char to, int shift)
{
    std::string result = text;
    for (char& c : result) {
        if (c >= from && c <= to) {
            // Bytes outside [from, to], including every byte from 0x80, stay as they are. The
            // shift is -32 for upper case and +32 for lower.
            c = static_cast<char>(c + shift);
        }
    }
    return result;
}

} // namespace

std::string ToUpper(const std::string& text)
{
    return MapBytes(text, 'a', 'z', 'A' - 'a');
}

std::string ToLower(const std::string& text)
{
    return MapBytes(text, 'A', 'Z', 'a' - 'A');
}

std::string RemoveCarriageReturn(const std::string& text)
{
    std::string result;
    for (const char* p = text.c_str(); *p != '\0'; ++p) {
        // Every CR is dropped, whether or not an LF follows it: "a\r\nb\rc" becomes "a\nbc".
        if (*p != '\r') {
            result.push_back(*p);
        }
    }
    return result;
}

std::string ConvertLfToCrLf(const std::string& text)
{
    std::string result;
    char previous = '\0';
    for (const char* p = text.c_str(); *p != '\0'; previous = *p++) {
        // previous starts as NUL, so a leading LF also gets a CR, and an LF that already follows a
        // CR is left alone. Example: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (*p == '\n' && previous != '\r') {
            result.push_back('\r');
        }
        result.push_back(*p);
    }
    return result;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::size_t begin = 0;
    // The text after the last separator is always pushed, so n separators give n + 1 fields.
    // "a,,b" gives {"a", "", "b"}, and an empty text gives one empty field.
    for (std::size_t found; (found = text.find(separator, begin)) != std::string::npos; begin = found + 1) {
        fields.push_back(text.substr(begin, found - begin));
    }
    fields.push_back(text.substr(begin));
    return fields;
}

int Compare(const std::string& a, const std::string& b)
{
    // strcmp compares as unsigned char, so bytes from 0x80 sort after ASCII.
    int result = std::strcmp(a.c_str(), b.c_str());
    // strcmp may return any negative or positive value; this narrows it to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

std::string Utf8ToAnsi(const std::string& text)
{
    // Each conversion runs twice, first without a buffer to learn the length. A length of zero, as
    // for empty text, yields an empty string, while a failed fill throws with the system error.
    int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0) {
        return std::string();
    }
    std::vector<WCHAR> wide(static_cast<std::size_t>(wideLength) + 1, 0);
    if (::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), wideLength) == 0) {
        throw VyWindowsSystemCallException("::MultiByteToWideChar", ::GetLastError(), "vy_string", 280);
    }
    int ansiLength = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (ansiLength <= 0) {
        return std::string();
    }
    std::vector<char> ansi(static_cast<std::size_t>(ansiLength) + 1, '\0');
    if (::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), ansiLength, nullptr,
                              nullptr) == 0) {
        throw VyWindowsSystemCallException("::WideCharToMultiByte", ::GetLastError(), "vy_string", 293);
    }
    // ansi ends in an extra zeroed byte, and building the result from ansi.data() stops at the
    // first NUL, so text with an embedded NUL is cut there.
    return std::string(ansi.data());
}

bool IsWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

} // namespace VyString
