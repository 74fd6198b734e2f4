// The file that the audio writers write. A target that is a file, or none yet, is written into
// a temporary file of the writer's own beside it, which takes the target's place only once it is
// complete: a failure (a full disk, an encoder error) or a stop leaves the old file, or none, and
// no cut-off file that claims more than it holds. A character device (/dev/null, /dev/full) is
// written as it is: it cannot be replaced, nor left cut off; anything else that is no file (a
// FIFO, a socket) is refused.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

namespace VELKARO {
namespace Core {

class OutputStream {
public:
    // AudioFileOpenException when the stream cannot be opened, EINVAL for a target that is
    // neither a file nor a character device.
    explicit OutputStream(const std::string& path);
    // Whatever has not been completed goes: the temporary file, never the path itself.
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // WavFileWriteException when fewer bytes than asked were written.
    void Write(const void* data, size_t size);
    // Ends a write that was stopped: the temporary file goes, and the path, which may be the
    // user's old file or a device, stays as it was.
    void Discard();
    // Completes the file: the temporary file takes the target's place. Any failed flush, close
    // or move is the file's WavFileWriteException; a full disk often shows only there.
    void Close();

private:
    // A file, or none yet, that a complete temporary file may replace; a device; or a link to
    // nowhere, which is opened as it is.
    enum class Target { File, Device, UnresolvedLink };
    Target Inspect();
    void OpenTemporary();
    void OpenDevice();
    void Abandon() noexcept;

    const std::string& path_;
    // The run-time library's path of the file that the temporary file replaces, or of the device.
    std::string target_;
    // The mode of the file that the temporary file replaces, when there is one.
    std::optional<mode_t> replacedMode_;
    std::string temporary_;
    // The temporary file's lock, held from its making until it has taken the target's place or
    // is gone: a file of that name whose lock is free was left by a writer that has died.
    int lock_ = -1;
    FILE* file_ = nullptr;
};

} // namespace Core
} // namespace VELKARO
