/*
 * Converts several entries one after another, each in its own modal converter dialog, and lists
 * each entry's result and most serious error level. ConvertStart walks the entries while holding
 * batchLock_. Each per-entry dialog releases that lock once created and takes it back on an
 * accepted close. running_, stop_ and current_ are read by AbortCurrent under the same lock. Each
 * entry's log is kept and shown in a separate log dialog on request.
 */
#include "mainstay/multiple_conversion_dialog.h"

#include "common/error_level.h"
#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "dialogs/entry.h"

namespace VELKARO {
namespace Mainstay {

using WMResult = VyWindow::WMResult;
namespace Text = StringTable::Multiple;

// ---- the conversion dialog of the batch ----

MultipleConvertDialog::ConverterDialogCustom::ConverterDialogCustom(const Core::ConvertParameter& parameter,
                                                                    VyCriticalSection* batchLock)
    : ConverterDialog(parameter, true), batchLock_(batchLock)
{
}

MultipleConvertDialog::ConverterDialogCustom::~ConverterDialogCustom() = default;

// The lock count, traced: the batch enters (1), each dialog's Created leaves (0), its accepted
// close enters (1), and ConvertStart finally leaves (0). The WM_CLOSE handler that was there
// before is kept and runs after the enter.
bool MultipleConvertDialog::ConverterDialogCustom::Created()
{
    const bool created = ConverterDialog::Created();
    Handler previous = GetSingleHandler(WM_CLOSE);
    RegisterSingleHandler(
        WM_CLOSE,
        [this, previous](WPARAM wParam, LPARAM lParam) {
            // Taken only by the close that the dialog accepts, so every leave below has its enter.
            if (IsClosable()) {
                batchLock_->Enter();
            }
            return previous(wParam, lParam);
        },
        false);
    // Balances the enter done by ConvertStart or by the previous dialog's close.
    batchLock_->Leave();
    return created;
}

// ---- the batch dialog ----

MultipleConvertDialog::MultipleConvertDialog(VyWindow& owner, const Core::ConvertParameter& commonParameter,
                                             std::vector<Entry*> entries)
    : owner_(owner), commonParameter_(commonParameter), entries_(std::move(entries)), logs_(entries_.size()),
      log_(Text::LogDioalogTitle.GetString()), rowPopup_(VyMenu::CreatePopup(true))
{
    rowPopup_.AppendItem(ShowLogMenuId, Text::MenuShowLog.GetString());
}

MultipleConvertDialog::~MultipleConvertDialog() = default;

bool MultipleConvertDialog::Created()
{
    SetIcon(ApplicationIconList::GetIcon(IconNumber));
    SetText(Text::Title.GetString());
    statusLabel_.CreateWith(CreateParameter(this));
    abortButton_.CreateWith(CreateParameter(this, AbortButtonId));
    resultList_.CreateWith(CreateParameter(this, ResultListId));
    resultList_.SetGridLines(true);
    resultList_.SetFullRowSelect(true);
    RegisterWMSize(
        [this](int, int width, int height) {
            LayOut(width, height);
            return WMResult::Handled(0);
        },
        false);
    RegisterWMSizing(MakeMinimumSizedHandler(200, 200), false);
    SetClientSize(420, 400, false);
    // Opens at the owner's top-left corner, and each converter dialog opens just to its right.
    const RECT ownerPlace = owner_.GetRectangle();
    SetPosition(ownerPlace.left, ownerPlace.top);

    abortButton_.SetText(Text::AbortButton.GetString());
    const std::pair<const StringTable::ID*, int> columns[] = {
        {&Text::ColumnBms, 240}, {&Text::ColumnResult, 80}, {&Text::ColumnMostSeriousError, 80}};
    for (const auto& [title, width] : columns) {
        VyListViewColumn column = resultList_.AddColumn();
        column.SetText(title->GetString());
        column.SetWidth(width);
    }
    // Rows are added in entry order, so a row index equals the index into entries_ and logs_,
    // which ConvertOne and ShowLogOfSelected rely on.
    for (Entry* entry : entries_) {
        VyListViewItem row = resultList_.AddItem();
        row.SetText(entry->GetPath());
        row.SetSubItemText(1, Text::ColumnDefaultTextUnconverted.GetString());
    }

    AddCommandHandler(AbortButtonId, [this](int, HWND) {
        AbortCurrent();
        return WMResult::Handled(0);
    });
    AddCommandHandler(ShowLogMenuId, [this](int, HWND) {
        ShowLogOfSelected();
        return WMResult::Handled(0);
    });
    AddNotifyHandler(ResultListId, [this](NMHDR* header) { return OnListNotify(header); });
    RegisterWMClose([this] { return OnClose(); }, false);

    statusLabel_.Show();
    abortButton_.Show();
    resultList_.Show();
    log_.ShowDialog(*this);
    return true;
}

void MultipleConvertDialog::LayOut(int width, int height)
{
    statusLabel_.SetPositionSize(8, 4, width - 8, 18);
    abortButton_.SetPositionSize(4, 28, width - 8, 24);
    resultList_.SetPositionSize(4, 60, width - 8, height - 64);
    // The centred label keeps its text where the new size puts it.
    statusLabel_.SetText(statusLabel_.GetText());
}

// Conversion stops after the current entry once stop_ is set. On a throw the flag and the lock are
// restored before rethrowing.
void MultipleConvertDialog::ConvertStart()
{
    stop_ = false;
    batchLock_.Enter();
    running_ = true;
    try {
        statusLabel_.SetText(Text::StatusTextConverting.GetString());
        for (size_t index = 0; index < entries_.size() && !stop_; ++index) {
            ConvertOne(index);
        }
        abortButton_.SetEnabled(false);
        statusLabel_.SetText((stop_ ? Text::StatusTextAborted : Text::StatusTextCompleted).GetString());
    } catch (...) {
        running_ = false;
        batchLock_.Leave();
        throw;
    }
    running_ = false;
    batchLock_.Leave();
}

// An entry's own parameter replaces the common one, and the input path is always the entry's.
// current_ points at the stack dialog only while it is shown, and is cleared on a throw too, so
// AbortCurrent never reaches a destroyed dialog.
void MultipleConvertDialog::ConvertOne(size_t index)
{
    const Entry& entry = *entries_[index];
    Core::ConvertParameter parameter =
        entry.HasIndividualParameter() ? *entry.GetIndividualParameter() : commonParameter_;
    parameter.input_file_path = entry.GetPath();
    ConverterDialogCustom dialog(parameter, &batchLock_);
    const RECT place = GetRectangle();
    dialog.SetInitialPosition(place.right + 4, place.top);
    current_ = &dialog;
    try {
        dialog.ShowDialog(owner_);
    } catch (...) {
        current_ = nullptr;
        throw;
    }
    current_ = nullptr;
    logs_[index] = dialog.GetLogText();
    const int result = dialog.GetResult();
    // A conversion the user aborted ends the batch after this entry.
    if (result == ConverterDialog::UserAborted) {
        stop_ = true;
    }
    VyListViewItem row = resultList_.GetItem(static_cast<int>(index));
    row.SetSubItemText(1, ConverterDialog::GetResultName(result));
    const int level = dialog.GetMostSeriousErrorLevel();
    // An error level with no name is shown as its number.
    row.SetSubItemText(2, ErrorLevelMap::GetName(level).value_or(std::to_string(level)));
}

// The request stays with the batch: a conversion that has not begun or has already finished
// takes no abort, and the batch must stop all the same.
void MultipleConvertDialog::AbortCurrent()
{
    batchLock_.Execute([this] {
        if (!running_) {
            return;
        }
        stop_ = true;
        if (current_) {
            current_->Abort();
        }
    });
}

// Entries not yet converted show an empty log. Only the first selected row is used.
void MultipleConvertDialog::ShowLogOfSelected()
{
    const std::vector<int> selected = resultList_.GetSelectedIndices();
    if (selected.empty()) {
        return;
    }
    log_.ClearText();
    log_.AppendText(logs_.at(static_cast<size_t>(selected.front())));
    log_.ShowOnTop();
}

WMResult MultipleConvertDialog::OnListNotify(NMHDR* header)
{
    switch (header->code) {
    // Row drags and column clicks are swallowed, so results keep their entry order.
    case LVN_BEGINDRAG:
    case LVN_COLUMNCLICK:
        return WMResult::Handled(0);
    case LVN_ITEMACTIVATE:
        ShowLogOfSelected();
        return WMResult::Handled(0);
    case NM_RCLICK: {
        const POINT cursor = GetCursorPosition();
        const RECT list = resultList_.GetRectangle();
        VyListViewItem hit = resultList_.HitTest(cursor.x - list.left, cursor.y - list.top);
        if (hit.IsValid()) {
            hit.SetSelected(true);
        }
        if (resultList_.GetSelectedCount() > 0) {
            rowPopup_.ShowPopup(*this, cursor.x, cursor.y);
        }
        return WMResult::Handled(0);
    }
    default:
        return WMResult::NotHandled();
    }
}

// Closing is ignored while a batch runs. Otherwise the owner is shown again before the dialog
// ends.
WMResult MultipleConvertDialog::OnClose()
{
    if (!running_) {
        owner_.Show();
        EndDialog(0);
    }
    return WMResult::Handled(0);
}

} // namespace Mainstay
} // namespace VELKARO
