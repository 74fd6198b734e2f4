// The searcher's list as it is shown, exported as a CSV file or copied to the clipboard as
// tab-separated text: a header row of column titles, one row per item, every cell quoted.
#pragma once

#include <string>

class VyListView;
class VyWindow;

namespace VELKARO {
namespace Searcher {

// Appends the text in double quotes, its own double quotes doubled.
void QuoteCell(const std::string& text, std::string& out);
// Rows end with CR LF, the last one too.
std::string MakeSeparatedText(VyListView& list, const std::string& separator);
// Asks for a file name, writes the CSV text, and reports a failed open or write in a box
// owned by the owner.
void ExportCsvToFile(VyWindow& owner, VyListView& list);
// The file part of the export, for a name already chosen.
void WriteCsvFile(VyWindow& owner, VyListView& list, const std::string& path);
// A failure to fill the clipboard is reported in a box owned by the owner.
void CopyTsvToClipboard(VyWindow& owner, VyListView& list);

} // namespace Searcher
} // namespace VELKARO
