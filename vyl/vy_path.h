// Path operations of both programs: shell path tests, splitting and rebuilding, the running
// program's own paths. Paths are 8-bit strings in the ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace VyPath {

bool IsDirectory(const std::string& path);
bool IsFileSpec(const std::string& path);
bool IsRelative(const std::string& path);
bool IsRoot(const std::string& path);
bool MatchSpec(const std::string& file, const std::string& pattern);
bool FileExists(const std::string& path);
// Whether the program path is longer than the ANSI path functions take: MAX_PATH characters
// with the closing null. They refuse such a path whether or not its file is there. A Unix path
// (beginning with '/') goes to the run-time library as it is and is never too long here.
bool IsTooLong(const std::string& path);

// The parts as the run-time library's path splitter names them.
struct Parts {
    std::string drive;      // "C:"
    std::string directory;  // with its leading and trailing separators
    std::string fileName;
    std::string extension;  // from the last '.', dot included
};
Parts Split(const std::string& path);

std::string FindFileName(const std::string& path);
std::string GetExtension(const std::string& path);
// Drive and directory without one trailing separator; "." when both are empty.
std::string GetDirectoryPart(const std::string& path);
// File name and extension; the file name alone when the path ends with a non-empty suffix.
std::string GetFileName(const std::string& path, const std::string& suffix = std::string());
std::string RemoveExtension(const std::string& path);
// The extension is given without its dot.
std::string ChangeExtension(const std::string& path, const std::string& extension);
std::string CompactPath(const std::string& path, uint32_t maximumLength);
std::string QuoteSpaces(const std::string& path);
std::optional<std::string> GetRelativePath(const std::string& from, bool fromIsDirectory, const std::string& to,
                                           bool toIsDirectory);
std::optional<std::string> Canonicalize(const std::string& path);
std::string CanonicalizeOrSelf(const std::string& path);
std::string SearchAndQualify(const std::string& path);
std::string GetAbsolutePath(const std::string& path);
bool IsSamePath(const std::string& a, const std::string& b);
// The path itself when it is free, else the first free one of name.1.ext, name.2.ext, ...
std::string MakeUniquePath(const std::string& path);
std::string RemoveInvalidCharacters(const std::string& path);

std::string GetExecutingFilePath();
std::string GetExecutingFilePathWithoutExtension();
std::string GetExecutingFilePathWithExtension(const std::string& extension);
std::string GetExecutingDirectory();

} // namespace VyPath
