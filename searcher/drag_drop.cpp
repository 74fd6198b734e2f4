/*
 * Drags rows of a list view and drops them back into the same list, with OLE drag and drop.
 * BeginListDrag fills a ListDataObject with the selected rows' indexes and their files' paths,
 * starts the list's drag image and runs the drag loop with a ListDropSource. ListDropTarget
 * accepts data only when it offers the private format and the shared drag image is dragging, moves
 * the image and the drop highlight while the pointer moves, and on Drop calls the callback set on
 * it, such as DropIntoList. DropIntoList reads the row indexes back from the same data object and
 * reorders the rows. The COM classes share IUnknownImplement's reference counting, and each method
 * that can throw runs through the exception bridge.
 */
#include "searcher/drag_drop.h"

#include "searcher/searcher_entry.h"
#include "vyl/vy_drag_drop.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_string.h"

#include <shlobj.h>

#include <cstring>

namespace VELKARO {
namespace Searcher {

namespace {

// Registering the same name gives the same format number each time, so the data object and the
// drop target agree on the format without sharing a value.
const char* const PrivateFormatName = "VYVC_LIST_ITEM";
// The size of a DROPFILES header, which is also the offset at which the path list starts in the
// block.
const size_t FileListHeaderSize = 20;

UINT RegisterPrivateFormat()
{
    return ::RegisterClipboardFormatA(PrivateFormatName);
}

// Every COM method runs through the bridge: OLE's frames must never see an exception.
template <class Body>
HRESULT Guarded(Body&& body)
{
    // A body that throws reaches the OLE caller as E_UNEXPECTED.
    return VyExceptionBridge::Enter<HRESULT>(E_UNEXPECTED, std::forward<Body>(body));
}

// An enumerator over a snapshot of the formats, its own cursor per EnumFormatEtc call.
class FormatEnumerator : public IUnknownImplement<IEnumFORMATETC> {
public:
    // The formats are copied, so a later SetFiles does not change an enumerator that has already
    // been handed out.
    explicit FormatEnumerator(std::vector<FORMATETC> formats)
        : IUnknownImplement({{IID_IUnknown, static_cast<IEnumFORMATETC*>(this)},
                             {IID_IEnumFORMATETC, static_cast<IEnumFORMATETC*>(this)}}),
          formats_(std::move(formats))
    {
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) override
    {
        return Guarded([&]() -> HRESULT {
            // A null fetched pointer is allowed only when exactly one format is asked for.
            if (!formats || (count != 1 && !fetched)) {
                return E_INVALIDARG;
            }
            ULONG given = 0;
            while (given < count && cursor_ < formats_.size()) {
                formats[given++] = formats_[cursor_++];
            }
            if (fetched) {
                *fetched = given;
            }
            // With two formats, the cursor at 1 and a count of 2, one format is copied, fetched
            // becomes 1, and the result is S_FALSE.
            return given == count ? S_OK : S_FALSE;
        });
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        return Guarded([&] {
            cursor_ = 0;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    std::vector<FORMATETC> formats_;
    size_t cursor_ = 0;
};

FORMATETC MakeFormatEtc(CLIPFORMAT format, DWORD medium)
{
    FORMATETC result{};
    result.cfFormat = format;
    result.ptd = nullptr;
    result.dwAspect = DVASPECT_CONTENT;
    result.lindex = -1;
    result.tymed = medium;
    return result;
}

} // namespace

// ---- the reference-counting base ----

template <class Interface>
HRESULT IUnknownImplement<Interface>::QueryInterface(REFIID id, void** object)
{
    return Guarded([&]() -> HRESULT {
        if (!object) {
            return E_POINTER;
        }
        for (const InterfaceEntry& entry : table_) {
            if (IsEqualIID(entry.id, id)) {
                *object = entry.pointer;
                // The pointer goes out with a reference of its own, which the caller releases.
                AddRef();
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    });
}

template <class Interface>
ULONG IUnknownImplement<Interface>::AddRef()
{
    // The count starts at 1, so the creator holds the first reference and gives it away or
    // releases it.
    return static_cast<ULONG>(++count_);
}

template <class Interface>
ULONG IUnknownImplement<Interface>::Release()
{
    // The decremented value is kept in a local, because the members cannot be read once this
    // object is deleted.
    const LONG count = --count_;
    if (count == 0) {
        // A destructor that throws is stopped here rather than passed into COM.
        VyExceptionBridge::Enter<int>(0, [&] {
            delete this;
            return 0;
        });
    }
    return static_cast<ULONG>(count);
}

// The member templates are defined only in this file, so each interface used must be instantiated
// here.
template class IUnknownImplement<IDropSource>;
template class IUnknownImplement<IDataObject>;
template class IUnknownImplement<IDropTarget>;
template class IUnknownImplement<IEnumFORMATETC>;

// ---- drop source ----

ListDropSource::ListDropSource()
    : IUnknownImplement({{IID_IUnknown, static_cast<IDropSource*>(this)},
                         {IID_IDropSource, static_cast<IDropSource*>(this)}})
{
}

HRESULT ListDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    return Guarded([&]() -> HRESULT {
        // Escape cancels the drag, releasing the left button drops, and anything else continues
        // the drag loop.
        if (escapePressed) {
            return DRAGDROP_S_CANCEL;
        }
        if (!(keyState & MK_LBUTTON)) {
            return DRAGDROP_S_DROP;
        }
        return S_OK;
    });
}

HRESULT ListDropSource::GiveFeedback(DWORD)
{
    // OLE shows its standard cursor for each effect.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

// ---- data object ----

ListDataObject::ListDataObject()
    : IUnknownImplement({{IID_IUnknown, static_cast<IDataObject*>(this)},
                         {IID_IDataObject, static_cast<IDataObject*>(this)}}),
      privateFormat_(RegisterPrivateFormat())
{
}

ListDataObject::~ListDataObject()
{
    // The CF_HDROP block belongs to the data object until it is replaced or the object dies.
    if (files_) {
        ::GlobalFree(files_);
    }
}

std::vector<FORMATETC> ListDataObject::Formats() const
{
    // CF_HDROP is listed only while a file list is held, so a drag of folders alone offers just
    // the private format.
    std::vector<FORMATETC> formats{MakePrivateFormatEtc(privateFormat_)};
    if (files_) {
        formats.push_back(MakeFormatEtc(CF_HDROP, TYMED_HGLOBAL));
    }
    return formats;
}

HRESULT ListDataObject::Check(const FORMATETC* format) const
{
    if (!format) {
        return E_INVALIDARG;
    }
    for (const FORMATETC& offered : Formats()) {
        if (offered.cfFormat != format->cfFormat) {
            continue;
        }
        // The format is matched first, so a known format with a wrong aspect gives DV_E_DVASPECT
        // rather than DV_E_FORMATETC.
        if (format->dwAspect != DVASPECT_CONTENT) {
            return DV_E_DVASPECT;
        }
        if (format->lindex != -1) {
            return DV_E_LINDEX;
        }
        // The private format carries nothing: its medium is TYMED_NULL, which no bit asks for.
        const bool mediumFits =
            offered.tymed == TYMED_NULL ? format->tymed == TYMED_NULL : (format->tymed & offered.tymed) != 0;
        // A CF_HDROP request for TYMED_HGLOBAL | TYMED_ISTREAM shares the HGLOBAL bit and fits; a
        // private-format request for TYMED_HGLOBAL gives DV_E_TYMED.
        return mediumFits ? S_OK : DV_E_TYMED;
    }
    return DV_E_FORMATETC;
}

HRESULT ListDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    return Guarded([&]() -> HRESULT {
        if (!medium) {
            return E_INVALIDARG;
        }
        const HRESULT checked = Check(format);
        if (checked != S_OK) {
            return checked;
        }
        *medium = STGMEDIUM{};
        // With no release object, the receiver frees what it gets with ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        if (format->cfFormat == CF_HDROP) {
            // The receiver gets a copy, so files_ stays owned by this object.
            HGLOBAL copy = ::OleDuplicateData(files_, CF_HDROP, 0);
            if (!copy) {
                return E_OUTOFMEMORY;
            }
            medium->tymed = TYMED_HGLOBAL;
            medium->hGlobal = copy;
        } else {
            // The private format hands over nothing; getting it at all is the signal.
            medium->tymed = TYMED_NULL;
        }
        return S_OK;
    });
}

HRESULT ListDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return E_NOTIMPL;
}

HRESULT ListDataObject::QueryGetData(FORMATETC* format)
{
    return Guarded([&] { return Check(format); });
}

HRESULT ListDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*)
{
    return E_NOTIMPL;
}

HRESULT ListDataObject::SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release)
{
    return Guarded([&]() -> HRESULT {
        if (!format || !medium) {
            return E_INVALIDARG;
        }
        // The private format is accepted without storing anything.
        if (format->cfFormat == privateFormat_) {
            return S_OK;
        }
        if (format->cfFormat != CF_HDROP) {
            return E_FAIL;
        }
        if (medium->tymed != TYMED_HGLOBAL) {
            return DV_E_TYMED;
        }
        // The new block is copied before the old one is freed, so a failed copy leaves the
        // previous list in place.
        HGLOBAL copy = ::OleDuplicateData(medium->hGlobal, CF_HDROP, 0);
        if (!copy) {
            return E_OUTOFMEMORY;
        }
        if (files_) {
            ::GlobalFree(files_);
        }
        files_ = copy;
        // The caller's medium is released only on success, so after a failure the caller still
        // owns it and must free it.
        if (release) {
            ::ReleaseStgMedium(medium);
        }
        return S_OK;
    });
}

HRESULT ListDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    return Guarded([&]() -> HRESULT {
        if (!enumerator) {
            return E_INVALIDARG;
        }
        *enumerator = nullptr;
        // Only formats to get are listed; the new enumerator's first reference goes to the caller.
        if (direction != DATADIR_GET) {
            return E_NOTIMPL;
        }
        *enumerator = new FormatEnumerator(Formats());
        return S_OK;
    });
}

HRESULT ListDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return E_NOTIMPL;
}

HRESULT ListDataObject::DUnadvise(DWORD)
{
    return E_NOTIMPL;
}

HRESULT ListDataObject::EnumDAdvise(IEnumSTATDATA**)
{
    return E_NOTIMPL;
}

void ListDataObject::SetFiles(const std::vector<std::string>& paths)
{
    // A list of no paths still reads as one empty name to DragQueryFile, which a receiver
    // would take for a file: a drag of folders alone offers no file list at all.
    if (paths.empty()) {
        if (files_) {
            ::GlobalFree(files_);
            files_ = nullptr;
        }
        return;
    }
    FORMATETC format = MakeFormatEtc(CF_HDROP, TYMED_HGLOBAL);
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    // The block is handed to SetData, which keeps a copy and, because release is TRUE, frees this
    // block on success.
    medium.hGlobal = MakeFileListBlock(paths);
    const HRESULT result = SetData(&format, &medium, TRUE);
    // On failure the block is still this function's, so it is freed before the throw.
    if (result != S_OK) {
        ::GlobalFree(medium.hGlobal);
        throw VyWindowsSystemCallException("::OleDuplicateData", static_cast<uint32_t>(result), "drag_drop",
                                           __LINE__);
    }
}

// ---- drop target ----

ListDropTarget::ListDropTarget(VyListView& list, VyListViewDragImage& dragImage)
    : IUnknownImplement({{IID_IUnknown, static_cast<IDropTarget*>(this)},
                         {IID_IDropTarget, static_cast<IDropTarget*>(this)}}),
      list_(list), dragImage_(dragImage), privateFormat_(RegisterPrivateFormat())
{
}

HRESULT ListDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    return Guarded([&]() -> HRESULT {
        if (!effect) {
            return E_INVALIDARG;
        }
        // A drag that began in this list both offers the private format and has this list's image
        // dragging; anything else is refused.
        FORMATETC format = MakePrivateFormatEtc(privateFormat_);
        // Only the drag image of this list is on while one of its own drags runs.
        if (data && data->QueryGetData(&format) == S_OK && dragImage_.IsDragging()) {
            *effect = DROPEFFECT_MOVE;
            // The drag image is placed in window coordinates, as the offset of the screen point
            // from the list's window rectangle.
            const RECT window = list_.GetRectangle();
            dragImage_.DragEnter(list_, point.x - window.left, point.y - window.top);
        } else {
            *effect = DROPEFFECT_NONE;
        }
        return S_OK;
    });
}

HRESULT ListDropTarget::DragOver(DWORD, POINTL point, DWORD* effect)
{
    return Guarded([&]() -> HRESULT {
        if (!effect) {
            return E_INVALIDARG;
        }
        // The image is showing only after DragEnter accepted the drag, so a refused drag stays at
        // no effect.
        if (!dragImage_.IsShowing()) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        *effect = DROPEFFECT_MOVE;
        // The image lies over the whole window, the rows in the client area inside the border.
        const RECT window = list_.GetRectangle();
        const int x = point.x - window.left;
        const int y = point.y - window.top;
        // The hit test takes client coordinates, while the image takes window coordinates.
        const POINT client = list_.ScreenToClient(POINT{point.x, point.y});
        VyListViewItem hit = list_.HitTest(client.x, client.y);
        // While the pointer stays over the highlighted row, only the image moves.
        if (hit.IsValid() && hit.IsDropHighlighted()) {
            VyDragImage::DragMove(x, y);
        } else {
            // The image is hidden while the highlight changes and the list repaints, so no trace
            // of it is painted into the rows.
            dragImage_.RunWhileHidden(x, y, [&] {
                dragImage_.ClearDropHighlight();
                if (hit.IsValid()) {
                    hit.SetDropHighlighted(true);
                }
                dragImage_.SetDropTarget(hit);
                list_.Update();
            });
        }
        return S_OK;
    });
}

HRESULT ListDropTarget::DragLeave()
{
    return Guarded([&] {
        // DragLeave from OLE hides the image only if it is showing.
        if (dragImage_.IsShowing()) {
            dragImage_.DragLeave();
        }
        return S_OK;
    });
}

HRESULT ListDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    return Guarded([&]() -> HRESULT {
        if (!effect) {
            return E_INVALIDARG;
        }
        // Getting the private format proves the drop came from a list drag; the empty medium is
        // released and nothing else is read from it.
        FORMATETC format = MakePrivateFormatEtc(privateFormat_);
        STGMEDIUM medium{};
        if (!data || FAILED(data->GetData(&format, &medium))) {
            *effect = DROPEFFECT_NONE;
            return E_FAIL;
        }
        ::ReleaseStgMedium(&medium);
        *effect = DROPEFFECT_MOVE;
        // The callback does the moving; without one, the drop is only reported as a move.
        if (dropCallback_) {
            dropCallback_();
        }
        return S_OK;
    });
}

// ---- helpers ----

FORMATETC MakePrivateFormatEtc(UINT privateFormat)
{
    // TYMED_NULL, because the private format carries no data.
    return MakeFormatEtc(static_cast<CLIPFORMAT>(privateFormat), TYMED_NULL);
}

HGLOBAL MakeFileListBlock(const std::vector<std::string>& paths)
{
    const std::string list = VyString::JoinNullSeparatedList(paths);
    // A list that is 6 bytes long gives a block of 20 + 6 + 2 = 28 bytes; the last two bytes stay
    // zero because of GMEM_ZEROINIT.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, FileListHeaderSize + list.size() + 2);
    if (!block) {
        throw VyWindowsSystemCallException("::GlobalAlloc", ::GetLastError(), "drag_drop", __LINE__);
    }
    auto* bytes = static_cast<char*>(::GlobalLock(block));
    // pFiles points just past the header, and fWide FALSE marks the paths as ANSI.
    DROPFILES header{};
    header.pFiles = FileListHeaderSize;
    header.pt = POINT{0, 0};
    header.fNC = FALSE;
    header.fWide = FALSE;
    std::memcpy(bytes, &header, FileListHeaderSize);
    std::memcpy(bytes + FileListHeaderSize, list.data(), list.size());
    ::GlobalUnlock(block);
    return block;
}

std::optional<std::string> FilePathOfEntry(LPARAM value)
{
    // A row's application value is read as an Entry pointer; a null value or an entry that is not
    // a file gives no path.
    const auto* entry = reinterpret_cast<const Entry*>(value);
    if (!entry || !entry->IsFile()) {
        return std::nullopt;
    }
    return entry->GetPath();
}

void BeginListDrag(VyListView& list, const NMLISTVIEW& notification, ListDataObject& data,
                   ListDropSource& source, VyListViewDragImage& dragImage, const RowFilePath& filePathOf)
{
    // The row under the pointer when the drag begins is the one whose drag image is made.
    VyListViewItem dragged = list.GetItem(notification.iItem);
    std::vector<int>& indexes = data.GetItemIndexes();
    indexes.clear();
    std::vector<std::string> paths;
    // Every selected row's index is recorded for the move, but only rows that yield a file path
    // add to the CF_HDROP list.
    for (int row : list.GetSelectedIndices()) {
        if (std::optional<std::string> path = filePathOf(list.GetItem(row).GetParam())) {
            paths.push_back(*path);
        }
        indexes.push_back(row);
    }
    data.SetFiles(paths);

    dragImage = dragged.CreateDragImage();
    const POINT image = dragImage.GetImagePosition();
    // The hotspot is the pointer's offset from the image's corner, so the image keeps its place
    // under the pointer.
    dragImage.BeginDrag(0, notification.ptAction.x - image.x, notification.ptAction.y - image.y);
    // The image is left alone whatever ends the loop, an exception included.
    auto finish = [&] {
        if (dragImage.IsShowing()) {
            dragImage.DragLeave();
        }
        if (dragImage.IsDragging()) {
            dragImage.EndDrag();
        }
        // A drag that left the list for another window keeps no row highlighted.
        dragImage.ClearDropHighlight();
        dragImage.SetDropTarget(VyListViewItem(&list, -1));
    };
    DWORD effect = DROPEFFECT_NONE;
    try {
        VyDragDrop::Run(&data, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    } catch (...) {
        // If cleanup throws while an exception is already leaving, the cleanup error is dropped
        // and the first exception is rethrown.
        try {
            finish();
        } catch (...) {
        }
        throw;
    }
    finish();
}

void DropIntoList(VyListView& list, ListDataObject& data, VyListViewDragImage& dragImage)
{
    // A hidden image means the target did not accept this drag, so no rows move.
    if (!dragImage.IsShowing()) {
        return;
    }
    dragImage.DragLeave();
    dragImage.EndDrag();
    // The first drop-highlighted row, or -1 when no row is highlighted; MoveItems ignores -1.
    int target = list.GetNextDropHighlighted(-1).GetIndex();
    std::vector<int> indexes = data.GetItemIndexes();
    dragImage.ClearDropHighlight();
    // From the last row back, so that the rows still to move keep their indexes but for the
    // one insert before them.
    for (size_t k = indexes.size(); k-- > 0;) {
        // For rows 0 to 5 with indexes {4, 5} and target 1: row 5 moves first, giving 0,5,1,2,3,4,
        // and indexes[0] becomes 5; then that row (the old row 4) moves before the old row 5 at
        // index 1, giving 0,4,5,1,2,3.
        const int from = indexes[k];
        MoveItems(list, from, target);
        for (size_t j = 0; j < k; ++j) {
            if (indexes[j] >= target) {
                ++indexes[j];
            }
        }
        // A row taken from above the target moves it up by one, so target ends on the row just
        // moved and the next row goes in front of it, which keeps the dragged rows in their order.
        if (from < target) {
            --target;
        }
    }
    list.Update();
}

void MoveItems(VyListView& list, int from, int to)
{
    // With the unsigned casts, a negative index turns into a huge value and fails the same bounds
    // test as one past the end.
    const auto count = static_cast<unsigned>(list.GetItemCount());
    if (static_cast<unsigned>(from) >= count || static_cast<unsigned>(to) >= count || to == from ||
        to == from + 1) {
        // A row just before the target is already in place: for from 2 and to 3, nothing moves.
        return;
    }
    list.MoveItem(from, to);
}

} // namespace Searcher
} // namespace VELKARO
