/*
 * Implements the entry list's IDropTarget for file-list drags. The constructor initialises OLE and
 * registers the window, undoing the initialisation when registration fails. The destructor revokes
 * and uninitialises only after a successful registration. DragEnter decides once per drag whether
 * the data offers a CF_HDROP list, keeping the answer in accepting_. DragOver and Drop derive
 * their effect from that through ChooseEffect, and Drop reads the paths and passes them to the
 * handler, with E_UNEXPECTED as the exception bridge's fallback result.
 */
#include "mainstay/entry_list_drop_target.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_form.h"

#include <shellapi.h>

namespace VELKARO {
namespace Mainstay {

namespace {

FORMATETC FileListFormat()
{
    // A file-list handle in global memory, for the whole content (-1 asks for every index).
    return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

} // namespace

EntryListDropTarget::EntryListDropTarget(HWND window, DropHandler handler)
    : window_(window), handler_(std::move(handler))
{
    const HRESULT initialized = ::OleInitialize(nullptr);
    if (FAILED(initialized)) {
        throw VyWindowsSystemCallException("::OleInitialize", static_cast<DWORD>(initialized),
                                           "mainstay\\entry_list_drop_target", __LINE__);
    }
    const HRESULT result = ::RegisterDragDrop(window_, this);
    if (FAILED(result)) {
        ::OleUninitialize();
        throw VyWindowsSystemCallException("::RegisterDragDrop", static_cast<DWORD>(result),
                                           "mainstay\\entry_list_drop_target", __LINE__);
    }
    registered_ = true;
}

EntryListDropTarget::~EntryListDropTarget()
{
    if (registered_) {
        ::RevokeDragDrop(window_);
        ::OleUninitialize();
    }
}

HRESULT STDMETHODCALLTYPE EntryListDropTarget::QueryInterface(REFIID riid, void** object)
{
    if (!object) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The object lives as long as its owner; the count only keeps COM's bookkeeping honest.
ULONG STDMETHODCALLTYPE EntryListDropTarget::AddRef()
{
    // The count starts at 1 and Release never deletes, so it can reach 0 without anything being
    // freed.
    return static_cast<ULONG>(::InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE EntryListDropTarget::Release()
{
    return static_cast<ULONG>(::InterlockedDecrement(&references_));
}

DWORD EntryListDropTarget::ChooseEffect(DWORD allowed) const
{
    if (!accepting_) {
        return DROPEFFECT_NONE;
    }
    if (allowed & DROPEFFECT_COPY) {
        return DROPEFFECT_COPY;
    }
    // Example: a source allowing move and link gets link; one allowing only move gets
    // DROPEFFECT_NONE.
    return allowed & DROPEFFECT_LINK;
}

HRESULT STDMETHODCALLTYPE EntryListDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    FORMATETC format = FileListFormat();
    // A null data object, or one without the format, rejects the whole drag, because DragOver gets
    // no data to check again.
    accepting_ = data && data->QueryGetData(&format) == S_OK;
    *effect = ChooseEffect(*effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EntryListDropTarget::DragOver(DWORD, POINTL, DWORD* effect)
{
    *effect = ChooseEffect(*effect);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EntryListDropTarget::DragLeave()
{
    accepting_ = false;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EntryListDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    return VyExceptionBridge::Enter<HRESULT>(E_UNEXPECTED, [&]() -> HRESULT {
        // Chosen before accepting_ is cleared, since ChooseEffect reads it. After that the drag's
        // state is reset on every path.
        const DWORD chosen = ChooseEffect(*effect);
        accepting_ = false;
        *effect = DROPEFFECT_NONE;
        if (chosen == DROPEFFECT_NONE || !data) {
            return S_OK;
        }
        FORMATETC format = FileListFormat();
        STGMEDIUM medium{};
        if (data->GetData(&format, &medium) != S_OK) {
            return S_OK;
        }
        std::vector<std::string> paths;
        // A medium of another storage type, or one without a handle, yields an empty list, which
        // the handler still receives.
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
            paths = VyForm::ReadDroppedFiles(static_cast<HDROP>(medium.hGlobal));
        }
        ::ReleaseStgMedium(&medium);
        *effect = chosen;
        // The medium is already released and the effect already set before the handler runs.
        handler_(std::move(paths));
        return S_OK;
    });
}

} // namespace Mainstay
} // namespace VELKARO
