/*
 * Tests the property sheet that edits a conversion parameter set by acting on it as a user would:
 * each test builds a ParameterPropertySheet over a ConvertParameter, and Run shows it modally on
 * the test thread while a SheetUser on a second thread shows pages, reads, types, clicks and
 * presses buttons. Tables of control positions (ControlRows, EnableRule, LeaveCase) are checked
 * against Sample(), whose shown fields all differ from their defaults, so a value that was never
 * moved in or out of a control becomes a mismatch. FieldsOf flattens a set into a key map, so
 * whole sets can be compared and single keys replaced by their expected values. All tests share
 * one owner window, made in SetUpTestSuite and destroyed in TearDownTestSuite.
 */
#include "vy_gtest.h"
#include "dialogs/parameter_sheet_user.h"
#include "tests/support/vy_unique_name.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "base/bms_data.h"
#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "dialogs/parameter_property_sheet.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using VELKARO::ParameterPropertySheet;
using VELKARO::Core::ConvertParameter;
using VELKARO::Core::NormalizeKind;
namespace Text = VELKARO::StringTable::ParameterPropertySheet;
using namespace VyWindowTest;

namespace {

// Page indices in tab order, as passed to SheetUser::Show and stored in ControlRow::page;
// PageCount follows the last page so loops stop there, and PageNames must keep the same order
// because it is indexed by these values for failure messages and screenshot names.
enum PageIndex { General, Output, Parser, Mixin, Audio, AfterProcess, PageCount };
const char* const PageNames[] = {"general", "output", "parser", "mixin", "audio", "after_process"};

using Fields = std::map<std::string, ConvertParameter::FieldValue>;

// Copies every key and value that VisitFields reports into an ordered map, where a repeated key
// would keep its last value; two such maps compare key by key and value by value, so one EXPECT_EQ
// covers a whole set.
Fields FieldsOf(const ConvertParameter& parameter)
{
    Fields fields;
    parameter.VisitFields([&](const char* key, const ConvertParameter::FieldValue& value) { fields[key] = value; });
    return fields;
}

// The per-process suffix keeps files of concurrent test processes apart, while the same name gives
// the same path within one process; AChartThatDoesNotParseBecomesAnEmptyChartWithItsPath relies on
// this by calling TempPath twice and comparing the results.
std::string TempPath(const std::string& name)
{
    char temp[MAX_PATH] = {};
    ::GetTempPathA(sizeof(temp), temp);
    return std::string(temp) + "velkaro-sheet-" + VyTest::ProcessUniqueSuffix() + "-" + name;
}

// A set in which every field that a page shows differs from its default.
ConvertParameter Sample()
{
    ConvertParameter p;
    // No control shows the input path: OK must leave it as it is, while a load replaces the whole
    // set and leaves it empty, as the load tests check.
    p.input_file_path = "C:\\charts\\input.bms";
    p.name = "demo set";
    p.use_script_file = true;
    p.script_file_path = "C:\\s\\a.nut";
    p.output_log = false;
    p.log_file_path = "C:\\l\\b.log";
    p.output_as_ogg = true;
    p.ogg_base_quality = 0.25;
    p.never_overwrite_output_file = false;
    p.remove_can_not_use_character_as_file_path = false;
    p.output_file_template = "%input%.x";
    p.read_as_utf8 = true;
    p.ignore_bga_channel = false;
    p.not_nesting_if_statement = false;
    p.cancel_at_resounding = false;
    p.convert_start_bar_number = 3;
    p.convert_end_bar_number = 40;
    p.do_triming = true;
    p.triming_start_bar_number = 5;
    p.triming_end_bar_number = 30;
    p.remove_front_silence = false;
    p.insert_front_silence = false;
    p.insert_front_silence_second = 1.5;
    // With Peak the first test expects the button at 16,54 to be checked, and its NormalizeKind
    // row clicks the button at 16,78, which must store kind 3 as an int32_t field value.
    p.normalize_kind = NormalizeKind::Peak;
    p.normalize_over_ppm = 250;
    p.volume = 80;
    p.execute_after_process = true;
    p.after_process_execute_file = "C:\\p\\q.exe";
    p.after_process_execute_arguments = "\"%1\"";
    p.after_process_start_on_background = true;
    p.after_process_wait_for_process_exit = false;
    p.after_process_delete_output_file = true;
    // These two fields have no row in ControlRows, yet they are still compared through
    // FieldsOf(Sample()), so the sheet must carry them through OK, Save and Load unchanged.
    p.immediately_abort_error_level = 3;
    p.bar_resolution_max = 77;
    return p;
}

class ParameterPropertySheetTest : public ::testing::Test {
protected:
    // A VyException from Build becomes a reported failure with its dump, instead of escaping the
    // suite setup.
    static void SetUpTestSuite()
    {
        try {
            Build();
        } catch (const VyException& e) {
            ADD_FAILURE() << e.Dump();
        }
    }
    // Common controls and the language strings must be ready before any sheet is made; the icon
    // list is only initialised when it is not yet, so the call is done once per process. The
    // top-level owner is the parent passed to every ShowDialog, SaveParameter and LoadParameter.
    static void Build()
    {
        VyWindow::InitializeCommonControls();
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        if (!VELKARO::ApplicationIconList::IsInitialized()) {
            VELKARO::ApplicationIconList::InitializeIcons();
        }
        owner = new VyWindowTest::TopPanel();
        owner->CreateTopLevel();
    }
    // The window handle is destroyed before its wrapper is deleted, and owner is reset so no later
    // use sees a freed pointer.
    static void TearDownTestSuite()
    {
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        owner = nullptr;
    }

    // Shows the sheet on this thread while the user acts from a thread of its own; whatever the
    // user leaves open is cancelled. The sheet's answer: whether OK applied.
    static bool Run(ParameterPropertySheet& sheet, const std::function<void(SheetUser&)>& act, bool* opened = nullptr)
    {
        // Set only once ShowDialog has returned; the driver passes it to CloseEverything as the
        // sign that the sheet's modal call is over.
        std::atomic<bool> returned{false};
        // Records whether Open succeeded, so a caller can tell a sheet that never appeared from
        // one whose actions failed; act runs only in that case.
        std::atomic<bool> seen{false};
        // The SheetUser is given the test thread's id because the sheet is created and runs on
        // this thread, not on the driver's.
        SheetUser user(::GetCurrentThreadId());
        // The actions need their own thread because ShowDialog blocks this one until the sheet
        // closes. A failed ASSERT inside act only returns from act, and CloseEverything runs after
        // it either way, so a failing test does not leave the sheet open.
        VyFunctionThread driver([&] {
            if (user.Open()) {
                seen = true;
                act(user);
            }
            user.CloseEverything(returned);
        });
        // The driver has to be running before the blocking ShowDialog call, since it is what
        // eventually closes the sheet.
        driver.Start();
        const bool confirmed = sheet.ShowDialog(*owner);
        // Set before Wait, so the driver's closing step can see the modal call has ended and
        // finish.
        returned = true;
        driver.Wait();
        if (opened) {
            *opened = seen;
        }
        return confirmed;
    }

    // Shared by every test of the suite; null outside SetUpTestSuite and TearDownTestSuite.
    static VyWindowTest::TopPanel* owner;
};

// The static owner's definition, null until Build creates the window.
VyWindowTest::TopPanel* ParameterPropertySheetTest::owner = nullptr;

// ---- value transfer ----

enum class Kind { Edit, Check, Radio };

// One control of a page: what it shows for Sample() and what the user does to it. Rows run in
// order: a governed control comes before the box that disables it.
struct ControlRow {
    // A PageIndex value; rows are matched to pages by comparing it with the page being visited.
    int page;
    Kind kind;
    // Position of the control within its page, which SheetUser uses to find it.
    int x, y;
    // The key of the field in FieldsOf, used both for what is shown and for the expected value
    // after OK.
    const char* key;
    std::string shown;         // edits: the text; boxes: "1" checked, "0" not
    std::string typed;         // edits only
    // The value the field must hold after the edit, with the type its FieldValue reports:
    // std::string, double, int32_t or bool. A box's after value is the opposite of its shown
    // value, since it gets a single click.
    ConvertParameter::FieldValue after;
};

// Built once on first call. Typed numbers keep each end at or above its start (7 to 70, 8 to 9),
// so the Mixin page's leave check lets the visit go on to the next page; and because an edit comes
// before its box, ScriptFilePath is typed while UseScriptFile is still checked, and only then is
// the box cleared.
const std::vector<ControlRow>& ControlRows()
{
    static const std::vector<ControlRow> rows = {
        {General, Kind::Edit, 120, 72, "Name", "demo set", "edited", std::string("edited")},
        {General, Kind::Edit, 12, 150, "ScriptFilePath", "C:\\s\\a.nut", "C:\\t.nut", std::string("C:\\t.nut")},
        {General, Kind::Check, 4, 106, "UseScriptFile", "1", "", false},
        {General, Kind::Edit, 12, 236, "LogFilePath", "C:\\l\\b.log", "C:\\u.log", std::string("C:\\u.log")},
        {General, Kind::Check, 4, 192, "OutputLog", "0", "", true},
        {Output, Kind::Edit, 240, 28, "OggBaseQuality", "0.25", "0.75", 0.75},
        {Output, Kind::Check, 4, 12, "OutputAsOgg", "1", "", false},
        {Output, Kind::Check, 4, 60, "NeverOverwriteOutputFile", "0", "", true},
        {Output, Kind::Check, 4, 88, "RemoveCanNotUseCharacterAsFilePath", "0", "", true},
        {Output, Kind::Edit, 12, 156, "OutputFileTemplate", "%input%.x", "%input%.y", std::string("%input%.y")},
        {Parser, Kind::Check, 4, 12, "ReadAsUTF8", "1", "", false},
        {Parser, Kind::Check, 4, 40, "IgnoreBgaChannel", "0", "", true},
        {Parser, Kind::Check, 4, 60, "NotNestingIfStatement", "0", "", true},
        {Mixin, Kind::Check, 4, 12, "CancelAtResounding", "0", "", true},
        {Mixin, Kind::Edit, 240, 70, "ConvertStartBarNumber", "3", "7", int32_t(7)},
        {Mixin, Kind::Edit, 340, 70, "ConvertEndBarNumber", "40", "70", int32_t(70)},
        {Mixin, Kind::Edit, 240, 110, "TrimingStartBarNumber", "5", "8", int32_t(8)},
        {Mixin, Kind::Edit, 340, 110, "TrimingEndBarNumber", "30", "9", int32_t(9)},
        {Mixin, Kind::Check, 8, 114, "DoTriming", "1", "", false},
        {Mixin, Kind::Check, 4, 160, "RemoveFrontSilence", "0", "", true},
        {Mixin, Kind::Check, 4, 180, "InsertFrontSilence", "0", "", true},
        {Mixin, Kind::Edit, 130, 200, "InsertFrontSilenceSecond", "1.5", "2.25", 2.25},
        {Audio, Kind::Radio, 16, 78, "NormalizeKind", "0", "", int32_t(3)},
        {Audio, Kind::Edit, 208, 122, "NormalizeOverPPM", "250", "500", int32_t(500)},
        {Audio, Kind::Edit, 100, 160, "Volume", "80", "120", int32_t(120)},
        {AfterProcess, Kind::Edit, 12, 56, "AfterProcessExecuteFile", "C:\\p\\q.exe", "C:\\r.exe",
         std::string("C:\\r.exe")},
        {AfterProcess, Kind::Edit, 12, 104, "AfterProcessExecuteArguments", "\"%1\"", "-x", std::string("-x")},
        {AfterProcess, Kind::Check, 12, 156, "AfterProcessStartOnBackground", "1", "", false},
        {AfterProcess, Kind::Check, 12, 176, "AfterProcessWaitForProcessExit", "0", "", true},
        {AfterProcess, Kind::Check, 12, 196, "AfterProcessDeleteOutputFile", "1", "", false},
        {AfterProcess, Kind::Check, 4, 12, "ExecuteAfterProcess", "1", "", false},
    };
    return rows;
}

// Edits are found by the "Edit" class at the row's position; boxes and radio buttons report "1" or
// "0", in the form of ControlRow::shown.
std::string Shown(const SheetUser& user, const ControlRow& row)
{
    if (row.kind == Kind::Edit) {
        return user.Read(row.page, "Edit", row.x, row.y);
    }
    return user.IsChecked(row.page, row.x, row.y) ? "1" : "0";
}

// Edits get row.typed; boxes and radio buttons get one click.
void Edit(const SheetUser& user, const ControlRow& row)
{
    if (row.kind == Kind::Edit) {
        user.Type(row.page, row.x, row.y, row.typed);
    } else {
        user.Click(row.page, row.x, row.y);
    }
}

// Shows pages 0 to PageCount-1 in order and runs onPage after each one. The ASSERT returns from
// this function at the first page that will not show, skipping the later pages; the caller's code
// after the call still runs.
void VisitEveryPage(SheetUser& user, const std::function<void(int page)>& onPage)
{
    for (int page = 0; page < PageCount; ++page) {
        ASSERT_TRUE(user.Show(page)) << PageNames[page];
        onPage(page);
    }
}

// Each page is read, photographed and then edited, and OK is pressed after the last page; every
// row is checked both for what it showed from Sample() and for what OK stored.
TEST_F(ParameterPropertySheetTest, EveryPageShowsItsFieldsAndOkAppliesEveryEdit)
{
    ConvertParameter parameter = Sample();
    std::map<std::string, std::string> shown;
    bool peakShown = false;
    bool opened = false;
    ParameterPropertySheet sheet(parameter);
    const bool confirmed = Run(
        sheet,
        [&](SheetUser& user) {
            VisitEveryPage(user, [&](int page) {
                for (const ControlRow& row : ControlRows()) {
                    if (row.page == page) {
                        // Every row of the page is read before any of them is edited, since
                        // clicking a box can change the controls it governs.
                        shown[row.key] = Shown(user, row);
                    }
                }
                if (page == Audio) {
                    // Peak is shown by the button at 16,54; the NormalizeKind row reads the button
                    // at 16,78, which must be unchecked.
                    peakShown = user.IsChecked(Audio, 16, 54);
                }
                // The screenshot is taken with Sample()'s values, before this page's edits.
                user.Picture(std::string("parameter_sheet_") + PageNames[page]);
                for (const ControlRow& row : ControlRows()) {
                    if (row.page == page) {
                        Edit(user, row);
                    }
                }
            });
            // OK comes after every page was visited with valid values, so no leave check refuses
            // it.
            user.Press(PSBTN_OK);
        },
        &opened);
    // Without the sheet opening, none of the following expectations would mean anything.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(confirmed);
    EXPECT_TRUE(peakShown);
    // Starts from Sample(), so fields with no row must come through unchanged; each row then
    // replaces its key with its after value.
    Fields expected = FieldsOf(Sample());
    for (const ControlRow& row : ControlRows()) {
        // A key never read maps to "" through operator[], which fails against every non-empty
        // shown value.
        EXPECT_EQ(row.shown, shown[row.key]) << row.key;
        expected[row.key] = row.after;
    }
    EXPECT_EQ(expected, FieldsOf(parameter));
    // OK keeps the input path, which no page shows.
    EXPECT_EQ("C:\\charts\\input.bms", parameter.input_file_path);
}

// A load changes the edited set at once: Cancel keeps the loaded set, but no edit of the pages,
// whether made before the load or after it.
TEST_F(ParameterPropertySheetTest, CancelKeepsALoadedSetButNoEditOfThePages)
{
    // The file's set differs from defaults only in name and volume; it is read back into fromFile,
    // so the comparison uses the fields as they come back from a file, not the values assigned in
    // memory.
    const std::string file = TempPath("cancel.ini");
    ConvertParameter other;
    other.name = "from the file";
    other.volume = 55;
    other.WriteToFile(file);
    ConvertParameter fromFile;
    fromFile.ReadFromFile(file);

    ConvertParameter parameter = Sample();
    ParameterPropertySheet sheet(parameter);
    std::string nameAfterLoad;
    const bool confirmed = Run(sheet, [&](SheetUser& user) {
        VisitEveryPage(user, [&](int page) {
            for (const ControlRow& row : ControlRows()) {
                if (row.page == page) {
                    Edit(user, row);
                }
            }
        });
        ASSERT_TRUE(user.Show(General));
        // The click at 24,20 opens the chooser that PickFile answers with the file to load.
        user.PostClick(General, 24, 20);
        ASSERT_TRUE(user.PickFile(file));
        // Read right after the load, so it shows whether the General page was refreshed from the
        // loaded set.
        nameAfterLoad = user.Read(General, "Edit", 120, 72);
        user.Type(General, 120, 72, "typed after the load");
        ASSERT_TRUE(user.Show(Audio));
        // An edit on another page after the load, which Cancel must drop as well.
        user.Type(Audio, 100, 160, "99");
        user.Press(PSBTN_CANCEL);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ("from the file", nameAfterLoad);
    // After Cancel the parameter equals the loaded set: neither the edits made before the load nor
    // the name and volume typed after it reach it.
    EXPECT_EQ(FieldsOf(fromFile), FieldsOf(parameter));
    // A load replaces the input path too, here with the file set's empty one.
    EXPECT_EQ("", parameter.input_file_path);
    ::DeleteFileA(file.c_str());
}

// ---- enable rules ----

struct EnableRule {
    const char* name;
    int page;
    int boxX, boxY; // the governing box, or the radio button whose click is tested
    bool radio;
    // Class name and position of each control whose enabled state must equal the box's check.
    std::vector<std::pair<const char*, POINT>> governed;
};

TEST_F(ParameterPropertySheetTest, GoverningBoxesEnableTheirControlsFromTheValuesAndOnEveryClick)
{
    const std::vector<EnableRule> rules = {
        {"script", General, 4, 106, false, {{"Static", {12, 130}}, {"Edit", {12, 150}}, {"Button", {316, 150}}}},
        {"log", General, 4, 192, false, {{"Static", {12, 216}}, {"Edit", {12, 236}}, {"Button", {316, 236}}}},
        {"ogg", Output, 4, 12, false, {{"Static", {12, 32}}, {"Edit", {240, 28}}}},
        {"trimming", Mixin, 8, 114, false, {{"Edit", {240, 110}}, {"Edit", {340, 110}}}},
        {"front silence", Mixin, 4, 180, false, {{"Static", {4, 204}}, {"Edit", {130, 200}}}},
        {"after process",
         AfterProcess,
         4,
         12,
         false,
         {{"Static", {12, 36}},
          {"Edit", {12, 56}},
          {"Button", {316, 56}},
          {"Static", {12, 84}},
          {"Edit", {12, 104}},
          {"Static", {24, 132}},
          {"Button", {12, 156}},
          {"Button", {12, 176}},
          {"Button", {12, 196}}}},
    };
    // Sample() has script, ogg, trimming and after-process on, log and front silence off.
    ConvertParameter parameter = Sample();
    ParameterPropertySheet sheet(parameter);
    std::vector<std::string> failures;
    Run(sheet, [&](SheetUser& user) {
        for (const EnableRule& rule : rules) {
            if (!user.Show(rule.page)) {
                failures.push_back(std::string(rule.name) + ": page not shown");
                continue;
            }
            // Round 0 checks the state that comes from Sample()'s values; rounds 1 and 2 follow
            // one click each, so both directions of every box are seen.
            for (int round = 0; round < 3; ++round) {
                const bool checked = user.IsChecked(rule.page, rule.boxX, rule.boxY);
                for (const auto& [className, at] : rule.governed) {
                    // Mismatches are collected rather than asserted, so one run lists all of them
                    // and the sheet still reaches Cancel.
                    if (user.IsEnabled(rule.page, className, at.x, at.y) != checked) {
                        failures.push_back(std::string(rule.name) + " round " + std::to_string(round) + " at " +
                                           std::to_string(at.x) + "," + std::to_string(at.y));
                    }
                }
                user.Click(rule.page, rule.boxX, rule.boxY);
            }
        }
        // The over-PPM edit follows the Over button, whichever button is clicked.
        if (user.Show(Audio)) {
            // The Over button at 16,102 enables the edit and its label; the buttons at 16,30 and
            // 16,54 disable them. The order alternates, so each click changes the expected state.
            const std::pair<POINT, bool> clicks[] = {{{16, 102}, true}, {{16, 30}, false}, {{16, 102}, true},
                                                     {{16, 54}, false}};
            for (const auto& [button, enabled] : clicks) {
                user.Click(Audio, button.x, button.y);
                if (user.IsEnabled(Audio, "Edit", 208, 122) != enabled ||
                    user.IsEnabled(Audio, "Static", 50, 126) != enabled) {
                    failures.push_back("over ppm after a click at " + std::to_string(button.y));
                }
            }
        }
        user.Press(PSBTN_CANCEL);
    });
    // Comparing with an empty vector prints every collected failure at once.
    EXPECT_EQ(std::vector<std::string>(), failures);
}

// ---- leave checks ----

struct LeaveCase {
    const char* name;
    int page;
    int x, y;
    const char* text;
    std::optional<VELKARO::StringTable::ID> message; // none: the page may be left
};

TEST_F(ParameterPropertySheetTest, LeaveChecksRefuseBadNumbersWithTheirMessage)
{
    using VELKARO::StringTable::ID;
    // An empty optional: the case's value must let the page be left.
    const std::optional<ID> passes;
    // Cases come in pairs around each limit, such as quality -0.1 and 1.0 passing while -0.2 and
    // 1.01 are refused, or over-PPM 2147483647 passing while 2147483648 is refused.
    const LeaveCase cases[] = {
        {"quality not a number", Output, 240, 28, "abc", Text::OutputMBOggBaseQualityMessage},
        {"quality empty", Output, 240, 28, "", Text::OutputMBOggBaseQualityMessage},
        {"quality above 1", Output, 240, 28, "1.01", Text::OutputMBOggBaseQualityMessage},
        {"quality below -0.1", Output, 240, 28, "-0.2", Text::OutputMBOggBaseQualityMessage},
        {"quality nan", Output, 240, 28, "nan", Text::OutputMBOggBaseQualityMessage},
        {"quality lowest", Output, 240, 28, "-0.1", passes},
        {"quality highest", Output, 240, 28, "1.0", passes},
        {"start 1000", Mixin, 240, 70, "1000", Text::MixinMBKillActiveMessageStart},
        {"start pasted letters", Mixin, 240, 70, "1a", Text::MixinMBKillActiveMessageStart},
        {"end 1000", Mixin, 340, 70, "1000", Text::MixinMBKillActiveMessageEnd},
        {"end before start", Mixin, 340, 70, "2", Text::MixinMBKillActiveMessageOrder},
        {"end equal to start", Mixin, 340, 70, "3", passes},
        {"trimming start empty while off", Mixin, 240, 110, "", Text::MixinMBKillActiveMessageTrimStart},
        {"trimming end 1000", Mixin, 340, 110, "1000", Text::MixinMBKillActiveMessageTrimEnd},
        {"trimming end before start", Mixin, 340, 110, "0", Text::MixinMBKillActiveMessageTrimOrder},
        {"front silence empty", Mixin, 130, 200, "", Text::MixinMBKillActiveMessageFrontSilence},
        {"front silence negative", Mixin, 130, 200, "-1", Text::MixinMBKillActiveMessageFrontSilence},
        {"front silence beyond a wave", Mixin, 130, 200, "30000", Text::MixinMBKillActiveMessageFrontSilence},
        {"front silence 0.5", Mixin, 130, 200, "0.5", passes},
        {"over ppm letters", Audio, 208, 122, "x", Text::AudioMBKillActiveMessageOverPPM},
        {"over ppm wrapping negative", Audio, 208, 122, "2147483648", Text::AudioMBKillActiveMessageOverPPM},
        {"over ppm largest", Audio, 208, 122, "2147483647", passes},
        {"volume empty", Audio, 100, 160, "", Text::AudioMBKillActiveMessageVolume},
        {"volume wrapping negative", Audio, 100, 160, "4294967295", Text::AudioMBKillActiveMessageVolume},
        {"volume 400", Audio, 100, 160, "400", passes},
    };
    // Convert start is 3 and trimming start 1, with trimming off: an end of 2 is refused while 3
    // passes, a trimming end of 0 is refused, and an empty trimming start is refused even though
    // trimming is off.
    ConvertParameter parameter;
    parameter.do_triming = false;
    parameter.convert_start_bar_number = 3;
    parameter.triming_start_bar_number = 1;
    // Kept to check that nothing reaches the parameter, since the sheet ends with Cancel.
    const ConvertParameter before = parameter;
    ParameterPropertySheet sheet(parameter);
    struct Seen {
        bool left;
        std::optional<Box> box;
        bool stayed;
    };
    std::vector<Seen> seen;
    std::optional<Box> boxOnOk;
    Run(sheet, [&](SheetUser& user) {
        for (const LeaveCase& c : cases) {
            // Stays all false and empty when the page cannot be shown, so the later checks fail
            // for that case.
            Seen result{};
            if (user.Show(c.page)) {
                // The page's text is saved and restored after each case, so the next case starts
                // from a page that can be left; otherwise one refused value would block every
                // later Show.
                const std::string kept = user.Read(c.page, "Edit", c.x, c.y);
                user.Type(c.page, c.x, c.y, c.text);
                // Leaving is tested by showing Parser, a page with no case.
                result.left = user.Show(Parser);
                // A message box is only expected when the page refused to be left.
                result.box = result.left ? std::nullopt : user.TakeBox();
                result.stayed = user.CurrentIndex() == c.page;
                // A page that was left is shown again so that its text can be restored.
                if (result.left) {
                    user.Show(c.page);
                }
                user.Type(c.page, c.x, c.y, kept);
            }
            seen.push_back(result);
        }
        // OK is refused the same way, and the sheet stays.
        user.Show(Output);
        user.Type(Output, 240, 28, "abc");
        user.Press(PSBTN_OK);
        boxOnOk = user.TakeBox();
        user.Press(PSBTN_CANCEL);
    });
    ASSERT_EQ(std::size(cases), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        const LeaveCase& c = cases[i];
        if (!c.message) {
            EXPECT_TRUE(seen[i].left) << c.name;
            continue;
        }
        EXPECT_FALSE(seen[i].left) << c.name;
        EXPECT_TRUE(seen[i].stayed) << c.name;
        ASSERT_TRUE(seen[i].box) << c.name;
        EXPECT_EQ(c.message->GetString(), seen[i].box->text) << c.name;
        // Output has its own caption, shared by all quality cases; Mixin and Audio each have one
        // caption for all their messages.
        const ID caption = c.page == Output  ? Text::OutputMBOggBaseQualityCaption
                           : c.page == Mixin ? Text::MixinMBKillActiveCaption
                                             : Text::AudioMBKillActiveCaption;
        EXPECT_EQ(caption.GetString(), seen[i].box->caption) << c.name;
    }
    ASSERT_TRUE(boxOnOk);
    EXPECT_EQ(Text::OutputMBOggBaseQualityMessage.GetString(), boxOnOk->text);
    // The sheet ended with Cancel, so even the values that passed must not have reached the
    // parameter.
    EXPECT_EQ(FieldsOf(before), FieldsOf(parameter));
}

// ---- the normalisation kind ----

// Default has no button: it shows as Over, and a shown page stores the checked button's kind.
TEST_F(ParameterPropertySheetTest, AShownAudioPageStoresTheCheckedNormalizationKind)
{
    // before is the stored kind, click an optional button to press, overShown whether the Over
    // button at 16,102 is expected checked, and after the kind expected once OK is pressed.
    struct Case {
        const char* name;
        NormalizeKind before;
        bool showAudio;
        std::optional<POINT> click;
        bool overShown;
        NormalizeKind after;
    };
    // Default stays Default only when the Audio page is never shown; once it is shown, Default
    // shows as Over and is stored as Over. Peak followed by a click at 16,30 stores None.
    const Case cases[] = {
        {"default, page never shown", NormalizeKind::Default, false, std::nullopt, false, NormalizeKind::Default},
        {"default, page shown", NormalizeKind::Default, true, std::nullopt, true, NormalizeKind::Over},
        {"default, over clicked", NormalizeKind::Default, true, POINT{16, 102}, true, NormalizeKind::Over},
        {"peak, none clicked", NormalizeKind::Peak, true, POINT{16, 30}, false, NormalizeKind::None},
        {"average, page shown", NormalizeKind::Average, true, std::nullopt, false, NormalizeKind::Average},
    };
    // Each case gets a fresh parameter and sheet, so no kind carries over between cases.
    for (const Case& c : cases) {
        ConvertParameter parameter;
        parameter.normalize_kind = c.before;
        ParameterPropertySheet sheet(parameter);
        bool overShown = false;
        const bool confirmed = Run(sheet, [&](SheetUser& user) {
            if (c.showAudio && user.Show(Audio)) {
                overShown = user.IsChecked(Audio, 16, 102);
                if (c.click) {
                    user.Click(Audio, c.click->x, c.click->y);
                }
            }
            user.Press(PSBTN_OK);
        });
        EXPECT_TRUE(confirmed) << c.name;
        EXPECT_EQ(c.overShown, overShown) << c.name;
        // Compared as ints so that a failure prints the two values.
        EXPECT_EQ(static_cast<int>(c.after), static_cast<int>(parameter.normalize_kind)) << c.name;
    }
}

// ---- load and save ----

TEST_F(ParameterPropertySheetTest, SaveWritesWhatThePagesShowAndLoadRestoresItExactly)
{
    // The file is deleted first, so the read below can only see what this save wrote.
    const std::string file = TempPath("saved.ini");
    ::DeleteFileA(file.c_str());
    ConvertParameter shown = Sample();
    ParameterPropertySheet saving(shown);
    Run(saving, [&](SheetUser& user) {
        VisitEveryPage(user, [&](int page) {
            for (const ControlRow& row : ControlRows()) {
                if (row.page == page) {
                    Edit(user, row);
                }
            }
        });
        ASSERT_TRUE(user.Show(General));
        // The click at 174,20 starts the save, and PickFile gives the file name.
        user.PostClick(General, 174, 20);
        ASSERT_TRUE(user.PickFile(file));
        user.Press(PSBTN_CANCEL);
    });
    // Saving writes the pages' values without applying them; with Cancel, the parameter stays
    // Sample().
    EXPECT_EQ(FieldsOf(Sample()), FieldsOf(shown)) << "saving changes nothing";

    ConvertParameter read;
    read.ReadFromFile(file);
    // The file must hold the edited values of every row and Sample()'s values for all other
    // fields.
    Fields expected = FieldsOf(Sample());
    for (const ControlRow& row : ControlRows()) {
        expected[row.key] = row.after;
    }
    EXPECT_EQ(expected, FieldsOf(read));

    // A second sheet over the defaults loads the file and applies it.
    ConvertParameter loaded;
    // Set so that the test can see the load replace it.
    loaded.input_file_path = "C:\\charts\\kept.bms";
    ParameterPropertySheet loading(loaded);
    std::string nameShown;
    const bool confirmed = Run(loading, [&](SheetUser& user) {
        // No Show comes first: the load is clicked on General, the page the sheet opens with.
        user.PostClick(General, 24, 20);
        ASSERT_TRUE(user.PickFile(file));
        nameShown = user.Read(General, "Edit", 120, 72);
        user.Press(PSBTN_OK);
    });
    EXPECT_TRUE(confirmed);
    // "edited" is the Name row's typed value, now shown by the second sheet.
    EXPECT_EQ("edited", nameShown);
    EXPECT_EQ(expected, FieldsOf(loaded));
    // The file's empty input path replaced the one set above.
    EXPECT_EQ("", loaded.input_file_path);
    ::DeleteFileA(file.c_str());
}

TEST_F(ParameterPropertySheetTest, SavingWithABadQualityShowsItsMessageAndSavesTheKeptQuality)
{
    const std::string file = TempPath("bad-quality.ini");
    ::DeleteFileA(file.c_str());
    ConvertParameter parameter = Sample();
    ParameterPropertySheet sheet(parameter);
    std::optional<Box> box;
    Run(sheet, [&](SheetUser& user) {
        // Output is shown once, so its controls hold the set's values, and then left for General,
        // so the bad text sits on a hidden page.
        ASSERT_TRUE(user.Show(Output));
        ASSERT_TRUE(user.Show(General));
        // What a paste into the hidden page would leave there.
        user.Type(Output, 240, 28, "not a number");
        user.PostClick(General, 174, 20);
        ASSERT_TRUE(user.PickFile(file));
        // The save still shows the quality message for the hidden page.
        box = user.TakeBox();
        user.Press(PSBTN_CANCEL);
    });
    ASSERT_TRUE(box);
    EXPECT_EQ(Text::OutputMBOggBaseQualityMessage.GetString(), box->text);
    ConvertParameter read;
    read.ReadFromFile(file);
    // 0.25 is Sample()'s quality: the save wrote the value kept from before, not the bad text.
    EXPECT_EQ(0.25, read.ogg_base_quality);
    EXPECT_EQ(FieldsOf(Sample()), FieldsOf(parameter));
    ::DeleteFileA(file.c_str());
}

TEST_F(ParameterPropertySheetTest, FilesThatCannotBeReadOrWrittenShowAnErrorAndChangeNothing)
{
    struct Case {
        const char* name;
        bool save;
        std::string path;
    };
    // One case loads a file that does not exist; the other saves into a folder that does not
    // exist.
    const Case cases[] = {
        {"load a missing file", false, TempPath("missing.ini")},
        {"save into a missing folder", true, TempPath("no-such-folder") + "\\set.ini"},
    };
    for (const Case& c : cases) {
        ConvertParameter parameter = Sample();
        ParameterPropertySheet sheet(parameter);
        std::optional<Box> box;
        // Like Run, but with no sheet to open: the driver only waits up to 10000 for the error box
        // and then closes what is left.
        std::atomic<bool> returned{false};
        SheetUser user(::GetCurrentThreadId());
        VyFunctionThread driver([&] {
            box = user.TakeBox(10000);
            user.CloseEverything(returned);
        });
        driver.Start();
        // Called directly, without the sheet shown; the call blocks on this thread while the error
        // box is up.
        const bool done = c.save ? sheet.SaveParameter(*owner, c.path) : sheet.LoadParameter(*owner, c.path);
        returned = true;
        driver.Wait();
        EXPECT_FALSE(done) << c.name;
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(Text::GeneralLoadSaveGroup.GetString(), box->caption) << c.name;
        // The message must begin with the failing path.
        EXPECT_EQ(0u, box->text.find(c.path)) << c.name << ": " << box->text;
        EXPECT_EQ(FieldsOf(Sample()), FieldsOf(sheet.GetWorkingParameter())) << c.name;
        // Neither case may leave a file at the path.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(c.path.c_str())) << c.name;
    }
}

// ---- the template example ----

TEST_F(ParameterPropertySheetTest, TheExampleFollowsTheTemplateTheBoxAndTheChart)
{
    // A chart whose title is Foo, so a header template has a known value.
    const std::string chartPath = TempPath("example.bms");
    {
        VyFileWriter chart(chartPath, false, true);
        chart.Write("#TITLE Foo\r\n#WAV01 a.wav\r\n#00111:01\r\n");
    }
    struct Step {
        const char* name;
        const char* typed; // null: click the Ogg box instead
        std::string expected;
    };
    struct Case {
        const char* name;
        std::optional<std::string> chart;
        std::string chartShown;
        std::vector<Step> steps;
    };
    // Drops the four characters of ".bms", so the expected example is the same path ending in
    // ".ogg".
    const std::string stem = chartPath.substr(0, chartPath.size() - 4);
    // Steps run in order on one sheet and build on each other: "box off" keeps the template typed
    // in the step before it and only changes its extension to .wav. Without a chart the example
    // uses ExampleChartPath and the placeholder VALUE_TITLE; a half-typed template gives an empty
    // example; a chart that does not parse gives an empty title, hence "[]".
    const Case cases[] = {
        {"without a chart",
         std::nullopt,
         ParameterPropertySheet::ExampleChartPath,
         {{"input", "%input_bms_path%", "C:\\hoge\\fuga\\piyo.bms"},
          {"ogg extension", "%change_auto_extension%{%input%}%", "C:\\hoge\\fuga\\piyo.ogg"},
          {"box off", nullptr, "C:\\hoge\\fuga\\piyo.wav"},
          {"header without chart", "%header%(\"title\")", "VALUE_TITLE"},
          {"half typed", "%change_auto_extension%{%inp", ""},
          {"half typed argument", "%header%(\"tit", ""}}},
        {"with a chart",
         chartPath,
         chartPath,
         {{"header", "%header%(\"title\")", "Foo"}, {"extension", "%change_auto_extension%{%input%}%", stem + ".ogg"}}},
        {"with a chart that does not parse",
         TempPath("absent.bms"),
         TempPath("absent.bms"),
         {{"header", "[%header%(\"title\")]", "[]"}, {"input", "%input%", TempPath("absent.bms")}}},
    };
    for (const Case& c : cases) {
        ConvertParameter parameter;
        // With the Ogg box on, the automatic extension starts as .ogg, and the click at 4,12 turns
        // it off.
        parameter.output_as_ogg = true;
        ParameterPropertySheet sheet(parameter, c.chart);
        std::string chartShown;
        std::vector<std::string> results;
        Run(sheet, [&](SheetUser& user) {
            if (!user.Show(Output)) {
                return;
            }
            // The edit at 152,192 shows which chart the example uses.
            chartShown = user.Read(Output, "Edit", 152, 192);
            for (const Step& step : c.steps) {
                if (step.typed) {
                    user.Type(Output, 12, 156, step.typed);
                } else {
                    user.Click(Output, 4, 12);
                }
                // The example edit at 12,240 is read after each step.
                results.push_back(user.Read(Output, "Edit", 12, 240));
            }
            user.Press(PSBTN_CANCEL);
        });
        EXPECT_EQ(c.chartShown, chartShown) << c.name;
        ASSERT_EQ(c.steps.size(), results.size()) << c.name;
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(c.steps[i].expected, results[i]) << c.name << ": " << c.steps[i].name;
        }
    }
    ::DeleteFileA(chartPath.c_str());
}

TEST_F(ParameterPropertySheetTest, AChartThatDoesNotParseBecomesAnEmptyChartWithItsPath)
{
    ConvertParameter parameter;
    // A path that does not exist still gives a chart: it keeps the path, has error level 0 and no
    // headers.
    ParameterPropertySheet withChart(parameter, TempPath("absent.bms"));
    ASSERT_TRUE(withChart.GetChart());
    EXPECT_EQ(TempPath("absent.bms"), withChart.GetChart()->path);
    EXPECT_EQ(0, withChart.GetChart()->most_serious_error_level);
    EXPECT_TRUE(withChart.GetChart()->headers.empty());
    ParameterPropertySheet withoutChart(parameter);
    // Without a chart argument the sheet has no chart at all.
    EXPECT_FALSE(withoutChart.GetChart());
}

TEST_F(ParameterPropertySheetTest, TheHelpButtonShowsTheTemplateHelp)
{
    ConvertParameter parameter;
    ParameterPropertySheet sheet(parameter);
    bool helpShown = false;
    Run(sheet, [&](SheetUser& user) {
        if (!user.Show(Output)) {
            return;
        }
        const std::string title = VELKARO::StringTable::TemplatePath::Title.GetString();
        // The button at 200,124 on the Output page opens the template help.
        user.Click(Output, 200, 124);
        // Waits up to 3000 for a window on the sheet's thread whose text is the help title.
        helpShown = WaitForDialog(::GetWindowThreadProcessId(user.GetSheet(), nullptr),
                                  [&](HWND window) { return TextOf(window) == title; }, 3000) != nullptr;
        user.Press(PSBTN_CANCEL);
    });
    EXPECT_TRUE(helpShown);
}

} // namespace

namespace {

TEST_F(ParameterPropertySheetTest, ThePickersPutTheChosenPathIntoTheirEdits)
{
    struct Case {
        const char* name;
        int page;
        POINT button;
        POINT edit;
        std::string firstFilter;
    };
    const Case cases[] = {
        {"script file", General, {316, 150}, {12, 150}, Text::GeneralFileDialogAllFile.GetString()},
        // An existing log file is taken without the question whether to overwrite it.
        {"log file", General, {316, 236}, {12, 236}, Text::GeneralFileDialogAllFile.GetString()},
        {"program", AfterProcess, {316, 56}, {12, 56}, Text::AfterProcessFileDialogExeFile.GetString()},
    };
    // The file exists, so the log picker meets a file that is already there.
    const std::string picked = TempPath("picked.exe");
    {
        VyFileWriter file(picked, false, true);
        file.Write("x");
    }
    ConvertParameter parameter = Sample();
    // Turned on so that the log picker's button at 316,236 is enabled.
    parameter.output_log = true;
    ParameterPropertySheet sheet(parameter);
    std::vector<std::string> filters;
    std::vector<std::string> texts;
    Run(sheet, [&](SheetUser& user) {
        for (const Case& c : cases) {
            // Stops at the first page that will not show; the size check after Run then fails.
            if (!user.Show(c.page)) {
                break;
            }
            user.PostClick(c.page, c.button.x, c.button.y);
            // The picker runs on the sheet's thread; it is found by the file-name control it
            // holds.
            HWND dialog = WaitForDialog(user.GetThread(), [](HWND window) { return FileNameControl(window) != nullptr; });
            char filter[256] = {};
            ::SendMessageA(::GetDlgItem(dialog, 0x470), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
            filters.push_back(filter);
            ::SendMessageA(FileNameControl(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(picked.c_str()));
            ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
            // The edit is only read once the dialog is gone and after a short pause.
            SheetUser::WaitGone(dialog);
            ::Sleep(100);
            texts.push_back(user.Read(c.page, "Edit", c.edit.x, c.edit.y));
        }
        user.Press(PSBTN_CANCEL);
    });
    ASSERT_EQ(std::size(cases), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(cases[i].firstFilter, filters[i]) << cases[i].name;
        EXPECT_EQ(picked, texts[i]) << cases[i].name;
    }
    ::DeleteFileA(picked.c_str());
}

TEST_F(ParameterPropertySheetTest, TheSheetShowsItsTitleAndTheIconOfItsKind)
{
    struct Case {
        const char* name;
        std::optional<std::string> chart;
        int icon;
    };
    // The two cases differ only in the chart argument, which alone selects the list icon the sheet
    // must use.
    const Case cases[] = {
        {"common set", std::nullopt, 6},
        {"an entry's set", TempPath("absent.bms"), 11},
    };
    for (const Case& c : cases) {
        ConvertParameter parameter;
        ParameterPropertySheet sheet(parameter, c.chart);
        HICON icon = nullptr;
        bool opened = false;
        Run(
            sheet,
            [&](SheetUser& user) {
                // ICON_BIG asks for the sheet window's large icon handle, compared with the handle
                // from the icon list.
                icon = reinterpret_cast<HICON>(::SendMessageA(user.GetSheet(), WM_GETICON, ICON_BIG, 0));
                user.Press(PSBTN_CANCEL);
            },
            &opened);
        EXPECT_TRUE(opened) << c.name;
        EXPECT_EQ(VELKARO::ApplicationIconList::GetIcon(c.icon).GetHandle(), icon) << c.name;
    }
}

} // namespace
