// Operations on the program's 8-bit text (the ANSI code page); none keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace VyString {

// Each entry followed by a NUL, then one more NUL: the list form of the Windows API.
std::string JoinNullSeparatedList(const std::vector<std::string>& entries);
// Reads such a list; an empty entry (two NULs in a row) ends it.
std::vector<std::string> SplitNullSeparatedList(const char* bytes, std::size_t length);

// Appends values to a string it does not own; the string must outlive the appender.
class Appender {
public:
    explicit Appender(std::string& target) : target_(target) {}

    Appender& operator<<(const std::string& text)
    {
        target_.append(text);
        return *this;
    }
    Appender& operator<<(const char* text)
    {
        target_.append(text);
        return *this;
    }
    template <typename T>
    Appender& operator<<(const T& value)
    {
        std::ostringstream stream;
        stream << value;
        target_.append(stream.str());
        return *this;
    }

private:
    std::string& target_;
};

// Left to right, without searching the replacements again; an empty search text replaces nothing.
std::string Replace(const std::string& text, const std::string& search, const std::string& replacement);
std::string Trim(const std::string& text, bool left = true, bool right = true);
void TrimInPlace(std::string& text, bool left = true, bool right = true);
bool StartsWith(const std::string& text, const std::string& prefix);
bool StartsWithAt(const std::string& text, uint32_t position, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
// The bytes from first to last, both included, cut at the end of the text.
std::string GetSubstring(const std::string& text, std::size_t first, std::size_t last);
// ASCII letters only, byte by byte.
std::string ToUpper(const std::string& text);
std::string ToLower(const std::string& text);
// Both work up to the first NUL.
std::string RemoveCarriageReturn(const std::string& text);
std::string ConvertLfToCrLf(const std::string& text);
std::vector<std::string> Split(const std::string& text, char separator);
// Up to the first NUL of each, as unsigned bytes: -1, 0 or 1.
int Compare(const std::string& a, const std::string& b);
// Characters the code page lacks become its default character, never a look-alike.
std::string Utf8ToAnsi(const std::string& text);
// Tab, LF, CR and space only.
bool IsWhitespace(char c);

} // namespace VyString
