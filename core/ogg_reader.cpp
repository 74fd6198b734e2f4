// The Ogg Vorbis reader: one or two channels through vorbisfile, decoded to 16-bit values, a long
// stream in pieces on all cores.
#include "core/key_sound_frames.h"
#include "common/file_convert_exception.h"
#include "core/parallel.h"
#include "vyl/vy_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

namespace VELKARO {
namespace Core {

OggFile::OggFile(const std::string& path) : path_(path), file_(nullptr)
{
    const int error = VyFile::OpenStream(&file_, path, "rb");
    if (error != 0 || file_ == nullptr) {
        throw AudioFileOpenException(path, error);
    }
    const int result = ov_open(file_, &decoder_, nullptr, 0);
    if (result < 0) {
        // On failure the stream is still ours to close.
        std::fclose(file_);
        throw OggFileOpenException(path, result);
    }
}

OggFile::~OggFile()
{
    // ov_clear closes the stream that ov_open took over.
    ov_clear(&decoder_);
}

SixteenBitOggDataHolder::SixteenBitOggDataHolder(std::shared_ptr<OggFile> file)
    : file_(std::move(file)), buffer_(BufferSize, 0)
{
    const vorbis_info* info = ov_info(file_->GetDecoder(), -1);
    if (info == nullptr) {
        throw OggFileReadException(file_->GetPath());
    }
    channels_ = info->channels;
    rate_ = info->rate;
    Refill();
}

void SixteenBitOggDataHolder::Refill()
{
    position_ = 0;
    count_ = 0;
    for (;;) {
        int bitstream = 0;
        lastResult_ = ov_read(file_->GetDecoder(), buffer_.data(), BufferSize, 0, 2, 1, &bitstream);
        if (lastResult_ == OV_HOLE) {
            // A gap in the stream (a lost page): go on with what follows it.
            continue;
        }
        if (lastResult_ < 0) {
            throw OggFileReadException(file_->GetPath());
        }
        if (lastResult_ > 0 && bitstream != bitstream_) {
            // A chained file may change its format at a link; the values would be read with
            // the wrong channel count or rate.
            const vorbis_info* info = ov_info(file_->GetDecoder(), bitstream);
            if (info == nullptr || info->channels != channels_ || info->rate != rate_) {
                throw OggFileReadException(file_->GetPath());
            }
            bitstream_ = bitstream;
        }
        count_ = static_cast<size_t>(lastResult_);
        return;
    }
}

int64_t SixteenBitOggDataHolder::Read()
{
    if (position_ >= count_) {
        RaiseInternal(__LINE__);
    }
    const uint8_t low = static_cast<uint8_t>(buffer_[position_]);
    uint8_t high;
    if (position_ + 1 == count_) {
        // The value is split between two decoded blocks.
        Refill();
        if (count_ == 0) {
            throw OggFileReadException(file_->GetPath());
        }
        high = static_cast<uint8_t>(buffer_[0]);
        position_ = 1;
    } else {
        high = static_cast<uint8_t>(buffer_[position_ + 1]);
        position_ += 2;
    }
    if (position_ >= count_) {
        Refill();
    }
    const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
    return static_cast<int64_t>(s) * 65536;
}

size_t SixteenBitOggDataHolder::ReadValues(int64_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && HasData()) {
        const size_t whole = std::min((count_ - position_) / 2, count - n);
        if (whole == 0) {
            // A value split between two blocks, or an empty block.
            out[n++] = Read();
            continue;
        }
        const char* b = buffer_.data() + position_;
        for (size_t i = 0; i < whole; ++i, b += 2) {
            out[n + i] = DecodeSixteenBit(reinterpret_cast<const uint8_t*>(b));
        }
        n += whole;
        position_ += 2 * whole;
        if (position_ >= count_) {
            Refill();
        }
    }
    return n;
}

namespace {

// Every value of the stream, as the Ogg data holder would read them one by one, with its
// errors: a gap is passed over, a failed read or a link of another format is the file's read
// error, and so are a value cut off by the end of the stream and more values than the limit.
// A file's bytes in memory as a vorbisfile source, so that several decoders can read it at once.
struct MemorySource {
    const std::vector<uint8_t>& bytes;
    size_t position;

    static size_t Read(void* to, size_t size, size_t count, void* source)
    {
        auto& self = *static_cast<MemorySource*>(source);
        const size_t wanted = size * count;
        const size_t n = std::min(wanted, self.bytes.size() - self.position);
        std::memcpy(to, self.bytes.data() + self.position, n);
        self.position += n;
        return size == 0 ? 0 : n / size;
    }
    static int Seek(void* source, ogg_int64_t offset, int whence)
    {
        auto& self = *static_cast<MemorySource*>(source);
        const ogg_int64_t from = whence == SEEK_SET ? 0
                                 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(self.position)
                                                      : static_cast<ogg_int64_t>(self.bytes.size());
        if (offset < -from || from + offset > static_cast<ogg_int64_t>(self.bytes.size())) {
            return -1;
        }
        self.position = static_cast<size_t>(from + offset);
        return 0;
    }
    static long Tell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }
};

// Frames of decoding below which a piece of a stream is not worth a decoder of its own: a
// decoder reads the setup again and a seek decodes from the start of a page, which in a short
// sound costs more than the frames.
constexpr int64_t MinOggPieceFrames = 1 << 17;

// The values of the frames [first, end) of the stream, decoded by a decoder of its own on the
// file's bytes into to[]. Whether they came as the plain run from the start gives them: no gap,
// no other link, the stream's own count of its frames where the piece starts and ends (a page
// that tells another position would move the plain run), and for the last piece the end of the
// stream after it.
bool DecodeOggPiece(const std::vector<uint8_t>& bytes, uint32_t channels, int64_t first, int64_t end, bool last,
                    uint8_t* to)
{
    MemorySource source{bytes, 0};
    const ov_callbacks callbacks{MemorySource::Read, MemorySource::Seek, nullptr, MemorySource::Tell};
    OggVorbis_File decoder;
    if (ov_open_callbacks(&source, &decoder, nullptr, 0, callbacks) < 0) {
        return false;
    }
    struct Clear {
        OggVorbis_File& decoder;
        ~Clear() { ov_clear(&decoder); }
    } clear{decoder};
    // Seeking decodes the packet before the frame again, so the frames are those of the run.
    if ((first > 0 && ov_pcm_seek(&decoder, first) != 0) || ov_pcm_tell(&decoder) != first) {
        return false;
    }
    size_t wanted = static_cast<size_t>(end - first) * 2 * channels;
    while (wanted > 0) {
        int stream = 0;
        const long got = ov_read(&decoder, reinterpret_cast<char*>(to),
                                 static_cast<int>(std::min<size_t>(wanted, SixteenBitOggDataHolder::BufferSize)), 0, 2,
                                 1, &stream);
        if (got <= 0 || stream != 0) {
            return false;
        }
        to += got;
        wanted -= static_cast<size_t>(got);
    }
    if (ov_pcm_tell(&decoder) != end) {
        return false;
    }
    if (last) {
        char rest[64];
        int stream = 0;
        return ov_read(&decoder, rest, sizeof rest, 0, 2, 1, &stream) == 0;
    }
    return true;
}

// A plain stream of one link that tells its length is decoded in pieces on all cores, each by a
// decoder of its own on the file's bytes in memory. Any doubt (a damaged or chained stream, a
// length that does not hold, a file that cannot be read again) leaves it to the plain run, which
// meets the file's errors as ever: whether this succeeded.
bool DecodeOggInPieces(OggFile& file, uint32_t channels, std::vector<uint8_t>& data)
{
    OggVorbis_File* const decoder = file.GetDecoder();
    const int64_t frames = ov_pcm_total(decoder, -1);
    if (!ov_seekable(decoder) || ov_streams(decoder) != 1 || frames <= 0 || !data.empty()) {
        return false;
    }
    // A damaged stream may claim any length: no more than its bytes could hold (no Vorbis stream
    // packs 64 frames into one byte), and a file far longer than its stream stays on disk.
    const int64_t streamBytes = ov_raw_total(decoder, -1);
    if (streamBytes <= 0 || frames / 64 > streamBytes) {
        return false;
    }
    const size_t pieces = Parallel::SliceCount(static_cast<size_t>(frames), MinOggPieceFrames);
    if (pieces == 1) {
        return false;
    }
    const size_t mostBytes = static_cast<size_t>(streamBytes) + (1 << 20);
    std::vector<uint8_t> bytes;
    FILE* stream = nullptr;
    if (VyFile::OpenStream(&stream, file.GetPath(), "rb") != 0 || stream == nullptr) {
        return false;
    }
    for (size_t n = 0; n <= mostBytes; n += 65536) {
        bytes.resize(n + 65536);
        const size_t got = std::fread(bytes.data() + n, 1, 65536, stream);
        if (got < 65536) {
            bytes.resize(n + got);
            break;
        }
    }
    const bool readError = std::ferror(stream) != 0;
    std::fclose(stream);
    if (readError || bytes.size() > mostBytes) {
        return false;
    }
    data.resize(static_cast<size_t>(frames) * 2 * channels);
    std::vector<char> good(pieces, 0);
    Parallel::ForEachSlice(pieces, 1, [&](size_t, size_t begin, size_t end) {
        for (size_t p = begin; p < end; ++p) {
            const int64_t first = frames * static_cast<int64_t>(p) / static_cast<int64_t>(pieces);
            const int64_t last = frames * static_cast<int64_t>(p + 1) / static_cast<int64_t>(pieces);
            good[p] = DecodeOggPiece(bytes, channels, first, last, p + 1 == pieces,
                                     data.data() + static_cast<size_t>(first) * 2 * channels);
        }
    });
    if (std::find(good.begin(), good.end(), 0) != good.end()) {
        data.clear();
        return false;
    }
    return true;
}

// grow is told the bytes decoded so far as they grow.
void DecodeOggToEnd(OggFile& file, uint32_t channels, const std::function<void(uint64_t)>& grow,
                    std::vector<uint8_t>& data)
{
    const vorbis_info* info = ov_info(file.GetDecoder(), -1);
    if (info == nullptr) {
        throw OggFileReadException(file.GetPath());
    }
    const long rate = info->rate;
    const ogg_int64_t frames = ov_pcm_total(file.GetDecoder(), -1);
    const ogg_int64_t bytes = ov_raw_total(file.GetDecoder(), -1);
    if (frames > 0 && bytes > 0) {
        // As for the wave: no more than the file could hold.
        data.reserve(static_cast<size_t>(std::min<double>(static_cast<double>(frames) * 2 * channels,
                                                          static_cast<double>(bytes) * 64 * 2 * channels)));
    }
    if (DecodeOggInPieces(file, channels, data)) {
        return;
    }
    int currentStream = -1;
    for (;;) {
        const size_t size = data.size();
        data.resize(size + SixteenBitOggDataHolder::BufferSize);
        int stream = 0;
        const long result = ov_read(file.GetDecoder(), reinterpret_cast<char*>(data.data() + size),
                                    SixteenBitOggDataHolder::BufferSize, 0, 2, 1, &stream);
        data.resize(size + static_cast<size_t>(std::max<long>(result, 0)));
        if (result == OV_HOLE) {
            continue;
        }
        if (result < 0) {
            throw OggFileReadException(file.GetPath());
        }
        if (result == 0) {
            break;
        }
        grow(data.size());
        if (stream != currentStream) {
            const vorbis_info* link = ov_info(file.GetDecoder(), stream);
            if (link == nullptr || static_cast<uint32_t>(link->channels) != channels || link->rate != rate) {
                throw OggFileReadException(file.GetPath());
            }
            currentStream = stream;
        }
    }
    if (data.size() % 2 != 0) {
        throw OggFileReadException(file.GetPath());
    }
    if (data.size() % (2 * channels) != 0) {
        // A frame cut in half, which the channel reader cannot read either.
        RaiseInternal(__LINE__);
    }
}

} // namespace

WaveMaker::FileData WaveMaker::ReadOggData(const std::string& path) const
{
    auto file = std::make_shared<OggFile>(path);
    const vorbis_info* info = ov_info(file->GetDecoder(), -1);
    if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
        info->rate > static_cast<long>(UINT32_MAX)) {
        throw OggFileReadException(path);
    }
    const uint32_t channels = static_cast<uint32_t>(info->channels);
    const uint32_t rate = static_cast<uint32_t>(info->rate);
    uint32_t reserve = 0;
    // The stream's own length, when it tells one, saves growing the wave while decoding. A
    // damaged stream may claim any length, so no more is reserved than the file could hold
    // (no Vorbis stream packs 64 frames into one byte).
    const ogg_int64_t frames = ov_pcm_total(file->GetDecoder(), -1);
    const ogg_int64_t bytes = ov_raw_total(file->GetDecoder(), -1);
    const double framesPerFrame = static_cast<double>(Wave::SamplesPerSecond) / rate;
    // The decoded values (16 bits each) that the memory check was asked for. The length the
    // stream claims is asked for first, no more than the file could hold; a stream that decodes
    // to more asks again as it grows.
    uint64_t checkedValueBytes = 0;
    auto check = [&](double sourceFrames) {
        checkedValueBytes = static_cast<uint64_t>(sourceFrames) * channels * 2;
        // The samples made of the values, and the values.
        CheckMemory(path, sourceFrames * framesPerFrame + 4.0, checkedValueBytes);
    };
    if (frames > 0) {
        check(bytes > 0 ? std::min(static_cast<double>(frames), static_cast<double>(bytes) * 64.0)
                        : static_cast<double>(frames));
    }
    auto grow = [&](uint64_t valueBytes) {
        if (valueBytes > checkedValueBytes) {
            check(static_cast<double>(std::max(valueBytes, 2 * checkedValueBytes) / (2 * channels)));
        }
    };
    if (frames > 0 && bytes > 0) {
        const double expected = static_cast<double>(frames) * (static_cast<double>(Wave::SamplesPerSecond) / rate) + 4.0;
        const double most = std::min(static_cast<double>(bytes) * 64.0, static_cast<double>(Wave::MaxHalfLength));
        reserve = static_cast<uint32_t>(std::min(expected, most));
    }
    // Decoded here to the end, so that a damaged stream fails now; the values are 16-bit
    // little-endian as in a WAV file.
    auto data = std::make_shared<std::vector<uint8_t>>();
    DecodeOggToEnd(*file, channels, grow, *data);
    file.reset();
    return FileData{std::move(data), channels, 16, rate, reserve};
}

} // namespace Core
} // namespace VELKARO
