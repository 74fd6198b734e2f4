/*
 * Tests the file and folder dialogs: parsing the dialog's result buffer into paths, the flags and
 * defaults the option setters give, and the shown dialogs, answered by a DialogDriver that presses
 * a button from a helper thread. The shown tests check that the driver found the box and what the
 * dialog keeps after cancel or accept.
 */
#include "tests/support/vy_dialog_driver.h"
#include "vy_gtest.h"

#include "vyl/vy_file_dialog.h"
#include "vyl/vy_folder_browser_dialog.h"
#include "vyl/vy_thread.h"
#include "vyl/vy_window.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"

#include <atomic>
#include <ostream>
#include <string>
#include <vector>

using VyWindowTest::DialogDriver;

namespace {

// ---- the result buffer, on its own ----

struct BufferCase {
    const char* name;
    std::string buffer; // as the dialog leaves it, NULs included
    // Where the first file name begins, e.g. 10 in C:\charts\a.bms; 0 in the cancelled cases.
    WORD fileOffset;
    std::vector<std::string> paths;
};

void PrintTo(const BufferCase& value, std::ostream* out)
{
    *out << value.name;
}

class VyFileDialogResultBuffer : public ::testing::TestWithParam<BufferCase> {};

TEST_P(VyFileDialogResultBuffer, GivesTheChosenPaths)
{
    const BufferCase& c = GetParam();
    std::vector<char> buffer(c.buffer.begin(), c.buffer.end());
    buffer.resize(buffer.size() + 64, '\0'); // the rest of the dialog's buffer
    EXPECT_EQ(VyFileDialog::ParseResultBuffer(buffer.data(), buffer.size(), c.fileOffset), c.paths);
}

using namespace std::string_literals;

// In OneEntryPastTheOffset the offset 20 lies past the only entry, which still comes back whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, VyFileDialogResultBuffer,
    ::testing::Values(
        BufferCase{"SinglePath", "C:\\charts\\a.bms\0"s, 10, {"C:\\charts\\a.bms"}},
        BufferCase{"MultipleSelection", "C:\\charts\0a.bms\0b.bms\0\0"s, 10,
                   {"C:\\charts\\a.bms", "C:\\charts\\b.bms"}},
        // A multiple-selection dialog with one file chosen writes a full path.
        BufferCase{"MultipleSelectionOfOne", "C:\\charts\\only.bms\0"s, 10, {"C:\\charts\\only.bms"}},
        // The root folder keeps its own backslash, and one more comes before each name.
        BufferCase{"MultipleSelectionInDriveRoot", "C:\\\0a.bms\0b.bms\0\0"s, 3, {"C:\\\\a.bms", "C:\\\\b.bms"}},
        BufferCase{"OneEntryPastTheOffset", "C:\\charts\0"s, 20, {"C:\\charts"}},
        BufferCase{"CancelledWithInitialName", "initial.wav\0"s, 0, {"initial.wav"}},
        BufferCase{"CancelledWithoutName", ""s, 0, {}}),
    [](const ::testing::TestParamInfo<BufferCase>& info) { return std::string(info.param.name); });

// The 16 characters have no NUL after them, so the parser must stop at the size it was given and
// return them as one path.
TEST(VyFileDialogResultBufferEdge, PathFillingTheWholeBufferIsNotReadPast)
{
    std::string full(16, 'x');
    EXPECT_EQ(VyFileDialog::ParseResultBuffer(full.data(), full.size(), 0), std::vector<std::string>{full});
}

// ---- options ----

TEST(VyFileDialogOptions, FilterListJoinsPatternsAndEndsWithTwoNuls)
{
    VyOpenFileDialog dialog(0x8200);
    EXPECT_EQ(dialog.BuildFilterList(), "");
    VyFileDialog::Filter bms = VyFileDialog::Filter::FilterWithPattern("BMS files", "*.bms");
    bms.GetPatterns().push_back("*.bme");
    dialog.GetFilters().push_back(bms);
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern("All", "*.*"));
    // Each filter is its name and its patterns joined by semicolons, each part ended by a NUL, and
    // one more NUL ends the list.
    EXPECT_EQ(dialog.BuildFilterList(), "BMS files\0*.bms;*.bme\0All\0*.*\0\0"s);
}

TEST(VyFileDialogOptions, DefaultFlagsOfOpenAndSaveDialogs)
{
    VyOpenFileDialog open(0x8200);
    EXPECT_EQ(open.GetFlags(),
              DWORD(OFN_EXPLORER | OFN_LONGNAMES | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY));
    // The buffer is one more than the count passed, 0x8200 giving 0x8201; the save dialog's
    // default is 261.
    EXPECT_EQ(open.GetBufferSize(), 0x8201u);
    VySaveFileDialog save;
    EXPECT_EQ(save.GetFlags(), DWORD(OFN_EXPLORER | OFN_LONGNAMES | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT));
    EXPECT_EQ(save.GetBufferSize(), 261u);
}

TEST(VyFileDialogOptions, EveryOptionSetsItsFlag)
{
    VyOpenFileDialog open(100);
    open.SetFileMustExist(false);
    open.SetPathMustExist(false);
    open.SetDereferenceLinks(false);
    open.SetAllowMultiSelect(true);
    open.SetNoChangeDirectory(true);
    open.SetShowHelp(true);
    open.SetReadOnlyChecked(true);
    open.SetShowReadOnly(true);
    // FileMustExist and PathMustExist off clear their flags, DereferenceLinks off adds
    // OFN_NODEREFERENCELINKS, ReadOnlyChecked adds OFN_READONLY, and ShowReadOnly on removes
    // OFN_HIDEREADONLY.
    EXPECT_EQ(open.GetFlags(), DWORD(OFN_EXPLORER | OFN_LONGNAMES | OFN_NODEREFERENCELINKS | OFN_ALLOWMULTISELECT |
                                     OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_READONLY));
    VySaveFileDialog save;
    save.SetCreatePrompt(true);
    save.SetOverwritePrompt(false);
    EXPECT_EQ(save.GetFlags(), DWORD(OFN_EXPLORER | OFN_LONGNAMES | OFN_PATHMUSTEXIST | OFN_CREATEPROMPT));
}

TEST(VyFileDialogOptions, ResetRestoresDefaultsButKeepsThePlacesBar)
{
    VyOpenFileDialog dialog(100);
    dialog.SetFileMustExist(false);
    dialog.SetDefaultExtension("bms");
    dialog.SetFileName("a.bms");
    dialog.SetFilterIndex(3);
    dialog.SetInitialDirectory("C:\\charts");
    dialog.SetAllowMultiSelect(true);
    dialog.SetTitle("Pick");
    dialog.SetShowReadOnly(true);
    dialog.SetShowPlacesBar(false);
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern("All", "*.*"));
    dialog.Reset();
    EXPECT_TRUE(dialog.GetFileMustExist());
    EXPECT_EQ(dialog.GetDefaultExtension(), "");
    EXPECT_EQ(dialog.GetFileName(), "");
    EXPECT_EQ(dialog.GetFilterIndex(), 1);
    EXPECT_EQ(dialog.GetInitialDirectory(), "");
    EXPECT_FALSE(dialog.GetAllowMultiSelect());
    EXPECT_EQ(dialog.GetTitle(), "");
    EXPECT_FALSE(dialog.GetShowReadOnly());
    EXPECT_TRUE(dialog.GetFilters().empty());
    EXPECT_TRUE(dialog.GetFileNames().empty());
    // SetShowPlacesBar(false) survives Reset, while every other option shown goes back to its
    // default.
    EXPECT_FALSE(dialog.GetShowPlacesBar());
}

// ---- the real dialogs, answered from a helper thread ----

std::string TempFolder(const std::string& name)
{
    // Removed when the tests have ended: the dialog makes it the current folder, which Wine
    // keeps open, so it cannot go while the process runs.
    return VyTest::MakeTempDirectory(name);
}

// Lowers the text in place by the system's rules, so the path the browser gives back is compared
// without regard to case.
std::string Lower(std::string text)
{
    ::CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

TEST(VyFileDialogShown, CancelledOpenDialogReturnsFalseAndKeepsTheInitialName)
{
    VyOpenFileDialog dialog(0x8200);
    dialog.SetTitle("Open for the test");
    dialog.SetFileName("initial.bms");
    dialog.GetFilters().push_back(VyFileDialog::Filter::FilterWithPattern("BMS files", "*.bms"));
    std::string title;
    // The driver looks for a dialog of the given thread; the callback reads the box's title before
    // pressing Cancel.
    DialogDriver presser(::GetCurrentThreadId(), [&title](HWND box) {
        title = DialogDriver::GetText(box);
        DialogDriver::PressButton(box, IDCANCEL);
    });
    EXPECT_FALSE(dialog.ShowDialogWithoutOwner());
    EXPECT_TRUE(presser.Found());
    EXPECT_EQ(title, "Open for the test");
    // A cancelled dialog keeps the name set before it, in both GetFileName and GetFileNames.
    EXPECT_EQ(dialog.GetFileName(), "initial.bms");
    EXPECT_EQ(dialog.GetFileNames(), std::vector<std::string>{"initial.bms"});
}

TEST(VyFileDialogShown, CancelledSaveDialogCutsALongNameToTheBuffer)
{
    VySaveFileDialog dialog;
    dialog.SetFileName(std::string(400, 'n'));
    DialogDriver presser(::GetCurrentThreadId(), DialogDriver::Pressing(IDCANCEL));
    EXPECT_FALSE(dialog.ShowDialogWithoutOwner());
    EXPECT_TRUE(presser.Found());
    // The 400 character name comes back cut to 260, one less than the save dialog's 261 buffer.
    EXPECT_EQ(dialog.GetFileName(), std::string(260, 'n'));
}

TEST(VyFileDialogShown, AcceptedOpenDialogGivesTheFullPath)
{
    std::string folder = TempFolder("vy_file_dialog_accept");
    std::string path = folder + "\\chosen.bms";
    ::CloseHandle(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    VyOpenFileDialog dialog(0x8200);
    dialog.SetInitialDirectory(folder);
    dialog.SetFileName("chosen.bms");
    DialogDriver presser(::GetCurrentThreadId(), DialogDriver::Pressing(IDOK));
    bool chosen = dialog.ShowDialogWithoutOwner();
    EXPECT_TRUE(presser.Found());
    EXPECT_TRUE(chosen);
    // The dialog gives back the folder joined to the chosen name, not just the name.
    EXPECT_EQ(dialog.GetFileName(), path);
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST(VyFolderBrowserDialogShown, CancelKeepsThePath)
{
    VyFolderBrowserDialog dialog;
    dialog.SetPath("C:\\windows");
    dialog.SetTitle("Pick a folder");
    DialogDriver presser(::GetCurrentThreadId(), DialogDriver::Pressing(IDCANCEL));
    EXPECT_FALSE(dialog.ShowDialog());
    EXPECT_TRUE(presser.Found());
    // Cancelling leaves the path set before it.
    EXPECT_EQ(dialog.GetPath(), "C:\\windows");
}

TEST(VyFolderBrowserDialogShown, OpensAtThePathAndGivesItBack)
{
    // Below the drive root: the browser's tree leaves the hidden profile folders out.
    std::string folder = "C:\\vy_folder_browser_accept-" + VyTest::ProcessUniqueSuffix();
    ::CreateDirectoryA(folder.c_str(), nullptr);
    VyFolderBrowserDialog dialog;
    dialog.SetPath(folder);
    DialogDriver presser(::GetCurrentThreadId(), DialogDriver::Pressing(IDOK));
    bool chosen = dialog.ShowDialog();
    EXPECT_TRUE(presser.Found());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(Lower(dialog.GetPath()), Lower(folder));
    ::RemoveDirectoryA(folder.c_str());
}

TEST(VyFolderBrowserDialogOptions, ClearEmptiesPathAndTitle)
{
    VyFolderBrowserDialog dialog;
    dialog.SetPath("C:\\a");
    dialog.SetTitle("t");
    dialog.Clear();
    EXPECT_EQ(dialog.GetPath(), "");
    EXPECT_EQ(dialog.GetTitle(), "");
}

} // namespace
