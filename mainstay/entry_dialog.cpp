/*
 * Builds and runs one entry's property dialog. Created makes the controls, sizes and centres the
 * window, fills the labels and the name/value rows, and wires the three buttons. WM_SIZE re-lays
 * the controls out through LayOut, and WM_SIZING keeps the window at least 350x200. The parameter
 * buttons change the entry's individual set directly, asking the user first, and then refresh the
 * label that names the set in use. Convert builds the entry's conversion set and shows a modal
 * converter dialog with it. The entry and the common set are only referred to, so both must
 * outlive the dialog.
 */
#include "mainstay/entry_dialog.h"

#include "common/string_table.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/entry.h"
#include "dialogs/parameter_property_sheet.h"
#include "vyl/vy_message_box.h"

namespace VELKARO {
namespace Mainstay {

namespace Text = StringTable::Entry;
using WMResult = VyWindow::WMResult;

// The item source may be empty; FillItems then adds no rows.
EntryDialog::EntryDialog(Entry& entry, const Core::ConvertParameter& commonParameter, ItemSource items)
    : entry_(entry), commonParameter_(commonParameter), items_(std::move(items))
{
}

EntryDialog::~EntryDialog() = default;

bool EntryDialog::Created()
{
    SetText(Text::Title.GetString());
    pathLabel_.CreateWith(CreateParameter(this));
    titleLabel_.CreateWith(CreateParameter(this));
    usingParameterLabel_.CreateWith(CreateParameter(this));
    commonButton_.CreateWith(CreateParameter(this, UseCommonButtonId));
    individualButton_.CreateWith(CreateParameter(this, UseIndividualButtonId));
    convertButton_.CreateWith(CreateParameter(this, ConvertButtonId));
    itemList_.CreateWith(CreateParameter(this));
    itemList_.SetGridLines(true);
    itemList_.SetFullRowSelect(true);

    RegisterWMSize(
        [this](int, int width, int height) {
            LayOut(width, height);
            return WMResult::Handled(0);
        },
        false);
    RegisterWMSizing(MakeMinimumSizedHandler(MinimumWidth, MinimumHeight), false);
    // Sized after the WM_SIZE handler is registered, so the resulting WM_SIZE lays the controls
    // out. The centring that follows uses the final size.
    SetClientArea(340, 400);
    MoveToCenterOfParent();

    titleLabel_.SetText(Text::UsingParameterTitleLabel.GetString());
    commonButton_.SetText(Text::UseCommonParameterButton.GetString());
    individualButton_.SetText(Text::UseIndividualParameterButton.GetString());
    convertButton_.SetText(Text::ConvertButton.GetString());
    VyListViewColumn name = itemList_.AddColumn();
    name.SetText(Text::ColumnName.GetString());
    name.SetWidth(120);
    VyListViewColumn value = itemList_.AddColumn();
    value.SetText(Text::ColumnValue.GetString());
    value.SetWidth(200);
    pathLabel_.SetText(entry_.GetPath());
    UpdateUsingParameterLabel();
    FillItems();

    AddCommandHandler(UseCommonButtonId, [this](int, HWND) {
        UseCommonParameter();
        return WMResult::Handled(0);
    });
    AddCommandHandler(UseIndividualButtonId, [this](int, HWND) {
        UseIndividualParameter();
        return WMResult::Handled(0);
    });
    AddCommandHandler(ConvertButtonId, [this](int, HWND) {
        Convert();
        return WMResult::Handled(0);
    });
    // Shown last, once every control has its text and its place.
    for (const VyWindow* control : std::initializer_list<const VyWindow*>{
             &pathLabel_, &titleLabel_, &usingParameterLabel_, &commonButton_, &individualButton_, &convertButton_,
             &itemList_}) {
        control->Show();
    }
    return true;
}

void EntryDialog::SetClientArea(int width, int height)
{
    SetClientSize(width, height, false);
    // The system gives the window a caption that its creation styles do not name: make up for it.
    const auto [clientWidth, clientHeight] = GetClientSize();
    // Grows the window by whatever the client fell short. Example: asking for 340x400 and getting
    // a 340x380 client grows the window by 0 and 20 pixels, so the client comes out at 340x400.
    SetSize(GetWidth() + width - clientWidth, GetHeight() + height - clientHeight);
}

void EntryDialog::LayOut(int width, int height)
{
    // Two buttons share a row around the middle. With width 340, half is 170, so both buttons are
    // 146 wide, at x=16 and x=178, each 8 pixels from the centre.
    const int half = width / 2;
    pathLabel_.SetPositionSize(8, 8, width - 16, 18);
    titleLabel_.SetPositionSize(8, 30, 100, 18);
    usingParameterLabel_.SetPositionSize(112, 27, 120, 18);
    commonButton_.SetPositionSize(16, 52, half - 24, 24);
    individualButton_.SetPositionSize(half + 8, 52, half - 24, 24);
    convertButton_.SetPositionSize(16, 84, width - 32, 24);
    // The list runs from y=116 down to 4 pixels above the bottom, so it shrinks first when the
    // window is made lower.
    itemList_.SetPositionSize(4, 116, width - 8, height - 120);
    // The label shortens its path for the width it had when the text was set.
    pathLabel_.SetText(pathLabel_.GetText());
}

void EntryDialog::FillItems()
{
    // A missing source gives no rows. The vector the source returns is a temporary that the
    // range-for keeps alive through the loop.
    for (const auto& [name, text] : items_ ? items_() : std::vector<std::pair<std::string, std::string>>()) {
        VyListViewItem row = itemList_.AddItem();
        row.SetText(name);
        row.SetSubItemText(1, text);
    }
}

void EntryDialog::UpdateUsingParameterLabel()
{
    usingParameterLabel_.SetText(entry_.HasIndividualParameter() ? Text::UsingParameterLabelIndividual.GetString()
                                                                  : Text::UsingParameterLabelCommon.GetString());
}

void EntryDialog::UseCommonParameter()
{
    // An entry already on the common set has nothing to reset, so it gets no question.
    if (!entry_.HasIndividualParameter()) {
        return;
    }
    VyMessageBoxWithType<MB_YESNO> question(Text::MBUseCommonMessage.GetString(), Text::MBUseCommonCaption.GetString(),
                                            MB_ICONQUESTION);
    // Yes drops the entry's own set; No keeps it unchanged.
    if (question.ShowFor(*this) == IDYES) {
        entry_.ResetIndividualParameter();
        UpdateUsingParameterLabel();
    }
}

void EntryDialog::UseIndividualParameter()
{
    if (!entry_.HasIndividualParameter()) {
        // An entry without its own set first gets one. Yes copies the common set, No starts from a
        // default ConvertParameter, and Cancel or closing the box leaves the entry as it was.
        VyMessageBoxWithType<MB_YESNOCANCEL> question(Text::MBUseIndividualMessage.GetString(),
                                                      Text::MBUseIndividualCaption.GetString(), MB_ICONQUESTION);
        const int answer = question.ShowFor(*this);
        if (answer != IDYES && answer != IDNO) {
            return;
        }
        entry_.SetIndividualParameter(answer == IDYES ? commonParameter_ : Core::ConvertParameter());
    }
    // The sheet edits a copy, so cancelling it leaves the entry's set as it was; only an accepted
    // sheet writes it back.
    Core::ConvertParameter individual = *entry_.GetIndividualParameter();
    ParameterPropertySheet sheet(individual, entry_.GetPath());
    if (sheet.ShowDialog(*this)) {
        entry_.SetIndividualParameter(individual);
    }
    // Refreshes even after a cancelled sheet, since the entry may just have gained its own set
    // above.
    UpdateUsingParameterLabel();
}

Core::ConvertParameter EntryDialog::MakeConversionParameter() const
{
    Core::ConvertParameter parameter = entry_.HasIndividualParameter() ? *entry_.GetIndividualParameter()
                                                                        : commonParameter_;
    // The entry's path replaces whatever input path the chosen set holds.
    parameter.input_file_path = entry_.GetPath();
    return parameter;
}

void EntryDialog::Convert()
{
    // Built on each click, so the set reflects changes made since the dialog opened.
    ConverterDialog dialog(MakeConversionParameter(), false);
    dialog.ShowDialog(*this);
}

} // namespace Mainstay
} // namespace VELKARO
