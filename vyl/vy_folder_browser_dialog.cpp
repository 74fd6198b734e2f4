/*
 * Shows the shell's folder browser. A callback preselects the folder held in path_ when the dialog
 * starts, and a successful choice writes the folder back into path_. The item list the shell
 * returns is turned into a file-system path and freed on every path out.
 */
#include "vyl/vy_folder_browser_dialog.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_window.h"
#include "vyl/vy_windows_error.h"

#include <shlobj.h>

void VyFolderBrowserDialog::Clear()
{
    path_.clear();
    title_.clear();
}

bool VyFolderBrowserDialog::ShowDialog()
{
    return ShowOwnedBy(VyWindow::GetNullOwner().GetHandle());
}

bool VyFolderBrowserDialog::ShowDialogFor(const VyWindow& owner)
{
    return ShowOwnedBy(owner.GetHandle());
}

bool VyFolderBrowserDialog::ShowOwnedBy(HWND owner)
{
    BROWSEINFOA information{};
    information.hwndOwner = owner;
    information.lpszTitle = title_.c_str();
    // Only file-system folders can be chosen, and the dialog uses the new, resizable style.
    information.ulFlags = BIF_RETURNONLYFSDIRS | BIF_DONTGOBELOWDOMAIN | BIF_NEWDIALOGSTYLE;
    information.lpfn = &VyFolderBrowserDialog::BrowseCallback;
    // The static callback has no object, so this pointer travels in lParam and comes back as its
    // data argument.
    information.lParam = reinterpret_cast<LPARAM>(this);

    LPITEMIDLIST items = VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, owner,
                                                      [&] { return ::SHBrowseForFolderA(&information); });
    // A null item list means the user cancelled, and path_ is left as it was.
    if (!items) {
        return false;
    }
    char path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListA(items, path)) {
        // The error is read before CoTaskMemFree, which could change the last error.
        DWORD error = ::GetLastError();
        ::CoTaskMemFree(items);
        throw VyWindowsSystemCallException("::SHGetPathFromIDList", error, "vy_folder_browser_dialog", 101);
    }
    ::CoTaskMemFree(items);
    path_ = path;
    return true;
}

int CALLBACK VyFolderBrowserDialog::BrowseCallback(HWND handle, UINT message, LPARAM, LPARAM data)
{
    return VyExceptionBridge::Enter<int>(0, [&] {
        if (message == BFFM_INITIALIZED) {
            auto* dialog = reinterpret_cast<VyFolderBrowserDialog*>(data);
            VyExtraordinarilyWindow window(handle);
            // With wParam TRUE, BFFM_SETSELECTIONA takes lParam as a path string, not as an item
            // list.
            window.SendMessage(BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(dialog->path_.c_str()));
        }
        return 0;
    });
}
