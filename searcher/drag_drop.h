// Dragging entries out of the searcher's list: the data object that offers the dragged files
// as CF_HDROP plus the private "VYVC_LIST_ITEM" format, the drop source, and the list's drop
// target, which only takes drags that began in the same list and moves their rows.
#pragma once

#include "vyl/vy_list_view.h"

#include <windows.h>
#include <ole2.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace Searcher {

// The COM identity of one interface: QueryInterface over a table of (interface ID, pointer)
// given at construction, and an atomic reference count that starts at 1.
template <class Interface>
class IUnknownImplement : public Interface {
public:
    struct InterfaceEntry {
        IID id;
        void* pointer;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    explicit IUnknownImplement(std::vector<InterfaceEntry> table) : table_(std::move(table)) {}
    // Only Release deletes.
    virtual ~IUnknownImplement() = default;

private:
    std::atomic<LONG> count_{1};
    std::vector<InterfaceEntry> table_;
};

class ListDropSource : public IUnknownImplement<IDropSource> {
public:
    ListDropSource();

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override;
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override;
};

class ListDataObject : public IUnknownImplement<IDataObject> {
public:
    ListDataObject();

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* format, FORMATETC* canonical) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                                      DWORD* connection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD connection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** enumerator) override;

    // Replaces the file list by these paths (ANSI), offered as CF_HDROP; without paths no
    // CF_HDROP is offered.
    void SetFiles(const std::vector<std::string>& paths);
    // The list indexes of the rows of the current drag, ascending; the begin-drag fills them.
    std::vector<int>& GetItemIndexes() { return itemIndexes_; }
    UINT GetPrivateFormat() const { return privateFormat_; }

private:
    ~ListDataObject() override;
    // The formats offered now, the private one first.
    std::vector<FORMATETC> Formats() const;
    // S_OK when the request names an offered format with its aspect, index and medium.
    HRESULT Check(const FORMATETC* format) const;

    HGLOBAL files_ = nullptr;
    UINT privateFormat_;
    std::vector<int> itemIndexes_;
};

class ListDropTarget : public IUnknownImplement<IDropTarget> {
public:
    // Neither is owned: both belong to the main window and outlive the target's registration.
    ListDropTarget(VyListView& list, VyListViewDragImage& dragImage);

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

    void SetDropCallback(std::function<void()> callback) { dropCallback_ = std::move(callback); }

private:
    VyListView& list_;
    VyListViewDragImage& dragImage_;
    UINT privateFormat_;
    std::function<void()> dropCallback_;
};

// The request for the private format: no device, content, index -1, no medium.
FORMATETC MakePrivateFormatEtc(UINT privateFormat);

// The CF_HDROP block of these paths: the 20-byte header, each path and a NUL, one more NUL,
// and two zero bytes. GMEM_MOVEABLE; the caller owns it. A failed allocation names
// "::GlobalAlloc".
HGLOBAL MakeFileListBlock(const std::vector<std::string>& paths);

// From a row's application value: the path of its entry when the entry is a file, none for a
// folder.
using RowFilePath = std::function<std::optional<std::string>(LPARAM entry)>;
// The file path of the entry that a row's application value points to.
std::optional<std::string> FilePathOfEntry(LPARAM entry);

// The list's LVN_BEGINDRAG: fills the data object from the selected rows (every row's index,
// the files' paths), begins the drag image of the dragged row and runs the drag loop.
void BeginListDrag(VyListView& list, const NMLISTVIEW& notification, ListDataObject& data,
                   ListDropSource& source, VyListViewDragImage& dragImage, const RowFilePath& filePathOf);

// The drop callback: moves the dragged rows before the drop-highlighted row.
void DropIntoList(VyListView& list, ListDataObject& data, VyListViewDragImage& dragImage);

// Moves the row so that it ends up just before the row that was at index to. Nothing happens
// for an index beyond the list (a target of -1 included) or when the row is already there.
void MoveItems(VyListView& list, int from, int to);

} // namespace Searcher
} // namespace VELKARO
