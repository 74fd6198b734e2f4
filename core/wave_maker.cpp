#include "core/wave_maker.h"
#include "common/convert_exception.h"
#include "common/exception.h"
#include "core/parallel.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_windows_handle_holder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace VELKARO {
namespace Core {

namespace {

const char* const SourceName = "core\\wave_maker";

[[noreturn]] void RaiseInternal(uint32_t line)
{
    throw InternalException(SourceName, line);
}

// (ka x a + kb x b) / divisor per channel, truncated toward zero. The readers deliver values
// within the 32-bit full scale, where 64 bits are plenty; a reader may hand anything in, so
// a sum that would overflow is done again in 128 bits, and a quotient beyond 64 bits saturates.
int64_t Combine(int64_t ka, int64_t a, int64_t kb, int64_t b, int64_t divisor)
{
    int64_t x, y, sum;
    if (!__builtin_mul_overflow(ka, a, &x) && !__builtin_mul_overflow(kb, b, &y) && !__builtin_add_overflow(x, y, &sum)) {
        return sum / divisor;
    }
    const __int128 q = (static_cast<__int128>(ka) * a + static_cast<__int128>(kb) * b) / divisor;
    return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<int64_t>(q);
}

Sample Combine(int64_t ka, const Sample& a, int64_t kb, const Sample& b, int64_t divisor)
{
    return Sample(Combine(ka, a.left, kb, b.left, divisor), Combine(ka, a.right, kb, b.right, divisor));
}

} // namespace

// ---- data holders and channel readers ----

size_t DataHolder::ReadValues(int64_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && HasData()) {
        out[n++] = Read();
    }
    return n;
}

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

namespace {

// 8-bit WAV data is unsigned with 128 as silence.
inline int64_t DecodeEightBit(const uint8_t* b)
{
    return (static_cast<int64_t>(b[0]) - 128) * 16777216;
}

inline int64_t DecodeSixteenBit(const uint8_t* b)
{
    return static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)))) * 65536;
}

inline int64_t DecodeTwentyFourBit(const uint8_t* b)
{
    // Sign-extend bit 23.
    int64_t s = static_cast<int64_t>(b[0]) | (static_cast<int64_t>(b[1]) << 8) | (static_cast<int64_t>(b[2]) << 16);
    if (s & 0x800000) {
        s -= 0x1000000;
    }
    return s * 256;
}

} // namespace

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

size_t ChannelReader::ReadFrames(Sample* out, size_t count)
{
    size_t n = 0;
    while (n < count && HasData()) {
        out[n++] = Read();
    }
    return n;
}

Sample OneChannelReader::Read()
{
    return Sample(Holder().Read());
}

size_t OneChannelReader::ReadFrames(Sample* out, size_t count)
{
    int64_t buffer[1024];
    size_t n = 0;
    while (n < count) {
        const size_t got = Holder().ReadValues(buffer, std::min<size_t>(1024, count - n));
        for (size_t i = 0; i < got; ++i) {
            out[n + i] = Sample(buffer[i]);
        }
        n += got;
        if (got == 0) {
            break;
        }
    }
    return n;
}

Sample TwoChannelReader::Read()
{
    const int64_t left = Holder().Read();
    const int64_t right = Holder().Read();
    return Sample(left, right);
}

size_t TwoChannelReader::ReadFrames(Sample* out, size_t count)
{
    int64_t buffer[2048];
    size_t n = 0;
    while (n < count) {
        size_t got = Holder().ReadValues(buffer, 2 * std::min<size_t>(1024, count - n));
        if (got % 2 != 0) {
            // The data ended inside a frame: the right value is read as Read would read it.
            buffer[got++] = Holder().Read();
        }
        for (size_t i = 0; i < got / 2; ++i) {
            out[n + i] = Sample(buffer[2 * i], buffer[2 * i + 1]);
        }
        n += got / 2;
        if (got == 0) {
            break;
        }
    }
    return n;
}

// ---- the filter ----

// The coefficients are written out with the constants folded exactly as the filter was
// designed (bilinear transform at 44100 Hz); changing the order of the operations changes
// the last bits of every filtered sample.
LowPassFilter::LowPassFilter(uint32_t cutOff)
{
    const double omega = 2.0 * 3.141592653589793 * static_cast<double>(cutOff);
    const double a = omega * 4.5351473922902495e-05;
    const double b = omega * 7.271731235303682e-10 * omega;
    const double d = a + 5.656854249492381 + b;
    b1_ = (11.313708498984761 - omega * 1.4543462470607364e-09 * omega) / d;
    b2_ = -(5.656854249492381 - a + b) / d;
    g_ = b / d;
    // Doubling is exact, so 2g x w1 keeps its value.
    twoG_ = 2.0 * g_;
}

namespace {

// Two doubles, left and right, operated on lane by lane: one two-lane register where the
// processor has them. Each lane does the scalar operations in the same order.
typedef double Lanes __attribute__((vector_size(16)));

inline Lanes ToLanes(const Sample& s)
{
    return Lanes{static_cast<double>(s.left), static_cast<double>(s.right)};
}

inline Lanes Broadcast(double value)
{
    return Lanes{value, value};
}

inline Sample Truncate(Lanes v)
{
    return Sample(SampleArithmetic::SaturatingTruncate(v[0]), SampleArithmetic::SaturatingTruncate(v[1]));
}

} // namespace

// A filter's coefficients and state as local values while a loop filters the frames it makes,
// so that the recursion overlaps the work of making the next frames; the state goes back into
// the filter at the end.
class FilterLanes {
public:
    explicit FilterLanes(LowPassFilter& filter)
        : filter_(filter), b1_(Broadcast(filter.b1_)), b2_(Broadcast(filter.b2_)), g_(Broadcast(filter.g_)),
          twoG_(Broadcast(filter.twoG_)), w1_(Lanes{filter.left_.w1, filter.right_.w1}),
          w2_(Lanes{filter.left_.w2, filter.right_.w2})
    {
    }
    ~FilterLanes()
    {
        filter_.left_ = LowPassFilter::State{w1_[0], w2_[0]};
        filter_.right_ = LowPassFilter::State{w1_[1], w2_[1]};
    }
    FilterLanes(const FilterLanes&) = delete;
    FilterLanes& operator=(const FilterLanes&) = delete;

    // Apply's operations: (b1 w1 + x) + b2 w2, then (w g + 2g w1) + g w2.
    Sample Step(Lanes x)
    {
        const Lanes w = b1_ * w1_ + x + b2_ * w2_;
        const Lanes y = w * g_ + twoG_ * w1_ + g_ * w2_;
        w2_ = w1_;
        w1_ = w;
        return Truncate(y);
    }
    Sample Step(const Sample& input) { return Step(ToLanes(input)); }

private:
    LowPassFilter& filter_;
    const Lanes b1_;
    const Lanes b2_;
    const Lanes g_;
    const Lanes twoG_;
    Lanes w1_;
    Lanes w2_;
};

void LowPassFilter::ApplyBlock(const Sample* in, Sample* out, size_t count)
{
    FilterLanes lanes(*this);
    for (size_t i = 0; i < count; ++i) {
        out[i] = lanes.Step(in[i]);
    }
}

// ---- resampling ----

namespace {

// The reader's frames in blocks; Next stands for a HasData test followed by a Read.
class FrameBlocks {
public:
    explicit FrameBlocks(ChannelReader& reader) : reader_(reader) {}
    bool Next(Sample& frame)
    {
        if (next_ == count_ && !Fill()) {
            return false;
        }
        frame = frames_[next_++];
        return true;
    }
    // The frames of one block, for copying them whole; empty at the end.
    std::pair<const Sample*, size_t> TakeBlock()
    {
        if (next_ == count_ && !Fill()) {
            return {nullptr, 0};
        }
        const std::pair<const Sample*, size_t> block{frames_ + next_, count_ - next_};
        next_ = count_;
        return block;
    }

private:
    bool Fill()
    {
        next_ = 0;
        count_ = reader_.ReadFrames(frames_, BlockSize);
        return count_ > 0;
    }

    static constexpr size_t BlockSize = 1024;
    ChannelReader& reader_;
    Sample frames_[BlockSize];
    size_t count_ = 0;
    size_t next_ = 0;
};

} // namespace

namespace {

// Filtered frames gathered in a plain array and appended to the output a block at a time. The
// loops that make the frames filter each one as they make it (FilterLanes over Filter()), so
// that the filter's recursion overlaps the making of the next frames; Add filters one frame.
class FilteredOutput {
public:
    FilteredOutput(std::vector<Sample>& out, uint32_t rate) : out_(out), filter_(rate / 2) {}

    // Room for at least `count` more frames.
    Sample* Room(size_t count)
    {
        if (staged_ + count > Capacity) {
            Flush();
        }
        return frames_ + staged_;
    }
    void Added(size_t count) { staged_ += count; }
    void Add(const Sample& input) { *Room(1) = filter_.Apply(input), Added(1); }
    LowPassFilter& Filter() { return filter_; }
    void Flush()
    {
        out_.insert(out_.end(), frames_, frames_ + staged_);
        staged_ = 0;
    }

    static constexpr size_t Capacity = 4096;

private:
    std::vector<Sample>& out_;
    LowPassFilter filter_;
    Sample frames_[Capacity];
    size_t staged_ = 0;
};

// (a + b) / 2 per channel, as Combine (1, a, 1, b, 2) gives it.
inline int64_t Halfway(int64_t a, int64_t b)
{
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) {
        return sum / 2;
    }
    return static_cast<int64_t>((static_cast<__int128>(a) + b) / 2);
}

inline Sample Halfway(const Sample& a, const Sample& b)
{
    return Sample(Halfway(a.left, b.left), Halfway(a.right, b.right));
}

// 22050 and 11025 Hz: the points between two frames on the line that joins them, and after
// the last frame those that the slope before it points to.
void ResampleByHalving(FrameBlocks& in, FilteredOutput& out, uint32_t rate)
{
    Sample cur;
    if (!in.Next(cur)) {
        return;
    }
    out.Add(cur);
    Sample prev;
    const bool quarter = rate == 11025;
    for (auto block = in.TakeBlock(); block.second > 0; block = in.TakeBlock()) {
        Sample* to = out.Room(4 * block.second);
        size_t n = 0;
        // A block at a time, with no call inside, so that the filter stays in registers.
        FilterLanes filter(out.Filter());
        for (size_t i = 0; i < block.second; ++i) {
            const Sample& next = block.first[i];
            const Sample mid = Halfway(cur, next);
            if (quarter) {
                to[n++] = filter.Step(Halfway(cur, mid));
                to[n++] = filter.Step(mid);
                to[n++] = filter.Step(Halfway(mid, next));
            } else {
                to[n++] = filter.Step(mid);
            }
            to[n++] = filter.Step(next);
            prev = cur;
            cur = next;
        }
        out.Added(n);
    }
    if (quarter) {
        out.Add(Combine(5, cur, -1, prev, 4));
        out.Add(Combine(3, cur, -1, prev, 2));
        out.Add(Combine(7, cur, -3, prev, 4));
    } else {
        out.Add(Combine(3, cur, -1, prev, 2));
    }
}

// Any other rate: linear interpolation between the two input frames around each output time.
// Frame i lies at i x (1 / rate); only the pair around the current time is held, which gives
// the same frames as holding them all.
void ResampleLinearly(FrameBlocks& in, FilteredOutput& out, uint32_t rate)
{
    Sample first;
    if (!in.Next(first)) {
        return;
    }
    out.Add(first);
    if (rate == 0) {
        RaiseInternal(__LINE__);
    }
    Sample second;
    if (!in.Next(second)) {
        return;
    }
    // The two frames around the time, both channels together; the conversion to double is
    // exact, so it is done once a frame.
    Lanes s = ToLanes(first);
    Lanes sNext = ToLanes(second);
    const double period = 1.0 / static_cast<double>(rate);
    const Lanes periods = Broadcast(period);
    // The frame counters count in doubles, exact far beyond any sound (2^53), so that no
    // conversion is needed; uNext moves on to u as k x period for the next k is the same value.
    double kNext = 1.0;
    double u = 0.0;
    double uNext = kNext * period;
    // The input block and the output room are held in locals, which the stores of samples
    // cannot be taken to change.
    auto block = in.TakeBlock();
    size_t next = 0;
    Sample* to = out.Room(FilteredOutput::Capacity);
    size_t made = 0;
    for (double v = 1.0;;) {
        // Frames are made until the input block runs out or the room is full; the calls that
        // refill them stay out of the loop, so that the filter stays in registers.
        bool blockEnded = false;
        {
            FilterLanes filter(out.Filter());
            while (made < FilteredOutput::Capacity) {
                const double t = v * 2.2675736961451248e-05;
                while (t > uNext && next < block.second) {
                    s = sNext;
                    sNext = ToLanes(block.first[next++]);
                    u = uNext;
                    kNext += 1.0;
                    uNext = kNext * period;
                }
                if (t > uNext) {
                    blockEnded = true;
                    break;
                }
                // (a (uNext - t) + b (t - u)) / period in each channel.
                to[made++] = filter.Step(Truncate((s * Broadcast(uNext - t) + sNext * Broadcast(t - u)) / periods));
                v += 1.0;
            }
        }
        if (!blockEnded) {
            out.Added(made);
            to = out.Room(FilteredOutput::Capacity);
            made = 0;
            continue;
        }
        block = in.TakeBlock();
        next = 0;
        if (block.second == 0) {
            out.Added(made);
            return;
        }
    }
}

} // namespace

void WaveMaker::Resample(std::vector<Sample>& out, const std::shared_ptr<ChannelReader>& reader, uint32_t rate)
{
    FrameBlocks in(*reader);
    if (rate == 44100) {
        for (auto block = in.TakeBlock(); block.second > 0; block = in.TakeBlock()) {
            out.insert(out.end(), block.first, block.first + block.second);
        }
        return;
    }
    FilteredOutput filtered(out, rate);
    try {
        if (rate == 22050 || rate == 11025) {
            ResampleByHalving(in, filtered, rate);
        } else {
            ResampleLinearly(in, filtered, rate);
        }
    } catch (...) {
        // What was made before the failure stays in the output, as frame by frame.
        filtered.Flush();
        throw;
    }
    filtered.Flush();
}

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

std::shared_ptr<ChannelReader> WaveMaker::MakeChannelReader(uint32_t channels, std::shared_ptr<DataHolder> holder)
{
    switch (channels) {
    case 1:
        return std::make_shared<OneChannelReader>(std::move(holder));
    case 2:
        return std::make_shared<TwoChannelReader>(std::move(holder));
    default:
        RaiseInternal(__LINE__);
    }
}

std::shared_ptr<ChannelReader> WaveMaker::MakeWavChannelReader(uint32_t channels, uint32_t bitsPerSample,
                                                               std::shared_ptr<const std::vector<uint8_t>> data)
{
    return MakeChannelReader(channels, MakeWavDataHolder(bitsPerSample, std::move(data)));
}

// ---- Ogg Vorbis files ----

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
        decoded_bytes_ += count_;
        if (decoded_bytes_ / 2 > value_limit_) {
            throw OggFileReadException(file_->GetPath());
        }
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

// ---- reading files ----

namespace {

// Frames below which a sound is not worth splitting over the cores.
constexpr size_t MinSliceFrames = 1 << 16;

template <int64_t (*Decode)(const uint8_t*), uint32_t Channels>
void DecodeFrameRange(const uint8_t* bytes, size_t valueSize, Sample* to, size_t begin, size_t end)
{
    const uint8_t* b = bytes + begin * Channels * valueSize;
    for (size_t i = begin; i < end; ++i, b += Channels * valueSize) {
        to[i] = Channels == 1 ? Sample(Decode(b)) : Sample(Decode(b), Decode(b + valueSize));
    }
}

// 44100 Hz data needs no resampling, and every frame stands alone: the frames the channel
// reader would give are decoded straight into the wave, a long sound split over the cores
// with its fresh memory touched by all of them first. Data that ends inside a frame raises
// after the whole frames, as the reader does.
void DecodeFrames(std::vector<Sample>& out, const std::vector<uint8_t>& data, uint32_t channels, uint32_t bits)
{
    const size_t valueSize = bits / 8;
    const size_t frames = data.size() / (channels * valueSize);
    const size_t first = out.size();
    if (out.capacity() < first + frames) {
        out.reserve(first + frames);
    }
    if (frames >= 4 * MinSliceFrames) {
        Parallel::TouchPages(out.data() + first, frames * sizeof(Sample));
    }
    out.resize(first + frames);
    Sample* const to = out.data() + first;
    void (*decode)(const uint8_t*, size_t, Sample*, size_t, size_t) = nullptr;
    switch (bits * 10 + channels) {
    case 81:
        decode = DecodeFrameRange<DecodeEightBit, 1>;
        break;
    case 82:
        decode = DecodeFrameRange<DecodeEightBit, 2>;
        break;
    case 161:
        decode = DecodeFrameRange<DecodeSixteenBit, 1>;
        break;
    case 162:
        decode = DecodeFrameRange<DecodeSixteenBit, 2>;
        break;
    case 241:
        decode = DecodeFrameRange<DecodeTwentyFourBit, 1>;
        break;
    case 242:
        decode = DecodeFrameRange<DecodeTwentyFourBit, 2>;
        break;
    default:
        RaiseInternal(__LINE__);
    }
    Parallel::ForEachSlice(frames, MinSliceFrames, [&](size_t, size_t begin, size_t end) {
        decode(data.data(), valueSize, to, begin, end);
    });
    if (data.size() % (channels * valueSize) != 0) {
        RaiseInternal(__LINE__);
    }
}

// What turns the read data into the wave's samples.
std::function<void()> MakeFinish(const std::shared_ptr<Wave>& wave, std::shared_ptr<const std::vector<uint8_t>> data,
                                 uint32_t channels, uint32_t bits, uint32_t rate)
{
    if (rate == Wave::SamplesPerSecond) {
        return [wave, data, channels, bits] { DecodeFrames(wave->GetPositiveHalf(), *data, channels, bits); };
    }
    std::shared_ptr<ChannelReader> reader = WaveMaker::MakeWavChannelReader(channels, bits, std::move(data));
    return [wave, reader, rate] { WaveMaker::Resample(wave->GetPositiveHalf(), reader, rate); };
}

} // namespace

namespace {

// Every value of the stream, as the Ogg data holder would read them one by one, with its
// errors: a gap is passed over, a failed read or a link of another format is the file's read
// error, and so are a value cut off by the end of the stream and more values than the limit.
void DecodeOggToEnd(OggFile& file, uint32_t channels, uint64_t valueLimit, std::vector<uint8_t>& data)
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
        if (data.size() / 2 > valueLimit) {
            throw OggFileReadException(file.GetPath());
        }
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

namespace {

// Every read of a WAV file: a short read or a failed seek is the file's read error.
class WavFileReader {
public:
    WavFileReader(FILE* file, const std::string& path) : file_(file), path_(path) {}

    void Read(void* buffer, size_t size)
    {
        errno = 0;
        if (std::fread(buffer, 1, size, file_) != size) {
            throw WavFileReadException(path_, errno);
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

uint64_t WaveMaker::SourceFramesWithin(uint64_t frameLimit, uint32_t rate)
{
    // N frames give at most N x 44100 / rate + 4 frames (the extrapolated ones at the end).
    if (frameLimit < 4 || rate == 0) {
        return 0;
    }
    const double frames = static_cast<double>(frameLimit - 4) * static_cast<double>(rate) /
                          static_cast<double>(Wave::SamplesPerSecond);
    return frames >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(frames);
}

bool WaveMaker::IsOggPath(const std::string& path)
{
    return VyString::EndsWith(VyString::ToLower(path), ".ogg");
}

std::shared_ptr<Wave> WaveMaker::MakeFromFile(const std::string& path) const
{
    if (IsOggPath(path)) {
        return MakeFromOggFile(path);
    }
    if (VyPath::FileExists(path)) {
        return MakeFromWavFile(path);
    }
    return MakeFromOggFile(VyPath::ChangeExtension(path, "ogg"));
}

std::shared_ptr<Wave> WaveMaker::MakeFromWavFile(const std::string& path) const
{
    PendingWave pending = ReadWavFile(path);
    pending.finish();
    return pending.wave;
}

std::shared_ptr<Wave> WaveMaker::MakeFromOggFile(const std::string& path) const
{
    PendingWave pending = ReadOggFile(path);
    pending.finish();
    return pending.wave;
}

WaveMaker::PendingWave WaveMaker::ReadWavFile(const std::string& path) const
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
        throw WavFileReadException(path, 0);
    }
    const double expected = static_cast<double>(dataSize / channels / bytes) * (static_cast<double>(Wave::SamplesPerSecond) / static_cast<double>(rate));
    if (expected >= static_cast<double>(Wave::MaxHalfLength) || dataSize / frame > SourceFramesWithin(frame_limit_, rate)) {
        // The resampled sound would not fit in a wave, or not in the memory it may take.
        throw UnsupportedWavFileFormatException(path, "frequency is " + std::to_string(rate));
    }

    auto wave = std::make_shared<Wave>();
    // Interpolation may give one frame more than the estimate; growing for it would copy the
    // whole sound.
    wave->Reserve(static_cast<uint32_t>(expected) + (expected + 1 < static_cast<double>(Wave::MaxHalfLength) ? 1 : 0));
    auto data = std::make_shared<std::vector<uint8_t>>(dataSize);
    if (dataSize > 0) {
        in.Read(data->data(), dataSize);
    }
    return PendingWave{wave, MakeFinish(wave, std::move(data), channels, bits, rate)};
}

WaveMaker::PendingWave WaveMaker::ReadOggFile(const std::string& path) const
{
    auto file = std::make_shared<OggFile>(path);
    const vorbis_info* info = ov_info(file->GetDecoder(), -1);
    if (info == nullptr || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
        info->rate > static_cast<long>(UINT32_MAX)) {
        throw OggFileReadException(path);
    }
    const uint32_t channels = static_cast<uint32_t>(info->channels);
    const uint32_t rate = static_cast<uint32_t>(info->rate);
    auto wave = std::make_shared<Wave>();
    // The stream's own length, when it tells one, saves growing the wave while decoding. A
    // damaged stream may claim any length, so no more is reserved than the file could hold
    // (no Vorbis stream packs 64 frames into one byte).
    const ogg_int64_t frames = ov_pcm_total(file->GetDecoder(), -1);
    const ogg_int64_t bytes = ov_raw_total(file->GetDecoder(), -1);
    // The length the stream claims is checked first; a stream that decodes to more than it
    // claims stops at the same bound while it is read.
    const uint64_t allowed = SourceFramesWithin(frame_limit_, rate);
    if (frames > 0 && static_cast<uint64_t>(frames) > allowed) {
        throw OggFileReadException(path);
    }
    if (frames > 0 && bytes > 0) {
        const double expected = static_cast<double>(frames) * (static_cast<double>(Wave::SamplesPerSecond) / rate) + 4.0;
        const double most = std::min(static_cast<double>(bytes) * 64.0, static_cast<double>(Wave::MaxHalfLength));
        wave->Reserve(static_cast<uint32_t>(std::min(expected, most)));
    }
    // Decoded here to the end, so that a damaged stream fails now; the values are 16-bit
    // little-endian as in a WAV file.
    auto data = std::make_shared<std::vector<uint8_t>>();
    DecodeOggToEnd(*file, channels, allowed > UINT64_MAX / channels ? UINT64_MAX : allowed * channels, *data);
    file.reset();
    return PendingWave{wave, MakeFinish(wave, std::move(data), channels, 16, rate)};
}

} // namespace Core
} // namespace VELKARO
