/*
 * Opens files named by program paths under Wine and gives them the behaviour of the Windows
 * run-time library. A path is mapped to its Unix form and opened in binary with the C library.
 * Text modes without '+' are wrapped in a fopencookie stream whose TextStream turns CR LF into LF
 * on read, stops at Ctrl-Z, and turns LF into CR LF on write. Failures become errno values chosen
 * as Windows would report them. VyFileHandleHolder owns the FILE and turns errors into exceptions,
 * and VyFileReader and VyFileWriter build line reading and text writing on it.
 */
#include "vyl/vy_file.h"

#include "vyl/vy_exception.h"

#include <windows.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace VyFile {

namespace {

// errno as the Windows run-time library reports a path that cannot be reached.
int ErrnoForWindowsError(DWORD error)
{
    // Any error not listed, including file-not-found and path-not-found, maps to ENOENT.
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return ENOENT;
    }
}

// A text-mode stream as the Windows run-time library has it, over a binary stream. Positions
// are counted in translated bytes, so fgetpos, fseek and fsetpos stay consistent.
class TextStream {
public:
    explicit TextStream(FILE* raw) : raw_(raw) {}

    // Readers get read and seek callbacks and writers only write, so a text writer cannot be
    // repositioned. On success the cookie owns the TextStream and the raw stream, and closing the
    // text stream closes both. On failure the TextStream is freed here and the raw stream stays
    // with the caller.
    static FILE* Open(FILE* raw, bool reading)
    {
        cookie_io_functions_t functions = {};
        if (reading) {
            functions.read = [](void* c, char* b, size_t n) { return static_cast<TextStream*>(c)->Read(b, n); };
            functions.seek = [](void* c, off64_t* o, int w) { return static_cast<TextStream*>(c)->Seek(o, w); };
        } else {
            functions.write = [](void* c, const char* b, size_t n) {
                return static_cast<TextStream*>(c)->Write(b, n);
            };
        }
        functions.close = [](void* c) {
            std::unique_ptr<TextStream> stream(static_cast<TextStream*>(c));
            return std::fclose(stream->raw_);
        };
        auto stream = std::make_unique<TextStream>(raw);
        FILE* file = ::fopencookie(stream.get(), reading ? "r" : "w", functions);
        if (file != nullptr) {
            stream.release();
        }
        return file;
    }

private:
    // Reads byte by byte, so every CR LF pair becomes one LF while a lone CR is kept; "a\r\nb"
    // gives "a\nb" and advances position_ by 3. A partial read is returned even after an error; -1
    // comes only when nothing was read.
    ssize_t Read(char* buffer, size_t size)
    {
        size_t count = 0;
        while (count < size && !atEnd_) {
            int c = std::getc(raw_);
            if (c == EOF) {
                break;
            }
            if (c == 0x1A) {
                // Ctrl-Z ends a text file.
                atEnd_ = true;
                break;
            }
            if (c == '\r') {
                int next = std::getc(raw_);
                if (next == '\n') {
                    c = '\n';
                } else if (next != EOF) {
                    std::ungetc(next, raw_);
                }
            }
            buffer[count++] = static_cast<char>(c);
        }
        if (count == 0 && std::ferror(raw_)) {
            return -1;
        }
        position_ += static_cast<int64_t>(count);
        return static_cast<ssize_t>(count);
    }

    // The translated length is unknown without reading, so seeking is done by reading. SEEK_END
    // first reads to the end or to Ctrl-Z. A backward target rewinds the raw stream to its start
    // and reads forward again, and a forward target discards bytes up to it.
    int Seek(off64_t* offset, int whence)
    {
        int64_t target;
        switch (whence) {
        case SEEK_SET:
            target = *offset;
            break;
        case SEEK_CUR:
            target = position_ + *offset;
            break;
        case SEEK_END:
            SkipTo(std::numeric_limits<int64_t>::max());
            target = position_ + *offset;
            break;
        default:
            errno = EINVAL;
            return -1;
        }
        if (target < 0) {
            errno = EINVAL;
            return -1;
        }
        // Rewinding clears atEnd_, so a file that ended at Ctrl-Z can be read again.
        if (target < position_) {
            if (std::fseek(raw_, 0, SEEK_SET) != 0) {
                return -1;
            }
            position_ = 0;
            atEnd_ = false;
        }
        if (!SkipTo(target)) {
            return -1;
        }
        // Beyond the end, as a binary stream allows; reading there finds the end.
        position_ = target;
        *offset = target;
        return 0;
    }

    // Reaching the end before target is not a failure; only a read error is.
    bool SkipTo(int64_t target)
    {
        char scratch[4096];
        while (position_ < target) {
            size_t want = static_cast<size_t>(std::min<int64_t>(target - position_, sizeof(scratch)));
            ssize_t got = Read(scratch, want);
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                break;
            }
        }
        return true;
    }

    // The count returned is the caller's untranslated size, as the stream expects; 0 reports a
    // failed write.
    ssize_t Write(const char* buffer, size_t size)
    {
        std::string translated;
        translated.reserve(size + size / 16 + 1);
        for (size_t i = 0; i < size; ++i) {
            if (buffer[i] == '\n') {
                translated.push_back('\r');
            }
            translated.push_back(buffer[i]);
        }
        // Pass flushes on at once: a flushed log must be on disk, not in a second buffer.
        if (std::fwrite(translated.data(), 1, translated.size(), raw_) != translated.size() ||
            std::fflush(raw_) != 0) {
            return 0;
        }
        return static_cast<ssize_t>(size);
    }

    FILE* raw_;
    int64_t position_ = 0;
    bool atEnd_ = false;
};

} // namespace

namespace {

// The Unix path of a program path, or nothing with the Windows error left as the last error.
std::optional<std::string> UnixPathOf(const std::string& path)
{
    // The first call only measures, counting the NUL because the length is -1; zero means the text
    // cannot be converted and is reported as an invalid name.
    int wideLength = ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (wideLength <= 0) {
        ::SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    std::vector<WCHAR> wide(static_cast<size_t>(wideLength), 0);
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), wideLength);
    // The returned buffer is freed from the process heap when unixPath leaves scope.
    std::unique_ptr<char, void (*)(char*)> unixPath(::wine_get_unix_file_name(wide.data()),
                                                    [](char* p) { ::HeapFree(::GetProcessHeap(), 0, p); });
    if (!unixPath) {
        return std::nullopt;
    }
    return std::string(unixPath.get());
}

} // namespace

std::optional<std::string> GetRuntimePath(const std::string& path)
{
    // A path that starts with '/' is taken as a Unix path already and is not checked.
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    std::optional<std::string> unixPath = UnixPathOf(path);
    if (!unixPath) {
        errno = GetUnreachablePathErrno(path, ErrnoForWindowsError(::GetLastError()));
    }
    return unixPath;
}

// Walks from the path towards the root, one component at a time, and judges by the first ancestor
// that exists. A folder means the path is only missing, so otherwise is returned; a file means a
// file was used as a folder, which gives ENOTDIR. Example: with C:\d\a.txt a file, C:\d\a.txt\b
// stops at C:\d\a.txt and gives ENOTDIR. The path must not be empty, because place[0] is read.
int GetUnreachablePathErrno(const std::string& path, int otherwise)
{
    std::string place = path;
    for (;;) {
        std::optional<std::string> unixPlace = place[0] == '/' ? std::optional<std::string>(place) : UnixPathOf(place);
        if (unixPlace) {
            struct stat status;
            if (::stat(unixPlace->c_str(), &status) == 0) {
                return S_ISDIR(status.st_mode) ? otherwise : ENOTDIR;
            }
        }
        const size_t separator = place.find_last_of("\\/");
        if (separator == std::string::npos || separator == 0) {
            return otherwise;
        }
        place.erase(separator);
    }
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    const std::optional<std::string> first = GetRuntimePath(a);
    const std::optional<std::string> second = GetRuntimePath(b);
    struct stat firstStatus;
    struct stat secondStatus;
    // Paths name the same file when both resolve and stat gives the same device and inode, so
    // different spellings and links compare equal; any failure gives false.
    return first && second && ::stat(first->c_str(), &firstStatus) == 0 &&
           ::stat(second->c_str(), &secondStatus) == 0 && firstStatus.st_dev == secondStatus.st_dev &&
           firstStatus.st_ino == secondStatus.st_ino;
}

int OpenStream(FILE** stream, const std::string& path, const char* mode)
{
    int descriptor = -1;
    return OpenStream(stream, path, mode, &descriptor);
}

int OpenStream(FILE** stream, const std::string& path, const char* mode, int* descriptor)
{
    *stream = nullptr;
    *descriptor = -1;
    // Only the first character chooses the access; '+', 'b' and 'x' may stand anywhere after it.
    char access = mode[0];
    if (access != 'r' && access != 'w' && access != 'a') {
        return EINVAL;
    }
    bool update = std::strchr(mode, '+') != nullptr;
    bool binary = std::strchr(mode, 'b') != nullptr;
    bool exclusive = std::strchr(mode, 'x') != nullptr;
    std::optional<std::string> runtimePath = GetRuntimePath(path);
    if (!runtimePath) {
        return errno;
    }
    // The raw stream is always binary: "a+" opens as "a+b" and "wx" as "wbx".
    std::string rawMode(1, access);
    rawMode += update ? "+b" : "b";
    if (exclusive) {
        rawMode += 'x';
    }
    FILE* raw = std::fopen(runtimePath->c_str(), rawMode.c_str());
    if (raw == nullptr) {
        // Windows refuses a folder with EACCES.
        return errno == EISDIR ? EACCES : errno;
    }
    struct stat status;
    // fopen can open a folder for reading, so a folder is also refused after the open.
    if (::fstat(::fileno(raw), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(raw);
        return EACCES;
    }
    // Update modes get no text translation, because the cookie stream supports only one direction.
    if (binary || update) {
        *stream = raw;
        *descriptor = ::fileno(raw);
        return 0;
    }
    // The descriptor handed back is the raw stream's, so Sync can fsync the file beneath a text
    // stream.
    FILE* text = TextStream::Open(raw, access == 'r');
    if (text == nullptr) {
        int error = errno;
        std::fclose(raw);
        return error;
    }
    *stream = text;
    *descriptor = ::fileno(raw);
    return 0;
}

int OpenRegularFileStream(FILE** stream, const std::string& path, const char* mode)
{
    *stream = nullptr;
    if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr) {
        return EINVAL;
    }
    std::optional<std::string> runtimePath = GetRuntimePath(path);
    if (!runtimePath) {
        return errno;
    }
    // Not blocking: opening a FIFO would otherwise wait for a writer before the check below.
    const int descriptor = ::open(runtimePath->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == EISDIR ? EACCES : errno;
    }
    struct stat status;
    const bool known = ::fstat(descriptor, &status) == 0;
    // errno is taken before close, which could change it.
    const int statError = errno;
    ::close(descriptor);
    if (!known) {
        return statError;
    }
    // Any other non-regular file, such as a FIFO, socket or device, is refused with EINVAL.
    if (!S_ISREG(status.st_mode)) {
        // Windows refuses a folder with EACCES.
        return S_ISDIR(status.st_mode) ? EACCES : EINVAL;
    }
    // The same file opened as every stream is; it is a regular file, so the open cannot wait.
    return OpenStream(stream, path, mode);
}

} // namespace VyFile

VyFileHandleHolder::VyFileHandleHolder(const std::string& path, const char* mode, bool regularFileOnly)
    : path_(path)
{
    // The open functions return an errno value and leave file_ null on failure; that value goes
    // into the exception.
    int error = regularFileOnly ? VyFile::OpenRegularFileStream(&file_, path, mode)
                                : VyFile::OpenStream(&file_, path, mode, &descriptor_);
    if (file_ == nullptr) {
        throw VyFileAccessException(path, error);
    }
}

VyFileHandleHolder::~VyFileHandleHolder()
{
    // Errors on this close are lost; Close raises them.
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

FILE* VyFileHandleHolder::OpenHandle() const
{
    // Every operation goes through here, so any use after Close raises VyInvalidOperationException
    // naming this class.
    if (file_ == nullptr) {
        throw VyInvalidOperationException(typeid(*this));
    }
    return file_;
}

void VyFileHandleHolder::ThrowAccessError() const
{
    // Reads errno as it stands, so it must come straight after the failing C library call.
    throw VyFileAccessException(path_, errno);
}

bool VyFileHandleHolder::IsEof() const
{
    return std::feof(OpenHandle()) != 0;
}

bool VyFileHandleHolder::IsError() const
{
    return std::ferror(OpenHandle()) != 0;
}

void VyFileHandleHolder::Flush()
{
    if (std::fflush(OpenHandle()) == EOF) {
        ThrowAccessError();
    }
}

void VyFileHandleHolder::Sync()
{
    Flush();
    // EINVAL: a FIFO, a socket or a device, which takes no sync.
    if (descriptor_ >= 0 && ::fsync(descriptor_) != 0 && errno != EINVAL) {
        ThrowAccessError();
    }
}

void VyFileHandleHolder::Close()
{
    if (file_ == nullptr) {
        return;
    }
    // The holder is marked closed before fclose, so when fclose fails and this throws, the
    // destructor does not close the stream again.
    FILE* file = file_;
    file_ = nullptr;
    descriptor_ = -1;
    if (std::fclose(file) == EOF) {
        ThrowAccessError();
    }
}

VyFileReader::VyFileReader(const std::string& path, bool binary) : VyFileHandleHolder(path, binary ? "rb" : "r")
{
}

VyFileReader::VyFileReader(const std::string& path, bool binary, RegularFileOnly)
    : VyFileHandleHolder(path, binary ? "rb" : "r", true)
{
}

bool VyFileReader::HasUtf8Bom()
{
    FILE* file = OpenHandle();
    fpos_t position;
    // The position is saved and restored around reading the first three bytes, so the check does
    // not move the reader; on a text stream this means a rewind and a re-read.
    if (std::fgetpos(file, &position) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        ThrowAccessError();
    }
    unsigned char head[3] = {};
    size_t count = std::fread(head, 1, sizeof(head), file);
    if (std::fsetpos(file, &position) != 0) {
        ThrowAccessError();
    }
    return count == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
}

std::optional<std::string> VyFileReader::ReadLine()
{
    return ReadLine(false);
}

std::optional<std::string> VyFileReader::ReadLineWithoutNewline()
{
    return ReadLine(true);
}

// limit is counted in whole chunks of 1023 bytes, rounded down. With limit 2000 a line may fill
// two chunks, up to 2046 bytes; with a limit under 1023, any line that does not end in the first
// chunk is too long. A too-long line is read to its end and returned as an empty string.
std::optional<std::string> VyFileReader::ReadLineWithin(size_t limit, bool& tooLong)
{
    tooLong = false;
    return ReadLine(false, limit, &tooLong);
}

void VyFileReader::SkipRestOfLine(FILE* file)
{
    // Consumes through the next LF, so the following read starts on the next line.
    for (int c = std::getc(file); c != '\n'; c = std::getc(file)) {
        if (c == EOF) {
            if (std::ferror(file)) {
                ThrowAccessError();
            }
            return;
        }
    }
}

std::optional<std::string> VyFileReader::ReadLine(bool stripNewline, size_t limit, bool* tooLong)
{
    FILE* file = OpenHandle();
    char chunk[1024];
    if (std::fgets(chunk, sizeof(chunk), file) == nullptr) {
        if (std::ferror(file)) {
            ThrowAccessError();
        }
        return std::nullopt;
    }
    std::string line = chunk;
    // Bytes behind a NUL are dropped, so the line's length does not count what was read: each
    // chunk read holds at most sizeof(chunk) - 1 bytes.
    size_t chunks = 1;
    // An empty line here can only come from a chunk that began with NUL, so reading goes on.
    while (line.empty() || line.back() != '\n') {
        if (tooLong != nullptr && chunks > limit / (sizeof(chunk) - 1)) {
            SkipRestOfLine(file);
            *tooLong = true;
            return std::string();
        }
        ++chunks;
        if (!line.empty() && line.back() == '\r') {
            // A CR that ends a full chunk: its LF belongs to the same line.
            int next = std::getc(file);
            if (next == '\n') {
                line.push_back('\n');
                break;
            }
            if (next == EOF) {
                if (std::ferror(file)) {
                    ThrowAccessError();
                }
                break;
            }
            std::ungetc(next, file);
        }
        if (std::fgets(chunk, sizeof(chunk), file) == nullptr) {
            if (std::ferror(file)) {
                ThrowAccessError();
            }
            break;
        }
        line += chunk;
    }
    // Strips "\n", "\r\n" or a CR left at the end of the file: "ab\r\n" becomes "ab", and
    // "a\r\r\n" becomes "a\r".
    if (stripNewline && !line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return line;
}

std::string VyFileReader::ReadAll()
{
    std::string text;
    while (std::optional<std::string> line = ReadLine(false)) {
        text += *line;
    }
    return text;
}

namespace {

// Append reaches the end of the file through the raw stream's 'a' mode; 'b' only decides whether
// OpenStream adds the text layer.
const char* WriterMode(bool append, bool binary)
{
    if (append) {
        return binary ? "ab" : "a";
    }
    return binary ? "wb" : "w";
}

} // namespace

VyFileWriter::VyFileWriter(const std::string& path, bool append, bool binary)
    : VyFileHandleHolder(path, WriterMode(append, binary))
{
}

void VyFileWriter::Write(const std::string& text)
{
    // fputs stops at the first NUL, so text after one is not written.
    if (std::fputs(text.c_str(), OpenHandle()) == EOF) {
        ThrowAccessError();
    }
}

void VyFileWriter::WriteLine(const std::string& text)
{
    // In a text-mode writer this "\n" becomes CR LF.
    Write(text);
    Write("\n");
}
