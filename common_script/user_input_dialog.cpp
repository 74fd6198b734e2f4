/*
 * Builds the text-input dialog's controls when its window is created: a label on top, and the edit
 * and OK button on one row that is laid out again at each resize. The window can be resized only
 * horizontally. OK and Enter copy the edit's text into input_ and end with IDOK. Escape or closing
 * ends with 0 and leaves input_ empty. A dropped file puts its path into the edit.
 */
#include "common_script/user_input_dialog.h"

#include <shellapi.h>
#include <vector>

namespace VELKARO {

UserInputDialogBase::UserInputDialogBase(std::string title, std::string explanation, std::unique_ptr<VyEdit> edit)
    : title_(std::move(title)), explanation_(std::move(explanation)), edit_(std::move(edit))
{
}

UserInputDialogBase::~UserInputDialogBase() = default;

bool UserInputDialogBase::Created()
{
    // Cleared at every showing, so a dialog object shown again reports no old text after a cancel.
    input_.clear();
    SetText(title_);
    label_.CreateWith(CreateParameter(this));
    edit_->CreateWith(CreateParameter(this, EditId));
    okButton_.CreateWith(CreateParameter(this, OkButtonId));
    // At width 392 the label is 372 wide, the edit runs from x 4 to 344, and the button fills
    // 348–388, leaving a 4-pixel margin.
    RegisterWMSize(
        [this](int, int width, int) {
            label_.SetPositionSize(4, 4, width - 20, 20);
            edit_->SetPositionSize(4, 24, width - 52, 20);
            okButton_.SetPositionSize(width - 44, 24, 40, 20);
            return WMResult::Handled(0);
        },
        false);
    SetClientSize(392, 54, false);
    // The handler keeps the height fixed, so only the width can change.
    RegisterWMSizing(MakeCanChangeOnlyHorizontalHandlerWithMinimumWidth(0), false);
    label_.SetText(explanation_);
    okButton_.SetText("OK");
    edit_->SetFocus();
    AddCommandHandler(OkButtonId, [this](int, HWND) {
        Accept();
        return WMResult::Handled(0);
    });
    // Enter and Escape, as the dialog manager reports them.
    AddCommandHandler(IDOK, [this](int, HWND) {
        Accept();
        return WMResult::Handled(0);
    });
    AddCommandHandler(IDCANCEL, [this](int, HWND) {
        // Ends with 0 rather than IDCANCEL, which IsAccepted treats as not accepted.
        EndDialog(0);
        return WMResult::Handled(0);
    });
    label_.Show();
    edit_->Show();
    okButton_.Show();
    DragAcceptFiles(true);
    RegisterWMDropFiles(
        [this](HDROP drop) {
            // Only the first file counts.
            const std::vector<std::string> paths = TakeDroppedFiles(drop);
            // An empty drop list empties the field.
            edit_->SetText(paths.empty() ? std::string() : paths.front());
            return WMResult::Handled(0);
        },
        false);
    return true;
}

void UserInputDialogBase::Accept()
{
    // Saved before the dialog ends, because callers read GetInputText only after ShowDialog
    // returns.
    input_ = edit_->GetText();
    EndDialog(IDOK);
}

} // namespace VELKARO
