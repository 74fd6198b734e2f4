#include "common_script/output_dialog.h"
#include "vyl/vy_string.h"

namespace VELKARO {

namespace {

// Carries one append to the window's own thread: there the caret move and the insertion run
// as one step, so appends from several threads never land inside each other.
const UINT AppendMessage = WM_APP + 0x108;
const unsigned TextLimit = 0x200000;

} // namespace

OutputDialog::OutputDialog() = default;

OutputDialog::OutputDialog(std::string title) : title_(std::move(title)) {}

OutputDialog::~OutputDialog()
{
    if (hasWindow_) {
        ::DestroyWindow(GetHandle());
    }
}

bool OutputDialog::Created()
{
    SetText(title_);
    edit_.CreateWith(CreateParameter(this));
    edit_.SetLimitText(TextLimit);
    RegisterWMSize(
        [this](int, int width, int height) {
            edit_.SetPositionSize(2, 2, width - 4, height - 4);
            return WMResult::Handled(0);
        },
        false);
    // Measured on the window itself: the system adds a caption to this style of its own accord,
    // which the class's creation styles do not tell.
    const int frameWidth = GetWidth() - GetClientWidth();
    const int frameHeight = GetHeight() - GetClientHeight();
    SetSize(550 + frameWidth, 350 + frameHeight);
    RegisterWMClose(
        [this] {
            Hide();
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        AppendMessage,
        [this](WPARAM, LPARAM lParam) {
            const int length = edit_.GetTextLength();
            edit_.SendMessage(EM_SETSEL, length, length);
            edit_.SendMessage(EM_REPLACESEL, FALSE, lParam);
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        WM_NCDESTROY,
        [this](WPARAM, LPARAM) {
            hasWindow_ = false;
            return WMResult::NotHandled();
        },
        false);
    edit_.Show();
    hasWindow_ = true;
    return true;
}

void OutputDialog::AppendText(const std::string& text)
{
    if (!hasWindow_) {
        return;
    }
    const std::string converted = VyString::ConvertLfToCrLf(text);
    SendMessage(AppendMessage, 0, reinterpret_cast<LPARAM>(converted.c_str()));
}

void OutputDialog::AppendLine(const std::string& text)
{
    AppendText(text + "\r\n");
}

void OutputDialog::ClearText()
{
    if (!hasWindow_) {
        return;
    }
    edit_.SetText(std::string());
}

std::string OutputDialog::GetText() const
{
    if (!hasWindow_) {
        return std::string();
    }
    return VyString::RemoveCarriageReturn(edit_.GetText());
}

void OutputDialog::ShowOnTop()
{
    Show();
    BringToTop();
}

} // namespace VELKARO
