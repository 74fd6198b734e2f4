#include "core/wave_maker.h"
#include "common/convert_exception.h"
#include "common/exception.h"
#include "common/utility.h"
#include "core/parallel.h"
#include "vyl/vy_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_windows_handle_holder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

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

// The frames of PCM data in memory, any one of them decoded when asked for: what the channel
// reader gives one after another, open to every core at once.
template <int64_t (*Decode)(const uint8_t*), uint32_t Channels, size_t ValueSize>
struct DataFrames {
    const uint8_t* bytes;

    Sample operator[](size_t i) const
    {
        const uint8_t* b = bytes + i * Channels * ValueSize;
        return Channels == 1 ? Sample(Decode(b)) : Sample(Decode(b), Decode(b + ValueSize));
    }
};

// Runs work (frames) with the data's frames at its depth and channel count.
template <class Work>
void WithDataFrames(const uint8_t* bytes, uint32_t channels, uint32_t bits, Work&& work)
{
    switch (bits * 10 + channels) {
    case 81:
        return work(DataFrames<DecodeEightBit, 1, 1>{bytes});
    case 82:
        return work(DataFrames<DecodeEightBit, 2, 1>{bytes});
    case 161:
        return work(DataFrames<DecodeSixteenBit, 1, 2>{bytes});
    case 162:
        return work(DataFrames<DecodeSixteenBit, 2, 2>{bytes});
    case 241:
        return work(DataFrames<DecodeTwentyFourBit, 1, 3>{bytes});
    case 242:
        return work(DataFrames<DecodeTwentyFourBit, 2, 3>{bytes});
    default:
        RaiseInternal(__LINE__);
    }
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

size_t LowPassFilter::MemorySteps() const
{
    // The larger pole's magnitude: a difference between two runs shrinks by it each step.
    const double discriminant = b1_ * b1_ + 4.0 * b2_;
    const double pole = discriminant < 0.0 ? std::sqrt(-b2_)
                                           : std::max(std::fabs(b1_ + std::sqrt(discriminant)),
                                                      std::fabs(b1_ - std::sqrt(discriminant))) / 2.0;
    if (!(pole < 0.99)) {
        return 0;
    }
    // Three times the steps that shrink a difference by 2^-60: the sample values' 2^63 range
    // down below the last bit of any state, with room to spare.
    return static_cast<size_t>(3.0 * 60.0 * std::log(2.0) / -std::log(std::max(pole, 1e-3))) + 64;
}

bool LowPassFilter::HasStateOf(const LowPassFilter& other) const
{
    // Bit for bit: a zero of the other sign is another state.
    return std::memcmp(&left_, &other.left_, sizeof left_) == 0 && std::memcmp(&right_, &other.right_, sizeof right_) == 0;
}

// ---- resampling ----

namespace {

// Frames below which a sound is not worth splitting over the cores.
constexpr size_t MinSliceFrames = 1 << 16;

// Room for `count` more frames at the end of the wave's samples, unset, for the caller to
// write every one of them.
Sample* AppendFrames(SampleVector& out, size_t count)
{
    const size_t first = out.size();
    if (out.capacity() < first + count) {
        out.reserve(std::max(first + count, 2 * out.capacity()));
    }
    out.resize(first + count);
    return out.data() + first;
}

inline void Put(Sample* to, size_t i, const Sample& sample)
{
    to[i] = sample;
}

inline void Push(SampleVector& out, const Sample& sample)
{
    out.push_back(sample);
}

// The frames of a held sound as they are made: T values, Channels a frame (one when both
// channels are equal). A sample the form cannot keep sets `outside`, and the sound is made
// again as a wave.
template <class T, uint32_t Channels>
struct NarrowOutput {
    std::vector<T, UnsetGrowth<T>>& values;
    std::atomic<bool>& outside;
};

template <class T, uint32_t Channels>
struct NarrowFrames {
    T* to;
    std::atomic<bool>* outside;
};

template <class T>
inline T Narrow(int64_t value, bool& kept)
{
    if constexpr (sizeof(T) == 4) {
        kept &= static_cast<uint64_t>(value) + 0x80000000ull <= 0xFFFFFFFFull;
        return static_cast<T>(value);
    } else {
        // Values that stand for 65536 times as much.
        kept &= (value & 0xFFFF) == 0 && static_cast<uint64_t>(value) + 0x80000000ull <= 0xFFFFFFFFull;
        return static_cast<T>(value >> 16);
    }
}

template <class T, uint32_t Channels>
inline void Put(const NarrowFrames<T, Channels>& frames, size_t i, const Sample& sample)
{
    bool kept = true;
    if constexpr (Channels == 1) {
        kept = sample.left == sample.right;
        frames.to[i] = Narrow<T>(sample.left, kept);
    } else {
        frames.to[2 * i] = Narrow<T>(sample.left, kept);
        frames.to[2 * i + 1] = Narrow<T>(sample.right, kept);
    }
    if (__builtin_expect(!kept, 0)) {
        frames.outside->store(true, std::memory_order_relaxed);
    }
}

template <class T, uint32_t Channels>
NarrowFrames<T, Channels> AppendFrames(NarrowOutput<T, Channels>& out, size_t count)
{
    const size_t first = out.values.size();
    const size_t wanted = first + Channels * count;
    if (out.values.capacity() < wanted) {
        out.values.reserve(std::max(wanted, 2 * out.values.capacity()));
    }
    out.values.resize(wanted);
    return NarrowFrames<T, Channels>{out.values.data() + first, &out.outside};
}

template <class T, uint32_t Channels>
void Push(NarrowOutput<T, Channels>& out, const Sample& sample)
{
    Put(AppendFrames(out, 1), 0, sample);
}

// The filter's frames of the outputs [begin, end) that `frames` makes, into to[].
template <class Frames, class To>
void FilterRun(LowPassFilter& filter, const Frames& frames, const To& to, size_t begin, size_t end)
{
    FilterLanes lanes(filter);
    frames.Make(begin, end, [&](size_t i, const Sample& x) { Put(to, i, lanes.Step(x)); });
}

// Outputs a piece filters between two comparisons of its state; a multiple of every unit.
constexpr size_t CheckpointFrames = 1024;
// Outputs below which a piece is not worth a thread.
constexpr size_t MinPieceFrames = 4096;

// Filters the frames that `frames` makes for the outputs [0, count) into to[], from the state
// of the filter, which is left as the last frame leaves it. Long runs are cut into pieces
// filtered on all cores, each but the first from a state warmed up on the frames before it:
// the filter forgets where it started, so that state is, as a rule, the one the run from the
// start has there, to the last bit. The pieces are then checked in order against the true
// state; a piece that started elsewhere is filtered again from the true state up to the first
// checkpoint where the two runs meet, after which they are one. So every frame is the one a
// single run from the start gives. Piece bounds are multiples of Frames::Unit.
template <class Frames, class To>
void FilterFrames(LowPassFilter& filter, const Frames& frames, const To& to, size_t count)
{
    const size_t memory = filter.MemorySteps();
    const size_t pieces = memory == 0 ? 1 : Parallel::SliceCount(count, std::max(MinPieceFrames, 8 * memory));
    if (pieces == 1) {
        FilterRun(filter, frames, to, 0, count);
        return;
    }
    struct Piece {
        size_t begin;
        size_t end;
        LowPassFilter start;
        std::vector<LowPassFilter> checkpoints;
    };
    auto bound = [&](size_t p) { return p == pieces ? count : count * p / pieces / Frames::Unit * Frames::Unit; };
    std::vector<Piece> piece;
    piece.reserve(pieces);
    for (size_t p = 0; p < pieces; ++p) {
        piece.push_back(Piece{bound(p), bound(p + 1), filter, {}});
    }
    Parallel::ForEachSlice(pieces, 1, [&](size_t, size_t first, size_t last) {
        for (size_t p = first; p < last; ++p) {
            Piece& one = piece[p];
            if (p > 0) {
                one.start.ClearState();
                const size_t from = one.begin > memory ? (one.begin - memory) / Frames::Unit * Frames::Unit : 0;
                FilterLanes lanes(one.start);
                frames.Make(from, one.begin, [&](size_t, const Sample& x) { lanes.Step(x); });
            }
            LowPassFilter run = one.start;
            one.checkpoints.reserve((one.end - one.begin) / CheckpointFrames + 1);
            for (size_t c = one.begin; c < one.end; c += CheckpointFrames) {
                FilterRun(run, frames, to, c, std::min(c + CheckpointFrames, one.end));
                one.checkpoints.push_back(run);
            }
        }
    });
    LowPassFilter truth = piece[0].checkpoints.back();
    for (size_t p = 1; p < pieces; ++p) {
        const Piece& one = piece[p];
        // Silence can hold a run in a cycle of the smallest values that a run from another start
        // never enters; the two meet again where the sound comes back.
        bool met = truth.HasStateOf(one.start);
        for (size_t c = one.begin, k = 0; !met && c < one.end; c += CheckpointFrames, ++k) {
            FilterRun(truth, frames, to, c, std::min(c + CheckpointFrames, one.end));
            met = truth.HasStateOf(one.checkpoints[k]);
        }
        if (met) {
            truth = one.checkpoints.back();
        }
    }
    filter = truth;
}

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

// 22050 and 11025 Hz: the points between two frames on the line that joins them. Output i
// belongs to the pair in[i / Points], in[i / Points + 1] of the source frames.
template <size_t Points, class Source>
struct HalvingFrames {
    static constexpr size_t Unit = Points;
    Source in;

    template <class Take>
    void Make(size_t begin, size_t end, Take&& take) const
    {
        for (size_t i = begin; i < end; i += Points) {
            const Sample cur = in[i / Points];
            const Sample next = in[i / Points + 1];
            const Sample mid = Halfway(cur, next);
            if (Points == 4) {
                take(i, Halfway(cur, mid));
                take(i + 1, mid);
                take(i + 2, Halfway(mid, next));
                take(i + 3, next);
            } else {
                take(i, mid);
                take(i + 1, next);
            }
        }
    }
};

// Output frame v lies at v / 44100 s, source frame k at k x (1 / rate); the output interpolates
// the two source frames around its time. The arithmetic is the frame-by-frame loop's: the
// counters count in doubles, exact far beyond any sound (2^53).
struct LinearTimes {
    double period;

    static double TimeOf(double v) { return v * 2.2675736961451248e-05; }
    double SourceTime(double k) const { return k * period; }
    // The first source frame k >= 1 at or after time t, as the loop that moves on while
    // t > k x period finds it.
    double NextFrameAt(double t) const
    {
        double k = std::max(1.0, std::floor(t / period) - 1.0);
        while (k > 1.0 && !(t > SourceTime(k - 1.0))) {
            k -= 1.0;
        }
        while (t > SourceTime(k)) {
            k += 1.0;
        }
        return k;
    }
    // The first output frame after `first` whose time passes source frame k.
    double FirstOutputAfter(double first, double k) const
    {
        const double limit = SourceTime(k);
        double v = std::max(first, std::floor(limit * 44100.0) - 1.0);
        while (v > first && TimeOf(v - 1.0) > limit) {
            v -= 1.0;
        }
        while (!(TimeOf(v) > limit)) {
            v += 1.0;
        }
        return v;
    }
};

// Output i is frame i + 1 (frame 0 is the first source frame), made from the source frames
// in[k - 1], in[k] around its time.
template <class Source>
struct LinearFrames {
    static constexpr size_t Unit = 1;
    Source in;
    LinearTimes times;

    template <class Take>
    void Make(size_t begin, size_t end, Take&& take) const
    {
        // The frames around the first output are read before the loop: none when there is none.
        if (begin >= end) {
            return;
        }
        double v = 1.0 + static_cast<double>(begin);
        double kNext = times.NextFrameAt(LinearTimes::TimeOf(v));
        double u = times.SourceTime(kNext - 1.0);
        double uNext = times.SourceTime(kNext);
        size_t next = static_cast<size_t>(kNext);
        Lanes s = ToLanes(in[next - 1]);
        Lanes sNext = ToLanes(in[next]);
        const Lanes periods = Broadcast(times.period);
        for (size_t i = begin; i < end; ++i, v += 1.0) {
            const double t = LinearTimes::TimeOf(v);
            while (t > uNext) {
                s = sNext;
                sNext = ToLanes(in[++next]);
                u = uNext;
                kNext += 1.0;
                uNext = times.SourceTime(kNext);
            }
            // (a (uNext - t) + b (t - u)) / period in each channel.
            take(i, Truncate((s * Broadcast(uNext - t) + sNext * Broadcast(t - u)) / periods));
        }
    }
};

// The frames of in[0, frames) at the rate, filtered, after the output: each frame followed by
// the points between it and the next at 22050 and 11025 Hz, and after the last frame those that
// the slope before it points to; at any other rate the linear interpolation between the two
// frames around each output time, up to where the time passes the last frame. The end is left
// out when the frames stop at a failed read, as reading frame by frame did.
template <class Source, class Out>
void ResampleFrames(Out& out, const Source& in, size_t frames, uint32_t rate, bool whole)
{
    if (frames == 0) {
        return;
    }
    LowPassFilter filter(rate / 2);
    Push(out, filter.Apply(in[0]));
    if (rate == 0) {
        RaiseInternal(__LINE__);
    }
    auto halve = [&](auto points) {
        constexpr size_t Points = decltype(points)::value;
        const size_t count = Points * (frames - 1);
        FilterFrames(filter, HalvingFrames<Points, Source>{in}, AppendFrames(out, count), count);
        if (!whole) {
            return;
        }
        const Sample cur = in[frames - 1];
        const Sample prev = frames >= 2 ? in[frames - 2] : Sample();
        if (Points == 4) {
            Push(out, filter.Apply(Combine(5, cur, -1, prev, 4)));
            Push(out, filter.Apply(Combine(3, cur, -1, prev, 2)));
            Push(out, filter.Apply(Combine(7, cur, -3, prev, 4)));
        } else {
            Push(out, filter.Apply(Combine(3, cur, -1, prev, 2)));
        }
    };
    if (rate == 22050) {
        halve(std::integral_constant<size_t, 2>());
    } else if (rate == 11025) {
        halve(std::integral_constant<size_t, 4>());
    } else {
        const LinearTimes times{1.0 / static_cast<double>(rate)};
        const size_t count = static_cast<size_t>(times.FirstOutputAfter(1.0, static_cast<double>(frames - 1)) - 1.0);
        FilterFrames(filter, LinearFrames<Source>{in, times}, AppendFrames(out, count), count);
    }
}

// The frames of data in memory resampled as the reader of the same data would have them: every
// core decodes, makes and filters the frames of its own piece of the data. Data that ends inside
// a frame goes to the reader, which raises where reading does.
// Whether the data's frames can be made from memory; otherwise the channel reader makes them.
bool ResamplesInMemory(const std::vector<uint8_t>& data, uint32_t channels, uint32_t bits, uint32_t rate)
{
    const size_t frameBytes = channels * (bits / 8);
    return rate != Wave::SamplesPerSecond && frameBytes != 0 && data.size() % frameBytes == 0;
}

template <class Out>
void ResampleData(Out& out, const std::shared_ptr<const std::vector<uint8_t>>& data, uint32_t channels, uint32_t bits,
                  uint32_t rate)
{
    const size_t frameBytes = channels * (bits / 8);
    WithDataFrames(data->data(), channels, bits,
                   [&](const auto& in) { ResampleFrames(out, in, data->size() / frameBytes, rate, true); });
}

} // namespace

void WaveMaker::Resample(SampleVector& out, const std::shared_ptr<ChannelReader>& reader, uint32_t rate)
{
    // In the reader's blocks, so that a raise loses the frames of its block only.
    auto readInto = [&reader](SampleVector& frames) {
        Sample block[1024];
        for (size_t got; (got = reader->ReadFrames(block, 1024)) > 0;) {
            frames.insert(frames.end(), block, block + got);
        }
    };
    if (rate == Wave::SamplesPerSecond) {
        readInto(out);
        return;
    }
    SampleVector in;
    try {
        readInto(in);
    } catch (...) {
        // What was read before the failure is made, as frame by frame.
        ResampleFrames(out, in.data(), in.size(), rate, false);
        throw;
    }
    ResampleFrames(out, in.data(), in.size(), rate, true);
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

// 44100 Hz data needs no resampling, and every frame stands alone: the frames the channel
// reader would give are decoded straight into the wave, a long sound split over the cores
// with its fresh memory touched by all of them first. Data that ends inside a frame raises
// after the whole frames, as the reader does.
template <class Out>
void DecodeFrames(Out& out, const std::vector<uint8_t>& data, uint32_t channels, uint32_t bits)
{
    const size_t frames = data.size() / (channels * (bits / 8));
    const auto to = AppendFrames(out, frames);
    WithDataFrames(data.data(), channels, bits, [&](const auto& source) {
        Parallel::ForEachSlice(frames, MinSliceFrames, [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                Put(to, i, source[i]);
            }
        });
    });
    if (data.size() % (channels * (bits / 8)) != 0) {
        RaiseInternal(__LINE__);
    }
}

// The frames of the data at 44100 Hz into out, decoded or resampled in memory: false, with
// nothing made, for data that only the channel reader can make.
template <class Out>
bool MakeFrames(Out& out, const std::shared_ptr<const std::vector<uint8_t>>& data, uint32_t channels, uint32_t bits,
                uint32_t rate)
{
    if (rate == Wave::SamplesPerSecond) {
        DecodeFrames(out, *data, channels, bits);
        return true;
    }
    if (!ResamplesInMemory(*data, channels, bits, rate)) {
        return false;
    }
    ResampleData(out, data, channels, bits, rate);
    return true;
}

// The held sound's frames as T values, Channels a frame: whether the form kept every sample.
template <class T, uint32_t Channels>
bool MakeNarrowFrames(std::vector<T, UnsetGrowth<T>>& values, const std::shared_ptr<const std::vector<uint8_t>>& data,
                      uint32_t channels, uint32_t bits, uint32_t rate, uint32_t reserve)
{
    std::atomic<bool> outside{false};
    NarrowOutput<T, Channels> out{values, outside};
    values.reserve(static_cast<size_t>(reserve) * Channels);
    return MakeFrames(out, data, channels, bits, rate) && !outside.load();
}

} // namespace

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

void WaveMaker::CheckAvailableMemory(const std::string&, uint64_t bytes)
{
    if (bytes > Utility::GetAvailableMemorySize()) {
        throw std::bad_alloc();
    }
}

void WaveMaker::CheckMemory(const std::string& path, double frames, uint64_t dataBytes) const
{
    if (memory_check_) {
        // Past what 64 bits count, no memory suffices.
        const double whole = std::floor(frames);
        const bool countable = whole * static_cast<double>(sizeof(Sample)) + static_cast<double>(dataBytes) < 1.8e19;
        memory_check_(path, countable ? static_cast<uint64_t>(whole) * sizeof(Sample) + dataBytes : UINT64_MAX);
    }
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
    auto wave = std::make_shared<Wave>();
    return PendingWave{wave, [wave, file = ReadWavData(path)] { MakeWave(file, *wave); }};
}

WaveMaker::PendingWave WaveMaker::ReadOggFile(const std::string& path) const
{
    auto wave = std::make_shared<Wave>();
    return PendingWave{wave, [wave, file = ReadOggData(path)] { MakeWave(file, *wave); }};
}

WaveMaker::PendingHeldSound WaveMaker::ReadHeldSound(const std::string& path, bool ogg) const
{
    auto sound = std::make_shared<HeldSound>();
    return PendingHeldSound{sound, [sound, file = ogg ? ReadOggData(path) : ReadWavData(path)] {
                                MakeHeldSound(file, *sound);
                            }};
}

void WaveMaker::MakeWave(const FileData& file, Wave& wave)
{
    SampleVector& out = wave.GetPositiveHalf();
    out.reserve(file.reserve);
    if (!MakeFrames(out, file.data, file.channels, file.bits, file.rate)) {
        Resample(out, MakeWavChannelReader(file.channels, file.bits, file.data), file.rate);
    }
}

void WaveMaker::MakeHeldSound(const FileData& file, HeldSound& sound)
{
    using Form = MixFrames::Form;
    // 8- and 16-bit values at 44100 Hz are multiples of 65536; resampled values take 32 bits.
    const bool sixteen = file.rate == Wave::SamplesPerSecond && file.bits <= 16;
    const bool mono = file.channels == 1;
    bool kept = false;
    if (sixteen) {
        kept = mono ? MakeNarrowFrames<int16_t, 1>(sound.values16_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve)
                    : MakeNarrowFrames<int16_t, 2>(sound.values16_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve);
        sound.form_ = mono ? Form::Mono16 : Form::Stereo16;
    } else {
        kept = mono ? MakeNarrowFrames<int32_t, 1>(sound.values32_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve)
                    : MakeNarrowFrames<int32_t, 2>(sound.values32_, file.data, file.channels, file.bits, file.rate,
                                                   file.reserve);
        sound.form_ = mono ? Form::Mono32 : Form::Stereo32;
    }
    if (!kept) {
        // Made again as a wave: the filter reaches past the 32-bit full scale here and there.
        decltype(sound.values16_)().swap(sound.values16_);
        decltype(sound.values32_)().swap(sound.values32_);
        sound.form_ = Form::Wide;
        MakeWave(file, sound.wide_);
    }
}

MixFrames HeldSound::GetFrames() const
{
    using Form = MixFrames::Form;
    switch (form_) {
    case Form::Wide:
        return MixFrames{form_, wide_.GetPositiveHalf().data(), wide_.GetPositiveLength()};
    case Form::Stereo16:
        return MixFrames{form_, values16_.data(), static_cast<uint32_t>(values16_.size() / 2)};
    case Form::Mono16:
        return MixFrames{form_, values16_.data(), static_cast<uint32_t>(values16_.size())};
    case Form::Stereo32:
        return MixFrames{form_, values32_.data(), static_cast<uint32_t>(values32_.size() / 2)};
    case Form::Mono32:
        return MixFrames{form_, values32_.data(), static_cast<uint32_t>(values32_.size())};
    }
    RaiseInternal(__LINE__);
}

size_t HeldSound::GetBytes() const
{
    return static_cast<size_t>(GetLength()) * MixFrames::FrameBytes(form_);
}

Wave HeldSound::ToWave() const
{
    if (form_ == MixFrames::Form::Wide) {
        return wide_;
    }
    Wave wave;
    const MixFrames frames = GetFrames();
    SampleVector& samples = wave.GetPositiveHalf();
    samples.reserve(frames.length);
    for (uint32_t i = 0; i < frames.length; ++i) {
        samples.push_back(frames.At(i));
    }
    return wave;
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
