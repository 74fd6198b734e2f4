#include "vyl/vy_clipboard.h"
#include "vyl/vy_windows_error.h"

#include <windows.h>
#include <cstring>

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
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, text.size() + 1);
        if (!memory) {
            VyUtility::RaiseLastError("::GlobalAlloc", "vy_clipboard", 40);
        }
        void* bytes = ::GlobalLock(memory);
        if (!bytes) {
            DWORD error = ::GetLastError();
            ::GlobalFree(memory);
            throw VyWindowsSystemCallException("::GlobalLock", error, "vy_clipboard", 44);
        }
        std::memcpy(bytes, text.data(), text.size());
        ::SetLastError(0);
        if (!::GlobalUnlock(memory) && ::GetLastError() != 0) {
            DWORD error = ::GetLastError();
            ::GlobalFree(memory);
            throw VyWindowsSystemCallException("::GlobalUnlock", error, "vy_clipboard", 50);
        }
        if (!::SetClipboardData(CF_TEXT, memory)) {
            // The clipboard did not take the memory, so it is still ours to free.
            DWORD error = ::GetLastError();
            ::GlobalFree(memory);
            throw VyWindowsSystemCallException("::SetClipboardData", error, "vy_clipboard", 54);
        }
    });
}
