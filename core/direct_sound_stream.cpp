#include "core/direct_sound_stream.h"
#include "common/file_convert_exception.h"
#include "vyl/vy_critical_section.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_window.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace VELKARO {
namespace Core {

namespace {

const char* const SourceName = "core\\direct_sound_stream";

[[noreturn]] void RaiseFailedCall(const char* call, HRESULT result, uint32_t line)
{
    throw VyWindowsSystemCallException(call, static_cast<uint32_t>(result), SourceName, line);
}

template <class Interface>
void ReleaseInterface(Interface*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

} // namespace

// ---- readers ----

uint32_t DirectSoundStream::WaveReader::Read(uint8_t* bytes, uint32_t size)
{
    uint32_t written = 0;
    const int64_t end = wave_->GetPositiveLength();
    while (size - written >= 4 && index_ < end) {
        const Sample& sample = wave_->At(index_++);
        const auto left = static_cast<uint16_t>(SampleArithmetic::ToInt16(sample.left));
        const auto right = static_cast<uint16_t>(SampleArithmetic::ToInt16(sample.right));
        bytes[written++] = static_cast<uint8_t>(left);
        bytes[written++] = static_cast<uint8_t>(left >> 8);
        bytes[written++] = static_cast<uint8_t>(right);
        bytes[written++] = static_cast<uint8_t>(right >> 8);
    }
    return written;
}

uint32_t DirectSoundStream::OggFileReader::Read(uint8_t* bytes, uint32_t size)
{
    uint32_t written = 0;
    while (written < size && !end_) {
        const int request = static_cast<int>(std::min<uint32_t>(4096, size - written));
        const long result =
            ov_read(file_.GetDecoder(), reinterpret_cast<char*>(bytes + written), request, 0, 2, 1, &bitstream_);
        if (result == OV_HOLE) {
            continue; // a gap in the stream: decoding goes on after it
        }
        if (result <= 0) {
            // A broken stream cannot be decoded further: it ends like the file's end.
            end_ = true;
            break;
        }
        written += static_cast<uint32_t>(result);
    }
    return written;
}

WaveFileReader::WaveFileReader(const std::string& path)
{
    MMIOINFO information{};
    handle_ = ::mmioOpenA(const_cast<char*>(path.c_str()), &information, MMIO_READ | MMIO_ALLOCBUF);
    if (!handle_) {
        // The exception carries a C run-time error number, which multimedia I/O does not give.
        const bool exists = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        throw AudioFileOpenException(path, exists ? EACCES : ENOENT);
    }
    struct CloseOnFailure {
        ~CloseOnFailure()
        {
            if (std::uncaught_exceptions() > 0) {
                ::mmioClose(handle, 0);
            }
        }
        HMMIO handle;
    } closeOnFailure{handle_};

    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (::mmioDescend(handle_, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR) {
        throw InvalidWavFileFormatException(path, "RIFF header");
    }
    MMCKINFO chunk{};
    chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (::mmioDescend(handle_, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        throw InvalidWavFileFormatException(path, "fmt id");
    }
    // The record holds the extensible format; DirectSound takes nothing longer, and reading
    // a longer chunk into it would write past it.
    if (chunk.cksize < sizeof(PCMWAVEFORMAT) || chunk.cksize > sizeof(format_)) {
        throw InvalidWavFileFormatException(path, "fmt size is " + std::to_string(chunk.cksize));
    }
    const LONG size = static_cast<LONG>(chunk.cksize);
    if (::mmioRead(handle_, reinterpret_cast<HPSTR>(&format_), size) != size) {
        throw InvalidWavFileFormatException(path, "fmt chunk is cut short");
    }
    if (chunk.cksize < sizeof(WAVEFORMATEX)) {
        format_.Format.cbSize = 0; // a plain PCM record has no count of extra bytes
    } else if (format_.Format.cbSize > chunk.cksize - sizeof(WAVEFORMATEX)) {
        // DirectSound would read that many bytes after the record's head.
        throw InvalidWavFileFormatException(path, "fmt extra size is " + std::to_string(format_.Format.cbSize));
    }
    if (::mmioAscend(handle_, &chunk, 0) != MMSYSERR_NOERROR) {
        throw InvalidWavFileFormatException(path, "fmt chunk");
    }
    chunk = MMCKINFO{};
    chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (::mmioDescend(handle_, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) {
        throw InvalidWavFileFormatException(path, "data id");
    }
    bytesLeft_ = chunk.cksize;
}

WaveFileReader::~WaveFileReader()
{
    ::mmioClose(handle_, 0);
}

uint32_t WaveFileReader::Read(uint8_t* bytes, uint32_t size)
{
    if (bytesLeft_ <= 0) {
        return 0;
    }
    const LONG request = static_cast<LONG>(std::min<int64_t>(bytesLeft_, std::min<uint32_t>(size, INT32_MAX)));
    const LONG result = ::mmioRead(handle_, reinterpret_cast<HPSTR>(bytes), request);
    if (result <= 0) {
        // A read error, or a data chunk that claims more than the file holds: nothing more comes.
        bytesLeft_ = 0;
        return 0;
    }
    bytesLeft_ -= result;
    return static_cast<uint32_t>(result);
}

// ---- the stream ----

const WAVEFORMATEX& DirectSoundStream::GetStandardFormat()
{
    static const WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, Wave::SamplesPerSecond, Wave::SamplesPerSecond * 4, 4, 16, 0};
    return format;
}

LONG DirectSoundStream::ToBufferVolume(uint32_t volume)
{
    const uint32_t v = std::min<uint32_t>(volume, 100);
    if (v == 0) {
        return DSBVOLUME_MIN;
    }
    return static_cast<LONG>(std::trunc(std::log10(v / 100.0) * 2000));
}

bool DirectSoundStream::HasPassedEnd(DWORD previous, DWORD cursor, DWORD end)
{
    if (cursor >= previous) {
        return previous <= end && end <= cursor;
    }
    return end >= previous || end <= cursor;
}

uint32_t DirectSoundStream::FillRegion(DataReader& reader, uint8_t* bytes, uint32_t size, uint16_t bitsPerSample)
{
    const uint32_t read = reader.Read(bytes, size);
    if (reader.IsEnd()) {
        std::memset(bytes + read, bitsPerSample == 8 ? 0x80 : 0, size - read);
    }
    return read;
}

DirectSoundStream::~DirectSoundStream()
{
    Release();
}

void DirectSoundStream::Release()
{
    ReleaseInterface(buffer8_);
    ReleaseInterface(buffer_);
    ReleaseInterface(device_);
}

void DirectSoundStream::Create(const VyWindow& owner, const WAVEFORMATEX& format)
{
    Release();
    struct ReleaseOnFailure {
        ~ReleaseOnFailure()
        {
            if (std::uncaught_exceptions() > 0) {
                stream.Release();
            }
        }
        DirectSoundStream& stream;
    } releaseOnFailure{*this};

    // Without a sound device there is no device object: nothing below may run then.
    HRESULT result = ::DirectSoundCreate8(nullptr, &device_, nullptr);
    if (FAILED(result) || !device_) {
        device_ = nullptr;
        RaiseFailedCall("::DirectSoundCreate8", result, __LINE__);
    }
    result = device_->SetCooperativeLevel(owner.GetHandle(), DSSCL_PRIORITY);
    if (FAILED(result)) {
        RaiseFailedCall("IDirectSound8::SetCooperativeLevel", result, __LINE__);
    }
    format_ = WAVEFORMATEXTENSIBLE{};
    std::memcpy(&format_, &format, std::min<size_t>(sizeof(WAVEFORMATEX) + format.cbSize, sizeof(format_)));
    description_ = DSBUFFERDESC{};
    description_.dwSize = sizeof(DSBUFFERDESC);
    description_.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    description_.dwBufferBytes = format_.Format.nAvgBytesPerSec;
    description_.lpwfxFormat = &format_.Format;
    description_.guid3DAlgorithm = GUID_NULL;
    result = device_->CreateSoundBuffer(&description_, &buffer_, nullptr);
    if (FAILED(result) || !buffer_) {
        buffer_ = nullptr;
        RaiseFailedCall("DirectSoundCreate8::CreateSoundBuffer", result, __LINE__);
    }
    result = buffer_->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer8_));
    if (FAILED(result) || !buffer8_) {
        buffer8_ = nullptr;
        RaiseFailedCall("IDirectSoundBuffer::QueryInterface", result, __LINE__);
    }
}

void DirectSoundStream::FillHalf(DataReader& reader, DWORD offset, DWORD half, DWORD& endPosition)
{
    void* bytes = nullptr;
    DWORD size = 0;
    void* wrapped = nullptr;
    DWORD wrappedSize = 0;
    HRESULT result = buffer8_->Lock(offset, half, &bytes, &size, &wrapped, &wrappedSize, 0);
    if (FAILED(result)) {
        RaiseFailedCall("IDirectSoundBuffer8::Lock", result, __LINE__);
    }
    const uint32_t read = FillRegion(reader, static_cast<uint8_t*>(bytes), size, format_.Format.wBitsPerSample);
    if (reader.IsEnd()) {
        endPosition = offset + read;
    }
    buffer8_->Unlock(bytes, size, wrapped, wrappedSize);
}

void DirectSoundStream::Play(DataReader& reader, uint32_t volume)
{
    if (!buffer8_) {
        throw VyInvalidOperationException(typeid(DirectSoundStream));
    }
    const DWORD size = description_.dwBufferBytes;
    const DWORD half = size / 2;
    DWORD end = 0;
    FillHalf(reader, 0, half, end);
    buffer8_->SetVolume(ToBufferVolume(volume));
    HRESULT result = buffer8_->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(result)) {
        RaiseFailedCall("IDirectSoundBuffer8::Play", result, __LINE__);
    }
    struct StopOnLeave {
        ~StopOnLeave() { buffer->Stop(); }
        IDirectSoundBuffer8* buffer;
    } stopOnLeave{buffer8_};

    auto poll = [&] {
        ::Sleep(20);
        DWORD cursor = 0;
        HRESULT position = buffer8_->GetCurrentPosition(&cursor, nullptr);
        if (FAILED(position)) {
            RaiseFailedCall("IDirectSoundBuffer8::GetCurrentPosition", position, __LINE__);
        }
        return cursor;
    };
    DWORD cursor = poll();
    DWORD previous = 0;
    bool secondHalfFilled = false;
    while (!stop_) {
        if (reader.IsEnd()) {
            if (HasPassedEnd(previous, cursor, end)) {
                break;
            }
        } else if (cursor < half && !secondHalfFilled) {
            FillHalf(reader, half, size - half, end);
            secondHalfFilled = true;
        } else if (cursor >= half && secondHalfFilled) {
            FillHalf(reader, 0, half, end);
            secondHalfFilled = false;
        }
        previous = cursor;
        cursor = poll();
    }
}

// ---- the player ----

namespace {

// The one playback slot of the process; never destroyed, so a playback that runs at exit is cut off.
struct PlayerSlot {
    // Starts run one at a time, and only a start replaces the thread object: it is destroyed once.
    VyCriticalSection startLock;
    // Held only to look at the slot, never while a player thread is waited for, so that Stop and
    // the queries never wait for one (the thread waiting to start may be the window's).
    VyCriticalSection lock;
    DirectSoundStream::Player::PlayThread* thread = nullptr;
};

PlayerSlot& Slot()
{
    static auto* slot = new PlayerSlot();
    return *slot;
}

} // namespace

DirectSoundStream::Player::PlayThread::PlayThread(Playback playback)
    : VyFunctionThread([this, playback = std::move(playback)] {
          try {
              playback(*stream_);
          } catch (...) {
              failure_ = std::current_exception();
              ::OutputDebugStringA("DirectSoundStream: the playback failed\n");
          }
      }),
      stream_(std::make_unique<DirectSoundStream>())
{
}

DirectSoundStream::Player::PlayThread::~PlayThread() = default;

namespace {

// Stops the running playback and destroys its thread object once it has ended; the caller holds
// the start lock, so nothing else replaces the slot meanwhile.
void EndRunningPlayback(PlayerSlot& slot)
{
    std::unique_ptr<DirectSoundStream::Player::PlayThread> previous;
    {
        VyCriticalSection::ScopedLock lock(slot.lock);
        if (slot.thread) {
            slot.thread->GetStream().RequestStop();
        }
    }
    // Only the holder of the start lock writes the slot: the read needs no other.
    if (slot.thread) {
        // Seen within one poll of the player; the object stays in the slot until it has ended.
        slot.thread->Wait();
        VyCriticalSection::ScopedLock lock(slot.lock);
        previous.reset(slot.thread);
        slot.thread = nullptr;
    }
}

} // namespace

void DirectSoundStream::Player::StartThread(Playback playback)
{
    PlayerSlot& slot = Slot();
    VyCriticalSection::ScopedLock start(slot.startLock);
    // The old device goes before the new one is opened.
    EndRunningPlayback(slot);
    auto thread = std::make_unique<PlayThread>(std::move(playback));
    thread->Start();
    VyCriticalSection::ScopedLock lock(slot.lock);
    slot.thread = thread.release();
}

void DirectSoundStream::Player::PlayWaveAsync(const VyWindow& owner, std::shared_ptr<const Wave> wave, uint32_t volume)
{
    StartThread([&owner, wave = std::move(wave), volume](DirectSoundStream& stream) {
        WaveReader reader(wave);
        stream.Create(owner, GetStandardFormat());
        stream.Play(reader, volume);
    });
}

void DirectSoundStream::Player::PlayOggFileAsync(const VyWindow& owner, const std::string& path, uint32_t volume)
{
    StartThread([&owner, path, volume](DirectSoundStream& stream) {
        OggFile file(path);
        OggFileReader reader(file);
        // Whatever the file's own rate and channels: a preview, not a faithful rendering.
        stream.Create(owner, GetStandardFormat());
        stream.Play(reader, volume);
    });
}

void DirectSoundStream::Player::PlayWavFileAsync(const VyWindow& owner, const std::string& path, uint32_t volume)
{
    StartThread([&owner, path, volume](DirectSoundStream& stream) {
        WaveFileReader reader(path);
        stream.Create(owner, reader.GetFormat());
        stream.Play(reader, volume);
    });
}

void DirectSoundStream::Player::Stop(bool waitUntilEnded)
{
    PlayerSlot& slot = Slot();
    if (waitUntilEnded) {
        VyCriticalSection::ScopedLock start(slot.startLock);
        EndRunningPlayback(slot);
        return;
    }
    VyCriticalSection::ScopedLock lock(slot.lock);
    if (slot.thread) {
        slot.thread->GetStream().RequestStop();
    }
}

bool DirectSoundStream::Player::IsPlaying()
{
    PlayerSlot& slot = Slot();
    VyCriticalSection::ScopedLock lock(slot.lock);
    return slot.thread && !slot.thread->IsFinished();
}

std::exception_ptr DirectSoundStream::Player::GetLastFailure()
{
    PlayerSlot& slot = Slot();
    VyCriticalSection::ScopedLock lock(slot.lock);
    if (!slot.thread || !slot.thread->IsFinished()) {
        return nullptr;
    }
    return slot.thread->GetFailure();
}

} // namespace Core
} // namespace VELKARO
