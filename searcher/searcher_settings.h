// The searcher's ini file: the main window's state in VELKAROSeacher, the user's settings in
// Settings, and the modal sheet through which the user edits the settings.
#pragma once

#include "common_script/language_page.h"
#include "vyl/vy_control.h"
#include "vyl/vy_property_sheet.h"

#include <windows.h>

#include <string>

namespace VELKARO {
namespace Searcher {

void SaveSearcherPlacement(const WINDOWPLACEMENT& placement);
// True when a stored placement was decoded into the record.
bool LoadSearcherPlacement(WINDOWPLACEMENT& placement);
void SaveSplitterPosition(int position);
int LoadSplitterPosition();
bool IsTestMode();
std::string ReadLanguageSetting(const std::string& iniPath);

struct SearcherSettings {
    std::string HomeFolder;
    bool AutoDisplayCells = true;
    bool AsynchronousDisplay = true;
    std::string Language;

    void Read(const std::string& iniPath);
    // Raises the window-system error of the failed write.
    void Write(const std::string& iniPath) const;
};

class SettingsPropertySheet : public VyPropertySheet {
public:
    static constexpr int HomeBrowseButtonId = 18001;
    static constexpr int SetLanguageButtonId = 18002;

    class SettingsPage : public VyPropertySheet::Page {
    public:
        using CheckBox = VyWindowWithStyle<VyButtonWithCheck, BS_AUTOCHECKBOX>;

        explicit SettingsPage(SearcherSettings& settings);
        ~SettingsPage() override;
        bool Created() override;

    private:
        void BrowseHomeFolder();

        SearcherSettings* settings_;
        VyLabel homeLabel_;
        VyEdit homeEdit_;
        VyPushButton browseButton_;
        CheckBox autoDisplayCheck_;
        CheckBox asynchronousCheck_;
    };

    class LanguagePage : public VELKARO::LanguagePage {
    public:
        explicit LanguagePage(SearcherSettings& settings);
    };

    // The pages store their values into the record when the sheet is confirmed; the caller
    // writes it to the ini file.
    explicit SettingsPropertySheet(SearcherSettings& settings);
    ~SettingsPropertySheet() override;
    bool Created() override;

private:
    SettingsPage settingsPage_;
    LanguagePage languagePage_;
};

} // namespace Searcher
} // namespace VELKARO
