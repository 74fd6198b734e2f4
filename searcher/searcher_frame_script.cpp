// The main window's script machine: built and rebuilt with the scripts beside the program, the
// combo boxes and the entry-processor menu filled from them, and the error wrapper around every
// script call of the window.
#include "searcher/searcher_frame.h"

#include "common/string_table.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_path.h"
#include "vyl/vy_squirrel_exception.h"
#include "vyl/vy_squirrel_object.h"

namespace VELKARO {
namespace Searcher {

namespace Text = StringTable::Searcher::Main;

namespace {

std::string& ScriptFolderOverride()
{
    static std::string folder;
    return folder;
}

void Fill(VyComboBox& combo, const std::vector<std::string>& names)
{
    combo.Clear();
    for (const std::string& name : names) {
        combo.AddString(name);
    }
    if (!names.empty()) {
        combo.SetSelectedIndex(0);
    }
}

} // namespace

// Takes one menu's command handlers away with it.
class MainFrame::MenuHandlerGuard {
public:
    MenuHandlerGuard(VyPanel& panel, HMENU menu) : panel_(panel), menu_(menu) {}
    MenuHandlerGuard(const MenuHandlerGuard&) = delete;
    MenuHandlerGuard& operator=(const MenuHandlerGuard&) = delete;
    ~MenuHandlerGuard() { panel_.RemoveMenuCommandHandlers(VyMenu(menu_, false)); }

private:
    VyPanel& panel_;
    HMENU menu_;
};

void MainFrame::SetScriptFolder(const std::string& folder)
{
    ScriptFolderOverride() = folder;
}

std::string MainFrame::GetScriptFolder()
{
    return ScriptFolderOverride().empty() ? VyPath::GetExecutingDirectory() : ScriptFolderOverride();
}

bool MainFrame::InitializeSquirrelVM()
{
    struct Loading {
        bool& flag;
        explicit Loading(bool& loading) : flag(loading) { flag = true; }
        ~Loading() { flag = false; }
    } loading(loadingScripts_);
    // Every entry's script instance and every processor menu belong to the old machine.
    list_.DeleteAllItems();
    pool_.ClearEntries();
    // Nothing of a search result is left to lose.
    searchResult_ = false;
    UnbindSquirrelVM();
    vm_.reset();
    vm_.emplace(this);
    vm_->Initialize();
    vm_->SetOutputFunction([this](const std::string& text) { outputDialog_.AppendText(text); });
    return SquirrelErrorHandling([this] { LoadSquirrelScripts(); });
}

// A load that fails half-way must leave nothing that calls into a machine already gone.
void MainFrame::UnbindSquirrelVM()
{
    pool_.SetEntryMadeCallback(nullptr);
    menuHandlerGuards_.clear();
    processorMaker_ = VySubMenuCommandMaker();
    PutEmptyEntryProcessorMenu();
}

bool MainFrame::LoadSquirrelScripts()
{
    const std::string folder = GetScriptFolder();
    vm_->DoFile(folder + "\\velkaro.base.nut", false);
    vm_->InitializeForSearcher(pool_);
    pool_.SetEntryMadeCallback([this](Entry* entry) { vm_->CallEntryConstructor(entry); });
    vm_->DoFile(folder + "\\velkaro_searcher.class.nut", false);
    const std::string own =
        ScriptFolderOverride().empty()
            ? VyPath::GetExecutingFilePathWithExtension("nut")
            : folder + "\\" + VyPath::GetFileName(VyPath::GetExecutingFilePathWithExtension("nut"), std::string());
    if (VyPath::FileExists(own)) {
        vm_->DoFile(own, false);
    }
    SetEntryProcessorMenu();
    Fill(toolBar_.GetDisplayFilterCombo(), vm_->GetDisplayFilterNames());
    Fill(toolBar_.GetColumnGroupCombo(), vm_->GetColumnGroupNames());
    const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
    SquirrelErrorHandling([this, group] { DisplayColumn(group); });
    Fill(toolBar_.GetSearchMethodCombo(), vm_->GetSearchMethodNames());
    return true;
}

bool MainFrame::SquirrelErrorHandling(const std::function<void()>& function)
{
    // A machine that a run took down runs nothing more: the rest of the task or command runs
    // no script, and the machine is built anew once it is over, unless the window is closing.
    if (vm_ && vm_->IsBroken()) {
        return false;
    }
    struct Call {
        MainFrame& frame;
        const bool onWindowThread;
        explicit Call(MainFrame& owner)
            : frame(owner),
              onWindowThread(::GetWindowThreadProcessId(owner.GetHandle(), nullptr) == ::GetCurrentThreadId())
        {
            if (onWindowThread) {
                ++frame.windowScriptCalls_;
            }
        }
        ~Call()
        {
            if (onWindowThread && --frame.windowScriptCalls_ == 0 && !frame.loadingScripts_) {
                frame.RebuildScriptsWhenBroken();
            }
        }
    } call(*this);
    try {
        function();
        return true;
    } catch (const VySquirrel::StoppedException&) {
        // The window is closing, or a call further in took the machine down and was reported.
        return false;
    } catch (const VySquirrel::Exception& e) {
        ReportScriptError(e.GetMessage());
        if (!call.onWindowThread) {
            RebuildScriptsWhenBroken();
        }
        return false;
    }
}

// Any thread. Posted, not done here: the task or command that ran the script goes on after this
// call, its later script calls refused, and only the window's thread builds machines.
void MainFrame::RebuildScriptsWhenBroken()
{
    if (!vm_ || !vm_->IsBroken() || rebuildPosted_.exchange(true)) {
        return;
    }
    ::PostMessageA(GetHandle(), RebuildScriptsMessage, 0, 0);
}

// As the reload command does, once the task that ran the script is over.
void MainFrame::RebuildBrokenScripts()
{
    rebuildPosted_ = false;
    // Delivered inside a script call (a box or dialog of a script runs messages), or while the
    // machine loads, it comes again when that call is over; a load that takes the machine down
    // would take the next one down too.
    if (closing_ || loadingScripts_ || windowScriptCalls_ > 0 || !vm_ || !vm_->IsBroken()) {
        return;
    }
    WaitForTaskThread();
    if (closing_ || loadingScripts_ || !vm_ || !vm_->IsBroken()) {
        return;
    }
    InitializeSquirrelVM();
    const int group = SelectedIndexOf(toolBar_.GetColumnGroupCombo());
    SquirrelErrorHandling([this, group] { DisplayColumn(group); });
}

void MainFrame::ReportScriptError(const std::string& message)
{
    std::string text = Text::MBScriptErrorMessage.GetString();
    if (!message.empty()) {
        text += "\r\n\r\n" + message;
    }
    text += "\r\n";
    outputDialog_.AppendText(text);
    VyMessageBox box(MB_OK, text, Text::MBScriptErrorCaption.GetString(), MB_ICONERROR);
    box.ShowFor(*this);
}

void MainFrame::SetEntryProcessorMenu()
{
    menuHandlerGuards_.clear();
    processorMaker_ = vm_->GetSubMenuCommandMakerOfEntryProcessors();
    processorMaker_.SetMenuCreatedCallback([this](VySubMenuCommand& menu) {
        menuHandlerGuards_.push_back(std::make_shared<MenuHandlerGuard>(*this, menu.GetHandle()));
        AddMenuCommandHandler(menu, [this](VyMenuItem item) {
            ExecuteEntryProcessor(item);
            return WMResult::Handled(0);
        });
    });
    if (processorMaker_.GetElements().empty()) {
        PutEmptyEntryProcessorMenu();
        return;
    }
    entryPopup_.ReplaceProcessorMenu(processorMaker_.MakeMenu());
}

void MainFrame::PutEmptyEntryProcessorMenu()
{
    VyMenu menu = VyMenu::CreateSubMenu(false);
    VyMenuItem item = menu.AppendItem(0, Text::EntryProcessorMenuEmpty.GetString());
    item.SetEnabled(false);
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    info.dwItemData = 0;
    item.SetInfo(&info);
    entryPopup_.ReplaceProcessorMenu(menu);
}

void MainFrame::ExecuteEntryProcessor(VyMenuItem item)
{
    // The processor gets the machine and the entries to itself.
    WaitForTaskThread();
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_DATA;
    item.GetInfo(&info);
    const auto* element = reinterpret_cast<const VySquirrel::Object*>(info.dwItemData);
    const int target = entryPopup_.GetTargetItem();
    if (!element || !vm_ || target < 0 || target >= list_.GetItemCount()) {
        return;
    }
    const VySquirrel::Object script = *element;
    std::vector<Entry*> entries;
    for (int index : list_.GetSelectedIndices()) {
        entries.push_back(list_.GetEntry(index));
    }
    Entry* targetEntry = list_.GetEntry(target);
    const int written = outputDialog_.GetEdit().GetTextLength();
    SquirrelErrorHandling([&] { vm_->CallExecuteOf(script, targetEntry, entries); });
    // What a processor prints is meant to be read: the window comes up, as its command shows it.
    if (outputDialog_.GetEdit().GetTextLength() != written) {
        outputDialog_.ShowOnTop();
    }
}

} // namespace Searcher
} // namespace VELKARO
