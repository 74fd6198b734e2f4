// The WAV reader: RIFF/WAVE PCM files of 8, 16 or 24 bits, one or two channels, any rate.
#include "core/key_sound_frames.h"
#include "common/file_convert_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_windows_handle_holder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace VELKARO {
namespace Core {

const uint8_t* WavDataHolder::Take(size_t count)
{
    if (position_ > data_->size() || data_->size() - position_ < count) {
        RaiseInternal(__LINE__);
    }
    const uint8_t* bytes = data_->data() + position_;
    position_ += count;
    return bytes;
}

const uint8_t* WavDataHolder::TakeValues(size_t valueSize, size_t& count)
{
    count = std::min(count, (data_->size() - position_) / valueSize);
    return Take(count * valueSize);
}

// Bytes left that do not make a whole value are read as Read would: it raises.
#define VY_READ_WAV_VALUES(valueSize, decode)                                                                          \
    size_t n = count;                                                                                                  \
    const uint8_t* b = TakeValues(valueSize, n);                                                                       \
    for (size_t i = 0; i < n; ++i, b += valueSize) {                                                                   \
        out[i] = decode;                                                                                               \
    }                                                                                                                  \
    if (n < count && HasData()) {                                                                                      \
        out[n++] = Read();                                                                                             \
    }                                                                                                                  \
    return n

int64_t EightBitWavDataHoler::Read()
{
    return DecodeEightBit(Take(1));
}

size_t EightBitWavDataHoler::ReadValues(int64_t* out, size_t count)
{
    VY_READ_WAV_VALUES(1, DecodeEightBit(b));
}

int64_t SixteenBitWavDataHolder::Read()
{
    return DecodeSixteenBit(Take(2));
}

size_t SixteenBitWavDataHolder::ReadValues(int64_t* out, size_t count)
{
    VY_READ_WAV_VALUES(2, DecodeSixteenBit(b));
}

int64_t TwentyFourBitWavDataHolder::Read()
{
    return DecodeTwentyFourBit(Take(3));
}

size_t TwentyFourBitWavDataHolder::ReadValues(int64_t* out, size_t count)
{
    VY_READ_WAV_VALUES(3, DecodeTwentyFourBit(b));
}

#undef VY_READ_WAV_VALUES

namespace {

// The reason of a WAV file read that ended early: the system's error, or, when the file
// simply ends before the bytes it claims, no data.
int ShortReadErrno(FILE* file)
{
    if (std::ferror(file)) {
        return errno != 0 ? errno : EIO;
    }
    return ENODATA;
}

// Every read of a WAV file: a short read or a failed seek is the file's read error.
class WavFileReader {
public:
    WavFileReader(FILE* file, const std::string& path) : file_(file), path_(path) {}

    void Read(void* buffer, size_t size)
    {
        errno = 0;
        if (std::fread(buffer, 1, size, file_) != size) {
            throw WavFileReadException(path_, ShortReadErrno(file_));
        }
    }
    uint32_t ReadUInt32()
    {
        uint8_t b[4];
        Read(b, 4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
               (static_cast<uint32_t>(b[3]) << 24);
    }
    uint16_t ReadUInt16()
    {
        uint8_t b[2];
        Read(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    bool ReadTagIs(const char* tag)
    {
        char b[4];
        Read(b, 4);
        return std::memcmp(b, tag, 4) == 0;
    }
    // Chunk sizes are unsigned: the walk only ever moves forward, so a broken size ends it at
    // the end of the file instead of looping.
    void Skip(uint32_t size)
    {
        errno = 0;
        if (std::fseek(file_, static_cast<long>(size), SEEK_CUR) != 0) {
            throw WavFileReadException(path_, errno);
        }
    }
    // Tags and sizes until the chunk with the tag; its size is not read.
    void SkipChunksUntil(const char* tag)
    {
        while (!ReadTagIs(tag)) {
            Skip(ReadUInt32());
        }
    }
    // The bytes from here to the end of the file.
    uint64_t GetRemainingSize()
    {
        errno = 0;
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) {
            throw WavFileReadException(path_, errno);
        }
        const long end = std::ftell(file_);
        if (end < 0 || std::fseek(file_, here, SEEK_SET) != 0) {
            throw WavFileReadException(path_, errno);
        }
        return end > here ? static_cast<uint64_t>(end - here) : 0;
    }

private:
    FILE* file_;
    const std::string& path_;
};

} // namespace

std::shared_ptr<DataHolder> WaveMaker::MakeWavDataHolder(uint32_t bitsPerSample,
                                                         std::shared_ptr<const std::vector<uint8_t>> data)
{
    switch (bitsPerSample) {
    case 8:
        return std::make_shared<EightBitWavDataHoler>(std::move(data));
    case 16:
        return std::make_shared<SixteenBitWavDataHolder>(std::move(data));
    case 24:
        return std::make_shared<TwentyFourBitWavDataHolder>(std::move(data));
    default:
        RaiseInternal(__LINE__);
    }
}

std::shared_ptr<ChannelReader> WaveMaker::MakeWavChannelReader(uint32_t channels, uint32_t bitsPerSample,
                                                               std::shared_ptr<const std::vector<uint8_t>> data)
{
    return MakeChannelReader(channels, MakeWavDataHolder(bitsPerSample, std::move(data)));
}

WaveMaker::FileData WaveMaker::ReadWavData(const std::string& path) const
{
    FILE* file = nullptr;
    const int openError = VyFile::OpenStream(&file, path, "rb");
    if (openError != 0 || file == nullptr) {
        throw AudioFileOpenException(path, openError);
    }
    const VyUtility::ScopedHandleHolder<FILE*> closer(file, [](FILE* stream) { std::fclose(stream); });
    WavFileReader in(file, path);

    if (!in.ReadTagIs("RIFF") && !lenient_) {
        throw InvalidWavFileFormatException(path, "RIFF header");
    }
    in.ReadUInt32();
    if (!in.ReadTagIs("WAVE") && !lenient_) {
        throw InvalidWavFileFormatException(path, "WAVE header");
    }

    in.SkipChunksUntil("fmt ");
    const uint32_t formatSize = in.ReadUInt32();
    const uint16_t formatTag = in.ReadUInt16();
    const uint16_t channels = in.ReadUInt16();
    const uint32_t rate = in.ReadUInt32();
    const uint32_t bytesPerSecond = in.ReadUInt32();
    const uint16_t blockSize = in.ReadUInt16();
    const uint16_t bits = in.ReadUInt16();
    if (formatTag != 1) {
        throw InvalidWavFileFormatException(path, "fmt id");
    }
    if (channels != 1 && channels != 2) {
        throw UnsupportedWavFileFormatException(path, "channel count is " + std::to_string(static_cast<int16_t>(channels)));
    }
    if (bits != 8 && bits != 16 && bits != 24) {
        throw UnsupportedWavFileFormatException(path, "bit rate is " + std::to_string(bits));
    }
    // A rate of 0 leaves nothing to convert from.
    if (rate == 0) {
        throw InvalidWavFileFormatException(path, "frequency is 0");
    }
    const uint32_t bytes = bits / 8;
    const uint32_t frame = channels * bytes;
    if (!lenient_) {
        if (blockSize != frame) {
            throw InvalidWavFileFormatException(path, "block size, bit rate, and channel count");
        }
        if (bytesPerSecond != static_cast<uint32_t>(blockSize) * rate) {
            throw InvalidWavFileFormatException(path, "byte per second, frequency, and block size");
        }
    }
    if (formatSize > 16) {
        in.Skip(formatSize - 16);
    }

    in.SkipChunksUntil("data");
    // Taken unsigned: a size with the top bit set is no smaller than the file it claims.
    uint32_t dataSize = in.ReadUInt32();
    if (dataSize % frame != 0) {
        if (!lenient_) {
            throw InvalidWavFileFormatException(path, "data size can not be divided by block size");
        }
        dataSize -= dataSize % frame;
    }
    // A data chunk longer than the file fails as its read would, before the memory is taken.
    if (dataSize > in.GetRemainingSize()) {
        throw WavFileReadException(path, ENODATA);
    }
    const double expected = static_cast<double>(dataSize / channels / bytes) * (static_cast<double>(Wave::SamplesPerSecond) / static_cast<double>(rate));
    if (expected >= static_cast<double>(Wave::MaxHalfLength)) {
        // The resampled sound would not fit in a wave.
        throw UnsupportedWavFileFormatException(path, "frequency is " + std::to_string(rate));
    }

    CheckMemory(path, expected + 1, dataSize);
    // Interpolation may give one frame more than the estimate; growing for it would copy the
    // whole sound.
    const uint32_t reserve =
        static_cast<uint32_t>(expected) + (expected + 1 < static_cast<double>(Wave::MaxHalfLength) ? 1 : 0);
    auto data = std::make_shared<std::vector<uint8_t>>(dataSize);
    if (dataSize > 0) {
        in.Read(data->data(), dataSize);
    }
    return FileData{std::move(data), channels, bits, rate, reserve};
}

} // namespace Core
} // namespace VELKARO
