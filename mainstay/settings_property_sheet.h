// The converter's settings sheet: one page on which the language library of the next start is
// chosen. The choice lives under Language in the Settings section of the program's ini file.
#pragma once

#include "common_script/language_page.h"
#include "vyl/vy_property_sheet.h"

#include <string>

namespace VELKARO {
namespace Mainstay {

// Empty when the key is missing: the user locale chooses the library.
std::string ReadLanguageSetting(const std::string& iniPath);
void WriteLanguageSetting(const std::string& iniPath, const std::string& language);

class SettingsPropertySheet : public VyPropertySheet {
public:
    static constexpr int SetLanguageButtonId = 17001;

    class LanguagePage : public VELKARO::LanguagePage {
    public:
        explicit LanguagePage(std::string& target);
    };

    // The page writes the chosen name into target when the sheet is confirmed.
    explicit SettingsPropertySheet(std::string& target);
    ~SettingsPropertySheet() override;

    bool Created() override;

private:
    LanguagePage languagePage_;
};

} // namespace Mainstay
} // namespace VELKARO
