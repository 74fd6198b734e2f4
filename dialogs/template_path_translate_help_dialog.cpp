/*
 * Builds the template-name help window once it is created. The window holds a fixed-pitch report
 * list, filled from a static table of names and string-table descriptions and widened until both
 * columns fit, and a right-click menu whose one command copies the selected row's name to the
 * clipboard. Created wires the size, notify, command and close handlers. OnListNotify selects the
 * clicked row and opens the menu, and the menu's command reaches CopySelectedName through the
 * command handler.
 */
#include "dialogs/template_path_translate_help_dialog.h"

#include "common/string_table.h"
#include "vyl/vy_clipboard.h"
#include "vyl/vy_windows_error.h"

#include <string>

namespace VELKARO {
namespace Core {

namespace {

struct Row {
    const char* name;
    // Null for the separator row, whose description is its name.
    const StringTable::ID* description;
};

} // namespace

// The image list's images are 1 by 16 pixels, with room for 8 and growth by 1. The menu is created
// empty and gets its one item in Created.
TemplatePathTranslateHelpDialog::TemplatePathTranslateHelpDialog()
    : font_(VyFont::CreateFixedPitch()), rowHeightImages_(VyImageList::Create(1, 16, ILC_COLOR32 | ILC_MASK, 8, 1)),
      menu_(VyMenu::CreatePopup(true))
{
}

TemplatePathTranslateHelpDialog::~TemplatePathTranslateHelpDialog() = default;

bool TemplatePathTranslateHelpDialog::Created()
{
    namespace Text = StringTable::TemplatePath;
    SetText(Text::Title.GetString());

    list_.CreateWith(CreateParameter(this, ListId));
    list_.SetFullRowSelect(true);
    list_.SetFont(font_);
    list_.SetSmallImageList(rowHeightImages_);

    RegisterWMSize(
        [this](int, int width, int height) {
            // Leaves a 2-pixel margin on every side: a 670x220 client gives a 666x216 list.
            list_.SetPositionSize(2, 2, width - 4, height - 4);
            return WMResult::Handled(0);
        },
        false);
    // Set after the WM_SIZE handler exists, so the resize it causes also places the list.
    SetClientSize(670, 220, false);

    menu_.AppendItem(CopyCommandId, Text::MenuCopy.GetString());
    AddNotifyHandler(ListId, [this](NMHDR* header) { return OnListNotify(header); });
    AddCommandHandler(CopyCommandId, [this](int, HWND) {
        CopySelectedName();
        return WMResult::Handled(0);
    });
    // Closing only hides: the owner shows the same window again.
    RegisterWMClose(
        [this] {
            Hide();
            return WMResult::Handled(0);
        },
        false);

    list_.SetGridLines(true);
    list_.AddColumn().SetText(Text::ColumnName.GetString());
    list_.AddColumn().SetText(Text::ColumnDescription.GetString());
    static const Row rows[] = {
        {"%input_bms_path%", &Text::TextInputBmsPath},
        {"%input%", &Text::TextOmitted},
        {"%auto_extension%", &Text::TextAutoExtension},
        {"%velkaro_directory%", &Text::TextVELKARODirectory},
        {"%header%(\"XXXXX\")", &Text::TextHeaderXXXXX},
        {"-----", nullptr},
        {"%basename%{...}%", &Text::TextBaseName},
        {"%dirname%{...}%", &Text::TextDirName},
        {"%remove_extension%{...}%", &Text::TextRemoveExtension},
        {"%change_auto_extension%{...}%", &Text::TextChangeAutoExtension},
    };
    for (const Row& row : rows) {
        VyListViewItem item = list_.AddItem();
        item.SetSubItemText(0, row.name);
        // The separator row repeats its dashes in the description column.
        item.SetSubItemText(1, row.description ? row.description->GetString() : std::string(row.name));
    }
    list_.GetColumn(0).AutoSizeWidth();
    list_.GetColumn(1).AutoSizeWidth();
    // The dialog shows both columns whole, however wide the language's texts make them.
    const int listFrame = list_.GetWidth() - list_.GetClientWidth();
    // Adds the list's own border (outer width minus client width) and the two 2-pixel margins.
    // Example: columns of 200 and 400 with a 4-pixel border need 200+400+4+4 = 608.
    const int needed = list_.GetColumn(0).GetWidth() + list_.GetColumn(1).GetWidth() + listFrame + 4;
    // The window only grows: a need below the current width, such as 608 against 670, keeps it as
    // it is.
    if (needed > GetClientWidth()) {
        SetClientSize(needed, GetClientHeight(), false);
    }
    list_.Show();
    return true;
}

VyWindow::WMResult TemplatePathTranslateHelpDialog::OnListNotify(NMHDR* header)
{
    // Every other notification is reported handled, with nothing done.
    if (header->code != static_cast<UINT>(NM_RCLICK)) {
        return WMResult::Handled(0);
    }
    POINT cursor = GetCursorPosition();
    // Client coordinates: the list's edge would otherwise shift the hit by its width.
    POINT point = list_.ScreenToClient(cursor);
    VyListViewItem hit = list_.HitTest(point.x, point.y);
    // Selecting the row under the cursor first makes the menu and the copy act on that row, since
    // the list allows one selection.
    if (hit.IsValid()) {
        hit.SetSelected(true);
    }
    // A click on empty space still offers the row that is selected.
    if (list_.GetNextSelected(-1).IsValid()) {
        // The menu goes at the screen position, not the client one used for the hit test.
        menu_.ShowPopup(*this, cursor.x, cursor.y);
    }
    return WMResult::Handled(0);
}

void TemplatePathTranslateHelpDialog::CopySelectedName()
{
    // Searching from -1 starts before the first row and returns the single selected row, if any.
    VyListViewItem selected = list_.GetNextSelected(-1);
    if (selected.IsValid()) {
        VyClipboard::SetString(selected.GetText());
    }
}

} // namespace Core
} // namespace VELKARO
