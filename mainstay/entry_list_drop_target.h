// The entry list's OLE drop target. Under Wine an OLE drag (the searcher's, for one) reaches
// only windows registered with RegisterDragDrop and never turns into WM_DROPFILES, so the list
// takes the CF_HDROP file list of such a drag itself and hands the paths on.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace VELKARO {
namespace Mainstay {

class EntryListDropTarget : public IDropTarget {
public:
    using DropHandler = std::function<void(std::vector<std::string> paths)>;

    // Registers the target for the window (initialising OLE on this thread for it).
    EntryListDropTarget(HWND window, DropHandler handler);
    // Revokes the registration; the window must still exist.
    ~EntryListDropTarget();
    EntryListDropTarget(const EntryListDropTarget&) = delete;
    EntryListDropTarget& operator=(const EntryListDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    // Copy where the source allows it, else link; never move: the files stay where they are.
    DWORD ChooseEffect(DWORD allowed) const;

    HWND window_;
    DropHandler handler_;
    bool accepting_ = false;
    LONG references_ = 1;
    bool registered_ = false;
};

} // namespace Mainstay
} // namespace VELKARO
