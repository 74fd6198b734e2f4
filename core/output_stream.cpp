#include "core/output_stream.h"

#include "common/file_convert_exception.h"
#include "vyl/vy_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace VELKARO {
namespace Core {

namespace {

// The temporary files of one target: ".velkaro-<hash of the target's name>-<n>.tmp" in the
// target's folder, so that the move that replaces the target stays within one folder. The
// name is short whatever the target's (a target's name may take all of the system's 255 bytes
// a name), and the same for every writer of that target, numbered for the writers that write
// it at once.
struct TemporaryName {
    std::string folder; // with its closing '/'
    std::string stem;   // up to the number
};

TemporaryName TemporaryNameOf(const std::string& target)
{
    const size_t slash = target.rfind('/');
    TemporaryName name;
    name.folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    // FNV-1a over the bytes of the target's own name.
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < target.size(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(target[i])) * 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    name.stem = std::string(".velkaro-") + digits + "-";
    return name;
}

bool IsTemporaryOf(const std::string& entry, const TemporaryName& name)
{
    const std::string& stem = name.stem;
    if (entry.size() <= stem.size() + 4 || entry.compare(0, stem.size(), stem) != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0) {
        return false;
    }
    for (size_t i = stem.size(); i < entry.size() - 4; ++i) {
        if (entry[i] < '0' || entry[i] > '9') {
            return false;
        }
    }
    return true;
}

// Whether the descriptor is still the file of that name: a file that another writer removed,
// and maybe made anew under the same name, is not.
bool IsStillNamed(int descriptor, const std::string& path)
{
    struct stat open;
    struct stat named;
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the temporary files of the target that no living writer holds: those of writers that
// were killed while they wrote. A writer locks its file as it makes it, and the system frees the
// locks of a process that ends, however it ends.
void RemoveLeftovers(const TemporaryName& name)
{
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(name.folder.c_str()), ::closedir);
    if (!listing) {
        return;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        if (!IsTemporaryOf(entry->d_name, name)) {
            continue;
        }
        const std::string path = name.folder + entry->d_name;
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat status;
        if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && IsStillNamed(descriptor, path)) {
            ::unlink(path.c_str());
        }
        ::close(descriptor);
    }
}

} // namespace

OutputStream::OutputStream(const std::string& path) : path_(path)
{
    switch (Inspect()) {
    case Target::File:
        OpenTemporary();
        break;
    case Target::Device:
        OpenDevice();
        break;
    case Target::UnresolvedLink: {
        const int error = VyFile::OpenStream(&file_, path, "wb");
        if (error != 0 || file_ == nullptr) {
            throw AudioFileOpenException(path, error);
        }
        break;
    }
    }
}

OutputStream::~OutputStream() { Abandon(); }

void OutputStream::Write(const void* data, size_t size)
{
    errno = 0;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        throw WavFileWriteException(path_, errno != 0 ? errno : EIO);
    }
}

void OutputStream::Discard() { Abandon(); }

void OutputStream::Close()
{
    FILE* file = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    errno = 0;
    if (std::fclose(file) != 0 || !flushed) {
        const int error = flushed ? errno : flushError;
        throw WavFileWriteException(path_, error != 0 ? error : EIO);
    }
    if (temporary_.empty()) {
        return;
    }
    if (replacedMode_) {
        // As the old file was: read-only stays read-only, private stays private.
        ::fchmod(lock_, *replacedMode_);
    }
    errno = 0;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw WavFileWriteException(path_, errno != 0 ? errno : EIO);
    }
    temporary_.clear();
    ::close(lock_);
    lock_ = -1;
}

// The temporary file goes while its lock is held, so that no other writer takes it for a
// leftover and removes a file of the same name made after it.
void OutputStream::Abandon() noexcept
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
}

// One that exists must be a file that may be written, as opening it would require.
OutputStream::Target OutputStream::Inspect()
{
    std::optional<std::string> target = VyFile::GetRuntimePath(path_);
    if (!target) {
        throw AudioFileOpenException(path_, errno);
    }
    target_ = *target;
    struct stat status;
    if (::lstat(target_.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // A link is written through, as opening it would: the file it names is replaced;
        // a link to nowhere is opened as it is and fails as it did.
        std::unique_ptr<char, void (*)(void*)> resolved(::realpath(target_.c_str(), nullptr), std::free);
        if (!resolved) {
            return Target::UnresolvedLink;
        }
        target_ = resolved.get();
    }
    if (::stat(target_.c_str(), &status) != 0) {
        return Target::File;
    }
    if (S_ISDIR(status.st_mode)) {
        // Windows refuses a folder with EACCES.
        throw AudioFileOpenException(path_, EACCES);
    }
    if (!S_ISREG(status.st_mode)) {
        return Target::Device;
    }
    if (::access(target_.c_str(), W_OK) != 0) {
        throw AudioFileOpenException(path_, errno);
    }
    replacedMode_ = status.st_mode & 07777;
    return Target::File;
}

// Only a character device is written as it is. A FIFO would hold the writer until someone
// reads it, where no abort reaches it, and a socket or a disk is no output: EINVAL, as for a
// chart that is no file. The open does not wait, and the kind is that of the file opened.
void OutputStream::OpenDevice()
{
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        // ENXIO: a FIFO that nobody reads.
        throw AudioFileOpenException(path_, errno == ENXIO ? EINVAL : errno == EISDIR ? EACCES : errno);
    }
    struct stat status;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || !S_ISCHR(status.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        throw AudioFileOpenException(path_, EINVAL);
    }
    file_ = ::fdopen(descriptor, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        throw AudioFileOpenException(path_, error);
    }
}

void OutputStream::OpenTemporary()
{
    const TemporaryName name = TemporaryNameOf(target_);
    RemoveLeftovers(name);
    for (unsigned number = 0;; ++number) {
        const std::string path = name.folder + name.stem + std::to_string(number) + ".tmp";
        const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST && number < 1000) {
                continue;
            }
            throw AudioFileOpenException(path_, errno == EISDIR ? EACCES : errno);
        }
        // Locked before anything is written. Another writer that took the new file for a
        // leftover between its making and the lock has removed it: then the next name is tried.
        // Where the system has no such locks nobody can take the file for a leftover.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 ? errno == EWOULDBLOCK || errno == EINTR
                                                         : !IsStillNamed(descriptor, path)) {
            ::close(descriptor);
            continue;
        }
        lock_ = descriptor;
        temporary_ = path;
        // The stream has a descriptor of its own: closing it keeps the lock of the first.
        const int streamDescriptor = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        file_ = streamDescriptor < 0 ? nullptr : ::fdopen(streamDescriptor, "wb");
        if (file_ == nullptr) {
            const int error = errno;
            if (streamDescriptor >= 0) {
                ::close(streamDescriptor);
            }
            throw AudioFileOpenException(path_, error);
        }
        return;
    }
}

} // namespace Core
} // namespace VELKARO
