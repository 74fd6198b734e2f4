/*
 * The page creates and places its controls in Created, then fills the list with the locale row
 * followed by the file names of the language directory's .dll files. The user's choice moves in
 * two steps: the set button copies the selected row into workingName_ and the label, and only the
 * sheet's Apply handler copies workingName_ into the target. An empty name stands for the locale
 * row, both in the list and on the label.
 */
#include "common_script/language_page.h"

#include "common/utility.h"
#include "vyl/vy_directory.h"
#include "vyl/vy_path.h"

namespace VELKARO {

LanguagePage::LanguagePage(std::string& target, Texts texts, int setButtonId)
    : Page(texts.title), target_(&target), texts_(std::move(texts)), setButtonId_(setButtonId)
{
    SetSize(268, 220);
}

LanguagePage::~LanguagePage() = default;

bool LanguagePage::Created()
{
    currentLabel_.CreateWith(CreateParameter(this));
    captionLabel_.CreateWith(CreateParameter(this));
    groupBox_.CreateWith(CreateParameter(this));
    setButton_.CreateWith(CreateParameter(this, setButtonId_));
    languageList_.CreateWith(CreateParameter(this));

    currentLabel_.SetPositionSize(28, 30, 160, 24);
    captionLabel_.SetPositionSize(230, 30, 170, 24);
    groupBox_.SetPositionSize(8, 8, 210, 48);
    setButton_.SetPositionSize(36, 64, 150, 24);
    languageList_.SetPositionSize(16, 100, 190, 160);

    groupBox_.SetText(texts_.group);
    captionLabel_.SetText(texts_.caption);
    setButton_.SetText(texts_.setButton);

    // Apply writes through the stored pointer, so the target string has to outlive the page.
    GetHandlers().Apply = [this] {
        *target_ = workingName_;
        return true;
    };
    AddCommandHandler(setButtonId_, [this](int, HWND) {
        OnSetLanguage();
        return WMResult::Handled(0);
    });

    // Each creation starts from the target's current value, so an earlier unapplied choice is
    // lost.
    workingName_ = *target_;
    ShowWorkingName();

    languageList_.AddString(texts_.byLocale);
    // Rows 1 onward are these file names, in the order the directory lists them.
    VyDirectory folder(Utility::GetLanguageDirectoryPath());
    for (const std::string& path : folder.GetEntries("*.dll", VyDirectory::FileFilter)) {
        languageList_.AddString(VyPath::GetFileName(path));
    }

    currentLabel_.Show();
    captionLabel_.Show();
    groupBox_.Show();
    setButton_.Show();
    languageList_.Show();
    return true;
}

// Selecting a row alone changes nothing: the button takes it over, and OK applies it.
void LanguagePage::OnSetLanguage()
{
    const int row = languageList_.GetSelectedIndex();
    if (row < 0) {
        return;
    }
    // Row 0 is the byLocale row added first and maps to an empty name; any other row gives its
    // file name as listed.
    workingName_ = row == 0 ? std::string() : languageList_.GetText(row);
    ShowWorkingName();
}

void LanguagePage::ShowWorkingName()
{
    // An empty name shows the byLocale text, matching list row 0.
    currentLabel_.SetText(workingName_.empty() ? texts_.byLocale : workingName_);
}

} // namespace VELKARO
