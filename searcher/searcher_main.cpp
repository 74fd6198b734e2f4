// The searcher from start to exit, with the error boxes and exit codes of a failed start.
#include "searcher/searcher_frame.h"

#include "common/exception.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "searcher/searcher_icon_list.h"
#include "searcher/searcher_settings.h"
#include "vyl/vy_message_box.h"

namespace VELKARO {
namespace Searcher {

namespace {

void ShowLanguageError(const LanguageException& e)
{
    // There is no library to take the texts from.
    std::string text;
    std::string caption;
    if (Utility::IsJapanese()) {
        // Shift-JIS: the system's own Japanese wording.
        text = "\x8C\xBE\x8C\xEA DLL \x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x8E\x9E\x82\xC9\x83\x47\x83\x89"
               "\x81\x5B\x82\xAA\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\r\n"
               "\x8C\xBE\x8C\xEA : ";
        caption = "\x8C\xBE\x8C\xEA\x91\x49\x91\xF0\x83\x47\x83\x89\x81\x5B";
    } else {
        text = "Error occurred while loading the language DLL.\r\nLanguage : ";
        caption = "Language selection error";
    }
    VyMessageBox box(MB_OK, text + e.GetLanguage(), caption, MB_ICONERROR);
    box.Show();
}

void ShowUnexpectedError()
{
    VyMessageBox box(MB_OK, StringTable::Message::UnexpectedError.GetString(),
                     StringTable::Message::UnexpectedErrorCaption.GetString(), MB_ICONERROR);
    box.Show();
}

} // namespace

int RunSearcher()
{
    try {
        VyWindow::InitializeCommonControls();
        StringTable::LoadLanguageDll(ReadLanguageSetting(GetSettingsFilePath()));
        IconList::InitializeIcons();
        MainFrame frame;
        frame.CreateTopLevel();
        frame.LoadSettings();
        frame.ApplyAutoDisplayCellsButton();
        frame.SelectHomeFolder();
        frame.RestorePlacement();
        if (frame.IsIconic()) {
            frame.Restore();
        }
        frame.Show();
        return VyForm::Loop();
    } catch (const LanguageException& e) {
        ShowLanguageError(e);
        return 3;
    } catch (const VyException& e) {
        WriteErrorLog(e);
        ShowUnexpectedError();
        return 2;
    } catch (...) {
        ShowUnexpectedError();
        return 1;
    }
}

} // namespace Searcher
} // namespace VELKARO
