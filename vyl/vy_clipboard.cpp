#include "vyl/vy_clipboard.h"
#include "vyl/vy_windows_error.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Closes the clipboard on every way out; a failed close on the normal way raises.
class OpenClipboardScope {
public:
    OpenClipboardScope() = default;
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope()
    {
        if (open_) {
            ::CloseClipboard();
        }
    }
    void Close()
    {
        open_ = false;
        if (!::CloseClipboard()) {
            VyUtility::RaiseLastError("::CloseClipboard", "vy_clipboard", 27);
        }
    }

private:
    bool open_ = true;
};

// Hands a copy of the bytes to the open clipboard in that format.
void PutData(UINT format, const void* data, size_t size)
{
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
    if (!memory) {
        VyUtility::RaiseLastError("::GlobalAlloc", "vy_clipboard", 40);
    }
    void* bytes = ::GlobalLock(memory);
    if (!bytes) {
        DWORD error = ::GetLastError();
        ::GlobalFree(memory);
        throw VyWindowsSystemCallException("::GlobalLock", error, "vy_clipboard", 46);
    }
    std::memcpy(bytes, data, size);
    ::SetLastError(0);
    if (!::GlobalUnlock(memory) && ::GetLastError() != 0) {
        DWORD error = ::GetLastError();
        ::GlobalFree(memory);
        throw VyWindowsSystemCallException("::GlobalUnlock", error, "vy_clipboard", 52);
    }
    if (!::SetClipboardData(format, memory)) {
        // The clipboard did not take the memory, so it is still ours to free.
        DWORD error = ::GetLastError();
        ::GlobalFree(memory);
        throw VyWindowsSystemCallException("::SetClipboardData", error, "vy_clipboard", 57);
    }
}

} // namespace

bool VyClipboard::Write(const std::function<void()>& fill)
{
    if (!::OpenClipboard(nullptr)) {
        if (::GetLastError() == ERROR_ACCESS_DENIED) {
            return false;
        }
        VyUtility::RaiseLastError("::OpenClipboard", "vy_clipboard", 18);
    }
    OpenClipboardScope scope;
    if (!::EmptyClipboard()) {
        VyUtility::RaiseLastError("::EmptyClipboard", "vy_clipboard", 22);
    }
    fill();
    scope.Close();
    return true;
}

bool VyClipboard::SetString(const std::string& text)
{
    return Write([&text] {
        PutData(CF_TEXT, text.c_str(), text.size() + 1);
        // Readers of Unicode text get it from the program's code page. Made by the system, it
        // would come from the user locale's, which need not be the program's: under code page 932
        // with English texts every Japanese character would come out as Western letters.
        const int count = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        std::vector<WCHAR> wide(static_cast<size_t>(std::max(count, 1)), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), count);
        PutData(CF_UNICODETEXT, wide.data(), wide.size() * sizeof(WCHAR));
        // The system locale is the one whose code page the program runs under.
        const LCID locale = ::GetSystemDefaultLCID();
        PutData(CF_LOCALE, &locale, sizeof locale);
    });
}
