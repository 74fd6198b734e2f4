// Dialogs built in code from an empty in-memory template: modal and modeless.
#pragma once

#include "vyl/vy_form.h"

class VyDialog : public VyForm {
public:
    VyDialog();
    ~VyDialog() override;

    DWORD GetStyle() const override { return WS_CAPTION | WS_SYSMENU; }
    DWORD GetExtendedStyle() const override { return 0; }
    bool CreatedInternal() override;
    // Dialogs get their window only from ShowDialog.
    void Create(const CreateParameter& parameter) override;

    // Returns when the dialog has ended, with the value given to EndDialog.
    virtual int ShowDialog(VyWindow& owner);
    virtual void EndDialog(int result);
    int GetResult() const { return result_; }

    static INT_PTR CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Writes the styles and the fixed position and size into the template and returns it.
    LPCDLGTEMPLATEA FillTemplate();
    // Forgets the ended window: registry entry, form-map entry, handle.
    void ForgetWindow();
    void SetResult(int result) { result_ = result; }
    void TakeOwner(VyWindow& owner);
    virtual void RegisterKeyboardCommands();
    // Widens the controls to their texts and the dialog to its controls, with the margin its
    // layout gave them; from then on every new size fits them again after the layout's own
    // handler, and the user cannot make the dialog narrower than that.
    void FitControlsToTexts();

private:
    HGLOBAL template_;
    int result_;
    bool fitsTexts_ = false;
    int minimumWidth_ = 0;
};

class VyDialogModeless : public VyDialog {
public:
    VyDialogModeless();
    ~VyDialogModeless() override;

    // Returns at once with 0; the caller shows the window.
    int ShowDialog(VyWindow& owner) override;
    void ShowDialogOnDesktop();
    void EndDialog(int result) override;

protected:
    // None: the program's loop gives the dialog manager only the dialog's own messages, never
    // its controls' keys, so Enter and Escape stay with the controls.
    void RegisterKeyboardCommands() override {}
};
