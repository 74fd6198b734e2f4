/*
 * Wraps the tool bar control's messages. Button is a plain value holding the tool bar pointer and
 * a command ID, and each of its methods sends one message addressed by that ID, or by the index
 * looked up from it. Messages whose zero answer means failure go through Checked, which throws
 * with this file's source name and the caller's line. AddButton keeps each text in toolTips_ under
 * its command ID, and the handler from MakeNotifyHandlerForToolTipByStringTable answers tool-tip
 * requests from that map. CreatedInternal tells the control the TBBUTTON size, which it needs
 * before any button is added.
 */
#include "vyl/vy_tool_bar.h"
#include "vyl/vy_bmp_image.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_string.h"

namespace {

// The source name every exception raised through Checked carries.
const char* const Source = "vy_tool_bar";

} // namespace

// ---- buttons ----

void VyToolBar::Button::SetCommandId(int commandId)
{
    // TB_SETCMDID takes an index, so the index is looked up under the old ID first. commandId_
    // changes only after the control accepted the new ID, so a throw leaves the button addressing
    // the old one.
    WPARAM index = static_cast<WPARAM>(GetIndex());
    toolBar_->Checked(TB_SETCMDID, "TB_SETCMDID", __LINE__, index, commandId);
    commandId_ = commandId;
}

int VyToolBar::Button::GetIndex() const
{
    // The control answers -1 when no button carries commandId_.
    return static_cast<int>(toolBar_->SendMessage(TB_COMMANDTOINDEX, commandId_, 0));
}

int VyToolBar::Button::GetImage() const
{
    return static_cast<int>(toolBar_->SendMessage(TB_GETBITMAP, commandId_, 0));
}

void VyToolBar::Button::SetImage(int image) const
{
    toolBar_->SendMessage(TB_CHANGEBITMAP, commandId_, image);
}

void VyToolBar::Button::SetState(BYTE state) const
{
    toolBar_->SendMessage(TB_SETSTATE, commandId_, state);
}

RECT* VyToolBar::Button::GetRectangle(RECT* rectangle) const
{
    // A zero answer throws. Otherwise the caller's rectangle, now filled, is returned for
    // chaining.
    toolBar_->Checked(TB_GETRECT, "TB_GETRECT", __LINE__, commandId_, reinterpret_cast<LPARAM>(rectangle));
    return rectangle;
}

bool VyToolBar::Button::IsChecked() const
{
    return toolBar_->SendMessage(TB_ISBUTTONCHECKED, commandId_, 0) != 0;
}

bool VyToolBar::Button::IsEnabled() const
{
    return toolBar_->SendMessage(TB_ISBUTTONENABLED, commandId_, 0) != 0;
}

bool VyToolBar::Button::IsHidden() const
{
    return toolBar_->SendMessage(TB_ISBUTTONHIDDEN, commandId_, 0) != 0;
}

bool VyToolBar::Button::IsIndeterminate() const
{
    return toolBar_->SendMessage(TB_ISBUTTONINDETERMINATE, commandId_, 0) != 0;
}

bool VyToolBar::Button::IsPressed() const
{
    return toolBar_->SendMessage(TB_ISBUTTONPRESSED, commandId_, 0) != 0;
}

void VyToolBar::Button::SetChecked(bool checked) const
{
    // MAKELONG puts the flag in the low word of lParam, where the control reads it. A zero answer
    // throws.
    toolBar_->Checked(TB_CHECKBUTTON, "TB_CHECKBUTTON", __LINE__, commandId_, MAKELONG(checked ? 1 : 0, 0));
}

void VyToolBar::Button::SetEnabled(bool enabled) const
{
    toolBar_->Checked(TB_ENABLEBUTTON, "TB_ENABLEBUTTON", __LINE__, commandId_, MAKELONG(enabled ? 1 : 0, 0));
}

void VyToolBar::Button::Press() const
{
    // Press and Release share TB_PRESSBUTTON; only lParam, TRUE or FALSE, tells them apart.
    toolBar_->Checked(TB_PRESSBUTTON, "TB_PRESSBUTTON", __LINE__, commandId_, TRUE);
}

void VyToolBar::Button::Release() const
{
    toolBar_->Checked(TB_PRESSBUTTON, "TB_PRESSBUTTON", __LINE__, commandId_, FALSE);
}

void VyToolBar::Button::Delete() const
{
    // TB_DELETEBUTTON takes an index, not an ID, so the index is looked up first.
    WPARAM index = static_cast<WPARAM>(GetIndex());
    toolBar_->Checked(TB_DELETEBUTTON, "TB_DELETEBUTTON", __LINE__, index, 0);
}

// ---- the tool bar ----

LRESULT VyToolBar::SendMessageChecked(UINT message, const char* failure, const char* sourceName, uint32_t line,
                                      WPARAM wParam, LPARAM lParam) const
{
    // Any zero answer counts as failure, and the last error is read right after the send. Only
    // messages whose success is never zero belong here.
    LRESULT result = SendMessage(message, wParam, lParam);
    if (result == 0) {
        throw VyWindowsSystemCallException(failure, ::GetLastError(), sourceName, line);
    }
    return result;
}

LRESULT VyToolBar::Checked(UINT message, const char* failure, uint32_t line, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageChecked(message, failure, Source, line, wParam, lParam);
}

bool VyToolBar::CreatedInternal()
{
    // The control reads each TBBUTTON passed by TB_ADDBUTTONSA with the size given here. The
    // method always reports success.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    return true;
}

void VyToolBar::SetExtendedStyle(DWORD style) const
{
    SendMessage(TB_SETEXTENDEDSTYLE, 0, style);
}

void VyToolBar::SetImageList(const VyImageList& list) const
{
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list.GetHandle()));
}

void VyToolBar::SetBitmapSize(int cx, int cy) const
{
    // Throws when the control answers FALSE. TrySetBitmapSize returns the same answer for the
    // caller to judge.
    Checked(TB_SETBITMAPSIZE, "TB_SETBITMAPSIZE", __LINE__, 0, MAKELONG(cx, cy));
}

LRESULT VyToolBar::TrySetBitmapSize(int cx, int cy) const
{
    return SendMessage(TB_SETBITMAPSIZE, 0, MAKELONG(cx, cy));
}

int VyToolBar::AddBitmapRecord(int count, HINSTANCE instance, UINT_PTR id) const
{
    // With a null instance, as AddBitmap passes, the control takes id as a bitmap handle instead
    // of a resource ID.
    TBADDBITMAP bitmap{instance, id};
    // The answer is the index of the first new image. It is returned without a check.
    return static_cast<int>(SendMessage(TB_ADDBITMAP, count, reinterpret_cast<LPARAM>(&bitmap)));
}

int VyToolBar::AddStandardSmallBitmaps() const
{
    return AddBitmapRecord(0, HINST_COMMCTRL, IDB_STD_SMALL_COLOR);
}

int VyToolBar::AddStandardLargeBitmaps() const
{
    return AddBitmapRecord(0, HINST_COMMCTRL, IDB_STD_LARGE_COLOR);
}

int VyToolBar::AddViewSmallBitmaps() const
{
    return AddBitmapRecord(0, HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR);
}

int VyToolBar::AddViewLargeBitmaps() const
{
    return AddBitmapRecord(0, HINST_COMMCTRL, IDB_VIEW_LARGE_COLOR);
}

int VyToolBar::AddBitmap(int count, const VyBmpImage& bitmap) const
{
    return AddBitmapRecord(count, nullptr, reinterpret_cast<UINT_PTR>(bitmap.GetHandle()));
}

int VyToolBar::AddBitmapResource(int count, HINSTANCE instance, UINT_PTR resourceId) const
{
    return AddBitmapRecord(count, instance, resourceId);
}

int VyToolBar::AddString(const std::string& text) const
{
    // The control reads a list of strings, each ended by a NUL, with an extra NUL ending the list.
    // For "Open" the buffer becomes "Open\0\0": the first pushed NUL ends the string and the
    // second ends the list.
    std::string list = text;
    list.push_back('\0');
    list.push_back('\0');
    return static_cast<int>(SendMessage(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(list.data())));
}

int VyToolBar::AddStrings(const std::vector<std::string>& texts) const
{
    std::string list = VyString::JoinNullSeparatedList(texts);
    return static_cast<int>(SendMessage(TB_ADDSTRINGA, 0, reinterpret_cast<LPARAM>(list.data())));
}

void VyToolBar::AddRecord(TBBUTTON& button, uint32_t line) const
{
    // wParam 1 adds exactly one record. A failure is reported with the caller's line.
    Checked(TB_ADDBUTTONSA, "TB_ADDBUTTONS", line, 1, reinterpret_cast<LPARAM>(&button));
}

VyToolBar::Button VyToolBar::AddButton(int commandId, int image, const std::string& text, BYTE style)
{
    // iString holds a pointer to the text rather than a string index. The button starts enabled.
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = commandId;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = style;
    button.iString = reinterpret_cast<INT_PTR>(text.c_str());
    AddRecord(button, __LINE__);
    // Written only after AddRecord succeeded, so a throwing add leaves the map unchanged. A second
    // button with the same ID overwrites the entry.
    toolTips_[commandId] = text;
    return Button(this, commandId);
}

VyToolBar::Button VyToolBar::AddButtonWithStringIndex(int commandId, int image, int stringIndex, BYTE style)
{
    TBBUTTON button{};
    button.iBitmap = image;
    button.idCommand = commandId;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = style;
    // stringIndex is an index from AddString or AddStrings. No tool-tip entry is made.
    button.iString = stringIndex;
    AddRecord(button, __LINE__);
    return Button(this, commandId);
}

void VyToolBar::AddSeparator(int commandId)
{
    TBBUTTON button{};
    // iBitmap stays 0 from the zero initialisation.
    button.idCommand = commandId;
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = BTNS_SEP;
    AddRecord(button, __LINE__);
}

int VyToolBar::GetButtonCount() const
{
    return static_cast<int>(SendMessage(TB_BUTTONCOUNT, 0, 0));
}

RECT VyToolBar::SetRows(int rows, bool flag) const
{
    RECT bounds{};
    // The low word of wParam holds the row count and the high word holds fLarger. flag true sends
    // FALSE. bounds receives the tool bar's new rectangle.
    SendMessage(TB_SETROWS, MAKEWPARAM(rows, flag ? FALSE : TRUE), reinterpret_cast<LPARAM>(&bounds));
    return bounds;
}

int VyToolBar::GetRows() const
{
    return static_cast<int>(SendMessage(TB_GETROWS, 0, 0));
}

void VyToolBar::AutoSize() const
{
    SendMessage(TB_AUTOSIZE, 0, 0);
}

VyToolBar::NotifyHandler VyToolBar::MakeNotifyHandlerForToolTipByStringTable() const
{
    // The handler keeps the address of the map, not a copy. It therefore sees buttons added later,
    // and it must not be called after this tool bar is gone.
    const auto* table = &toolTips_;
    return [table](NMHDR* header) {
        // Only TBN_GETINFOTIPA is answered. Its iItem carries the button's command ID.
        if (header->code != static_cast<UINT>(TBN_GETINFOTIPA)) {
            return WMResult::NotHandled();
        }
        auto* tip = reinterpret_cast<NMTBGETINFOTIPA*>(header);
        auto found = table->find(tip->iItem);
        // Buttons added by string index and separators have no entry and stay unhandled.
        if (found == table->end()) {
            return WMResult::NotHandled();
        }
        // The table's own storage: it outlives the request.
        tip->pszText = const_cast<char*>(found->second.c_str());
        tip->cchTextMax = static_cast<int>(found->second.size());
        return WMResult::Handled(0);
    };
}
