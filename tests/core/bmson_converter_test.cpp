// bmson charts in the chart model, as BMS text with sliced WAV files, and through a whole
// conversion.
#include "vy_gtest.h"
#include "chart_conversion.h"

#include "base/bms_data.h"
#include "base/bmson_data.h"
#include "base/chart_convert_exception.h"
#include "base/parser.h"
#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "common/string_table.h"
#include "core/bmson_converter.h"
#include "core/wave.h"
#include "core/wave_maker.h"
#include "tests/support/test_name.h"

#include <system_error>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using VELKARO::BL::BmsData;
using VELKARO::BL::Word;
using VELKARO::BL::Bmson::BmsonData;
using VELKARO::Core::BmsonConverter;

namespace {

using VyTest::TestName;

// A minimal chart with only version, title, initial BPM and resolution set; the resolution is
// pulses per beat. With 240 and four-beat bars, a bar without lines is 960 pulses.
BmsonData Chart(uint64_t resolution = 240, double bpm = 120.0)
{
    BmsonData data;
    data.version = "1.0.0";
    data.info.title = "title";
    data.info.init_bpm = bpm;
    data.info.resolution = resolution;
    return data;
}

BmsonData::Note Note(int32_t x, uint64_t y, uint64_t l = 0, bool c = false) { return BmsonData::Note{x, y, l, c}; }

void AddSound(BmsonData& data, const std::string& name, std::vector<BmsonData::Note> notes)
{
    data.sound_channels.push_back(BmsonData::SoundChannel{name, std::move(notes)});
}

std::shared_ptr<BmsData> Convert(const BmsonData& data, uint32_t limit = 0)
{
    // A limit of 0 leaves the resolution limit to the converter's default, which
    // DefaultResolutionLimitIsTheParsers pins down.
    return BmsonConverter().ConvertForWaveConvert(data, limit);
}

// A channel's words at the coarsest resolution that holds them (every channel of a bar has
// the bar's resolution).
std::string Reduced(const VELKARO::BL::Channel& channel)
{
    // Works on a copy, so the chart under test is not changed. For example, a bar of 8 positions
    // with an object at position 2 reduces to 4 positions, "00010000".
    VELKARO::BL::Channel reduced = channel;
    reduced.OptimizeResolution();
    return reduced.ToString();
}

std::string Reduced(const BmsData& chart, unsigned bar, const char* channel)
{
    // at() throws when the bar has no such channel, which fails the test instead of reading an
    // empty one.
    return Reduced(*chart.bars[bar].GetChannels().at(Word(channel)));
}

// The words of every background channel of a bar, one text per channel.
std::vector<std::string> BgmTexts(const BmsData& chart, unsigned bar)
{
    std::vector<std::string> texts;
    // The texts follow the order in which the bar keeps its background channels.
    for (const auto& channel : chart.bars[bar].GetBgmChannels()) {
        texts.push_back(Reduced(*channel));
    }
    return texts;
}

TEST(BmsonToChart, WithoutLinesBarsHaveFourBeats)
{
    BmsonData data = Chart();
    // Pulse 1200 is 240 past the first bar's 960, a quarter into bar 1: position 1 of 4.
    AddSound(data, "a.wav", {Note(1, 1200)});
    auto chart = Convert(data);
    EXPECT_EQ(chart->bars[1].GetResolution(), 4u);
    EXPECT_EQ(BgmTexts(*chart, 1), std::vector<std::string>{"00010000"});
    EXPECT_EQ(chart->wav.Get(Word(1)), "a.wav");
    // The WAV01 header mirrors the wav table entry.
    EXPECT_EQ(chart->headers.at("WAV01"), "a.wav");

    // Pulse 960000 falls in bar 1000. Without lines, this is reported as a line-range error.
    AddSound(data, "b.wav", {Note(0, 1000 * 960)});
    EXPECT_THROW(Convert(data), VELKARO::BmsonObjectIsOutOfBmsonLineRangeException);
}

TEST(BmsonToChart, ResolutionGrowsToTheLeastCommonMultiple)
{
    BmsonData data = Chart();
    // Pulse 60 is a sixteenth of the 960-pulse bar, so the bar needs 16 positions.
    AddSound(data, "a.wav", {Note(1, 60)});
    EXPECT_EQ(Convert(data)->bars[0].GetResolution(), 16u);
    // Pulse 80 is a twelfth of the bar. Together they need lcm(16, 12) = 48 positions, where 60
    // falls at position 3 and 80 at position 4.
    data.sound_channels[0].notes.push_back(Note(2, 80));
    auto chart = Convert(data);
    ASSERT_EQ(chart->bars[0].GetResolution(), 48u);
    const auto& objects = chart->bars[0].GetBgmChannels().at(0)->GetObjects();
    EXPECT_EQ(objects[3], Word(1));
    EXPECT_EQ(objects[4], Word(1));
}

TEST(BmsonToChart, LinesGiveBarLengths)
{
    BmsonData data = Chart();
    // The lines are given out of order. Sorted, with a line at 0 added, bar 0 runs from 0 to 480
    // (half of 960) and bar 1 from 480 to 1440, so the note at 960 is half into bar 1.
    data.lines = {1440, 480};
    AddSound(data, "a.wav", {Note(1, 0), Note(1, 960)});
    auto chart = Convert(data);
    EXPECT_EQ(chart->bars[0].GetLengthRatio(), 0.5);
    EXPECT_EQ(chart->bars[1].GetLengthRatio(), 1.0);
    EXPECT_EQ(BgmTexts(*chart, 0), std::vector<std::string>{"01"});
    EXPECT_EQ(BgmTexts(*chart, 1), std::vector<std::string>{"0001"});

    // 1440 is the last line, so a note there has no bar to fall in.
    data.sound_channels[0].notes.push_back(Note(1, 1440));
    EXPECT_THROW(Convert(data), VELKARO::BmsonObjectIsOutOfBmsonLineRangeException);
    // With only the line at 0 there is no bar at all, not even for a note at 0.
    data.lines = {0};
    data.sound_channels[0].notes = {Note(1, 0)};
    EXPECT_THROW(Convert(data), VELKARO::BmsonObjectIsOutOfBmsonLineRangeException);
}

TEST(BmsonToChart, AtMostAThousandBars)
{
    BmsonData data = Chart();
    // Lines at 0 to 1000 × 960 make exactly 1000 bars, 0 to 999.
    for (uint64_t i = 0; i <= 1000; ++i) {
        data.lines.push_back(i * 960);
    }
    AddSound(data, "a.wav", {Note(1, 999 * 960)});
    EXPECT_EQ(BgmTexts(*Convert(data), 999), std::vector<std::string>{"01"});
    // One more line makes bar 1000.
    data.lines.push_back(1001 * 960);
    EXPECT_THROW(Convert(data), VELKARO::BarIsOutOfBmsRangeException);
    // A first line after 0 adds the line at 0.
    data.lines.erase(data.lines.begin());
    EXPECT_THROW(Convert(data), VELKARO::BarIsOutOfBmsRangeException);
}

TEST(BmsonToChart, NotesThatPlayNothingNewAreSkipped)
{
    BmsonData data = Chart();
    AddSound(data, "a.wav",
             {Note(1, 0), Note(1, 240, 0, true), Note(Word("31").GetValue(), 480), Note(Word("D1").GetValue(), 720),
              Note(-5, 480)});
    AddSound(data, "b.wav", {Note(2, 0)});
    // Only the note at 0 and the lane -5 note at 480 remain, at positions 0 and 2 of 4, which
    // reduce to "0101". The continuation at 240 and the lanes 31 and D1 add nothing.
    auto chart = Convert(data);
    // The lane -5 is neither invisible nor a mine.
    EXPECT_EQ(BgmTexts(*chart, 0), (std::vector<std::string>{"0101", "02"}));
}

TEST(BmsonToChart, HeadersTempoAndStops)
{
    BmsonData data = Chart(240, 150.5);
    data.info.subtitle = "sub";
    data.info.artist = "artist";
    data.info.subartists = {"A", "B"};
    data.info.genre = "genre";
    data.info.judge_rank = 80;
    data.info.total = 1.0 / 3;
    data.info.preview_music = "p.ogg";
    data.info.level = 12;
    // Sorted by pulse, the event at 0 gets index 01 and the one at 960 gets 02, as BPM01 and BPM02
    // show. Values are written with six significant digits, so 1/3 becomes 0.333333.
    data.bpm_events = {{960, 200.0}, {0, 1.0 / 3}};
    // Stop durations in pulses become 192nds, 48 per 240-pulse beat: 100 pulses give 100 / 240 ×
    // 48 = 20, and 240 pulses give 48. Sorted, the stop at 120 is STOP01.
    data.stop_events = {{480, 240}, {120, 100}};
    AddSound(data, "a.wav", {});
    auto chart = Convert(data);
    const std::map<std::string, std::string> expected = {
        {"TITLE", "title"}, {"SUBTITLE", "sub"}, {"ARTIST", "artist"}, {"SUBARTIST", "A, B"}, {"GENRE", "genre"},
        {"MODE_HINT", "beat-7k"}, {"BPM", "150.5"}, {"JUDGE_RANK", "80"}, {"TOTAL", "0.333333"}, {"BACKBMP", ""},
        {"STAGEFILE", ""}, {"BANNER", ""}, {"PREVIWE_MUSIC", "p.ogg"}, {"RESOLUTION", "240"},
        {"BPM01", "0.333333"}, {"BPM02", "200"}, {"STOP01", "20"}, {"STOP02", "48"}, {"WAV01", "a.wav"}};
    EXPECT_EQ(chart->headers, expected);
    EXPECT_EQ(chart->bpm.Get(Word(2)), "200");
    EXPECT_EQ(chart->stop.Get(Word(1)), "20");
    EXPECT_EQ(Reduced(*chart, 0, "08"), "01");
    EXPECT_EQ(Reduced(*chart, 1, "08"), "02");
    // In bar 0, pulse 120 is position 1 of 8 (STOP01) and pulse 480 is position 4 (STOP02).
    EXPECT_EQ(Reduced(*chart, 0, "09"), "0001000002000000");
}

TEST(BmsonToChart, StopsAtOnePulseAddUp)
{
    BmsonData data = Chart();
    // 5 pulses at 0 give 5 / 240 × 48 = 1. The two stops at 480 merge into STOP02, so no third
    // stop is defined.
    data.stop_events = {{480, 240}, {0, 5}, {480, 240}};
    auto chart = Convert(data);
    // Two stops at 480 are one stop as long as both: 480 pulses are 96 192nds.
    EXPECT_EQ(chart->stop.Get(Word(1)), "1");
    EXPECT_EQ(chart->stop.Get(Word(2)), "96");
    EXPECT_FALSE(chart->stop.IsDefined(Word(3)));
    EXPECT_EQ(chart->headers.count("STOP03"), 0u);
    EXPECT_EQ(Reduced(*chart, 0, "09"), "0102");
}

TEST(BmsonToChart, NotesAtOnePulseGetChannelsOfTheirOwn)
{
    BmsonData data = Chart();
    AddSound(data, "a.wav", {Note(1, 480)});
    // b's note at 0 and a's note at 480 share the first channel. b's note at 480 finds that
    // position taken and goes to a second channel.
    AddSound(data, "b.wav", {Note(2, 480), Note(3, 0)});
    auto chart = Convert(data);
    // Each note takes the first background channel that is free at its position.
    EXPECT_EQ(BgmTexts(*chart, 0), (std::vector<std::string>{"0201", "0002"}));
}

TEST(BmsonToChart, NotesAtOnePulseFillTheChannelsInOrderAcrossResolutionChanges)
{
    BmsonData data = Chart();
    // Bar 0 grows from 1 to 4 to 8 positions while the notes come in.
    AddSound(data, "a.wav", {Note(1, 0), Note(1, 240)});
    AddSound(data, "b.wav", {Note(1, 0), Note(1, 120)});
    AddSound(data, "c.wav", {Note(1, 0), Note(1, 240)});
    auto chart = Convert(data);
    // Read back, channel 1 holds a at 0 and 240 and b at 120 (positions 0, 2 and 1 of 8). Channel
    // 2 holds b at 0 and c at 240, and channel 3 holds c at 0.
    EXPECT_EQ(BgmTexts(*chart, 0), (std::vector<std::string>{"0102010000000000", "02030000", "03"}));
}

TEST(BmsonToChart, ThousandsOfNotesAtOnePulse)
{
    BmsonData data = Chart();
    std::vector<BmsonData::Note> notes(3000, Note(1, 480));
    notes.push_back(Note(1, 240));
    AddSound(data, "a.wav", notes);
    AddSound(data, "b.wav", {Note(1, 480), Note(1, 240)});
    auto chart = Convert(data);
    const auto texts = BgmTexts(*chart, 0);
    // The 3000 copies of a at 480, plus b's note there, need 3001 channels. The two notes at 240
    // fit into the first two.
    ASSERT_EQ(texts.size(), 3001u);
    EXPECT_EQ(texts[0], "00010100");
    EXPECT_EQ(texts[1], "00020100");
    for (size_t i = 2; i < 3000; ++i) {
        ASSERT_EQ(texts[i], "0001") << i;
    }
    EXPECT_EQ(texts[3000], "0002");
}

// label names the case, change edits a fresh chart, and expected is the exception's short class
// name followed by its detail.
struct LimitCase {
    const char* label;
    std::function<void(BmsonData&)> change;
    std::string expected;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.label; }

class BmsonToChartLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(BmsonToChartLimit, RaisesTheBmsonError)
{
    BmsonData data = Chart();
    GetParam().change(data);
    try {
        // A limit of 64 positions per bar makes the resolution cases fail early.
        Convert(data, 64);
        FAIL() << "no exception";
    } catch (const VELKARO::BmsonException& error) {
        std::string name = VyUtility::ClassNameOf(typeid(error));
        // Keeps the part after the last colon, dropping namespaces. With no colon, rfind gives
        // npos, npos + 1 wraps to 0, and the whole name is kept.
        name = name.substr(name.rfind(':') + 1);
        std::string detail;
        if (auto* e = dynamic_cast<const VELKARO::NumberOfObjectsIsOutOfBmsRangeException*>(&error)) {
            detail = " " + e->GetText();
        } else if (auto* e = dynamic_cast<const VELKARO::BmsonResolutionExceededLimitException*>(&error)) {
            detail = " " + std::to_string(e->GetResolution());
        } else if (auto* e = dynamic_cast<const VELKARO::BmsonDataContradictionException*>(&error)) {
            detail = " " + e->GetText();
        }
        EXPECT_EQ(name + detail, GetParam().expected);
        // Every bmson error in these cases must abort immediately.
        EXPECT_EQ(error.GetErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmsonToChartLimit,
    ::testing::Values(
        LimitCase{"SoundChannels",
                  [](BmsonData& d) {
                      // 1296 (36 × 36) sound channels exceed the object limit.
                      for (int i = 0; i < 1296; ++i) {
                          AddSound(d, "a.wav", {});
                      }
                  },
                  "NumberOfObjectsIsOutOfBmsRangeException SoundChannel"},
        LimitCase{"BpmEvents", [](BmsonData& d) { d.bpm_events.assign(1296, {0, 120.0}); },
                  "NumberOfObjectsIsOutOfBmsRangeException BpmEvent"},
        LimitCase{"StopEvents",
                  [](BmsonData& d) {
                      // Stops at one pulse are one object: every one here has a pulse of its own.
                      for (uint64_t y = 0; y < 1296; ++y) {
                          d.stop_events.push_back({y * 60, 1});
                      }
                  },
                  "NumberOfObjectsIsOutOfBmsRangeException StopEvent"},
        LimitCase{"OnePositionTooFine", [](BmsonData& d) { AddSound(d, "a.wav", {Note(1, 1)}); },
                  "BmsonResolutionExceededLimitException 960"},
        LimitCase{"TwoPositionsTooFineTogether",
                  [](BmsonData& d) { AddSound(d, "a.wav", {Note(1, 15), Note(1, 20)}); },
                  "BmsonResolutionExceededLimitException 192"},
        LimitCase{"HugeBar",
                  [](BmsonData& d) {
                      // The bar is 4 × 2^50 pulses and pulse 3 shares no factor with it, so the
                      // needed count is far beyond 32 bits. It is reported as 4294967295, the
                      // largest 32-bit value.
                      d.info.resolution = 1ull << 50;
                      AddSound(d, "a.wav", {Note(1, 3)});
                  },
                  "BmsonResolutionExceededLimitException 4294967295"},
        LimitCase{"NoResolution", [](BmsonData& d) { d.info.resolution = 0; },
                  "BmsonDataContradictionException The resolution 0 is not between 1 and 4607078939487900."},
        LimitCase{"FarTooFineResolution", [](BmsonData& d) { d.info.resolution = 1ull << 63; },
                  "BmsonDataContradictionException The resolution 9223372036854775808 is not between 1 and "
                  "4607078939487900."},
        LimitCase{"NoteAtTheLastPulse",
                  [](BmsonData& d) { AddSound(d, "a.wav", {Note(1, std::numeric_limits<uint64_t>::max())}); },
                  "BmsonObjectIsOutOfBmsonLineRangeException"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BmsonToChart, AnySoundNameBecomesAWavEntry)
{
    // The name only selects a key sound; the converter's callbacks decide where it is read.
    for (const char* name : {"..\\a.wav", "../a.wav", "C:\\snd\\a.wav", "\\a.wav", "/a.wav", "a.wav:stream"}) {
        BmsonData data = Chart();
        AddSound(data, name, {Note(1, 0)});
        auto chart = Convert(data);
        EXPECT_EQ(chart->wav.Get(Word(1)), name);
        EXPECT_EQ(chart->headers.at("WAV01"), name);
    }
}

TEST(BmsonToChart, DefaultResolutionLimitIsTheParsers)
{
    // At 2^18 pulses per beat a bar is 2^20 pulses, and pulse 1 needs all of them, which the
    // default accepts. At 2^19 the bar needs 2^21 positions and is refused.
    BmsonData data = Chart(1 << 18);
    AddSound(data, "a.wav", {Note(1, 1)});
    EXPECT_EQ(Convert(data)->bars[0].GetResolution(), 1u << 20);
    data.info.resolution = 1 << 19;
    EXPECT_THROW(Convert(data), VELKARO::BmsonResolutionExceededLimitException);
}

struct NameCase {
    const char* name;
    bool inside;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class SoundChannelName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SoundChannelName, StaysInsideTheFolder)
{
    EXPECT_EQ(BmsonConverter::IsNameInsideFolder(GetParam().name), GetParam().inside);
}

// Dots inside a name, as in "a..b.wav" or "..kick.wav", stay inside. A ".." component, also with
// more dots or a trailing space, a drive, a stream colon, a leading separator or a UNC prefix all
// leave the folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundChannelName,
    ::testing::Values(NameCase{"kick.wav", true}, NameCase{"", true}, NameCase{"snd\\kick.wav", true},
                      NameCase{"snd/kick.wav", true}, NameCase{".\\kick.wav", true}, NameCase{"a..b.wav", true},
                      NameCase{"..kick.wav", true}, NameCase{"\x95\\kick.wav", true}, NameCase{"..", false},
                      NameCase{"..\\kick.wav", false}, NameCase{"../kick.wav", false},
                      NameCase{"snd\\..\\..\\kick.wav", false}, NameCase{"snd/../kick.wav", false},
                      NameCase{"snd\\..", false}, NameCase{"...\\kick.wav", false}, NameCase{".. \\kick.wav", false},
                      NameCase{"C:\\kick.wav", false}, NameCase{"C:kick.wav", false},
                      NameCase{"kick.wav:stream", false}, NameCase{"\\kick.wav", false}, NameCase{"/kick.wav", false},
                      NameCase{"\\\\server\\share\\kick.wav", false}));

// ---- BMS text and sliced WAV files ----

// A mono ramp: sample i is i + 1, so every slice shows where it was cut.
std::string RampWav(uint32_t length)
{
    std::vector<int32_t> samples(length);
    for (uint32_t i = 0; i < length; ++i) {
        // The modulo keeps samples inside 16 bits: below 30000, sample i is i + 1, and sample
        // 44099 is 14100.
        samples[i] = static_cast<int32_t>(i % 30000) + 1;
    }
    return VyTest::MakeWav(samples, 1, 44100, 16);
}

class BmsonToBms : public ::testing::Test {
protected:
    // Each test gets a temporary folder named after itself.
    BmsonToBms() : folder_(VyTest::MakeTempDirectory(TestName())) {}

    std::string In(const std::string& name) const { return folder_ + "\\" + name; }
    std::string Out(const std::string& name) const { return folder_ + "\\out\\" + name; }

    // The chart is read from song.bmson in the folder, and everything is written under out.
    void Run(const BmsonData& data) { BmsonConverter().ConvertToFileAndWave(data, In("song.bmson"), folder_ + "\\out"); }

    // The written chart as our own parser reads it.
    std::shared_ptr<BmsData> Written() { return VELKARO::BL::Parser::Parser().Parse(Out("song.bms")); }

    std::string folder_;
};

TEST_F(BmsonToBms, ContinuationCutsTheSoundIntoSlices)
{
    VyTest::WriteBytes(In("pad.wav"), RampWav(44100));
    BmsonData data = Chart();
    data.info.subartists = {"A", "B"};
    // At 120 BPM the continuation at 240 pulses comes after 0.5 s, 22050 samples. The first slice
    // is samples 0 to 22049, and the second starts at 22050 and runs to the sound's end, written
    // as 0.
    AddSound(data, "pad.wav", {Note(1, 0), Note(1, 240, 0, true)});
    Run(data);

    auto chart = Written();
    EXPECT_EQ(chart->wav.Get(Word(1)), "pad.wav-0-22049.wav");
    EXPECT_EQ(chart->wav.Get(Word(2)), "pad.wav-22050-0.wav");
    // The continuation at 240 is position 1 of 4 in channel 11.
    EXPECT_EQ(Reduced(*chart, 0, "11"), "01020000");
    EXPECT_EQ(chart->headers.at("SUBARTIST"), "A, B");
    EXPECT_EQ(chart->headers.at("PREVIWE_MUSIC"), "");
    EXPECT_EQ(chart->headers.at("RESOLUTION"), "240");

    const auto first = VyTest::ReadStereoWav16(Out("pad.wav-0-22049.wav"));
    const auto second = VyTest::ReadStereoWav16(Out("pad.wav-22050-0.wav"));
    // Each slice holds 22050 samples: the second is 44100 − 22050.
    ASSERT_EQ(first.left.size(), 22050u);
    ASSERT_EQ(second.left.size(), 22050u);
    EXPECT_EQ(first.left.front(), 1);
    EXPECT_EQ(first.left.back(), 22050);
    EXPECT_EQ(second.left.front(), 22051);
    // The mono ramp is read back on both channels, so the right channel ends on sample 44099,
    // 44100 % 30000 = 14100.
    EXPECT_EQ(second.right.back(), 44100 % 30000);
}

TEST_F(BmsonToBms, SlicesAreAsLongAsTheirOffsetsSay)
{
    // The sound ends long before the continuation: the first slice is padded with silence up to
    // its last offset, and the second one starts after the sound's end, so it is silence.
    VyTest::WriteBytes(In("kick.wav"), RampWav(100));
    BmsonData data = Chart();
    AddSound(data, "kick.wav", {Note(1, 0), Note(1, 240, 0, true)});
    Run(data);
    const auto first = VyTest::ReadStereoWav16(Out("kick.wav-0-22049.wav"));
    ASSERT_EQ(first.left.size(), 22050u);
    // The ramp's last value, 100, is at index 99, and silence follows it.
    EXPECT_EQ(first.left[99], 100);
    EXPECT_EQ(first.left[100], 0);
    EXPECT_EQ(first.right.back(), 0);
    // The second slice starts beyond the 100-sample sound and is empty.
    EXPECT_EQ(VyTest::ReadStereoWav16(Out("kick.wav-22050-0.wav")).left.size(), 0u);
}

TEST_F(BmsonToBms, EqualSliceListsShareOneFile)
{
    VyTest::WriteBytes(In("kick.wav"), RampWav(100));
    BmsonData data = Chart();
    // None of the three notes is continued, so each plays the whole sound, "0-0", and all share
    // one WAV index. Lane 0 becomes a background note at 480, position 1 of 2.
    AddSound(data, "kick.wav", {Note(1, 0), Note(2, 0), Note(0, 480)});
    Run(data);
    auto chart = Written();
    EXPECT_EQ(chart->wav.GetDefinedCount(), 1u);
    EXPECT_EQ(chart->wav.Get(Word(1)), "kick.wav-0-0.wav");
    EXPECT_EQ(Reduced(*chart, 0, "11"), "01");
    EXPECT_EQ(Reduced(*chart, 0, "12"), "01");
    EXPECT_EQ(BgmTexts(*chart, 0), std::vector<std::string>{"0001"});
    EXPECT_EQ(VyTest::ReadStereoWav16(Out("kick.wav-0-0.wav")).left.size(), 100u);
}

TEST_F(BmsonToBms, LongNotesAndLanes)
{
    VyTest::WriteBytes(In("a.wav"), RampWav(10));
    BmsonData data = Chart();
    // The note with length 480 becomes a start and an end in channel 51, at positions 0 and 1 of
    // 2. The other lanes land in channels 26, 16 and 0K, and channel 11 stays absent.
    AddSound(data, "a.wav", {Note(1, 0, 480), Note(16, 0), Note(8, 0), Note(20, 0)});
    Run(data);
    auto chart = Written();
    EXPECT_EQ(Reduced(*chart, 0, "51"), "0101");
    EXPECT_EQ(Reduced(*chart, 0, "26"), "01");
    EXPECT_EQ(Reduced(*chart, 0, "16"), "01");
    EXPECT_EQ(Reduced(*chart, 0, "0K"), "01");
    EXPECT_EQ(chart->bars[0].GetChannels().count(Word("11")), 0u);
}

TEST_F(BmsonToBms, SlicesOfSeveralSoundsAreMixed)
{
    VyTest::WriteBytes(In("a.wav"), RampWav(44100));
    VyTest::WriteBytes(In("b.wav"), RampWav(1000));
    BmsonData data = Chart();
    // b restarts at 240 while a continues there: the lane plays both slices at once.
    AddSound(data, "a.wav", {Note(1, 0), Note(1, 240, 0, true)});
    AddSound(data, "b.wav", {Note(1, 240)});
    data.bpm_events = {{120, 240.0}};
    data.stop_events = {{120, 240}};
    Run(data);
    auto chart = Written();
    // 120 pulses at 120 BPM, a beat of stop at 240 BPM, 120 pulses at 240 BPM: 11025 + 11025 + 5512.5.
    EXPECT_EQ(chart->wav.Get(Word(2)), "a.wav-27562-0+b.wav-0-0.wav");
    const auto mixed = VyTest::ReadStereoWav16(Out("a.wav-27562-0+b.wav-0-0.wav"));
    // The slice runs from 27562 to a's end, 44100 − 27562 samples. b's 1000-sample ramp is added
    // over the first 1000, so sample 0 is a's 27563 plus b's 1, and sample 1000 is a's value
    // alone.
    ASSERT_EQ(mixed.left.size(), 44100u - 27562u);
    EXPECT_EQ(mixed.left[0], 27563 + 1);
    EXPECT_EQ(mixed.left[1000], 28563 % 30000);
}

TEST_F(BmsonToBms, StopsAtOnePulseAddUpInTheTextAndTheSlices)
{
    VyTest::WriteBytes(In("a.wav"), RampWav(88200));
    BmsonData data = Chart();
    AddSound(data, "a.wav", {Note(1, 0), Note(1, 240, 0, true)});
    data.stop_events = {{120, 120}, {120, 120}};
    Run(data);
    auto chart = Written();
    // 120 pulses, half a beat and half a beat of stop, 120 pulses: 11025 + 22050 + 11025.
    EXPECT_EQ(chart->wav.Get(Word(2)), "a.wav-44100-0.wav");
    // The two 120-pulse stops become one STOP01 of 240 pulses (48), at position 1 of 8.
    EXPECT_EQ(chart->stop.Get(Word(1)), "48");
    EXPECT_FALSE(chart->stop.IsDefined(Word(2)));
    EXPECT_EQ(Reduced(*chart, 0, "09"), "0001000000000000");
}

TEST_F(BmsonToBms, OggIsFoundForAMissingWav)
{
    auto wave = std::make_shared<VELKARO::Core::Wave>();
    wave->GetPositiveHalf().assign(4410, VELKARO::Core::Sample(1 << 28));
    // Only x.ogg exists, while the chart names x.wav. Its 4410 samples still come out in the
    // slice.
    wave->WriteToFileAsOgg(In("x.ogg"), 0.5f);
    BmsonData data = Chart();
    AddSound(data, "x.wav", {Note(0, 0)});
    Run(data);
    EXPECT_EQ(VyTest::ReadStereoWav16(Out("x.wav-0-0.wav")).left.size(), 4410u);
}

TEST_F(BmsonToBms, BgaAndReferencedFiles)
{
    VyTest::WriteBytes(In("back.png"), "back");
    VyTest::WriteBytes(In("a.bmp"), "bmp");
    BmsonData data = Chart();
    data.info.back_image = "images\\back.png";
    // The two BGA ids share one file but get two BMP indices, 01 and 02, in id order. The layer
    // event at 480 is position 1 of 2 in channel 07.
    data.bga.bga_header = {{7, "a.bmp"}, {9, "a.bmp"}};
    data.bga.bga_events = {{0, 7}};
    data.bga.layer_events = {{480, 9}};
    data.bga.poor_events = {{0, 8}};
    Run(data);
    auto chart = Written();
    EXPECT_EQ(chart->bmp.Get(Word(1)), "a.bmp");
    EXPECT_EQ(chart->bmp.Get(Word(2)), "a.bmp");
    EXPECT_EQ(Reduced(*chart, 0, "04"), "01");
    EXPECT_EQ(Reduced(*chart, 0, "07"), "0002");
    EXPECT_EQ(chart->headers.at("BACKBMP"), "images\\back.png");
    EXPECT_EQ(VyTest::ReadBytes(Out("back.png")), "back");
    EXPECT_EQ(VyTest::ReadBytes(Out("a.bmp")), "bmp");

    // The banner file does not exist, so copying it fails.
    data.info.banner_image = "missing.png";
    try {
        Run(data);
        FAIL() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        const std::string text = error.what();
        // The error's text must begin with the copy of the missing file, source first and
        // destination second.
        EXPECT_EQ(text.find("copy \"" + In("missing.png") + "\" \"" + Out("missing.png") + "\""), 0u) << text;
    }
}

TEST_F(BmsonToBms, SoundsInSubFoldersStayThere)
{
    ::CreateDirectoryA(In("snd").c_str(), nullptr);
    VyTest::WriteBytes(In("snd\\a.wav"), RampWav(10));
    BmsonData data = Chart();
    AddSound(data, "snd\\a.wav", {Note(0, 0)});
    Run(data);
    EXPECT_EQ(Written()->wav.Get(Word(1)), "snd\\a.wav-0-0.wav");
    // The slice is written under the same sub-folder in the output.
    EXPECT_TRUE(VyTest::FileExists(Out("snd\\a.wav-0-0.wav")));
}

TEST_F(BmsonToBms, RelativeFoldersAreCreated)
{
    VyTest::WriteBytes(In("a.wav"), RampWav(10));
    // The working directory is saved and restored, so later tests are unaffected. In between, the
    // relative "song.bmson" and "new\\out" resolve against folder_.
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryA(folder_.c_str()));
    BmsonData data = Chart();
    AddSound(data, "a.wav", {Note(0, 0)});
    // Neither level of "new\\out" exists yet.
    EXPECT_NO_THROW(BmsonConverter().ConvertToFileAndWave(data, "song.bmson", "new\\out"));
    ::SetCurrentDirectoryA(previous);
    EXPECT_TRUE(VyTest::FileExists(In("new\\out\\song.bms")));
    EXPECT_TRUE(VyTest::FileExists(In("new\\out\\a.wav-0-0.wav")));
}

TEST_F(BmsonToBms, FaultyChartsWriteNothing)
{
    // The chart lies in a sub-folder, so that "..\a.wav" names a sound that exists.
    VyTest::WriteBytes(In("a.wav"), RampWav(10));
    ::CreateDirectoryA(In("sub").c_str(), nullptr);
    VyTest::WriteBytes(In("sub\\a.wav"), RampWav(10));
    // The faults are: a sound above the chart's folder, a continuation with no earlier note, BPM
    // 0, a NaN BPM, and lanes -1 and 1296.
    const std::vector<std::function<void(BmsonData&)>> faults = {
        [](BmsonData& d) { AddSound(d, "..\\a.wav", {Note(0, 0)}); },
        [](BmsonData& d) { AddSound(d, "a.wav", {Note(1, 0, 0, true)}); },
        [](BmsonData& d) { d.info.init_bpm = 0; },
        [](BmsonData& d) { d.bpm_events = {{0, std::numeric_limits<double>::quiet_NaN()}}; },
        [](BmsonData& d) { AddSound(d, "a.wav", {Note(-1, 0)}); },
        [](BmsonData& d) { AddSound(d, "a.wav", {Note(1296, 0)}); },
    };
    for (size_t i = 0; i < faults.size(); ++i) {
        BmsonData data = Chart();
        faults[i](data);
        EXPECT_ANY_THROW(BmsonConverter().ConvertToFileAndWave(data, In("sub\\song.bmson"), In("sub\\out"))) << i;
        // Not even the out folder is created when a chart is refused.
        EXPECT_FALSE(VyTest::FileExists(In("sub\\out"))) << i;
        EXPECT_FALSE(VyTest::FileExists(In("sub\\a.wav-0-0.wav"))) << i;
    }
    BmsonData data = Chart();
    AddSound(data, "a.wav", {Note(1, 0, 0, true)});
    try {
        Run(data);
        FAIL() << "no exception";
    } catch (const VELKARO::BmsonDataContradictionException& error) {
        // The message is compared word for word.
        EXPECT_EQ(error.GetText(),
                  "An note without a continuation flag does not exist before an note with a continuation flag.");
    }
}

// ---- Whole conversions ----

const std::string Clicks = R"({"version": "1.0.0",
 "info": {"title": "t", "artist": "a", "genre": "g", "chart_name": "c", "level": 1, "init_bpm": 120, "resolution": 240},
 "sound_channels": [{"name": "click.wav", "notes": [{"x": 1, "y": 0, "l": 0, "c": false},
   {"x": 2, "y": 240, "l": 0, "c": false}, {"x": 3, "y": 480, "l": 0, "c": true},
   {"x": 0, "y": 1440, "l": 0, "c": false}]}],
 "bpm_events": [{"y": 960, "bpm": 240}],
 "stop_events": [{"y": 480, "duration": 480}]})";

TEST(BmsonConversion, MixesEverySoundAtItsPulse)
{
    VyTest::ChartConversion conversion(TestName());
    conversion.AddFile("click.wav", VyTest::MakeClickWav(100, 10000));
    ASSERT_TRUE(conversion.Run(Clicks, "out.wav", "song.BMSON"));
    EXPECT_EQ(conversion.errors, std::vector<std::string>{});
    // 0 and 240 at 120 BPM (the continuation at 480 plays nothing new); two beats of stop at
    // 480; 960 is reached after 1 s + 1 s + 1 s; 480 pulses at 240 BPM add 0.5 s.
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), (std::vector<size_t>{0, 22050, 154350}));
    // The path is kept as given, including the upper-case extension.
    EXPECT_EQ(conversion.converter->GetBmsData()->path, conversion.PathOf("song.BMSON"));
}

TEST(BmsonConversion, StopsAtOnePulseConvertAsOneStopAsLongAsBoth)
{
    const auto convert = [](const std::string& chart, const char* label) {
        VyTest::ChartConversion conversion(TestName() + label);
        conversion.AddFile("click.wav", VyTest::MakeClickWav(100, 10000));
        EXPECT_TRUE(conversion.Run(chart, "out.wav", "song.bmson")) << label;
        return VyTest::ReadBytes(conversion.PathOf("out.wav"));
    };
    std::string twice = Clicks;
    const std::string one = R"({"y": 480, "duration": 480})";
    // The single 480-pulse stop is replaced by two 240-pulse stops at the same pulse. The whole
    // output file must come out byte for byte the same.
    twice.replace(twice.find(one), one.size(), R"({"y": 480, "duration": 240}, {"y": 480, "duration": 240})");
    const std::string expected = convert(Clicks, "-one");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(convert(twice, "-two") == expected);
}

TEST(BmsonConversion, FaultyDocumentEndsTheConversion)
{
    VyTest::ChartConversion conversion(TestName());
    // A number as the version is a description error, and no output is written.
    EXPECT_FALSE(conversion.Run("{\n\"version\": 1}", "out.wav", "song.bmson"));
    EXPECT_EQ(conversion.errors, std::vector<std::string>{"ConvertBmsonDescriptionException"});
    // The report returned by the converter is the last message the conversion received.
    EXPECT_EQ(conversion.converter->GetReport(), conversion.messages.back());
    EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
}

TEST(BmsonConversion, DescriptionErrorsReachTheirCallback)
{
    // Even when the abort settings let the report return, the stage ends: there is no chart.
    VyTest::ChartConversion conversion(TestName());
    conversion.parameter.immediately_abort_error_level = 0;
    conversion.parameter.delay_abort_error_level = 0;
    int line = 0;
    bool called = false;
    conversion.AddFile("song.bmson", "\n\n[]");
    conversion.parameter.input_file_path = conversion.PathOf("song.bmson");
    VELKARO::Core::Converter converter(conversion.parameter);
    converter.callbacks.convert_bmson_description_exception_callback = [&](VELKARO::Core::Converter&,
                                                                           VELKARO::ConvertException& e) {
        called = true;
        line = dynamic_cast<VELKARO::ConvertBmsonDescriptionException&>(e).GetLine();
    };
    EXPECT_FALSE(converter.Convert());
    EXPECT_TRUE(called);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
}

TEST(BmsonConversion, SoundNamesOutsideTheFolderConvert)
{
    // The callback decides the path; nothing is written under the name, so any name will do.
    for (const char* name : {"..\\click.wav", "../click.wav", "C:\\snd\\click.wav", "\\click.wav", "/click.wav"}) {
        VyTest::ChartConversion conversion(TestName());
        conversion.AddFile("click.wav", VyTest::MakeClickWav(100, 10000));
        std::string escaped;
        // Backslashes are doubled to stay literal inside the JSON string.
        for (const char* c = name; *c; ++c) {
            escaped += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
        }
        conversion.AddFile("song.bmson", R"({"version": "1", "info": {"title": "t", "artist": "a", "genre": "g",
          "chart_name": "c", "level": 1, "init_bpm": 120}, "sound_channels": [{"name": ")" +
                                             escaped + R"(", "notes": [{"x": 1, "y": 0, "l": 0, "c": false}]}]})");
        conversion.parameter.input_file_path = conversion.PathOf("song.bmson");
        VELKARO::Core::Converter converter(conversion.parameter);
        std::vector<std::string> asked;
        // The callback receives the name exactly as the chart spells it and points every name to
        // the same click.wav.
        converter.callbacks.decide_audio_file_path_callback = [&](VELKARO::Core::Converter& c, const std::string& n) {
            asked.push_back(n);
            c.SetAudioFilePath(conversion.PathOf("click.wav"));
        };
        converter.callbacks.decide_output_file_path_callback = [&](VELKARO::Core::Converter& c) {
            c.SetOutputFilePath(conversion.PathOf("out.wav"));
        };
        ASSERT_TRUE(converter.Convert()) << name;
        EXPECT_EQ(asked, std::vector<std::string>{name});
        EXPECT_EQ(converter.GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::None) << name;
        const auto track = VyTest::ReadStereoWav16(conversion.PathOf("out.wav"));
        // The single note gives one onset, at sample 0.
        EXPECT_EQ(VyTest::FindOnsets(track.left), std::vector<size_t>{0}) << name;
    }
}

TEST(BmsonConversion, ConversionErrorsAreBmsonErrors)
{
    VyTest::ChartConversion limited(TestName() + "-limit");
    // Clicks needs 4 positions in bar 0, for pulses 0, 240 and 480, which is more than 2.
    limited.parameter.bar_resolution_max = 2;
    limited.AddFile("click.wav", VyTest::MakeClickWav(100, 10000));
    EXPECT_FALSE(limited.Run(Clicks, "out.wav", "song.bmson"));
    EXPECT_EQ(limited.errors, std::vector<std::string>{"BmsonResolutionExceededLimitException"});

    // Any guard below the test's own working set stops the chart as its bars grow.
    VyTest::ChartConversion guarded(TestName() + "-guard");
    // A guard of 1 MB lies below the test's own working set.
    guarded.parameter.usable_memory_mega_byte_size = 1;
    guarded.AddFile("click.wav", VyTest::MakeClickWav(100, 10000));
    EXPECT_FALSE(guarded.Run(Clicks, "out.wav", "song.bmson"));
    EXPECT_EQ(guarded.errors, std::vector<std::string>{"BmsonUsedMemoryExceededLimitException"});
    const std::string format = VELKARO::StringTable::Message::Converter::UsedMemoryExceededLimit.GetString();
    // Only the text before the first % is compared, the fixed part of the format.
    EXPECT_EQ(guarded.converter->GetReport()->substr(0, format.find('%')), format.substr(0, format.find('%')));
    EXPECT_FALSE(VyTest::FileExists(guarded.PathOf("out.wav")));

    VyTest::ChartConversion missing(TestName() + "-missing");
    // The input file does not exist, so reading it fails at the access stage.
    missing.parameter.input_file_path = missing.PathOf("none.bmson");
    VELKARO::Core::Converter converter(missing.parameter);
    std::vector<std::string> errors;
    converter.callbacks.bms_file_access_exception_callback = [&](VELKARO::Core::Converter&, VELKARO::ConvertException&) {
        errors.push_back("access");
    };
    EXPECT_FALSE(converter.Convert());
    // Only the access callback is called, exactly once.
    EXPECT_EQ(errors, std::vector<std::string>{"access"});
}

} // namespace
