// The small modal dialog through which scripts ask the user for one line of text; a file
// dropped on it gives its path.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"

#include <memory>
#include <string>

namespace VELKARO {

class UserInputDialogBase : public VyDialog {
public:
    static constexpr int EditId = 10001;
    static constexpr int OkButtonId = 10002;

    // Takes the edit control over; the derived forms decide its style.
    UserInputDialogBase(std::string title, std::string explanation, std::unique_ptr<VyEdit> edit);
    ~UserInputDialogBase() override;

    DWORD GetStyle() const override { return WS_CAPTION | WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

    // ShowDialog ends with IDOK when the user pressed OK (or Enter) and with 0 when the window
    // was closed (or Escape pressed), so that the two can be told apart.
    static bool IsAccepted(int result) { return result == IDOK; }

    // Taken when the window is made: changing them later leaves a shown window alone.
    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& GetTitle() const { return title_; }
    void SetExplanation(const std::string& explanation) { explanation_ = explanation; }
    const std::string& GetExplanation() const { return explanation_; }
    // What the field held when OK was pressed; empty when the dialog was closed otherwise.
    const std::string& GetInputText() const { return input_; }

private:
    void Accept();

    std::string title_;
    std::string explanation_;
    std::string input_;
    VyLabel label_;
    std::unique_ptr<VyEdit> edit_;
    VyPushButton okButton_;
};

// The dialog with an edit of the added style: 0 for any text, ES_NUMBER for digits only.
template <DWORD EditStyle>
class UserInputDialogWithStyle : public UserInputDialogBase {
public:
    explicit UserInputDialogWithStyle(std::string title = std::string(), std::string explanation = std::string())
        : UserInputDialogBase(std::move(title), std::move(explanation),
                              std::make_unique<VyWindowWithStyle<VyEdit, EditStyle>>())
    {
    }
};

using UserInputDialog = UserInputDialogWithStyle<0>;
using UserInputDialogNumber = UserInputDialogWithStyle<ES_NUMBER>;

} // namespace VELKARO
