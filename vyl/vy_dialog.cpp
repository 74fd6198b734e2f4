/*
 * Runs dialogs built from an in-memory template with no controls: FillTemplate writes the style,
 * extended style and a fixed position and size into a zeroed global block. ShowDialog hands that
 * block to the modal or modeless Windows call with this object as the creation parameter.
 * DialogProcedure binds the handle to the object on WM_INITDIALOG and runs CreatedInternal, then
 * routes every message through the shared dispatcher and turns its WMResult into a dialog
 * procedure's return. After creation the dialog widens until its children's texts fit, and it
 * handles Enter and Escape. The modal path unregisters the handle on every way out; the modeless
 * one does so only on failure or in EndDialog.
 */
#include "vyl/vy_dialog.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_font.h"
#include "vyl/vy_text_fit.h"
#include "vyl/vy_windows_error.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

using VyExceptionBridge::Call;

namespace {

const SIZE_T templateSize = 28;

[[noreturn]] void Raise(const char* apiName, uint32_t line)
{
    VyUtility::RaiseLastError(apiName, "vy_dialog", line);
}

void Put16(BYTE* block, size_t offset, uint16_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

void Put32(BYTE* block, size_t offset, uint32_t value)
{
    std::memcpy(block + offset, &value, sizeof(value));
}

} // namespace

// Zero-filled allocation; a failed allocation is reported as std::bad_alloc, not as a Windows
// error.
VyDialog::VyDialog() : template_(::GlobalAlloc(GMEM_ZEROINIT, templateSize)), result_(0)
{
    if (!template_) {
        throw std::bad_alloc();
    }
}

VyDialog::~VyDialog()
{
    ::GlobalFree(template_);
}

void VyDialog::Create(const CreateParameter&)
{
    // Dialogs come into being only through ShowDialog; typeid(*this) names the dynamic type in the
    // exception.
    throw VyInvalidOperationException(typeid(*this));
}

LPCDLGTEMPLATEA VyDialog::FillTemplate()
{
    BYTE* block = static_cast<BYTE*>(template_);
    // Refilled on every show, so style changes between shows apply; the zeroed rest leaves the
    // menu, class and title arrays empty.
    std::memset(block, 0, templateSize);
    Put32(block, 0, GetStyle());
    Put32(block, 4, GetExtendedStyle());
    // No items: the controls are created later by CreatedInternal, not from the template.
    Put16(block, 8, 0);
    Put16(block, 10, 100);
    Put16(block, 12, 100);
    Put16(block, 14, 100);
    Put16(block, 16, 100);
    return reinterpret_cast<LPCDLGTEMPLATEA>(block);
}

void VyDialog::TakeOwner(VyWindow& owner)
{
    SetParent(&owner);
    SetInstance(owner.GetInstance());
    // A dialog is a top-level window and takes no control id.
    SetId(0);
}

void VyDialog::ForgetWindow()
{
    // A null handle means nothing was registered or it was already forgotten, so calling this
    // twice does no harm.
    HWND handle = GetHandle();
    if (handle) {
        UnregisterObject(handle, this);
        UnregisterForm(handle, this);
        SetHandle(nullptr);
    }
}

int VyDialog::ShowDialog(VyWindow& owner)
{
    TakeOwner(owner);
    LPCDLGTEMPLATEA dialogTemplate = FillTemplate();
    INT_PTR result = 0;
    DWORD error = 0;
    try {
        result = VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, owner.GetHandle(), [&] {
            INT_PTR returned = ::DialogBoxIndirectParamA(GetInstance(), dialogTemplate, owner.GetHandle(),
                                                          &VyDialog::DialogProcedure, reinterpret_cast<LPARAM>(this));
            // Read right after the call, before any later call can overwrite the last error.
            error = ::GetLastError();
            return returned;
        });
    } catch (...) {
        // A handler failed inside the dialog: the dialog has ended, its entries go with it.
        ForgetWindow();
        throw;
    }
    // -1 is the failure value of DialogBoxIndirectParam; any other value is what EndDialog passed.
    if (result == -1) {
        ForgetWindow();
        throw VyWindowsSystemCallException("::DialogBoxIndirectParam", error, "vy_dialog", 106);
    }
    ForgetWindow();
    return static_cast<int>(result);
}

void VyDialog::EndDialog(int result)
{
    HWND handle = GetHandle();
    // result_ is stored only after EndDialog succeeds.
    if (!Call([&] { return ::EndDialog(handle, result); })) {
        Raise("::EndDialog", 120);
    }
    result_ = result;
}

bool VyDialog::CreatedInternal()
{
    VyPanel::CreatedInternal();
    RegisterForm(GetHandle(), this);
    // Closing by the caption's button ends the dialog with 0; no quit handler: ending a dialog
    // never ends the program's loop.
    RegisterWMClose(
        [this] {
            EndDialog(0);
            return WMResult::Handled(0);
        },
        false);
    // Created is the hook a derived dialog can fail; DialogProcedure then destroys the window and
    // returns FALSE.
    if (!Created()) {
        return false;
    }
    FitControlsToTexts();
    RegisterKeyboardCommands();
    return true;
}

void VyDialog::FitControlsToTexts()
{
    const HWND handle = GetHandle();
    // The blank to the right of the children is kept as the margin the fitted layout must leave.
    const int margin = std::max(0, GetClientWidth() - VyTextFit::GetChildrenRight(handle));
    const int startWidth = GetWidth();
    const int widest = ::GetSystemMetrics(SM_CXMAXIMIZED);
    // A layout that shares the width out among its controls gives a control only part of what
    // the dialog grows by: the rounds come closer by that share each time.
    for (int round = 0; round < 16; ++round) {
        // If FitChildren gives 300, the margin is 10 and the client is 250 wide, 60 is missing and
        // the dialog widens by 60, capped at the maximized width.
        const int missing = VyTextFit::FitChildren(handle) + margin - GetClientWidth();
        if (missing <= 0 || GetWidth() >= widest) {
            break;
        }
        SetSize(std::min(GetWidth() + missing, widest), GetHeight());
    }
    // Set only after the loop, so the WM_SIZE messages from SetSize inside the loop do not refit a
    // second time.
    fitsTexts_ = true;
    if (GetWidth() > startWidth) {
        // Only a grown dialog gets a minimum width, which WM_GETMINMAXINFO then enforces against
        // the user shrinking it.
        minimumWidth_ = GetWidth();
    }
}

// Enter and Escape, as the dialog manager reports them, after the dialog's own handlers for
// them: Escape is the caption's close button, Enter presses the push button with the focus
// (the manager itself presses only a default button, which a dialog names with DM_SETDEFID).
void VyDialog::RegisterKeyboardCommands()
{
    AddCommandHandler(IDCANCEL, [this](int, HWND) {
        // Goes through the WM_CLOSE handler, so Escape ends the dialog with 0 like the caption's
        // button.
        SendMessage(WM_CLOSE, 0, 0);
        return WMResult::Handled(0);
    });
    AddCommandHandler(IDOK, [this](int, HWND) {
        const HWND focus = ::GetFocus();
        if (!focus || !::IsChild(GetHandle(), focus) || !::IsWindowEnabled(focus)) {
            return WMResult::NotHandled();
        }
        const LRESULT code = ::SendMessageA(focus, WM_GETDLGCODE, 0, 0);
        const int id = ::GetDlgCtrlID(focus);
        // Skips controls that are not push buttons; an IDOK button is left to the manager, since
        // re-sending its command would reach this handler again.
        if (!(code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) || id == IDOK) {
            return WMResult::NotHandled();
        }
        SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(focus));
        return WMResult::Handled(0);
    });
}

INT_PTR CALLBACK VyDialog::DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return VyExceptionBridge::Enter<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            auto* dialog = reinterpret_cast<VyDialog*>(lParam);
            // The handle is set and registered before CreatedInternal, so the messages that
            // creating the controls sends already reach this object.
            dialog->SetHandle(handle);
            Call([&] {
                return ::SendMessageA(handle, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(VyFont::GetDefaultFont().GetHandle()), TRUE);
            });
            RegisterObject(handle, dialog);
            if (!dialog->CreatedInternal()) {
                Call([&] { return ::DestroyWindow(handle); });
                // The window is already destroyed, and this FALSE return is left as it is.
                return FALSE;
            }
        }
        // WM_INITDIALOG is dispatched too, after setup, so the dialog's own handlers see it.
        WMResult result = DispatchByHandle(handle, message, wParam, lParam);
        if (message == WM_SIZE || message == WM_GETMINMAXINFO) {
            // Runs after the dispatch, so refitting follows any resizing a handler did.
            auto* dialog = dynamic_cast<VyDialog*>(FindForm(handle));
            if (dialog && dialog->fitsTexts_ && message == WM_SIZE) {
                VyTextFit::FitChildren(handle);
            }
            if (dialog && dialog->minimumWidth_ > 0 && message == WM_GETMINMAXINFO) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMinTrackSize.x = std::max<LONG>(limits->ptMinTrackSize.x, dialog->minimumWidth_);
            }
        }
        switch (result.kind) {
        case WMResult::Kind::Handled:
            return TRUE;
        case WMResult::Kind::SetMessageResult:
            ::SetWindowLongPtrA(handle, DWLP_MSGRESULT, result.value);
            return TRUE;
        case WMResult::Kind::ReturnValue:
            return result.value;
        default:
            // FALSE lets the dialog manager do its default processing.
            return FALSE;
        }
    });
}

// ---- modeless ----

VyDialogModeless::VyDialogModeless() = default;

VyDialogModeless::~VyDialogModeless() = default;

int VyDialogModeless::ShowDialog(VyWindow& owner)
{
    TakeOwner(owner);
    LPCDLGTEMPLATEA dialogTemplate = FillTemplate();
    DWORD error = 0;
    HWND handle = nullptr;
    try {
        handle = Call([&] {
            HWND created = ::CreateDialogIndirectParamA(GetInstance(), dialogTemplate, owner.GetHandle(),
                                                        &VyDialog::DialogProcedure, reinterpret_cast<LPARAM>(this));
            // Read right after the call, for the same reason as in the modal ShowDialog.
            error = ::GetLastError();
            return created;
        });
    } catch (...) {
        // A handler that threw after WM_INITDIALOG can leave a live window, which is destroyed
        // before unregistering.
        if (GetHandle() && ::IsWindow(GetHandle())) {
            ::DestroyWindow(GetHandle());
        }
        ForgetWindow();
        throw;
    }
    // A dialog destroyed inside WM_INITDIALOG can come back as a handle that names no window.
    if (!handle || !::IsWindow(handle)) {
        ForgetWindow();
        throw VyWindowsSystemCallException("::CreateDialogIndirectParam", error, "vy_dialog", 179);
    }
    // A modeless dialog returns at once; its result is set later, when EndDialog runs.
    return 0;
}

void VyDialogModeless::ShowDialogOnDesktop()
{
    // The desktop serves as the owner, so the dialog has no owning window of the program.
    ShowDialog(GetDesktop());
}

void VyDialogModeless::EndDialog(int result)
{
    HWND handle = GetHandle();
    // A modeless dialog is ended by destroying it, not by ::EndDialog.
    if (!Call([&] { return ::DestroyWindow(handle); })) {
        Raise("::DestroyWindow", 189);
    }
    ForgetWindow();
    SetResult(result);
}
