/*
 * Lists folder entries through the Win32 find functions. The constructor checks once that the
 * folder exists. GetEntries and GetEntriesRecursively share one recursive Walk that appends full
 * paths to a vector owned by the caller, passes each path through the filter and, when descending,
 * recurses into every folder entry except "." and "..". The wildcard pattern is applied again
 * inside each sub-folder, so a sub-folder is entered only if its own name matches the pattern.
 */
#include "vyl/vy_directory.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_windows_handle_holder.h"

#include <windows.h>
#include <cerrno>

// These filters look only at the path; FileFilter and DirectoryFilter ask the file system once for
// each entry.
const VyDirectory::Filter VyDirectory::AllFilter = [](const std::string&) { return true; };
const VyDirectory::Filter VyDirectory::FileFilter = [](const std::string& path) { return !VyPath::IsDirectory(path); };
const VyDirectory::Filter VyDirectory::DirectoryFilter = [](const std::string& path) {
    return VyPath::IsDirectory(path);
};

namespace {

// The walk is depth first: an entry is pushed before its contents. The filter decides only what is
// kept, not where the walk goes, so FileFilter still lists files from the sub-folders it leaves
// out.
void Walk(const std::string& folder, const std::string& pattern, const VyDirectory::Filter& filter, bool descend,
          std::vector<std::string>& result)
{
    WIN32_FIND_DATAA found = {};
    ::SetLastError(0);
    // Plain name matching: the file systems of Windows ignore FindExSearchLimitToDirectories and
    // report files too, which the listings need; a layer that honours it would drop the files.
    HANDLE handle = ::FindFirstFileExA((folder + "\\" + pattern).c_str(), FindExInfoStandard, &found,
                                       FindExSearchNameMatch, nullptr, 0);
    // Nothing matching the pattern (ERROR_FILE_NOT_FOUND) and an unreadable folder both give no
    // entries rather than an error.
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A folder that vanished during the walk reads as "path not found": it has nothing to give.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND) {
            return;
        }
        throw VyWindowsSystemCallException("::FindFirstFileEx", error, "vy_directory", 45);
    }
    const VyUtility::ScopedHandleHolder<HANDLE> search(handle, ::FindClose);
    for (;;) {
        const std::string path = folder + "\\" + found.cFileName;
        if (filter(path)) {
            result.push_back(path);
        }
        // Without the "." and ".." check, the walk would enter the same folder or its parent again
        // without end.
        if (descend && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !VyString::EndsWith(path, "\\.") &&
            !VyString::EndsWith(path, "\\..")) {
            Walk(path, pattern, filter, descend, result);
        }
        ::SetLastError(0);
        // The last error is cleared first, so the code read after a failed FindNextFileA is the
        // one that call set. Only the normal end of the listing returns quietly.
        if (!::FindNextFileA(search.Get(), &found)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_NO_MORE_FILES) {
                throw VyWindowsSystemCallException("::FindNextFile", error, "vy_directory", 67);
            }
            return;
        }
    }
}

} // namespace

VyDirectory::VyDirectory(std::string path) : path_(std::move(path))
{
    if (!VyPath::IsDirectory(path_)) {
        throw VyFileAccessException(path_, ENOENT);
    }
}

std::vector<std::string> VyDirectory::GetEntries(const std::string& pattern, const Filter& filter) const
{
    std::vector<std::string> result;
    Walk(path_, pattern, filter, false, result);
    return result;
}

std::vector<std::string> VyDirectory::GetEntriesRecursively(const std::string& pattern, const Filter& filter) const
{
    std::vector<std::string> result;
    Walk(path_, pattern, filter, true, result);
    return result;
}
