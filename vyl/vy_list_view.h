// The common-control list view, with plain values that address its columns and items by index
// and the drag image of an item dragged inside the list.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_image_list.h"
#include "vyl/vy_window_utility.h"

#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>

class VyListView;

// A column by index; -1 means none. It does not follow the column when indices shift.
class VyListViewColumn {
public:
    VyListViewColumn(VyListView* view, int index) : view_(view), index_(index) {}

    void GetColumn(LVCOLUMNA* column) const;
    void SetColumn(LVCOLUMNA* column) const;
    int GetIndex() const { return index_; }
    bool IsValid() const { return index_ != -1; }
    bool IsInvalid() const { return index_ == -1; }
    int GetFormat() const;
    void SetFormat(int format) const;
    // A width of 0 counts as failure.
    int GetWidth() const;
    // Only the low 16 bits travel, so -1 and -2 arrive as the control's auto-size codes.
    void SetWidth(int width) const;
    void AutoSizeWidth() const;
    void AutoSizeWidthToHeader() const;
    std::string GetText() const;
    void SetText(const std::string& text) const;
    void Delete() const;

private:
    VyListView* view_;
    int index_;
};

// An item by index; -1 means none (the result of a miss).
class VyListViewItem {
public:
    VyListViewItem(VyListView* view, int index) : view_(view), index_(index) {}

    VyListView* GetView() const { return view_; }
    void GetItem(LVITEMA* item) const;
    void SetItem(LVITEMA* item) const;
    // This item's fields that the mask names.
    LVITEMA GetFields(UINT mask) const;
    int GetIndex() const { return index_; }
    bool IsValid() const { return index_ != -1; }
    bool IsInvalid() const { return index_ == -1; }
    // An item without a state image counts as checked: only image 1 is the unchecked box.
    bool IsChecked() const;
    void SetChecked(bool checked) const;
    bool IsFocused() const;
    void SetFocused(bool focused) const;
    bool IsSelected() const;
    void SetSelected(bool selected) const;
    bool IsDropHighlighted() const;
    void SetDropHighlighted(bool highlighted) const;
    void SetSelectionMark() const;
    std::string GetText() const;
    void SetText(const std::string& text) const;
    std::string GetSubItemText(int subItem) const;
    void SetSubItemText(int subItem, const std::string& text) const;
    int GetImage() const;
    void SetImage(int image) const;
    // The caller's value kept with the item (its lParam).
    LPARAM GetParam() const;
    void EditLabel() const;
    void Delete() const;
    class VyListViewDragImage CreateDragImage() const;

private:
    UINT GetState(UINT mask) const;
    void SetState(UINT state, UINT mask) const;

    VyListView* view_;
    int index_;
};

class VyListViewDragImage : public VyDragImage {
public:
    // No image list, item -1, position (0, 0), no drop target.
    VyListViewDragImage();
    VyListViewDragImage(HIMAGELIST list, VyListViewItem item, POINT imagePosition);

    VyListViewItem GetItem() const { return item_; }
    // The image's upper-left corner in view coordinates.
    POINT GetImagePosition() const { return imagePosition_; }
    void SetDropTarget(VyListViewItem item) { dropTarget_ = item; }
    VyListViewItem GetDropTarget() const { return dropTarget_; }
    // Takes the highlight off the remembered target, which stays remembered.
    void ClearDropHighlight() const;

private:
    VyListViewItem item_;
    POINT imagePosition_;
    VyListViewItem dropTarget_;
};

// The control never destroys its image lists: they belong to the caller's holders.
class VyListView
    : public BasedOnVyWindow<WS_TABSTOP | LVS_SHAREIMAGELISTS, WS_EX_CLIENTEDGE, VyWindowClassName::ListView> {
public:
    struct HeaderHitTestResult {
        enum Kind : int {
            Outside = 0,
            Nowhere = 1,
            OnHeader = 2,
            OnDivider = 3,
            OnDividerOpen = 4,
        };
        int kind;
        VyListViewColumn column;
    };

    using Comparison = std::function<int(LPARAM, LPARAM)>;

    VyListView() = default;

    int GetColumnCount() const;
    VyListViewColumn AddColumn();
    VyListViewColumn InsertColumn(int index);
    VyListViewColumn GetColumn(int index) { return VyListViewColumn(this, index); }
    void DeleteAllColumns();

    int GetItemCount() const;
    VyListViewItem AddItem();
    VyListViewItem InsertItem(int index);
    VyListViewItem GetItem(int index) { return VyListViewItem(this, index); }
    // Puts row from before row to (both valid rows) with its texts, image and value; the row
    // is a new one, so its states start clear.
    void MoveItem(int from, int to);
    void DeleteAllItems();
    int GetSelectedCount() const;
    std::vector<int> GetSelectedIndices() const;
    std::vector<VyListViewItem> GetSelectedItems();
    std::vector<int> GetFocusedIndices() const;
    std::vector<VyListViewItem> GetFocusedItems();
    std::vector<int> GetCheckedIndices() const;
    std::vector<VyListViewItem> GetCheckedItems();
    // start -1 searches from the first item.
    VyListViewItem GetNextSelected(int start);
    VyListViewItem GetNextDropHighlighted(int start);
    // Client coordinates; index -1 on empty space.
    VyListViewItem HitTest(int x, int y);
    // Header client coordinates.
    HeaderHitTestResult HeaderHitTest(int x, int y);
    void EnsureVisible(int index) const;
    void Arrange(int code) const;
    void RunWithoutRedraw(const std::function<void()>& function) const;

    // The comparison gets the two items' lParam values; negative puts the first one first.
    void SortItems(Comparison comparison);
    // The items' lParam values seen as T; descending reverses the comparison's order.
    template <class T>
    void Sort(std::function<int(T, T)> comparison, bool ascending)
    {
        int sign = ascending ? 1 : -1;
        SortItems([comparison, sign](LPARAM first, LPARAM second) {
            return comparison(reinterpret_cast<T>(first), reinterpret_cast<T>(second)) * sign;
        });
    }

    // Not owned.
    VyImageList GetSmallImageList() const;
    VyImageList GetLargeImageList() const;
    void SetSmallImageList(const VyImageList& list) const;
    void SetLargeImageList(const VyImageList& list) const;

    bool HasStyle(DWORD flag) const;
    void SetStyle(DWORD flag, bool on) const;
    bool HasExtendedStyle(DWORD flag) const;
    void SetExtendedStyle(DWORD flag, bool on) const;
    int GetViewMode() const;
    void SetViewMode(int mode) const;
    bool IsCheckBoxes() const { return HasExtendedStyle(LVS_EX_CHECKBOXES); }
    void SetCheckBoxes(bool on) const { SetExtendedStyle(LVS_EX_CHECKBOXES, on); }
    bool IsGridLines() const { return HasExtendedStyle(LVS_EX_GRIDLINES); }
    void SetGridLines(bool on) const { SetExtendedStyle(LVS_EX_GRIDLINES, on); }
    bool IsFullRowSelect() const { return HasExtendedStyle(LVS_EX_FULLROWSELECT); }
    void SetFullRowSelect(bool on) const { SetExtendedStyle(LVS_EX_FULLROWSELECT, on); }
    bool IsHeaderDragDrop() const { return HasExtendedStyle(LVS_EX_HEADERDRAGDROP); }
    void SetHeaderDragDrop(bool on) const { SetExtendedStyle(LVS_EX_HEADERDRAGDROP, on); }
    bool IsEditLabels() const { return HasStyle(LVS_EDITLABELS); }
    void SetEditLabels(bool on) const { SetStyle(LVS_EDITLABELS, on); }
    bool IsSortAscending() const { return HasStyle(LVS_SORTASCENDING); }
    void SetSortAscending(bool on) const { SetStyle(LVS_SORTASCENDING, on); }
    bool IsSortDescending() const { return HasStyle(LVS_SORTDESCENDING); }
    void SetSortDescending(bool on) const { SetStyle(LVS_SORTDESCENDING, on); }
    bool IsScrollable() const { return !HasStyle(LVS_NOSCROLL); }
    void SetScrollable(bool on) const { SetStyle(LVS_NOSCROLL, !on); }
    bool IsMultipleSelection() const { return !HasStyle(LVS_SINGLESEL); }
    void SetMultipleSelection(bool on) const { SetStyle(LVS_SINGLESEL, !on); }
    bool IsHideSelection() const { return !HasStyle(LVS_SHOWSELALWAYS); }
    void SetHideSelection(bool on) const { SetStyle(LVS_SHOWSELALWAYS, !on); }

private:
    static int CALLBACK CompareThroughFunction(LPARAM first, LPARAM second, LPARAM function);
    VyListViewColumn InsertColumnAt(int index, uint32_t line);
    VyListViewItem InsertItemAt(int index, uint32_t line);
    std::vector<int> CollectIndices(UINT mask) const;
    std::vector<VyListViewItem> ItemsOf(const std::vector<int>& indices);
    HWND GetHeader() const;
    VyImageList GetImageList(int which, uint32_t line) const;
    void SetImageList(int which, const VyImageList& list, uint32_t line) const;
};
