// The parameter sheet's pages and the template help read whole in both languages: every text
// fits its control and no control covers another.
#include "tests/support/dialog_texts_fixture.h"
#include "tests/support/vy_text_fit_check.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "core/convert_parameter.h"
#include "dialogs/parameter_property_sheet.h"
#include "dialogs/template_path_translate_help_dialog.h"
#include "vyl/vy_thread.h"

#include <string>

namespace {

using VELKARO::Core::TemplatePathTranslateHelpDialog;

class DialogTextsTest : public VyTest::DialogTextsFixture {
protected:
    DialogTextsTest()
    {
        ownerWidth_ = 300;
        ownerHeight_ = 200;
    }

    void ReadsTheParameterSheet()
    {
        VELKARO::Core::ConvertParameter parameter;
        VELKARO::ParameterPropertySheet sheet(parameter, "Z:\\tmp\\chart.bms");
        const std::string title = VELKARO::StringTable::ParameterPropertySheet::Title.GetString();
        const DWORD thread = ::GetCurrentThreadId();
        std::string report = "the sheet did not come up";
        VyFunctionThread user([&] {
            const HWND window = VyTest::WaitForThreadDialog(
                thread, [&](HWND w) { return VyTest::TextOf(w) == title; }, 20000);
            if (window) {
                report = VyTest::ReadSheetTexts(window, Picture("parameter_sheet_texts"));
                ::PostMessageA(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            }
        });
        user.Start();
        sheet.ShowDialog(owner_);
        user.Wait();
        EXPECT_EQ("", report);
    }

    void ReadsTheTemplateHelp()
    {
        TemplatePathTranslateHelpDialog dialog;
        dialog.ShowDialog(owner_);
        dialog.Show();
        VyWindowTest::PumpUntil([] { return false; }, 300);
        const std::string report = ReadShownWindow(dialog.GetHandle(), Picture("template_help_texts") + ".png");
        ::DestroyWindow(dialog.GetHandle());
        EXPECT_EQ("", report);
    }
};

class DialogTextsJapaneseLocaleTest : public DialogTextsTest {
protected:
    DialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

TEST_F(DialogTextsTest, EveryPageOfTheParameterSheet) { ReadsTheParameterSheet(); }
TEST_F(DialogTextsJapaneseLocaleTest, EveryPageOfTheParameterSheet) { ReadsTheParameterSheet(); }
TEST_F(DialogTextsTest, TheTemplateHelp) { ReadsTheTemplateHelp(); }
TEST_F(DialogTextsJapaneseLocaleTest, TheTemplateHelp) { ReadsTheTemplateHelp(); }

} // namespace
