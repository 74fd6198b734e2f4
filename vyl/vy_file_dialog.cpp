/*
 * Wraps the common open and save dialogs. Show turns the fields set through the header's accessors
 * into an OPENFILENAMEA structure; the derived classes call it with their own flags and with
 * GetOpenFileNameA or GetSaveFileNameA. One buffer, one byte longer than the size asked for,
 * carries the initial name in and the chosen paths out. ParseResultBuffer splits those paths, and
 * Show adds them to the name list and puts the first in fileName_. Each constructor calls its own
 * class's Reset, and a derived Reset first runs the base one.
 */
#include "vyl/vy_file_dialog.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_string.h"
#include "vyl/vy_window.h"

#include <algorithm>
#include <cstring>

// Show writes FlagsEx and passes sizeof(structure) as lStructSize, so the build stops here unless
// the structure is the full one that has that field.
static_assert(sizeof(OPENFILENAMEA) == 152, "the dialog expects the full structure with FlagsEx");

VyFileDialog::Filter VyFileDialog::Filter::FilterWithPattern(std::string description, std::string pattern)
{
    Filter filter;
    filter.description_ = std::move(description);
    filter.patterns_.push_back(std::move(pattern));
    return filter;
}

// The extra byte keeps a NUL after a name of exactly bufferSize characters. bufferSize_ is
// declared before buffer_, so it is already set when buffer_ is sized from it. showPlacesBar_ is
// set only here, which is why Reset leaves it alone.
VyFileDialog::VyFileDialog(uint32_t bufferSize)
    : showPlacesBar_(true), bufferSize_(bufferSize + 1), buffer_(bufferSize_, '\0')
{
    VyFileDialog::Reset();
}

void VyFileDialog::Reset()
{
    fileMustExist_ = false;
    pathMustExist_ = true;
    defaultExtension_.clear();
    dereferenceLinks_ = true;
    fileName_.clear();
    // The dialog counts filters from 1, so 1 selects the first filter.
    filterIndex_ = 1;
    initialDirectory_.clear();
    allowMultiSelect_ = false;
    noChangeDirectory_ = false;
    showHelp_ = false;
    title_.clear();
    fileNames_.clear();
    filters_.clear();
}

bool VyFileDialog::ShowDialogWithoutOwner()
{
    return ShowDialog(VyWindow::GetNullOwner());
}

std::string VyFileDialog::BuildFilterList() const
{
    std::string list;
    // Without filters the list stays empty rather than a lone NUL, so Show can leave lpstrFilter
    // null.
    if (filters_.empty()) {
        return list;
    }
    // For example, a filter "Text" with patterns "*.txt" and "*.log" adds "Text\0*.txt;*.log\0".
    for (const Filter& filter : filters_) {
        list += filter.GetDescription();
        list.push_back('\0');
        for (std::size_t i = 0; i < filter.GetPatterns().size(); ++i) {
            if (i > 0) {
                list.push_back(';');
            }
            list += filter.GetPatterns()[i];
        }
        list.push_back('\0');
    }
    // This NUL after the last pair ends the list.
    list.push_back('\0');
    return list;
}

DWORD VyFileDialog::GetCommonFlags() const
{
    // With OFN_EXPLORER, a multiple selection comes back as NUL-separated strings, which is the
    // form ParseResultBuffer expects.
    DWORD flags = OFN_EXPLORER | OFN_LONGNAMES;
    if (fileMustExist_) {
        flags |= OFN_FILEMUSTEXIST;
    }
    if (pathMustExist_) {
        flags |= OFN_PATHMUSTEXIST;
    }
    if (!dereferenceLinks_) {
        flags |= OFN_NODEREFERENCELINKS;
    }
    if (allowMultiSelect_) {
        flags |= OFN_ALLOWMULTISELECT;
    }
    if (noChangeDirectory_) {
        flags |= OFN_NOCHANGEDIR;
    }
    if (showHelp_) {
        flags |= OFN_SHOWHELP;
    }
    return flags;
}

std::vector<std::string> VyFileDialog::ParseResultBuffer(const char* buffer, std::size_t size, WORD fileOffset)
{
    std::vector<std::string> paths;
    // strnlen is bounded by size, so a buffer without any NUL cannot be read past its end.
    std::size_t firstLength = ::strnlen(buffer, size);
    // In a single selection the offset points at the name inside the full path: "C:\dir\a.txt" has
    // offset 7, below its length of 12. In a multiple selection the first string is the folder and
    // the offset points past its NUL: for "C:\dir\0a.txt\0b.txt\0\0", 7 is not below 6.
    if (fileOffset < firstLength) {
        paths.emplace_back(buffer, firstLength);
        return paths;
    }
    std::vector<std::string> entries = VyString::SplitNullSeparatedList(buffer, size);
    if (entries.size() == 1) {
        paths.push_back(std::move(entries.front()));
        return paths;
    }
    // Each name after the folder is joined to it: "C:\dir\a.txt", then "C:\dir\b.txt".
    for (std::size_t i = 1; i < entries.size(); ++i) {
        paths.push_back(entries.front() + "\\" + entries[i]);
    }
    return paths;
}

bool VyFileDialog::Show(const VyWindow& owner, DWORD flags, BOOL(WINAPI* call)(LPOPENFILENAMEA))
{
    // Zeroing removes the names of an earlier result, which could otherwise follow the new initial
    // name and be read as more entries.
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    // At most bufferSize_ - 1 bytes are copied, so at least one NUL always stays; a longer initial
    // name is cut.
    std::memcpy(buffer_.data(), fileName_.data(), std::min<std::size_t>(fileName_.size(), bufferSize_ - 1));
    // The structure points into this local string, which stays alive until the call returns.
    std::string filterList = BuildFilterList();

    OPENFILENAMEA structure{};
    structure.lStructSize = sizeof(structure);
    structure.hwndOwner = owner.GetHandle();
    structure.lpstrFile = buffer_.data();
    structure.nMaxFile = bufferSize_;
    // An empty string leaves its pointer null, so the dialog uses its own default for that field.
    if (!initialDirectory_.empty()) {
        structure.lpstrInitialDir = initialDirectory_.c_str();
    }
    if (!title_.empty()) {
        structure.lpstrTitle = title_.c_str();
    }
    if (!defaultExtension_.empty()) {
        structure.lpstrDefExt = defaultExtension_.c_str();
    }
    if (!filterList.empty()) {
        structure.lpstrFilter = filterList.c_str();
        structure.nFilterIndex = static_cast<DWORD>(filterIndex_);
    }
    structure.Flags = flags;
    if (!showPlacesBar_) {
        structure.FlagsEx = OFN_EX_NOPLACESBAR;
    }

    BOOL chosen = VyExceptionBridge::CallModal(VyExceptionBridge::Loop::Dialog, owner.GetHandle(),
                                               [&] { return call(&structure); });

    // Read back also after a cancel: the name is then the initial one again.
    fileName_.clear();
    // With an offset of 0 and a non-empty name, the whole first string comes back as one path.
    for (std::string& path : ParseResultBuffer(buffer_.data(), buffer_.size(), structure.nFileOffset)) {
        fileNames_.push_back(std::move(path));
    }
    // When the buffer yields no path, fileName_ stays empty after the clear above.
    if (!fileNames_.empty()) {
        fileName_ = fileNames_.front();
    }
    return chosen != FALSE;
}

VyOpenFileDialog::VyOpenFileDialog(uint32_t bufferSize) : VyFileDialog(bufferSize)
{
    VyOpenFileDialog::Reset();
}

void VyOpenFileDialog::Reset()
{
    VyFileDialog::Reset();
    // The open dialog requires an existing file by default; the base Reset leaves this false.
    SetFileMustExist(true);
    readOnlyChecked_ = false;
    showReadOnly_ = false;
}

DWORD VyOpenFileDialog::GetFlags() const
{
    DWORD flags = GetCommonFlags();
    if (readOnlyChecked_) {
        flags |= OFN_READONLY;
    }
    // The read-only check box stays hidden unless showReadOnly_ is set.
    if (!showReadOnly_) {
        flags |= OFN_HIDEREADONLY;
    }
    return flags;
}

bool VyOpenFileDialog::ShowDialog(const VyWindow& owner)
{
    return Show(owner, GetFlags(), &::GetOpenFileNameA);
}

VySaveFileDialog::VySaveFileDialog() : VyFileDialog(260)
{
    VySaveFileDialog::Reset();
}

void VySaveFileDialog::Reset()
{
    VyFileDialog::Reset();
    createPrompt_ = false;
    overwritePrompt_ = true;
}

DWORD VySaveFileDialog::GetFlags() const
{
    DWORD flags = GetCommonFlags();
    if (createPrompt_) {
        flags |= OFN_CREATEPROMPT;
    }
    if (overwritePrompt_) {
        flags |= OFN_OVERWRITEPROMPT;
    }
    return flags;
}

bool VySaveFileDialog::ShowDialog(const VyWindow& owner)
{
    return Show(owner, GetFlags(), &::GetSaveFileNameA);
}
