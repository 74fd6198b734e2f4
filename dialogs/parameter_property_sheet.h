// The modal sheet in which the user edits one parameter set on six pages. The pages edit a
// working copy that OK applies to the set as a whole: Cancel leaves the set as it was, except
// that a set loaded from a file replaces it at once. The General page loads and saves whole sets
// as ini files; the Output page shows the output-file template applied to an example chart as it
// is typed.
#pragma once

#include "common/string_table.h"
#include "core/convert_parameter.h"
#include "dialogs/template_path_translate_help_dialog.h"
#include "vyl/vy_control.h"
#include "vyl/vy_font.h"
#include "vyl/vy_property_sheet.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace VELKARO {
namespace BL {
struct BmsData;
}

class ParameterPropertySheet : public VyPropertySheet {
public:
    using GroupBox = VyWindowWithStyle<VyPushButton, BS_GROUPBOX>;
    using CheckBox = VyWindowWithStyle<VyButtonWithCheck, BS_AUTOCHECKBOX>;
    using RadioButton = VyWindowWithStyle<VyButtonWithCheck, BS_AUTORADIOBUTTON>;
    using DigitsEdit = VyWindowWithStyle<VyEdit, ES_NUMBER>;
    using ReadOnlyEdit = VyWindowWithStyle<VyEdit, ES_READONLY>;

    static constexpr int LoadButtonId = 11001;
    static constexpr int SaveButtonId = 11002;
    static constexpr int UseScriptCheckId = 11003;
    static constexpr int ScriptRefButtonId = 11004;
    static constexpr int OutputLogCheckId = 11005;
    static constexpr int LogRefButtonId = 11006;
    static constexpr int OutputAsOggCheckId = 11007;
    static constexpr int TemplateEditId = 11008;
    static constexpr int TemplateHelpButtonId = 11009;
    static constexpr int DoTrimingCheckId = 11010;
    static constexpr int InsertFrontSilenceCheckId = 11011;
    static constexpr int NoneRadioId = 11012;
    static constexpr int PeakRadioId = 11013;
    static constexpr int AverageRadioId = 11014;
    static constexpr int OverRadioId = 11015;
    static constexpr int ExecuteAfterProcessCheckId = 11016;
    static constexpr int ExecuteFileRefButtonId = 11017;

    // Shown for the template when the sheet has no chart.
    static constexpr const char* ExampleChartPath = "C:\\hoge\\fuga\\piyo.bms";

    class WithCreatedFlag {
    public:
        virtual ~WithCreatedFlag() = default;
        bool IsCreated() const { return created_; }
        // The working set's values into the controls, then the enabled states that follow them.
        virtual void UpdateControls() = 0;

    protected:
        bool created_ = false;
    };

    // What the six pages share: controls placed from rows that also bind them to the fields of
    // the working set, enable rules, the leave check and the apply handler.
    class ParameterPage : public VyPropertySheet::Page, public WithCreatedFlag {
    public:
        // errorCaption heads the box of the leave check; pages without number fields need none.
        ParameterPage(ParameterPropertySheet& sheet, StringTable::ID title,
                      std::optional<StringTable::ID> errorCaption = std::nullopt);
        ~ParameterPage() override;

        bool Created() override;
        void UpdateControls() override;

        // The leave check: the number fields are read in row order; the first that does not read
        // shows its message and keeps the page.
        bool CheckValues();
        // The check, then the controls into the working set; false writes nothing.
        bool ApplyValues();
        // Whether the last apply of the sheet's OK went through.
        bool IsApplied() const { return applied_; }

    protected:
        using Parameter = Core::ConvertParameter;
        // A check box's state.
        struct CheckField {
            bool Parameter::*field;
        };
        // An edit's text as it is.
        struct TextField {
            std::string Parameter::*field;
        };
        // A decimal whole number from 0 to largest. With orderMessage it may not be below the
        // whole number of the row before it. Shown unsigned unless shownSigned.
        struct WholeField {
            int32_t Parameter::*field;
            uint32_t largest;
            StringTable::ID message;
            std::optional<StringTable::ID> orderMessage = std::nullopt;
            bool shownSigned = false;
        };
        // A number from lowest to highest.
        struct RealField {
            double Parameter::*field;
            double lowest, highest;
            StringTable::ID message;
        };
        using Field = std::variant<std::monostate, CheckField, TextField, WholeField, RealField>;

        struct Placement {
            VyWindow* control;
            int id;
            int x, y, width, height;
            std::optional<StringTable::ID> text;
            // A check field needs a check box, the others an edit.
            Field field = {};
            bool group = false;
        };

        virtual std::vector<Placement> GetPlacements() = 0;
        // Controls that need more than their rows: fonts, handlers, windows of their own.
        virtual void ControlsCreated() {}
        // The page's own values beyond its field rows.
        virtual void ShowValues() {}
        virtual void TakeValues() {}

        // On a click of the box the governed controls are enabled exactly when it is checked.
        void AddEnableRule(int id, const VyButtonWithCheck& box, std::vector<const VyWindow*> governed,
                           std::function<void()> after = nullptr);
        void AddCommand(int id, std::function<void()> command);
        // Six significant digits, as a stream writes a double by default (0.5 shows as 0.5).
        static std::string ToText(double value);
        // An error box owned by the page.
        void ShowError(StringTable::ID caption, StringTable::ID text);

        Core::ConvertParameter& parameter_;
        ParameterPropertySheet& sheet_;
        std::vector<int> enableRuleIds_;

    private:
        // The message of the first number field that does not read; the numbers in row order.
        std::optional<StringTable::ID> ReadNumbers(std::vector<double>& numbers);

        std::optional<StringTable::ID> errorCaption_;
        std::vector<VyWindow*> controls_;
        // The numbers the last leave check read, in row order.
        std::vector<double> numbers_;
        bool applied_ = false;
    };

    class GeneralPage : public ParameterPage {
    public:
        explicit GeneralPage(ParameterPropertySheet& sheet);

    private:
        std::vector<Placement> GetPlacements() override;
        void ControlsCreated() override;
        void OnLoad();
        void OnSave();
        void OnPickScript();
        void OnPickLog();

        GroupBox loadSaveGroup_;
        VyPushButton loadButton_, saveButton_;
        VyLabel nameLabel_;
        VyEdit nameEdit_;
        CheckBox useScriptCheck_;
        VyLabel scriptLabel_;
        VyEdit scriptEdit_;
        VyPushButton scriptRefButton_;
        CheckBox outputLogCheck_;
        VyLabel logLabel_;
        VyEdit logEdit_;
        VyPushButton logRefButton_;
    };

    class OutputPage : public ParameterPage {
    public:
        explicit OutputPage(ParameterPropertySheet& sheet);
        ~OutputPage() override;

    private:
        std::vector<Placement> GetPlacements() override;
        void ControlsCreated() override;
        void ShowValues() override;
        void UpdateExample();

        Core::TemplatePathTranslateHelpDialog helpDialog_;
        VyFont font_;
        CheckBox outputAsOggCheck_;
        VyLabel qualityLabel_;
        VyEdit qualityEdit_;
        CheckBox neverOverwriteCheck_;
        CheckBox removeCharCheck_;
        VyLabel templateLabel_;
        VyPushButton helpButton_;
        VyEdit templateEdit_;
        VyLabel exampleChartLabel_;
        ReadOnlyEdit exampleChartEdit_;
        VyLabel exampleResultLabel_;
        ReadOnlyEdit exampleResultEdit_;
    };

    class ParserPage : public ParameterPage {
    public:
        explicit ParserPage(ParameterPropertySheet& sheet);

    private:
        std::vector<Placement> GetPlacements() override;

        CheckBox readAsUtf8Check_, ignoreBgaCheck_, notNestingIfCheck_;
    };

    class MixinPage : public ParameterPage {
    public:
        explicit MixinPage(ParameterPropertySheet& sheet);

    private:
        std::vector<Placement> GetPlacements() override;
        void ControlsCreated() override;

        CheckBox cancelAtResoundingCheck_;
        VyLabel startLabel_, endLabel_, convertLabel_;
        DigitsEdit convertStartEdit_, convertEndEdit_;
        CheckBox doTrimingCheck_;
        DigitsEdit trimingStartEdit_, trimingEndEdit_;
        CheckBox removeFrontSilenceCheck_;
        CheckBox insertFrontSilenceCheck_;
        VyLabel frontSilenceLabel_;
        VyEdit frontSilenceEdit_;
    };

    class AudioPage : public ParameterPage {
    public:
        explicit AudioPage(ParameterPropertySheet& sheet);

    private:
        std::vector<Placement> GetPlacements() override;
        void ControlsCreated() override;
        void ShowValues() override;
        void TakeValues() override;
        void UpdateOverEnabled();
        // Default has no button of its own: it shows as Over and is stored as the checked one.
        int32_t GetCheckedKind() const;

        RadioButton noneRadio_, peakRadio_, averageRadio_, overRadio_;
        GroupBox kindGroup_;
        VyLabel overPpmLabel_;
        DigitsEdit overPpmEdit_;
        VyLabel volumeLabel_;
        DigitsEdit volumeEdit_;
    };

    class AfterProcessPage : public ParameterPage {
    public:
        explicit AfterProcessPage(ParameterPropertySheet& sheet);

    private:
        std::vector<Placement> GetPlacements() override;
        void ControlsCreated() override;
        void OnPickProgram();

        CheckBox executeCheck_;
        VyLabel fileLabel_;
        VyEdit fileEdit_;
        VyPushButton fileRefButton_;
        VyLabel argumentsLabel_;
        VyEdit argumentsEdit_;
        VyLabel argumentsHelpLabel_;
        CheckBox backgroundCheck_, waitCheck_, deleteOutputCheck_;
    };

    // The sheet edits a copy of parameter; a chart path (an entry's) is parsed for the template
    // example and picks the individual-parameter icon.
    explicit ParameterPropertySheet(Core::ConvertParameter& parameter,
                                    std::optional<std::string> chartPath = std::nullopt);
    ~ParameterPropertySheet() override;

    bool Created() override;
    // Modal. True when OK applied the pages to the set; otherwise the set keeps what it had, or
    // the set last loaded from a file.
    bool ShowDialog(VyWindow& owner);

    Core::ConvertParameter& GetWorkingParameter() { return working_; }
    const std::optional<std::string>& GetChartPath() const { return chartPath_; }
    // Null without a chart path; an empty chart of level Internal when the chart did not parse.
    const std::shared_ptr<BL::BmsData>& GetChart() const { return chart_; }

    // The section ConvertParameter of the file replaces the edited set at once, so that a later
    // Cancel keeps it, and the created pages show it; a file that cannot be read shows an error
    // box owned by the window and changes nothing. True when it was read.
    bool LoadParameter(VyWindow& owner, const std::string& path);
    // The file gets what the created pages show; the working set itself stays as it was. A file
    // that cannot be written shows an error box. True when it was written.
    bool SaveParameter(VyWindow& owner, const std::string& path);

private:
    std::vector<ParameterPage*> GetPages();
    void ShowFileError(VyWindow& owner, const std::string& path, const std::string& reason);

    Core::ConvertParameter& target_;
    Core::ConvertParameter working_;
    std::optional<std::string> chartPath_;
    std::shared_ptr<BL::BmsData> chart_;
    GeneralPage general_;
    OutputPage output_;
    ParserPage parser_;
    MixinPage mixin_;
    AudioPage audio_;
    AfterProcessPage afterProcess_;
};

} // namespace VELKARO
