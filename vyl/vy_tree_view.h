// The common-control tree view and plain values that address its items. The invisible root is
// the item with a null handle; a handle of -1 means no item.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_image_list.h"
#include "vyl/vy_window_utility.h"

#include <commctrl.h>
#include <string>

class VyTreeView;
class VyTreeViewDragImage;

class VyTreeItem {
public:
    struct Rectangle {
        // The control answered non-zero: the item is visible.
        bool visible;
        RECT rectangle;
    };

    class ChildIterator;
    class Children;

    VyTreeItem(VyTreeView* view, HTREEITEM handle) : handle_(handle), view_(view) {}

    static HTREEITEM NoItem() { return reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-1)); }

    HTREEITEM GetHandle() const { return handle_; }
    VyTreeView* GetView() const { return view_; }
    bool IsRoot() const { return handle_ == nullptr; }
    bool IsValid() const { return handle_ != NoItem(); }
    bool IsInvalid() const { return handle_ == NoItem(); }
    // Handles only.
    bool operator==(const VyTreeItem& other) const { return handle_ == other.handle_; }
    bool operator!=(const VyTreeItem& other) const { return handle_ != other.handle_; }

    // The root's parent is no item; a top-level item's parent is the root.
    VyTreeItem GetParent() const;
    VyTreeItem GetFirstChild() const;
    VyTreeItem GetNextSibling() const;
    VyTreeItem GetPrevSibling() const;
    Rectangle GetRectangle() const;
    Rectangle GetTextRectangle() const;
    Children GetChildren() const;

    void GetItem(TVITEMA* item) const;
    void SetItem(TVITEMA* item) const;
    bool IsExpanded() const;
    bool IsExpandedOnce() const;
    bool HasChildren() const;
    std::string GetText() const;
    void SetText(const std::string& text) const;
    void SetImage(int index) const;
    void SetSelectedImage(int index) const;
    void SetImages(int index) const;
    // An item without a state image counts as checked.
    bool IsChecked() const;
    void SetChecked(bool checked) const;

    // An empty text inserts an item without text.
    VyTreeItem InsertChild(HTREEITEM insertAfter, const std::string& text) const;
    VyTreeItem AddFirstChild(const std::string& text) const;
    VyTreeItem AddLastChild(const std::string& text) const;
    VyTreeItem AddSortedChild(const std::string& text) const;
    VyTreeItem InsertChildAfter(const VyTreeItem& sibling, const std::string& text) const;
    VyTreeItem InsertChildBefore(const VyTreeItem& sibling, const std::string& text) const;

    // Moves the whole subtree: a new item is made under the new parent, the children follow in
    // their order, and this item is deleted (its handle becomes -1). Returns the new item.
    VyTreeItem MoveTo(const VyTreeItem& newParent, HTREEITEM insertAfter);
    VyTreeItem MoveToFirst(const VyTreeItem& newParent);
    VyTreeItem MoveToLast(const VyTreeItem& newParent);
    VyTreeItem MoveToSorted(const VyTreeItem& newParent);
    VyTreeItem MoveAfter(const VyTreeItem& newParent, const VyTreeItem& sibling);
    VyTreeItem MoveBefore(const VyTreeItem& newParent, const VyTreeItem& sibling);

    void Delete();
    void SortChildren() const;
    void Expand() const;
    void Collapse() const;
    void Toggle() const;
    void Select() const;
    void SelectDropTarget() const;
    bool IsDropHighlighted() const;
    void EditLabel() const;
    VyTreeViewDragImage CreateDragImage() const;

    // An item counts as its own ancestor; items of two views are never related.
    bool IsAncestorOf(const VyTreeItem& other) const;
    bool IsDescendantOf(const VyTreeItem& other) const;

private:
    HWND GetViewHandle() const;
    HTREEITEM ParentArgument() const { return handle_ ? handle_ : TVI_ROOT; }
    VyTreeItem Navigate(UINT code, const char* failure, uint32_t line) const;
    Rectangle ReadRectangle(BOOL textOnly) const;
    bool HasStateBit(UINT bit, uint32_t line) const;
    void SetImageFields(UINT mask, int index, uint32_t line) const;
    void ExpandWith(UINT code, uint32_t line) const;

    HTREEITEM handle_;
    VyTreeView* view_;
};

// The next sibling is fetched before the current child is used: the current child may be
// deleted or moved while the iteration runs.
class VyTreeItem::ChildIterator {
public:
    ChildIterator(const VyTreeItem& current, const VyTreeItem& next) : current_(current), next_(next) {}
    ChildIterator& operator++();
    const VyTreeItem& operator*() const { return current_; }
    VyTreeItem& operator*() { return current_; }
    bool operator==(const ChildIterator& other) const { return current_ == other.current_; }
    bool operator!=(const ChildIterator& other) const { return current_ != other.current_; }

private:
    VyTreeItem current_;
    VyTreeItem next_;
};

// The direct children of one item. It keeps its own copy of the item, so that a range over the
// children of a temporary item stays sound.
class VyTreeItem::Children {
public:
    explicit Children(const VyTreeItem* parent) : parent_(*parent) {}
    ChildIterator Begin() const;
    ChildIterator End() const;
    ChildIterator begin() const { return Begin(); }
    ChildIterator end() const { return End(); }

private:
    VyTreeItem parent_;
};

inline VyTreeItem::Children VyTreeItem::GetChildren() const
{
    return Children(this);
}

class VyTreeViewDragImage : public VyDragImage {
public:
    // No image list, item -1.
    VyTreeViewDragImage();
    VyTreeViewDragImage(HIMAGELIST list, const VyTreeItem& item) : VyDragImage(list), item_(item) {}
    VyTreeItem GetItem() const { return item_; }

private:
    VyTreeItem item_;
};

class VyTreeView : public BasedOnVyWindow<WS_TABSTOP, WS_EX_CLIENTEDGE, VyWindowClassName::TreeView> {
public:
    VyTreeView() : root_(this, nullptr) {}

    VyTreeItem GetRoot() const { return root_; }
    // -1 when nothing is selected.
    VyTreeItem GetSelected() const;
    VyTreeItem HitTest(int x, int y) const;
    VyTreeItem GetDropHilight() const;
    void SetImageList(const VyImageList& list) const;
    void SetImageListState(const VyImageList& list) const;
    int SetItemHeight(int height) const;
    int GetItemHeight() const;
    bool EndEditLabelNow(bool cancel) const;
    void ClearDropTarget() const;
    void DeleteAllItems() const;

private:
    VyTreeItem ItemOrNone(HTREEITEM handle) const;
    void SetImageListOf(int which, const VyImageList& list, uint32_t line) const;

    VyTreeItem root_;
};

// A tree item whose item data is a pointer to T. The view never owns what the items point to;
// an item that never got data answers null.
template <class T>
class VyTreeItemWith : public VyTreeItem {
public:
    VyTreeItemWith(const VyTreeItem& item) : VyTreeItem(item) {}

    T* GetData() const
    {
        TVITEMA item{};
        item.mask = TVIF_PARAM;
        item.hItem = GetHandle();
        GetItem(&item);
        return reinterpret_cast<T*>(item.lParam);
    }
    void SetData(T* data) const
    {
        TVITEMA item{};
        item.mask = TVIF_PARAM;
        item.hItem = GetHandle();
        item.lParam = reinterpret_cast<LPARAM>(data);
        SetItem(&item);
    }
    VyTreeItemWith AddLastChildWith(const std::string& text, T* data) const
    {
        VyTreeItemWith child(AddLastChild(text));
        child.SetData(data);
        return child;
    }
};
