// Key-sound reading: WAV (PCM 8/16/24-bit) and Ogg Vorbis files, one or two channels at any
// rate, turned into a Wave at 44100 Hz stereo.
#pragma once

#include "core/low_pass_filter.h"
#include "core/wave.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The header's static stdio callbacks call a seek function that this C run-time lacks;
// ov_open brings the library's own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace VELKARO {
namespace Core {

// An open Ogg Vorbis file: the stream and its decoder. ov_clear closes the stream.
class OggFile {
public:
    // Raises AudioFileOpenException when the file cannot be opened and OggFileOpenException
    // when vorbisfile rejects it.
    explicit OggFile(const std::string& path);
    ~OggFile();
    OggFile(const OggFile&) = delete;
    OggFile& operator=(const OggFile&) = delete;

    const std::string& GetPath() const { return path_; }
    OggVorbis_File* GetDecoder() { return &decoder_; }

private:
    std::string path_;
    FILE* file_;
    OggVorbis_File decoder_;
};

// A source of channel values on the 32-bit full scale.
class DataHolder {
public:
    virtual bool HasData() = 0;
    virtual int64_t Read() = 0;
    // Up to count values, as that many Read calls while HasData holds would give them; fewer
    // only at the end of the data. The holders override it with loops over their bytes.
    virtual size_t ReadValues(int64_t* out, size_t count);

protected:
    ~DataHolder() = default;
};

// The bytes of a WAV "data" chunk and the read position in them.
class WavDataHolder : public DataHolder {
public:
    explicit WavDataHolder(std::shared_ptr<const std::vector<uint8_t>> data) : data_(std::move(data)) {}
    bool HasData() override { return position_ < data_->size(); }

protected:
    ~WavDataHolder() = default;
    // The next count bytes; raises InternalException past the end of the data.
    const uint8_t* Take(size_t count);
    // As many whole values of the size as are left, at most count: their bytes.
    const uint8_t* TakeValues(size_t valueSize, size_t& count);

private:
    std::shared_ptr<const std::vector<uint8_t>> data_;
    size_t position_ = 0;
};

class EightBitWavDataHoler final : public WavDataHolder {
public:
    using WavDataHolder::WavDataHolder;
    int64_t Read() override;
    size_t ReadValues(int64_t* out, size_t count) override;
};

class SixteenBitWavDataHolder final : public WavDataHolder {
public:
    using WavDataHolder::WavDataHolder;
    int64_t Read() override;
    size_t ReadValues(int64_t* out, size_t count) override;
};

class TwentyFourBitWavDataHolder final : public WavDataHolder {
public:
    using WavDataHolder::WavDataHolder;
    int64_t Read() override;
    size_t ReadValues(int64_t* out, size_t count) override;
};

// 16-bit little-endian values decoded by vorbisfile, one buffer at a time.
class SixteenBitOggDataHolder final : public DataHolder {
public:
    static constexpr int BufferSize = 16384;

    // Decodes the first block at once.
    explicit SixteenBitOggDataHolder(std::shared_ptr<OggFile> file);
    bool HasData() override { return lastResult_ != 0; }
    int64_t Read() override;
    size_t ReadValues(int64_t* out, size_t count) override;

private:
    void Refill();

    std::shared_ptr<OggFile> file_;
    std::vector<char> buffer_;
    long lastResult_ = 0;
    size_t count_ = 0;
    size_t position_ = 0;
    int bitstream_ = -1;
    int channels_ = 0;
    long rate_ = 0;
};

// Frames from a holder: a mono value goes to both channels.
class ChannelReader {
public:
    explicit ChannelReader(std::shared_ptr<DataHolder> holder) : holder_(std::move(holder)) {}
    virtual Sample Read() = 0;
    // Up to count frames, as that many Read calls while HasData holds would give them.
    virtual size_t ReadFrames(Sample* out, size_t count);
    bool HasData() { return holder_->HasData(); }

protected:
    ~ChannelReader() = default;
    DataHolder& Holder() { return *holder_; }

private:
    std::shared_ptr<DataHolder> holder_;
};

class OneChannelReader final : public ChannelReader {
public:
    using ChannelReader::ChannelReader;
    Sample Read() override;
    size_t ReadFrames(Sample* out, size_t count) override;
};

class TwoChannelReader final : public ChannelReader {
public:
    using ChannelReader::ChannelReader;
    Sample Read() override;
    size_t ReadFrames(Sample* out, size_t count) override;
};

// A key sound as the converter holds it from reading to mixing: its frames in the narrowest
// form that keeps every value, for the mixer alone. A sound whose values a form cannot keep (a
// filter's overshoot past the 32-bit full scale) is held as the wave it would be.
class HeldSound {
public:
    uint32_t GetLength() const { return GetFrames().length; }
    MixFrames GetFrames() const;
    // The memory its frames take.
    size_t GetBytes() const;
    // The wave of the same samples.
    Wave ToWave() const;

private:
    friend class WaveMaker;

    MixFrames::Form form_ = MixFrames::Form::Wide;
    std::vector<int16_t, UnsetGrowth<int16_t>> values16_;
    std::vector<int32_t, UnsetGrowth<int32_t>> values32_;
    Wave wide_;
};

class WaveMaker {
public:
    // A sound of any length is read when its memory is there: a header may claim a rate of
    // 1 Hz, and a file of kilobytes would take gigabytes.
    explicit WaveMaker(bool lenient) : lenient_(lenient), memory_check_(&CheckAvailableMemory) {}
    // Called with the path and the bytes that a key sound's reading is about to take (its
    // samples and its file's data), before any of them is allocated; it may raise to refuse. A
    // stream that decodes to more than it claimed asks again, with all it takes, as it grows.
    using MemoryCheck = std::function<void(const std::string& path, uint64_t bytes)>;
    void SetMemoryCheck(MemoryCheck check) { memory_check_ = std::move(check); }
    // The check of a maker that was given none: std::bad_alloc when the bytes pass the memory
    // that the system has free.
    static void CheckAvailableMemory(const std::string& path, uint64_t bytes);

    // A key sound whose file has been read and checked: every error of the file has been
    // raised. Finish turns the data into the wave's samples; it raises only for lack of memory
    // or an internal fault, so it may run later and on another thread.
    struct PendingWave {
        std::shared_ptr<Wave> wave;
        std::function<void()> finish;
    };
    PendingWave ReadWavFile(const std::string& path) const;
    PendingWave ReadOggFile(const std::string& path) const;
    // The same for a key sound that the converter holds: Ogg Vorbis or WAV as the caller says.
    struct PendingHeldSound {
        std::shared_ptr<HeldSound> sound;
        std::function<void()> finish;
    };
    PendingHeldSound ReadHeldSound(const std::string& path, bool ogg) const;

    // Ogg by the ".ogg" extension; otherwise WAV, or the same name with "ogg" when no
    // file exists at the path.
    std::shared_ptr<Wave> MakeFromFile(const std::string& path) const;
    // Whether the path ends in ".ogg", in any letter case: the one test of the Ogg extension.
    static bool IsOggPath(const std::string& path);
    std::shared_ptr<Wave> MakeFromWavFile(const std::string& path) const;
    std::shared_ptr<Wave> MakeFromOggFile(const std::string& path) const;

    // Appends the frames of the reader, converted from the source rate to 44100 Hz.
    static void Resample(SampleVector& out, const std::shared_ptr<ChannelReader>& reader, uint32_t rate);

    static std::shared_ptr<DataHolder> MakeWavDataHolder(uint32_t bitsPerSample,
                                                         std::shared_ptr<const std::vector<uint8_t>> data);
    static std::shared_ptr<ChannelReader> MakeChannelReader(uint32_t channels, std::shared_ptr<DataHolder> holder);
    static std::shared_ptr<ChannelReader> MakeWavChannelReader(uint32_t channels, uint32_t bitsPerSample,
                                                               std::shared_ptr<const std::vector<uint8_t>> data);

private:
    void CheckMemory(const std::string& path, double frames, uint64_t dataBytes) const;
    // A file read and checked: its PCM data (Ogg Vorbis decoded to 16 bits) and its format.
    struct FileData {
        std::shared_ptr<const std::vector<uint8_t>> data;
        uint32_t channels;
        uint32_t bits;
        uint32_t rate;
        // The frames to reserve for the resampled sound.
        uint32_t reserve;
    };
    FileData ReadWavData(const std::string& path) const;
    FileData ReadOggData(const std::string& path) const;
    static void MakeWave(const FileData& file, Wave& wave);
    static void MakeHeldSound(const FileData& file, HeldSound& sound);

    bool lenient_;
    MemoryCheck memory_check_;
};

} // namespace Core
} // namespace VELKARO
