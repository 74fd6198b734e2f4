/*
 * Sets up the main entry list and ties its rows to entries. Each row's item data is the raw
 * address of an Entry owned elsewhere: AddRow writes it and GetEntryOf reads it back. SetColumns
 * rebuilds every column at once, and MoveItem checks indices before the base list reorders rows.
 */
#include "mainstay/main_list.h"

#include "common_script/icon_list.h"
#include "dialogs/entry.h"

namespace VELKARO {
namespace Mainstay {

bool MainList::CreatedInternal()
{
    SetGridLines(true);
    SetFullRowSelect(true);
    SetHeaderDragDrop(true);
    SetSmallImageList(ApplicationIconList::GetImageList());
    return true;
}

// Column 0 is the first column, and column k (k ≥ 1) carries names[k-1]. Every column starts at
// ColumnWidth.
void MainList::SetColumns(const std::string& firstColumnName, const std::vector<std::string>& names)
{
    DeleteAllColumns();
    VyListViewColumn first = AddColumn();
    first.SetText(firstColumnName);
    first.SetWidth(ColumnWidth);
    for (const std::string& name : names) {
        VyListViewColumn column = AddColumn();
        column.SetText(name);
        column.SetWidth(ColumnWidth);
    }
}

// The item is added first and then given its entry address and icon through its own index.
VyListViewItem MainList::AddRow(Entry* entry)
{
    VyListViewItem row = AddItem();
    LVITEMA item{};
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    item.iItem = row.GetIndex();
    item.lParam = reinterpret_cast<LPARAM>(entry);
    item.iImage = ApplicationIconList::GetImageIndex(RowIcon);
    row.SetItem(&item);
    return row;
}

// With no rows, the first column falls back to ColumnWidth instead of being sized to its content.
void MainList::AutoSizeFirstColumn()
{
    if (GetItemCount() > 0) {
        GetColumn(0).AutoSizeWidth();
    } else {
        GetColumn(0).SetWidth(ColumnWidth);
    }
}

void MainList::MoveItem(VyListViewItem dragged, VyListViewItem target)
{
    const int count = GetItemCount();
    const int from = dragged.GetIndex();
    const int to = target.GetIndex();
    // With 3 rows, moving from 2 to 0 goes ahead, while a target of -1 or from == to leaves the
    // list as it is.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to) {
        return;
    }
    VyListView::MoveItem(from, to);
}

Entry* MainList::GetEntryOf(int row)
{
    return reinterpret_cast<Entry*>(GetItem(row).GetParam());
}

} // namespace Mainstay
} // namespace VELKARO
