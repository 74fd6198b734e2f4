/*
 * Turns the rows of a list view into quoted text joined by a separator, and delivers that text to
 * a file chosen in a save dialog or to the clipboard. MakeSeparatedText builds the whole text in
 * memory first: a header from the column titles, then each row's sub-item texts. Each cell is cut
 * back to whole double-byte characters and quoted by QuoteCell. ExportCsvToFile asks for a name
 * and passes it to WriteCsvFile. Both WriteCsvFile and CopyTsvToClipboard report failures in
 * message boxes instead of letting them escape.
 */
#include "searcher/list_export.h"

#include "vyl/vy_clipboard.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_message_box.h"
#include "vyl/vy_string.h"

#include <windows.h>

namespace VELKARO {
namespace Searcher {

namespace {

// Built-in texts in code page 932.
// "CSVファイル(*.csv)", "すべてのファイル(*.*)"
const char* const CsvFilter = "CSV\x83\x74\x83\x40\x83\x43\x83\x8b(*.csv)";
const char* const AllFilter = "\x82\xb7\x82\xd7\x82\xc4\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b(*.*)";
// "ファイルを開くのに失敗しました。\r\nファイル名 ： ", "ファイルオープンエラー"
const char* const OpenErrorText = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x8a\x4a\x82\xad\x82\xcc\x82\xc9\x8e\xb8"
                                  "\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\r\n\x83\x74\x83\x40\x83\x43\x83"
                                  "\x8b\x96\xbc \x81\x46 ";
const char* const OpenErrorCaption = "\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x49\x81\x5b\x83\x76\x83\x93\x83\x47\x83"
                                     "\x89\x81\x5b";
// "ファイルの書き込みに失敗しました。\r\nファイル名 ： ", "ファイル書き込みエラー"
const char* const WriteErrorText = "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82"
                                   "\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\r\n\x83\x74\x83"
                                   "\x40\x83\x43\x83\x8b\x96\xbc \x81\x46 ";
const char* const WriteErrorCaption = "\x83\x74\x83\x40\x83\x43\x83\x8b\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x83\x47"
                                      "\x83\x89\x81\x5b";
// "クリップボードへのコピーに失敗しました。", "クリップボードエラー"
const char* const ClipboardErrorText = "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x82\xd6\x82\xcc"
                                       "\x83\x52\x83\x73\x81\x5b\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5"
                                       "\x82\xbd\x81\x42";
const char* const ClipboardErrorCaption = "\x83\x4e\x83\x8a\x83\x62\x83\x76\x83\x7b\x81\x5b\x83\x68\x83\x47\x83"
                                          "\x89\x81\x5b";

// A cell read through the list's fixed buffer may end in the first byte of a double-byte
// character; the export never carries half a character.
std::string WholeCharacters(std::string text)
{
    // The walk must start at the first byte: a trail byte can hold a lead-byte value, so only
    // stepping from the start tells them apart. Example: a 2-byte text of "A" then a lone lead
    // byte gives step 1 at pos 0, then step 2 at pos 1; 1 + 2 > 2, so the text is cut to 1 byte.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t step = ::IsDBCSLeadByte(static_cast<BYTE>(text[pos])) ? 2 : 1;
        if (pos + step > text.size()) {
            text.resize(pos);
            break;
        }
        pos += step;
    }
    return text;
}

void ShowError(VyWindow& owner, const std::string& text, const char* caption)
{
    VyMessageBoxWithType<MB_OK>(text, caption, MB_ICONERROR).ShowFor(owner);
}

} // namespace

// Every cell is quoted, even an empty one, which becomes two quote characters. For example, the
// text a"b comes out as "a""b" wrapped in quotes.
void QuoteCell(const std::string& text, std::string& out)
{
    out += '"';
    out += VyString::Replace(text, "\"", "\"\"");
    out += '"';
}

// The header and each row put the separator only between cells, never after the last one. With 3
// columns, every line has 2 separators. A list with no rows yields only the header line.
std::string MakeSeparatedText(VyListView& list, const std::string& separator)
{
    std::string text;
    const int columns = list.GetColumnCount();
    for (int i = 0; i < columns; ++i) {
        QuoteCell(WholeCharacters(list.GetColumn(i).GetText()), text);
        if (i + 1 < columns) {
            text += separator;
        }
    }
    text += "\r\n";
    for (int row = 0; row < list.GetItemCount(); ++row) {
        VyListViewItem item(&list, row);
        for (int i = 0; i < columns; ++i) {
            QuoteCell(WholeCharacters(item.GetSubItemText(i)), text);
            if (i + 1 < columns) {
                text += separator;
            }
        }
        text += "\r\n";
    }
    return text;
}

// A cancelled dialog returns here and nothing is written or reported.
void ExportCsvToFile(VyWindow& owner, VyListView& list)
{
    VySaveFileDialog dialog;
    dialog.SetOverwritePrompt(true);
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern(CsvFilter, "*.csv"));
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern(AllFilter, "*.*"));
    if (!dialog.ShowDialog(owner)) {
        return;
    }
    WriteCsvFile(owner, list, dialog.GetFileName());
}

void WriteCsvFile(VyWindow& owner, VyListView& list, const std::string& path)
{
    // Held in an optional so that opening gets its own try block and its own message, apart from a
    // failure while writing or closing.
    std::optional<VyFileWriter> file;
    try {
        file.emplace(path, false, true);
    } catch (const VyFileAccessException&) {
        ShowError(owner, OpenErrorText + path, OpenErrorCaption);
        return;
    }
    // Binary mode: the CR LF of every row reaches the file as it is. A write or a close that
    // loses data is a failed export, never a silent success.
    try {
        file->Write(MakeSeparatedText(list, ","));
        file->Close();
    } catch (const VyFileAccessException&) {
        ShowError(owner, WriteErrorText + path, WriteErrorCaption);
    }
}

void CopyTsvToClipboard(VyWindow& owner, VyListView& list)
{
    // A failure here comes back as false, not as an exception, so it is checked directly.
    if (!VyClipboard::SetString(MakeSeparatedText(list, "\t"))) {
        ShowError(owner, ClipboardErrorText, ClipboardErrorCaption);
    }
}

} // namespace Searcher
} // namespace VELKARO
