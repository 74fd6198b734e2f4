// The read-only text window where both programs show what scripts print and what went wrong
// in them. Modeless; the close button only hides it, so its text survives until it is destroyed.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"

#include <atomic>
#include <string>

namespace VELKARO {

class OutputDialog : public VyDialogModeless {
public:
    OutputDialog();
    explicit OutputDialog(std::string title);
    // Destroys a window that the owner left behind: no window may outlive its object.
    ~OutputDialog() override;

    DWORD GetStyle() const override { return WS_SYSMENU | WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

    // Any thread may append and read; a bare LF becomes CR LF. Each append lands whole at the
    // end, whatever other threads append or where the user put the caret. Without a window
    // (before ShowDialog, after EndDialog or the owner's end) appends and clears do nothing.
    void AppendText(const std::string& text);
    void AppendLine(const std::string& text);
    void ClearText();
    // The whole text with LF line ends.
    std::string GetText() const;
    // Shows the window and puts it on top, where it was and as large as it was.
    void ShowOnTop();

    const VyWindow& GetEdit() const { return edit_; }

private:
    std::string title_;
    // The handle stays in the object after the window has gone with its owner; this tells.
    std::atomic<bool> hasWindow_{false};
    VyWindowOverwriteStyle<VyEdit, WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_MULTILINE> edit_;
};

} // namespace VELKARO
