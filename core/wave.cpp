#include "core/wave.h"
#include "common/convert_exception.h"
#include "common/exception.h"
#include "common/utility.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_file.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <queue>

namespace VELKARO {
namespace Core {

namespace {

// The name that error logs show for this unit.
const char* const SourceName = "core\\wave";
// The Ogg writer names its source file in the stream's comment header.
const char* const SourceFileName = "core\\wave.cpp";

[[noreturn]] void RaiseInternal(uint32_t line)
{
    throw InternalException(SourceName, line);
}

// A half may never hold more than a 32-bit count of samples; asking for more is as
// impossible as any other allocation that cannot be served.
size_t CheckedHalfLength(__int128 length)
{
    if (length > static_cast<__int128>(Wave::MaxHalfLength)) {
        throw std::bad_alloc();
    }
    return static_cast<size_t>(length);
}

// Where one contiguous run of indices lives: the vector slot of its first index and the
// direction in which the following indices lie.
struct Run {
    Sample* data;
    int64_t slot;
    int64_t step;
};

Run RunAt(std::vector<Sample>& negative, std::vector<Sample>& positive, int64_t index)
{
    return index >= 0 ? Run{positive.data(), index, 1} : Run{negative.data(), ~index, -1};
}

} // namespace

bool Wave::IsValidIndex(int64_t index) const
{
    return index >= 0 ? static_cast<uint64_t>(index) < positive_.size()
                      : static_cast<uint64_t>(~index) < negative_.size();
}

void Wave::ChangeVolume(double ratio)
{
    for (Sample& s : negative_) {
        s *= ratio;
    }
    for (Sample& s : positive_) {
        s *= ratio;
    }
}

template <class Combine>
void Wave::MixAt(int64_t position, const Wave& other, int64_t start, Combine combine)
{
    if (&other == this) {
        // Mixing a wave into itself reads the samples as they were before the call.
        const Wave copy(other);
        MixAt(position, copy, start, combine);
        return;
    }
    const int64_t length = other.GetPositiveLength();
    if (start >= 0 && start >= length) {
        return;
    }
    const __int128 positiveEnd = static_cast<__int128>(position) - start + length;
    if (positiveEnd > static_cast<__int128>(positive_.size())) {
        positive_.resize(CheckedHalfLength(positiveEnd));
    }
    if (position < 0 && -static_cast<__int128>(position) > static_cast<__int128>(negative_.size())) {
        negative_.resize(CheckedHalfLength(-static_cast<__int128>(position)));
    }

    // Source indices start..length-1 that the other wave has; the target of i is i + offset.
    // Walked in runs inside which neither index changes sign.
    const int64_t first = std::max(start, other.GetFirstIndex());
    const int64_t last = length - 1;
    const __int128 offset = static_cast<__int128>(position) - start;
    auto& source = const_cast<Wave&>(other);
    int64_t i = first;
    while (i <= last) {
        int64_t runEnd = last;
        if (i < 0) {
            runEnd = std::min<int64_t>(runEnd, -1);
        }
        const __int128 target = i + offset;
        if (target < 0) {
            runEnd = static_cast<int64_t>(std::min<__int128>(runEnd, -1 - offset));
        }
        const Run from = RunAt(source.negative_, source.positive_, i);
        const Run to = RunAt(negative_, positive_, static_cast<int64_t>(target));
        const int64_t count = runEnd - i + 1;
        for (int64_t n = 0; n < count; ++n) {
            combine(to.data[to.slot + n * to.step], from.data[from.slot + n * from.step]);
        }
        i = runEnd + 1;
    }
}

void Wave::MixinAt(int64_t position, const Wave& other, int64_t start)
{
    MixAt(position, other, start, [](Sample& to, const Sample& from) { to += from; });
}

void Wave::MixoutAt(int64_t position, const Wave& other, int64_t start)
{
    MixAt(position, other, start, [](Sample& to, const Sample& from) { to -= from; });
}

double Wave::PeakNormalize()
{
    uint64_t peak = 0;
    for (const auto* half : {&negative_, &positive_}) {
        for (const Sample& s : *half) {
            peak = std::max({peak, SampleArithmetic::Magnitude(s.left), SampleArithmetic::Magnitude(s.right)});
        }
    }
    if (peak == 0) {
        return 1.0;
    }
    const double ratio = 2147483647.0 / static_cast<double>(peak);
    ChangeVolume(ratio);
    return ratio;
}

double Wave::AverageNormalize()
{
    // Summed in index order, left before right: the order fixes the rounding of the sum.
    double sum = 0.0;
    for (auto it = negative_.rbegin(); it != negative_.rend(); ++it) {
        sum += static_cast<double>(SampleArithmetic::Magnitude(it->left));
        sum += static_cast<double>(SampleArithmetic::Magnitude(it->right));
    }
    for (const Sample& s : positive_) {
        sum += static_cast<double>(SampleArithmetic::Magnitude(s.left));
        sum += static_cast<double>(SampleArithmetic::Magnitude(s.right));
    }
    if (GetLength() == 0 || sum == 0.0) {
        return 1.0;
    }
    const double mean = sum / (2.0 * static_cast<double>(GetLength()));
    const double ratio = 214748364.7 / mean;
    ChangeVolume(ratio);
    return ratio;
}

double Wave::GetOverNormalizeRatio(double share) const
{
    const uint32_t n = GetLength();
    if (n == 0) {
        return 1.0;
    }
    const double wanted = std::ceil(2.0 * static_cast<double>(n) * share);
    uint32_t k = static_cast<uint32_t>(static_cast<uint64_t>(SampleArithmetic::SaturatingTruncate(wanted)));
    if (k == 0) {
        k = 1;
    }
    // Fewer values than k: the k-th largest is one of the zeros the list starts with.
    if (k > 2 * static_cast<uint64_t>(n)) {
        return 1.0;
    }
    // The k largest magnitudes in a min-heap: a value only costs a heap step when it beats
    // the current k-th largest.
    std::vector<uint64_t> storage;
    storage.reserve(k);
    std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> largest(
        std::greater<uint64_t>(), std::move(storage));
    auto offer = [&](uint64_t value) {
        if (largest.size() < k) {
            largest.push(value);
        } else if (value > largest.top()) {
            largest.pop();
            largest.push(value);
        }
    };
    for (const auto* half : {&negative_, &positive_}) {
        for (const Sample& s : *half) {
            offer(SampleArithmetic::Magnitude(s.left));
            offer(SampleArithmetic::Magnitude(s.right));
        }
    }
    const uint64_t kth = largest.top();
    if (kth == 0) {
        return 1.0;
    }
    return 2147483647.0 / static_cast<double>(kth);
}

double Wave::OverNormalize(double share)
{
    const double ratio = GetOverNormalizeRatio(share);
    ChangeVolume(ratio);
    return ratio;
}

void Wave::Trim(int64_t start, int64_t end)
{
    if (end < start) {
        RaiseInternal(__LINE__);
    }
    auto sampleAt = [this](int64_t index) { return IsValidIndex(index) ? At(index) : Sample(); };
    std::vector<Sample> negative;
    std::vector<Sample> positive;
    if (start < 0) {
        // The sample for min(end, -1) becomes index -1.
        const int64_t top = std::min<int64_t>(end, -1);
        negative.resize(CheckedHalfLength(static_cast<__int128>(top) - start + 1));
        for (size_t j = 0; j < negative.size(); ++j) {
            negative[j] = sampleAt(top - static_cast<int64_t>(j));
        }
    }
    if (end >= 0) {
        // The sample for max(start, 0) becomes index 0.
        const int64_t bottom = std::max<int64_t>(start, 0);
        positive.resize(CheckedHalfLength(static_cast<__int128>(end) - bottom + 1));
        for (size_t j = 0; j < positive.size(); ++j) {
            positive[j] = sampleAt(bottom + static_cast<int64_t>(j));
        }
    }
    negative_.swap(negative);
    positive_.swap(positive);
}

void Wave::TrimFrontSilence()
{
    const int64_t positiveLength = GetPositiveLength();
    int64_t i = GetFirstIndex();
    while (i < positiveLength && At(i).IsSilent()) {
        ++i;
    }
    if (i < positiveLength - 1) {
        Trim(i, positiveLength - 1);
    }
}

void Wave::InsertFrontSilence(int64_t count)
{
    // A negative count would have to shorten or move the wave; it inserts nothing.
    if (count <= 0) {
        return;
    }
    negative_.resize(CheckedHalfLength(static_cast<__int128>(negative_.size()) + count));
}

int64_t Wave::FrontSilenceSampleCount(double seconds)
{
    // The count is the low 32 bits of the truncated product, taken as signed.
    const int64_t samples = SampleArithmetic::SaturatingTruncate(seconds * SamplesPerSecond);
    return std::max<int64_t>(0, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(samples))));
}

void Wave::InsertFrontSilenceBySecond(double seconds) { InsertFrontSilence(FrontSilenceSampleCount(seconds)); }

template <class Gain>
void Wave::Fade(int64_t start, int64_t last, Gain gain)
{
    if (last < start) {
        RaiseInternal(__LINE__);
    }
    const int64_t from = std::max(start, GetFirstIndex());
    const int64_t to = std::min<int64_t>(last, static_cast<int64_t>(GetPositiveLength()) - 1);
    // Differences of indices with last >= start are exact as unsigned numbers.
    const double span = static_cast<double>(static_cast<uint64_t>(last) - static_cast<uint64_t>(start));
    for (int64_t i = from; i <= to; ++i) {
        const double offset = static_cast<double>(static_cast<uint64_t>(i) - static_cast<uint64_t>(start));
        At(i) *= gain(offset, span);
    }
}

void Wave::FadeIn(int64_t start, int64_t last, double startGain)
{
    // A fade over one index jumps straight to the level it fades to.
    Fade(start, last, [startGain](double offset, double span) {
        return span == 0.0 ? 1.0 : startGain + offset * (1.0 - startGain) / span;
    });
}

void Wave::FadeOut(int64_t start, int64_t last, double endGain)
{
    Fade(start, last, [endGain](double offset, double span) {
        return span == 0.0 ? endGain : 1.0 - offset * (1.0 - endGain) / span;
    });
}

void Wave::Clear()
{
    std::vector<Sample>().swap(negative_);
    std::vector<Sample>().swap(positive_);
}

// ---- writing ----

namespace {

// Writes through one stream and closes it on every path; any short write, failed flush or
// failed close is the file's write error.
class OutputStream {
public:
    explicit OutputStream(const std::string& path) : path_(path)
    {
        const int error = VyFile::OpenStream(&file_, path, "wb");
        if (error != 0 || file_ == nullptr) {
            throw AudioFileOpenException(path, error);
        }
    }
    ~OutputStream()
    {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void Write(const void* data, size_t size)
    {
        errno = 0;
        if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
            throw WavFileWriteException(path_, errno);
        }
    }
    // A full disk often shows only when the buffers go out.
    void Close()
    {
        FILE* file = file_;
        file_ = nullptr;
        errno = 0;
        const bool flushed = std::fflush(file) == 0;
        const int flushError = errno;
        errno = 0;
        if (std::fclose(file) != 0 || !flushed) {
            throw WavFileWriteException(path_, flushed ? errno : flushError);
        }
    }

private:
    const std::string& path_;
    FILE* file_ = nullptr;
};

void PutUInt32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void PutUInt16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutInt16(uint8_t* p, int16_t v)
{
    PutUInt16(p, static_cast<uint16_t>(v));
}

// Visits every sample from the first index to the last in runs of at most `most` samples.
template <class Visit>
void ForEachRunInOrder(const std::vector<Sample>& negative, const std::vector<Sample>& positive, size_t most,
                       Visit visit)
{
    std::vector<Sample> reversed;
    for (size_t end = negative.size(); end > 0;) {
        const size_t count = std::min(most, end);
        reversed.assign(negative.rend() - end, negative.rend() - end + count);
        visit(reversed.data(), count);
        end -= count;
    }
    for (size_t begin = 0; begin < positive.size(); begin += most) {
        visit(positive.data() + begin, std::min(most, positive.size() - begin));
    }
}

} // namespace

void Wave::WriteToFile(const std::string& path) const
{
    if (!Utility::CreateDirectories(path)) {
        throw AudioFileOpenException(path, 2);
    }
    // The RIFF sizes are 32-bit fields; a longer wave cannot be described by them. Refused
    // before the file is opened, so that an existing file is left as it was.
    const uint64_t dataSize = 4 * static_cast<uint64_t>(GetLength());
    if (dataSize + 36 > UINT32_MAX) {
        throw WavFileWriteException(path, EFBIG);
    }
    OutputStream out(path);

    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    PutUInt32(header + 4, static_cast<uint32_t>(36 + dataSize));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutUInt32(header + 16, 16);
    PutUInt16(header + 20, 1);
    PutUInt16(header + 22, 2);
    PutUInt32(header + 24, Wave::SamplesPerSecond);
    // Bytes a second: four a frame, two 16-bit channels.
    PutUInt32(header + 28, Wave::SamplesPerSecond * 4);
    PutUInt16(header + 32, 4);
    PutUInt16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutUInt32(header + 40, static_cast<uint32_t>(dataSize));
    out.Write(header, sizeof header);

    constexpr size_t BlockSamples = 16384;
    std::vector<uint8_t> block(4 * BlockSamples);
    ForEachRunInOrder(negative_, positive_, BlockSamples, [&](const Sample* samples, size_t count) {
        uint8_t* p = block.data();
        for (size_t i = 0; i < count; ++i, p += 4) {
            PutInt16(p, SampleArithmetic::ToInt16(samples[i].left));
            PutInt16(p + 2, SampleArithmetic::ToInt16(samples[i].right));
        }
        out.Write(block.data(), 4 * count);
    });
    out.Close();
}

namespace {

// The encoder's state, cleared in the order the library wants whatever way the writer ends.
struct VorbisEncoder {
    vorbis_info info;
    vorbis_comment comment;
    vorbis_dsp_state dsp;
    vorbis_block block;
    ogg_stream_state stream;
    bool dspReady = false;
    bool blockReady = false;
    bool commentReady = false;
    bool streamReady = false;

    VorbisEncoder() { vorbis_info_init(&info); }
    ~VorbisEncoder()
    {
        if (blockReady) {
            vorbis_block_clear(&block);
        }
        if (commentReady) {
            vorbis_comment_clear(&comment);
        }
        if (streamReady) {
            ogg_stream_clear(&stream);
        }
        if (dspReady) {
            vorbis_dsp_clear(&dsp);
        }
        vorbis_info_clear(&info);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;
};

// Encodes the samples from the first index on into the stream; the encoder's state is cleared
// before the caller closes the file.
void EncodeOgg(OutputStream& out, const std::vector<Sample>& negative, const std::vector<Sample>& positive,
               float quality)
{
    VorbisEncoder encoder;
    if (vorbis_encode_init_vbr(&encoder.info, 2, Wave::SamplesPerSecond, quality) != 0) {
        throw VySystemCallException("vorbis_encode_init_vbr", 0, SourceName, __LINE__);
    }
    vorbis_analysis_init(&encoder.dsp, &encoder.info);
    encoder.dspReady = true;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ogg_stream_init(&encoder.stream, std::rand());
    encoder.streamReady = true;
    vorbis_comment_init(&encoder.comment);
    encoder.commentReady = true;
    vorbis_comment_add_tag(&encoder.comment, "ENCODER", SourceFileName);

    ogg_page page;
    auto writePage = [&] {
        out.Write(page.header, static_cast<size_t>(page.header_len));
        out.Write(page.body, static_cast<size_t>(page.body_len));
    };
    {
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&encoder.stream, &identification);
        ogg_stream_packetin(&encoder.stream, &comments);
        ogg_stream_packetin(&encoder.stream, &codebooks);
        while (ogg_stream_flush(&encoder.stream, &page) != 0) {
            writePage();
        }
    }

    vorbis_block_init(&encoder.dsp, &encoder.block);
    encoder.blockReady = true;
    bool ended = false;
    // Each packet is followed by a forced flush, so pages carry what came since the last one.
    auto drain = [&] {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet) != 0) {
                ogg_stream_packetin(&encoder.stream, &packet);
                while (!ended && ogg_stream_flush(&encoder.stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page)) {
                        ended = true;
                    }
                }
            }
        }
    };

    // Full scale 2^31 is 1.0 for the encoder; nothing is clamped.
    constexpr size_t ChunkSamples = 4140;
    auto feed = [&](const Sample* samples, size_t count) {
        float** buffer = vorbis_analysis_buffer(&encoder.dsp, static_cast<int>(count));
        for (size_t i = 0; i < count; ++i) {
            buffer[0][i] = static_cast<float>(samples[i].left) * 4.656613e-10f;
            buffer[1][i] = static_cast<float>(samples[i].right) * 4.656613e-10f;
        }
        vorbis_analysis_wrote(&encoder.dsp, static_cast<int>(count));
        drain();
    };
    ForEachRunInOrder(negative, positive, ChunkSamples, feed);
    // The empty chunk marks the end of the stream; after it every packet and the end page are out.
    vorbis_analysis_wrote(&encoder.dsp, 0);
    drain();
    if (!ended) {
        RaiseInternal(__LINE__);
    }
}

} // namespace

void Wave::WriteToFileAsOgg(std::string path, float quality) const
{
    OutputStream out(path);
    EncodeOgg(out, negative_, positive_, quality);
    out.Close();
}

} // namespace Core
} // namespace VELKARO
