// The batch dialog: every entry of the main window's list converted in turn, each in a
// conversion dialog that closes by itself, with one row per entry for its result and most
// serious error, the saved log of each conversion, and an abort that stops the batch.
#pragma once

#include "common_script/output_dialog.h"
#include "core/convert_parameter.h"
#include "dialogs/converter_dialog.h"
#include "vyl/vy_control.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_menu.h"

#include <atomic>
#include <string>
#include <vector>

namespace VELKARO {
namespace Mainstay {

class Entry;

class MultipleConvertDialog : public VyDialogModeless {
public:
    static constexpr int AbortButtonId = 17001;
    static constexpr int ResultListId = 17002;
    static constexpr int ShowLogMenuId = 17003;
    static constexpr int IconNumber = 13;

    using StatusLabel = VyWindowWithStyle<VyLabel, SS_CENTERIMAGE>;
    using ResultList = VyWindowWithStyle<VyListView, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS>;

    // A conversion dialog of the batch: it leaves the batch lock once its window exists and takes
    // it again when it accepts a close, so the lock brackets the times between two conversions.
    class ConverterDialogCustom : public ConverterDialog {
    public:
        ConverterDialogCustom(const Core::ConvertParameter& parameter, VyCriticalSection* batchLock);
        ~ConverterDialogCustom() override;
        bool Created() override;

    private:
        VyCriticalSection* batchLock_;
    };

    // The owner is the main window, shown again when this dialog closes; the common set and the
    // entries stay the caller's while the dialog exists.
    MultipleConvertDialog(VyWindow& owner, const Core::ConvertParameter& commonParameter, std::vector<Entry*> entries);
    ~MultipleConvertDialog() override;

    DWORD GetStyle() const override { return WS_SYSMENU | WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_APPWINDOW; }
    bool Created() override;

    // Runs the batch on this thread; returns when every entry is done or the user aborted.
    void ConvertStart();
    // The user's abort of the conversion being shown, whatever its moment; the batch converts no
    // entry after it.
    void AbortCurrent();
    void ShowLogOfSelected();

    bool IsRunning() const { return running_; }
    ResultList& GetResultList() { return resultList_; }
    OutputDialog& GetLogWindow() { return log_; }
    const VyWindow& GetStatusLabel() const { return statusLabel_; }

private:
    void LayOut(int width, int height);
    void ConvertOne(size_t index);
    WMResult OnListNotify(NMHDR* header);
    WMResult OnClose();

    VyWindow& owner_;
    const Core::ConvertParameter& commonParameter_;
    std::vector<Entry*> entries_;
    std::vector<std::string> logs_;
    ConverterDialog* current_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    VyCriticalSection batchLock_;
    StatusLabel statusLabel_;
    VyPushButton abortButton_;
    ResultList resultList_;
    OutputDialog log_;
    VyMenu rowPopup_;
};

} // namespace Mainstay
} // namespace VELKARO
