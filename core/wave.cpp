#include "core/wave.h"
#include "common/exception.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <queue>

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

void Wave::InsertFrontSilenceBySecond(double seconds)
{
    // The count is the low 32 bits of the truncated product, taken as signed.
    const int64_t samples = SampleArithmetic::SaturatingTruncate(seconds * 44100.0);
    InsertFrontSilence(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(samples))));
}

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

} // namespace Core
} // namespace VELKARO
