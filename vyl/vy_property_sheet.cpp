/*
 * Builds modal property sheets whose pages are panels: each Page carries a zeroed in-memory dialog
 * template and a PROPSHEETPAGEA record whose lParam points back at the page. ShowDialog copies the
 * records of the pages that agree to be shown, registers the sheet under the current thread's id
 * and runs PropertySheetA. SheetCallback then gives the sheet its window, and each page's
 * DialogProcedure gives the page its window on WM_INITDIALOG. RouteNotification turns the four
 * page notifications into calls on the page's handlers. PageCallback unregisters a page's window
 * on release, so the same page object can be shown again.
 */
#include "vyl/vy_property_sheet.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_font.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_text_fit.h"

#include <cstring>
#include <typeinfo>

using VyExceptionBridge::Call;

namespace {

const SIZE_T TemplateSize = 28;

// The sheet that the showing thread's sheet callback belongs to.
VyLockedMap<DWORD, VyPropertySheet*>& SheetsByThread()
{
    // Allocated on first use and never freed. SheetCallback receives no pointer to its sheet, so
    // ShowDialog files the sheet here under its thread before PropertySheetA runs.
    static auto* map = new VyLockedMap<DWORD, VyPropertySheet*>();
    return *map;
}

void Put16(HGLOBAL block, size_t offset, uint16_t value)
{
    std::memcpy(static_cast<BYTE*>(block) + offset, &value, sizeof(value));
}

void Put32(HGLOBAL block, size_t offset, uint32_t value)
{
    std::memcpy(static_cast<BYTE*>(block) + offset, &value, sizeof(value));
}

} // namespace

// ---- pages ----

VyPropertySheet::Page::Page(const std::string& title)
    : VyPanel(false), record_{}, sheet_(nullptr), title_(title),
      template_(::GlobalAlloc(GMEM_ZEROINIT, TemplateSize))
{
    // The block is zero-filled; only the style and, through SetSize, the two sizes are ever
    // written into it.
    if (!template_) {
        throw std::bad_alloc();
    }
    Put32(template_, 0, WS_DLGFRAME);
    record_.dwSize = sizeof(PROPSHEETPAGEA);
    record_.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_USECALLBACK;
    record_.pResource = static_cast<LPCDLGTEMPLATEA>(template_);
    // The record points into title_, so the title shown is the one held when ShowDialog copies the
    // record.
    record_.pszTitle = title_.c_str();
    record_.pfnDlgProc = &Page::DialogProcedure;
    // ShowDialog copies this record by value, and the copies keep this pointer, so the page must
    // outlive the sheet's run.
    record_.lParam = reinterpret_cast<LPARAM>(this);
    record_.pfnCallback = &Page::PageCallback;
}

VyPropertySheet::Page::~Page()
{
    ::GlobalFree(template_);
}

void VyPropertySheet::Page::Create(const CreateParameter&)
{
    throw VyInvalidOperationException(typeid(*this));
}

// The default builds nothing. A false here makes CreatedInternal fail, and DialogProcedure then
// destroys the page's window.
bool VyPropertySheet::Page::Created()
{
    return true;
}

void VyPropertySheet::Page::SetSize(int cx, int cy)
{
    // Both sizes are cut to 16 bits, so 70000 is stored as 4464 and -1 as 65535.
    Put16(template_, 14, static_cast<uint16_t>(cx));
    Put16(template_, 16, static_cast<uint16_t>(cy));
}

void VyPropertySheet::Page::NotifyChanged() const
{
    // sheet_ is set only by ShowDialog, so this needs a sheet that has been shown.
    sheet_->SendMessage(PSM_CHANGED, reinterpret_cast<WPARAM>(GetHandle()), 0);
}

bool VyPropertySheet::Page::CreatedInternal()
{
    VyPanel::CreatedInternal();
    // The page notifications go to the handlers record; every other one to the panel's table.
    Handler table = GetSingleHandler(WM_NOTIFY);
    // The earlier WM_NOTIFY handler is fetched before it is replaced, so the new one can forward
    // every other notification to it.
    RegisterSingleHandler(
        WM_NOTIFY,
        [this, table](WPARAM wParam, LPARAM lParam) { return RouteNotification(table, wParam, lParam); }, false);
    // Created runs only after the routing is in place.
    if (!Created()) {
        return false;
    }
    // The sheet has taken its size from the page templates already: the page's controls grow
    // within it.
    VyTextFit::FitChildren(GetHandle());
    return true;
}

void VyPropertySheet::Page::SetMessageResult(LRESULT value) const
{
    ::SetWindowLongPtrA(GetHandle(), DWLP_MSGRESULT, value);
}

VyWindow::WMResult VyPropertySheet::Page::RouteNotification(const Handler& tableHandler, WPARAM wParam,
                                                            LPARAM lParam)
{
    switch (reinterpret_cast<NMHDR*>(lParam)->code) {
    case PSN_SETACTIVE:
        if (handlers_.SetActive) {
            handlers_.SetActive();
        }
        return WMResult::Handled(0);
    case PSN_KILLACTIVE:
        // TRUE keeps the page active when its handler refuses to let it be left.
        if (handlers_.KillActive && !handlers_.KillActive()) {
            SetMessageResult(TRUE);
        }
        return WMResult::Handled(0);
    case PSN_APPLY:
        // PSNRET_INVALID keeps the sheet open when a page rejects its values.
        if (handlers_.Apply && !handlers_.Apply()) {
            SetMessageResult(PSNRET_INVALID);
        }
        return WMResult::Handled(0);
    case PSN_RESET:
        if (handlers_.Reset) {
            handlers_.Reset();
        }
        return WMResult::Handled(0);
    default:
        // With no earlier handler, any other notification is left unhandled.
        return tableHandler ? tableHandler(wParam, lParam) : WMResult::NotHandled();
    }
}

INT_PTR CALLBACK VyPropertySheet::Page::DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    return VyExceptionBridge::Enter<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            // On WM_INITDIALOG, lParam is the sheet's copy of the page record, and that copy's
            // lParam is the page.
            auto* page = reinterpret_cast<Page*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
            page->SetHandle(handle);
            Call([&] {
                return ::SendMessageA(handle, WM_SETFONT,
                                      reinterpret_cast<WPARAM>(VyFont::GetDefaultFont().GetHandle()), TRUE);
            });
            // The page is registered before CreatedInternal so that messages sent while it builds
            // its controls already reach it through DispatchByHandle.
            RegisterObject(handle, page);
            if (!page->CreatedInternal()) {
                Call([&] { return ::DestroyWindow(handle); });
                return FALSE;
            }
        }
        // Handlers answer through the message result, never through the dialog result kinds.
        return DispatchByHandle(handle, message, wParam, lParam).kind == WMResult::Kind::Handled ? TRUE : FALSE;
    });
}

UINT CALLBACK VyPropertySheet::Page::PageCallback(HWND, UINT message, LPPROPSHEETPAGEA record)
{
    return VyExceptionBridge::Enter<UINT>(0, [&]() -> UINT {
        auto* page = reinterpret_cast<Page*>(record->lParam);
        switch (message) {
        case PSPCB_CREATE:
            // An empty Create handler counts as agreement. ShowDialog has already called this
            // handler once for each page it kept.
            return !page->handlers_.Create || page->handlers_.Create() ? 1 : 0;
        case PSPCB_RELEASE:
            if (page->handlers_.Release) {
                page->handlers_.Release();
            }
            // A page that was never visited has no window, so there is nothing to unregister.
            if (HWND handle = page->GetHandle()) {
                UnregisterObject(handle, page);
                // Clearing the handle lets the page object be shown again later.
                page->SetHandle(nullptr);
            }
            return 0;
        default:
            return 0;
        }
    });
}

// ---- the sheet ----

VyPropertySheet::VyPropertySheet(bool showApplyButton) : showApplyButton_(showApplyButton)
{
}

VyPropertySheet::~VyPropertySheet() = default;

void VyPropertySheet::Create(const CreateParameter&)
{
    throw VyInvalidOperationException(typeid(*this));
}

void VyPropertySheet::AddPage(Page& page)
{
    pages_.push_back(&page);
}

bool VyPropertySheet::ShowDialog(VyWindow& owner)
{
    SetParent(&owner);
    SetInstance(owner.GetInstance());
    std::vector<PROPSHEETPAGEA> records;
    records.reserve(pages_.size());
    for (Page* page : pages_) {
        // Pages whose Create handler refuses are left out, so nPages counts only the pages that
        // remain.
        if (page->handlers_.Create && !page->handlers_.Create()) {
            continue;
        }
        page->SetParent(this);
        page->sheet_ = this;
        // The instance is set before the copy is made, since only the copy reaches PropertySheetA.
        page->record_.hInstance = GetInstance();
        records.push_back(page->record_);
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof(PROPSHEETHEADERA);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARDHASFINISH | PSH_USECALLBACK;
    if (!showApplyButton_) {
        header.dwFlags |= PSH_NOAPPLYNOW;
    }
    header.hwndParent = owner.GetHandle();
    header.hInstance = GetInstance();
    header.pszCaption = "";
    header.nPages = static_cast<UINT>(records.size());
    header.nStartPage = 0;
    header.ppsp = records.data();
    header.pfnCallback = &VyPropertySheet::SheetCallback;

    DWORD thread = ::GetCurrentThreadId();
    // The sheet must be filed before PropertySheetA runs, because SheetCallback looks it up during
    // the call.
    SheetsByThread().Assign(thread, this);
    INT_PTR result = 0;
    DWORD error = 0;
    try {
        result = VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, owner.GetHandle(), [&] {
            INT_PTR returned = ::PropertySheetA(&header);
            // The error is read right away, before later calls can overwrite it.
            error = ::GetLastError();
            return returned;
        });
    } catch (...) {
        // On an exception the thread entry and the form entry are dropped as well, so a later
        // ShowDialog on this thread starts clean.
        SheetsByThread().Erase(thread);
        UnregisterForm(GetHandle(), this);
        throw;
    }
    SheetsByThread().Erase(thread);
    // The sheet's window is gone: its form-map entry goes with it, the handle stays known.
    UnregisterForm(GetHandle(), this);
    // -1 means PropertySheetA failed; the error saved at 334 is what gets reported.
    if (result == -1) {
        throw VyWindowsSystemCallException("::PropertySheet", error, "vy_property_sheet", __LINE__);
    }
    return result == ID_PSRESTARTWINDOWS || result == ID_PSREBOOTSYSTEM;
}

int CALLBACK VyPropertySheet::SheetCallback(HWND handle, UINT message, LPARAM)
{
    return VyExceptionBridge::Enter<int>(0, [&] {
        if (message != PSCB_INITIALIZED) {
            return 0;
        }
        // A null result means no ShowDialog is running on this thread.
        VyPropertySheet* sheet = SheetsByThread().Find(::GetCurrentThreadId());
        if (!sheet) {
            throw VyInternalException("vy_property_sheet", __LINE__);
        }
        sheet->SetHandle(handle);
        // No help button in the caption.
        sheet->SetWindowLongPtrA(GWL_EXSTYLE, sheet->GetWindowLongPtrA(GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
        if (!sheet->CreatedInternal()) {
            // A failed CreatedInternal takes the sheet's window down and ends the dialog.
            Call([&] { return ::DestroyWindow(handle); });
        }
        return 0;
    });
}
