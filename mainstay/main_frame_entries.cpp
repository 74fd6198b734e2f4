// The main window's entry list: adding, showing, sorting, dragging, dropping and deleting rows.
#include "mainstay/main_frame.h"

#include "common/string_table.h"
#include "dialogs/entry.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_string.h"

#include <algorithm>

namespace VELKARO {
namespace Mainstay {

namespace {

namespace MainText = StringTable::Main;

// Handed to every open-file dialog built in this file; with multi-select on, the names of all the
// picked files come back through that one dialog.
const int OpenFileBufferSize = 33280;

} // namespace

// Callers here treat a negative index as "no column group shown": only the first column is listed
// and no script column is called.
int MainFrame::ShownColumnGroup()
{
    return toolBar_.GetColumnGroupCombo().GetSelectedIndex();
}

// The pool owns the entry and the row keeps only its raw address. If the script's entry
// constructor throws, the error is reported and the row stays without text and without the first
// column being resized.
void MainFrame::AddEntry(const std::string& path)
{
    auto entry = std::make_shared<Entry>(path);
    entries_.push_back(entry);
    VyListViewItem row = list_.AddRow(entry.get());
    SquirrelErrorHandling([&] {
        if (squirrelVM_) {
            squirrelVM_->CallEntryConstructorAndPushIt(entry.get());
        }
        std::string text;
        // This inner guard reports a first-column failure on its own: the row then gets an empty
        // text, but the first column is still resized.
        SquirrelErrorHandling([&] { text = GetStringForFirstColumnCellFromEntry(entry.get()); });
        row.SetText(text);
        list_.AutoSizeFirstColumn();
    });
}

void MainFrame::AddEntries(const std::vector<std::string>& paths)
{
    SetForeground();
    for (const std::string& path : paths) {
        AddEntry(path);
        // Runs inside the loop, so every row is redisplayed after each added path. The file dialog
        // instead redisplays once, after all its paths are added.
        DisplayCellIfAutoDisplayCells();
    }
}

// The script's first column wins whenever the machine defines one; otherwise the path is shown.
// Nothing here catches a script error, so callers wrap this call in SquirrelErrorHandling.
std::string MainFrame::GetStringForFirstColumnCellFromEntry(Entry* entry)
{
    if (squirrelVM_ && squirrelVM_->HasFirstColumn()) {
        return squirrelVM_->CallFirstColumnDisplayCell(entry);
    }
    return entry->GetPath();
}

// Rebuilds the headers. The first name comes from the script or the string table. Group column
// names are read only when a machine exists and a group is selected. With no machine, the list has
// the first column alone.
void MainFrame::DisplayColumn()
{
    std::string firstName = MainText::DefaultFirstColumnName.GetString();
    std::vector<std::string> names;
    if (squirrelVM_) {
        if (squirrelVM_->HasFirstColumn()) {
            firstName = squirrelVM_->GetFirstColumnName();
        }
        // Scripts without column groups show the first column alone.
        const int group = ShownColumnGroup();
        if (group >= 0) {
            names = squirrelVM_->GetColumnNamesFromColumnGroupIndex(group);
        }
    }
    list_.SetColumns(firstName, names);
}

// Returns false when auto display is off or when a script call failed. It returns true only after
// a full pass.
bool MainFrame::DisplayCellIfAutoDisplayCells()
{
    if (!IsAutoDisplayCells()) {
        return false;
    }
    return SquirrelErrorHandling([this] { DisplayCell(); });
}

// The column count comes from the headers that DisplayColumn set, so the sub-items follow the
// shown group. A throw from parsing or from a column cell ends the pass at that row, and the
// caller's guard reports it.
void MainFrame::DisplayCell()
{
    const int group = ShownColumnGroup();
    const int columns = list_.GetColumnCount();
    const int rows = list_.GetItemCount();
    for (int index = 0; index < rows; ++index) {
        Entry* entry = list_.GetEntryOf(index);
        VyListViewItem row = list_.GetItem(index);
        if (squirrelVM_) {
            squirrelVM_->CallParseAsBmsDataOnce(entry);
        }
        std::string first;
        SquirrelErrorHandling([&] { first = GetStringForFirstColumnCellFromEntry(entry); });
        row.SetText(first);
        for (int column = 1; column < columns && squirrelVM_ && group >= 0; ++column) {
            row.SetSubItemText(column, squirrelVM_->CallColumnDisplayCell(group, column, entry));
        }
    }
    list_.AutoSizeFirstColumn();
}

// The machine is checked again before every row. Nothing here catches a script error, so the
// caller must guard this call.
void MainFrame::ParseEachBmsOfEntry()
{
    const int rows = list_.GetItemCount();
    for (int index = 0; index < rows && squirrelVM_; ++index) {
        squirrelVM_->CallParseAsBmsDataOnce(list_.GetEntryOf(index));
    }
}

// Rows come back in pool order, so any sort or drag order is lost here, because MoveItem and
// SortItems change only the list. The rows also come back without text until DisplayCell runs.
void MainFrame::DisplayEntriesFromEntryPool()
{
    list_.DeleteAllItems();
    for (const std::shared_ptr<Entry>& entry : entries_) {
        list_.AddRow(entry.get());
    }
}

void MainFrame::SelectColumnGroup(int group)
{
    const VyMenu& menu = mainMenu_.GetColumnGroupMenu();
    if (group >= 0 && group < menu.GetItemCount()) {
        menu.CheckRadioItem(group, 0, -1);
    }
    toolBar_.GetColumnGroupCombo().SetSelectedIndex(group);
    SquirrelErrorHandling([this] { DisplayColumn(); });
    // The column set changed, so every row is rebuilt for it, inside StopRedraw.
    list_.StopRedraw([this] { DisplayEntriesFromEntryPool(); });
    list_.AutoSizeFirstColumn();
    DisplayCellIfAutoDisplayCells();
}

void MainFrame::SortEntries(int group, int column)
{
    // Clicking the same group and column twice sorts descending and resets the key. For example,
    // clicks on (0,2), then (0,2), then (0,2) sort ascending, then descending, then ascending
    // again. Clicking another column in between restarts the cycle as ascending.
    const bool descending = lastSortKey_ == std::make_pair(group, column);
    lastSortKey_ = descending ? std::make_pair(-1, -1) : std::make_pair(group, column);
    std::string method = list_.GetColumn(column).GetText();
    if (descending) {
        method += MainText::StatusBarSortMethodDescending.GetString();
    }
    SetSortMethodText(method);
    // The sign also applies to the 0 that a failed comparison returns, so pairs that failed stay
    // equal in both directions.
    const int sign = descending ? -1 : 1;
    // A failing comparison counts as equal; the first failure is reported once the sort is
    // over, not in a box per comparison inside the list's own sort.
    std::optional<std::string> firstError;
    // A failure inside a comparison must not escape into the list's sort. Any script exception
    // becomes "equal", and only the first message is kept.
    auto guarded = [&](const std::function<int()>& compare) {
        try {
            return compare();
        } catch (const VySquirrel::StoppedException&) {
            // A comparison before took the machine down and is the one reported.
            return 0;
        } catch (const VySquirrel::Exception& exception) {
            if (!firstError) {
                firstError = MakeScriptErrorText(exception);
            }
            return 0;
        }
    };
    std::function<int(Entry*, Entry*)> compare;
    bool hasFirstColumn = false;
    // The first column's sort runs as a whole under the guard: when its own check fails, the
    // rows are not sorted at all.
    if (column == 0 && squirrelVM_ && !SquirrelErrorHandling([&] { hasFirstColumn = squirrelVM_->HasFirstColumn(); })) {
        // The sort label and the toggled sort key are already updated when this early return
        // happens.
        return;
    }
    // Script comparisons need a column of at least 1, a machine and a shown group. Column 0 uses
    // the script only when it defines a first column. Every other case falls back to comparing
    // paths.
    if (column >= 1 && squirrelVM_ && group >= 0) {
        compare = [&, group, column](Entry* a, Entry* b) {
            return guarded([&] { return squirrelVM_->CallColumnCompare(group, column, a, b); });
        };
    } else if (column == 0 && hasFirstColumn) {
        compare = [&](Entry* a, Entry* b) {
            return guarded([&] { return squirrelVM_->CallFirstColumnCompare(a, b); });
        };
    } else {
        compare = [](Entry* a, Entry* b) { return VyString::Compare(a->GetPath(), b->GetPath()); };
    }
    // Each row's lParam is the Entry address that AddRow stored, so it is cast back here.
    list_.SortItems([&](LPARAM a, LPARAM b) {
        return sign * compare(reinterpret_cast<Entry*>(a), reinterpret_cast<Entry*>(b));
    });
    if (firstError) {
        ShowScriptError(*firstError);
    }
    // The comparisons ran outside SquirrelErrorHandling, so its call counter never reached zero
    // for them. This call posts the rebuild if a comparison took the machine down.
    RebuildScriptsWhenBroken();
}

// The address is read before the row goes. The row is deleted before the pool drops the entry, so
// no row is left holding the address of a freed entry. An entry not found in the pool erases
// nothing.
void MainFrame::DeleteEntry(int row)
{
    Entry* entry = list_.GetEntryOf(row);
    list_.GetItem(row).Delete();
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [entry](const std::shared_ptr<Entry>& held) { return held.get() == entry; });
    if (found != entries_.end()) {
        entries_.erase(found);
    }
}

void MainFrame::AddEntriesFromFileDialog()
{
    VyOpenFileDialog dialog(OpenFileBufferSize);
    dialog.SetAllowMultiSelect(true);
    VyFileDialog::Filter charts;
    charts.SetDescription(MainText::AddEntryFileDialogBmsBmeFile.GetString());
    charts.GetPatterns() = {"*.bms", "*.bme"};
    dialog.GetFilters().push_back(charts);
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(MainText::AddEntryFileDialogAllFile.GetString(), "*.*"));
    if (!dialog.ShowDialog(*this)) {
        return;
    }
    for (const std::string& path : dialog.GetFileNames()) {
        AddEntry(path);
    }
    // Redisplays only after all picked files are added, unlike AddEntries.
    DisplayCellIfAutoDisplayCells();
}

// The selection moves to the row that took the deleted one's place, or to the new last row. With 5
// rows, deleting index 4 selects min(4, 3) = 3, and deleting index 1 selects 1.
void MainFrame::DeleteSelectedEntry()
{
    VyListViewItem selected = list_.GetNextSelected(-1);
    if (selected.IsInvalid()) {
        return;
    }
    const int index = selected.GetIndex();
    DeleteEntry(index);
    const int count = list_.GetItemCount();
    if (count > 0) {
        VyListViewItem next = list_.GetItem(std::min(index, count - 1));
        next.SetFocused(true);
        next.SetSelected(true);
    }
}

// With an empty list no question is asked. On OK, the rows are removed before the pool that owns
// their entries is cleared.
void MainFrame::DeleteAllEntries()
{
    if (list_.GetItemCount() == 0) {
        return;
    }
    VyMessageBox question(MB_OKCANCEL, MainText::MBDeleteAllEntryCautionMessage.GetString(),
                          MainText::MBDeleteAllEntryCautionCaption.GetString(), MB_ICONQUESTION);
    if (question.ShowFor(*this) != IDOK) {
        return;
    }
    list_.DeleteAllItems();
    entries_.clear();
}

// ---- notifications of the list ----

VyWindow::WMResult MainFrame::OnListNotify(NMHDR* header)
{
    // Column clicks sort within the currently shown group. Escape is taken only during a row drag;
    // otherwise it passes on to the list.
    switch (header->code) {
    case LVN_ITEMACTIVATE:
        ShowPropertyOfEntry();
        return WMResult::Handled(0);
    case LVN_BEGINDRAG:
        BeginRowDrag(*reinterpret_cast<NMLISTVIEW*>(header));
        return WMResult::Handled(0);
    case LVN_COLUMNCLICK:
        SortEntries(ShownColumnGroup(), reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return WMResult::Handled(0);
    case NM_RCLICK:
        OpenListPopup();
        return WMResult::Handled(0);
    case LVN_KEYDOWN:
        if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_ESCAPE && rowDrag_.IsDragging()) {
            CancelRowDrag();
            return WMResult::Handled(0);
        }
        return WMResult::NotHandled();
    default:
        return WMResult::NotHandled();
    }
}

// The popup remembers the row index, and a processor command later checks that index against the
// row count. Right-clicking empty space keeps the earlier selection, and with no selection at all
// no menu opens.
void MainFrame::OpenListPopup()
{
    const POINT cursor = GetCursorPosition();
    const RECT place = list_.GetRectangle();
    VyListViewItem hit = list_.HitTest(cursor.x - place.left, cursor.y - place.top - 2);
    if (hit.IsValid()) {
        hit.SetSelected(true);
    }
    VyListViewItem selected = list_.GetNextSelected(-1);
    if (selected.IsInvalid()) {
        return;
    }
    listPopup_.SetRow(selected.GetIndex());
    listPopup_.GetMenu().ShowPopup(*this, cursor.x, cursor.y);
}

// ---- row drag ----

void MainFrame::BeginRowDrag(const NMLISTVIEW& view)
{
    // The drag image is given the click point relative to its corner, so the grab point stays
    // under the cursor. The capture makes moves and the release outside the list reach the frame.
    VyListViewItem row = list_.GetItem(view.iItem);
    row.SetSelected(true);
    rowDrag_ = row.CreateDragImage();
    const POINT corner = rowDrag_.GetImagePosition();
    rowDrag_.BeginDrag(0, view.ptAction.x - corner.x, view.ptAction.y - corner.y);
    rowDrag_.DragEnter(list_, view.ptAction.x, view.ptAction.y);
    SetCapture();
}

// x and y are frame client coordinates, shifted into the list's coordinates. A newly hit row takes
// the highlight. Empty space clears it and sets the target to -1. The already highlighted row only
// moves the image. The result is always NotHandled, so other mouse handling still runs.
VyWindow::WMResult MainFrame::OnRowDragMove(int x, int y)
{
    if (!rowDrag_.IsShowing()) {
        return WMResult::NotHandled();
    }
    const RECT place = list_.GetRectangle();
    const POINT corner = ScreenToClient(POINT{place.left, place.top});
    const int a = x - corner.x;
    const int b = y - corner.y;
    VyListViewItem hit = list_.HitTest(a, b);
    auto clearHighlights = [this] {
        // The search restarts from -1 on every turn because each cleared row drops out of it. The
        // loop ends once no highlighted row is left.
        for (VyListViewItem lit = list_.GetNextDropHighlighted(-1); lit.IsValid();
             lit = list_.GetNextDropHighlighted(-1)) {
            lit.SetDropHighlighted(false);
        }
    };
    if (hit.IsValid() && !hit.IsDropHighlighted()) {
        rowDrag_.RunWhileHidden(a, b, [&] {
            clearHighlights();
            hit.SetDropHighlighted(true);
            rowDrag_.SetDropTarget(hit);
            list_.Update();
        });
    } else if (hit.IsInvalid()) {
        rowDrag_.RunWhileHidden(a, b, [&] {
            clearHighlights();
            rowDrag_.SetDropTarget(VyListViewItem(&list_, -1));
            list_.Update();
        });
    } else {
        VyDragImage::DragMove(a, b);
    }
    return WMResult::NotHandled();
}

VyWindow::WMResult MainFrame::OnRowDragDrop()
{
    if (!rowDrag_.IsShowing()) {
        return WMResult::NotHandled();
    }
    rowDrag_.DragLeave();
    rowDrag_.EndDrag();
    // With no highlighted row the target is invalid, and MoveItem then does nothing.
    VyListViewItem target = list_.GetNextDropHighlighted(-1);
    VyListViewItem dragged = rowDrag_.GetItem();
    if (target.IsValid()) {
        target.SetDropHighlighted(false);
    }
    // Released after the drag is over, so that the capture change finds nothing to cancel.
    ReleaseCapture();
    // Only the list order changes; the pool order stays, and DisplayEntriesFromEntryPool later
    // restores it.
    list_.MoveItem(dragged, target);
    list_.Invalidate();
    list_.Update();
    return WMResult::Handled(0);
}

// Undoes each drag step that is still active: the image, the highlights and the capture. It does
// nothing when no drag is in progress.
void MainFrame::CancelRowDrag()
{
    if (!rowDrag_.IsDragging()) {
        return;
    }
    if (rowDrag_.IsShowing()) {
        rowDrag_.DragLeave();
    }
    rowDrag_.EndDrag();
    for (VyListViewItem lit = list_.GetNextDropHighlighted(-1); lit.IsValid(); lit = list_.GetNextDropHighlighted(-1)) {
        lit.SetDropHighlighted(false);
    }
    if (IsCapturing()) {
        ReleaseCapture();
    }
    list_.Invalidate();
}

// ---- drops ----

VyWindow::WMResult MainFrame::OnDropFiles(HDROP drop)
{
    AddEntries(VyForm::TakeDroppedFiles(drop));
    return WMResult::Handled(0);
}

void MainFrame::OnDroppedPaths(std::vector<std::string> paths)
{
    // The drag source waits for the drop to return: the entries are added once it has.
    droppedPaths_.push_back(std::move(paths));
    // Each drop queues its own batch, so several drops that arrive before the message is handled
    // are all kept.
    PostMessage(DroppedPathsMessage, 0, 0);
}

} // namespace Mainstay
} // namespace VELKARO
