/*
 * Lays out the version dialog when its window is created. The application icon is drawn near the
 * top-left by the dialog's own paint handler. Three labels to its right show the name, the version
 * and the build time. A close button sends WM_CLOSE. The title and the button text follow
 * Utility::IsJapanese, and the build date and time come from the constructor.
 */
#include "common_script/version_dialog.h"
#include "common_script/icon_list.h"
#include "common/utility.h"
#include "vyl/vy_utility.h"

namespace VELKARO {

VersionDialog::VersionDialog(std::string buildDate, std::string buildTime)
    : icon_(ApplicationIconList::GetIcon(0)), buildDate_(std::move(buildDate)), buildTime_(std::move(buildTime))
{
}

VersionDialog::~VersionDialog() = default;

bool VersionDialog::Created()
{
    // Queried once, and the result picks both the title and the button text.
    const bool japanese = Utility::IsJapanese();
    // Built-in texts; the Japanese ones in Shift-JIS.
    SetText(japanese ? "\x83\x6F\x81\x5B\x83\x57\x83\x87\x83\x93\x8F\xEE\x95\xF1" : "version information");
    productLabel_.CreateWith(CreateParameter(this));
    versionLabel_.CreateWith(CreateParameter(this));
    buildLabel_.CreateWith(CreateParameter(this));
    closeButton_.CreateWith(CreateParameter(this, CloseButtonId));
    closeButton_.SetText(japanese ? "\x95\xC2" : "X");
    // Fixed size. All labels start at x 60, which leaves the left strip free for the icon drawn at
    // 10,10.
    SetSize(300, 108);
    productLabel_.SetPositionSize(60, 12, 180, 24);
    versionLabel_.SetPositionSize(60, 28, 100, 24);
    buildLabel_.SetPositionSize(60, 44, 200, 24);
    closeButton_.SetPositionSize(230, 12, 40, 24);
    productLabel_.SetText("VELKARO");
    versionLabel_.SetText(std::string("version ") + ProgramVersion);
    buildLabel_.SetText("Build at : " + VyUtility::CompileDateToString(buildDate_) + " " + buildTime_);
    AddCommandHandler(CloseButtonId, [this](int, HWND) {
        // Closing goes through WM_CLOSE, so the window's normal close handling runs.
        SendMessage(WM_CLOSE, 0, 0);
        return WMResult::Handled(0);
    });
    RegisterWMPaint(
        [this] {
            PAINTSTRUCT paint;
            // The BeginPaint/EndPaint pair validates the update region; without it Windows would
            // keep sending WM_PAINT.
            HDC context = ::BeginPaint(GetHandle(), &paint);
            ::DrawIcon(context, 10, 10, icon_.GetHandle());
            ::EndPaint(GetHandle(), &paint);
            return WMResult::Handled(0);
        },
        false);
    productLabel_.Show();
    versionLabel_.Show();
    buildLabel_.Show();
    closeButton_.Show();
    // The close button has focus when the dialog opens.
    closeButton_.SetFocus();
    // Centred last, after SetSize, so the final size is used.
    MoveToCenterOfParent();
    return true;
}

} // namespace VELKARO
