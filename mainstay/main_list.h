// The converter's entry list: one row per entry, whose item data is the entry's address, the
// first column for the path or the script's first column, then the shown group's columns.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_list_view.h"

#include <string>
#include <vector>

namespace VELKARO {
namespace Mainstay {

class Entry;

class MainList : public VyWindowOverwriteStyle<VyListView, WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL |
                                                                   LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS> {
public:
    static constexpr int ControlId = 3002;
    static constexpr int ColumnWidth = 80;
    // Program icon of every row.
    static constexpr int RowIcon = 2;

    bool CreatedInternal() override;

    void SetColumns(const std::string& firstColumnName, const std::vector<std::string>& names);
    VyListViewItem AddRow(Entry* entry);
    void AutoSizeFirstColumn();
    // Puts the dragged row directly above the target; nothing for an invalid or the same row.
    void MoveItem(VyListViewItem dragged, VyListViewItem target);

    Entry* GetEntryOf(int row);
};

} // namespace Mainstay
} // namespace VELKARO
