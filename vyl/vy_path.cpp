/*
 * Wraps the shell path functions, turning their results into strings, bools or optionals, and adds
 * an own splitter. GetDirectoryPart, GetFileName, RemoveExtension and ChangeExtension all rebuild
 * paths from Split's four parts. The shell calls that write a path get buffers of at least
 * MAX_PATH with some bytes to spare, zero-filled. The executing-file helpers start from
 * GetModuleFileNameA and reuse the splitting functions.
 */
#include "vyl/vy_path.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_string.h"

#include <windows.h>
#include <shlwapi.h>
#include <algorithm>
#include <vector>

namespace VyPath {

bool IsDirectory(const std::string& path)
{
    return ::PathIsDirectoryA(path.c_str()) != FALSE;
}

bool IsFileSpec(const std::string& path)
{
    return ::PathIsFileSpecA(path.c_str()) != FALSE;
}

bool IsRelative(const std::string& path)
{
    return ::PathIsRelativeA(path.c_str()) != FALSE;
}

bool IsRoot(const std::string& path)
{
    return ::PathIsRootA(path.c_str()) != FALSE;
}

bool MatchSpec(const std::string& file, const std::string& pattern)
{
    return ::PathMatchSpecA(file.c_str(), pattern.c_str()) != FALSE;
}

bool FileExists(const std::string& path)
{
    return ::PathFileExistsA(path.c_str()) != FALSE;
}

bool IsTooLong(const std::string& path)
{
    if (!path.empty() && path[0] == '/') {
        return false;
    }
    // Asking for the wide length with no output buffer counts characters rather than bytes, so a
    // double-byte character counts once. 259 characters fit with the closing null; 260 are too
    // long. An empty path gives 0 and is not too long.
    const int characters = ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    return characters >= MAX_PATH;
}

Parts Split(const std::string& path)
{
    // The run-time library's splitter, which the C library here does not have. Lead bytes of
    // the ANSI code page are skipped, so a Shift-JIS trail byte 0x5C is no separator.
    // Parts are not cut at 259 bytes: a long part is kept whole.
    const char* p = path.c_str();
    Parts parts;
    // Checking the first byte first keeps p[1] within the string, since the terminator stops a
    // one-byte path.
    if (p[0] != '\0' && p[1] == ':') {
        parts.drive.assign(p, 2);
        p += 2;
    }
    const char* lastSlash = nullptr;
    const char* dot = nullptr;
    // One pass remembers the last separator and the last dot. The q[1] check keeps a lead byte at
    // the very end from skipping the terminator.
    for (const char* q = p; *q != '\0'; ++q) {
        if (::IsDBCSLeadByte(static_cast<BYTE>(*q)) && q[1] != '\0') {
            ++q;
        } else if (*q == '\\' || *q == '/') {
            lastSlash = q + 1;
        } else if (*q == '.') {
            dot = q;
        }
    }
    if (lastSlash != nullptr) {
        parts.directory.assign(p, lastSlash);
        p = lastSlash;
    }
    // A dot before the last separator lies in the directory and is ignored: "a.b\\c" gives file
    // name "c" and no extension, while "C:\\d\\x.tar.gz" gives "C:", "\\d\\", "x.tar" and ".gz".
    if (dot != nullptr && dot >= p) {
        parts.fileName.assign(p, dot);
        parts.extension.assign(dot);
    } else {
        parts.fileName.assign(p);
    }
    return parts;
}

std::string FindFileName(const std::string& path)
{
    return ::PathFindFileNameA(path.c_str());
}

std::string GetExtension(const std::string& path)
{
    return ::PathFindExtensionA(path.c_str());
}

namespace {

std::string WithoutTrailingSeparator(std::string directory)
{
    if (directory.empty()) {
        return ".";
    }
    // Only one trailing separator is removed: "dir\\a.txt" gives "dir", and "a.txt" gives ".".
    if (directory.back() == '\\' || directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

} // namespace

std::string GetDirectoryPart(const std::string& path)
{
    Parts parts = Split(path);
    return WithoutTrailingSeparator(parts.drive + parts.directory);
}

std::string GetFileName(const std::string& path, const std::string& suffix)
{
    Parts parts = Split(path);
    // The suffix is tested against the whole path, but only the extension is dropped: "x.tar.gz"
    // with suffix ".gz" gives "x.tar".
    if (!suffix.empty() && VyString::EndsWith(path, suffix)) {
        return parts.fileName;
    }
    return parts.fileName + parts.extension;
}

std::string RemoveExtension(const std::string& path)
{
    Parts parts = Split(path);
    return parts.drive + parts.directory + parts.fileName;
}

std::string ChangeExtension(const std::string& path, const std::string& extension)
{
    // "a\\b.txt" with "log" gives "a\\b.log"; a path without an extension gets one added.
    return RemoveExtension(path) + "." + extension;
}

std::string CompactPath(const std::string& path, uint32_t maximumLength)
{
    std::vector<char> buffer(static_cast<std::size_t>(maximumLength) + 2, '\0');
    if (!::PathCompactPathExA(buffer.data(), path.c_str(), maximumLength, '\\')) {
        throw VyWindowsSystemCallException("::PathCompactPathEx", ::GetLastError(), "vy_path", 126);
    }
    return buffer.data();
}

std::string QuoteSpaces(const std::string& path)
{
    // PathQuoteSpacesA works in place and adds two quotes, so the buffer has room past the path;
    // the zero fill ends the copied path. A path without spaces comes back as it was.
    std::vector<char> buffer(std::max<std::size_t>(MAX_PATH, path.size()) + 11, '\0');
    std::copy(path.begin(), path.end(), buffer.begin());
    ::PathQuoteSpacesA(buffer.data());
    return buffer.data();
}

std::optional<std::string> GetRelativePath(const std::string& from, bool fromIsDirectory, const std::string& to,
                                           bool toIsDirectory)
{
    char buffer[MAX_PATH + 11] = {};
    auto attributes = [](bool isDirectory) -> DWORD {
        // The attributes tell the shell whether each end is a folder or a file, which decides
        // which part of it the relative path starts from or points to.
        return isDirectory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    };
    if (!::PathRelativePathToA(buffer, from.c_str(), attributes(fromIsDirectory), to.c_str(),
                               attributes(toIsDirectory))) {
        return std::nullopt;
    }
    return std::string(buffer);
}

std::optional<std::string> Canonicalize(const std::string& path)
{
    char buffer[MAX_PATH + 11] = {};
    if (!::PathCanonicalizeA(buffer, path.c_str())) {
        return std::nullopt;
    }
    return std::string(buffer);
}

std::string CanonicalizeOrSelf(const std::string& path)
{
    // When canonicalizing fails, the path comes back exactly as given.
    return Canonicalize(path).value_or(path);
}

std::string SearchAndQualify(const std::string& path)
{
    std::vector<char> buffer(std::max<std::size_t>(MAX_PATH, path.size()) + 2, '\0');
    ::PathSearchAndQualifyA(path.c_str(), buffer.data(), static_cast<UINT>(buffer.size()));
    return buffer.data();
}

std::string GetAbsolutePath(const std::string& path)
{
    // A relative path is first qualified, then the result is canonicalized so "." and ".."
    // segments are resolved.
    return CanonicalizeOrSelf(IsRelative(path) ? SearchAndQualify(path) : path);
}

bool IsSamePath(const std::string& a, const std::string& b)
{
    // The comparison is byte for byte, so paths that differ only in letter case count as
    // different.
    return GetAbsolutePath(a) == GetAbsolutePath(b);
}

std::string MakeUniquePath(const std::string& path)
{
    if (!FileExists(path)) {
        return path;
    }
    std::string extension = GetExtension(path);
    for (uint32_t n = 1; n != 0xFFFFFFFFu; ++n) {
        // For "log.txt" the extension is ".txt" and ChangeExtension(path, "1") gives "log.1", so
        // the candidate is "log.1.txt"; "data" gives "data.1".
        std::string candidate = ChangeExtension(path, std::to_string(n)) + extension;
        if (!FileExists(candidate)) {
            return candidate;
        }
    }
    throw VyInternalException("vy_path", 232);
}

std::string RemoveInvalidCharacters(const std::string& path)
{
    // Walked by Shift-JIS (code page 932) characters whatever the code page, from the start:
    // a '|' is the trail byte of a double-byte character only when its lead byte starts a
    // character, which the byte before it alone cannot tell.
    auto isShiftJisLeadByte = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    auto isShiftJisTrailByte = [](unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); };
    const char* p = path.c_str();
    std::size_t length = std::char_traits<char>::length(p);
    std::string result;
    // An absolute path keeps its first two bytes, so the colon of "C:" survives: "C:\\a?b" gives
    // "C:\\ab".
    const std::size_t kept = !IsRelative(path) && length >= 2 ? 2 : 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = p[i];
        // A double-byte pair is checked first and copied whole, so a trail byte that equals a
        // removed character is kept.
        if (isShiftJisLeadByte(static_cast<unsigned char>(c)) && i + 1 < length &&
            isShiftJisTrailByte(static_cast<unsigned char>(p[i + 1]))) {
            result.append(p + i, 2);
            ++i;
            continue;
        }
        if (i < kept) {
            result.push_back(c);
            continue;
        }
        switch (c) {
        case '"': case '*': case '/': case ':': case '<': case '>': case '?':
            continue;
        case '|':
            continue;
        default:
            break;
        }
        result.push_back(c);
    }
    return result;
}

std::string GetExecutingFilePath()
{
    char buffer[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    // A path that fills the buffer may come without its terminator.
    buffer[MAX_PATH] = '\0';
    return buffer;
}

std::string GetExecutingFilePathWithoutExtension()
{
    return RemoveExtension(GetExecutingFilePath());
}

std::string GetExecutingFilePathWithExtension(const std::string& extension)
{
    return ChangeExtension(GetExecutingFilePath(), extension);
}

std::string GetExecutingDirectory()
{
    // "C:\\app\\tool.exe" gives "C:\\app".
    return GetDirectoryPart(GetExecutingFilePath());
}

} // namespace VyPath
