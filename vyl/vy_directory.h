// Lists the entries of an existing folder that match a wildcard pattern and pass a filter,
// optionally descending into sub-folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

class VyDirectory {
public:
    // Takes an entry's full path; true keeps the entry.
    using Filter = std::function<bool(const std::string& path)>;
    static const Filter AllFilter;
    static const Filter FileFilter;
    static const Filter DirectoryFilter;

    // Raises VyFileAccessException (errno 2) when the path is not an existing folder.
    explicit VyDirectory(std::string path);
    const std::string& GetPath() const { return path_; }

    // Full paths (folder, "\", name) in the order the file system reports them; "." and ".."
    // are entries like any other.
    std::vector<std::string> GetEntries(const std::string& pattern, const Filter& filter) const;
    // The same, each matching sub-folder followed at once by its own entries.
    std::vector<std::string> GetEntriesRecursively(const std::string& pattern, const Filter& filter) const;

private:
    std::string path_;
};
