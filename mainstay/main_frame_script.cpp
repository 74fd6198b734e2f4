// The main window's script host: the guard around every call into scripts, building and
// rebuilding the main script VM, the entry-processor menu and the script tools.
#include "mainstay/main_frame.h"

#include "common/string_table.h"
#include "dialogs/entry.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_exception.h"

namespace VELKARO {
namespace Mainstay {

namespace {

namespace MainText = StringTable::Main;

const int OpenFileBufferSize = 33280;

std::string& ScriptDirectoryOverride()
{
    static std::string folder;
    return folder;
}

} // namespace

std::string MainFrame::GetScriptDirectory()
{
    return ScriptDirectoryOverride().empty() ? VyPath::GetExecutingDirectory() : ScriptDirectoryOverride();
}

void MainFrame::SetScriptDirectory(const std::string& folder)
{
    ScriptDirectoryOverride() = folder;
}

std::string MainFrame::MakeScriptErrorText(const VySquirrel::Exception& exception)
{
    std::string text = MainText::MBScriptErrorMessage.GetString();
    const std::string message = exception.GetMessage();
    if (!message.empty()) {
        text += "\r\n\r\n" + message;
    }
    return text + "\r\n";
}

void MainFrame::ShowScriptError(const std::string& text)
{
    outputDialog_.AppendText(text);
    VyMessageBox box(MB_OK, text, MainText::MBScriptErrorCaption.GetString(), MB_ICONERROR);
    box.ShowFor(*this);
}

bool MainFrame::SquirrelErrorHandling(const ScriptFunction& function)
{
    // A run that nested too deeply took the machine down: the rest of the command runs no
    // script, and the machine is built anew once the command is over.
    if (squirrelVM_ && squirrelVM_->IsBroken()) {
        return false;
    }
    struct Call {
        MainFrame& frame;
        explicit Call(MainFrame& owner) : frame(owner) { ++frame.scriptCalls_; }
        ~Call()
        {
            if (--frame.scriptCalls_ == 0) {
                frame.RebuildScriptsWhenBroken();
            }
        }
    } call(*this);
    try {
        function();
        return true;
    } catch (const VySquirrel::StoppedException&) {
        // Refused by a machine that a call further in took down; that call was reported.
        return false;
    } catch (const VySquirrel::Exception& exception) {
        ShowScriptError(MakeScriptErrorText(exception));
        return false;
    }
}

// Posted, not done here: the command that ran the script may still hold objects of the machine
// and go on after this call, its later script calls refused.
void MainFrame::RebuildScriptsWhenBroken()
{
    if (loadingScripts_ || rebuildPosted_ || !squirrelVM_ || !squirrelVM_->IsBroken()) {
        return;
    }
    rebuildPosted_ = true;
    PostMessage(RebuildScriptsMessage, 0, 0);
}

void MainFrame::ReleaseScriptObjects()
{
    // Nothing may keep an object of the machine that is about to go: the new machine refuses
    // objects of another one, and the old handlers would reach freed items.
    SetEmptyProcessorMenu();
    processorMenuMaker_ = VySubMenuCommandMaker();
    for (const std::shared_ptr<Entry>& entry : entries_) {
        entry->ResetScriptObject();
    }
}

bool MainFrame::InitializeSquirrelVM()
{
    struct Loading {
        bool& flag;
        explicit Loading(bool& loading) : flag(loading) { flag = true; }
        ~Loading() { flag = false; }
    } loading(loadingScripts_);
    if (squirrelVM_) {
        ReleaseScriptObjects();
        squirrelVM_.reset();
    }
    squirrelVM_ = std::make_unique<SquirrelVM>(this);
    squirrelVM_->SetCommonParameter(&commonParameter_);
    squirrelVM_->Initialize();
    squirrelVM_->SetOutputFunction([this](const std::string& text) { outputDialog_.AppendText(text); });
    bool hasMain = false;
    const std::string folder = GetScriptDirectory();
    const bool ran = SquirrelErrorHandling([&] {
        squirrelVM_->DoFile(folder + "\\" + SquirrelVMBase::BaseScriptName, false);
        squirrelVM_->InitializeForMainstay();
        hasMain = true;
        squirrelVM_->DoFile(folder + "\\" + SquirrelVM::ClassScriptName, false);
        const std::string userScript =
            folder + "\\" + VyPath::GetFileName(VyPath::GetExecutingFilePathWithExtension("nut"), "");
        if (VyPath::FileExists(userScript)) {
            squirrelVM_->DoFile(userScript, false);
        }
    });
    // A machine that its load took down would take itself down again at every rebuild.
    if (!hasMain || squirrelVM_->IsBroken()) {
        GoOnWithoutScripts();
        return false;
    }
    // Whatever the scripts defined before a failure is shown; nothing of the old machine stays.
    SetEntryProcessorMenu();
    bool rebuilt = SquirrelErrorHandling([this] { RebuildColumnGroups(); });
    rebuilt = SquirrelErrorHandling([this] { DisplayColumn(); }) && rebuilt;
    RebuildEntryScriptObjects();
    list_.AutoSizeFirstColumn();
    DisplayCellIfAutoDisplayCells();
    if (squirrelVM_->IsBroken()) {
        GoOnWithoutScripts();
        return false;
    }
    return ran && rebuilt;
}

// Without the table Main, or with a machine that cannot run, nothing can be read from the
// scripts: the list goes on with the paths alone until a reload succeeds.
void MainFrame::GoOnWithoutScripts()
{
    ReleaseScriptObjects();
    squirrelVM_.reset();
    mainMenu_.GetColumnGroupMenu().DeleteAllItems();
    toolBar_.GetColumnGroupCombo().Clear();
    DisplayColumn();
    for (int index = 0; index < list_.GetItemCount(); ++index) {
        list_.GetItem(index).SetText(list_.GetEntryOf(index)->GetPath());
    }
    list_.AutoSizeFirstColumn();
}

void MainFrame::RebuildColumnGroups()
{
    const VyMenu& menu = mainMenu_.GetColumnGroupMenu();
    VyComboBox& combo = toolBar_.GetColumnGroupCombo();
    menu.DeleteAllItems();
    combo.Clear();
    const std::vector<std::string> names = squirrelVM_->GetColumnGroupNames();
    for (const std::string& name : names) {
        menu.AppendItem(0, name);
        combo.AddString(name);
    }
    // Scripts without groups leave the menu empty and no group shown.
    if (!names.empty()) {
        menu.CheckRadioItem(0, 0, -1);
        combo.SetSelectedIndex(0);
    }
}

void MainFrame::RebuildEntryScriptObjects()
{
    const int rows = list_.GetItemCount();
    for (int index = 0; index < rows; ++index) {
        Entry* entry = list_.GetEntryOf(index);
        SquirrelErrorHandling([&] {
            squirrelVM_->CallEntryConstructorAndPushIt(entry);
            list_.GetItem(index).SetText(GetStringForFirstColumnCellFromEntry(entry));
        });
    }
}

void MainFrame::SetEmptyProcessorMenu()
{
    VyMenu empty = VyMenu::CreateSubMenu(false);
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_DATA;
    const std::string text = MainText::EntryProcessorMenuEmpty.GetString();
    info.dwTypeData = const_cast<char*>(text.c_str());
    info.wID = 0;
    info.fState = MFS_DISABLED;
    info.dwItemData = 0;
    empty.InsertItemInfo(0, &info);
    listPopup_.SetProcessorMenu(empty, {});
}

void MainFrame::SetEntryProcessorMenu()
{
    SquirrelErrorHandling([this] {
        VySubMenuCommandMaker maker = squirrelVM_->GetSubMenuCommandMakerOfEntryProcessors();
        if (maker.GetElements().empty()) {
            SetEmptyProcessorMenu();
            processorMenuMaker_ = VySubMenuCommandMaker();
            return;
        }
        processorMenuMaker_ = std::move(maker);
        MenuCommandRegistrations registrations;
        processorMenuMaker_.SetMenuCreatedCallback([this, &registrations](VySubMenuCommand& menu) {
            AddMenuCommandHandler(menu, [this](VyMenuItem item) {
                MENUITEMINFOA info{};
                info.cbSize = sizeof(info);
                info.fMask = MIIM_DATA;
                item.GetInfo(&info);
                const auto* element = reinterpret_cast<const VySquirrel::Object*>(info.dwItemData);
                if (!element || !squirrelVM_) {
                    return WMResult::Handled(0);
                }
                const VySquirrel::Object processor = *element;
                const int written = outputDialog_.GetEdit().GetTextLength();
                SquirrelErrorHandling([&] {
                    const int row = listPopup_.GetRow();
                    if (row < 0 || row >= list_.GetItemCount()) {
                        return;
                    }
                    squirrelVM_->CallExecuteOf(processor, list_.GetEntryOf(row));
                });
                // What a processor prints is meant to be read, as a script tool's output is.
                if (outputDialog_.GetEdit().GetTextLength() != written) {
                    outputDialog_.Show();
                }
                return WMResult::Handled(0);
            });
            registrations.push_back(std::make_unique<MenuCommandRegistration>(*this, menu.GetHandle()));
        });
        VySubMenuCommand root = processorMenuMaker_.MakeMenu();
        listPopup_.SetProcessorMenu(root, std::move(registrations));
    });
}

void MainFrame::RunScriptTool()
{
    VyOpenFileDialog dialog(OpenFileBufferSize);
    dialog.SetInitialDirectory(GetScriptDirectory() + "\\script_tools");
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(MainText::ScriptToolFileDialogNutFile.GetString(), "*.nut"));
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(MainText::ScriptToolFileDialogAllFile.GetString(), "*.*"));
    if (!dialog.ShowDialog(*this)) {
        return;
    }
    outputDialog_.Show();
    const std::string path = dialog.GetFileName();
    SquirrelErrorHandling([&] {
        if (squirrelVM_) {
            squirrelVM_->DoFile(path, false);
        }
    });
}

} // namespace Mainstay
} // namespace VELKARO
