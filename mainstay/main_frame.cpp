/*
 * Builds and runs the converter's main window. MainMenu, MainToolBar and ListPopupMenu assemble
 * their items from row tables that pair a command ID with a string-table text and an icon index,
 * and MainFrame binds each ID to one member through RegisterCommand, so a menu item, tool button
 * or key with the same ID runs the same code. Created sets up controls, handlers, accelerators,
 * saved settings and the script VM in that order. Several commands act on the first selected row's
 * entry, show a modal dialog and then redisplay cells if automatic display is on. Drops, VM
 * rebuilds and closing arrive as window messages, and the destructor tears down the batch dialog,
 * window, drop target, menu registrations and VM in a fixed order.
 */
#include "mainstay/main_frame.h"

#include "base/bmson_parser.h"
#include "common/exception.h"
#include "common/settings.h"
#include "common/string_table.h"
#include "common/utility.h"
#include "common_script/icon_list.h"
#include "common_script/version_dialog.h"
#include "core/bmson_converter.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/parameter_property_sheet.h"
#include "mainstay/entry_dialog.h"
#include "mainstay/multiple_conversion_dialog.h"
#include "dialogs/entry.h"
#include "mainstay/settings_property_sheet.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_path.h"
#include "vyl/vy_utility.h"

#include <shellapi.h>
#include <system_error>

namespace VELKARO {
namespace Mainstay {

namespace {

namespace MenuText = StringTable::Main::Menu;
namespace ToolText = StringTable::Main::Toolbar;
namespace PopupText = StringTable::Main::PopupEntry;
namespace MainText = StringTable::Main;

const int ToolBarHeight = 28;
// Passed to the open-file dialog's constructor in ConvertBmsonToBms.
const int OpenFileBufferSize = 33280;

// One command item of a menu: ID, text, program icon (-1 for none).
struct MenuRow {
    int id;
    StringTable::ID text;
    int icon;
};
// A row with this ID becomes a separator and its text and icon are never read; command IDs start
// at 2000, so -1 cannot clash with one.
const int SeparatorId = -1;

// Items are appended in row order, so a row's position in the menu is its index in the list;
// GetAutoDisplayItem's position 0 and ListPopupMenu's position 7 depend on this.
void AppendRows(const VyMenu& menu, std::initializer_list<MenuRow> rows)
{
    for (const MenuRow& row : rows) {
        if (row.id == SeparatorId) {
            menu.AppendSeparator();
            continue;
        }
        VyMenuItem item = menu.AppendItem(row.id, row.text.GetString());
        // A negative icon, such as the -1 of FileClose or Settings, leaves the item without a
        // bitmap.
        if (row.icon >= 0) {
            item.SetBitmap(ApplicationIconList::GetBitmap(row.icon));
        }
    }
}

// The ID(0) text is never read, because AppendRows skips separator rows before touching their
// text.
const MenuRow Separator{SeparatorId, StringTable::ID(0), -1};

// Every drop-down of the bar and the row pop-up is made here, so all share the same creation flag
// and SetCheckOrBitmap(true); the column-group sub-menu gets that setting separately in the
// constructor.
VyMenu MakePopup()
{
    VyMenu menu = VyMenu::CreatePopup(false);
    menu.SetCheckOrBitmap(true);
    return menu;
}

// Formats a message without cutting it: its arguments are paths of any length.
std::string FormatWhole(const StringTable::ID& message, std::initializer_list<Utility::FormatArgument> arguments)
{
    return Utility::FormatArguments(message.GetString(), arguments, std::string::npos);
}

// A product exception gives its own message; any other VyException falls back to its Dump text.
// Used for the failure box of ConvertBmsonToBms.
std::string UserTextOf(const VyException& exception)
{
    if (const auto* product = dynamic_cast<const VELKARO::Exception*>(&exception)) {
        return product->GetMessage();
    }
    return exception.Dump();
}

} // namespace

// ---- menu registrations ----

MenuCommandRegistration::~MenuCommandRegistration()
{
    // The handle is wrapped only to name the menu whose handlers are removed. The panel must still
    // exist at this point, which is why MainFrame's destructor clears the pop-up's registrations
    // itself.
    panel_->RemoveMenuCommandHandlers(VyMenu(menu_, false));
}

// ---- menus ----

MainMenu::MainMenu()
    : bar_(VyMenu::CreateMenuBar(true)), view_(MakePopup()), columnGroup_(VyMenu::CreateSubMenu(false))
{
    VyMenu file = MakePopup();
    AppendRows(file, {{Command::FileClose, MenuText::FileClose, -1}});
    bar_.AppendSubMenu(file, MenuText::File.GetString());

    // AutoDisplayCells is the first item of View, which is what GetAutoDisplayItem's GetItem(0)
    // returns.
    AppendRows(view_, {{Command::AutoDisplayCells, MenuText::ViewAutoDisplayCells, 3}});
    // This is only the starting state; Created replaces it with the saved setting through
    // SetAutoDisplayCells.
    view_.GetItem(0).SetChecked(true);
    columnGroup_.SetCheckOrBitmap(true);
    // The column-group sub-menu is appended empty at position 1 of View; its handler in
    // RegisterHandlers answers by item position.
    view_.AppendSubMenu(columnGroup_, MenuText::ViewColumnGroup.GetString());
    AppendRows(view_, {{Command::DisplayCells, MenuText::ViewDisplayCells, 4},
                       {Command::Reload, MenuText::ViewReload, 5}});
    bar_.AppendSubMenu(view_, MenuText::View.GetString());

    VyMenu edit = MakePopup();
    AppendRows(edit, {{Command::EditCommonParameter, MenuText::EditEditCommonParameter, 6},
                      Separator,
                      {Command::AddEntry, MenuText::EditAddEntry, 7},
                      Separator,
                      {Command::DeleteEntry, MenuText::EditDeleteEntry, 8},
                      {Command::DeleteAllEntries, MenuText::EditDeleteAllEntry, 9},
                      Separator,
                      {Command::ShowPropertyOfEntry, MenuText::EditShowPropertyOfEnty, 10},
                      {Command::EditIndividualParameter, MenuText::EditEditIndividualParameter, 11}});
    bar_.AppendSubMenu(edit, MenuText::Edit.GetString());

    VyMenu convert = MakePopup();
    AppendRows(convert, {{Command::ConvertOne, MenuText::ConvertConvertOneBms, 12},
                         {Command::ConvertAll, MenuText::ConvertConvertAllBms, 13}});
    bar_.AppendSubMenu(convert, MenuText::Convert.GetString());

    VyMenu tool = MakePopup();
    AppendRows(tool, {{Command::Settings, MenuText::ToolSettings, -1},
                      Separator,
                      {Command::ScriptTools, MenuText::ToolScriptTools, 14},
                      {Command::ReloadScripts, MenuText::ToolReloadSquirrelScript, 15},
                      {Command::ShowOutput, MenuText::ToolShowSquirrelOutputDialog, 16},
                      Separator,
                      {Command::BmsonToBms, MenuText::ToolConvertBmsonToBms, -1},
                      Separator,
                      {Command::StartSearcher, MenuText::ToolStartSearcher, 17}});
    bar_.AppendSubMenu(tool, MenuText::Tool.GetString());

    VyMenu help = MakePopup();
    AppendRows(help, {{Command::Version, MenuText::HelpVersionInformation, -1}});
    bar_.AppendSubMenu(help, MenuText::Help.GetString());

    // The test menu exists only in test mode; its three IDs are answered by the handlers added at
    // the end of RegisterHandlers.
    if (IsTestMode()) {
        VyMenu test = MakePopup();
        test.AppendItem(Command::Test1, "Test1");
        test.AppendItem(Command::Test2, "Test2");
        test.AppendItem(Command::Test3, "Test3");
        // "開発中" in the Japanese systems' code page (932), as the other built-in texts.
        bar_.AppendSubMenu(test, "\x8a\x4a\x94\xad\x92\x86");
    }
}

// ---- tool bar ----

namespace {

struct ToolButtonRow {
    int id;
    int icon;
    StringTable::ID text;
    BYTE style;
};

} // namespace

// The icon numbers 3 to 17 are the same ones the menu rows use, so a command shows the same
// picture in both places. The two separators with their own IDs hold room for the column label and
// combo box, which are placed on them only after every button has been added.
bool MainToolBar::CreatedInternal()
{
    VyToolBar::CreatedInternal();
    SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    SetImageList(ApplicationIconList::GetImageList());
    auto add = [this](std::initializer_list<ToolButtonRow> rows) {
        for (const ToolButtonRow& row : rows) {
            AddButton(row.id, ApplicationIconList::GetImageIndex(row.icon), row.text.GetString(), row.style);
        }
    };
    add({{Command::AutoDisplayCells, 3, ToolText::AutoDisplayCells, BTNS_CHECK}});
    AddSeparator(LabelSeparatorId);
    AddSeparator(Command::ColumnGroupCombo);
    add({{Command::DisplayCells, 4, ToolText::DisplayCells, BTNS_BUTTON},
         {Command::Reload, 5, ToolText::Reload, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::EditCommonParameter, 6, ToolText::EditCommonParameter, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::AddEntry, 7, ToolText::AddEntry, BTNS_BUTTON},
         {Command::DeleteEntry, 8, ToolText::DeleteEntry, BTNS_BUTTON},
         {Command::DeleteAllEntries, 9, ToolText::DeleteAllEntry, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::ShowPropertyOfEntry, 10, ToolText::ShowPropertyOfEntry, BTNS_BUTTON},
         {Command::EditIndividualParameter, 11, ToolText::EditIndividualParameter, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::ConvertOne, 12, ToolText::ConvertOneBms, BTNS_BUTTON},
         {Command::ConvertAll, 13, ToolText::ConvertAllBms, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::ScriptTools, 14, ToolText::ScriptTools, BTNS_BUTTON},
         {Command::ReloadScripts, 15, ToolText::ReloadSquirrelScript, BTNS_BUTTON},
         {Command::ShowOutput, 16, ToolText::ShowSquirrelOutputDialog, BTNS_BUTTON}});
    AddSeparator(0);
    add({{Command::StartSearcher, 17, ToolText::StartSearcher, BTNS_BUTTON}});

    // The separator is widened to 84 and the 80-wide label starts 4 pixels in, so a separator at
    // left L holds the label from L+4 to L+84.
    const RECT labelPlace = PlaceOnSeparator(LabelSeparatorId, 84);
    label_.CreateWith(VyWindow::CreateParameter(this));
    label_.SetPositionSize(labelPlace.left + 4, 0, 80, 22);
    label_.SetText(ToolText::SelectColumnLael.GetString());
    label_.Show();
    // In a drop-down combo box the given height includes the opened list, so 120 sets the list's
    // extent while the 120 width fits the 128-wide separator with 4 pixels on each side.
    const RECT comboPlace = PlaceOnSeparator(Command::ColumnGroupCombo, 128);
    // The combo's control ID is ColumnGroupCombo, so its CBN_SELCHANGE reaches the command handler
    // registered under that ID.
    combo_.CreateWith(VyWindow::CreateParameter(this, Command::ColumnGroupCombo));
    combo_.SetPositionSize(comboPlace.left + 4, 2, 120, 120);
    combo_.Show();
    return true;
}

// A tool-bar separator's image index is its width, which SetImage sets; the returned rectangle is
// read after the size change has laid the buttons out again.
RECT MainToolBar::PlaceOnSeparator(int separatorId, int width)
{
    Button separator = GetButton(separatorId);
    separator.SetImage(width);
    // A changed image alone leaves the buttons where they were; a changed size lays them out.
    TBBUTTONINFOA info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_SIZE;
    // The widths passed here, 84 and 128, fit in the WORD field.
    info.cx = static_cast<WORD>(width);
    SendMessage(TB_SETBUTTONINFOA, separatorId, reinterpret_cast<LPARAM>(&info));
    RECT place{};
    separator.GetRectangle(&place);
    return place;
}

// ---- list pop-up ----

ListPopupMenu::ListPopupMenu() : menu_(MakePopup())
{
    // Seven rows occupy positions 0 to 6, so the sub-menu appended next lands at position 7,
    // matching ProcessorMenuPosition.
    AppendRows(menu_, {{Command::ShowPropertyOfEntry, PopupText::ShowPropertyOfEntry, 10},
                       {Command::EditIndividualParameter, PopupText::EditIndividualParameter, 11},
                       Separator,
                       {Command::ConvertOne, PopupText::ConvertOneBms, 12},
                       Separator,
                       {Command::DeleteEntry, PopupText::DeleteEntry, 8},
                       Separator});
    menu_.AppendSubMenu(VyMenu::CreateSubMenu(false), PopupText::ProcessorMenu.GetString());
}

void ListPopupMenu::SetProcessorMenu(const VyMenu& subMenu, MenuCommandRegistrations registrations)
{
    // The handlers go before their menus, so none outlives the handle it was kept under.
    registrations_ = std::move(registrations);
    // The item's current text is kept so that the replacement sub-menu appears under the same
    // caption at the same position.
    const std::string text = menu_.GetItem(ProcessorMenuPosition).GetText();
    menu_.DeleteItem(ProcessorMenuPosition);
    menu_.InsertSubMenu(ProcessorMenuPosition, subMenu, text);
}

// ---- the window ----

MainFrame::MainFrame() : outputDialog_(MainText::SquirrelStandardOutputDialogTitle.GetString()) {}

MainFrame::~MainFrame()
{
    // The batch dialog's window is owned by this one and goes first; a window left by an
    // exception goes with its object, while the members still live.
    batchDialog_.reset();
    if (GetHandle() && ::IsWindow(GetHandle())) {
        ::DestroyWindow(GetHandle());
    }
    // The drop target and the menu registrations need the window; the VM goes before the
    // entries whose script instances it holds.
    dropTarget_.reset();
    // An empty sub-menu with no registrations drops the old handlers while this window, the panel
    // they were registered on, still exists.
    listPopup_.SetProcessorMenu(VyMenu::CreateSubMenu(false), {});
    // Members are destroyed in reverse order of declaration, which would take entries_ before
    // squirrelVM_; the explicit reset makes the VM go first.
    squirrelVM_.reset();
}

void MainFrame::LoadLanguageSetting()
{
    // Only stores the name read from the settings file.
    language_ = ReadLanguageSetting(GetSettingsFilePath());
}

bool MainFrame::Created()
{
    // The menu is attached before the controls are created, and the size handler is registered
    // only after them, so Layout always finds the tool bar and list in place.
    SetIcon(ApplicationIconList::GetIcon(0));
    SetText(std::string("VELKARO ") + ProgramVersion);
    SetMenu(mainMenu_.GetBar());
    CreateControls();
    RegisterWMSize(
        [this](int type, int width, int height) {
            Layout(width, height);
            // The status bar positions itself when it is sent WM_SIZE, so the frame forwards the
            // message instead of placing it.
            statusBar_.SendMessage(WM_SIZE, type, MAKELPARAM(width, height));
            return WMResult::Handled(0);
        },
        false);
    RegisterHandlers();
    toolBar_.Show();
    list_.Show();
    KeepKeyboardFocus(list_);
    outputDialog_.ShowDialog(*this);
    VyForm::AcceleratorMap accelerators;
    // Delete is bound to the same command ID as the menu item and tool button, so all three run
    // DeleteSelectedEntry.
    accelerators.Register(VyForm::AcceleratorKey(VK_DELETE), Command::DeleteEntry);
    VyForm::SetAccelerators(*this, accelerators);
    // Must follow CreateControls and RegisterHandlers, because it checks the tool button as well
    // as the menu item.
    SetAutoDisplayCells(VELKARO::GetAutoDisplayCells());
    commonParameter_.ReadFromFile(GetSettingsFilePath());
    // Reset to the same {-1, -1} the member starts with, together with the default sort text in
    // the status bar.
    lastSortKey_ = {-1, -1};
    SetSortMethodText(MainText::DefaultSortMethodName.GetString());
    InitializeSquirrelVM();
    return true;
}

void MainFrame::CreateControls()
{
    toolBar_.CreateWith(VyWindow::CreateParameter(this, MainToolBar::ControlId));
    list_.CreateWith(VyWindow::CreateParameter(this, MainList::ControlId));
    AddNotifyHandler(MainToolBar::ControlId, toolBar_.MakeNotifyHandlerForToolTipByStringTable());
    statusBar_.CreateWith(VyWindow::CreateParameter(this));
    // One part whose right edge is -1 stretches across the whole status bar.
    statusBar_.SetParts(1, {-1});
    // The drop target is registered on the list's handle, so it can only be made after the list
    // exists; dropped paths go to OnDroppedPaths.
    dropTarget_ = std::make_unique<EntryListDropTarget>(
        list_.GetHandle(), [this](std::vector<std::string> paths) { OnDroppedPaths(std::move(paths)); });
}

void MainFrame::Layout(int width, int height)
{
    toolBar_.SetPositionSize(0, 0, width, ToolBarHeight);
    // The list starts 5 pixels below the 28-pixel tool bar and leaves room at the bottom for the
    // status bar. For an 800 by 600 client area it is 798 by 548, spanning y 33 to 581.
    list_.SetPositionSize(1, 33, width - 2, height - 52);
}

void MainFrame::RegisterCommand(int id, std::function<void()> command)
{
    // The notification code and control handle are ignored, so every source of the ID triggers the
    // command and the message is always reported handled.
    AddCommandHandler(id, [command = std::move(command)](int, HWND) {
        command();
        return WMResult::Handled(0);
    });
}

void MainFrame::RegisterHandlers()
{
    RegisterCommand(Command::FileClose, [this] { Close(); });
    RegisterCommand(Command::AutoDisplayCells, [this] {
        // The current state is read from the menu item and flipped; only switching on redisplays
        // at once.
        const bool on = !IsAutoDisplayCells();
        SetAutoDisplayCells(on);
        if (on) {
            SquirrelErrorHandling([this] { DisplayCell(); });
        }
    });
    // Menu position and combo row both become the group index, so the sub-menu's items and the
    // combo's rows must list the groups in the same order.
    AddMenuCommandHandler(mainMenu_.GetColumnGroupMenu(), [this](VyMenuItem item) {
        SelectColumnGroup(item.GetIndex());
        return WMResult::Handled(0);
    });
    AddCommandHandler(Command::ColumnGroupCombo, [this](int code, HWND) {
        // Other combo notifications are ignored but still reported handled.
        if (code == CBN_SELCHANGE) {
            SelectColumnGroup(toolBar_.GetColumnGroupCombo().GetSelectedIndex());
        }
        return WMResult::Handled(0);
    });
    RegisterCommand(Command::DisplayCells, [this] { SquirrelErrorHandling([this] { DisplayCell(); }); });
    RegisterCommand(Command::Reload, [this] {
        // Parsing and display are wrapped separately, so a script error while parsing still lets
        // the display run.
        SquirrelErrorHandling([this] { ParseEachBmsOfEntry(); });
        SquirrelErrorHandling([this] { DisplayCell(); });
    });
    RegisterCommand(Command::EditCommonParameter, [this] { EditCommonParameter(); });
    RegisterCommand(Command::AddEntry, [this] { AddEntriesFromFileDialog(); });
    RegisterCommand(Command::DeleteEntry, [this] { DeleteSelectedEntry(); });
    RegisterCommand(Command::DeleteAllEntries, [this] { DeleteAllEntries(); });
    RegisterCommand(Command::ShowPropertyOfEntry, [this] { ShowPropertyOfEntry(); });
    RegisterCommand(Command::EditIndividualParameter, [this] { EditIndividualParameter(); });
    RegisterCommand(Command::ConvertOne, [this] { ConvertEntry(); });
    RegisterCommand(Command::ConvertAll, [this] { ConvertAllEntries(); });
    RegisterCommand(Command::Settings, [this] { ShowSettings(); });
    RegisterCommand(Command::ScriptTools, [this] { RunScriptTool(); });
    RegisterCommand(Command::ReloadScripts, [this] { InitializeSquirrelVM(); });
    RegisterCommand(Command::ShowOutput, [this] { outputDialog_.ShowOnTop(); });
    RegisterCommand(Command::BmsonToBms, [this] { ConvertBmsonToBms(); });
    RegisterCommand(Command::StartSearcher, [this] { StartSearcher(); });
    RegisterCommand(Command::Version, [this] {
        VersionDialog dialog;
        dialog.ShowDialog(*this);
    });
    AddNotifyHandler(MainList::ControlId, [this](NMHDR* header) { return OnListNotify(header); });
    // Row dragging is driven by the frame's mouse messages: a move updates the drag, a button
    // release drops, and a capture change cancels.
    RegisterWMMouseMove([this](int, int x, int y) { return OnRowDragMove(x, y); }, true);
    RegisterSingleHandler(
        WM_LBUTTONUP, [this](WPARAM, LPARAM) { return OnRowDragDrop(); }, true);
    // A drag whose capture goes elsewhere (another window, a box, Escape) ends without a move.
    RegisterSingleHandler(
        WM_CAPTURECHANGED,
        [this](WPARAM, LPARAM) {
            CancelRowDrag();
            return WMResult::NotHandled();
        },
        true);
    // Files can arrive two ways: by WM_DROPFILES on the frame, or through the list's drop target,
    // which hands its paths over with DroppedPathsMessage.
    DragAcceptFiles(true);
    RegisterWMDropFiles([this](HDROP drop) { return OnDropFiles(drop); }, false);
    RegisterSingleHandler(
        DroppedPathsMessage,
        [this](WPARAM, LPARAM) {
            std::vector<std::vector<std::string>> drops;
            // A drop queued while AddEntries runs is appended to the emptied member and not to the
            // vector being iterated, whose iterators it would otherwise invalidate.
            drops.swap(droppedPaths_);
            for (std::vector<std::string>& paths : drops) {
                AddEntries(paths);
            }
            return WMResult::Handled(0);
        },
        false);
    RegisterSingleHandler(
        RebuildScriptsMessage,
        [this](WPARAM, LPARAM) {
            // Cleared first so that a later breakage can post the message again.
            rebuildPosted_ = false;
            // Delivered inside a script call (a box or dialog of a script runs messages), it
            // comes again when that call is over.
            if (scriptCalls_ == 0 && squirrelVM_ && squirrelVM_->IsBroken()) {
                InitializeSquirrelVM();
            }
            return WMResult::Handled(0);
        },
        false);
    // Returning NotHandled from StoreSettingsOnClose lets the default close proceed; Handled stops
    // it.
    RegisterWMClose([this] { return StoreSettingsOnClose(); }, false);
    RegisterWMDestroy(
        [this] {
            // The list goes with the window: its drop target is revoked while it still exists.
            dropTarget_.reset();
            VyForm::ClearAccelerators();
            return WMResult::NotHandled();
        },
        true);
    // Each test ID gets a handler that does nothing except report the command handled.
    for (int id : {Command::Test1, Command::Test2, Command::Test3}) {
        RegisterCommand(id, [] {});
    }
}

void MainFrame::SetAutoDisplayCells(bool on)
{
    // IsAutoDisplayCells reads only the menu item, so the tool button must be set together with it
    // or the two would disagree.
    mainMenu_.GetAutoDisplayItem().SetChecked(on);
    toolBar_.GetButton(Command::AutoDisplayCells).SetChecked(on);
}

void MainFrame::SetSortMethodText(const std::string& text)
{
    statusBar_.SetText(0, MainText::StatusBarSortMethodTitle.GetString() + text);
}

void MainFrame::RestorePlacement()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    // A placement is applied only when one was loaded and passes IsUsablePlacement; otherwise the
    // window keeps its default position.
    if (LoadPlacement(placement) && IsUsablePlacement(placement)) {
        SetWindowPlacement(placement);
    }
}

VyWindow::WMResult MainFrame::StoreSettingsOnClose()
{
    // A close that another program or the session's end posts while a modal window of this one
    // (a conversion, the entry dialog) or a batch runs would destroy their windows under them
    // and end the loops they run in: it is refused, as the system menu's close is.
    if (!IsEnabled() || (batchDialog_ && batchDialog_->IsRunning())) {
        return WMResult::Handled(0);
    }
    // Settings are written only once a close has been accepted; returning NotHandled lets the
    // window be destroyed.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    SavePlacement(GetWindowPlacement(placement));
    VELKARO::SetAutoDisplayCells(IsAutoDisplayCells());
    commonParameter_.WriteToFile(GetSettingsFilePath());
    return WMResult::NotHandled();
}

Entry* MainFrame::GetSelectedEntry()
{
    // Searching from -1 returns the first selected row. If nothing is selected the row is invalid
    // and the result is null.
    VyListViewItem row = list_.GetNextSelected(-1);
    return row.IsValid() ? list_.GetEntryOf(row.GetIndex()) : nullptr;
}

// ---- commands ----

void MainFrame::EditCommonParameter()
{
    ParameterPropertySheet sheet(commonParameter_);
    // The sheet's result is not checked, so cells are redisplayed whether it was confirmed or
    // cancelled.
    sheet.ShowDialog(*this);
    DisplayCellIfAutoDisplayCells();
}

void MainFrame::EditIndividualParameter()
{
    Entry* entry = GetSelectedEntry();
    if (!entry) {
        return;
    }
    if (!entry->HasIndividualParameter()) {
        // Yes starts the entry from a copy of the common set, No from a default ConvertParameter,
        // and Cancel returns with the entry untouched.
        VyMessageBox question(MB_YESNOCANCEL, MainText::MBEditIndividualParameterCopyCautionMessage.GetString(),
                              MainText::MBEditIndividualParameterCopyCautionCaption.GetString(), MB_ICONQUESTION);
        const int answer = question.ShowFor(*this);
        if (answer == IDYES) {
            entry->SetIndividualParameter(commonParameter_);
        } else if (answer == IDNO) {
            entry->SetIndividualParameter(Core::ConvertParameter());
        } else {
            return;
        }
    }
    // The sheet edits a copy, which is written back only when ShowDialog returns true. The Yes or
    // No choice above has already been stored on the entry by then, even if the sheet is
    // cancelled.
    Core::ConvertParameter own = *entry->GetIndividualParameter();
    ParameterPropertySheet sheet(own, entry->GetPath());
    if (sheet.ShowDialog(*this)) {
        entry->SetIndividualParameter(own);
    }
    DisplayCellIfAutoDisplayCells();
}

void MainFrame::ShowPropertyOfEntry()
{
    Entry* entry = GetSelectedEntry();
    if (!entry) {
        return;
    }
    // The dialog calls this to fetch its script rows. Without a VM, or when a script error is
    // caught, it gets an empty list.
    EntryDialog dialog(*entry, commonParameter_, [this, entry] {
        std::vector<std::pair<std::string, std::string>> rows;
        SquirrelErrorHandling([&] {
            if (squirrelVM_) {
                rows = squirrelVM_->GetEntryDialogListItems(entry);
            }
        });
        return rows;
    });
    dialog.ShowDialog(*this);
    DisplayCellIfAutoDisplayCells();
}

void MainFrame::ConvertEntry()
{
    Entry* entry = GetSelectedEntry();
    if (!entry) {
        return;
    }
    // The copy takes the entry's path as its input, so neither the entry's set nor the common set
    // is changed by converting.
    Core::ConvertParameter parameter =
        entry->HasIndividualParameter() ? *entry->GetIndividualParameter() : commonParameter_;
    parameter.input_file_path = entry->GetPath();
    ConverterDialog dialog(parameter, false);
    dialog.ShowDialog(*this);
}

void MainFrame::ConvertAllEntries()
{
    std::vector<Entry*> entries;
    // Entries are collected in displayed row order, which is the order the batch dialog receives.
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        entries.push_back(list_.GetEntryOf(row));
    }
    if (entries.empty()) {
        return;
    }
    // The previous batch dialog is destroyed before a new one is made, so only one exists at a
    // time.
    batchDialog_.reset();
    batchDialog_ = std::make_unique<MultipleConvertDialog>(*this, commonParameter_, std::move(entries));
    batchDialog_->ShowDialog(*this);
    // The main window is hidden while the batch runs, and StoreSettingsOnClose refuses a close
    // while the dialog reports running.
    Hide();
    batchDialog_->Show();
    batchDialog_->ConvertStart();
}

void MainFrame::ShowSettings()
{
    std::string language = language_;
    SettingsPropertySheet sheet(language);
    sheet.ShowDialog(*this);
    // Only the sheet's OK hands a choice over; the name is written either way, a cancelled
    // sheet's as it was.
    language_ = language;
    try {
        WriteLanguageSetting(GetSettingsFilePath(), language_);
    } catch (const VyWindowsSystemCallException& exception) {
        // The choice holds for this run only: the user must hear that the next start misses it.
        VyMessageBox failed(MB_OK, GetSettingsFilePath() + "\r\n" + exception.GetErrorMessage(),
                            StringTable::SettingsPropertySheet::Title.GetString(), MB_ICONERROR);
        failed.ShowFor(*this);
    }
}

void MainFrame::ConvertBmsonToBms()
{
    namespace Text = StringTable::Main;
    VyOpenFileDialog dialog(OpenFileBufferSize);
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(Text::BmsonToBmsFileDialogBmsonFile.GetString(), "*.bmson"));
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(Text::BmsonToBmsFileDialogAllFile.GetString(), "*.*"));
    if (!dialog.ShowDialog(*this)) {
        return;
    }
    const std::string path = dialog.GetFileName();
    // The output folder sits beside the chart, named after it with "_bms" in place of the
    // extension; a chart whose path ends in song.bmson gives a folder ending in song_bms.
    const std::string folder = VyPath::RemoveExtension(path) + "_bms";
    VyMessageBox question(MB_OKCANCEL, FormatWhole(Text::MBBmsonToBmsConfirmMessage, {path, folder}),
                          Text::MBBmsonToBmsConfirmCaption.GetString(), MB_ICONQUESTION);
    if (question.ShowFor(*this) != IDOK) {
        return;
    }
    // Both catch clauses below report through this one box.
    const auto showFailure = [this](const std::string& reason) {
        VyMessageBox failed(MB_OK, FormatWhole(Text::Unnamed40726, {reason}), Text::Unnamed40725.GetString(),
                            MB_ICONERROR);
        failed.ShowFor(*this);
    };
    try {
        // The completion box appears only after both parsing and conversion succeed; a throw from
        // either goes to the failure box instead.
        const std::shared_ptr<BL::Bmson::BmsonData> data = BL::Bmson::Parser().Parse(path);
        Core::BmsonConverter().ConvertToFileAndWave(*data, path, folder);
        VyMessageBox done(MB_OK, FormatWhole(Text::MBBmsonToBmsCompletedMessage, {folder}),
                          Text::MBBmsonToBmsCompletedCaption.GetString(), MB_ICONINFORMATION);
        done.ShowFor(*this);
    } catch (const VyException& exception) {
        // A file that cannot be read is the chart library's own exception, not a product one.
        showFailure(UserTextOf(exception));
    } catch (const std::system_error& error) {
        // A referenced image or sound that cannot be copied is the platform's file-system
        // error; it must not take the whole program down with the charts in its list.
        showFailure(error.what());
    }
}

void MainFrame::StartSearcher()
{
    // The searcher is expected in the same folder as this executable.
    const std::string path = VyPath::GetExecutingDirectory() + "\\velkaro_searcher.exe";
    const auto result = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecute returns a value above 32 on success; 32 or less means it failed.
    if (result > 32) {
        return;
    }
    // The error is read at once and shown together with the path the program tried to run.
    const DWORD error = ::GetLastError();
    VyMessageBox failed(MB_OK,
                        FormatWhole(MainText::MBStartSearcherErrorMessage,
                                    {path, VyUtility::GetLastErrorMessage(error)}),
                        MainText::MBStartSearcherErrorCaption.GetString(), MB_ICONERROR);
    failed.ShowFor(*this);
}

} // namespace Mainstay
} // namespace VELKARO
