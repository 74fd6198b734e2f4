// The wave's range loops (mixing split over threads, volume, peak and k-th largest scans, trims)
// against plain per-sample loops written here, on waves long enough to be cut into slices.
#include "vy_gtest.h"
#include "core/wave.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

using VELKARO::Core::Sample;
using VELKARO::Core::SampleVector;
using VELKARO::Core::Wave;
namespace Arithmetic = VELKARO::Core::SampleArithmetic;

namespace {

// The plain model: every sample from `first` on in one array.
struct Reference {
    // Index of samples[0]; it starts at the wave's first index and Grow only ever moves it back.
    int64_t first = 0;
    SampleVector samples;

    // One past the last index, so for a model copied from a wave it equals that wave's positive
    // length.
    int64_t End() const { return first + static_cast<int64_t>(samples.size()); }
    // There is no bounds check, so callers pass only indices from first to End() - 1, which Grow
    // has made room for before Mix writes.
    Sample& At(int64_t index) { return samples[static_cast<size_t>(index - first)]; }
    // Grows as MixinAt does: the positive end to position - start + length, the front to position.
    void Grow(int64_t negativeLength, int64_t positiveLength)
    {
        // Example: first = -2 and negativeLength = 5 give -5 < -2, so 3 silent samples go in front
        // and first becomes -5. A smaller reach leaves the front as it is.
        if (-negativeLength < first) {
            samples.insert(samples.begin(), static_cast<size_t>(first + negativeLength), Sample());
            first = -negativeLength;
        }
        // The end only ever grows, so a placement that ends before End() leaves the length
        // unchanged.
        if (positiveLength > End()) {
            samples.resize(static_cast<size_t>(positiveLength - first), Sample());
        }
    }
    // Adds the sound's samples, or subtracts them when `subtract` is set, from index `start` on,
    // so that the sample at `start` lands at `position`. Samples before `start`, or before the
    // sound's first index, are not used.
    void Mix(int64_t position, const Wave& sound, int64_t start, bool subtract)
    {
        const int64_t length = sound.GetPositiveLength();
        // A start at or past the sound's positive end has nothing left to add, and returns before
        // Grow so the track keeps its length. A negative start always goes on.
        if (start >= 0 && start >= length) {
            return;
        }
        // The front reaches `position` only when it is negative. The end is one past where the
        // sound's last sample lands: position 1000, start 0 and length 90000 grow it to 91000.
        Grow(position < 0 ? -position : 0, position - start + length);
        // Starting at max(start, first index) leaves silence when start lies before the sound's
        // first sample. With start -4 on a sound from -2, its first sample lands at position + 2.
        for (int64_t i = std::max(start, sound.GetFirstIndex()); i < length; ++i) {
            Sample& to = At(position - start + i);
            // Sample + and - wrap around, so this matches the wave's sums even where the random
            // values overflow.
            to = subtract ? to - sound.At(i) : to + sound.At(i);
        }
    }
};

// Copies every sample from the first index to the positive end, giving the model that the wave is
// later compared against.
Reference ReferenceOf(const Wave& w)
{
    Reference r;
    r.first = w.GetFirstIndex();
    for (int64_t i = r.first; i < static_cast<int64_t>(w.GetPositiveLength()); ++i) {
        r.samples.push_back(w.At(i));
    }
    return r;
}

// Values that wrap when summed: most near the ends of the 64-bit range, some small.
Sample RandomSample(std::mt19937_64& random)
{
    // One draw in four gives a 24-bit value centred on zero and the rest give the whole 64-bit
    // pattern, so sums both stay small and wrap.
    auto value = [&random]() {
        const uint64_t bits = random();
        return (bits & 3) == 0 ? static_cast<int64_t>(bits >> 40) - (1 << 23) : static_cast<int64_t>(bits);
    };
    // The left value is drawn into a variable first because the order in which constructor
    // arguments are evaluated is unspecified; this fixes which draw becomes the left channel for a
    // given seed.
    const int64_t left = value();
    return Sample(left, value());
}

// A wave with `negative` samples before index 0 and `positive` from it.
Wave RandomWave(std::mt19937_64& random, int64_t negative, int64_t positive)
{
    // The storage is sized before it is filled: first the front silence for negative indices, then
    // the positive half, because At needs an existing index.
    Wave w;
    w.InsertFrontSilence(negative);
    w.GetPositiveHalf().resize(static_cast<size_t>(positive), Sample());
    for (int64_t i = -negative; i < positive; ++i) {
        w.At(i) = RandomSample(random);
    }
    return w;
}

// The layout ASSERTs stop the test before the loop could read past either half. FAIL returns at
// the first wrong sample, so only one index is reported.
void ExpectSame(const Wave& w, const Reference& r)
{
    ASSERT_EQ(w.GetFirstIndex(), r.first);
    ASSERT_EQ(static_cast<int64_t>(w.GetPositiveLength()), r.End());
    for (int64_t i = r.first; i < r.End(); ++i) {
        const Sample& expected = r.samples[static_cast<size_t>(i - r.first)];
        if (w.At(i) != expected) {
            FAIL() << "index " << i << ": " << w.At(i).left << "," << w.At(i).right << " instead of "
                   << expected.left << "," << expected.right;
        }
    }
}

struct MixCase {
    const char* label;
    uint32_t seed;
    int64_t trackNegative;  // samples the track holds before the mix
    int64_t trackPositive;
    // Number of Placement entries mixed into the track in one MixPlacements call.
    int placements;
    int64_t spread;         // positions lie in [-spread / 8, spread)
    bool negativeSounds;    // sounds with samples before their index 0
    bool cuts;              // every third placement a re-sounding cut
};
// gtest calls PrintTo to show a parameter, so a failing case is named by its label.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.label; }

class MixPlacementsTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixPlacementsTest, GivesTheSumsOfThePlainLoopInOrder)
{
    const MixCase& c = GetParam();
    std::mt19937_64 random(c.seed);
    std::vector<Wave> sounds;
    // Twelve random sounds up to 39999 samples long. With negativeSounds, every third one also
    // gets up to 2999 samples before index 0.
    for (int s = 0; s < 12; ++s) {
        const int64_t negative = c.negativeSounds && s % 3 == 0 ? static_cast<int64_t>(random() % 3000) : 0;
        sounds.push_back(RandomWave(random, negative, static_cast<int64_t>(random() % 40000)));
    }
    // An empty sound, so placements with nothing to add are drawn too.
    sounds.push_back(Wave());
    Wave track = RandomWave(random, c.trackNegative, c.trackPositive);
    Reference reference = ReferenceOf(track);

    // Placements keep pointers into `sounds`, which is not resized from here on, so the pointers
    // stay valid through MixPlacements.
    std::vector<Wave::Placement> placements;
    for (int p = 0; p < c.placements; ++p) {
        const Wave& sound = sounds[random() % sounds.size()];
        const int64_t position = static_cast<int64_t>(random() % (c.spread * 9 / 8)) - c.spread / 8;
        const bool cut = c.cuts && p % 3 == 2;
        // Starts before, inside and beyond the sound.
        const int64_t start = cut ? static_cast<int64_t>(random() % (sound.GetPositiveLength() + 2)) - 1 : 0;
        placements.push_back(Wave::Placement{position, &sound, start, cut});
        // The model mixes the same placements in the same order, so any difference in growth or in
        // sums shows up in ExpectSame.
        reference.Mix(position, sound, start, cut);
    }
    track.MixPlacements(placements);
    ExpectSame(track, reference);
}

// Example: spread 600000 gives positions from -75000 to 599999, so tracks grow on both sides.
// ShortTrackOneSlice starts from a 10-sample track with positions below 3000. The last argument
// names each instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixPlacementsTest,
    ::testing::Values(MixCase{"IntoAnEmptyTrack", 1, 0, 0, 300, 600000, false, false},
                      MixCase{"WithResoundingCuts", 2, 0, 0, 300, 600000, false, true},
                      MixCase{"AtNegativePositions", 3, 0, 0, 200, 400000, false, true},
                      MixCase{"SoundsWithNegativeHalves", 4, 0, 0, 200, 400000, true, true},
                      MixCase{"OntoATrackWithBothHalves", 5, 70000, 200000, 200, 400000, true, true},
                      MixCase{"ShortTrackOneSlice", 6, 0, 10, 20, 3000, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MixPlacements, OneCallEqualsTheSameMixinAndMixoutCallsInOrder)
{
    std::mt19937_64 random(7);
    const Wave a = RandomWave(random, 0, 90000);
    const Wave b = RandomWave(random, 500, 50000);
    // The second entry subtracts a from its index 39000 at 40000, which is where the copy placed
    // at 1000 has that sample, and the third sounds a anew there. The last three use a start
    // inside b's negative half, b's last sample, and a start past b's end.
    const std::vector<Wave::Placement> placements = {
        {1000, &a, 0, false}, {40000, &a, 39000, true}, {40000, &a, 0, false},
        {-7000, &b, -200, false}, {300000, &b, 49999, true}, {5, &b, 60000, false}};
    // Both waves start empty and get the same placements: one in a single call, the other through
    // one MixinAt or MixoutAt per entry, and its model is the expected result.
    Wave batch;
    batch.MixPlacements(placements);
    Wave oneByOne;
    for (const Wave::Placement& p : placements) {
        p.subtract ? oneByOne.MixoutAt(p.position, *p.sound, p.start) : oneByOne.MixinAt(p.position, *p.sound, p.start);
    }
    ExpectSame(batch, ReferenceOf(oneByOne));
}

// ---- whole-wave scans ----

struct VolumeCase {
    const char* label;
    double ratio;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.label; }

class ChangeVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(ChangeVolumeTest, ScalesEverySampleAsScaleDoes)
{
    std::mt19937_64 random(11);
    // 150000 negative and 400000 positive samples, with the model scaled channel by channel with
    // Scale at the same ratio.
    Wave w = RandomWave(random, 150000, 400000);
    Reference reference = ReferenceOf(w);
    for (Sample& s : reference.samples) {
        s = Sample(Arithmetic::Scale(s.left, GetParam().ratio), Arithmetic::Scale(s.right, GetParam().ratio));
    }
    w.ChangeVolume(GetParam().ratio);
    ExpectSame(w, reference);
}

// At 3.7 the large random values saturate, and at 1e-12 the small ones, below 2^23, truncate to
// zero.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeVolumeTest,
                         ::testing::Values(VolumeCase{"Half", 0.5}, VolumeCase{"Inverted", -1.0},
                                           VolumeCase{"Saturating", 3.7}, VolumeCase{"Tiny", 1e-12}),
                         [](const auto& info) { return std::string(info.param.label); });

// Magnitudes of both channels, largest first.
std::vector<uint64_t> MagnitudesDescending(const Reference& r)
{
    // Two entries per sample, so the list is twice the sample count, which the k in the scan tests
    // is measured against.
    std::vector<uint64_t> all;
    for (const Sample& s : r.samples) {
        all.push_back(Arithmetic::Magnitude(s.left));
        all.push_back(Arithmetic::Magnitude(s.right));
    }
    std::sort(all.begin(), all.end(), std::greater<uint64_t>());
    return all;
}

// Small values with a few loud ones in places that fall into different slices.
Wave QuietWaveWithPeaks(std::mt19937_64& random, int64_t negative, int64_t positive, int peaks)
{
    Wave w;
    w.InsertFrontSilence(negative);
    w.GetPositiveHalf().resize(static_cast<size_t>(positive), Sample());
    for (int64_t i = -negative; i < positive; ++i) {
        // Quiet values from -1000000 to 1000000 on both channels.
        w.At(i) = Sample(static_cast<int64_t>(random() % 2000001) - 1000000,
                         static_cast<int64_t>(random() % 2000001) - 1000000);
    }
    for (int p = 0; p < peaks; ++p) {
        // An index from -negative up to positive - 1. Peaks set only the right channel, so they
        // never replace the INT64_MIN below.
        const int64_t index = static_cast<int64_t>(random() % (negative + positive)) - negative;
        // random() >> 2 is below 2^62, and the signs alternate so that peaks of both signs occur.
        w.At(index).right = static_cast<int64_t>(random() >> 2) * (p % 2 == 0 ? 1 : -1);
    }
    // The first index's left value is always the most negative value, whose magnitude 2^63 is the
    // largest a channel can hold.
    w.At(-negative).left = INT64_MIN;
    return w;
}

TEST(WaveScans, PeakNormalizeUsesTheLargestMagnitudeOfAllSlices)
{
    std::mt19937_64 random(13);
    Wave w = QuietWaveWithPeaks(random, 100000, 500000, 0);
    // Removing that INT64_MIN makes the planted -987654321 the peak, since every other value is at
    // most 1000000 in magnitude.
    w.At(-100000).left = 0;
    w.At(431234).right = -987654321;
    // Taken before PeakNormalize, which rescales w.
    const Reference before = ReferenceOf(w);
    // Full scale, 2147483647, over the largest magnitude.
    EXPECT_EQ(w.PeakNormalize(), 2147483647.0 / 987654321.0);
    EXPECT_EQ(MagnitudesDescending(before)[0], 987654321u);
}

struct OverCase {
    const char* label;
    int64_t negative;
    int64_t positive;
    int peaks;
    double share;
};
void PrintTo(const OverCase& c, std::ostream* os) { *os << c.label; }

class OverNormalizeScanTest : public ::testing::TestWithParam<OverCase> {};

TEST_P(OverNormalizeScanTest, FindsTheKthLargestOfTheSortedList)
{
    const OverCase& c = GetParam();
    std::mt19937_64 random(17);
    const Wave w = QuietWaveWithPeaks(random, c.negative, c.positive, c.peaks);
    const std::vector<uint64_t> sorted = MagnitudesDescending(ReferenceOf(w));
    // Example: 800000 samples give 1600000 values, and share 0.0001 gives k = 160. A share that
    // rounds to nothing still gives k = 1.
    const uint64_t k = std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(sorted.size() * c.share)));
    EXPECT_EQ(w.GetOverNormalizeRatio(c.share), 2147483647.0 / static_cast<double>(sorted[k - 1]));
}

// In KthAmongThePeaks, 400 peaks plus INT64_MIN outnumber k = 160, so the k-th is a peak. In
// KthBelowThePeaks, 41 loud values leave it among the quiet ones. In TheMostNegativeValue, 700000
// values at 1e-7 round up to k = 1, the INT64_MIN.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverNormalizeScanTest,
    ::testing::Values(OverCase{"KthAmongThePeaks", 0, 800000, 400, 0.0001},
                      OverCase{"KthBelowThePeaks", 200000, 600000, 40, 0.0001},
                      OverCase{"LargeShareScansInOnePiece", 1000, 300000, 10, 0.3},
                      OverCase{"TheMostNegativeValue", 50000, 300000, 0, 1e-7}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- trims ----

struct RangeTrimCase {
    const char* label;
    int64_t negative, positive;
    int64_t start, end;
};
void PrintTo(const RangeTrimCase& c, std::ostream* os) { *os << c.label; }

class RangeTrimTest : public ::testing::TestWithParam<RangeTrimCase> {};

TEST_P(RangeTrimTest, KeepsWhatThePlainLoopKeeps)
{
    const RangeTrimCase& c = GetParam();
    std::mt19937_64 random(19);
    Wave w = RandomWave(random, c.negative, c.positive);
    const Reference before = ReferenceOf(w);
    // The sample for max(start, 0) becomes index 0 and the one for min(end, -1) index -1.
    Reference expected;
    // Example: AcrossZero (-65000 to 123456) gives -65000 - (-1) - 1 = -65000, keeping its
    // indices. BeforeTheFirstIndex (-5000 to -10) gives -4991, so its 4991 samples end at -1.
    expected.first = c.start < 0 ? c.start - std::min<int64_t>(c.end, -1) - 1 : 0;
    for (int64_t i = c.start; i <= c.end; ++i) {
        // Indices before the wave's first one, or from its end on, come back as silence.
        const bool inside = i >= before.first && i < before.End();
        expected.samples.push_back(inside ? before.samples[static_cast<size_t>(i - before.first)] : Sample());
    }
    w.Trim(c.start, c.end);
    ExpectSame(w, expected);
}

// In PastTheEnd, indices 300000 to 400000 all come back as silence.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeTrimTest,
    ::testing::Values(RangeTrimCase{"InsideThePositiveHalf", 0, 300000, 1234, 250000},
                      RangeTrimCase{"PositiveRangeOfAWaveWithBothHalves", 5000, 300000, 17, 299999},
                      RangeTrimCase{"PastTheEnd", 0, 300000, 200000, 400000},
                      RangeTrimCase{"AcrossZero", 70000, 300000, -65000, 123456},
                      RangeTrimCase{"BeforeTheFirstIndex", 1000, 2000, -5000, -10},
                      RangeTrimCase{"NegativeOnly", 70000, 10, -60000, -30000}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
