// File lists as the shell hands them over (CF_HDROP): a DROPFILES header, then the ANSI paths,
// each ended by a zero byte, and one more zero byte after the last.
#pragma once

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace VyTest {

// A movable block that the receiver owns, as from a file manager's drop.
inline HGLOBAL MakeDropFiles(const std::vector<std::string>& paths)
{
    std::string names;
    for (const std::string& path : paths) {
        names += path;
        names += '\0';
    }
    names += '\0';
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = FALSE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(memory);
    return memory;
}

// The paths as the shell's own reader finds them in the block; the block stays the caller's.
inline std::vector<std::string> PathsOfDropFiles(HGLOBAL block)
{
    std::vector<std::string> paths;
    auto drop = static_cast<HDROP>(block);
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        ::DragQueryFileA(drop, i, path, MAX_PATH);
        paths.push_back(path);
    }
    return paths;
}

} // namespace VyTest
