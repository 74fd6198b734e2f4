// The wave: its memory, mixing, volume, normalisation, trimming and fades.
#include "core/wave.h"
#include "common/exception.h"
#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <unistd.h>

namespace VELKARO {
namespace Core {

namespace {

// The name that error logs show for this unit.
const char* const SourceName = "core\\wave";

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

// dst[n * To] op= frame n of the source for n below count, the frame widened to a sample: the
// plain loop that every mix comes down to.
template <int To, bool Subtract, class Widen>
void AddFrames(Sample* dst, Widen widen, int64_t count)
{
    for (int64_t n = 0; n < count; ++n) {
        Sample& to = dst[n * To];
        const Sample from = widen(n);
        if constexpr (Subtract) {
            to.left = SampleArithmetic::WrappingSubtract(to.left, from.left);
            to.right = SampleArithmetic::WrappingSubtract(to.right, from.right);
        } else {
            to.left = SampleArithmetic::WrappingAdd(to.left, from.left);
            to.right = SampleArithmetic::WrappingAdd(to.right, from.right);
        }
    }
}

// dst[n * To] op= src[n * From] for n below count.
template <int To, int From, bool Subtract>
void AddRun(Sample* dst, const Sample* src, int64_t count)
{
    AddFrames<To, Subtract>(dst, [src](int64_t n) { return src[n * From]; }, count);
}

template <bool Subtract>
void AddRun(Sample* dst, int dstStep, const Sample* src, int srcStep, int64_t count)
{
    if (dstStep > 0) {
        srcStep > 0 ? AddRun<1, 1, Subtract>(dst, src, count) : AddRun<1, -1, Subtract>(dst, src, count);
    } else {
        srcStep > 0 ? AddRun<-1, 1, Subtract>(dst, src, count) : AddRun<-1, -1, Subtract>(dst, src, count);
    }
}

// Runs work (widen) with the frames from index i on as a function from n to the sample.
template <class Work>
void WithWidenedFrames(const MixFrames& frames, int64_t i, Work&& work)
{
    using Form = MixFrames::Form;
    switch (frames.form) {
    case Form::Wide:
        return work([from = static_cast<const Sample*>(frames.data) + i](int64_t n) { return from[n]; });
    case Form::Stereo32:
        return work([from = static_cast<const int32_t*>(frames.data) + 2 * i](int64_t n) {
            return Sample(from[2 * n], from[2 * n + 1]);
        });
    case Form::Mono32:
        return work([from = static_cast<const int32_t*>(frames.data) + i](int64_t n) { return Sample(from[n]); });
    case Form::Stereo16:
        return work([from = static_cast<const int16_t*>(frames.data) + 2 * i](int64_t n) {
            return Sample(static_cast<int64_t>(from[2 * n]) * 65536, static_cast<int64_t>(from[2 * n + 1]) * 65536);
        });
    case Form::Mono16:
        return work([from = static_cast<const int16_t*>(frames.data) + i](int64_t n) {
            return Sample(static_cast<int64_t>(from[n]) * 65536);
        });
    }
}

// The slot of an index in its half and the direction in which the following indices lie.
struct Run {
    Sample* data;
    int step;
};

Run RunAt(Sample* negative, Sample* positive, int64_t index)
{
    return index >= 0 ? Run{positive + index, 1} : Run{negative + ~index, -1};
}

// Where the most time goes in the parallel loops; smaller waves are not worth a thread.
constexpr size_t MinSliceSamples = 1 << 16;

// Grows a half leaving the new samples unset, for the mixing threads to clear as they reach
// them: the first touch of fresh memory costs more than the zeros, and it is shared out so.
void GrowUnset(SampleVector& half, size_t length)
{
    if (length <= half.size()) {
        return;
    }
    if (length > half.capacity() && length - half.size() >= 4 * MinSliceSamples) {
        // Just as large: doubling a track of minutes would take as much again.
        half.reserve(length);
    }
    half.resize(length);
}

} // namespace

namespace SampleMemory {

namespace {

// Blocks this large are mapped apart; smaller ones come from the heap, which reuses freed memory.
constexpr size_t LargeBlockBytes = size_t{8} << 20;
constexpr size_t HugePageBytes = size_t{2} << 20;

size_t MappedLength(size_t bytes)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void* Allocate(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= LargeBlockBytes) {
        if (bytes > SIZE_MAX - 2 * HugePageBytes) {
            throw std::bad_alloc();
        }
        const size_t length = MappedLength(bytes);
        // Mapped a huge page longer, and cut to start on a huge page.
        void* const mapped =
            ::mmap(nullptr, length + HugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const uintptr_t begin = reinterpret_cast<uintptr_t>(mapped);
        const uintptr_t aligned = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
        if (aligned > begin) {
            ::munmap(mapped, aligned - begin);
        }
        const uintptr_t end = begin + length + HugePageBytes;
        if (end > aligned + length) {
            ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
        }
        // Without huge pages the block is mapped as any other.
        ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void Release(void* block, size_t bytes) noexcept
{
#if defined(__linux__)
    if (bytes >= LargeBlockBytes) {
        ::munmap(block, MappedLength(bytes));
        return;
    }
#endif
    ::operator delete(block);
}

} // namespace SampleMemory

// Adds (or subtracts) the source indices first..last of the sound at their index + offset.
void Wave::MixRun(Sample* negative, Sample* positive, const Wave& sound, int64_t first, int64_t last,
                  __int128 offset, bool subtract)
{
    Wave& source = const_cast<Wave&>(sound);
    // Walked in runs inside which neither index changes sign.
    for (int64_t i = first; i <= last;) {
        int64_t runEnd = last;
        if (i < 0) {
            runEnd = std::min<int64_t>(runEnd, -1);
        }
        const __int128 target = i + offset;
        if (target < 0) {
            runEnd = static_cast<int64_t>(std::min<__int128>(runEnd, -1 - offset));
        }
        const Run from = RunAt(source.negative_.data(), source.positive_.data(), i);
        const Run to = RunAt(negative, positive, static_cast<int64_t>(target));
        if (subtract) {
            AddRun<true>(to.data, to.step, from.data, from.step, runEnd - i + 1);
        } else {
            AddRun<false>(to.data, to.step, from.data, from.step, runEnd - i + 1);
        }
        i = runEnd + 1;
    }
}

void Wave::MixRun(Sample* negative, Sample* positive, const MixFrames& sound, int64_t first, int64_t last,
                  __int128 offset, bool subtract)
{
    // The frames start at index 0, so only the target can change sign.
    for (int64_t i = std::max<int64_t>(first, 0); i <= last;) {
        int64_t runEnd = last;
        const __int128 target = i + offset;
        if (target < 0) {
            runEnd = static_cast<int64_t>(std::min<__int128>(runEnd, -1 - offset));
        }
        const Run to = RunAt(negative, positive, static_cast<int64_t>(target));
        const int64_t count = runEnd - i + 1;
        WithWidenedFrames(sound, i, [&](auto widen) {
            if (to.step > 0) {
                subtract ? AddFrames<1, true>(to.data, widen, count) : AddFrames<1, false>(to.data, widen, count);
            } else {
                subtract ? AddFrames<-1, true>(to.data, widen, count) : AddFrames<-1, false>(to.data, widen, count);
            }
        });
        i = runEnd + 1;
    }
}

Sample MixFrames::At(uint32_t i) const
{
    Sample sample;
    WithWidenedFrames(*this, i, [&](auto widen) { sample = widen(0); });
    return sample;
}

size_t MixFrames::FrameBytes(Form form)
{
    switch (form) {
    case Form::Wide:
        return sizeof(Sample);
    case Form::Stereo32:
        return 8;
    case Form::Mono32:
    case Form::Stereo16:
        return 4;
    case Form::Mono16:
        return 2;
    }
    return sizeof(Sample);
}

namespace {

// Where a placement's source indices begin and how many of them are positive.
int64_t FirstIndexOf(const Wave& sound) { return sound.GetFirstIndex(); }
int64_t FirstIndexOf(const MixFrames&) { return 0; }
int64_t PositiveLengthOf(const Wave& sound) { return sound.GetPositiveLength(); }
int64_t PositiveLengthOf(const MixFrames& sound) { return sound.length; }
const Wave& SourceOf(const Wave::Placement& placement) { return *placement.sound; }
const MixFrames& SourceOf(const Wave::FramesPlacement& placement) { return placement.sound; }

} // namespace

// What a placement adds: its source indices first..last and the shift to their targets.
struct Wave::PlacementRange {
    int64_t first;
    int64_t last;
    __int128 offset;
};

bool Wave::IsValidIndex(int64_t index) const
{
    return index >= 0 ? static_cast<uint64_t>(index) < positive_.size()
                      : static_cast<uint64_t>(~index) < negative_.size();
}

void Wave::ChangeVolume(double ratio)
{
    for (auto* half : {&negative_, &positive_}) {
        Sample* const samples = half->data();
        Parallel::ForEachSlice(half->size(), MinSliceSamples, [samples, ratio](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i) {
                samples[i] *= ratio;
            }
        });
    }
}

void Wave::MixinAt(int64_t position, const Wave& other, int64_t start)
{
    MixPlacements({Placement{position, &other, start, false}});
}

void Wave::MixoutAt(int64_t position, const Wave& other, int64_t start)
{
    MixPlacements({Placement{position, &other, start, true}});
}

void Wave::MixPlacements(const std::vector<Placement>& placements)
{
    for (const Placement& placement : placements) {
        if (placement.sound == this) {
            // Mixing a wave into itself reads the samples as they were before that call.
            for (const Placement& one : placements) {
                const Wave copy(*one.sound);
                MixPlacements({Placement{one.position, &copy, one.start, one.subtract}});
            }
            return;
        }
    }
    MixAll(placements);
}

void Wave::MixPlacements(const std::vector<FramesPlacement>& placements) { MixAll(placements); }

template <class Placements>
void Wave::MixAll(const Placements& placements)
{
    // Grown once to what the calls one after another would grow it to.
    __int128 positiveEnd = positive_.size();
    __int128 negativeEnd = negative_.size();
    std::vector<PlacementRange> ranges(placements.size());
    for (size_t p = 0; p < placements.size(); ++p) {
        const auto& placement = placements[p];
        const int64_t length = PositiveLengthOf(SourceOf(placement));
        if (placement.start >= 0 && placement.start >= length) {
            ranges[p] = PlacementRange{0, -1, 0};
            continue;
        }
        positiveEnd = std::max<__int128>(positiveEnd, static_cast<__int128>(placement.position) - placement.start + length);
        if (placement.position < 0) {
            negativeEnd = std::max<__int128>(negativeEnd, -static_cast<__int128>(placement.position));
        }
        ranges[p] = PlacementRange{std::max(placement.start, FirstIndexOf(SourceOf(placement))), length - 1,
                                   static_cast<__int128>(placement.position) - placement.start};
    }
    const size_t positiveLength = CheckedHalfLength(positiveEnd);
    const size_t negativeLength = CheckedHalfLength(negativeEnd);
    // Indices from -grownNegative up to grownPositive held samples before.
    const int64_t grownPositive = positive_.size();
    const int64_t grownNegative = negative_.size();
    GrowUnset(positive_, positiveLength);
    GrowUnset(negative_, negativeLength);

    // Every thread adds what lands in its own stretch of the time line, a stretch small enough
    // to stay in the cache at a time, so that the track passes through memory once.
    std::vector<size_t> order;
    for (size_t p = 0; p < ranges.size(); ++p) {
        if (ranges[p].first <= ranges[p].last) {
            order.push_back(p);
        }
    }
    auto targetFirst = [&](size_t p) { return ranges[p].first + ranges[p].offset; };
    auto targetLast = [&](size_t p) { return ranges[p].last + ranges[p].offset; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return targetFirst(a) < targetFirst(b); });
    const int64_t firstIndex = GetFirstIndex();
    Sample* const negative = negative_.data();
    Sample* const positive = positive_.data();
    Parallel::ForEachSlice(GetLength(), MinSliceSamples, [&](size_t, size_t begin, size_t end) {
        constexpr int64_t Stretch = 16384;
        std::vector<size_t> sounding;
        size_t next = 0;
        for (int64_t low = firstIndex + static_cast<int64_t>(begin); low < firstIndex + static_cast<int64_t>(end);
             low += Stretch) {
            const int64_t high = std::min<int64_t>(low + Stretch, firstIndex + static_cast<int64_t>(end)) - 1;
            if (high >= grownPositive) {
                std::fill(positive + std::max(low, grownPositive), positive + high + 1, Sample());
            }
            if (low < -grownNegative) {
                std::fill(negative + ~std::min(high, -grownNegative - 1), negative + ~low + 1, Sample());
            }
            for (; next < order.size() && targetFirst(order[next]) <= high; ++next) {
                sounding.push_back(order[next]);
            }
            sounding.erase(std::remove_if(sounding.begin(), sounding.end(),
                                          [&](size_t p) { return targetLast(p) < low; }),
                           sounding.end());
            for (size_t p : sounding) {
                const PlacementRange& range = ranges[p];
                const int64_t first = static_cast<int64_t>(std::max<__int128>(range.first, low - range.offset));
                const int64_t last = static_cast<int64_t>(std::min<__int128>(range.last, high - range.offset));
                MixRun(negative, positive, SourceOf(placements[p]), first, last, range.offset, placements[p].subtract);
            }
        }
    });
}

namespace {

// The largest magnitude of either channel in the samples.
uint64_t PeakOf(const Sample* samples, size_t count)
{
    uint64_t peak = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t left = SampleArithmetic::Magnitude(samples[i].left);
        const uint64_t right = SampleArithmetic::Magnitude(samples[i].right);
        peak = std::max(peak, std::max(left, right));
    }
    return peak;
}

uint64_t ParallelPeakOf(const SampleVector& half)
{
    std::vector<uint64_t> peaks(Parallel::SliceCount(half.size(), MinSliceSamples), 0);
    Parallel::ForEachSlice(half.size(), MinSliceSamples, [&](size_t slice, size_t begin, size_t end) {
        peaks[slice] = PeakOf(half.data() + begin, end - begin);
    });
    return *std::max_element(peaks.begin(), peaks.end());
}

// The k largest magnitudes of the samples' channels (all of them when there are fewer). A
// value only costs a heap step when it beats the current k-th largest, and a block of samples
// none of which does costs one peak scan.
std::vector<uint64_t> LargestMagnitudes(const Sample* samples, size_t count, uint32_t k)
{
    std::vector<uint64_t> heap;
    heap.reserve(std::min<uint64_t>(k, 2 * static_cast<uint64_t>(count)));
    const auto greater = std::greater<uint64_t>();
    auto offer = [&](uint64_t value) {
        if (heap.size() < k) {
            heap.push_back(value);
            std::push_heap(heap.begin(), heap.end(), greater);
        } else if (value > heap.front()) {
            std::pop_heap(heap.begin(), heap.end(), greater);
            heap.back() = value;
            std::push_heap(heap.begin(), heap.end(), greater);
        }
    };
    constexpr size_t Block = 64;
    for (size_t i = 0; i < count; i += Block) {
        const size_t n = std::min(Block, count - i);
        if (heap.size() == k && PeakOf(samples + i, n) <= heap.front()) {
            continue;
        }
        for (size_t j = i; j < i + n; ++j) {
            offer(SampleArithmetic::Magnitude(samples[j].left));
            offer(SampleArithmetic::Magnitude(samples[j].right));
        }
    }
    return heap;
}

} // namespace

double Wave::PeakNormalize()
{
    const uint64_t peak = std::max(ParallelPeakOf(negative_), ParallelPeakOf(positive_));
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
    // The k-th largest of all values is the k-th largest of the k largest of every slice.
    std::vector<const Sample*> starts;
    std::vector<size_t> counts;
    for (const auto* half : {&negative_, &positive_}) {
        // Many slices of a large k would hold more values than the wave.
        const size_t slices = static_cast<uint64_t>(k) * Parallel::WorkerCount() * 8 <= half->size()
                                  ? Parallel::SliceCount(half->size(), MinSliceSamples)
                                  : 1;
        for (size_t slice = 0; slice < slices; ++slice) {
            const size_t begin = half->size() * slice / slices;
            starts.push_back(half->data() + begin);
            counts.push_back(half->size() * (slice + 1) / slices - begin);
        }
    }
    std::vector<std::vector<uint64_t>> largest(starts.size());
    Parallel::ForEachSlice(starts.size(), 1, [&](size_t, size_t begin, size_t end) {
        for (size_t part = begin; part < end; ++part) {
            largest[part] = LargestMagnitudes(starts[part], counts[part], k);
        }
    });
    std::vector<uint64_t> all = std::move(largest[0]);
    for (size_t part = 1; part < largest.size(); ++part) {
        all.insert(all.end(), largest[part].begin(), largest[part].end());
        std::vector<uint64_t>().swap(largest[part]);
    }
    std::nth_element(all.begin(), all.begin() + (k - 1), all.end(), std::greater<uint64_t>());
    const uint64_t kth = all[k - 1];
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
    // Indices outside the wave give silence.
    SampleVector negative;
    SampleVector positive;
    if (start < 0) {
        // The sample for min(end, -1) becomes index -1; the slots of the old half follow on.
        const int64_t top = std::min<int64_t>(end, -1);
        const size_t length = CheckedHalfLength(static_cast<__int128>(top) - start + 1);
        const size_t from = static_cast<size_t>(~top);
        const size_t kept = from < negative_.size() ? std::min(length, negative_.size() - from) : 0;
        negative.reserve(length);
        negative.assign(negative_.begin() + from, negative_.begin() + from + kept);
        negative.resize(length, Sample());
    }
    if (end >= 0) {
        // The sample for max(start, 0) becomes index 0.
        const int64_t bottom = std::max<int64_t>(start, 0);
        const size_t length = CheckedHalfLength(static_cast<__int128>(end) - bottom + 1);
        const size_t from = static_cast<size_t>(bottom);
        const size_t kept = from < positive_.size() ? std::min(length, positive_.size() - from) : 0;
        if (start >= 0 && kept == length) {
            // Cut in place: no second copy of a long track.
            positive_.resize(from + length);
            positive_.erase(positive_.begin(), positive_.begin() + from);
            SampleVector().swap(negative_);
            return;
        }
        positive.reserve(length);
        positive.assign(positive_.begin() + from, positive_.begin() + from + kept);
        positive.resize(length, Sample());
    }
    negative_.swap(negative);
    positive_.swap(positive);
}

void Wave::TrimFrontSilence()
{
    // The first sound: from index -1 down the negative half is walked from its end.
    const auto silent = [](const Sample& s) { return s.IsSilent(); };
    int64_t i = GetFirstIndex();
    const auto sound = std::find_if_not(negative_.rbegin(), negative_.rend(), silent);
    if (sound != negative_.rend()) {
        i = -1 - static_cast<int64_t>(negative_.rend() - sound - 1);
    } else {
        i = std::find_if_not(positive_.begin(), positive_.end(), silent) - positive_.begin();
    }
    const int64_t positiveLength = GetPositiveLength();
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
    negative_.resize(CheckedHalfLength(static_cast<__int128>(negative_.size()) + count), Sample());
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
    auto fade = [&](Sample* first, int64_t step, int64_t begin, int64_t end) {
        for (int64_t index = begin; index <= end; ++index) {
            first[(index - begin) * step] *=
                gain(static_cast<double>(static_cast<uint64_t>(index) - static_cast<uint64_t>(start)), span);
        }
    };
    if (from < 0 && from <= to) {
        fade(negative_.data() + ~from, -1, from, std::min<int64_t>(to, -1));
    }
    if (to >= 0) {
        const int64_t first = std::max<int64_t>(from, 0);
        fade(positive_.data() + first, 1, first, to);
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
    SampleVector().swap(negative_);
    SampleVector().swap(positive_);
}

} // namespace Core
} // namespace VELKARO
