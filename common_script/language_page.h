// The property-sheet page on which the user picks the language library for the next start.
// Both programs' settings sheets show it, each with its own texts and button ID; the chosen
// name reaches the target only when the sheet is confirmed.
#pragma once

#include "vyl/vy_control.h"
#include "vyl/vy_item_controls.h"
#include "vyl/vy_property_sheet.h"

#include <string>

namespace VELKARO {

class LanguagePage : public VyPropertySheet::Page {
public:
    struct Texts {
        std::string title;
        std::string group;
        std::string caption;
        std::string setButton;
        // List row 0 and the label of an empty name: the library is chosen by the user locale.
        std::string byLocale;
    };
    using GroupBox = VyWindowWithStyle<VyPushButton, BS_GROUPBOX>;
    using LanguageList = VyWindowWithStyle<VyListBox, WS_VSCROLL | WS_HSCROLL>;

    LanguagePage(std::string& target, Texts texts, int setButtonId);
    ~LanguagePage() override;

    bool Created() override;

    // The name shown on the page, not yet applied.
    const std::string& GetWorkingName() const { return workingName_; }

private:
    void OnSetLanguage();
    void ShowWorkingName();

    std::string* target_;
    Texts texts_;
    int setButtonId_;
    std::string workingName_;
    VyLabel currentLabel_;
    VyLabel captionLabel_;
    GroupBox groupBox_;
    VyPushButton setButton_;
    LanguageList languageList_;
};

} // namespace VELKARO
