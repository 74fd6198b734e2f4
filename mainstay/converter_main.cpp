#include "mainstay/converter_main.h"

#include "common/exception.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "common_script/icon_list.h"
#include "core/direct_sound_stream.h"
#include "core/parallel.h"
#include "mainstay/main_frame.h"
#include "mainstay/settings_property_sheet.h"
#include "vyl/vy_command_line.h"
#include "vyl/vy_message_box.h"

namespace VELKARO {
namespace Mainstay {

namespace {

// The language library may be the thing that is missing: these texts are built in, the
// Japanese ones in the Japanese systems' code page (932).
void ShowLanguageError(const LanguageException& exception)
{
    const bool japanese = Utility::IsJapanese();
    // "言語 DLL の読み込み時にエラーが発生しました。", "言語 : ", "言語選択エラー"
    const std::string text =
        japanese ? std::string("\x8c\xbe\x8c\xea DLL \x82\xcc\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x8e\x9e\x82\xc9"
                               "\x83\x47\x83\x89\x81\x5b\x82\xaa\x94\xad\x90\xb6\x82\xb5\x82\xdc\x82\xb5\x82\xbd"
                               "\x81\x42\r\n\x8c\xbe\x8c\xea : ")
                 : std::string("Error occurred while loading the language DLL.\r\nLanguage : ");
    const std::string caption =
        japanese ? std::string("\x8c\xbe\x8c\xea\x91\x49\x91\xf0\x83\x47\x83\x89\x81\x5b") : "Language selection error";
    VyMessageBox(MB_OK, text + exception.GetLanguage(), caption, MB_ICONERROR).Show();
}

void ReportUnexpectedErrorInMain()
{
    VyMessageBox(MB_OK, StringTable::Message::UnexpectedError.GetString(),
                 StringTable::Message::UnexpectedErrorCaption.GetString(), MB_ICONERROR)
        .Show();
}

// The main window's end posted WM_QUIT; a box shown after it would close at once.
void DropQuitMessage()
{
    MSG quit;
    while (::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void AddCommandLineEntries(MainFrame& frame, const std::string& commandLine)
{
    try {
        std::vector<std::string> operands = VyCommandLine().Parse(commandLine);
        for (const std::string& operand : operands) {
            frame.AddEntry(operand);
        }
        frame.DisplayCellIfAutoDisplayCells();
    } catch (const VyCommandLine::Exception& exception) {
        VyMessageBox(MB_OK, Utility::Format(StringTable::Message::CommandLineError.GetString(), exception.Dump()),
                     StringTable::Message::CommandLineErrorCaption.GetString(), MB_ICONERROR)
            .Show();
    }
}

int Run(const std::string& commandLine)
{
    StringTable::LoadLanguageDll(ReadLanguageSetting(GetSettingsFilePath()));
    ApplicationIconList::InitializeIcons();
    MainFrame frame;
    frame.LoadLanguageSetting();
    frame.CreateTopLevel();
    frame.RestorePlacement();
    if (frame.IsIconic()) {
        frame.Restore();
    }
    AddCommandLineEntries(frame, commandLine);
    frame.Show();
    return VyForm::Loop();
}

} // namespace

int RunConverter(const std::string& commandLine)
{
    // The way out: no playback or worker thread may still run when the run-time library and the
    // libraries' statics go after this function, whichever way it ends.
    struct ThreadsJoined {
        ~ThreadsJoined()
        {
            // A wait that fails leaves that thread to the system, as before.
            try {
                Core::DirectSoundStream::Player::Stop(true);
            } catch (...) {
            }
            try {
                Core::Parallel::StopWorkers();
            } catch (...) {
            }
        }
    } threadsJoined;
    try {
        return Run(commandLine);
    } catch (const LanguageException& exception) {
        DropQuitMessage();
        ShowLanguageError(exception);
        return ExitCode::LanguageError;
    } catch (const VyException& exception) {
        DropQuitMessage();
        WriteErrorLog(exception);
        ReportUnexpectedErrorInMain();
        return ExitCode::InHouseError;
    } catch (...) {
        DropQuitMessage();
        ReportUnexpectedErrorInMain();
        return ExitCode::OtherError;
    }
}

} // namespace Mainstay
} // namespace VELKARO
