// The clipboard's text as the tests read it back, as ANSI and as Unicode text. Other test programs share the clipboard, so
// the read tries again while one of them holds it.
#pragma once

#include <windows.h>

#include <string>

namespace VyTest {

// The CF_TEXT on the clipboard; "(no text)" when there is none, "(clipboard busy)" when the
// clipboard stayed held for two seconds.
inline std::string ReadClipboardText()
{
    bool open = false;
    for (int attempt = 0; attempt < 100 && !(open = ::OpenClipboard(nullptr) != FALSE); ++attempt) {
        ::Sleep(20);
    }
    if (!open) {
        return "(clipboard busy)";
    }
    std::string text = "(no text)";
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* chars = static_cast<const char*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

// The CF_UNICODETEXT on the clipboard, as a program that reads Unicode text gets it; "(no text)"
// and "(clipboard busy)" as for ReadClipboardText.
inline std::u16string ReadClipboardUnicodeText()
{
    bool open = false;
    for (int attempt = 0; attempt < 100 && !(open = ::OpenClipboard(nullptr) != FALSE); ++attempt) {
        ::Sleep(20);
    }
    if (!open) {
        return u"(clipboard busy)";
    }
    std::u16string text = u"(no text)";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const char16_t*>(::GlobalLock(data))) {
            text = chars;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}

} // namespace VyTest
