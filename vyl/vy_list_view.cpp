/*
 * Wraps a Win32 list-view control in calls that raise exceptions. VyListViewColumn and
 * VyListViewItem are light handles holding the view and an index; they send their messages through
 * SendTo, while VyListView sends its own. Most checked failures end in Raise, which reports the
 * macro name and source line. A handle names a position rather than an item, so inserting or
 * deleting shifts what it refers to; MoveItem and DeleteAllColumns allow for this. Text travels
 * through the ANSI messages in buffers of TextBufferSize, and sorting reaches a std::function
 * comparison through the static CompareThroughFunction.
 */
#include "vyl/vy_list_view.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_windows_error.h"

#include <cstring>

namespace {

// Texts read back are cut to 8191 bytes, one byte being kept for the NUL.
const int TextBufferSize = 8192;
// State-image values as the control stores them in bits 12 to 15: 0x1000 is image 1 and 0x2000
// image 2. CollectIndices shifts by 12 to apply the same rule.
const UINT UncheckedImage = 0x1000;
const UINT CheckedImage = 0x2000;

// Never returns: RaiseLastError builds the exception from the last Windows error, tagged with this
// file's name and the given line.
[[noreturn]] void Raise(const char* macroName, uint32_t line)
{
    VyUtility::RaiseLastError(macroName, "vy_list_view", line);
}

LRESULT SendTo(VyListView* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    return view->SendMessage(message, wParam, lParam);
}

// Passes a local record by address. SendMessage finishes before it returns, so the record outlives
// its use.
template <class Record>
LPARAM Address(Record& record)
{
    return reinterpret_cast<LPARAM>(&record);
}

} // namespace

// ---- columns ----

void VyListViewColumn::GetColumn(LVCOLUMNA* column) const
{
    if (!SendTo(view_, LVM_GETCOLUMNA, index_, reinterpret_cast<LPARAM>(column))) {
        Raise("ListView_GetColumn", __LINE__);
    }
}

void VyListViewColumn::SetColumn(LVCOLUMNA* column) const
{
    if (!SendTo(view_, LVM_SETCOLUMNA, index_, reinterpret_cast<LPARAM>(column))) {
        Raise("ListView_SetColumn", __LINE__);
    }
}

int VyListViewColumn::GetFormat() const
{
    LVCOLUMNA column{};
    column.mask = LVCF_FMT;
    GetColumn(&column);
    return column.fmt;
}

void VyListViewColumn::SetFormat(int format) const
{
    LVCOLUMNA column{};
    column.mask = LVCF_FMT;
    column.fmt = format;
    SetColumn(&column);
}

// A width of 0 is taken as failure.
int VyListViewColumn::GetWidth() const
{
    auto width = static_cast<int>(SendTo(view_, LVM_GETCOLUMNWIDTH, index_, 0));
    if (width == 0) {
        Raise("ListView_GetColumnWidth", __LINE__);
    }
    return width;
}

void VyListViewColumn::SetWidth(int width) const
{
    // The width rides in the low word of lParam, cut to 16 bits, so the negative autosize codes
    // pass as their 16-bit patterns.
    if (!SendTo(view_, LVM_SETCOLUMNWIDTH, index_, MAKELPARAM(static_cast<WORD>(width), 0))) {
        Raise("ListView_SetColumnWidth", __LINE__);
    }
}

void VyListViewColumn::AutoSizeWidth() const
{
    SetWidth(LVSCW_AUTOSIZE);
}

void VyListViewColumn::AutoSizeWidthToHeader() const
{
    SetWidth(LVSCW_AUTOSIZE_USEHEADER);
}

std::string VyListViewColumn::GetText() const
{
    std::vector<char> buffer(TextBufferSize, '\0');
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM;
    column.iSubItem = index_;
    column.pszText = buffer.data();
    column.cchTextMax = TextBufferSize;
    GetColumn(&column);
    // A text longer than the buffer may fill it without a closing NUL.
    return std::string(buffer.data(), ::strnlen(buffer.data(), TextBufferSize - 1));
}

// text.c_str() stays valid for the whole synchronous send.
void VyListViewColumn::SetText(const std::string& text) const
{
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM;
    column.iSubItem = index_;
    column.pszText = const_cast<char*>(text.c_str());
    column.cchTextMax = static_cast<int>(text.size());
    SetColumn(&column);
}

// Later columns move down by one, so this handle then names the column that followed.
void VyListViewColumn::Delete() const
{
    if (!SendTo(view_, LVM_DELETECOLUMN, index_, 0)) {
        Raise("ListView_DeleteColumn", __LINE__);
    }
}

// ---- items ----

void VyListViewItem::GetItem(LVITEMA* item) const
{
    if (!SendTo(view_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))) {
        Raise("ListView_GetItem", __LINE__);
    }
}

LVITEMA VyListViewItem::GetFields(UINT mask) const
{
    LVITEMA item{};
    item.mask = mask;
    item.iItem = index_;
    GetItem(&item);
    return item;
}

void VyListViewItem::SetItem(LVITEMA* item) const
{
    if (!SendTo(view_, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))) {
        Raise("ListView_SetItem", __LINE__);
    }
}

// Returns only the bits in mask.
UINT VyListViewItem::GetState(UINT mask) const
{
    return static_cast<UINT>(SendTo(view_, LVM_GETITEMSTATE, index_, mask));
}

// Only the bits in mask change, and the result of LVM_SETITEMSTATE is not checked.
void VyListViewItem::SetState(UINT state, UINT mask) const
{
    LVITEMA item{};
    item.state = state;
    item.stateMask = mask;
    SendTo(view_, LVM_SETITEMSTATE, index_, Address(item));
}

// Any state image other than 1 counts as checked, so an item with state image 0 also reads as
// checked; CollectIndices applies the same rule.
bool VyListViewItem::IsChecked() const
{
    return (GetState(LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) != UncheckedImage;
}

void VyListViewItem::SetChecked(bool checked) const
{
    SetState(checked ? CheckedImage : UncheckedImage, LVIS_STATEIMAGEMASK);
}

bool VyListViewItem::IsFocused() const
{
    return (GetState(LVIS_FOCUSED) & LVIS_FOCUSED) != 0;
}

void VyListViewItem::SetFocused(bool focused) const
{
    SetState(focused ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

bool VyListViewItem::IsSelected() const
{
    return (GetState(LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

void VyListViewItem::SetSelected(bool selected) const
{
    SetState(selected ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

bool VyListViewItem::IsDropHighlighted() const
{
    return (GetState(LVIS_DROPHILITED) & LVIS_DROPHILITED) != 0;
}

void VyListViewItem::SetDropHighlighted(bool highlighted) const
{
    SetState(highlighted ? LVIS_DROPHILITED : 0, LVIS_DROPHILITED);
}

// The index goes in lParam.
void VyListViewItem::SetSelectionMark() const
{
    SendTo(view_, LVM_SETSELECTIONMARK, 0, index_);
}

std::string VyListViewItem::GetText() const
{
    return GetSubItemText(0);
}

void VyListViewItem::SetText(const std::string& text) const
{
    SetSubItemText(0, text);
}

// Reads the subitem's text, subitem 0 being the item's label, through a buffer of TextBufferSize.
// strnlen bounds the length even when no NUL was written.
std::string VyListViewItem::GetSubItemText(int subItem) const
{
    std::vector<char> buffer(TextBufferSize, '\0');
    LVITEMA item{};
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = TextBufferSize;
    SendTo(view_, LVM_GETITEMTEXTA, index_, Address(item));
    // The control may leave its own text pointer instead of filling the buffer.
    const char* text = item.pszText ? item.pszText : buffer.data();
    return std::string(text, ::strnlen(text, TextBufferSize - 1));
}

// Subitem 0 sets the label; the result is not checked.
void VyListViewItem::SetSubItemText(int subItem, const std::string& text) const
{
    LVITEMA item{};
    item.iSubItem = subItem;
    item.pszText = const_cast<char*>(text.c_str());
    SendTo(view_, LVM_SETITEMTEXTA, index_, Address(item));
}

int VyListViewItem::GetImage() const
{
    return GetFields(LVIF_IMAGE).iImage;
}

LPARAM VyListViewItem::GetParam() const
{
    return GetFields(LVIF_PARAM).lParam;
}

void VyListViewItem::SetImage(int image) const
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = index_;
    item.iImage = image;
    SetItem(&item);
}

// A zero result from LVM_EDITLABELA means no edit control was made, and raises.
void VyListViewItem::EditLabel() const
{
    SetFocused(true);
    if (!SendTo(view_, LVM_EDITLABELA, index_, 0)) {
        Raise("ListView_EditLabel", __LINE__);
    }
}

void VyListViewItem::Delete() const
{
    if (!SendTo(view_, LVM_DELETEITEM, index_, 0)) {
        Raise("ListView_DeleteItem", __LINE__);
    }
}

// The control writes the image's upper-left corner into upperLeft, and the drag image keeps it
// together with the item it came from.
VyListViewDragImage VyListViewItem::CreateDragImage() const
{
    POINT upperLeft{};
    auto list = reinterpret_cast<HIMAGELIST>(SendTo(view_, LVM_CREATEDRAGIMAGE, index_, Address(upperLeft)));
    if (!list) {
        Raise("ListView_CreateDragImage", __LINE__);
    }
    return VyListViewDragImage(list, *this, upperLeft);
}

// ---- drag image ----

VyListViewDragImage::VyListViewDragImage()
    : item_(nullptr, -1), imagePosition_{0, 0}, dropTarget_(nullptr, -1)
{
}

// Starts with no drop target, like the default constructor.
VyListViewDragImage::VyListViewDragImage(HIMAGELIST list, VyListViewItem item, POINT imagePosition)
    : VyDragImage(list), item_(item), imagePosition_(imagePosition), dropTarget_(nullptr, -1)
{
}

// Only a drop target that was set has its highlight removed.
void VyListViewDragImage::ClearDropHighlight() const
{
    if (dropTarget_.IsValid()) {
        dropTarget_.SetDropHighlighted(false);
    }
}

// ---- the view ----

HWND VyListView::GetHeader() const
{
    return reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0));
}

// The column count comes from the header control; -1 from HDM_GETITEMCOUNT is its failure value.
int VyListView::GetColumnCount() const
{
    HWND header = GetHeader();
    auto count = static_cast<int>(
        VyExceptionBridge::Call([&] { return ::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0); }));
    if (count == -1) {
        Raise("Header_GetItemCount", __LINE__);
    }
    return count;
}

// line is the public caller's, so a report names the line in AddColumn or InsertColumn. The handle
// uses the index the control returns, which can differ from the one asked for.
VyListViewColumn VyListView::InsertColumnAt(int index, uint32_t line)
{
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM;
    // A writable empty label for the new column; it lives until the send returns.
    char empty[1] = {'\0'};
    column.pszText = empty;
    column.iSubItem = index;
    auto inserted = static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, index, Address(column)));
    if (inserted == -1) {
        Raise("ListView_InsertColumn", line);
    }
    return VyListViewColumn(this, inserted);
}

VyListViewColumn VyListView::AddColumn()
{
    // Using the current count as the index appends after the last column.
    return InsertColumnAt(GetColumnCount(), __LINE__);
}

VyListViewColumn VyListView::InsertColumn(int index)
{
    return InsertColumnAt(index, __LINE__);
}

// Always deletes column 0 and asks again, since each deletion renumbers the rest. A failed count
// raises from GetColumnCount.
void VyListView::DeleteAllColumns()
{
    while (GetColumnCount() != 0) {
        if (!SendMessage(LVM_DELETECOLUMN, 0, 0)) {
            Raise("ListView_DeleteColumn", __LINE__);
        }
    }
}

int VyListView::GetItemCount() const
{
    return static_cast<int>(SendMessage(LVM_GETITEMCOUNT, 0, 0));
}

// Only the position is given: the mask stays 0, so no text, image or param goes in.
VyListViewItem VyListView::InsertItemAt(int index, uint32_t line)
{
    LVITEMA item{};
    item.iItem = index;
    auto inserted = static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, Address(item)));
    if (inserted == -1) {
        Raise("ListView_InsertItem", line);
    }
    return VyListViewItem(this, inserted);
}

VyListViewItem VyListView::AddItem()
{
    return InsertItemAt(GetItemCount(), __LINE__);
}

VyListViewItem VyListView::InsertItem(int index)
{
    return InsertItemAt(index, __LINE__);
}

// Copies the image, the param and every column's text into a new row at to, then deletes the
// original. Selection, focus and check state are not copied. Example: from 5 to 2, the insertion
// pushes the original to 6, which is deleted. From 2 to 5, the original stays at 2 and the copy
// ends at 4 after the deletion.
void VyListView::MoveItem(int from, int to)
{
    VyListViewItem source = GetItem(from);
    LVITEMA item = source.GetFields(LVIF_IMAGE | LVIF_PARAM);
    std::vector<std::string> texts;
    const int columns = GetColumnCount();
    for (int i = 0; i < columns; ++i) {
        texts.push_back(source.GetSubItemText(i));
    }
    VyListViewItem inserted = InsertItem(to);
    // The mask from GetFields still holds LVIF_IMAGE | LVIF_PARAM, so SetItem writes just those
    // two fields.
    item.iItem = inserted.GetIndex();
    item.iSubItem = 0;
    inserted.SetItem(&item);
    for (int i = 0; i < columns; ++i) {
        inserted.SetSubItemText(i, texts[i]);
    }
    GetItem(to < from ? from + 1 : from).Delete();
}

void VyListView::DeleteAllItems()
{
    if (!SendMessage(LVM_DELETEALLITEMS, 0, 0)) {
        Raise("ListView_DeleteAllItems", __LINE__);
    }
}

int VyListView::GetSelectedCount() const
{
    return static_cast<int>(SendMessage(LVM_GETSELECTEDCOUNT, 0, 0));
}

// Asks each item once, so the cost grows with the item count. Example: with the state-image mask,
// a state of 0x2000 shifts to 2 and is kept, while 0x1000 shifts to 1 and is dropped.
std::vector<int> VyListView::CollectIndices(UINT mask) const
{
    std::vector<int> indices;
    int count = GetItemCount();
    for (int index = 0; index < count; ++index) {
        auto state = static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, index, mask)) & mask;
        bool kept = mask == LVIS_STATEIMAGEMASK ? (state >> 12) != 1 : state != 0;
        if (kept) {
            indices.push_back(index);
        }
    }
    return indices;
}

// Builds handles that point back at this view, one per index, in the given order.
std::vector<VyListViewItem> VyListView::ItemsOf(const std::vector<int>& indices)
{
    std::vector<VyListViewItem> items;
    items.reserve(indices.size());
    for (int index : indices) {
        items.emplace_back(this, index);
    }
    return items;
}

std::vector<int> VyListView::GetSelectedIndices() const
{
    return CollectIndices(LVIS_SELECTED);
}

std::vector<VyListViewItem> VyListView::GetSelectedItems()
{
    return ItemsOf(GetSelectedIndices());
}

std::vector<int> VyListView::GetFocusedIndices() const
{
    return CollectIndices(LVIS_FOCUSED);
}

std::vector<VyListViewItem> VyListView::GetFocusedItems()
{
    return ItemsOf(GetFocusedIndices());
}

std::vector<int> VyListView::GetCheckedIndices() const
{
    return CollectIndices(LVIS_STATEIMAGEMASK);
}

std::vector<VyListViewItem> VyListView::GetCheckedItems()
{
    return ItemsOf(GetCheckedIndices());
}

// A start of -1 searches from the first item. The handle's index is -1 when no further item
// matches.
VyListViewItem VyListView::GetNextSelected(int start)
{
    return VyListViewItem(this, static_cast<int>(SendMessage(LVM_GETNEXTITEM, start, LVNI_SELECTED)));
}

VyListViewItem VyListView::GetNextDropHighlighted(int start)
{
    return VyListViewItem(this, static_cast<int>(SendMessage(LVM_GETNEXTITEM, start, LVNI_DROPHILITED)));
}

// x and y are in the view's client coordinates. A point over no item gives a handle with index -1.
VyListViewItem VyListView::HitTest(int x, int y)
{
    LVHITTESTINFO info{};
    info.pt.x = x;
    info.pt.y = y;
    if (static_cast<int>(SendMessage(LVM_HITTEST, 0, Address(info))) == -1) {
        return VyListViewItem(this, -1);
    }
    return VyListViewItem(this, info.iItem);
}

// The flags are tested in order and the first match wins; when none of them is set the kind stays
// Outside. The column handle takes whatever index HDM_HITTEST returned.
VyListView::HeaderHitTestResult VyListView::HeaderHitTest(int x, int y)
{
    HDHITTESTINFO info{};
    info.pt.x = x;
    info.pt.y = y;
    HWND header = GetHeader();
    auto index = static_cast<int>(
        VyExceptionBridge::Call([&] { return ::SendMessageA(header, HDM_HITTEST, 0, Address(info)); }));
    int kind = HeaderHitTestResult::Outside;
    if (info.flags & HHT_NOWHERE) {
        kind = HeaderHitTestResult::Nowhere;
    } else if (info.flags & HHT_ONHEADER) {
        kind = HeaderHitTestResult::OnHeader;
    } else if (info.flags & HHT_ONDIVIDER) {
        kind = HeaderHitTestResult::OnDivider;
    } else if (info.flags & HHT_ONDIVOPEN) {
        kind = HeaderHitTestResult::OnDividerOpen;
    }
    return HeaderHitTestResult{kind, VyListViewColumn(this, index)};
}

void VyListView::EnsureVisible(int index) const
{
    // FALSE asks for the item to become fully visible, not just partly.
    if (!SendMessage(LVM_ENSUREVISIBLE, index, FALSE)) {
        Raise("ListView_EnsureVisible", __LINE__);
    }
}

void VyListView::Arrange(int code) const
{
    if (!SendMessage(LVM_ARRANGE, code, 0)) {
        Raise("ListView_Arrange", __LINE__);
    }
}

void VyListView::RunWithoutRedraw(const std::function<void()>& function) const
{
    SendMessage(WM_SETREDRAW, FALSE, 0);
    function();
    SendMessage(WM_SETREDRAW, TRUE, 0);
}

// LVM_SORTITEMS hands in the two items' lParam values and, as function, the address SortItems
// passed. That address stays valid because the sort finishes before SortItems returns. The lambda
// runs inside VyExceptionBridge::Enter, with 0 as its default result.
int CALLBACK VyListView::CompareThroughFunction(LPARAM first, LPARAM second, LPARAM function)
{
    return VyExceptionBridge::Enter<int>(0, [&] {
        // Once a comparison has failed the order no longer matters: the sort only runs out.
        if (VyExceptionBridge::IsPending()) {
            return 0;
        }
        return (*reinterpret_cast<const Comparison*>(function))(first, second);
    });
}

void VyListView::SortItems(Comparison comparison)
{
    // comparison is taken by value, so the address passed is that of this call's own copy.
    if (!SendMessage(LVM_SORTITEMS, reinterpret_cast<WPARAM>(&comparison),
                     reinterpret_cast<LPARAM>(&VyListView::CompareThroughFunction))) {
        Raise("ListView_SortItems", __LINE__);
    }
}

// A view that has no list of that kind also yields null, and raises.
VyImageList VyListView::GetImageList(int which, uint32_t line) const
{
    auto list = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, which, 0));
    if (!list) {
        Raise("ListView_GetImageList", line);
    }
    return VyImageList(list, false);
}

VyImageList VyListView::GetSmallImageList() const
{
    return GetImageList(LVSIL_SMALL, __LINE__);
}

VyImageList VyListView::GetLargeImageList() const
{
    return GetImageList(LVSIL_NORMAL, __LINE__);
}

// line is the public caller's, so a failure names the line in SetSmallImageList or
// SetLargeImageList.
void VyListView::SetImageList(int which, const VyImageList& list, uint32_t line) const
{
    VyUtility::CallCheckingLastError(
        [&] { SendMessage(LVM_SETIMAGELIST, which, reinterpret_cast<LPARAM>(list.GetHandle())); },
        [line] { Raise("ListView_SetImageList", line); });
}

void VyListView::SetSmallImageList(const VyImageList& list) const
{
    SetImageList(LVSIL_SMALL, list, __LINE__);
}

void VyListView::SetLargeImageList(const VyImageList& list) const
{
    SetImageList(LVSIL_NORMAL, list, __LINE__);
}

// ---- styles ----

bool VyListView::HasStyle(DWORD flag) const
{
    return (static_cast<DWORD>(GetWindowLongPtrA(GWL_STYLE)) & flag) != 0;
}

// Reads the style, changes only the flag bits and writes it back, keeping all other style bits.
void VyListView::SetStyle(DWORD flag, bool on) const
{
    auto style = static_cast<DWORD>(GetWindowLongPtrA(GWL_STYLE));
    SetWindowLongPtrA(GWL_STYLE, on ? (style | flag) : (style & ~flag));
}

bool VyListView::HasExtendedStyle(DWORD flag) const
{
    return (static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)) & flag) != 0;
}

// The same read, change and write, applied to the extended list-view style, which the control
// keeps apart from the window style.
void VyListView::SetExtendedStyle(DWORD flag, bool on) const
{
    auto style = static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, on ? (style | flag) : (style & ~flag));
}

int VyListView::GetViewMode() const
{
    // The view mode is the LVS_TYPEMASK part of the window style.
    return static_cast<int>(static_cast<DWORD>(GetWindowLongPtrA(GWL_STYLE)) & LVS_TYPEMASK);
}

// Bits outside LVS_TYPEMASK are kept and any bits of mode outside it are dropped, so only the view
// type changes.
void VyListView::SetViewMode(int mode) const
{
    auto style = static_cast<DWORD>(GetWindowLongPtrA(GWL_STYLE));
    SetWindowLongPtrA(GWL_STYLE, (style & ~LVS_TYPEMASK) | (static_cast<DWORD>(mode) & LVS_TYPEMASK));
}
