// The parsing, mixing, audio and after-process pages of the parameter sheet.
#include "dialogs/parameter_property_sheet.h"

#include "core/wave.h"
#include "vyl/vy_file_dialog.h"

#include <limits>

namespace VELKARO {

namespace Text = StringTable::ParameterPropertySheet;
using WMResult = VyWindow::WMResult;
using Page = ParameterPropertySheet::ParameterPage;

namespace {

// The upper bound of every bar-number field on the mixing page, both for the convert range and for
// the trimming range.
const uint32_t LastBarNumber = 999;
// The fields are 32-bit signed: a larger number would come back negative.
const uint32_t LargestFieldValue = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());
// The most samples a 16-bit stereo WAV file can hold (its RIFF size 36 + 4 x n is 32 bits), in
// seconds: more silence than that can never be written.
const double LongestFrontSilenceSecond = static_cast<double>((0xFFFFFFFFll - 36) / 4) / Core::Wave::SamplesPerSecond;
// The buffer size handed to the program picker's open dialog.
const uint32_t OpenDialogBufferSize = 0x8200;

} // namespace

// ---- Parser ----

ParameterPropertySheet::ParserPage::ParserPage(ParameterPropertySheet& sheet) : ParameterPage(sheet, Text::Parser)
{
}

std::vector<Page::Placement> ParameterPropertySheet::ParserPage::GetPlacements()
{
    // Each placement gives the control, a command id (0 where no rule or command refers to it),
    // four layout numbers, an optional caption and an optional binding. CheckField ties a check
    // box to a bool member of the parameter set.
    return {
        {&readAsUtf8Check_, 0, 4, 12, 400, 16, Text::ParserReadAsUTF8Check, CheckField{&Parameter::read_as_utf8}},
        {&ignoreBgaCheck_, 0, 4, 40, 400, 16, Text::ParserIgnoreBGAChannelCheck,
         CheckField{&Parameter::ignore_bga_channel}},
        {&notNestingIfCheck_, 0, 4, 60, 400, 16, Text::ParserNotNestingIfStatementCheck,
         CheckField{&Parameter::not_nesting_if_statement}},
    };
}

// ---- Mixin ----

ParameterPropertySheet::MixinPage::MixinPage(ParameterPropertySheet& sheet)
    : ParameterPage(sheet, Text::Mixin, Text::MixinMBKillActiveCaption)
{
}

std::vector<Page::Placement> ParameterPropertySheet::MixinPage::GetPlacements()
{
    // Each end field carries a second message, the order one, besides its own range message. The
    // silence field takes real numbers from 0 up to the WAV limit: (0xFFFFFFFF - 36) / 4 =
    // 1,073,741,814 samples after integer division, then divided by the sample rate.
    return {
        {&cancelAtResoundingCheck_, 0, 4, 12, 450, 16, Text::MixinCancelAtResoundingCheck,
         CheckField{&Parameter::cancel_at_resounding}},
        {&startLabel_, 0, 224, 44, 100, 16, Text::MixinStartLabel},
        {&endLabel_, 0, 328, 44, 100, 16, Text::MixinEndLabel},
        {&convertLabel_, 0, 88, 74, 150, 16, Text::MixinConvertStartEndBarNumberLabel},
        {&convertStartEdit_, 0, 240, 70, 40, 20, std::nullopt,
         WholeField{&Parameter::convert_start_bar_number, LastBarNumber, Text::MixinMBKillActiveMessageStart}},
        {&convertEndEdit_, 0, 340, 70, 40, 20, std::nullopt,
         WholeField{&Parameter::convert_end_bar_number, LastBarNumber, Text::MixinMBKillActiveMessageEnd,
                    Text::MixinMBKillActiveMessageOrder}},
        {&doTrimingCheck_, DoTrimingCheckId, 8, 114, 220, 16, Text::MixinDoTrimingCheck,
         CheckField{&Parameter::do_triming}},
        {&trimingStartEdit_, 0, 240, 110, 40, 20, std::nullopt,
         WholeField{&Parameter::triming_start_bar_number, LastBarNumber, Text::MixinMBKillActiveMessageTrimStart}},
        {&trimingEndEdit_, 0, 340, 110, 40, 20, std::nullopt,
         WholeField{&Parameter::triming_end_bar_number, LastBarNumber, Text::MixinMBKillActiveMessageTrimEnd,
                    Text::MixinMBKillActiveMessageTrimOrder}},
        {&removeFrontSilenceCheck_, 0, 4, 160, 240, 16, Text::MixinRemoveFrontSilenceCheck,
         CheckField{&Parameter::remove_front_silence}},
        {&insertFrontSilenceCheck_, InsertFrontSilenceCheckId, 4, 180, 240, 16, Text::MixinInsertFrontSilenceCheck,
         CheckField{&Parameter::insert_front_silence}},
        {&frontSilenceLabel_, 0, 4, 204, 120, 16, Text::MixinInsertFrontSilenceSecondLabel},
        {&frontSilenceEdit_, 0, 130, 200, 60, 20, std::nullopt,
         RealField{&Parameter::insert_front_silence_second, 0, LongestFrontSilenceSecond,
                   Text::MixinMBKillActiveMessageFrontSilence}},
    };
}

void ParameterPropertySheet::MixinPage::ControlsCreated()
{
    // The trimming edits follow the trimming check box, and the silence label and edit follow the
    // insert check box. The ids are those given to the check boxes in the placements above.
    AddEnableRule(DoTrimingCheckId, doTrimingCheck_, {&trimingStartEdit_, &trimingEndEdit_});
    AddEnableRule(InsertFrontSilenceCheckId, insertFrontSilenceCheck_, {&frontSilenceLabel_, &frontSilenceEdit_});
}

// ---- Audio ----

ParameterPropertySheet::AudioPage::AudioPage(ParameterPropertySheet& sheet)
    : ParameterPage(sheet, Text::Audio, Text::AudioMBKillActiveCaption)
{
}

std::vector<Page::Placement> ParameterPropertySheet::AudioPage::GetPlacements()
{
    // The group box comes after its buttons and starts a group itself, so that the four buttons
    // form a group of their own.
    return {
        {&noneRadio_, NoneRadioId, 16, 30, 200, 16, Text::AudioNormalizeKindNoneRadio, {}, true},
        {&peakRadio_, PeakRadioId, 16, 54, 200, 16, Text::AudioNormalizeKindPeakRadio},
        {&averageRadio_, AverageRadioId, 16, 78, 200, 16, Text::AudioNormalizeKindAverageRadio},
        {&overRadio_, OverRadioId, 16, 102, 200, 16, Text::AudioNormalizeKindOverRadio},
        {&kindGroup_, 0, 8, 10, 300, 140, Text::AudioNormalizeKindGroup, {}, true},
        {&overPpmLabel_, 0, 50, 126, 150, 16, Text::AudioNormalizeOverPPMLabel},
        {&overPpmEdit_, 0, 208, 122, 60, 20, std::nullopt,
         WholeField{&Parameter::normalize_over_ppm, LargestFieldValue, Text::AudioMBKillActiveMessageOverPPM}},
        {&volumeLabel_, 0, 8, 164, 100, 16, Text::AudioVolumeLabel},
        {&volumeEdit_, 0, 100, 160, 60, 20, std::nullopt,
         WholeField{&Parameter::volume, LargestFieldValue, Text::AudioMBKillActiveMessageVolume, std::nullopt, true}},
    };
}

void ParameterPropertySheet::AudioPage::ControlsCreated()
{
    for (int id : {NoneRadioId, PeakRadioId, AverageRadioId, OverRadioId}) {
        // Every radio button re-evaluates the PPM controls, so they are enabled only while Over is
        // checked.
        AddCommand(id, [this] { UpdateOverEnabled(); });
    }
}

void ParameterPropertySheet::AudioPage::ShowValues()
{
    using Kind = Core::NormalizeKind;
    const Kind kind = parameter_.normalize_kind;
    noneRadio_.SetCheck(kind == Kind::None);
    peakRadio_.SetCheck(kind == Kind::Peak);
    averageRadio_.SetCheck(kind == Kind::Average);
    // Default converts as Over does.
    overRadio_.SetCheck(kind != Kind::None && kind != Kind::Peak && kind != Kind::Average);
    UpdateOverEnabled();
}

void ParameterPropertySheet::AudioPage::UpdateOverEnabled()
{
    const bool over = overRadio_.GetCheck();
    overPpmLabel_.SetEnabled(over);
    overPpmEdit_.SetEnabled(over);
}

int32_t ParameterPropertySheet::AudioPage::GetCheckedKind() const
{
    using Kind = Core::NormalizeKind;
    // The first checked button in this order wins.
    const std::pair<const RadioButton*, Kind> buttons[] = {
        {&noneRadio_, Kind::None}, {&peakRadio_, Kind::Peak}, {&averageRadio_, Kind::Average}, {&overRadio_, Kind::Over}};
    for (const auto& [button, kind] : buttons) {
        if (button->GetCheck()) {
            return static_cast<int32_t>(kind);
        }
    }
    // This is reached only when no button is checked.
    return static_cast<int32_t>(Kind::Default);
}

void ParameterPropertySheet::AudioPage::TakeValues()
{
    // Only the normalisation kind is taken here. Because ShowValues shows Default as Over, a
    // stored Default comes back as Over once ShowValues and then TakeValues have run.
    parameter_.normalize_kind = static_cast<Core::NormalizeKind>(GetCheckedKind());
}

// ---- AfterProcess ----

ParameterPropertySheet::AfterProcessPage::AfterProcessPage(ParameterPropertySheet& sheet)
    : ParameterPage(sheet, Text::AfterProcess)
{
}

std::vector<Page::Placement> ParameterPropertySheet::AfterProcessPage::GetPlacements()
{
    // The program path and its arguments are text fields bound to the parameter set; the reference
    // button has a command id and no binding.
    return {
        {&executeCheck_, ExecuteAfterProcessCheckId, 4, 12, 384, 16, Text::AfterProcessExecuteAfterProcessCheck,
         CheckField{&Parameter::execute_after_process}},
        {&fileLabel_, 0, 12, 36, 384, 16, Text::AfterProcessExecuteFileLabel},
        {&fileEdit_, 0, 12, 56, 300, 20, std::nullopt, TextField{&Parameter::after_process_execute_file}},
        {&fileRefButton_, ExecuteFileRefButtonId, 316, 56, 52, 20, Text::AfterProcessExecuteFileRefButton},
        {&argumentsLabel_, 0, 12, 84, 320, 20, Text::AfterProcessExecuteArgumentsLabel},
        {&argumentsEdit_, 0, 12, 104, 360, 20, std::nullopt, TextField{&Parameter::after_process_execute_arguments}},
        {&argumentsHelpLabel_, 0, 24, 132, 384, 16, Text::AfterProcessExecuteArgumentsHelp},
        {&backgroundCheck_, 0, 12, 156, 384, 16, Text::AfterProcessStartOnBackgroundCheck,
         CheckField{&Parameter::after_process_start_on_background}},
        {&waitCheck_, 0, 12, 176, 384, 16, Text::AfterProcessWaitForProcessExitCheck,
         CheckField{&Parameter::after_process_wait_for_process_exit}},
        {&deleteOutputCheck_, 0, 12, 196, 384, 16, Text::AfterProcessDeleteOutputFileCheck,
         CheckField{&Parameter::after_process_delete_output_file}},
    };
}

void ParameterPropertySheet::AfterProcessPage::ControlsCreated()
{
    // All nine controls below the execute check box follow its state, so none of them can be
    // edited while no after-process is to run.
    AddEnableRule(ExecuteAfterProcessCheckId, executeCheck_,
                  {&fileLabel_, &fileEdit_, &fileRefButton_, &argumentsLabel_, &argumentsEdit_, &argumentsHelpLabel_,
                   &backgroundCheck_, &waitCheck_, &deleteOutputCheck_});
    // The reference button opens the program picker.
    AddCommand(ExecuteFileRefButtonId, [this] { OnPickProgram(); });
}

void ParameterPropertySheet::AfterProcessPage::OnPickProgram()
{
    // The picker lists executables first, then all files. Cancelling leaves the edit as it was,
    // and this method writes only the edit, not the parameter set.
    VyOpenFileDialog dialog(OpenDialogBufferSize);
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(Text::AfterProcessFileDialogExeFile.GetString(), "*.exe"));
    dialog.GetFilters().push_back(
        VyFileDialog::Filter::FilterWithPattern(Text::AfterProcessFileDialogAllFile.GetString(), "*.*"));
    if (dialog.ShowDialog(*this)) {
        fileEdit_.SetText(dialog.GetFileName());
    }
}

} // namespace VELKARO
