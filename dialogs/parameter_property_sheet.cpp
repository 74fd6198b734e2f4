/*
 * Builds the shared page frame, the General and Output pages, and the sheet that holds them. Each
 * page describes its controls as Placement rows. Created makes the controls from those rows,
 * UpdateControls copies the working set into them, and CheckValues and ApplyValues read them back,
 * checking the numbers in row order before writing them through the rows' member pointers. The
 * sheet keeps working_, a copy of target_, and ShowDialog copies it back only when every created
 * page applied; LoadParameter writes both sets at once, and SaveParameter applies the pages only
 * for the file and then restores the working copy. The Output page redraws a template example from
 * the sheet's parsed chart on every edit.
 */
#include "dialogs/parameter_property_sheet.h"

#include "base/bms_data.h"
#include "base/parser.h"
#include "common_script/icon_list.h"
#include "core/output_file_template.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_utility.h"

#include <sstream>


namespace VELKARO {

namespace Text = StringTable::ParameterPropertySheet;
using WMResult = VyWindow::WMResult;

namespace {

// Indexes into the application icon list: Created picks the second when the sheet has a chart path
// and the first otherwise.
const int CommonParameterIcon = 6;
const int IndividualParameterIcon = 11;
// Passed to every open-file dialog here; the save dialogs are built without a size.
const uint32_t OpenDialogBufferSize = 0x8200;
// The quality range that the Ogg Vorbis encoder accepts.
const double LowestOggQuality = Core::ConvertParameter::LowestOggBaseQuality;
const double HighestOggQuality = Core::ConvertParameter::HighestOggBaseQuality;

// One filter that matches every file name; each file dialog on the General page offers only this
// one.
VyFileDialog::Filter AllFilesFilter()
{
    return VyFileDialog::Filter::FilterWithPattern(Text::GeneralFileDialogAllFile.GetString(), "*.*");
}

// Empty when the user cancelled.
std::string PickFile(VyFileDialog& dialog, const VyWindow& owner)
{
    // The file name is read only after the dialog reports success, so callers need to test for
    // emptiness and nothing else.
    return dialog.ShowDialog(owner) ? dialog.GetFileName() : std::string();
}

} // namespace

// ---- the page frame ----

ParameterPropertySheet::ParameterPage::ParameterPage(ParameterPropertySheet& sheet, StringTable::ID title,
                                                     std::optional<StringTable::ID> errorCaption)
    : Page(title.GetString()), parameter_(sheet.working_), sheet_(sheet), errorCaption_(errorCaption)
{
}

ParameterPropertySheet::ParameterPage::~ParameterPage() = default;

// Each row's control is created with its id and group flag, placed, and given its string. The
// controls stay hidden until UpdateControls has filled them, so they first appear with the working
// set's values and enable states. KillActive runs the leave check, and Apply stores its result in
// applied_, which ShowDialog reads after the sheet closes.
bool ParameterPropertySheet::ParameterPage::Created()
{
    for (const Placement& row : GetPlacements()) {
        row.control->CreateWith(CreateParameter(this, row.id).WithGroup(row.group));
        row.control->SetPositionSize(row.x, row.y, row.width, row.height);
        if (row.text) {
            row.control->SetText(row.text->GetString());
        }
        // Kept only so the loop below can show every control once it is filled.
        controls_.push_back(row.control);
    }
    // Runs before UpdateControls, so the enable rules registered here already exist when
    // UpdateControls replays their clicks.
    ControlsCreated();
    GetHandlers().KillActive = [this] { return CheckValues(); };
    GetHandlers().Apply = [this] {
        applied_ = ApplyValues();
        return applied_;
    };
    // From here on, the sheet's LoadParameter and SaveParameter treat the page as live.
    created_ = true;
    UpdateControls();
    for (VyWindow* control : controls_) {
        control->Show();
    }
    return true;
}

// Each bound row's control gets its field according to the row's kind; rows without a field, such
// as labels and buttons, are skipped. A reference dynamic_cast throws std::bad_cast if a row pairs
// a field with the wrong kind of control.
void ParameterPropertySheet::ParameterPage::UpdateControls()
{
    for (const Placement& row : GetPlacements()) {
        if (const auto* check = std::get_if<CheckField>(&row.field)) {
            dynamic_cast<VyButtonWithCheck&>(*row.control).SetCheck(parameter_.*check->field);
        } else if (const auto* text = std::get_if<TextField>(&row.field)) {
            dynamic_cast<VyEdit&>(*row.control).SetText(parameter_.*text->field);
        } else if (const auto* whole = std::get_if<WholeField>(&row.field)) {
            // A stored -1 shows as 4294967295 unless the row asks for a signed display.
            const int32_t value = parameter_.*whole->field;
            dynamic_cast<VyEdit&>(*row.control)
                .SetText(whole->shownSigned ? std::to_string(value)
                                            : VyUtility::ToString(static_cast<uint32_t>(value)));
        } else if (const auto* real = std::get_if<RealField>(&row.field)) {
            dynamic_cast<VyEdit&>(*row.control).SetText(ToText(parameter_.*real->field));
        }
    }
    // Page-specific values go in after the rows, so they can build on the fields just shown.
    ShowValues();
    // A replayed BN_CLICKED for each rule sets the governed controls from the box states just
    // filled in, and runs the rule's after callback, such as the Output page's example.
    for (int id : enableRuleIds_) {
        CallCommandHandlers(id, BN_CLICKED, ::GetDlgItem(GetHandle(), id));
    }
}

// Only whole and real rows produce numbers, and they are pushed in row order so that ApplyValues
// can consume them with one iterator. On the first failure the function returns at once and leaves
// numbers partly filled.
std::optional<StringTable::ID> ParameterPropertySheet::ParameterPage::ReadNumbers(std::vector<double>& numbers)
{
    // Disabled edits are read too: their values stay in the set.
    std::optional<uint32_t> previousWhole;
    for (const Placement& row : GetPlacements()) {
        if (const auto* whole = std::get_if<WholeField>(&row.field)) {
            uint32_t value = 0;
            // Parsed in base 10 and bounded by largest: with largest 100, "100" passes and "101"
            // returns the row's message.
            if (!VyUtility::StringToUnsignedInteger(dynamic_cast<VyEdit&>(*row.control).GetText(), value, 10) ||
                value > whole->largest) {
                return whole->message;
            }
            // Compared with the previous whole row whether or not that row has an order message,
            // and the first whole row has nothing to compare with. Example: 500 followed by 200
            // returns orderMessage.
            if (whole->orderMessage && previousWhole && value < *previousWhole) {
                return whole->orderMessage;
            }
            // Real rows in between do not reset this, so the order check skips over them.
            previousWhole = value;
            numbers.push_back(value);
        } else if (const auto* real = std::get_if<RealField>(&row.field)) {
            double value = 0;
            // Written as !(in range) so that NaN fails too.
            if (!VyUtility::StringToDouble(dynamic_cast<VyEdit&>(*row.control).GetText(), value) ||
                !(value >= real->lowest && value <= real->highest)) {
                return real->message;
            }
            numbers.push_back(value);
        }
    }
    return std::nullopt;
}

// numbers_ is replaced only on success, so it always holds a complete set that matches the rows.
bool ParameterPropertySheet::ParameterPage::CheckValues()
{
    std::vector<double> numbers;
    if (std::optional<StringTable::ID> failure = ReadNumbers(numbers)) {
        // A page with number fields must pass an error caption; value() throws
        // std::bad_optional_access on an empty one.
        ShowError(errorCaption_.value(), *failure);
        return false;
    }
    numbers_ = std::move(numbers);
    return true;
}

// The check runs again so that numbers_ reflects the current text even when Apply arrives without
// a leave check first.
bool ParameterPropertySheet::ParameterPage::ApplyValues()
{
    if (!CheckValues()) {
        return false;
    }
    // One number per whole or real row, taken in the order ReadNumbers stored them.
    auto number = numbers_.begin();
    for (const Placement& row : GetPlacements()) {
        if (const auto* check = std::get_if<CheckField>(&row.field)) {
            parameter_.*check->field = dynamic_cast<VyButtonWithCheck&>(*row.control).GetCheck();
        } else if (const auto* text = std::get_if<TextField>(&row.field)) {
            parameter_.*text->field = dynamic_cast<VyEdit&>(*row.control).GetText();
        } else if (const auto* whole = std::get_if<WholeField>(&row.field)) {
            parameter_.*whole->field = static_cast<int32_t>(*number++);
        } else if (const auto* real = std::get_if<RealField>(&row.field)) {
            parameter_.*real->field = *number++;
        }
    }
    // Page-specific writes come after the rows, so they have the last word on any field they
    // share.
    TakeValues();
    return true;
}

// The id is recorded so that UpdateControls can replay the click. The box is captured by
// reference, so it must live as long as the handler; each caller passes a member of its own page.
void ParameterPropertySheet::ParameterPage::AddEnableRule(int id, const VyButtonWithCheck& box,
                                                          std::vector<const VyWindow*> governed,
                                                          std::function<void()> after)
{
    enableRuleIds_.push_back(id);
    AddCommandHandler(id, [&box, governed = std::move(governed), after = std::move(after)](int code, HWND) {
        // Other notifications are left for other handlers.
        if (code != BN_CLICKED) {
            return WMResult::NotHandled();
        }
        const bool enabled = box.GetCheck();
        for (const VyWindow* control : governed) {
            control->SetEnabled(enabled);
        }
        // Runs after the enabling, so the callback sees the new states.
        if (after) {
            after();
        }
        return WMResult::Handled(0);
    });
}

// The same click filter as an enable rule, without any enabling.
void ParameterPropertySheet::ParameterPage::AddCommand(int id, std::function<void()> command)
{
    AddCommandHandler(id, [command = std::move(command)](int code, HWND) {
        if (code != BN_CLICKED) {
            return WMResult::NotHandled();
        }
        command();
        return WMResult::Handled(0);
    });
}

std::string ParameterPropertySheet::ParameterPage::ToText(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

void ParameterPropertySheet::ParameterPage::ShowError(StringTable::ID caption, StringTable::ID text)
{
    VyMessageBoxWithType<MB_OK>(text.GetString(), caption.GetString(), MB_ICONHAND).ShowFor(*this);
}

// ---- General ----

ParameterPropertySheet::GeneralPage::GeneralPage(ParameterPropertySheet& sheet) : ParameterPage(sheet, Text::General)
{
    SetSize(268, 220);
}

// No whole or real rows here, so the page takes no error caption and its leave check always
// passes.
std::vector<ParameterPropertySheet::ParameterPage::Placement> ParameterPropertySheet::GeneralPage::GetPlacements()
{
    return {
        {&loadSaveGroup_, 0, 4, 4, 316, 60, Text::GeneralLoadSaveGroup},
        {&loadButton_, LoadButtonId, 24, 20, 120, 32, Text::GeneralLoadButton},
        {&saveButton_, SaveButtonId, 174, 20, 120, 32, Text::GeneralSaveButton},
        {&nameLabel_, 0, 4, 76, 100, 16, Text::GeneralNameLabel},
        {&nameEdit_, 0, 120, 72, 160, 20, std::nullopt, TextField{&Parameter::name}},
        {&useScriptCheck_, UseScriptCheckId, 4, 106, 200, 16, Text::GeneralUseScriptCheck,
         CheckField{&Parameter::use_script_file}},
        {&scriptLabel_, 0, 12, 130, 200, 16, Text::GeneralScriptLabel},
        {&scriptEdit_, 0, 12, 150, 300, 20, std::nullopt, TextField{&Parameter::script_file_path}},
        {&scriptRefButton_, ScriptRefButtonId, 316, 150, 52, 20, Text::GeneralScriptRefButton},
        {&outputLogCheck_, OutputLogCheckId, 4, 192, 200, 16, Text::GeneralOutputLogCheck,
         CheckField{&Parameter::output_log}},
        {&logLabel_, 0, 12, 216, 200, 16, Text::GeneralLogLabel},
        {&logEdit_, 0, 12, 236, 300, 20, std::nullopt, TextField{&Parameter::log_file_path}},
        {&logRefButton_, LogRefButtonId, 316, 236, 52, 20, Text::GeneralLogRefButton},
    };
}

// Script and log controls follow their boxes; the four buttons go to the handlers below.
void ParameterPropertySheet::GeneralPage::ControlsCreated()
{
    AddEnableRule(UseScriptCheckId, useScriptCheck_, {&scriptLabel_, &scriptEdit_, &scriptRefButton_});
    AddEnableRule(OutputLogCheckId, outputLogCheck_, {&logLabel_, &logEdit_, &logRefButton_});
    AddCommand(LoadButtonId, [this] { OnLoad(); });
    AddCommand(SaveButtonId, [this] { OnSave(); });
    AddCommand(ScriptRefButtonId, [this] { OnPickScript(); });
    AddCommand(LogRefButtonId, [this] { OnPickLog(); });
}

// Goes through the sheet, so every created page shows the loaded set, not just this one.
void ParameterPropertySheet::GeneralPage::OnLoad()
{
    VyOpenFileDialog dialog(OpenDialogBufferSize);
    dialog.GetFilters().push_back(AllFilesFilter());
    const std::string path = PickFile(dialog, *this);
    if (!path.empty()) {
        sheet_.LoadParameter(*this, path);
    }
}

// The file gets what every created page shows, not only this page.
void ParameterPropertySheet::GeneralPage::OnSave()
{
    VySaveFileDialog dialog;
    dialog.GetFilters().push_back(AllFilesFilter());
    const std::string path = PickFile(dialog, *this);
    if (!path.empty()) {
        sheet_.SaveParameter(*this, path);
    }
}

// The path goes into the edit only; the working set takes it on the next apply.
void ParameterPropertySheet::GeneralPage::OnPickScript()
{
    VyOpenFileDialog dialog(OpenDialogBufferSize);
    dialog.GetFilters().push_back(AllFilesFilter());
    const std::string path = PickFile(dialog, *this);
    if (!path.empty()) {
        scriptEdit_.SetText(path);
    }
}

void ParameterPropertySheet::GeneralPage::OnPickLog()
{
    VySaveFileDialog dialog;
    // An existing file can be chosen as the log without a confirmation prompt.
    dialog.SetOverwritePrompt(false);
    dialog.GetFilters().push_back(AllFilesFilter());
    const std::string path = PickFile(dialog, *this);
    if (!path.empty()) {
        logEdit_.SetText(path);
    }
}

// ---- Output ----

ParameterPropertySheet::OutputPage::OutputPage(ParameterPropertySheet& sheet)
    : ParameterPage(sheet, Text::Output, Text::OutputMBOggBaseQualityCaption),
      font_(VyFont::CreateFixedPitch())
{
}

ParameterPropertySheet::OutputPage::~OutputPage() = default;

// The quality row is the only number field, and it is bounded by the encoder's range, which is why
// the constructor passes an error caption. The two example edits have no field: ShowValues and
// UpdateExample fill them.
std::vector<ParameterPropertySheet::ParameterPage::Placement> ParameterPropertySheet::OutputPage::GetPlacements()
{
    return {
        {&outputAsOggCheck_, OutputAsOggCheckId, 4, 12, 300, 16, Text::OutputOutputAsOggCheck,
         CheckField{&Parameter::output_as_ogg}},
        {&qualityLabel_, 0, 12, 32, 220, 16, Text::OutputOggBaseQualityLabel},
        {&qualityEdit_, 0, 240, 28, 50, 20, std::nullopt,
         RealField{&Parameter::ogg_base_quality, LowestOggQuality, HighestOggQuality,
                   Text::OutputMBOggBaseQualityMessage}},
        {&neverOverwriteCheck_, 0, 4, 60, 360, 16, Text::OutputNeverOverwriteCheck,
         CheckField{&Parameter::never_overwrite_output_file}},
        {&removeCharCheck_, 0, 4, 88, 360, 16, Text::OutputRemoveCharCheck,
         CheckField{&Parameter::remove_can_not_use_character_as_file_path}},
        {&templateLabel_, 0, 4, 130, 300, 16, Text::OutputOutputFileTemplateLabel},
        {&helpButton_, TemplateHelpButtonId, 200, 124, 230, 24, Text::OutputOutputFileHelpButton},
        {&templateEdit_, TemplateEditId, 12, 156, 440, 20, std::nullopt, TextField{&Parameter::output_file_template}},
        {&exampleChartLabel_, 0, 12, 196, 200, 16, Text::OutputOutputFileExampleBms},
        {&exampleChartEdit_, 0, 152, 192, 300, 20, std::nullopt},
        {&exampleResultLabel_, 0, 12, 220, 300, 16, Text::OutputOutputFileExampleResult},
        {&exampleResultEdit_, 0, 12, 240, 440, 20, std::nullopt},
    };
}

void ParameterPropertySheet::OutputPage::ControlsCreated()
{
    // The font is a member made in the constructor, so it outlives the three edits that use it.
    templateEdit_.SetFont(font_);
    exampleChartEdit_.SetFont(font_);
    exampleResultEdit_.SetFont(font_);
    // The example's extension follows the box.
    AddEnableRule(OutputAsOggCheckId, outputAsOggCheck_, {&qualityLabel_, &qualityEdit_}, [this] { UpdateExample(); });
    // Shows the help dialog that is set up at the end of this method.
    AddCommand(TemplateHelpButtonId, [this] { helpDialog_.Show(); });
    // EN_CHANGE comes with every edit of the text, so the example follows each keystroke.
    AddCommandHandler(TemplateEditId, [this](int code, HWND) {
        if (code != EN_CHANGE) {
            return WMResult::NotHandled();
        }
        UpdateExample();
        return WMResult::Handled(0);
    });
    // The help dialog is set up with the sheet as its owner; the help button only shows it later.
    helpDialog_.ShowDialog(*GetPropertySheet());
}

void ParameterPropertySheet::OutputPage::ShowValues()
{
    // Without a chart, the edit shows the fixed example path, which UpdateExample then reads back
    // from the edit.
    exampleChartEdit_.SetText(sheet_.GetChartPath().value_or(ExampleChartPath));
}

void ParameterPropertySheet::OutputPage::UpdateExample()
{
    // With a chart its own path is used; otherwise the read-only edit's text is used. The chart
    // pointer may be null when there is no chart path.
    const std::string chartPath = sheet_.GetChartPath() ? *sheet_.GetChartPath() : exampleChartEdit_.GetText();
    std::string example;
    try {
        example = Core::TranslateTemplatePath(templateEdit_.GetText(), chartPath, outputAsOggCheck_.GetCheck(),
                                              sheet_.GetChart().get());
    } catch (const Core::OutputFileTemplate::Parser::IllegalFunction&) {
        // A template half typed has no example yet.
    }
    // An empty result clears the previous example. Exceptions of any other type propagate.
    exampleResultEdit_.SetText(example);
}

// ---- the sheet ----

ParameterPropertySheet::ParameterPropertySheet(Core::ConvertParameter& parameter, std::optional<std::string> chartPath)
    : VyPropertySheet(false), target_(parameter), working_(parameter), chartPath_(std::move(chartPath)),
      general_(*this), output_(*this), parser_(*this), mixin_(*this), audio_(*this), afterProcess_(*this)
{
    // Pages are added in GetPages order, which sets their tab order.
    for (ParameterPage* page : GetPages()) {
        AddPage(*page);
    }
    // Without a chart path, chart_ stays null.
    if (!chartPath_) {
        return;
    }
    try {
        BL::Parser::Parser parser;
        parser.not_nesting_if_statement = true;
        chart_ = parser.Parse(*chartPath_);
    } catch (...) {
        // A chart that does not parse still has its path for the example.
    }
    // Covers both a parse that throws and one that returns null: the empty chart carries only the
    // path and error level 0.
    if (!chart_) {
        chart_ = std::make_shared<BL::BmsData>();
        chart_->path = *chartPath_;
        chart_->most_serious_error_level = 0;
    }
}

ParameterPropertySheet::~ParameterPropertySheet() = default;

// The single fixed order that the constructor, ShowDialog, LoadParameter and SaveParameter all
// walk.
std::vector<ParameterPropertySheet::ParameterPage*> ParameterPropertySheet::GetPages()
{
    return {&general_, &output_, &parser_, &mixin_, &audio_, &afterProcess_};
}

bool ParameterPropertySheet::Created()
{
    // The icon shows whether the sheet edits one chart's set or the common set.
    SetIcon(ApplicationIconList::GetIcon(chartPath_ ? IndividualParameterIcon : CommonParameterIcon));
    SetText(Text::Title.GetString());
    return true;
}

bool ParameterPropertySheet::ShowDialog(VyWindow& owner)
{
    // Each showing starts from target_, so edits from an earlier cancelled showing are gone.
    working_ = target_;
    VyPropertySheet::ShowDialog(owner);
    // OK closes the sheet only after every created page applied; Cancel leaves one unapplied.
    bool confirmed = false;
    for (ParameterPage* page : GetPages()) {
        if (page->IsCreated()) {
            // A page the user never opened is neither required nor counted. If no page was
            // created, confirmed stays false.
            if (!page->IsApplied()) {
                return false;
            }
            confirmed = true;
        }
    }
    if (confirmed) {
        target_ = working_;
    }
    return confirmed;
}

bool ParameterPropertySheet::LoadParameter(VyWindow& owner, const std::string& path)
{
    // The profile functions read an unreadable file as an empty one: that would load the defaults.
    try {
        // The reader is opened only to test access, and it goes out of scope before the profile
        // read.
        VyFileReader probe(path, true);
    } catch (const VyFileAccessException& error) {
        ShowFileError(owner, path, VyUtility::GetErrnoMessage(error.GetErrorNumber()));
        return false;
    }
    Core::ConvertParameter loaded;
    loaded.ReadFromFile(path);
    // Both sets take the file's values, so a later Cancel keeps what was loaded.
    working_ = loaded;
    target_ = loaded;
    // Pages not created yet read working_ when they are first created.
    for (ParameterPage* page : GetPages()) {
        if (page->IsCreated()) {
            page->UpdateControls();
        }
    }
    return true;
}

bool ParameterPropertySheet::SaveParameter(VyWindow& owner, const std::string& path)
{
    // The pages apply into working_, so this copy restores it after the write.
    const Core::ConvertParameter kept = working_;
    for (ParameterPage* page : GetPages()) {
        if (page->IsCreated()) {
            // The result is ignored: a page whose check fails shows its box, writes nothing, and
            // the file gets that page's earlier values. applied_ is untouched, because only the
            // Apply handler sets it.
            page->ApplyValues();
        }
    }
    std::optional<std::string> failure;
    try {
        // The profile functions may only fail when they flush, without telling: open it first.
        VyFileWriter probe(path, true, true);
        // The probe is closed before WriteToFile opens the same path.
        probe.Close();
        working_.WriteToFile(path);
    } catch (const VyFileAccessException& error) {
        failure = VyUtility::GetErrnoMessage(error.GetErrorNumber());
    } catch (const VyWindowsSystemCallException& error) {
        failure = error.GetErrorMessage();
    }
    // Restored whether or not the write failed.
    working_ = kept;
    if (failure) {
        ShowFileError(owner, path, *failure);
        return false;
    }
    return true;
}

void ParameterPropertySheet::ShowFileError(VyWindow& owner, const std::string& path, const std::string& reason)
{
    // The caption reuses the load/save group's title.
    VyMessageBoxWithType<MB_OK>(path + "\n\n" + reason, Text::GeneralLoadSaveGroup.GetString(), MB_ICONHAND)
        .ShowFor(owner);
}

} // namespace VELKARO
