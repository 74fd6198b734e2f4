// Audio in memory: 44100 Hz stereo, 32-bit full scale kept in 64-bit values, addressable
// at negative indices so that material can sit before the time origin.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VELKARO {
namespace Core {

// The arithmetic that every audio operation shares. Sums wrap like two's-complement 64-bit
// numbers and scaled values saturate; both are spelled out here because the plain C++
// operators leave signed overflow and out-of-range float conversion undefined.
namespace SampleArithmetic {

inline int64_t WrappingAdd(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t WrappingSubtract(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The ends of the range and NaN, for SaturatingTruncate.
inline int64_t SaturatingTruncateOutside(double value)
{
    if (value >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (value != value) {
        return 0;
    }
    return INT64_MIN;
}

// Truncates toward zero; values at or beyond +-2^63 become the range's ends. NaN has no
// sensible sample value and becomes silence.
inline int64_t SaturatingTruncate(double value)
{
#if defined(__SSE2__)
    // The processor's truncation gives INT64_MIN for everything out of range and NaN; only
    // that one result needs a second look, so the common path has no data-dependent branch.
    const int64_t truncated = _mm_cvttsd_si64(_mm_set_sd(value));
    return __builtin_expect(truncated != INT64_MIN, 1) ? truncated : SaturatingTruncateOutside(value);
#else
    if (value >= 9223372036854775808.0 || value <= -9223372036854775808.0 || value != value) {
        return SaturatingTruncateOutside(value);
    }
    return static_cast<int64_t>(value);
#endif
}

inline int64_t Scale(int64_t value, double factor)
{
    return SaturatingTruncate(static_cast<double>(value) * factor);
}

// |value| without the overflow of std::abs(INT64_MIN).
inline uint64_t Magnitude(int64_t value)
{
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The 32-bit full scale that the writers keep.
inline int32_t ClampToInt32(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Bits 16 to 31 of the clamped value: division by 65536 rounded toward minus infinity.
inline int16_t ToInt16(int64_t value)
{
    return static_cast<int16_t>(ClampToInt32(value) >> 16);
}

} // namespace SampleArithmetic

struct Sample {
    int64_t left = 0;
    int64_t right = 0;

    Sample() = default;
    explicit Sample(int64_t both) : left(both), right(both) {}
    Sample(int64_t l, int64_t r) : left(l), right(r) {}

    Sample& operator+=(const Sample& other)
    {
        left = SampleArithmetic::WrappingAdd(left, other.left);
        right = SampleArithmetic::WrappingAdd(right, other.right);
        return *this;
    }
    Sample& operator-=(const Sample& other)
    {
        left = SampleArithmetic::WrappingSubtract(left, other.left);
        right = SampleArithmetic::WrappingSubtract(right, other.right);
        return *this;
    }
    Sample& operator*=(double factor)
    {
        left = SampleArithmetic::Scale(left, factor);
        right = SampleArithmetic::Scale(right, factor);
        return *this;
    }
    Sample operator+(const Sample& other) const { return Sample(*this) += other; }
    Sample operator-(const Sample& other) const { return Sample(*this) -= other; }
    Sample operator*(double factor) const { return Sample(*this) *= factor; }
    bool operator==(const Sample& other) const { return left == other.left && right == other.right; }
    bool operator!=(const Sample& other) const { return !(*this == other); }
    bool IsSilent() const { return left == 0 && right == 0; }
};

// Memory for samples. A large block is mapped in huge pages where the system has them: the
// first touch of fresh memory, one fault a small page, costs more than filling it (seconds a
// gigabyte on a virtual machine), and a huge page takes one fault for 512 of them.
namespace SampleMemory {

void* Allocate(size_t bytes);
void Release(void* block, size_t bytes) noexcept;

} // namespace SampleMemory

// Storage of samples. Growing it leaves the new samples unset: the loops that grow a wave
// write every sample they add, often on all cores, and a large growth would otherwise be
// written twice, the first time on one core. resize (n, Sample ()) grows with silence.
template <class T>
class UnsetGrowth : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = UnsetGrowth<U>;
    };
    UnsetGrowth() noexcept = default;
    template <class U>
    UnsetGrowth(const UnsetGrowth<U>&) noexcept
    {
    }
    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(SampleMemory::Allocate(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { SampleMemory::Release(block, count * sizeof(T)); }
    // A sample made from nothing is left as the memory holds it; a sample is plain data.
    template <class U>
    void construct(U*) noexcept
    {
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

using SampleVector = std::vector<Sample, UnsetGrowth<Sample>>;

// Frames of a sound from index 0 on, as the mixer can take them besides a wave's own samples:
// 64-bit samples, or narrower values that are widened as they are added (32-bit values, or
// 16-bit values that stand for 65536 times as much; one value standing for both channels, or
// two a frame). The converter holds its key sounds so; a wave never does.
struct MixFrames {
    enum class Form : uint8_t { Wide, Stereo32, Mono32, Stereo16, Mono16 };
    Form form = Form::Wide;
    const void* data = nullptr;
    uint32_t length = 0;

    // Frame i as a wave's sample: the value the mixer adds.
    Sample At(uint32_t i) const;
    // Bytes a frame takes in the form.
    static size_t FrameBytes(Form form);
};

class Wave {
public:
    static constexpr uint32_t SamplesPerSecond = 44100;
    // The tempo factor: samples of one beat are this divided by the beats per minute.
    static constexpr double SamplesPerMinute = SamplesPerSecond * 60.0;
    // The most samples one half can hold: lengths are 32-bit counts.
    static constexpr uint64_t MaxHalfLength = UINT32_MAX;

    Wave() = default;

    uint32_t GetLength() const { return GetPositiveLength() + GetNegativeLength(); }
    uint32_t GetPositiveLength() const { return static_cast<uint32_t>(positive_.size()); }
    uint32_t GetNegativeLength() const { return static_cast<uint32_t>(negative_.size()); }
    int64_t GetFirstIndex() const { return -static_cast<int64_t>(negative_.size()); }

    // Index i >= 0 is positive[i], i < 0 is negative[-i-1]; the index must be valid.
    Sample& At(int64_t index) { return index >= 0 ? positive_[index] : negative_[~index]; }
    const Sample& At(int64_t index) const { return index >= 0 ? positive_[index] : negative_[~index]; }
    bool IsValidIndex(int64_t index) const;

    void Reserve(uint32_t count) { positive_.reserve(count); }

    // The halves themselves, for the readers, writers and players that stream them.
    SampleVector& GetPositiveHalf() { return positive_; }
    const SampleVector& GetPositiveHalf() const { return positive_; }
    // Index -1 first.
    const SampleVector& GetNegativeHalf() const { return negative_; }

    void ChangeVolume(double ratio);
    void MixinAt(int64_t position, const Wave& other, int64_t start);
    void MixoutAt(int64_t position, const Wave& other, int64_t start);

    // One MixinAt (or, subtracting, MixoutAt) of a batch.
    struct Placement {
        int64_t position;
        const Wave* sound;
        int64_t start;
        bool subtract;
    };
    // The same samples as the placements' calls one after another: the wave grows once, then
    // the sums are taken over plain ranges, split over the time line across threads (wrapping
    // integer sums do not depend on their order).
    void MixPlacements(const std::vector<Placement>& placements);
    // The same for frames that no wave holds: each one as a wave of those samples would add.
    struct FramesPlacement {
        int64_t position;
        MixFrames sound;
        int64_t start;
        bool subtract;
    };
    void MixPlacements(const std::vector<FramesPlacement>& placements);

    double PeakNormalize();
    double AverageNormalize();
    // share is in parts of one: 100 ppm is 0.0001.
    double GetOverNormalizeRatio(double share) const;
    double OverNormalize(double share);

    void Trim(int64_t start, int64_t end);
    void TrimFrontSilence();
    void InsertFrontSilence(int64_t count);
    void InsertFrontSilenceBySecond(double seconds);
    // The samples InsertFrontSilenceBySecond inserts for these seconds (none when not positive).
    static int64_t FrontSilenceSampleCount(double seconds);
    void FadeIn(int64_t start, int64_t last, double startGain);
    void FadeOut(int64_t start, int64_t last, double endGain);
    void Clear();

    // Asked between the blocks of a write; true stops it.
    using StopRequest = std::function<bool()>;
    // False when the request stopped the write: then the file that was begun is gone, and a
    // file that was at the path before is as it was.
    bool WriteToFile(const std::string& path, const StopRequest& stop = nullptr) const;
    bool WriteToFileAsOgg(std::string path, float quality, const StopRequest& stop = nullptr) const;

private:
    struct PlacementRange;
    static void MixRun(Sample* negative, Sample* positive, const Wave& sound, int64_t first, int64_t last,
                       __int128 offset, bool subtract);
    static void MixRun(Sample* negative, Sample* positive, const MixFrames& sound, int64_t first, int64_t last,
                       __int128 offset, bool subtract);
    // The batch's growth and sums for either kind of placement.
    template <class Placements>
    void MixAll(const Placements& placements);
    template <class Gain>
    void Fade(int64_t start, int64_t last, Gain gain);

    SampleVector positive_;
    SampleVector negative_;
};

} // namespace Core
} // namespace VELKARO
