// The parameter sheet's pages and the template help read whole in both languages: every text
// fits its control and no control covers another, and every character of the templates, the
// example output and the template help leaves pixels where its control draws it.
#include "dialogs/parameter_sheet_user.h"
#include "tests/support/dialog_texts_fixture.h"
#include "tests/support/vy_glyph_ink.h"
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

// Fixture for the tests below; the Japanese subclass at 151 reuses every method here with the
// fixture's japanese_ flag set.
class DialogTextsTest : public VyTest::DialogTextsFixture {
protected:
    DialogTextsTest()
    {
        // Owner window size in pixels, set in the constructor so it is in place before any test
        // body runs.
        ownerWidth_ = 300;
        ownerHeight_ = 200;
    }

    // The sheet's ShowDialog keeps this thread until the sheet closes, so the reading runs on a
    // second thread. That thread finds the sheet, reads it and presses Cancel, which lets
    // ShowDialog return. The thread starts before ShowDialog and is joined after it.
    void ReadsTheParameterSheet()
    {
        VELKARO::Core::ConvertParameter parameter;
        VELKARO::ParameterPropertySheet sheet(parameter, "Z:\\tmp\\chart.bms");
        const std::string title = VELKARO::StringTable::ParameterPropertySheet::Title.GetString();
        // Taken here, on the test thread, because the search at 41 must look for dialogs owned by
        // this thread, not by the worker.
        const DWORD thread = ::GetCurrentThreadId();
        // Stays as this message when no window titled like the sheet appears within 20000 ms, so
        // the failure says why.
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

    // Unlike the sheet, the help dialog returns from ShowDialog and Show without blocking, so it
    // is read on this thread.
    void ReadsTheTemplateHelp()
    {
        TemplatePathTranslateHelpDialog dialog;
        dialog.ShowDialog(owner_);
        dialog.Show();
        // The predicate never holds, so messages are pumped for the full 300 ms and the dialog has
        // drawn itself before it is read.
        VyWindowTest::PumpUntil([] { return false; }, 300);
        const std::string report = ReadShownWindow(dialog.GetHandle(), Picture("template_help_texts") + ".png");
        ::DestroyWindow(dialog.GetHandle());
        EXPECT_EQ("", report);
    }

    // The characters of a control's text that leave no pixel, as a line of the report.
    static std::string Blanks(HWND control, const RECT& textRectangle, const VyTest::Text16& text, UINT format)
    {
        // Empty when every character leaves ink, which makes the line empty. Otherwise the line
        // quotes the whole text and then the characters that drew nothing.
        const VyTest::Text16 blank = VyTest::CharactersWithoutInkIn(control, textRectangle, text, format);
        return blank.empty() ? std::string()
                             : "\"" + VyTest::Utf8Of(text) + "\" draws nothing of \"" + VyTest::Utf8Of(blank) + "\"\n";
    }

    void InksTheTemplateHelp()
    {
        TemplatePathTranslateHelpDialog dialog;
        dialog.ShowDialog(owner_);
        dialog.Show();
        VyWindowTest::PumpUntil([] { return false; }, 300);
        const HWND list = dialog.GetList().GetHandle();
        const int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        std::string report;
        bool underscoreSeen = false;
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 2; ++column) {
                // Cell texts longer than 511 characters come back cut to fit this buffer and its
                // terminator.
                WCHAR text[512] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = text;
                item.cchTextMax = 512;
                ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
                const VyTest::Text16 wide(reinterpret_cast<const char16_t*>(text));
                // Recorded so 110 can require at least one underscore among the cells; otherwise
                // the ink check might never see that character.
                underscoreSeen = underscoreSeen || wide.find(u'_') != VyTest::Text16::npos;
                // The list draws a cell's text centred in the cell's label.
                RECT cell{};
                // LVM_GETSUBITEMRECT takes the subitem index in top and the rectangle kind in
                // left. LVM_GETITEMRECT reads only left, so the same RECT serves both column 0 and
                // column 1.
                cell.top = column;
                cell.left = LVIR_LABEL;
                ::SendMessageW(list, column == 0 ? LVM_GETITEMRECT : LVM_GETSUBITEMRECT, row,
                               reinterpret_cast<LPARAM>(&cell));
                report += Blanks(list, cell, wide, DT_VCENTER);
            }
        }
        // Both columns are shown whole, with no scrolling.
        RECT client{};
        ::GetClientRect(list, &client);
        // The two column widths added together must fit the list's client width; if they did not,
        // part of a column would need horizontal scrolling.
        const int columns = static_cast<int>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0) +
                                             ::SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));
        EXPECT_LE(columns, client.right);
        ::DestroyWindow(dialog.GetHandle());
        // Guards against an empty or short list, where every ink check would pass without testing
        // anything.
        EXPECT_GT(rows, 5);
        EXPECT_TRUE(underscoreSeen);
        EXPECT_EQ("", report);
    }

    void InksTheTemplateAndTheExample()
    {
        VELKARO::Core::ConvertParameter parameter;
        // With input Z:\tmp\my_chart_01.bms this template is expected to give
        // Z:\tmp\my_chart_01.wav, the example text checked at 146.
        parameter.output_file_template = "%change_auto_extension%{%input_bms_path%}%";
        VELKARO::ParameterPropertySheet sheet(parameter, "Z:\\tmp\\my_chart_01.bms");
        const std::string title = VELKARO::StringTable::ParameterPropertySheet::Title.GetString();
        const DWORD thread = ::GetCurrentThreadId();
        // The report is rewritten at each step, so a failure names the last step reached: the
        // sheet, then the output page, then the ink lines.
        std::string report = "the sheet did not come up";
        std::string example;
        VyFunctionThread user([&] {
            VyWindowTest::SheetUser person(thread);
            if (!person.Open(20000)) {
                return;
            }
            report = "the output page did not come up";
            // Page index 1 is the page that holds the template and example edits.
            if (person.Show(1)) {
                report.clear();
                // The template and the example output, as the edits draw them: from the top
                // of their text rectangles.
                for (const HWND edit : {person.At(1, "Edit", 12, 156), person.At(1, "Edit", 12, 240)}) {
                    // EM_GETRECT gives the edit's formatting rectangle, the area its text is drawn
                    // in, rather than the whole control.
                    RECT text{};
                    ::SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
                    report += Blanks(edit, text, VyTest::WideTextOf(edit), DT_TOP);
                }
                example = VyTest::TextOf(person.At(1, "Edit", 12, 240));
                person.Picture(Picture("parameter_sheet_output_ink"));
            }
            // Cancel is pressed even when page 1 failed to show, so ShowDialog at 144 returns and
            // Wait at 145 can end.
            person.Press(PSBTN_CANCEL);
        });
        user.Start();
        sheet.ShowDialog(owner_);
        user.Wait();
        EXPECT_EQ("Z:\\tmp\\my_chart_01.wav", example);
        EXPECT_EQ("", report);
    }
};

// Runs the same checks again with the fixture's japanese_ flag set, for the second language.
class DialogTextsJapaneseLocaleTest : public DialogTextsTest {
protected:
    DialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

TEST_F(DialogTextsTest, EveryPageOfTheParameterSheet) { ReadsTheParameterSheet(); }
TEST_F(DialogTextsJapaneseLocaleTest, EveryPageOfTheParameterSheet) { ReadsTheParameterSheet(); }
TEST_F(DialogTextsTest, TheTemplateHelp) { ReadsTheTemplateHelp(); }
TEST_F(DialogTextsJapaneseLocaleTest, TheTemplateHelp) { ReadsTheTemplateHelp(); }

} // namespace

namespace {

TEST_F(DialogTextsTest, EveryCharacterOfTheTemplateHelpIsDrawn) { InksTheTemplateHelp(); }
TEST_F(DialogTextsJapaneseLocaleTest, EveryCharacterOfTheTemplateHelpIsDrawn) { InksTheTemplateHelp(); }
TEST_F(DialogTextsTest, EveryCharacterOfTheTemplateAndTheExampleIsDrawn) { InksTheTemplateAndTheExample(); }
TEST_F(DialogTextsJapaneseLocaleTest, EveryCharacterOfTheTemplateAndTheExampleIsDrawn)
{
    InksTheTemplateAndTheExample();
}

} // namespace
