// The tool window that lists the names of the output-file template language, each with its
// description, and copies a chosen name to the clipboard; closing it only hides it.
#pragma once

#include "vyl/vy_dialog.h"
#include "vyl/vy_font.h"
#include "vyl/vy_image_list.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_menu.h"

namespace VELKARO {
namespace Core {

class TemplatePathTranslateHelpDialog : public VyDialogModeless {
public:
    using List = VyWindowWithStyle<VyWindowWithStyle<VyListView, LVS_REPORT>,
                                   LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER>;
    static constexpr int ListId = 15001;
    static constexpr int CopyCommandId = 15002;

    TemplatePathTranslateHelpDialog();
    ~TemplatePathTranslateHelpDialog() override;

    DWORD GetStyle() const override { return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

    List& GetList() { return list_; }
    const VyMenu& GetContextMenu() const { return menu_; }

private:
    WMResult OnListNotify(NMHDR* header);
    void CopySelectedName();

    // Destroyed in the reverse order: menu, image list, font, list.
    List list_;
    VyFont font_;
    // Never filled: it only makes the rows 16 pixels high.
    VyImageList rowHeightImages_;
    VyMenu menu_;
};

} // namespace Core
} // namespace VELKARO
