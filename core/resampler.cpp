// Resampling to 44100 Hz: linear up-sampling or interpolation, then the low-pass filter, on the
// frames of a channel reader or of PCM data in memory.
#include "core/key_sound_frames.h"
#include "core/filter_lanes.h"
#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace VELKARO {
namespace Core {

namespace {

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

// Frames below which a sound is not worth splitting over the cores.
constexpr size_t MinSliceFrames = 1 << 16;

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

// The outputs that waves and held sounds are made into.
template bool MakeFrames(SampleVector&, const std::shared_ptr<const std::vector<uint8_t>>&, uint32_t, uint32_t,
                         uint32_t);
template bool MakeFrames(NarrowOutput<int16_t, 1>&, const std::shared_ptr<const std::vector<uint8_t>>&, uint32_t,
                         uint32_t, uint32_t);
template bool MakeFrames(NarrowOutput<int16_t, 2>&, const std::shared_ptr<const std::vector<uint8_t>>&, uint32_t,
                         uint32_t, uint32_t);
template bool MakeFrames(NarrowOutput<int32_t, 1>&, const std::shared_ptr<const std::vector<uint8_t>>&, uint32_t,
                         uint32_t, uint32_t);
template bool MakeFrames(NarrowOutput<int32_t, 2>&, const std::shared_ptr<const std::vector<uint8_t>>&, uint32_t,
                         uint32_t, uint32_t);

} // namespace Core
} // namespace VELKARO
