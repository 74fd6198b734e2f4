// The common-control tool bar: buttons added one record at a time, addressed by command ID,
// with tool tips answered from the texts the buttons were added with.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_image_list.h"

#include <commctrl.h>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class VyBmpImage;

class VyToolBar : public BasedOnVyWindow<WS_TABSTOP, WS_EX_CLIENTEDGE, VyWindowClassName::ToolBar> {
public:
    // A button by command ID; it keeps nothing alive.
    class Button {
    public:
        Button(VyToolBar* toolBar, int commandId) : toolBar_(toolBar), commandId_(commandId) {}

        int GetCommandId() const { return commandId_; }
        // The tool-tip text stays under the old ID.
        void SetCommandId(int commandId);
        int GetIndex() const;
        // For a separator: its width in pixels.
        int GetImage() const;
        void SetImage(int image) const;
        void SetState(BYTE state) const;
        RECT* GetRectangle(RECT* rectangle) const;
        bool IsChecked() const;
        bool IsEnabled() const;
        bool IsHidden() const;
        bool IsIndeterminate() const;
        bool IsPressed() const;
        void SetChecked(bool checked) const;
        void Check() const { SetChecked(true); }
        void Uncheck() const { SetChecked(false); }
        void SetEnabled(bool enabled) const;
        void Enable() const { SetEnabled(true); }
        void Disable() const { SetEnabled(false); }
        void Press() const;
        void Release() const;
        // The tool-tip text stays in the table.
        void Delete() const;

    private:
        VyToolBar* toolBar_;
        int commandId_;
    };

    using NotifyHandler = std::function<WMResult(NMHDR* header)>;

    VyToolBar() = default;

    bool CreatedInternal() override;

    void SetExtendedStyle(DWORD style) const;
    void SetImageList(const VyImageList& list) const;
    void SetBitmapSize(int cx, int cy) const;
    LRESULT TrySetBitmapSize(int cx, int cy) const;
    // Each returns the index of the first new image.
    int AddStandardSmallBitmaps() const;
    int AddStandardLargeBitmaps() const;
    int AddViewSmallBitmaps() const;
    int AddViewLargeBitmaps() const;
    int AddBitmap(int count, const VyBmpImage& bitmap) const;
    int AddBitmapResource(int count, HINSTANCE instance, UINT_PTR resourceId) const;
    int AddString(const std::string& text) const;
    int AddStrings(const std::vector<std::string>& texts) const;

    // The text is the button's label and its tool tip; a later button with the same ID
    // replaces the tool tip.
    Button AddButton(int commandId, int image, const std::string& text, BYTE style);
    // No tool tip: the label is one of the tool bar's strings.
    Button AddButtonWithStringIndex(int commandId, int image, int stringIndex, BYTE style);
    // Command ID 0 for a plain separator; another ID lets the separator be addressed later.
    void AddSeparator(int commandId);
    Button GetButton(int commandId) { return Button(this, commandId); }
    int GetButtonCount() const;
    // flag true asks for fewer rows than requested rather than more (fLarger FALSE).
    RECT SetRows(int rows, bool flag) const;
    int GetRows() const;
    void AutoSize() const;

    LRESULT SendMessageChecked(UINT message, const char* failure, const char* sourceName, uint32_t line,
                               WPARAM wParam, LPARAM lParam) const;
    // For the owner's notification table, under the tool bar's control ID.
    NotifyHandler MakeNotifyHandlerForToolTipByStringTable() const;

private:
    LRESULT Checked(UINT message, const char* failure, uint32_t line, WPARAM wParam, LPARAM lParam) const;
    int AddBitmapRecord(int count, HINSTANCE instance, UINT_PTR id) const;
    void AddRecord(TBBUTTON& button, uint32_t line) const;

    std::unordered_map<int, std::string> toolTips_;
};
