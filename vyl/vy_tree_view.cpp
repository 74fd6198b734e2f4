/*
 * Wraps tree view messages in VyTreeItem values, each a view pointer plus an item handle, with
 * null for the invisible root and NoItem() for no item. Queries that may rightly answer null, such
 * as navigation, selection and hit tests, go through SendCheckingLastError. Most setting,
 * inserting, deleting and expanding messages treat a zero answer as failure and raise with the
 * macro name and line. MoveTo rebuilds a subtree under a new parent. It copies the item's fields
 * into a fresh insert, moves each child the same way, then deletes the original. ChildIterator
 * prefetches the next sibling, so that loop survives the moves.
 */
#include "vyl/vy_tree_view.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_windows_error.h"

#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

// Character capacity for GetText and MoveTo; longer texts are cut to 16383 characters.
const int TextBufferSize = 16384;
// State image 1 (the index shifted left 12 bits into TVIS_STATEIMAGEMASK) stands for unchecked,
// and state image 2 for checked.
const UINT UncheckedImage = 0x1000;
const UINT CheckedImage = 0x2000;

// Reports the thread's last error under the given macro name. It never returns.
[[noreturn]] void Raise(const char* macroName, uint32_t line)
{
    VyUtility::RaiseLastError(macroName, "vy_tree_view", line);
}

LRESULT Send(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    return VyExceptionBridge::Call([&] { return ::SendMessageA(view, message, wParam, lParam); });
}

// A message whose failure only the thread's last error shows.
LRESULT SendCheckingLastError(HWND view, UINT message, WPARAM wParam, LPARAM lParam, const char* failure,
                              uint32_t line)
{
    LRESULT result = 0;
    VyUtility::CallCheckingLastError([&] { result = Send(view, message, wParam, lParam); },
                                     [&] { Raise(failure, line); });
    return result;
}

template <class Record>
LPARAM Address(Record& record)
{
    return reinterpret_cast<LPARAM>(&record);
}

} // namespace

// ---- children ----

VyTreeItem::ChildIterator& VyTreeItem::ChildIterator::operator++()
{
    // Steps to the sibling fetched earlier. A new next is fetched only while current_ is valid, so
    // past the end both stay NoItem and the iterator equals End().
    current_ = next_;
    if (current_.IsValid()) {
        next_ = current_.GetNextSibling();
    }
    return *this;
}

VyTreeItem::ChildIterator VyTreeItem::Children::Begin() const
{
    // For a parent without children, first is NoItem, so next is NoItem too and Begin() equals
    // End().
    VyTreeItem first = parent_.GetFirstChild();
    VyTreeItem next = first.IsValid() ? first.GetNextSibling() : VyTreeItem(parent_.GetView(), NoItem());
    return ChildIterator(first, next);
}

VyTreeItem::ChildIterator VyTreeItem::Children::End() const
{
    // Iterators compare current_ only, so this matches any iterator that has run off the last
    // child.
    VyTreeItem none(parent_.GetView(), NoItem());
    return ChildIterator(none, none);
}

// ---- navigation ----

HWND VyTreeItem::GetViewHandle() const
{
    return view_->GetHandle();
}

VyTreeItem VyTreeItem::Navigate(UINT code, const char* failure, uint32_t line) const
{
    // A null answer, meaning no such item, becomes NoItem.
    auto found = reinterpret_cast<HTREEITEM>(SendCheckingLastError(
        GetViewHandle(), TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(handle_), failure, line));
    return VyTreeItem(view_, found ? found : NoItem());
}

VyTreeItem VyTreeItem::GetParent() const
{
    // The root has no parent. Below, the null answer is kept as is rather than mapped to NoItem.
    if (IsRoot()) {
        return VyTreeItem(view_, NoItem());
    }
    // A top-level item answers null: the root.
    return VyTreeItem(view_, reinterpret_cast<HTREEITEM>(SendCheckingLastError(
                                 GetViewHandle(), TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(handle_),
                                 "TreeView_GetParent", __LINE__)));
}

VyTreeItem VyTreeItem::GetFirstChild() const
{
    return Navigate(TVGN_CHILD, "TreeView_GetChild", __LINE__);
}

VyTreeItem VyTreeItem::GetNextSibling() const
{
    return Navigate(TVGN_NEXT, "TreeView_GetNextSibling", __LINE__);
}

VyTreeItem VyTreeItem::GetPrevSibling() const
{
    return Navigate(TVGN_PREVIOUS, "TreeView_GetPrevSibling", __LINE__);
}

VyTreeItem::Rectangle VyTreeItem::ReadRectangle(BOOL textOnly) const
{
    // TVM_GETITEMRECT reads the item handle from the first bytes of the RECT, then overwrites them
    // with the rectangle. The handle must therefore be stored there before the send.
    Rectangle result{};
    *reinterpret_cast<HTREEITEM*>(&result.rectangle) = handle_;
    result.visible = SendCheckingLastError(GetViewHandle(), TVM_GETITEMRECT, textOnly, Address(result.rectangle),
                                           "TreeView_GetItemRect", __LINE__) != 0;
    return result;
}

VyTreeItem::Rectangle VyTreeItem::GetRectangle() const
{
    return ReadRectangle(FALSE);
}

VyTreeItem::Rectangle VyTreeItem::GetTextRectangle() const
{
    return ReadRectangle(TRUE);
}

// ---- item data ----

void VyTreeItem::GetItem(TVITEMA* item) const
{
    // The caller sets mask and hItem. A zero answer raises.
    if (!Send(GetViewHandle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))) {
        Raise("TreeView_GetItem", __LINE__);
    }
}

void VyTreeItem::SetItem(TVITEMA* item) const
{
    if (!Send(GetViewHandle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))) {
        Raise("TreeView_SetItem", __LINE__);
    }
}

bool VyTreeItem::HasStateBit(UINT bit, uint32_t line) const
{
    // stateMask limits which state bits the control reports. state starts at zero, so the tested
    // bit reads as clear unless the control sets it.
    TVITEMA item{};
    item.mask = TVIF_STATE;
    item.hItem = handle_;
    item.stateMask = bit;
    if (!Send(GetViewHandle(), TVM_GETITEMA, 0, Address(item))) {
        Raise("TreeView_GetItem", line);
    }
    return (item.state & bit) != 0;
}

bool VyTreeItem::IsExpanded() const
{
    return HasStateBit(TVIS_EXPANDED, __LINE__);
}

bool VyTreeItem::IsExpandedOnce() const
{
    return HasStateBit(TVIS_EXPANDEDONCE, __LINE__);
}

bool VyTreeItem::HasChildren() const
{
    TVITEMA item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = handle_;
    GetItem(&item);
    // Only exactly 1 counts. 0 and the callback value I_CHILDRENCALLBACK both give false.
    return item.cChildren == 1;
}

std::string VyTreeItem::GetText() const
{
    // The zero fill makes text the control wrote nothing to read as empty.
    std::vector<char> buffer(TextBufferSize, '\0');
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = handle_;
    item.pszText = buffer.data();
    item.cchTextMax = TextBufferSize;
    GetItem(&item);
    // A text longer than the buffer may fill it without a closing NUL.
    return std::string(buffer.data(), ::strnlen(buffer.data(), TextBufferSize - 1));
}

void VyTreeItem::SetText(const std::string& text) const
{
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = handle_;
    item.pszText = const_cast<char*>(text.c_str());
    SetItem(&item);
}

void VyTreeItem::SetImageFields(UINT mask, int index, uint32_t line) const
{
    // Both image fields get index, and the mask decides which ones the control takes. SetImage
    // therefore leaves the selected image as it was.
    TVITEMA item{};
    item.mask = mask;
    item.hItem = handle_;
    item.iImage = index;
    item.iSelectedImage = index;
    if (!Send(GetViewHandle(), TVM_SETITEMA, 0, Address(item))) {
        Raise("TreeView_SetItem", line);
    }
}

void VyTreeItem::SetImage(int index) const
{
    SetImageFields(TVIF_IMAGE, index, __LINE__);
}

void VyTreeItem::SetSelectedImage(int index) const
{
    SetImageFields(TVIF_SELECTEDIMAGE, index, __LINE__);
}

void VyTreeItem::SetImages(int index) const
{
    SetImageFields(TVIF_IMAGE | TVIF_SELECTEDIMAGE, index, __LINE__);
}

bool VyTreeItem::IsChecked() const
{
    // wParam is the item and lParam the mask of state bits wanted.
    auto state = static_cast<UINT>(
        Send(GetViewHandle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(handle_), TVIS_STATEIMAGEMASK));
    // Only state image 1 counts as unchecked. State 0 gives 0 != 0x1000, so true, and state image
    // 2 is true as well.
    return (state & TVIS_STATEIMAGEMASK) != UncheckedImage;
}

void VyTreeItem::SetChecked(bool checked) const
{
    TVITEMA item{};
    item.mask = TVIF_STATE;
    item.hItem = handle_;
    item.stateMask = TVIS_STATEIMAGEMASK;
    item.state = checked ? CheckedImage : UncheckedImage;
    // The answer is not checked here, unlike SetItem.
    Send(GetViewHandle(), TVM_SETITEMA, 0, Address(item));
}

// ---- insertion ----

VyTreeItem VyTreeItem::InsertChild(HTREEITEM insertAfter, const std::string& text) const
{
    // ParentArgument maps the root's null handle to TVI_ROOT. insertAfter is TVI_FIRST, TVI_LAST,
    // TVI_SORT or a child's handle.
    TVINSERTSTRUCTA insert{};
    insert.hParent = ParentArgument();
    insert.hInsertAfter = insertAfter;
    if (!text.empty()) {
        insert.item.mask = TVIF_TEXT;
        insert.item.pszText = const_cast<char*>(text.c_str());
    }
    auto inserted = reinterpret_cast<HTREEITEM>(Send(GetViewHandle(), TVM_INSERTITEMA, 0, Address(insert)));
    if (!inserted) {
        Raise("TreeView_InsertItem", __LINE__);
    }
    return VyTreeItem(view_, inserted);
}

VyTreeItem VyTreeItem::AddFirstChild(const std::string& text) const
{
    return InsertChild(TVI_FIRST, text);
}

VyTreeItem VyTreeItem::AddLastChild(const std::string& text) const
{
    return InsertChild(TVI_LAST, text);
}

VyTreeItem VyTreeItem::AddSortedChild(const std::string& text) const
{
    return InsertChild(TVI_SORT, text);
}

VyTreeItem VyTreeItem::InsertChildAfter(const VyTreeItem& sibling, const std::string& text) const
{
    return InsertChild(sibling.handle_, text);
}

VyTreeItem VyTreeItem::InsertChildBefore(const VyTreeItem& sibling, const std::string& text) const
{
    // The control inserts only after an item, so "before" means after the previous sibling. When
    // the sibling is first, the new item goes first under the sibling's parent.
    VyTreeItem previous = sibling.GetPrevSibling();
    if (previous.IsValid()) {
        return InsertChild(previous.handle_, text);
    }
    return sibling.GetParent().AddFirstChild(text);
}

// ---- moving ----

VyTreeItem VyTreeItem::MoveTo(const VyTreeItem& newParent, HTREEITEM insertAfter)
{
    // An item cannot become its own child. The next check refuses a parent inside this subtree,
    // which IsAncestorOf detects only within the same view.
    if (newParent.handle_ == handle_) {
        throw VyInvalidOperationException(typeid(VyTreeItem));
    }
    if (newParent.GetViewHandle() == GetViewHandle() && IsAncestorOf(newParent)) {
        throw VyInvalidOperationException(typeid(VyTreeItem));
    }
    std::vector<char> buffer(TextBufferSize, '\0');
    TVINSERTSTRUCTA insert{};
    TVITEMA& item = insert.item;
    // Text, images, item data and state are copied. With stateMask 0 no state bits are read, so
    // the new item is inserted with state 0. hItem is ignored by the insertion.
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_SELECTEDIMAGE;
    item.hItem = handle_;
    item.stateMask = 0;
    item.pszText = buffer.data();
    item.cchTextMax = TextBufferSize;
    if (!Send(GetViewHandle(), TVM_GETITEMA, 0, Address(item))) {
        Raise("TreeView_GetItem", __LINE__);
    }
    // The insertion reads the text up to a NUL: a cut text must still end inside the buffer.
    buffer[TextBufferSize - 1] = '\0';
    // A handle given in insertAfter must be a child of newParent.
    insert.hParent = newParent.ParentArgument();
    insert.hInsertAfter = insertAfter;
    auto inserted = reinterpret_cast<HTREEITEM>(Send(newParent.GetViewHandle(), TVM_INSERTITEMA, 0, Address(insert)));
    if (!inserted) {
        Raise("TreeView_InsertItem", __LINE__);
    }
    VyTreeItem moved(newParent.view_, inserted);
    // Each child goes last under the new item, so order is kept. For children A, B, C: moving A
    // deletes it, but B was already fetched, so the result is A, B, C. The iterator's prefetch is
    // what makes this work.
    if (HasChildren()) {
        for (VyTreeItem& child : GetChildren()) {
            child.MoveTo(moved, TVI_LAST);
        }
    }
    // By now every child has moved away, so only this item is deleted.
    if (!Send(GetViewHandle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_DeleteItem", __LINE__);
    }
    // Only this value becomes invalid. Other copies still hold the deleted handle.
    handle_ = NoItem();
    return moved;
}

VyTreeItem VyTreeItem::MoveToFirst(const VyTreeItem& newParent)
{
    return MoveTo(newParent, TVI_FIRST);
}

VyTreeItem VyTreeItem::MoveToLast(const VyTreeItem& newParent)
{
    return MoveTo(newParent, TVI_LAST);
}

VyTreeItem VyTreeItem::MoveToSorted(const VyTreeItem& newParent)
{
    return MoveTo(newParent, TVI_SORT);
}

VyTreeItem VyTreeItem::MoveAfter(const VyTreeItem& newParent, const VyTreeItem& sibling)
{
    return MoveTo(newParent, sibling.handle_);
}

VyTreeItem VyTreeItem::MoveBefore(const VyTreeItem& newParent, const VyTreeItem& sibling)
{
    VyTreeItem previous = sibling.GetPrevSibling();
    // The previous sibling is looked up where the sibling stands now. Without one, the item goes
    // first.
    return MoveTo(newParent, previous.IsValid() ? previous.handle_ : TVI_FIRST);
}

// ---- other operations ----

void VyTreeItem::Delete()
{
    // The control deletes the item together with its subtree. Only this value gets NoItem; copies
    // keep the old handle.
    if (!Send(GetViewHandle(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_DeleteItem", __LINE__);
    }
    handle_ = NoItem();
}

void VyTreeItem::SortChildren() const
{
    // FALSE: only the direct children are sorted, not deeper levels.
    if (!Send(GetViewHandle(), TVM_SORTCHILDREN, FALSE, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_SortChildren", __LINE__);
    }
}

void VyTreeItem::ExpandWith(UINT code, uint32_t line) const
{
    if (!Send(GetViewHandle(), TVM_EXPAND, code, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_Expand", line);
    }
}

void VyTreeItem::Expand() const
{
    ExpandWith(TVE_EXPAND, __LINE__);
}

void VyTreeItem::Collapse() const
{
    ExpandWith(TVE_COLLAPSE, __LINE__);
}

void VyTreeItem::Toggle() const
{
    ExpandWith(TVE_TOGGLE, __LINE__);
}

void VyTreeItem::Select() const
{
    if (!Send(GetViewHandle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_SelectItem", __LINE__);
    }
}

void VyTreeItem::SelectDropTarget() const
{
    if (!Send(GetViewHandle(), TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_SelectDropTarget", __LINE__);
    }
}

bool VyTreeItem::IsDropHighlighted() const
{
    // Compares handles only. A view with no drop target gives NoItem, which no valid item equals.
    return view_->GetDropHilight().handle_ == handle_;
}

void VyTreeItem::EditLabel() const
{
    if (!Send(GetViewHandle(), TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(handle_))) {
        Raise("TreeView_EditLabel", __LINE__);
    }
}

VyTreeViewDragImage VyTreeItem::CreateDragImage() const
{
    auto list = reinterpret_cast<HIMAGELIST>(
        Send(GetViewHandle(), TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(handle_)));
    // A null image list raises.
    if (!list) {
        Raise("TreeView_CreateDragImage", __LINE__);
    }
    return VyTreeViewDragImage(list, *this);
}

bool VyTreeItem::IsAncestorOf(const VyTreeItem& other) const
{
    // Items of two views are never related, whatever their handles.
    if (GetViewHandle() != other.GetViewHandle()) {
        return false;
    }
    // For the root, every other handle except null counts as a descendant. The root against itself
    // therefore gives false.
    if (IsRoot()) {
        return other.handle_ != nullptr;
    }
    // Other itself is tested first, so an item is its own ancestor. For a chain A, B, C,
    // A.IsAncestorOf(C) walks C, B, A and returns true. The walk ends at null, above a top-level
    // item.
    for (HTREEITEM walk = other.handle_; walk;) {
        if (walk == handle_) {
            return true;
        }
        walk = reinterpret_cast<HTREEITEM>(SendCheckingLastError(GetViewHandle(), TVM_GETNEXTITEM, TVGN_PARENT,
                                                                 reinterpret_cast<LPARAM>(walk),
                                                                 "TreeView_GetParent", __LINE__));
    }
    return false;
}

bool VyTreeItem::IsDescendantOf(const VyTreeItem& other) const
{
    return other.IsAncestorOf(*this);
}

// ---- drag image ----

VyTreeViewDragImage::VyTreeViewDragImage() : item_(nullptr, VyTreeItem::NoItem())
{
}

// ---- the view ----

VyTreeItem VyTreeView::ItemOrNone(HTREEITEM handle) const
{
    // Maps a null answer to NoItem. GetSelected with nothing selected thus gives -1, not the root.
    return VyTreeItem(const_cast<VyTreeView*>(this), handle ? handle : VyTreeItem::NoItem());
}

VyTreeItem VyTreeView::GetSelected() const
{
    return ItemOrNone(reinterpret_cast<HTREEITEM>(
        SendCheckingLastError(GetHandle(), TVM_GETNEXTITEM, TVGN_CARET, 0, "TreeView_GetSelection", __LINE__)));
}

VyTreeItem VyTreeView::HitTest(int x, int y) const
{
    TVHITTESTINFO info{};
    info.pt.x = x;
    info.pt.y = y;
    // The answer is the item under the point or null. info.flags is not passed back.
    return ItemOrNone(reinterpret_cast<HTREEITEM>(
        SendCheckingLastError(GetHandle(), TVM_HITTEST, 0, Address(info), "TreeView_HitTest", __LINE__)));
}

VyTreeItem VyTreeView::GetDropHilight() const
{
    return ItemOrNone(reinterpret_cast<HTREEITEM>(SendCheckingLastError(
        GetHandle(), TVM_GETNEXTITEM, TVGN_DROPHILITE, 0, "TreeView_GetDropHilight", __LINE__)));
}

void VyTreeView::SetImageListOf(int which, const VyImageList& list, uint32_t line) const
{
    // The control's own work may leave an error code behind (Wine's does): only a list that was
    // not taken counts as failure.
    HWND view = GetHandle();
    VyUtility::CallCheckingLastError(
        [&] { Send(view, TVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list.GetHandle())); },
        [&] {
            // A failure is confirmed by reading the list back. Only a different list raises.
            if (reinterpret_cast<HIMAGELIST>(Send(view, TVM_GETIMAGELIST, which, 0)) != list.GetHandle()) {
                Raise("TreeView_SetImageList", line);
            }
        });
}

void VyTreeView::SetImageList(const VyImageList& list) const
{
    SetImageListOf(TVSIL_NORMAL, list, __LINE__);
}

void VyTreeView::SetImageListState(const VyImageList& list) const
{
    SetImageListOf(TVSIL_STATE, list, __LINE__);
}

int VyTreeView::SetItemHeight(int height) const
{
    // The answer is the previous height.
    return static_cast<int>(SendMessage(TVM_SETITEMHEIGHT, height, 0));
}

int VyTreeView::GetItemHeight() const
{
    return static_cast<int>(SendMessage(TVM_GETITEMHEIGHT, 0, 0));
}

bool VyTreeView::EndEditLabelNow(bool cancel) const
{
    // cancel true discards the edit instead of saving it.
    return SendMessage(TVM_ENDEDITLABELNOW, cancel ? TRUE : FALSE, 0) != 0;
}

void VyTreeView::ClearDropTarget() const
{
    // A null item removes the drop highlight. A zero answer raises.
    if (!SendMessage(TVM_SELECTITEM, TVGN_DROPHILITE, 0)) {
        Raise("TreeView_SelectDropTarget", __LINE__);
    }
}

void VyTreeView::DeleteAllItems() const
{
    // TVI_ROOT as the item deletes every item in the view.
    if (!SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))) {
        Raise("TreeView_DeleteAllItems", __LINE__);
    }
}
