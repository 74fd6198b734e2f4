/*
 * Reads and writes the searcher's ini file and provides the property sheet through which the user
 * edits its Settings section. Each accessor opens the file at GetSettingsFilePath anew, so nothing
 * is cached between calls. The placement, splitter and TestMode keys all live in the window
 * section. SearcherSettings::Read and Write map the record's four fields to Settings keys one to
 * one. The sheet's two pages edit that same record, and the settings page copies its control
 * values back only in its Apply handler; the caller then writes the record.
 */
#include "searcher/searcher_settings.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_icon_list.h"
#include "vyl/vy_folder_browser_dialog.h"
#include "vyl/vy_ini_file.h"

namespace VELKARO {
namespace Searcher {

namespace Text = StringTable::Searcher::SettingsPropertySheet;

namespace {

// Passed as the buffer size to every VyIniFile opened in this file (65536).
constexpr uint32_t BufferSize = 0x10000;
// The section's name is spelt this way in every stored file.
constexpr const char* WindowSectionName = "VELKAROSeacher";
constexpr const char* SettingsSection = "Settings";
constexpr const char* SplitterKey = "SplitterPosition";
// Returned by LoadSplitterPosition when the key is absent.
constexpr int DefaultSplitterPosition = 240;

VyIniSection WindowSection(const VyIniFile& file) { return file.GetSection(WindowSectionName); }

} // namespace

// The placement is stored in the same section as the splitter position and TestMode keys.
void SaveSearcherPlacement(const WINDOWPLACEMENT& placement) { SavePlacementIn(WindowSectionName, placement); }

bool LoadSearcherPlacement(WINDOWPLACEMENT& placement) { return LoadPlacementFrom(WindowSectionName, placement); }

void SaveSplitterPosition(int position)
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    WindowSection(file).SetInteger(SplitterKey, position);
}

int LoadSplitterPosition()
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    return WindowSection(file).GetInteger(SplitterKey, DefaultSplitterPosition);
}

bool IsTestMode()
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    // Any nonzero integer turns test mode on; an absent key reads as 0, so test mode is off by
    // default.
    return WindowSection(file).GetInteger("TestMode", 0) != 0;
}

// Takes the ini path from the caller instead of calling GetSettingsFilePath itself. It reads the
// same Language key that SearcherSettings holds and returns an empty string when the key is
// absent.
std::string ReadLanguageSetting(const std::string& iniPath)
{
    VyIniFile file(iniPath, BufferSize);
    return file.GetSection(SettingsSection).GetString("Language", std::string());
}

void SearcherSettings::Read(const std::string& iniPath)
{
    VyIniFile file(iniPath, BufferSize);
    VyIniSection section = file.GetSection(SettingsSection);
    HomeFolder = section.GetString("HomeFolder", std::string());
    // Both flags default to true when absent, the same as the struct's initializers, so a missing
    // key and a new record agree.
    AutoDisplayCells = section.GetBoolean("AutoDisplayCells", true);
    AsynchronousDisplay = section.GetBoolean("AsynchronousDisplay", true);
    Language = section.GetString("Language", std::string());
}

void SearcherSettings::Write(const std::string& iniPath) const
{
    VyIniFile file(iniPath, BufferSize);
    VyIniSection section = file.GetSection(SettingsSection);
    // Every key is rewritten, Language included, so the record's current language choice is stored
    // along with the page's values.
    section.SetString("HomeFolder", HomeFolder);
    section.SetBoolean("AutoDisplayCells", AutoDisplayCells);
    section.SetBoolean("AsynchronousDisplay", AsynchronousDisplay);
    section.SetString("Language", Language);
}

SettingsPropertySheet::SettingsPage::SettingsPage(SearcherSettings& settings)
    : Page(Text::Settings.GetString()), settings_(&settings)
{
    SetSize(268, 220);
}

SettingsPropertySheet::SettingsPage::~SettingsPage() = default;

bool SettingsPropertySheet::SettingsPage::Created()
{
    // Only the browse button gets a command id, because its click is the only command this page
    // handles.
    homeLabel_.CreateWith(CreateParameter(this));
    homeEdit_.CreateWith(CreateParameter(this));
    browseButton_.CreateWith(CreateParameter(this, HomeBrowseButtonId));
    autoDisplayCheck_.CreateWith(CreateParameter(this));
    asynchronousCheck_.CreateWith(CreateParameter(this));

    homeLabel_.SetPositionSize(4, 8, 316, 16);
    homeEdit_.SetPositionSize(4, 28, 350, 20);
    browseButton_.SetPositionSize(366, 28, 50, 20);
    autoDisplayCheck_.SetPositionSize(4, 60, 316, 16);
    asynchronousCheck_.SetPositionSize(4, 84, 316, 16);

    homeLabel_.SetText(Text::SettingsHomeLabel.GetString());
    // The controls start from the record, not from the ini file.
    homeEdit_.SetText(settings_->HomeFolder);
    browseButton_.SetText(Text::SettingsHomeRefButton.GetString());
    autoDisplayCheck_.SetText(Text::SettingsAutoDisplayCheck.GetString());
    autoDisplayCheck_.SetCheck(settings_->AutoDisplayCells);
    asynchronousCheck_.SetText(Text::SettingsAsynchronousCheck.GetString());
    asynchronousCheck_.SetCheck(settings_->AsynchronousDisplay);

    AddCommandHandler(HomeBrowseButtonId, [this](int, HWND) {
        BrowseHomeFolder();
        return WMResult::Handled(0);
    });
    // This page writes the record only here. Returning true accepts the values; fields left
    // untouched in the record keep their old values.
    GetHandlers().Apply = [this] {
        settings_->HomeFolder = homeEdit_.GetText();
        settings_->AutoDisplayCells = autoDisplayCheck_.GetCheck();
        settings_->AsynchronousDisplay = asynchronousCheck_.GetCheck();
        return true;
    };

    homeLabel_.Show();
    homeEdit_.Show();
    browseButton_.Show();
    autoDisplayCheck_.Show();
    asynchronousCheck_.Show();
    return true;
}

// The browser starts at the stored folder, not at what the user may have typed since.
void SettingsPropertySheet::SettingsPage::BrowseHomeFolder()
{
    VyFolderBrowserDialog browser;
    browser.SetTitle(Text::SettingsHomeRefFolderDialogDescription.GetString());
    // An empty stored folder leaves the browser at its own starting location.
    if (!settings_->HomeFolder.empty()) {
        browser.SetPath(settings_->HomeFolder);
    }
    // On cancel, the edit keeps whatever text it had.
    if (browser.ShowDialogFor(*this)) {
        homeEdit_.SetText(browser.GetPath());
    }
}

SettingsPropertySheet::LanguagePage::LanguagePage(SearcherSettings& settings)
    : VELKARO::LanguagePage(settings.Language,
                            {Text::Language.GetString(), Text::LanguageGroup.GetString(),
                             Text::LanguageNoteLabel.GetString(), Text::LanguageListLabel.GetString(),
                             Text::LanguageDefault.GetString()},
                            SetLanguageButtonId)
{
}

// Both pages edit one record. They are added in this order, so Settings comes before Language.
SettingsPropertySheet::SettingsPropertySheet(SearcherSettings& settings)
    : VyPropertySheet(false), settingsPage_(settings), languagePage_(settings)
{
    AddPage(settingsPage_);
    AddPage(languagePage_);
}

SettingsPropertySheet::~SettingsPropertySheet() = default;

bool SettingsPropertySheet::Created()
{
    // Run when the sheet's window exists; it sets the program icon and the title from the string
    // table.
    SetIcon(IconList::GetIcon(IconList::Program));
    SetText(Text::Title.GetString());
    return true;
}

} // namespace Searcher
} // namespace VELKARO
