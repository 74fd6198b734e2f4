// The converter's entry dialog, batch dialog and settings read whole in both languages: every
// text fits its control and no control covers another.
#include "tests/support/dialog_texts_fixture.h"
#include "tests/support/vy_text_fit_check.h"
#include "tests/support/vy_window_probe.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "core/convert_parameter.h"
#include "dialogs/entry.h"
#include "mainstay/entry_dialog.h"
#include "mainstay/multiple_conversion_dialog.h"
#include "mainstay/settings_property_sheet.h"
#include "vyl/vy_thread.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using VELKARO::Core::ConvertParameter;
using VELKARO::Mainstay::Entry;

class MainstayDialogTextsTest : public VyTest::DialogTextsFixture {
protected:

    // Shows the modal window on this thread while a user reads the one titled so from another.
    static std::string ReadModal(const std::string& title, const std::function<void()>& show,
                                 const std::function<std::string(HWND)>& read)
    {
        // The user thread matches dialogs by this thread's id, because the modal loop that owns
        // the window runs here inside show().
        const DWORD thread = ::GetCurrentThreadId();
        // Starts as a failure message, so a window that never appears within the 20000 ms wait
        // still leaves a non-empty report and fails the test.
        std::string report = "\"" + title + "\" did not come up";
        // The lambda captures by reference; this is sound only because Wait below returns before
        // report and the callables go out of scope.
        VyFunctionThread user([&] {
            const HWND window = VyTest::WaitForThreadDialog(
                thread, [&](HWND w) { return VyTest::TextOf(w) == title; }, 20000);
            if (window) {
                // The texts are read while the window is still open; closing is posted only
                // afterwards.
                report = read(window);
                ::PostMessageA(window, WM_CLOSE, 0, 0);
                // A property sheet closes by its Cancel button.
                ::PostMessageA(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            }
        });
        // The thread is started first because show() blocks until the posted close or Cancel ends
        // the modal window.
        user.Start();
        show();
        // Joining here ensures report is no longer written when it is returned.
        user.Wait();
        return report;
    }

    void ReadsTheEntryDialog()
    {
        namespace Text = VELKARO::StringTable::Entry;
        struct Case {
            const char* name;
            bool individual;
        };
        // Two cases: the entry with no set of its own, and the entry with its own set copied from
        // the default common one, which changes the label the dialog shows.
        for (const Case& c : {Case{"entry_dialog_texts", false}, Case{"entry_dialog_texts_individual", true}}) {
            Entry entry("Z:\\tmp\\charts\\a chart folder\\chart.bms");
            const ConvertParameter common;
            if (c.individual) {
                entry.SetIndividualParameter(common);
            }
            // The row provider returns two fixed rows, so the list has contents whose texts must
            // fit.
            VELKARO::Mainstay::EntryDialog dialog(entry, common, [] {
                return std::vector<std::pair<std::string, std::string>>{{"Title", "A chart"}, {"Artist", "Someone"}};
            });
            const std::string report = ReadModal(
                Text::Title.GetString(), [&] { dialog.ShowDialog(owner_); },
                [&](HWND window) { return VyTest::ReadWindowTexts(window, Picture(c.name) + ".png"); });
            // The case name tells which of the two pictures failed.
            EXPECT_EQ("", report) << c.name;
        }
    }

    // Unlike the other two, this dialog is read on this thread through ReadShownWindow, between
    // Show and EndDialog, rather than through ReadModal.
    void ReadsTheBatchDialog()
    {
        // entries owns the Entry objects, and list hands raw pointers to the dialog; being
        // declared before batch, entries is destroyed after it.
        std::vector<std::unique_ptr<Entry>> entries;
        std::vector<Entry*> list;
        for (const char* path : {"Z:\\tmp\\charts\\one.bms", "Z:\\tmp\\charts\\two.bms"}) {
            entries.push_back(std::make_unique<Entry>(path));
            list.push_back(entries.back().get());
        }
        VELKARO::Mainstay::MultipleConvertDialog batch(owner_, ConvertParameter(), list);
        batch.ShowDialog(owner_);
        batch.Show();
        const std::string report = ReadShownWindow(batch.GetHandle(), Picture("batch_dialog_texts") + ".png");
        batch.EndDialog(0);
        EXPECT_EQ("", report);
    }

    void ReadsTheSettings()
    {
        std::string language;
        // The sheet gets an empty language string by reference.
        VELKARO::Mainstay::SettingsPropertySheet sheet(language);
        const std::string report = ReadModal(
            VELKARO::StringTable::SettingsPropertySheet::Title.GetString(), [&] { sheet.ShowDialog(owner_); },
            [&](HWND window) { return VyTest::ReadSheetTexts(window, Picture("settings_sheet_texts")); });
        EXPECT_EQ("", report);
    }
};

class MainstayDialogTextsJapaneseLocaleTest : public MainstayDialogTextsTest {
protected:
    // Setting the fixture's japanese_ flag in the constructor happens before any test body, so
    // each TEST_F below repeats the same read with this fixture.
    MainstayDialogTextsJapaneseLocaleTest() { japanese_ = true; }
};

// Each dialog is tested once per fixture, giving three checks in each language.
TEST_F(MainstayDialogTextsTest, TheEntryDialog) { ReadsTheEntryDialog(); }
TEST_F(MainstayDialogTextsJapaneseLocaleTest, TheEntryDialog) { ReadsTheEntryDialog(); }
TEST_F(MainstayDialogTextsTest, TheBatchDialog) { ReadsTheBatchDialog(); }
TEST_F(MainstayDialogTextsJapaneseLocaleTest, TheBatchDialog) { ReadsTheBatchDialog(); }
TEST_F(MainstayDialogTextsTest, TheSettings) { ReadsTheSettings(); }
TEST_F(MainstayDialogTextsJapaneseLocaleTest, TheSettings) { ReadsTheSettings(); }

} // namespace
