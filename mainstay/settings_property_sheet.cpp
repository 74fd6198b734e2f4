/*
 * Reads and writes the language choice in the program's ini file, and builds the settings sheet.
 * The sheet holds one language page, which gets this program's strings from the string table and
 * its own button ID. The page is added in the constructor, before the sheet's window exists;
 * Created only sets the sheet's icon and title once that window is there.
 */
#include "mainstay/settings_property_sheet.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "vyl/vy_ini_file.h"

namespace VELKARO {
namespace Mainstay {

namespace Text = StringTable::SettingsPropertySheet;

namespace {

const char* const Section = "Settings";
const char* const LanguageKey = "Language";
// Every VyIniFile that the two functions below open is given this size.
const uint32_t BufferSize = 1024;

} // namespace

std::string ReadLanguageSetting(const std::string& iniPath)
{
    return VyIniFile(iniPath, BufferSize).GetSection(Section).GetString(LanguageKey, std::string());
}

void WriteLanguageSetting(const std::string& iniPath, const std::string& language)
{
    VyIniFile(iniPath, BufferSize).GetSection(Section).SetString(LanguageKey, language);
}

// The base page takes its texts in this order: the page name, the group, the note, the list label
// and the name of the default choice.
SettingsPropertySheet::LanguagePage::LanguagePage(std::string& target)
    : VELKARO::LanguagePage(target,
                            {Text::Language.GetString(), Text::LanguageGroup.GetString(),
                             Text::LanguageNoteLabel.GetString(), Text::LanguageListLabel.GetString(),
                             Text::LanguageDefault.GetString()},
                            SetLanguageButtonId)
{
}

// The page is a member, so it is built before this body adds it to the sheet.
SettingsPropertySheet::SettingsPropertySheet(std::string& target) : VyPropertySheet(false), languagePage_(target)
{
    AddPage(languagePage_);
}

SettingsPropertySheet::~SettingsPropertySheet() = default;

bool SettingsPropertySheet::Created()
{
    // The sheet uses icon 0 of the application's icon list.
    SetIcon(ApplicationIconList::GetIcon(0));
    SetText(Text::Title.GetString());
    return true;
}

} // namespace Mainstay
} // namespace VELKARO
