// Files of the C run-time library opened from program paths, and the holders that read and
// write text through them. Every failure raises VyFileAccessException with the path and errno.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace VyFile {

// The path that the C run-time library takes for a program path. The program works with
// Windows paths (C:\..., Z:\..., relative to the current directory) while the run-time library
// here takes Unix paths; a path that begins with '/' is already one and passes unchanged.
// Nothing (and errno set) when the path names no place, for example a missing folder.
std::optional<std::string> GetRuntimePath(const std::string& path);

// The reason why a path cannot be reached or made: ENOTDIR when the nearest existing place on
// it is a file (a folder of the path is a file), else the given reason.
int GetUnreachablePathErrno(const std::string& path, int otherwise);

// Whether two program paths name one file, however each names it (a link, "..", another
// drive): the same file of the same device. False when either names no file.
bool IsSameFile(const std::string& a, const std::string& b);

// fopen_s for a program path: 0 and the stream, or the error number and no stream. Text modes
// (no 'b') behave as on Windows: CR LF reads as LF, a Ctrl-Z ends the text, LF is written as
// CR LF. Text modes with '+' are opened without translation.
int OpenStream(FILE** stream, const std::string& path, const char* mode);
// The same, and the descriptor that the stream's bytes go out through (a text-mode stream has
// none of its own), for syncing the file.
int OpenStream(FILE** stream, const std::string& path, const char* mode, int* descriptor);

// OpenStream for reading a file that must be a regular file: a folder gives EACCES, a FIFO or
// a device EINVAL, so that nothing waits for a writer or reads without end.
int OpenRegularFileStream(FILE** stream, const std::string& path, const char* mode);

} // namespace VyFile

// Owns one open stream and its path (kept for error reports).
class VyFileHandleHolder {
public:
    VyFileHandleHolder(const std::string& path, const char* mode, bool regularFileOnly = false);
    virtual ~VyFileHandleHolder();
    VyFileHandleHolder(const VyFileHandleHolder&) = delete;
    VyFileHandleHolder& operator=(const VyFileHandleHolder&) = delete;

    // Null once closed.
    FILE* GetHandle() const { return file_; }
    const std::string& GetPath() const { return path_; }
    bool IsEof() const;
    bool IsError() const;
    void Flush();
    // Flush, then the file's data onto the disk: what the system took may still fail there (a
    // disk that fills below the file system), and only a sync or a close says so. A FIFO or a
    // device that cannot be synced is no failure.
    void Sync();
    // Closing twice does nothing; a close that loses buffered data raises.
    void Close();

protected:
    // The stream, or VyInvalidOperationException when the holder has been closed.
    FILE* OpenHandle() const;
    [[noreturn]] void ThrowAccessError() const;

private:
    std::string path_;
    FILE* file_ = nullptr;
    int descriptor_ = -1;
};

class VyFileReader : public VyFileHandleHolder {
public:
    VyFileReader(const std::string& path, bool binary);
    // Opens only a regular file (see VyFile::OpenRegularFileStream).
    struct RegularFileOnly {};
    VyFileReader(const std::string& path, bool binary, RegularFileOnly);
    ~VyFileReader() override = default;

    // Whether the file starts with EF BB BF; the read position stays where it was.
    bool HasUtf8Bom();
    // The next line with its line break, nothing at the end of the file.
    std::optional<std::string> ReadLine();
    std::optional<std::string> ReadLineWithoutNewline();
    // The rest of the file; empty at its end.
    std::string ReadAll();
    // ReadLine for a line of at most about `limit` bytes. A longer one is read to its end
    // without being kept, so that a file of one endless line takes no memory, and comes back
    // empty with `tooLong` set.
    std::optional<std::string> ReadLineWithin(size_t limit, bool& tooLong);

private:
    std::optional<std::string> ReadLine(bool stripNewline, size_t limit = SIZE_MAX, bool* tooLong = nullptr);
    void SkipRestOfLine(FILE* file);
};

class VyFileWriter : public VyFileHandleHolder {
public:
    VyFileWriter(const std::string& path, bool append, bool binary);
    ~VyFileWriter() override = default;

    // Up to the first NUL of the text.
    void Write(const std::string& text);
    // The text and a line feed (CR LF in text mode).
    void WriteLine(const std::string& text);
};
