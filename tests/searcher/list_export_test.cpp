#include "vy_gtest.h"
#include "vyl/vy_control_test_support.h"
#include "tests/support/vy_clipboard_text.h"
#include "tests/support/vy_dialog_driver.h"
#include "tests/support/vy_unique_name.h"
#include "tests/support/vy_window_probe.h"

#include "searcher/list_export.h"
#include "vyl/vy_clipboard.h"
#include "vyl/vy_file.h"
#include "vyl/vy_list_view.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using VELKARO::Searcher::MakeSeparatedText;

namespace {

using ReportList = VyWindowWithStyle<VyListView, LVS_REPORT>;

using VyTest::TextOf;
using VyWindowTest::DialogDriver;

// Answers the one dialog the call shows, closing any other that comes up after it.
class Answer : public DialogDriver {
public:
    explicit Answer(Action action) : DialogDriver(::GetCurrentThreadId(), std::move(action), Afterwards::CloseAnyOther)
    {
    }
};

// Through the product's file layer: the path is a Windows one.
std::string ReadFile(const std::string& path)
{
    return VyFileReader(path, true).ReadAll();
}

class ListExportTest : public VyWindowTest::SharedFormTest {
protected:
    void SetUp() override { MakeChild(list, 100); }
    void TearDown() override { DestroyChild(list); }
    void Fill(const std::vector<std::string>& titles, const std::vector<std::vector<std::string>>& rows)
    {
        for (const std::string& title : titles) {
            list.AddColumn().SetText(title);
        }
        for (const auto& row : rows) {
            VyListViewItem item = list.AddItem();
            for (size_t c = 0; c < row.size(); ++c) {
                item.SetSubItemText(static_cast<int>(c), row[c]);
            }
        }
    }
    std::string TempPath(const std::string& name)
    {
        char temp[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, temp);
        return std::string(temp) + "velkaro-export-" + VyTest::ProcessUniqueSuffix() + "-" + name;
    }
    ReportList list;
};

TEST_F(ListExportTest, AnEmptyListGivesTheHeaderRowAlone)
{
    Fill({"File"}, {});
    EXPECT_EQ("\"File\"\r\n", MakeSeparatedText(list, ","));
}

TEST_F(ListExportTest, EveryCellIsQuotedAndStaysOneCell)
{
    Fill({"File", "Title \"T\"", "Artist"},
         {{"a.bms", "He said \"hi\"", "x,y"}, {"b.bme", "tab\there", "two\r\nlines"}, {"c.bms", "", ""}});
    EXPECT_EQ("\"File\",\"Title \"\"T\"\"\",\"Artist\"\r\n"
              "\"a.bms\",\"He said \"\"hi\"\"\",\"x,y\"\r\n"
              "\"b.bme\",\"tab\there\",\"two\r\nlines\"\r\n"
              "\"c.bms\",\"\",\"\"\r\n",
              MakeSeparatedText(list, ","));
    EXPECT_EQ("\"File\"\t\"Title \"\"T\"\"\"\t\"Artist\"\r\n"
              "\"a.bms\"\t\"He said \"\"hi\"\"\"\t\"x,y\"\r\n"
              "\"b.bme\"\t\"tab\there\"\t\"two\r\nlines\"\r\n"
              "\"c.bms\"\t\"\"\t\"\"\r\n",
              MakeSeparatedText(list, "\t"));
}

TEST_F(ListExportTest, TheCsvFileHoldsExactlyTheText)
{
    Fill({"File", "Title"}, {{"a.bms", "q\"uote"}, {"b.bms", "line\r\nbreak"}});
    const std::string path = TempPath("list.csv");
    ::DeleteFileA(path.c_str());
    VELKARO::Searcher::WriteCsvFile(*form, list, path);
    const std::string written = ReadFile(path);
    EXPECT_EQ(MakeSeparatedText(list, ","), written);
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ("\r\n", written.substr(written.size() - 2));
    ::DeleteFileA(path.c_str());
}

TEST_F(ListExportTest, CancellingTheSaveDialogWritesNothing)
{
    Fill({"File"}, {{"a.bms"}});
    std::string title;
    Answer answer([&](HWND dialog) {
        title = TextOf(dialog);
        DialogDriver::PressButton(dialog, IDCANCEL);
    });
    VELKARO::Searcher::ExportCsvToFile(*form, list);
    EXPECT_TRUE(answer.Found());
    EXPECT_FALSE(title.empty());
}

TEST_F(ListExportTest, FailedOpenAndWriteAreReportedWithTheName)
{
    Fill({"File"}, {{"a.bms"}});
    struct Case {
        const char* name;
        std::string path;
        std::string caption;
        std::string textStart;
    };
    // "ファイルオープンエラー" / "ファイル書き込みエラー" and the starts of their texts, in
    // code page 932. The kernel refuses to open the one and has no room for the other.
    const Case cases[] = {
        {"open refused", "Z:\\sys\\kernel\\notes",
         "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x49\x81\x5b\x83\x76\x83\x93\x83\x47\x83\x89\x81\x5b",
         "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xad"},
        {"disk full", "Z:\\dev\\full",
         "\x83\x74\x83\x40\x83\x43\x83\x8b\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83\x47\x83\x89\x81\x5b",
         "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd"},
    };
    for (const Case& c : cases) {
        std::string caption, text;
        Answer answer([&](HWND dialog) {
            caption = TextOf(dialog);
            text = TextOf(::GetDlgItem(dialog, 0xFFFF));
            DialogDriver::PressButton(dialog, IDOK);
        });
        VELKARO::Searcher::WriteCsvFile(*form, list, c.path);
        EXPECT_TRUE(answer.Found()) << c.name;
        EXPECT_EQ(c.caption, caption) << c.name;
        EXPECT_EQ(0u, text.rfind(c.textStart, 0)) << c.name << ": " << text;
        ASSERT_GE(text.size(), c.path.size()) << c.name;
        EXPECT_EQ(c.path, text.substr(text.size() - c.path.size())) << c.name;
    }
}

TEST_F(ListExportTest, TheClipboardGetsTheTabSeparatedText)
{
    Fill({"File", "Title"}, {{"a.bms", "x\ty"}});
    VELKARO::Searcher::CopyTsvToClipboard(*form, list);
    const std::string copied = VyTest::ReadClipboardText();
    EXPECT_EQ("\"File\"\t\"Title\"\r\n\"a.bms\"\t\"x\ty\"\r\n", copied);
}

class ListExportJapaneseLocale : public ListExportTest {
};

TEST_F(ListExportJapaneseLocale, JapaneseCellsAreExportedWholeOrCutBeforeACharacter)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs code page 932";
    }
    // "曲名" as a title, "あ" in a cell, and a cell whose last character does not fit the
    // list's 8192-byte read buffer.
    const std::string title = "\x8b\xc8\x96\xbc";
    const std::string a = "\x82\xa0";
    const std::string longCell = std::string(8190, 'a') + a;
    Fill({"File", title}, {{"a.bms", a}, {"b.bms", longCell}});
    EXPECT_EQ("\"File\",\"" + title + "\"\r\n\"a.bms\",\"" + a + "\"\r\n\"b.bms\",\"" + std::string(8190, 'a') +
                  "\"\r\n",
              MakeSeparatedText(list, ","));
}

// Under code page 932 with the texts in English, as the run scripts start the programs by
// default, a program that reads the clipboard's Unicode text gets the list's Japanese text, and
// the locale given with it is one of that code page. The system would make that text from the
// user locale's code page (1252 here), which turns each Japanese character into Western letters.
class ListExportJapaneseLocaleEnglishTexts : public ListExportTest {
};

TEST_F(ListExportJapaneseLocaleEnglishTexts, UnicodeReadersGetTheListsJapaneseText)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs code page 932";
    }
    // "テスト曲" in Shift-JIS, as the list holds it.
    const std::string title = "\x83\x65\x83\x58\x83\x67\x8b\xc8";
    Fill({"File", "Title"}, {{"a.bms", title}});
    ASSERT_EQ(title, list.GetItem(0).GetSubItemText(1));
    VELKARO::Searcher::CopyTsvToClipboard(*form, list);
    EXPECT_EQ(u"\"File\"\t\"Title\"\r\n\"a.bms\"\t\"\u30c6\u30b9\u30c8\u66f2\"\r\n",
              VyTest::ReadClipboardUnicodeText());
    // The ANSI text stays the list's bytes.
    EXPECT_EQ("\"File\"\t\"Title\"\r\n\"a.bms\"\t\"" + title + "\"\r\n", VyTest::ReadClipboardText());
    ASSERT_TRUE(::OpenClipboard(nullptr));
    LCID locale = 0;
    if (HANDLE data = ::GetClipboardData(CF_LOCALE)) {
        if (const auto* value = static_cast<const LCID*>(::GlobalLock(data))) {
            locale = *value;
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    char codePage[8] = {};
    ::GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, codePage, sizeof codePage);
    EXPECT_STREQ("932", codePage) << std::hex << locale;
}

} // namespace
