// The dialog that tells what the program is: its icon, name, version and build time.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_icon.h"

#include <string>

namespace VELKARO {

// Shown here and in the titles of both main windows.
inline constexpr const char* ProgramVersion = "1.0.0";

class VersionDialog : public VyDialog {
public:
    static constexpr int CloseButtonId = 10001;

    // The defaults expand where the dialog is made, so each program shows its own build time.
    // Needs the shared icon list.
    explicit VersionDialog(std::string buildDate = __DATE__, std::string buildTime = __TIME__);
    ~VersionDialog() override;

    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

private:
    VyIcon icon_;
    VyLabel productLabel_;
    VyLabel versionLabel_;
    VyLabel buildLabel_;
    VyPushButton closeButton_;
    std::string buildDate_;
    std::string buildTime_;
};

} // namespace VELKARO
