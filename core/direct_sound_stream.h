// Preview playback: a source streamed through a one-second DirectSound buffer whose halves
// are refilled in turn, on one player thread for the whole process.
#pragma once

#include "core/wave.h"
#include "core/wave_maker.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class VyWindow;

namespace VELKARO {
namespace Core {

class DirectSoundStream {
public:
    class DataReader {
    public:
        virtual ~DataReader() = default;
        // Fills up to size bytes; the count written.
        virtual uint32_t Read(uint8_t* bytes, uint32_t size) = 0;
        virtual bool IsEnd() = 0;
    };

    // A wave from its first index, as 16-bit stereo frames.
    class WaveReader : public DataReader {
    public:
        explicit WaveReader(std::shared_ptr<const Wave> wave) : wave_(std::move(wave)), index_(wave_->GetFirstIndex()) {}
        uint32_t Read(uint8_t* bytes, uint32_t size) override;
        bool IsEnd() override { return index_ >= static_cast<int64_t>(wave_->GetPositiveLength()); }

    private:
        std::shared_ptr<const Wave> wave_;
        int64_t index_;
    };

    // 16-bit little-endian values as vorbisfile decodes them, in the file's own layout.
    class OggFileReader : public DataReader {
    public:
        explicit OggFileReader(OggFile& file) : file_(file) {}
        uint32_t Read(uint8_t* bytes, uint32_t size) override;
        bool IsEnd() override { return end_; }

    private:
        OggFile& file_;
        bool end_ = false;
        int bitstream_ = -1;
    };

    class Player;

    // Standard format of wave and Ogg playback: 16-bit stereo PCM at 44100 Hz.
    static const WAVEFORMATEX& GetStandardFormat();
    // Hundredths of a decibel for a volume of 0 to 100 (larger counts as 100); 0 is silence.
    static LONG ToBufferVolume(uint32_t volume);
    // Whether the play cursor went over the end position between two polls.
    static bool HasPassedEnd(DWORD previous, DWORD cursor, DWORD end);
    // Fills a region from the reader; a reader at its end leaves the rest silent. The count read.
    static uint32_t FillRegion(DataReader& reader, uint8_t* bytes, uint32_t size, uint16_t bitsPerSample);

    DirectSoundStream() = default;
    DirectSoundStream(const DirectSoundStream&) = delete;
    DirectSoundStream& operator=(const DirectSoundStream&) = delete;
    ~DirectSoundStream();

    // Opens the default device for the window and makes the one-second buffer of the format
    // (the format may carry up to the extensible format's extra bytes). Raises
    // VyWindowsSystemCallException with the call that failed; nothing is kept then.
    void Create(const VyWindow& owner, const WAVEFORMATEX& format);
    // Streams the reader until it has played or the stop flag is seen.
    void Play(DataReader& reader, uint32_t volume);
    void RequestStop() { stop_ = true; }
    bool IsStopRequested() const { return stop_; }

private:
    void Release();
    void FillHalf(DataReader& reader, DWORD offset, DWORD half, DWORD& endPosition);

    IDirectSound8* device_ = nullptr;
    WAVEFORMATEXTENSIBLE format_{};
    DSBUFFERDESC description_{};
    IDirectSoundBuffer* buffer_ = nullptr;
    IDirectSoundBuffer8* buffer8_ = nullptr;
    std::atomic<bool> stop_{false};
};

// A WAV file read through multimedia file I/O, in its own format.
class WaveFileReader : public DirectSoundStream::DataReader {
public:
    // Opens the file and finds its format and data; raises AudioFileOpenException when the file
    // cannot be opened and InvalidWavFileFormatException when its chunks are unusable, among
    // them a format chunk that does not fit the format record.
    explicit WaveFileReader(const std::string& path);
    ~WaveFileReader() override;
    WaveFileReader(const WaveFileReader&) = delete;
    WaveFileReader& operator=(const WaveFileReader&) = delete;

    const WAVEFORMATEX& GetFormat() const { return format_.Format; }
    int64_t GetBytesLeft() const { return bytesLeft_; }
    uint32_t Read(uint8_t* bytes, uint32_t size) override;
    bool IsEnd() override { return bytesLeft_ <= 0; }

private:
    HMMIO handle_ = nullptr;
    WAVEFORMATEXTENSIBLE format_{};
    int64_t bytesLeft_ = 0;
};

class DirectSoundStream::Player {
public:
    using Playback = std::function<void(DirectSoundStream&)>;

    // One playback thread with its stream; the stream lives as long as the thread object.
    class PlayThread : public VyFunctionThread {
    public:
        explicit PlayThread(Playback playback);
        ~PlayThread() override;
        DirectSoundStream& GetStream() { return *stream_; }
        // What ended the playback early; read only once the thread has finished.
        std::exception_ptr GetFailure() const { return failure_; }

    private:
        std::unique_ptr<DirectSoundStream> stream_;
        std::exception_ptr failure_;
    };

    // Each stops the running playback first and returns once the new one has started; the
    // owner window must outlive the playback. Playback problems end the playback quietly.
    static void PlayWaveAsync(const VyWindow& owner, std::shared_ptr<const Wave> wave, uint32_t volume);
    static void PlayOggFileAsync(const VyWindow& owner, const std::string& path, uint32_t volume);
    static void PlayWavFileAsync(const VyWindow& owner, const std::string& path, uint32_t volume);
    // With wait the call returns once the playback thread has ended and its stream, with the
    // device bound to the owner window, is gone: the window may be destroyed after it.
    static void Stop(bool waitUntilEnded = false);

    // Whether the latest playback still runs.
    static bool IsPlaying();
    // What ended the latest playback, once it has ended; null when it played to its end or stop.
    static std::exception_ptr GetLastFailure();

private:
    static void StartThread(Playback playback);
};

} // namespace Core
} // namespace VELKARO
