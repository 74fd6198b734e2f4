/*
 * Checks the wave and its sample arithmetic on small hand-built waves whose results can be traced
 * by hand: saturating scaling and truncation, wrapping sums, magnitudes, the 16-bit conversion,
 * indexing of both halves, mixing, normalising, trimming, front silence and fades. MakeWave lays
 * out values from a chosen first index on, with both channels equal, and Lefts reads the left
 * channel back in index order, so most tests compare plain integer lists. Calls that must raise
 * are checked to leave the wave as it was, and grown storage is checked to be silent even where
 * freed memory held sound.
 */
#include "vy_gtest.h"
#include "audio_test_util.h"
#include "core/wave.h"
#include "common/exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using VELKARO::Core::Sample;
using VELKARO::Core::Wave;
namespace Arithmetic = VELKARO::Core::SampleArithmetic;

namespace {

// 2^62: doubled it is exactly 2^63, one past INT64_MAX, while -2^62 doubled is exactly INT64_MIN.
constexpr int64_t Two62 = int64_t(1) << 62;

// A wave from index `first` on, one value per sample on both channels.
Wave MakeWave(int64_t first, const std::vector<int64_t>& values)
{
    Wave w;
    // Negative indices need the front silence first, or At would have no sample there.
    if (first < 0) {
        w.InsertFrontSilence(-first);
    }
    for (size_t j = 0; j < values.size(); ++j) {
        const int64_t index = first + static_cast<int64_t>(j);
        // The positive half grows one index at a time with silence, so a first index above zero
        // leaves silent samples from 0 up to it.
        if (index >= 0) {
            w.GetPositiveHalf().resize(std::max<size_t>(w.GetPositiveLength(), index + 1), Sample());
        }
        // Sample(v) puts v on both channels, as the sum test below shows with Sample(3) +
        // Sample(4, 5) = Sample(7, 8).
        w.At(index) = Sample(values[j]);
    }
    return w;
}

// The left values from the first index to the last.
std::vector<int64_t> Lefts(const Wave& w)
{
    std::vector<int64_t> v;
    for (int64_t i = w.GetFirstIndex(); i < static_cast<int64_t>(w.GetPositiveLength()); ++i) {
        v.push_back(w.At(i).left);
    }
    return v;
}

// ---- the arithmetic ----

struct ScaleCase {
    const char* label;
    int64_t value;
    double factor;
    int64_t expected;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.label; }

class ScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTest, TruncatesTowardZeroAndSaturates)
{
    EXPECT_EQ(Arithmetic::Scale(GetParam().value, GetParam().factor), GetParam().expected);
    // The Sample operator * must scale the left channel the same way; the right value is only
    // filler.
    EXPECT_EQ((Sample(GetParam().value, -1) * GetParam().factor).left, GetParam().expected);
}

// In MaxByMinusOne, INT64_MAX as a double rounds up to 2^63, so the product is exactly -2^63 and
// gives INT64_MIN. In ZeroTimesInfinity, 0 times infinity is NaN, which gives 0 as in NotANumber.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTest,
    ::testing::Values(ScaleCase{"Half", 7, 0.5, 3}, ScaleCase{"NegativeHalf", -7, 0.5, -3},
                      ScaleCase{"Two62ByTwo", Two62, 2.0, INT64_MAX},
                      ScaleCase{"MinusTwo62ByTwo", -Two62, 2.0, INT64_MIN},
                      ScaleCase{"MaxByMinusOne", INT64_MAX, -1.0, INT64_MIN},
                      ScaleCase{"Huge", 1000, 1e300, INT64_MAX}, ScaleCase{"MinusHuge", 1000, -1e300, INT64_MIN},
                      ScaleCase{"Infinity", 1, INFINITY, INT64_MAX},
                      ScaleCase{"ZeroTimesInfinity", 0, INFINITY, 0},
                      ScaleCase{"NotANumber", 5, NAN, 0}, ScaleCase{"Identity", 123456789, 1.0, 123456789}),
    [](const auto& info) { return std::string(info.param.label); });

// The truncation as plainly defined: toward zero, the range's ends beyond it, NaN silent.
int64_t ReferenceTruncate(double value)
{
    // The range checks come before the cast because converting an out-of-range double to int64_t
    // is undefined behaviour. NaN fails both comparisons and is caught next.
    if (value >= 9223372036854775808.0) {
        return INT64_MAX;
    }
    if (value <= -9223372036854775808.0) {
        return INT64_MIN;
    }
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int64_t>(value);
}

TEST(SampleArithmetic, SaturatingTruncateMatchesThePlainDefinition)
{
    // 2^63 is the first double beyond INT64_MAX. nextafter supplies its neighbours on each side,
    // so the largest double that still fits and the first one past it are both checked, at both
    // signs.
    const double two63 = 9223372036854775808.0;
    std::vector<double> values{0.0,
                               -0.0,
                               0.99,
                               -0.99,
                               2.5,
                               -2.5,
                               two63,
                               -two63,
                               std::nextafter(two63, 0.0),
                               std::nextafter(-two63, 0.0),
                               std::nextafter(two63, INFINITY),
                               std::nextafter(-two63, -INFINITY),
                               1e300,
                               -1e300,
                               INFINITY,
                               -INFINITY,
                               NAN,
                               -NAN,
                               4.9e-324,
                               -4.9e-324,
                               2147483647.9,
                               -2147483648.9};
    // Every exponent and sign, from random bit patterns.
    std::mt19937_64 random(20);
    for (int i = 0; i < 200000; ++i) {
        const uint64_t bits = random();
        double value;
        // memcpy reinterprets the random bits as a double without breaking aliasing rules, so
        // infinities, NaNs and subnormals turn up too.
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    for (double value : values) {
        // ASSERT stops at the first mismatch and prints the value that caused it.
        ASSERT_EQ(Arithmetic::SaturatingTruncate(value), ReferenceTruncate(value)) << value;
    }
}

TEST(SampleArithmetic, SumsWrapAroundLikeTwosComplement)
{
    // INT64_MAX + 1 wraps to INT64_MIN and INT64_MIN - 1 wraps to INT64_MAX; subtracting the same
    // sample undoes both.
    Sample s(INT64_MAX, INT64_MIN);
    s += Sample(1, -1);
    EXPECT_EQ(s, Sample(INT64_MIN, INT64_MAX));
    s -= Sample(1, -1);
    EXPECT_EQ(s, Sample(INT64_MAX, INT64_MIN));
    EXPECT_EQ(Sample(3) + Sample(4, 5), Sample(7, 8));
    EXPECT_EQ(Sample(3) - Sample(4, 5), Sample(-1, -2));
}

TEST(SampleArithmetic, MagnitudeOfTheMostNegativeValue)
{
    // 2^63 is one past INT64_MAX, so the magnitude is compared as an unsigned 64-bit value.
    EXPECT_EQ(Arithmetic::Magnitude(INT64_MIN), uint64_t(1) << 63);
    EXPECT_EQ(Arithmetic::Magnitude(-5), 5u);
}

struct SixteenBitCase {
    int64_t value;
    int16_t expected;
};
void PrintTo(const SixteenBitCase& c, std::ostream* os) { *os << c.value; }

class SixteenBitTest : public ::testing::TestWithParam<SixteenBitCase> {};

TEST_P(SixteenBitTest, ClampsThenTakesTheHighHalf)
{
    EXPECT_EQ(Arithmetic::ToInt16(GetParam().value), GetParam().expected);
}

// The cases show the 32-bit range clamped first (3000000000 gives 32767), then the top 16 bits
// taken rounding down: 65535 gives 0, -1 gives -1 and -65537 gives -2.
INSTANTIATE_TEST_SUITE_P(Cases, SixteenBitTest,
                         ::testing::Values(SixteenBitCase{2147483647, 32767}, SixteenBitCase{-2147483648LL, -32768},
                                           SixteenBitCase{65535, 0}, SixteenBitCase{65536, 1},
                                           SixteenBitCase{-1, -1}, SixteenBitCase{-65536, -1},
                                           SixteenBitCase{-65537, -2}, SixteenBitCase{3000000000LL, 32767},
                                           SixteenBitCase{-3000000000LL, -32768}, SixteenBitCase{INT64_MIN, -32768},
                                           SixteenBitCase{INT64_MAX, 32767}));

// ---- indices ----

TEST(Wave, NegativeIndicesAddressTheNegativeHalf)
{
    // Values 1 to 4 sit at indices -2 to 1, two in each half, with the negative half stored from
    // index -1 outward.
    Wave w = MakeWave(-2, {1, 2, 3, 4});
    EXPECT_EQ(w.GetNegativeLength(), 2u);
    EXPECT_EQ(w.GetPositiveLength(), 2u);
    EXPECT_EQ(w.GetLength(), 4u);
    EXPECT_EQ(w.GetFirstIndex(), -2);
    EXPECT_EQ(w.GetNegativeHalf()[0].left, 2); // index -1
    EXPECT_EQ(w.GetNegativeHalf()[1].left, 1); // index -2
    EXPECT_TRUE(w.IsValidIndex(-2));
    EXPECT_TRUE(w.IsValidIndex(1));
    EXPECT_FALSE(w.IsValidIndex(-3));
    EXPECT_FALSE(w.IsValidIndex(2));
    // The int64 extremes lie outside any wave and must be rejected.
    EXPECT_FALSE(w.IsValidIndex(INT64_MIN));
    EXPECT_FALSE(w.IsValidIndex(INT64_MAX));
    // After Clear, not even 0 or -1 is valid.
    w.Clear();
    EXPECT_EQ(w.GetLength(), 0u);
    EXPECT_FALSE(w.IsValidIndex(0));
    EXPECT_FALSE(w.IsValidIndex(-1));
}

TEST(Wave, ChangeVolumeScalesBothHalvesAndSaturates)
{
    // Index -1 holds 2^62 on both channels, which doubles past INT64_MAX and saturates; -10 and 3
    // double exactly.
    Wave w = MakeWave(-1, {Two62, -10, 3});
    w.At(0).right = 11;
    w.ChangeVolume(2.0);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{INT64_MAX, -20, 6}));
    EXPECT_EQ(w.At(0).right, 22);
}

// ---- mixing ----

TEST(Wave, MixinAtGrowsThePositiveHalf)
{
    Wave b = MakeWave(0, {1, 2, 3, 4});
    Wave w;
    // Position 10 on an empty wave gives ten silent samples and then b's four, a positive length
    // of 14.
    w.MixinAt(10, b, 0);
    EXPECT_EQ(w.GetPositiveLength(), 14u);
    EXPECT_EQ(w.GetNegativeLength(), 0u);
    std::vector<int64_t> expected(10, 0);
    expected.insert(expected.end(), {1, 2, 3, 4});
    EXPECT_EQ(Lefts(w), expected);
}

TEST(Wave, MixinAtANegativePositionGrowsBothHalves)
{
    Wave b = MakeWave(0, {1, 2, 3, 4});
    Wave w;
    // b's index 0 lands at -3, so the front grows by three and b's last sample takes the one
    // positive index.
    w.MixinAt(-3, b, 0);
    EXPECT_EQ(w.GetNegativeLength(), 3u);
    EXPECT_EQ(w.GetPositiveLength(), 1u);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(w.At(-3).left, 1);
}

TEST(Wave, MixoutCancelsTheRestOfASoundWithoutGrowing)
{
    Wave b = MakeWave(0, {5, 6, 7, 8, 9});
    Wave w;
    // b occupies 2 to 6. The mixout at 5 from b's index 3 subtracts 8 and 9 from indices 5 and 6,
    // and its end, 5 - 3 + 5 = 7, needs no growth.
    w.MixinAt(2, b, 0);
    w.MixoutAt(2 + 3, b, 3);
    EXPECT_EQ(w.GetPositiveLength(), 7u);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{0, 0, 5, 6, 7, 0, 0}));
}

TEST(Wave, MixinAtWithAStartInsideTheOtherWave)
{
    // The other's sample at index start lands at index position.
    Wave b = MakeWave(-2, {10, 20, 30, 40, 50});
    struct Case {
        int64_t position, start;
        int64_t first;
        std::vector<int64_t> expected;
    };
    // b holds 10 to 50 at indices -2 to 2. Position 0 with start -4 puts b's index -4 at 0, so 10
    // lands at 2 after two silent samples. Position -4 with start 0 puts 30 to 50 at -4 to -2 and
    // leaves -1 silent.
    for (const Case& c : {Case{0, 1, 0, {40, 50}}, Case{0, -1, 0, {20, 30, 40, 50}}, Case{5, -2, 0, {0, 0, 0, 0, 0, 10, 20, 30, 40, 50}},
                          Case{0, -4, 0, {0, 0, 10, 20, 30, 40, 50}}, Case{-1, -2, -1, {10, 20, 30, 40, 50}},
                          Case{-4, 0, -4, {30, 40, 50, 0}}}) {
        Wave w;
        w.MixinAt(c.position, b, c.start);
        EXPECT_EQ(w.GetFirstIndex(), c.first) << c.position << "," << c.start;
        EXPECT_EQ(Lefts(w), c.expected) << c.position << "," << c.start;
    }
}

TEST(Wave, MixinAtWithAStartAtOrBeyondTheEndDoesNothing)
{
    Wave b = MakeWave(0, {1, 2});
    Wave w;
    // Start 2 equals b's length and INT64_MAX lies far past it; neither adds samples nor grows the
    // wave.
    w.MixinAt(5, b, 2);
    w.MixinAt(5, b, INT64_MAX);
    EXPECT_EQ(w.GetLength(), 0u);
}

TEST(Wave, MixingWrapsAroundInsteadOfOverflowing)
{
    Wave a = MakeWave(0, {INT64_MAX, INT64_MIN});
    Wave b = MakeWave(0, {1, 1});
    a.MixinAt(0, b, 0);
    EXPECT_EQ(Lefts(a), (std::vector<int64_t>{INT64_MIN, INT64_MIN + 1}));
    a.MixoutAt(0, b, 0);
    // Mixing out at 1 takes index 1 from INT64_MIN to INT64_MAX, and the new index 2 goes from
    // silence to -1.
    a.MixoutAt(1, b, 0);
    EXPECT_EQ(Lefts(a), (std::vector<int64_t>{INT64_MAX, INT64_MAX, -1}));
}

TEST(Wave, MixingAWaveIntoItselfUsesItsSamplesBeforeTheCall)
{
    Wave w = MakeWave(0, {1, 2, 3});
    // Reading w while writing it would give 2 + 1 = 3 at index 1 and then 3 + 3 = 6 at index 2.
    // The expected 5 is 3 + 2, from the sample as it was before the call.
    w.MixinAt(1, w, 0);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{1, 3, 5, 3}));
}

TEST(Wave, MixingBeyondThe32BitLengthIsAnAllocationFailure)
{
    Wave b = MakeWave(0, {1});
    Wave w;
    // Both positions need a length beyond what a wave can hold, so MixinAt throws std::bad_alloc
    // and the wave stays empty.
    EXPECT_THROW(w.MixinAt(INT64_MAX, b, 0), std::bad_alloc);
    EXPECT_THROW(w.MixinAt(INT64_MIN, b, 0), std::bad_alloc);
    EXPECT_EQ(w.GetLength(), 0u);
}


// Storage grown one sample at a time from a few bytes to tens of megabytes, copied and
// shrunk: large blocks are mapped apart from the heap and must hold the same.
TEST(Wave, StorageOfEverySizeHoldsItsSamples)
{
    // 3 x 2^20 samples, grown by push_back through many reallocations.
    constexpr size_t Count = size_t{3} << 20;
    VELKARO::Core::SampleVector samples;
    for (size_t i = 0; i < Count; ++i) {
        samples.push_back(Sample(static_cast<int64_t>(i), -static_cast<int64_t>(i)));
    }
    // The copy and the shrink move samples into new storage of large and small size, and the copy
    // is checked against the values it was built with.
    VELKARO::Core::SampleVector copy = samples;
    samples.resize(1000);
    samples.shrink_to_fit();
    ASSERT_EQ(copy.size(), Count);
    size_t wrong = 0;
    for (size_t i = 0; i < Count; ++i) {
        wrong += copy[i] != Sample(static_cast<int64_t>(i), -static_cast<int64_t>(i));
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(samples.back(), Sample(999, -999));

    // As a wave: a large mix into a track that grows on both sides.
    Wave sound;
    sound.GetPositiveHalf() = copy;
    Wave track;
    // Mixed twice at -5, so each sample holds twice the sound's value and the track runs from -5
    // to Count - 6.
    track.MixinAt(-5, sound, 0);
    track.MixinAt(-5, sound, 0);
    EXPECT_EQ(track.GetNegativeLength(), 5u);
    EXPECT_EQ(track.GetPositiveLength(), Count - 5);
    const int64_t last = static_cast<int64_t>(Count) - 1;
    // The sound's sample 0 is (0, 0), so twice it is still silence; index -4 holds sample 1
    // doubled.
    EXPECT_EQ(track.At(-5), Sample());
    EXPECT_EQ(track.At(-4), Sample(2, -2));
    EXPECT_EQ(track.At(last - 5), Sample(2 * last, -2 * last));
}
// ---- normalisation ----

TEST(Wave, NormalisingSilenceReturnsOneAndChangesNothing)
{
    // Each wave is copied into w, so an empty wave and four silent samples around zero are each
    // tested fresh.
    for (Wave w : {Wave(), MakeWave(-2, {0, 0, 0, 0})}) {
        const uint32_t length = w.GetLength();
        EXPECT_EQ(w.PeakNormalize(), 1.0);
        EXPECT_EQ(w.AverageNormalize(), 1.0);
        EXPECT_EQ(w.GetOverNormalizeRatio(0.0001), 1.0);
        EXPECT_EQ(w.OverNormalize(0.0001), 1.0);
        EXPECT_EQ(w.GetLength(), length);
        EXPECT_EQ(Lefts(w), std::vector<int64_t>(length, 0));
    }
}

TEST(Wave, PeakNormalizeTakesTheLargestMagnitudeOfBothChannels)
{
    // Index -1 holds 1000 and index 0 holds 2000 on both channels. The -4000 set next is the
    // largest magnitude, although it sits on the right channel in the negative half.
    Wave w = MakeWave(-1, {1000, 2000});
    w.At(-1).right = -4000;
    const double ratio = w.PeakNormalize();
    EXPECT_DOUBLE_EQ(ratio, 2147483647.0 / 4000.0);
    EXPECT_EQ(w.At(-1).right, Arithmetic::Scale(-4000, 2147483647.0 / 4000.0));
    EXPECT_EQ(w.At(0).left, Arithmetic::Scale(2000, 2147483647.0 / 4000.0));
}

TEST(Wave, PeakNormalizeOfTheMostNegativeValue)
{
    Wave w = MakeWave(0, {INT64_MIN, 5});
    // Magnitude 2^63 gives a ratio of 2147483647 over 2^63, which scales INT64_MIN exactly to
    // -2147483647.
    EXPECT_DOUBLE_EQ(w.PeakNormalize(), 2147483647.0 / 9223372036854775808.0);
    EXPECT_EQ(w.At(0).left, -2147483647);
}

TEST(Wave, AverageNormalizeAimsAtATenthOfFullScale)
{
    Wave w = MakeWave(-1, {100, -300});
    w.At(0).right = 0;
    // |100| + |100| + |-300| + |0| = 500 over 4 values.
    const double ratio = w.AverageNormalize();
    // 214748364.7 is a tenth of 2147483647, divided by the mean magnitude 125.
    EXPECT_EQ(ratio, 214748364.7 / (500.0 / 4.0));
    EXPECT_EQ(w.At(-1).left, Arithmetic::Scale(100, ratio));
    EXPECT_EQ(w.At(0).left, Arithmetic::Scale(-300, ratio));
}

TEST(Wave, OverNormalizeOfAMillionSamplesUsesThe200thLargest)
{
    Wave w;
    auto& half = w.GetPositiveHalf();
    for (int64_t i = 0; i < 1000000; ++i) {
        // Left values alternate in sign (0, 1, -2, 3 and so on), and the right channel is zero
        // throughout.
        half.push_back(Sample(i % 2 ? i : -i, 0));
    }
    // 2000000 values at share 0.0001 give k = 200. The magnitudes from the top are 999999, 999998
    // and so on, so the 200th is 999800.
    EXPECT_EQ(w.GetOverNormalizeRatio(0.0001), 2147483647.0 / 999800.0);
    EXPECT_EQ(w.At(999999).left, 999999); // only asked
    EXPECT_EQ(w.OverNormalize(0.0001), 2147483647.0 / 999800.0);
    // Index 999800 is even and holds -999800, the value the ratio is built on.
    EXPECT_EQ(w.At(999800).left, Arithmetic::Scale(-999800, 2147483647.0 / 999800.0));
}

// The descending list that the ratio is defined by, written the slow way.
double NaiveOverRatio(const Wave& w, double share)
{
    const uint32_t n = w.GetLength();
    if (n == 0) {
        return 1.0;
    }
    // Two values per sample. The cast through int64_t lets a negative count wrap to a huge
    // unsigned one.
    uint32_t k = static_cast<uint32_t>(static_cast<int64_t>(std::ceil(2.0 * n * share)));
    k = k == 0 ? 1 : k;
    // Starts as k zeros and holds the k largest magnitudes in descending order. A magnitude above
    // the last entry goes in before the first entry not above it, and the tail is dropped.
    std::vector<uint64_t> list(k, 0);
    for (int64_t i = w.GetFirstIndex(); i < static_cast<int64_t>(w.GetPositiveLength()); ++i) {
        for (int64_t v : {w.At(i).left, w.At(i).right}) {
            const uint64_t m = Arithmetic::Magnitude(v);
            if (m > list.back()) {
                list.insert(std::find_if(list.begin(), list.end(), [m](uint64_t x) { return !(x > m); }), m);
                list.pop_back();
            }
        }
    }
    // A zero at the end means fewer than k nonzero values, which gives 1.0. Example: values 5, 5,
    // 6, 6 with k = 4 leave the list 6, 6, 5, 5, which ends on 5.
    return list.back() == 0 ? 1.0 : 2147483647.0 / static_cast<double>(list.back());
}

TEST(Wave, OverNormalizeRatioMatchesTheDescendingList)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 20; ++round) {
        // A random run of up to 49 silent negative samples before the positive half filled below.
        Wave w = MakeWave(-static_cast<int64_t>(random() % 50), {});
        const size_t n = 1 + random() % 400;
        for (size_t i = 0; i < n; ++i) {
            // Few distinct values, so that ties and zeros are common.
            w.GetPositiveHalf().push_back(
                Sample(static_cast<int64_t>(random() % 9) - 4, (INT64_MAX / 4) * static_cast<int64_t>(random() % 5)));
        }
        // Share 0.0 gives k = 0, counted as 1, and 1.5 gives a k larger than the number of values.
        for (double share : {0.0, 0.0001, 0.01, 0.1, 0.5, 0.9, 1.0, 1.5}) {
            EXPECT_EQ(w.GetOverNormalizeRatio(share), NaiveOverRatio(w, share)) << round << " " << share;
        }
    }
}

TEST(Wave, OverNormalizeWithAShareBeyondTheWaveReturnsOne)
{
    Wave w = MakeWave(0, {5, 6});
    EXPECT_EQ(w.GetOverNormalizeRatio(2.0), 1.0);    // k = 8 of 4 values
    EXPECT_EQ(w.GetOverNormalizeRatio(-0.25), 1.0);  // k wraps to a huge count
    // Share 1.0 gives k = 4, and the values 6, 6, 5, 5 put 5 fourth.
    EXPECT_EQ(w.GetOverNormalizeRatio(1.0), 2147483647.0 / 5.0);
    EXPECT_EQ(w.GetOverNormalizeRatio(NAN), 2147483647.0 / 6.0); // k = 0 counts as 1
}

// ---- trimming and front silence ----

struct TrimCase {
    const char* label;
    int64_t first;
    std::vector<int64_t> values;
    int64_t start, end;
    int64_t expectedFirst;
    std::vector<int64_t> expected;
};
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.label; }

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, KeepsTheRange)
{
    const TrimCase& c = GetParam();
    // Trim keeps indices start to end, and silence fills any of them the wave lacked.
    Wave w = MakeWave(c.first, c.values);
    w.Trim(c.start, c.end);
    EXPECT_EQ(w.GetFirstIndex(), c.expectedFirst);
    EXPECT_EQ(Lefts(w), c.expected);
}

std::vector<int64_t> Ramp(int64_t count)
{
    std::vector<int64_t> v(count);
    for (int64_t i = 0; i < count; ++i) {
        v[i] = i;
    }
    return v;
}

// A range from 5 to 9 moves down to begin at 0, one from -5 to -3 moves up to end at -1, and one
// across zero keeps its indices. Ranges beyond the end come back silent.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{"EmptyToTenSilent", 0, {}, 0, 9, 0, std::vector<int64_t>(10, 0)},
                      TrimCase{"AroundZeroKeepsIndices", -1, {7, 8}, -2, 2, -2, {0, 7, 8, 0, 0}},
                      TrimCase{"AboveZeroMovesToZero", 0, Ramp(100), 5, 9, 0, {5, 6, 7, 8, 9}},
                      TrimCase{"BelowZeroMovesToMinusOne", -5, {1, 2, 3, 4, 5, 6}, -5, -3, -3, {1, 2, 3}},
                      TrimCase{"OneSample", 0, {1, 2, 3}, 1, 1, 0, {2}},
                      TrimCase{"ZeroOnly", -1, {1, 2}, 0, 0, 0, {2}},
                      TrimCase{"MinusOneOnly", -1, {1, 2}, -1, -1, -1, {1}},
                      TrimCase{"BeyondTheEnd", 0, {1, 2}, 5, 6, 0, {0, 0}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Wave, TrimWithTheEndBeforeTheStartRaisesAndKeepsTheWave)
{
    Wave w = MakeWave(-1, {1, 2, 3});
    try {
        w.Trim(2, 1);
        // Reached only if Trim returned without raising.
        FAIL();
    } catch (const VELKARO::InternalException& e) {
        // The exception reports the source file it was raised in.
        EXPECT_STREQ(e.GetFileName(), "core\\wave");
    }
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{1, 2, 3}));
}

struct FrontSilenceCase {
    const char* label;
    int64_t first;
    std::vector<int64_t> values;
    int64_t expectedFirst;
    std::vector<int64_t> expected;
};
void PrintTo(const FrontSilenceCase& c, std::ostream* os) { *os << c.label; }

class FrontSilenceTest : public ::testing::TestWithParam<FrontSilenceCase> {};

TEST_P(FrontSilenceTest, DropsLeadingSilence)
{
    const FrontSilenceCase& c = GetParam();
    Wave w = MakeWave(c.first, c.values);
    w.TrimFrontSilence();
    EXPECT_EQ(w.GetFirstIndex(), c.expectedFirst);
    EXPECT_EQ(Lefts(w), c.expected);
}

// A first sound at a positive index moves to 0, and one at a negative index keeps its index. Where
// nothing sounds, or only the last sample does, the wave is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrontSilenceTest,
    ::testing::Values(FrontSilenceCase{"Empty", 0, {}, 0, {}},
                      FrontSilenceCase{"AllSilentKeepsItsLength", -2, {0, 0, 0, 0}, -2, {0, 0, 0, 0}},
                      FrontSilenceCase{"OnlyTheLastSounds", -1, {0, 0, 0, 9}, -1, {0, 0, 0, 9}},
                      FrontSilenceCase{"PositiveSoundMovesToZero", -2, {0, 0, 0, 0, 5, 0, 6}, 0, {5, 0, 6}},
                      FrontSilenceCase{"NegativeSoundKeepsItsIndex", -4, {0, 0, 3, 0, 4, 0}, -2, {3, 0, 4, 0}},
                      FrontSilenceCase{"NegativeOnly", -4, {0, 2, 0, 3}, -3, {2, 0, 3}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Wave, TrimFrontSilenceSeesTheRightChannel)
{
    Wave w = MakeWave(0, {0, 0, 0, 4});
    // The left channel is silent up to index 3, but the right 1 at index 1 counts as sound, so
    // only index 0 is dropped and three samples remain.
    w.At(1).right = 1;
    w.TrimFrontSilence();
    EXPECT_EQ(w.GetLength(), 3u);
    EXPECT_EQ(w.At(0).right, 1);
}

TEST(Wave, InsertFrontSilenceKeepsEveryIndex)
{
    Wave w = MakeWave(-1, {1, 2});
    // Three silent samples go in front, moving the first index from -1 to -4 while 1 and 2 stay at
    // -1 and 0.
    w.InsertFrontSilence(3);
    EXPECT_EQ(w.GetFirstIndex(), -4);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{0, 0, 0, 1, 2}));
    w.InsertFrontSilence(0);
    // Zero and negative counts add nothing.
    w.InsertFrontSilence(-2);
    EXPECT_EQ(w.GetFirstIndex(), -4);
    EXPECT_EQ(w.GetLength(), 5u);
}

// Memory that held sound before: the next blocks of about that size come from it. A wave's
// samples grow without being set, so every growth that means silence must write it.
void LeaveSoundInFreedMemory(size_t samples)
{
    std::vector<std::vector<Sample>> blocks;
    // Sizes from half to twice `samples`, a quarter apart: for 4000 that is seven blocks of 2000
    // to 8000 samples, each filled with a sounding sample and freed on return.
    for (size_t size = samples / 2; size <= samples * 2; size += samples / 4) {
        blocks.emplace_back(size, Sample(0x5A5A5A5A, -0x5A5A5A5A));
    }
}

struct SilentGrowthCase {
    const char* label;
    std::function<void(Wave&, int64_t)> grow;
    int64_t first; // the indices that must be silent
    int64_t last;
};
void PrintTo(const SilentGrowthCase& c, std::ostream* os) { *os << c.label; }

class SilentGrowthTest : public ::testing::TestWithParam<SilentGrowthCase> {};

TEST_P(SilentGrowthTest, GivesSilenceInMemoryThatHeldSound)
{
    // Small and large growths: the heap's own blocks and the ones split over the threads.
    for (int64_t scale : {1, 100}) {
        const SilentGrowthCase& c = GetParam();
        Wave sound;
        // Ten sounding samples at 0 to 9, copied into w, so each growth extends an existing wave.
        sound.GetPositiveHalf().assign(10, Sample(7, -7));
        Wave w = sound;
        LeaveSoundInFreedMemory(static_cast<size_t>(4000 * scale));
        c.grow(w, scale);
        // The range scales with the growth: at scale 100, InsertFrontSilence adds 400000 samples
        // and -400000 to -1 are checked.
        for (int64_t i = c.first * scale; i <= c.last * scale; ++i) {
            ASSERT_TRUE(w.IsValidIndex(i)) << c.label << " " << i;
            ASSERT_EQ(w.At(i), Sample()) << c.label << " at " << i << ", scale " << scale;
        }
    }
}

// MixinFarBack puts its 10 samples at -4000k, so the checked range starts at -3990k to stay clear
// of them. The two Trim cases make the same trim and check each of its sides.
INSTANTIATE_TEST_SUITE_P(
    Cases, SilentGrowthTest,
    ::testing::Values(
        SilentGrowthCase{"InsertFrontSilence", [](Wave& w, int64_t k) { w.InsertFrontSilence(4000 * k); }, -4000, -1},
        SilentGrowthCase{"MixinFarOn",
                         [](Wave& w, int64_t k) {
                             Wave other;
                             other.GetPositiveHalf().assign(10, Sample(1));
                             w.MixinAt(4000 * k, other, 0);
                         },
                         10, 3999},
        SilentGrowthCase{"MixinFarBack",
                         [](Wave& w, int64_t k) {
                             Wave other;
                             other.GetPositiveHalf().assign(10, Sample(1));
                             w.MixinAt(-4000 * k, other, 0);
                         },
                         -3990, -1},
        SilentGrowthCase{"TrimBeforeTheStart", [](Wave& w, int64_t k) { w.Trim(-4000 * k, 4000 * k); }, -4000, -1},
        SilentGrowthCase{"TrimPastTheEnd", [](Wave& w, int64_t k) { w.Trim(-4000 * k, 4000 * k); }, 10, 4000}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Wave, InsertFrontSilenceBySecondTruncatesTheProduct)
{
    struct Case {
        double seconds;
        uint32_t expected;
    };
    // 0.7 x 44100 is 30869.999999999996 in double.
    for (const Case& c : {Case{0.7, 30869}, Case{1.0, 44100}, Case{0.0, 0}, Case{-1.0, 0}, Case{1e-9, 0}}) {
        Wave w;
        w.InsertFrontSilenceBySecond(c.seconds);
        // All the added silence goes in front, and the positive half stays empty.
        EXPECT_EQ(w.GetNegativeLength(), c.expected) << c.seconds;
        EXPECT_EQ(w.GetPositiveLength(), 0u);
    }
}

// ---- fades ----

TEST(Wave, FadeInRampsFromTheStartGainToOne)
{
    Wave w = MakeWave(0, std::vector<int64_t>(200, 1000));
    // The gain ramps from 0.0 at index 0 to 1.0 at index 100: 1000 is halved at index 50 and
    // quartered at 25, on the right channel too, and nothing past 100 changes.
    w.FadeIn(0, 100, 0.0);
    EXPECT_EQ(w.At(0).left, 0);
    EXPECT_EQ(w.At(50).left, 500);
    EXPECT_EQ(w.At(100).left, 1000);
    EXPECT_EQ(w.At(150).left, 1000);
    EXPECT_EQ(w.At(25).right, 250);
}

TEST(Wave, FadeOutRampsFromOneToTheEndGain)
{
    Wave w = MakeWave(-10, std::vector<int64_t>(30, 1000));
    // The gain runs from 1.0 at -10 to 0.5 at 10. Index 0, halfway, gets 0.75, and index 11 lies
    // past the fade.
    w.FadeOut(-10, 10, 0.5);
    EXPECT_EQ(w.At(-10).left, 1000);
    EXPECT_EQ(w.At(0).left, 750);
    EXPECT_EQ(w.At(10).left, 500);
    EXPECT_EQ(w.At(11).left, 1000);
}

TEST(Wave, FadesSkipIndicesOutsideTheWave)
{
    Wave w = MakeWave(0, std::vector<int64_t>(10, 1000));
    // The ramp spans 200 steps from -100. Index 0 is 100 steps in, at gain 0.5, and only indices
    // inside the wave are scaled, with no growth.
    w.FadeIn(-100, 100, 0.0);
    EXPECT_EQ(w.GetLength(), 10u);
    EXPECT_EQ(w.GetFirstIndex(), 0);
    EXPECT_EQ(w.At(0).left, 500);
    EXPECT_EQ(w.At(9).left, Arithmetic::Scale(1000, 0.0 + 109.0 * 1.0 / 200.0));
    // A fade over the whole int64 range leaves the length as it is.
    w.FadeOut(INT64_MIN, INT64_MAX, 0.0);
    EXPECT_EQ(w.GetLength(), 10u);
}

TEST(Wave, AFadeOverOneIndexJumpsToItsTarget)
{
    Wave w = MakeWave(0, {1000, 1000});
    // A one-index fade-in uses its end gain, 1.0, so 1000 stays. A one-index fade-out uses its end
    // gain, 0.25.
    w.FadeIn(0, 0, 0.25);
    w.FadeOut(1, 1, 0.25);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{1000, 250}));
}

TEST(Wave, FadesWithTheLastBeforeTheStartRaise)
{
    Wave w = MakeWave(0, {1000, 1000});
    // Both fades raise when last comes before start, and the samples stay as they were.
    EXPECT_THROW(w.FadeIn(1, 0, 0.0), VELKARO::InternalException);
    EXPECT_THROW(w.FadeOut(1, 0, 0.0), VELKARO::InternalException);
    EXPECT_EQ(Lefts(w), (std::vector<int64_t>{1000, 1000}));
}

} // namespace
