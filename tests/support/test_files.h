// Files of the tests, benchmarks and tools: folders of their own, and bytes written and read
// back by Windows paths (std::ifstream cannot open those).
#pragma once

#include "tests/support/vy_unique_name.h"

#include "vyl/vy_file.h"

#include <windows.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace VyTest {

// Removes what a folder holds, once, without waiting.
inline void RemoveContents(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string inner = path + "\\" + name;
        // Wine shows a link to a folder as that folder: the link goes, never what it points to.
        const std::optional<std::string> unixInner = VyFile::GetRuntimePath(inner);
        struct stat seen {};
        if (unixInner && ::lstat(unixInner->c_str(), &seen) == 0 && S_ISLNK(seen.st_mode)) {
            ::unlink(unixInner->c_str());
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveContents(inner);
            ::RemoveDirectoryA(inner.c_str());
        } else {
            ::SetFileAttributesA(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(inner.c_str());
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
}

// Removes a folder with everything below it. A program that has just ended can still hold its
// files for a moment, so a folder that does not go at once is tried again for up to a second;
// a file held longer is left.
inline void RemoveTree(const std::string& path)
{
    const std::optional<std::string> unixPath = VyFile::GetRuntimePath(path);
    struct stat seen {};
    if (unixPath && ::lstat(unixPath->c_str(), &seen) == 0 && S_ISLNK(seen.st_mode)) {
        ::unlink(unixPath->c_str());
        return;
    }
    for (int attempt = 0; attempt < 20; ++attempt) {
        RemoveContents(path);
        if (::RemoveDirectoryA(path.c_str()) || ::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            return;
        }
        ::Sleep(50);
    }
}

// The folders this test process made. The test programs remove them when their last test has
// ended (RemoveAll); what a program without that call leaves is removed when the process shuts
// down, when Wine must no longer be called, so the folders are kept by their Unix paths and
// removed with the C library alone.
class TempDirectories {
public:
    static void Add(const std::string& path)
    {
        const std::optional<std::string> unixPath = VyFile::GetRuntimePath(path);
        if (!unixPath) {
            return;
        }
        TempDirectories& all = Instance();
        std::lock_guard<std::mutex> hold(all.lock_);
        all.paths_.push_back(*unixPath);
    }

    // Removes every folder made so far; the test programs call it when their last test has
    // ended, so that the process's way out stays short (Wine ends a process that takes long).
    static void RemoveAll()
    {
        TempDirectories& all = Instance();
        std::vector<std::string> paths;
        {
            std::lock_guard<std::mutex> hold(all.lock_);
            paths.swap(all.paths_);
        }
        for (const std::string& path : paths) {
            ::nftw(
                path.c_str(), [](const char* name, const struct stat*, int, struct FTW*) { return ::remove(name); }, 16,
                FTW_DEPTH | FTW_PHYS);
        }
    }

private:
    static TempDirectories& Instance()
    {
        static TempDirectories all;
        return all;
    }

    ~TempDirectories() { RemoveAll(); }

    std::mutex lock_;
    std::vector<std::string> paths_;
};

// A new, empty folder under the system's temporary folder, unique to this run and name: a file
// left by an earlier run (Wine hands process IDs out again) can never make a test pass. It is
// removed, with what the test put in it, when the test process ends.
inline std::string MakeTempDirectory(const std::string& name)
{
    char buffer[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, buffer);
    std::string safe = name;
    for (char& c : safe) {
        if (c == '/' || c == '\\' || c == ':') {
            c = '-';
        }
    }
    std::string path = std::string(buffer) + "velkaro-" + safe + "-" + ProcessUniqueSuffix();
    if (::CreateDirectoryA(path.c_str(), nullptr)) {
        TempDirectories::Add(path);
    } else {
        RemoveContents(path);
    }
    return path;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot create " + path);
    }
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
    if (!ok || written != bytes.size()) {
        throw std::runtime_error("cannot write " + path);
    }
}

inline std::string ReadBytes(const std::string& path)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open " + path);
    }
    std::string bytes(::GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

inline bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A path of the host as Wine's Z: drive shows it.
inline std::string WindowsPath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

// Every name in a folder but "." and "..", hidden ones included, sorted; read with the C library,
// which lists the names as the disk holds them.
inline std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    const std::optional<std::string> unixPath = VyFile::GetRuntimePath(folder);
    DIR* listing = unixPath ? ::opendir(unixPath->c_str()) : nullptr;
    if (!listing) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes of a file, or nothing when there is no file to read.
inline std::string ReadBytesIfAny(const std::string& path)
{
    return FileExists(path) ? ReadBytes(path) : std::string();
}

} // namespace VyTest
