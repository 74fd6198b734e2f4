// The modal property dialog of one entry: its path, which parameter set a conversion of it uses,
// the buttons that switch to the common set, give it a set of its own and edit it, and convert
// it, and the name/value rows that the script computes for it.
#pragma once

#include "core/convert_parameter.h"
#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_list_view.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace VELKARO {
namespace Mainstay {

class Entry;

class EntryDialog : public VyDialog {
public:
    using PathLabel = VyWindowWithStyle<VyLabel, SS_PATHELLIPSIS>;
    using UsingParameterLabel = VyWindowWithStyle<VyLabel, SS_CENTER | SS_CENTERIMAGE | SS_SUNKEN>;
    using ItemList = VyWindowWithStyle<VyListView, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS>;
    // The script's rows for the entry, each a name and its text; the main window runs the script
    // under its error guard, so that a script error leaves no rows.
    using ItemSource = std::function<std::vector<std::pair<std::string, std::string>>()>;

    static constexpr int UseCommonButtonId = 14001;
    static constexpr int UseIndividualButtonId = 14002;
    static constexpr int ConvertButtonId = 14003;
    static constexpr int MinimumWidth = 350;
    static constexpr int MinimumHeight = 200;

    // The entry and the main window's common set stay the caller's while the dialog is shown.
    EntryDialog(Entry& entry, const Core::ConvertParameter& commonParameter, ItemSource items);
    ~EntryDialog() override;

    DWORD GetStyle() const override { return WS_DLGFRAME | WS_SYSMENU | WS_THICKFRAME; }
    DWORD GetExtendedStyle() const override { return WS_EX_TOOLWINDOW; }
    bool Created() override;

    // The set that a conversion of the entry takes: its own or the common one, with its path.
    Core::ConvertParameter MakeConversionParameter() const;

private:
    void SetClientArea(int width, int height);
    void LayOut(int width, int height);
    void FillItems();
    void UpdateUsingParameterLabel();
    void UseCommonParameter();
    void UseIndividualParameter();
    void Convert();

    Entry& entry_;
    const Core::ConvertParameter& commonParameter_;
    ItemSource items_;
    PathLabel pathLabel_;
    VyLabel titleLabel_;
    UsingParameterLabel usingParameterLabel_;
    VyPushButton commonButton_;
    VyPushButton individualButton_;
    VyPushButton convertButton_;
    ItemList itemList_;
};

} // namespace Mainstay
} // namespace VELKARO
