// Key sounds as the converter holds them for the mixer: the same samples as the waves that the
// readers make, in the narrow forms where the values allow, mixed as the waves would be.
#include "vy_gtest.h"
#include "audio_test_util.h"
#include "chart_conversion.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "tests/support/audio_files.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace VELKARO::Core;
using namespace AudioTest;
using Form = MixFrames::Form;

namespace {

std::shared_ptr<HeldSound> Held(const std::string& path, bool ogg)
{
    WaveMaker::PendingHeldSound pending = WaveMaker(true).ReadHeldSound(path, ogg);
    pending.finish();
    return pending.sound;
}

// A tone at the level (1: the depth's full scale), or at full scale a square wave that jumps
// between both ends of the range, where the low-pass filter rings past them.
std::vector<int64_t> Values(uint16_t bits, uint16_t channels, size_t frames, double level, bool square)
{
    const int64_t top = (int64_t(1) << (bits - 1)) - 1;
    std::vector<int64_t> values;
    for (size_t i = 0; i < frames; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            if (square) {
                values.push_back((i / 37 + c) % 2 == 0 ? top : -top - 1);
            } else {
                values.push_back(static_cast<int64_t>(std::lround(std::sin(i * (0.03 + 0.01 * c)) * top * level)));
            }
        }
    }
    return values;
}

std::string WriteWav(const std::string& name, uint32_t rate, uint16_t bits, uint16_t channels,
                     const std::vector<int64_t>& values)
{
    Format format;
    format.rate = rate;
    format.bits = bits;
    format.channels = channels;
    const std::string path = TempPath(name + ".wav");
    WriteBytes(path, SimpleWav(format, values));
    return path;
}

// The narrow form a sound of the format keeps when no value leaves it.
Form NarrowForm(uint32_t rate, uint16_t bits, uint16_t channels)
{
    if (rate == 44100 && bits <= 16) {
        return channels == 1 ? Form::Mono16 : Form::Stereo16;
    }
    return channels == 1 ? Form::Mono32 : Form::Stereo32;
}

TEST(HeldSound, EveryDepthChannelCountAndRateHoldsTheSamplesOfTheWave)
{
    for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u}) {
        for (uint16_t bits : {uint16_t(8), uint16_t(16), uint16_t(24)}) {
            for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
                // Long enough to be made on all cores, and one that is not.
                for (size_t frames : {size_t(3), size_t(150001)}) {
                    for (bool square : {false, true}) {
                        const std::string label = std::to_string(rate) + " Hz, " + std::to_string(bits) + " bits, " +
                                                  std::to_string(channels) + " channels, " + std::to_string(frames) +
                                                  (square ? " frames, full-scale square" : " frames, tone");
                        const std::string path =
                            WriteWav(std::to_string(rate) + "-" + std::to_string(bits) + "-" + std::to_string(channels),
                                     rate, bits, channels, Values(bits, channels, frames, 0.9, square));
                        const auto wave = WaveMaker(true).MakeFromWavFile(path);
                        const auto held = Held(path, false);
                        EXPECT_TRUE(held->ToWave().GetPositiveHalf() == wave->GetPositiveHalf()) << label;
                        EXPECT_EQ(held->GetLength(), wave->GetLength()) << label;
                        // Only a resampled sound can pass the 32-bit full scale: the filter's overshoot.
                        const Form form = held->GetFrames().form;
                        if (rate == 44100 || !square) {
                            EXPECT_EQ(form, NarrowForm(rate, bits, channels)) << label;
                        } else if (frames > 3) {
                            EXPECT_EQ(form, Form::Wide) << label;
                        }
                        EXPECT_EQ(held->GetBytes(),
                                  static_cast<size_t>(held->GetLength()) * MixFrames::FrameBytes(held->GetFrames().form))
                            << label;
                    }
                }
            }
        }
    }
}

TEST(HeldSound, OggVorbisHoldsTheSamplesOfTheWave)
{
    for (long rate : {22050l, 44100l, 48000l}) {
        for (int channels : {1, 2}) {
            std::vector<float> interleaved;
            for (size_t i = 0; i < 30000; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // Loud enough to clip in places: the decoder's values reach both ends of 16 bits.
                    interleaved.push_back(static_cast<float>(1.2 * std::sin(i * (0.02 + 0.01 * c))));
                }
            }
            const std::string path = TempPath(std::to_string(rate) + "-" + std::to_string(channels) + ".ogg");
            const std::string bytes = VyTest::EncodeOgg(channels, rate, interleaved, 0.4f);
            WriteBytes(path, Bytes(bytes.begin(), bytes.end()));
            const auto wave = WaveMaker(true).MakeFromOggFile(path);
            const auto held = Held(path, true);
            const std::string label = std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels";
            EXPECT_TRUE(held->ToWave().GetPositiveHalf() == wave->GetPositiveHalf()) << label;
            if (rate == 44100) {
                EXPECT_EQ(held->GetFrames().form, channels == 1 ? Form::Mono16 : Form::Stereo16) << label;
            } else {
                EXPECT_NE(held->GetFrames().form, channels == 1 ? Form::Mono16 : Form::Stereo16) << label;
            }
        }
    }
}

TEST(HeldSound, AnEmptyDataChunkHoldsNothing)
{
    const auto held = Held(WriteWav("empty", 22050, 16, 2, {}), false);
    EXPECT_EQ(held->GetLength(), 0u);
    EXPECT_EQ(held->ToWave().GetLength(), 0u);
}

// One sound of every form, as the files of the formats make them.
struct FormSounds {
    std::vector<std::shared_ptr<HeldSound>> held;
    std::vector<std::shared_ptr<Wave>> waves;

    FormSounds()
    {
        struct Kind {
            uint32_t rate;
            uint16_t bits;
            uint16_t channels;
            bool square;
        };
        const Kind kinds[] = {{44100, 16, 2, true},  {44100, 8, 1, true},   {44100, 24, 2, true},
                              {48000, 24, 2, false}, {22050, 16, 1, false}, {22050, 16, 2, true}};
        int n = 0;
        for (const Kind& k : kinds) {
            const std::string path = WriteWav("sound" + std::to_string(n++), k.rate, k.bits, k.channels,
                                              Values(k.bits, k.channels, 30000, 0.9, k.square));
            held.push_back(Held(path, false));
            waves.push_back(WaveMaker(true).MakeFromWavFile(path));
        }
    }
};

TEST(HeldSound, TheFormsCoverEveryWayOfHolding)
{
    FormSounds sounds;
    std::vector<Form> forms;
    for (const auto& sound : sounds.held) {
        forms.push_back(sound->GetFrames().form);
    }
    EXPECT_EQ(forms, (std::vector<Form>{Form::Stereo16, Form::Mono16, Form::Stereo32, Form::Stereo32, Form::Mono32,
                                        Form::Wide}));
}

TEST(HeldSound, MixedFramesAddWhatTheWavesAdd)
{
    FormSounds sounds;
    // A track that already holds sound on both sides of the origin.
    Wave noise;
    for (int i = 0; i < 1000; ++i) {
        noise.GetPositiveHalf().push_back(Sample(i * 1000003, -i));
    }
    Wave start;
    start.MixinAt(-500, noise, 0);
    start.At(-3) = Sample(INT64_MAX, INT64_MIN);

    std::vector<Wave::FramesPlacement> framesPlacements;
    std::vector<Wave::Placement> wavePlacements;
    auto place = [&](int64_t position, size_t sound, int64_t start, bool subtract) {
        framesPlacements.push_back(Wave::FramesPlacement{position, sounds.held[sound]->GetFrames(), start, subtract});
        wavePlacements.push_back(Wave::Placement{position, sounds.waves[sound].get(), start, subtract});
    };
    for (size_t s = 0; s < sounds.held.size(); ++s) {
        const int64_t s64 = static_cast<int64_t>(s);
        // Before the origin, across it and after it; cut by a re-sounding; past its end.
        place(-70000 + 1000 * s64, s, 0, false);
        place(-15000 + 333 * s64, s, 0, false);
        place(20000 * s64, s, 0, false);
        place(20000 * s64 + 12345, s, 12345, true);
        place(5000, s, -7, false);
        place(100, s, 40000, false);
        // Full-scale sounds stacked far past the 32-bit range, which the 64-bit track keeps.
        for (int k = 0; k < 40; ++k) {
            place(123457, s, k, false);
        }
    }
    Wave byFrames = start;
    byFrames.MixPlacements(framesPlacements);
    Wave byWaves = start;
    byWaves.MixPlacements(wavePlacements);
    EXPECT_EQ(byFrames.GetNegativeLength(), byWaves.GetNegativeLength());
    EXPECT_TRUE(byFrames.GetNegativeHalf() == byWaves.GetNegativeHalf());
    EXPECT_TRUE(byFrames.GetPositiveHalf() == byWaves.GetPositiveHalf());
    // The stacks did pass the 32-bit range.
    EXPECT_GT(SampleArithmetic::Magnitude(byFrames.At(123457).left), uint64_t(1) << 33);
}

// The key sounds of every form in a chart, converted, against the waves mixed by hand where the
// chart places them: at 120 BPM a position of a four-position bar is 22050 samples.
TEST(HeldSound, AConversionMixesWhatTheWavesWouldMix)
{
    for (bool backwards : {false, true}) {
        for (bool cancel : {true, false}) {
            VyTest::ChartConversion conversion(std::string("HeldSound-Conversion-") + (backwards ? "back" : "fore") +
                                               (cancel ? "-cancel" : ""));
            struct Kind {
                const char* name;
                uint32_t rate;
                uint16_t bits;
                uint16_t channels;
                bool square;
            };
            const Kind kinds[] = {{"a.wav", 44100, 16, 2, true},  {"b.wav", 44100, 8, 1, true},
                                  {"c.wav", 48000, 24, 2, false}, {"d.wav", 22050, 16, 1, false},
                                  {"e.wav", 22050, 16, 2, true},  {"f.wav", 11025, 24, 1, true}};
            std::vector<std::shared_ptr<Wave>> waves;
            std::string chart = backwards ? "#BPM -120\n" : "#BPM 120\n";
            int slot = 1;
            for (const Kind& k : kinds) {
                Format format;
                format.rate = k.rate;
                format.bits = k.bits;
                format.channels = k.channels;
                // Longer than two positions, so that a sound played again is cut.
                const Bytes bytes = SimpleWav(format, Values(k.bits, k.channels, 60000 * k.rate / 44100, 0.9, k.square));
                conversion.AddFile(k.name, std::string(bytes.begin(), bytes.end()));
                waves.push_back(WaveMaker(true).MakeFromWavFile(conversion.PathOf(k.name)));
                chart += "#WAV0" + std::to_string(slot++) + " " + k.name + "\n";
            }
            chart += "#00011:01010203\n#00012:04050601\n";
            conversion.parameter.cancel_at_resounding = cancel;
            ASSERT_TRUE(conversion.Run(chart));

            // Slot, position index; each slot's uses in time order.
            const std::vector<std::pair<int, int>> objects = {{1, 0}, {4, 0}, {1, 1}, {5, 1}, {2, 2},
                                                              {6, 2}, {3, 3}, {1, 3}};
            Wave expected;
            // A slot's last start begins a sound's length before the origin, and the distance
            // to it is taken as a 32-bit count: a start before it is no re-sounding.
            std::map<int, int64_t> last;
            for (int s = 1; s <= 6; ++s) {
                last[s] = -static_cast<int64_t>(waves[s - 1]->GetLength());
            }
            for (const auto& [s, j] : objects) {
                const Wave& sound = *waves[s - 1];
                const int64_t p = (backwards ? -22050 : 22050) * static_cast<int64_t>(j);
                const uint32_t distance = static_cast<uint32_t>(p - last[s]);
                if (cancel && distance < sound.GetLength()) {
                    expected.MixoutAt(p, sound, distance);
                }
                expected.MixinAt(p, sound, 0);
                last[s] = p;
            }
            const Wave& track = *conversion.converter->GetWave();
            const std::string label = std::string(backwards ? "backwards" : "forwards") + (cancel ? ", cancelling" : "");
            EXPECT_EQ(track.GetNegativeLength(), expected.GetNegativeLength()) << label;
            EXPECT_EQ(track.GetPositiveLength(), expected.GetPositiveLength()) << label;
            EXPECT_TRUE(track.GetNegativeHalf() == expected.GetNegativeHalf()) << label;
            EXPECT_TRUE(track.GetPositiveHalf() == expected.GetPositiveHalf()) << label;
        }
    }
}

} // namespace
