/*
 * Tests resampling to 44100 Hz and the WAV readers that feed it. Readers from MakeChannelReader or
 * MakeWavChannelReader yield stereo Samples. WaveMaker::Resample passes 44100 Hz through
 * unfiltered, fills in midpoints (plus quarter points at 11025 Hz) for 22050 and 11025 Hz, and
 * interpolates linearly at other rates, then applies a LowPassFilter at half the source rate. Each
 * path is compared with a plain frame-by-frame reference written here, on long inputs, saturation
 * at the int64 ends, failures partway through and the frame count of each rate.
 */
#include "vy_gtest.h"
#include "audio_test_util.h"
#include "core/wave_maker.h"
#include "common/exception.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <vector>

using namespace VELKARO::Core;
using namespace AudioTest;
namespace Arithmetic = VELKARO::Core::SampleArithmetic;

namespace {

// Flattens frames into left, right, left, ... so that a two-channel reader rebuilds them before
// resampling.
SampleVector ResampleStereo(const SampleVector& frames, uint32_t rate)
{
    std::vector<int64_t> values;
    for (const Sample& s : frames) {
        values.push_back(s.left);
        values.push_back(s.right);
    }
    SampleVector out;
    WaveMaker::Resample(out, WaveMaker::MakeChannelReader(2, std::make_shared<ListHolder>(values)), rate);
    return out;
}

// Each value becomes one mono frame; the reader copies it to both channels.
SampleVector ResampleMono(const std::vector<int64_t>& values, uint32_t rate)
{
    SampleVector out;
    WaveMaker::Resample(out, WaveMaker::MakeChannelReader(1, std::make_shared<ListHolder>(values)), rate);
    return out;
}

// Runs a fresh filter with cut-off rate / 2 over the frames in order; every expected value except
// the 44100 Hz pass-through goes through this step.
SampleVector Filtered(uint32_t rate, const SampleVector& frames)
{
    LowPassFilter filter(rate / 2);
    SampleVector out;
    for (const Sample& s : frames) {
        out.push_back(filter.Apply(s));
    }
    return out;
}

// Puts each value in both channels, as a mono reader does.
SampleVector Mono(const std::vector<int64_t>& values)
{
    SampleVector frames;
    for (int64_t v : values) {
        frames.push_back(Sample(v));
    }
    return frames;
}

// ---- the filter, against values computed apart from this code ----

struct FilterCase {
    const char* label;
    uint32_t cutOff;
    std::vector<int64_t> input;
    std::vector<int64_t> expected;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.label; }

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

// The right channel gets the negated input, and its output is negated back. Both channels must
// then match the same numbers, so they are filtered alike and rounding is symmetric around zero.
TEST_P(FilterTest, GivesTheDesignedResponse)
{
    LowPassFilter filter(GetParam().cutOff);
    std::vector<int64_t> left, right;
    for (int64_t x : GetParam().input) {
        const Sample y = filter.Apply(Sample(x, -x));
        left.push_back(y.left);
        right.push_back(y.right);
    }
    EXPECT_EQ(left, GetParam().expected);
    for (int64_t& v : right) {
        v = -v;
    }
    EXPECT_EQ(right, GetParam().expected);
}

// The Ramp11025 outputs reappear in the 22050 Hz test, whose midpoint-filled input is this same
// ramp filtered at 11025 Hz.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterTest,
    ::testing::Values(
        FilterCase{"Ramp11025", 11025, {65536000, 98304000, 131072000, 163840000}, {18610487, 71702003, 127863179, 158952230}},
        FilterCase{"Step5512", 5512, std::vector<int64_t>(6, 1 << 30),
                   {115623599, 483473003, 962906824, 1304142067, 1413795494, 1334450240}},
        FilterCase{"Alternating24000", 24000, {1 << 30, -(1 << 30), 12345, 0, 0},
                   {611580244, 153231619, -1049855535, 94208998, 484633197}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(LowPassFilter, PassesAConstantUnchangedInTheEnd)
{
    // After 2000 frames the state has settled, and a constant comes out within one unit, so the
    // filter passes zero frequency at unit gain.
    LowPassFilter filter(11025);
    Sample y;
    for (int i = 0; i < 2000; ++i) {
        y = filter.Apply(Sample(1000000, -7));
    }
    EXPECT_NEAR(static_cast<double>(y.left), 1000000.0, 1.0);
    EXPECT_NEAR(static_cast<double>(y.right), -7.0, 1.0);
}

struct BlockFilterCase {
    const char* label;
    uint32_t cutOff;
    int64_t scale;
    bool saturates;
};
void PrintTo(const BlockFilterCase& c, std::ostream* os) { *os << c.label; }

class BlockFilterTest : public ::testing::TestWithParam<BlockFilterCase> {};

TEST_P(BlockFilterTest, GivesTheFramesOfOneApplyAfterAnother)
{
    // Random values at the scale, blocks of uneven sizes so that the state runs across them;
    // at the largest scale the filter's overshoot saturates.
    std::mt19937_64 random(GetParam().cutOff);
    SampleVector input(20000, Sample());
    for (Sample& s : input) {
        const int64_t left = static_cast<int64_t>(random() % 2001) - 1000;
        const int64_t right = static_cast<int64_t>(random() % 3) - 1;
        s = Sample(left * GetParam().scale, right * (GetParam().scale / 1000) * 999);
    }
    // A step to the ends of the range: the overshoot passes them.
    std::fill(input.begin() + 5000, input.begin() + 6000, Sample(INT64_MAX, INT64_MIN));
    // The reference applies the filter one frame at a time; ApplyBlock on the same input must
    // match it exactly, with state carried from block to block.
    LowPassFilter reference(GetParam().cutOff);
    SampleVector expected;
    for (const Sample& s : input) {
        expected.push_back(reference.Apply(s));
    }
    LowPassFilter filter(GetParam().cutOff);
    SampleVector out(input.size(), Sample());
    size_t done = 0;
    // The zero-length block must leave the state untouched; the blocks total 1 + 7 + 0 + 4096 + 3
    // = 4107, and the last call takes the remaining 15893 frames.
    for (size_t size : {size_t(1), size_t(7), size_t(0), size_t(4096), size_t(3)}) {
        filter.ApplyBlock(input.data() + done, out.data() + done, size);
        done += size;
    }
    filter.ApplyBlock(input.data() + done, out.data() + done, input.size() - done);
    EXPECT_EQ(out, expected);
    // Saturation shows up as a frame at exactly INT64_MAX and INT64_MIN; the 1 Hz case is expected
    // never to reach them.
    EXPECT_EQ(std::any_of(expected.begin(), expected.end(),
                          [](const Sample& s) { return s.left == INT64_MAX && s.right == INT64_MIN; }),
              GetParam().saturates);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockFilterTest,
                         ::testing::Values(BlockFilterCase{"FullScale5512", 5512, 2147483, true},
                                           BlockFilterCase{"FullScale11025", 11025, 2147483, true},
                                           BlockFilterCase{"Huge24000", 24000, INT64_MAX / 1000, true},
                                           BlockFilterCase{"OneHertz", 1, INT64_MAX / 1000, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the rate paths ----

TEST(Resample, At44100EveryFramePassesUnfiltered)
{
    // Values at the int32 ends come out unchanged, so no filter runs at 44100 Hz.
    const SampleVector frames{Sample(1, 2), Sample(INT32_MIN, INT32_MAX), Sample(0, -5)};
    EXPECT_EQ(ResampleStereo(frames, 44100), frames);
}

TEST(Resample, At22050EachFrameIsFollowedByTheMidpoint)
{
    // The mono values 1000 and 2000 of a 16-bit file.
    const SampleVector out = ResampleMono({1000 * 65536, 2000 * 65536}, 22050);
    EXPECT_EQ(out, Filtered(22050, Mono({1000 * 65536, 1500 * 65536, 2000 * 65536, 2500 * 65536})));
    // These equal the first and fourth Ramp11025 outputs, since the midpoint-filled input is that
    // ramp.
    EXPECT_EQ(out[0], Sample(18610487));
    EXPECT_EQ(out[3], Sample(158952230));
}

TEST(Resample, At22050TheHalvesTruncateTowardZero)
{
    const SampleVector frames{Sample(3, -3), Sample(6, -6), Sample(-1, 1)};
    // Midpoints 4 / -4 and 2 / -2; the extrapolated end is (3 x -1 - 6) / 2 = -4 (and 4).
    EXPECT_EQ(ResampleStereo(frames, 22050),
              Filtered(22050, {Sample(3, -3), Sample(4, -4), Sample(6, -6), Sample(2, -2), Sample(-1, 1), Sample(-4, 4)}));
}

TEST(Resample, At11025EachFrameIsFollowedByThreeInterpolatedFrames)
{
    const std::vector<int64_t> in{400, 1200, -800};
    // mid first, then the quarter points from it; the end extrapolates from the last slope.
    const std::vector<int64_t> expected{400,  600,  800,  1000, 1200, 700,  200, -300,
                                        -800, (5 * -800 - 1200) / 4, (3 * -800 - 1200) / 2, (7 * -800 - 3 * 1200) / 4};
    EXPECT_EQ(ResampleMono(in, 11025), Filtered(11025, Mono(expected)));
}

TEST(Resample, At11025TheQuartersRoundEachStepTowardZero)
{
    // cur 0, next 3: mid = 1, q1 = (0 + 1) / 2 = 0, q3 = (1 + 3) / 2 = 2.
    EXPECT_EQ(ResampleMono({0, 3}, 11025), Filtered(11025, Mono({0, 0, 1, 2, 3, 3, 4, 5})));
    // With next at -3, the midpoint is -1 and q1 = (0 - 1) / 2 = 0, which rounds toward zero
    // rather than down. The end points are -15 / 4 = -3, -9 / 2 = -4 and -21 / 4 = -5.
    EXPECT_EQ(ResampleMono({0, -3}, 11025), Filtered(11025, Mono({0, 0, -1, -2, -3, -3, -4, -5})));
}

struct CountCase {
    uint32_t rate;
    size_t frames;
    size_t expected;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.rate << "Hz_" << c.frames; }

class ResampleCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(ResampleCountTest, GivesTheFrameCountOfTheRate)
{
    // A sawtooth of 200 steps around zero; only the number of output frames is checked.
    std::vector<int64_t> values(GetParam().frames);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int64_t>(i % 200) * 1000000 - 100000000;
    }
    EXPECT_EQ(ResampleMono(values, GetParam().rate).size(), GetParam().expected);
}

// 22050 and 11025 Hz give 2 and 4 frames per input frame, end points included. Other rates give 1
// + (frames - 1) × 44100 / rate, rounded down. For example, 8000 Hz with 3 frames gives 1 + 88200
// / 8000 = 1 + 11 = 12, and 48000 Hz with 2 frames gives 1 + 0 = 1.
INSTANTIATE_TEST_SUITE_P(
    Rates, ResampleCountTest,
    ::testing::Values(CountCase{44100, 0, 0}, CountCase{22050, 0, 0}, CountCase{11025, 0, 0}, CountCase{48000, 0, 0},
                      CountCase{44100, 1, 1}, CountCase{22050, 1, 2}, CountCase{11025, 1, 4}, CountCase{48000, 1, 1},
                      CountCase{44100, 777, 777}, CountCase{22050, 777, 1554}, CountCase{11025, 777, 3108},
                      // One second and one frame stays one second and one frame.
                      CountCase{48000, 48001, 44101}, CountCase{32000, 32001, 44101}, CountCase{8000, 8001, 44101},
                      CountCase{96000, 96001, 44101}, CountCase{48000, 2, 1 + 44100 / 48000},
                      CountCase{8000, 3, 1 + 2 * 44100 / 8000}, CountCase{1, 2, 44101}),
    [](const auto& info) {
        return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.frames) + "frames";
    });

TEST(Resample, OtherRatesInterpolateLinearly)
{
    // A straight line stays a straight line: at 8000 Hz the output frame v lies at
    // v x 8000 / 44100 input frames.
    std::vector<int64_t> line;
    for (int64_t i = 0; i < 100; ++i) {
        line.push_back(i * 44100 * 1000);
    }
    const SampleVector out = ResampleMono(line, 8000);
    SampleVector unfiltered;
    for (size_t v = 0; v < out.size(); ++v) {
        unfiltered.push_back(Sample(static_cast<int64_t>(v) * 8000 * 1000));
    }
    const SampleVector expected = Filtered(8000, unfiltered);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t v = 0; v < out.size(); ++v) {
        // The interpolation works in double: a few units of rounding per frame.
        EXPECT_NEAR(static_cast<double>(out[v].left), static_cast<double>(expected[v].left), 16.0) << v;
    }
}

// Linear interpolation frame by frame, as plainly defined: output frame v lies at v / 44100 s,
// between the input frames k and k + 1 around it, each at k / rate s; then the filter.
SampleVector ReferenceLinear(const SampleVector& in, uint32_t rate)
{
    // The first input frame is always emitted as it is; with a single frame, nothing else follows.
    SampleVector raw;
    if (!in.empty()) {
        raw.push_back(in[0]);
    }
    if (in.size() >= 2) {
        // u and uNext are the times of input frames k and k + 1 in seconds, and t is the time of
        // output frame v.
        const double period = 1.0 / static_cast<double>(rate);
        int64_t k = 0;
        double u = 0.0;
        double uNext = period;
        Sample s = in[0];
        Sample sNext = in[1];
        size_t next = 2;
        // Weights each end by its distance from t over one period: t = u gives a and t = uNext
        // gives b. The blend is computed in double and passed to SaturatingTruncate.
        auto interpolate = [&](int64_t a, int64_t b, double t) {
            return Arithmetic::SaturatingTruncate(
                (static_cast<double>(a) * (uNext - t) + static_cast<double>(b) * (t - u)) / period);
        };
        for (int64_t v = 1;; ++v) {
            const double t = static_cast<double>(v) * (1.0 / 44100.0);
            bool ended = false;
            // Steps to later input pairs until t is at or before uNext; when the input runs out,
            // the output ends, so no output frame lies past the last input frame.
            while (t > uNext) {
                s = sNext;
                if (next == in.size()) {
                    ended = true;
                    break;
                }
                sNext = in[next++];
                ++k;
                // Times are recomputed from k instead of adding up period, so rounding errors do
                // not build up over long inputs.
                u = static_cast<double>(k) * period;
                uNext = static_cast<double>(k + 1) * period;
            }
            if (ended) {
                break;
            }
            raw.push_back(Sample(interpolate(s.left, sNext.left, t), interpolate(s.right, sNext.right, t)));
        }
    }
    return Filtered(rate, raw);
}

class LinearRateTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(LinearRateTest, GivesTheFramesOfThePlainLoop)
{
    // Longer than a block of input and of output; full-scale noise, then a stretch at the
    // ends of the range, where interpolation and filter saturate.
    std::mt19937_64 random(GetParam());
    SampleVector in(6000, Sample());
    for (Sample& s : in) {
        s = Sample(static_cast<int32_t>(random()), static_cast<int32_t>(random()) / 3);
    }
    std::fill(in.begin() + 3000, in.begin() + 3100, Sample(INT64_MAX, INT64_MIN));
    const SampleVector expected = ReferenceLinear(in, GetParam());
    const SampleVector out = ResampleStereo(in, GetParam());
    ASSERT_EQ(out.size(), expected.size());
    EXPECT_EQ(out, expected);
}

// Rates include 44101, just above the pass-through rate, and a rate near the uint32 maximum, where
// the output is far shorter than the input.
INSTANTIATE_TEST_SUITE_P(Rates, LinearRateTest,
                         ::testing::Values(8000u, 32000u, 44101u, 48000u, 96000u, 192000u, 4294967168u),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

// Halving frame by frame, as plainly defined: each frame, then the points between it and the
// next (the midpoint, and at 11025 Hz the quarters from it), each (a + b) / 2 toward zero;
// after the last frame the points the slope before it points to; then the filter.
SampleVector ReferenceHalving(const SampleVector& in, uint32_t rate)
{
    // Adds in 128 bits so that a + b cannot overflow before halving; the division rounds toward
    // zero.
    auto half = [](int64_t a, int64_t b) { return static_cast<int64_t>((static_cast<__int128>(a) + b) / 2); };
    auto halfway = [&](const Sample& a, const Sample& b) { return Sample(half(a.left, b.left), half(a.right, b.right)); };
    // Gives (ka × x + kb × y) / divisor per channel, computed in 128 bits and clamped to int64.
    // With cur and prev, (3, -1, 2) gives cur + (cur - prev) / 2, continuing the last slope.
    auto extrapolate = [](int64_t ka, const Sample& a, int64_t kb, const Sample& b, int64_t divisor) {
        auto one = [&](int64_t x, int64_t y) {
            const __int128 q = (static_cast<__int128>(ka) * x + static_cast<__int128>(kb) * y) / divisor;
            return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<int64_t>(q);
        };
        return Sample(one(a.left, b.left), one(a.right, b.right));
    };
    SampleVector raw;
    if (in.empty()) {
        return raw;
    }
    raw.push_back(in[0]);
    for (size_t i = 1; i < in.size(); ++i) {
        const Sample mid = halfway(in[i - 1], in[i]);
        if (rate == 11025) {
            // The quarters are halved from the already rounded midpoint, so each step rounds on
            // its own, as in the 0 to 3 case.
            raw.push_back(halfway(in[i - 1], mid));
            raw.push_back(mid);
            raw.push_back(halfway(mid, in[i]));
        } else {
            raw.push_back(mid);
        }
        raw.push_back(in[i]);
    }
    const Sample cur = in.back();
    // With a single frame, prev is zero, so the end points continue the slope up from silence.
    const Sample prev = in.size() >= 2 ? in[in.size() - 2] : Sample();
    if (rate == 11025) {
        raw.push_back(extrapolate(5, cur, -1, prev, 4));
        raw.push_back(extrapolate(3, cur, -1, prev, 2));
        raw.push_back(extrapolate(7, cur, -3, prev, 4));
    } else {
        raw.push_back(extrapolate(3, cur, -1, prev, 2));
    }
    return Filtered(rate, raw);
}

SampleVector Reference(const SampleVector& in, uint32_t rate)
{
    // Picks the reference along the same split between halving rates and all other rates.
    return rate == 11025 || rate == 22050 ? ReferenceHalving(in, rate) : ReferenceLinear(in, rate);
}

// Long sounds are filtered in pieces on all cores and read in stretches; every frame must
// still be the one of the plain loop, whatever the signal does at the pieces' bounds.
enum class Shape { Noise, SilenceBetween, SilenceAtTheEnd, FullScale };

struct LongCase {
    uint32_t rate;
    Shape shape;
    bool reserved;
};
std::string ShapeName(Shape shape)
{
    switch (shape) {
    case Shape::Noise:
        return "Noise";
    case Shape::SilenceBetween:
        return "SilenceBetween";
    case Shape::SilenceAtTheEnd:
        return "SilenceAtTheEnd";
    case Shape::FullScale:
        return "FullScale";
    }
    return "";
}
void PrintTo(const LongCase& c, std::ostream* os) { *os << c.rate << "Hz_" << ShapeName(c.shape); }

class LongSoundTest : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongSoundTest, GivesTheFramesOfThePlainLoop)
{
    const LongCase& c = GetParam();
    // About three seconds of output and more than one stretch of input, at any rate.
    const size_t frames = std::max<size_t>(140000, c.rate * 3);
    std::mt19937_64 random(c.rate + static_cast<int>(c.shape));
    SampleVector in(frames, Sample());
    for (size_t i = 0; i < frames; ++i) {
        const double tone = std::sin(static_cast<double>(i) * 0.013) * 1.5e9;
        in[i] = Sample(static_cast<int64_t>(tone) + static_cast<int32_t>(random()) / 64,
                       static_cast<int32_t>(random()) / 2);
    }
    switch (c.shape) {
    case Shape::Noise:
        break;
    case Shape::SilenceBetween:
        // Digital silence longer than a piece after a loud start: the true run decays into the
        // smallest values while a run warmed up on silence stays at zero.
        std::fill(in.begin() + frames / 5, in.begin() + frames * 3 / 5, Sample());
        break;
    case Shape::SilenceAtTheEnd:
        std::fill(in.begin() + frames / 3, in.end(), Sample());
        break;
    case Shape::FullScale:
        // Every 7919 frames, a stretch of 500 frames at the range ends, so saturation falls at
        // many different positions.
        for (size_t i = 0; i < frames; i += 7919) {
            std::fill(in.begin() + i, in.begin() + std::min(frames, i + 500), Sample(INT64_MAX, INT64_MIN));
        }
        break;
    }
    std::vector<int64_t> values;
    for (const Sample& s : in) {
        values.push_back(s.left);
        values.push_back(s.right);
    }
    const SampleVector expected = Reference(in, c.rate);
    SampleVector out;
    // Half of the cases give the output vector capacity in advance; the frames must be the same
    // either way.
    if (c.reserved) {
        out.reserve(expected.size());
    }
    WaveMaker::Resample(out, WaveMaker::MakeChannelReader(2, std::make_shared<ListHolder>(values)), c.rate);
    ASSERT_EQ(out.size(), expected.size());
    // Only the first differing frame is reported, which keeps failures readable on outputs of
    // hundreds of thousands of frames.
    const auto differs = std::mismatch(out.begin(), out.end(), expected.begin());
    EXPECT_TRUE(differs.first == out.end()) << "first differing frame " << differs.first - out.begin() << " of "
                                            << out.size();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LongSoundTest,
    ::testing::Values(LongCase{11025, Shape::Noise, true}, LongCase{11025, Shape::SilenceBetween, false},
                      LongCase{11025, Shape::SilenceAtTheEnd, true}, LongCase{22050, Shape::Noise, false},
                      LongCase{22050, Shape::SilenceBetween, true}, LongCase{22050, Shape::FullScale, false},
                      LongCase{8000, Shape::SilenceBetween, true}, LongCase{48000, Shape::Noise, true},
                      LongCase{48000, Shape::SilenceAtTheEnd, false}, LongCase{48000, Shape::FullScale, true},
                      LongCase{96000, Shape::SilenceBetween, false}, LongCase{192000, Shape::Noise, true}),
    [](const auto& info) {
        return std::to_string(info.param.rate) + "Hz_" + ShapeName(info.param.shape) +
               (info.param.reserved ? "_Reserved" : "");
    });

TEST(Resample, ARaiseKeepsTheFramesOfTheBlocksReadBefore)
{
    // Stereo 16-bit data that ends inside a frame after 5000 whole frames: the reader raises
    // in its fifth block of 1024 frames, and the four blocks before are made as frame by frame.
    auto data = std::make_shared<std::vector<uint8_t>>();
    for (int i = 0; i < 5000; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const auto value = static_cast<int16_t>(std::sin(i * 0.05 + channel) * 20000);
            data->push_back(static_cast<uint8_t>(value & 0xFF));
            data->push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
    }
    // Two trailing bytes form one 16-bit left value with no right value, so frame 5001 is
    // incomplete.
    data->push_back(1);
    data->push_back(0);
    for (uint32_t rate : {11025u, 22050u, 48000u}) {
        auto reader = WaveMaker::MakeWavChannelReader(2, 16, data);
        SampleVector in;
        for (int i = 0; i < 4096; ++i) {
            // 4096 single reads are the four whole blocks of 1024 frames read before the failing
            // one.
            in.push_back(reader->Read());
        }
        const SampleVector all = Reference(in, rate);
        SampleVector out;
        EXPECT_THROW(WaveMaker::Resample(out, WaveMaker::MakeWavChannelReader(2, 16, data), rate),
                     VELKARO::InternalException);
        // The frames up to the last one read; the end that follows the last frame is not made.
        const size_t end = rate == 11025 ? 3 : rate == 22050 ? 1 : 0;
        ASSERT_EQ(out.size(), all.size() - end) << rate;
        EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin())) << rate;
    }
}

TEST(Resample, InterpolationKeepsTheChannelsApart)
{
    // A constant left and a silent right at 48000 Hz: after interpolation and filtering, the right
    // must stay exactly zero and the left positive.
    const SampleVector out = ResampleStereo({Sample(1000000, 0), Sample(1000000, 0), Sample(1000000, 0)}, 48000);
    for (const Sample& s : out) {
        EXPECT_EQ(s.right, 0);
        EXPECT_GT(s.left, 0);
    }
}

// ---- the WAV holders ----

struct HolderCase {
    const char* label;
    uint32_t bits;
    std::vector<uint8_t> bytes;
    std::vector<int64_t> expected;
};
void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.label; }

class WavHolderTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(WavHolderTest, ReadsValuesOnTheFullScale)
{
    // Reads until HasData is false; one further Read must then throw.
    auto holder = WaveMaker::MakeWavDataHolder(GetParam().bits, std::make_shared<std::vector<uint8_t>>(GetParam().bytes));
    std::vector<int64_t> values;
    while (holder->HasData()) {
        values.push_back(holder->Read());
    }
    EXPECT_EQ(values, GetParam().expected);
    EXPECT_THROW(holder->Read(), VELKARO::InternalException);
}

// 8-bit samples are unsigned around 128 and shifted into the top byte: 255 gives 127 × 2^24 =
// 2130706432. 16-bit and 24-bit samples are little-endian and signed, scaled by 65536 and 256:
// 0xE8 0x03 is 1000, and 0x01 0x00 0x00 gives 256.
INSTANTIATE_TEST_SUITE_P(
    Depths, WavHolderTest,
    ::testing::Values(HolderCase{"EightBit", 8, {128, 0, 255, 129}, {0, -2147483648LL, 2130706432, 16777216}},
                      HolderCase{"SixteenBit", 16, {0xE8, 0x03, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF},
                                 {1000 * 65536, -2147483648LL, 32767 * 65536, -65536}},
                      HolderCase{"TwentyFourBit", 24, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00},
                                 {-2147483648LL, 2147483392, -256, 256}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(WavHolder, AValueCutOffByTheEndOfTheDataRaises)
{
    // Two bytes are fewer than one 24-bit value, so HasData still reports data but the read
    // throws.
    auto holder = WaveMaker::MakeWavDataHolder(24, std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(holder->HasData());
    EXPECT_THROW(holder->Read(), VELKARO::InternalException);
}

TEST(WaveMakerFactories, RejectOtherDepthsAndChannelCounts)
{
    auto data = std::make_shared<std::vector<uint8_t>>();
    // A depth of 32 bits and a count of three channels are both rejected when the reader is built.
    EXPECT_THROW(WaveMaker::MakeWavDataHolder(32, data), VELKARO::InternalException);
    EXPECT_THROW(WaveMaker::MakeChannelReader(3, std::make_shared<ListHolder>(std::vector<int64_t>{})), VELKARO::InternalException);
}

TEST(ChannelReaders, StereoDataThatEndsInsideAFrameRaises)
{
    // Three 16-bit values: the second frame has no right value.
    auto data = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 0, 2, 0, 3, 0});
    SampleVector out;
    EXPECT_THROW(WaveMaker::Resample(out, WaveMaker::MakeWavChannelReader(2, 16, data), 44100),
                 VELKARO::InternalException);
}

TEST(ChannelReaders, BlockReadsGiveTheFramesOfSingleReads)
{
    // Longer than one block, at every depth and channel count.
    for (uint32_t bits : {8u, 16u, 24u}) {
        for (uint32_t channels : {1u, 2u}) {
            // 15000 bytes divide evenly into frames at every depth and channel count, and even
            // 24-bit stereo gives 2500 frames, more than one block.
            auto data = std::make_shared<std::vector<uint8_t>>(3 * 2 * 2500);
            for (size_t i = 0; i < data->size(); ++i) {
                (*data)[i] = static_cast<uint8_t>(i * 37 + i / 7);
            }
            auto single = WaveMaker::MakeWavChannelReader(channels, bits, data);
            SampleVector expected;
            while (single->HasData()) {
                expected.push_back(single->Read());
            }
            SampleVector out;
            WaveMaker::Resample(out, WaveMaker::MakeWavChannelReader(channels, bits, data), 44100);
            // At 44100 Hz Resample passes frames through unchanged, so its block reads must give
            // exactly the frames of one Read at a time.
            EXPECT_EQ(out, expected) << bits << " bits, " << channels << " channels";
        }
    }
}

TEST(ChannelReaders, MonoGoesToBothChannelsStereoIsLeftThenRight)
{
    EXPECT_EQ(ResampleMono({5, -6}, 44100), (SampleVector{Sample(5, 5), Sample(-6, -6)}));
    EXPECT_EQ(ResampleStereo({Sample(5, -6)}, 44100), (SampleVector{Sample(5, -6)}));
}

} // namespace
