// Generated charts with click key sounds, converted to WAV: every click must sound at the
// sample that the tempo, stop and bar-length arithmetic predicts.
#include "vy_gtest.h"
#include "chart_conversion.h"
#include "tests/support/english_messages.h"
#include "tests/support/test_name.h"

#include "base/bms_data.h"
#include "common/file_convert_exception.h"
#include "common/error_level.h"
#include "core/wave.h"
#include "core/wave_maker.h"

#include <cctype>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <ostream>

using VELKARO::Core::ConvertParameter;
using VELKARO::Core::NormalizeKind;
using VyTest::ChartConversion;

namespace {

using VyTest::TestName;

// One row of the parameterised mix test: a chart, the left-channel onsets it must produce, the
// exception names it must report in the order they are reported, and an optional change to the
// conversion parameters made before the run.
struct MixCase {
    const char* label;
    std::string chart;
    // Sample indices at which clicks start in the left channel, as found by FindOnsets. At 120 BPM
    // and 44100 Hz a beat is 22050 samples and a four-beat bar is 88200.
    std::vector<size_t> onsets;
    std::vector<std::string> errors;
    // Left empty for most cases. When it is set, it runs on the parameters after the key sounds
    // are added and before Run, so it can move the start bar or the end bar, or switch on
    // trimming.
    std::function<void(ConvertParameter&)> adjust;
};

// gtest prints a parameter through PrintTo, so a failing case is named by its label and not shown
// as raw bytes.
void PrintTo(const MixCase& c, std::ostream* os) { *os << c.label; }

class MixinTest : public ::testing::TestWithParam<MixCase> {};

TEST_P(MixinTest, ClicksSoundAtPredictedSamples)
{
    // The conversion is named after the running test, so files added for one case do not meet
    // those of another.
    ChartConversion conversion(TestName());
    // Both clicks are 100 samples long, but a.wav peaks at 1000 and b.wav at 2000, so a misplaced
    // b.wav shows as a different sound and not as a shifted a.wav.
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.AddFile("b.wav", VyTest::MakeClickWav(100, 2000));
    if (GetParam().adjust) {
        GetParam().adjust(conversion.parameter);
    }
    // ASSERT rather than EXPECT, because a failed run leaves no track worth comparing.
    ASSERT_TRUE(conversion.Run(GetParam().chart));
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), GetParam().onsets);
    // The key sounds are mono, so both output channels must carry the same samples. A difference
    // would mean a sound was panned or dropped on one side.
    EXPECT_EQ(conversion.track.left, conversion.track.right);
    EXPECT_EQ(conversion.errors, GetParam().errors);
}

// Every case shares this header, so one bar at 120 BPM is 4 × 0.5 s × 44100 = 88200 samples. The
// expected onsets below are multiples and fractions of that figure.
const std::string Header = "#BPM 120\n#WAV01 a.wav\n";

// Worked traces. Under TempoChangeMidBar, bar 1 starts at 88200, and its first half at 120 BPM
// takes 44100 samples, giving 132300. The tempo F0 (hex 240) then runs the second half in 22050
// samples, so bar 2 starts at 154350. Under Stop, 48 stops for 22050 samples, one beat at 120,
// which pushes bar 1 to 110250. Under DecimalStop, 24.5/48 × 22050 = 11254.69 samples, and the
// click lands at 88200 + 11254. Under BarLength, 0.75 makes bar 1 last 66150 samples.
INSTANTIATE_TEST_SUITE_P(
    TimeLine, MixinTest,
    ::testing::Values(
        MixCase{"FourBeatsAndNextBar", Header + "#00011:01010101\n#00111:01\n", {0, 22050, 44100, 66150, 88200}, {}},
        MixCase{"ResolutionKeepsBarLength", Header + "#00011:01000000000000000000000000000000\n#00111:01\n", {0, 88200}, {}},
        MixCase{"EmptyBarsAddTime", Header + "#00311:01\n", {264600}, {}},
        MixCase{"TempoChangeMidBar", Header + "#00111:0101\n#00103:00F0\n#00211:01\n", {88200, 132300, 154350}, {}},
        MixCase{"TempoChangeGovernsItsOwnPosition", Header + "#00003:F0\n#00011:01\n#00111:01\n", {0, 44100}, {}},
        MixCase{"ExtendedTempo", Header + "#BPM01 60\n#00108:01\n#00111:01\n#00211:01\n", {88200, 264600}, {}},
        MixCase{"ExtendedTempoDecimal", Header + "#BPM01 90.5\n#00108:01\n#00111:01\n#00211:01\n", {88200, 205150}, {}},
        MixCase{"Stop", Header + "#STOP01 48\n#00009:01\n#00011:01\n#00111:01\n", {0, 110250}, {}},
        MixCase{"StopIsNotScaledByBarLength", Header + "#STOP01 48\n#00002:0.5\n#00009:01\n#00111:01\n", {66150}, {}},
        MixCase{"StopAtTheNewTempo", Header + "#STOP01 48\n#00003:F0\n#00009:01\n#00111:01\n", {55125}, {}},
        MixCase{"DecimalStop", Header + "#STOP01 24.5\n#00009:01\n#00111:01\n", {99454},
                {"ConvertBmsDescriptionException", "InvalidFormatAsStopSequenceException"}},
        MixCase{"BarLength", Header + "#00102:0.75\n#00111:01\n#00211:01\n", {88200, 154350}, {}},
        MixCase{"NegativeTempoRunsBackwards", "#BPM -120\n#WAV01 a.wav\n#00011:01\n#00111:01\n", {0, 88200}, {}},
        MixCase{"LongNotePairEndIsSilent", Header + "#00051:01000100\n#00211:01\n", {0, 176400}, {}},
        MixCase{"LongNoteInvalidEnclose", Header + "#WAV02 b.wav\n#00051:01000200\n", {0},
                {"LongNoteObjectInvalidEncloseException"}},
        MixCase{"LongNoteNotEnclosed", Header + "#00051:01\n", {0}, {"LongNoteObjectNotEnclosedException"}},
        MixCase{"LnobjEndMarkerIsSilentOnPlayerChannels", Header + "#WAV02 b.wav\n#LNOBJ 02\n#00011:0102\n#00101:02\n",
                {0, 88200}, {}},
        MixCase{"MissingKeySound", Header + "#WAV03 missing.wav\n#00011:0103\n", {0},
                {"EntriedAudioFileNotFoundException", "NotEntriedWavWasUsedException"}},
        MixCase{"BadTempoChangeKeepsTempo", Header + "#00103:0Z\n#00111:01\n", {88200},
                {"InvalidFormatAsBpmChangeValueException"}},
        MixCase{"MissingExtendedTempoKeepsTempo", Header + "#00108:05\n#00111:01\n", {88200},
                {"ConvertBmsDescriptionException", "ExtendedBpmChangeEntryNotExistException"}},
        MixCase{"MissingStopIsNothing", Header + "#00009:05\n#00111:01\n", {88200},
                {"ConvertBmsDescriptionException", "StopSequenceEntryNotExistException"}},
        MixCase{"StartBarBeginsAtZero", Header + "#00011:01\n#00111:01\n#00211:01\n", {0, 88200}, {},
                [](ConvertParameter& p) { p.convert_start_bar_number = 1; }},
        MixCase{"BarsBeforeStartHaveNoTempoEffect", Header + "#00003:F0\n#00111:01\n#00211:01\n", {0, 88200}, {},
                [](ConvertParameter& p) { p.convert_start_bar_number = 1; }},
        MixCase{"EndBarLimitsTheMix", Header + "#00011:01\n#00111:01\n#00211:01\n", {0, 88200}, {},
                [](ConvertParameter& p) { p.convert_end_bar_number = 1; }},
        MixCase{"NegativeEndBarNeverLimits", Header + "#00011:01\n#00211:01\n", {0, 176400}, {},
                [](ConvertParameter& p) { p.convert_end_bar_number = -1; }},
        MixCase{"TrimmingKeepsItsBars", Header + "#00011:01\n#00111:0101\n#00211:01\n#00311:01\n", {0, 44100, 88200},
                {},
                [](ConvertParameter& p) {
                    // Bar 1's two clicks land at 0 and 44100 after the cut. Bar 2's click lies on
                    // bar 1's end and still shows, at 88200.
                    p.do_triming = true;
                    p.triming_start_bar_number = 1;
                    p.triming_end_bar_number = 1;
                }},
        // Bars 2 and 3 are mixed from sample 0; the end bar 1 is never met.
        MixCase{"TrimmingEndBeforeTheFirstBarTrimsToTheEnd", Header + "#00011:01\n#00111:01\n#00211:01\n#00311:01\n",
                {0}, {},
                [](ConvertParameter& p) {
                    // With conversion starting at bar 2, bar 3 begins at 88200. Trimming from bar
                    // 3 cuts there, so bar 3's click is the only onset left, at 0.
                    p.convert_start_bar_number = 2;
                    p.do_triming = true;
                    p.triming_start_bar_number = 3;
                    p.triming_end_bar_number = 1;
                }}),
    [](const auto& info) { return std::string(info.param.label); });

// The chart with every object line of a bar written at the bar's whole resolution, the least
// common multiple of its lines' lengths: the form in which each line names every position.
std::string WrittenAtBarResolution(const std::string& chart)
{
    // The chart is split into lines first, because the second pass needs every object line's
    // length before it rewrites any of them.
    std::vector<std::string> lines;
    std::istringstream stream(chart);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // An object line has the form #BBBCC:pairs, with a three-digit bar and a two-digit channel.
    // Channel 02 is left out because its lines hold a bar length such as 0.75, not two-character
    // objects. Header lines fail the digit test at index 1.
    auto isObjectLine = [](const std::string& line) {
        return line.size() > 7 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1])) &&
               line[6] == ':' && line.compare(4, 2, "02") != 0;
    };
    // Keyed by the three-digit bar string, so lines on different channels of one bar share one
    // resolution.
    std::map<std::string, uint64_t> resolutions;
    for (const auto& line : lines) {
        if (isObjectLine(line)) {
            // Each bar starts at 1, the identity for lcm, and only object lines seed an entry.
            uint64_t& resolution = resolutions.emplace(line.substr(1, 3), 1).first->second;
            // The objects are counted as pairs, so an odd trailing character is dropped. Lines of
            // 1, 2 and 3 pairs in bar 000 give lcm 6.
            resolution = std::lcm(resolution, static_cast<uint64_t>((line.size() - 7) / 2));
        }
    }
    std::string written;
    for (const auto& line : lines) {
        if (!isObjectLine(line)) {
            written += line + "\n";
            continue;
        }
        const std::size_t length = (line.size() - 7) / 2;
        // The first pass put every object line's bar into the map, so this lookup never creates an
        // entry. The step is exact because resolution is a multiple of length.
        const std::size_t step = resolutions[line.substr(1, 3)] / length;
        // The line is rebuilt as resolution pairs of zeros, and each original object is copied to
        // its stretched slot. For example, 0002 in a bar of resolution 6 has step 3 and becomes
        // 000000020000.
        std::string objects(length * step * 2, '0');
        for (std::size_t j = 0; j < length; ++j) {
            objects.replace(j * step * 2, 2, line, 7 + j * 2, 2);
        }
        // The #BBBCC: prefix is kept unchanged, so only the spacing of the objects differs from
        // the input.
        written += line.substr(0, 7) + objects + "\n";
    }
    return written;
}

// A chart whose object lines, within one bar, have differing numbers of pairs.
struct StretchCase {
    const char* label;
    std::string chart;
};

void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.label; }

// Converts each chart twice, once as written and once stretched by WrittenAtBarResolution, and the
// two results must agree in every observable way.
class LinesOfManyLengthsTest : public ::testing::TestWithParam<StretchCase> {};

// Every object of the chart as "bar:channel:position/resolution=object", in walking order.
std::vector<std::string> WalkedObjects(const VELKARO::BL::BmsData& chart)
{
    std::vector<std::string> objects;
    // All BarCount bars are walked, including empty ones, so objects in late bars are compared
    // too.
    for (unsigned number = 0; number < VELKARO::BL::BmsData::BarCount; ++number) {
        const auto& bar = chart.bars[number];
        for (const auto& placed : bar.GetObjectsInTimeOrder()) {
            // The bar's resolution is part of every entry. Equal lists therefore require both
            // charts to yield the same resolution and the same positions, not just the same
            // timing.
            objects.push_back(std::to_string(number) + ":" + placed.channel->GetChannelNumber().ToString() + ":" +
                              std::to_string(placed.position) + "/" + std::to_string(bar.GetResolution()) + "=" +
                              placed.object.ToString());
        }
    }
    return objects;
}

TEST_P(LinesOfManyLengthsTest, ConvertAsTheLinesWrittenAtTheBarsResolution)
{
    // If stretching leaves the chart unchanged, the comparison proves nothing, so the test
    // requires at least one line to be rewritten.
    const std::string stretched = WrittenAtBarResolution(GetParam().chart);
    ASSERT_NE(stretched, GetParam().chart);
    std::vector<std::unique_ptr<ChartConversion>> conversions;
    for (const std::string& chart : {GetParam().chart, stretched}) {
        // The vector's size gives each conversion its own name and files. The unique_ptr keeps
        // both alive for the comparisons after the loop.
        auto conversion = std::make_unique<ChartConversion>(TestName() + std::to_string(conversions.size()));
        conversion->AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
        // Here b.wav lasts 3000 samples, long enough to overlap later objects, so cancelling or
        // overlapping on a re-sound shows in the track.
        conversion->AddFile("b.wav", VyTest::MakeClickWav(3000, 2000));
        ASSERT_TRUE(conversion->Run(chart)) << chart;
        conversions.push_back(std::move(conversion));
    }
    // Index 0 is the chart as given, and index 1 is its stretched form, which is used as the
    // reference.
    const ChartConversion& written = *conversions[0];
    const ChartConversion& expected = *conversions[1];
    EXPECT_EQ(WalkedObjects(*written.converter->GetBmsData()), WalkedObjects(*expected.converter->GetBmsData()));
    // Play time is compared apart from the wave, because trailing time after the last sound does
    // not have to show in the track.
    EXPECT_EQ(written.converter->GetBmsData()->CalculatePlayTime(),
              expected.converter->GetBmsData()->CalculatePlayTime());
    EXPECT_EQ(written.errors, expected.errors);
    // Guards against two empty tracks comparing equal.
    EXPECT_FALSE(written.track.left.empty());
    EXPECT_EQ(written.track.left, expected.track.left);
    EXPECT_EQ(written.track.right, expected.track.right);
}

// Two key sounds at 120 BPM. The stretch cases use b.wav for collisions, long-note ends and
// re-sounds.
const std::string TwoSounds = "#BPM 120\n#WAV01 a.wav\n#WAV02 b.wav\n";

// Worked stretch. In TempoAndStop, bar 000 holds lines of 3, 4, 2 and 5 pairs, so every one is
// rewritten at lcm 60. Bar 001's lines all have 3 pairs and stay as they are. The 02 lines in
// BarLengthsAndUndefinedObjects are kept as written.
INSTANTIATE_TEST_SUITE_P(
    TimeLine, LinesOfManyLengthsTest,
    ::testing::Values(
        StretchCase{"BackgroundLines",
                    TwoSounds + "#00001:01\n#00001:0002\n#00001:000001\n#00011:0102\n#00101:0000000000010000\n"},
        StretchCase{"TempoAndStop", TwoSounds + "#BPM01 90\n#STOP01 96\n#00003:0078F0\n#00008:00000001\n#00009:0001\n"
                                                "#00011:0101010101\n#00112:010202\n#00109:000001\n"},
        StretchCase{"LongNotesAndEndMarkers", TwoSounds + "#LNOBJ 02\n#00051:0100\n#00051:000000000001\n"
                                                          "#00011:010002\n#00012:0001000002\n"},
        StretchCase{"CollisionsAcrossLengths", TwoSounds +
                                                   "#00011:0102\n#00011:00000200\n#00001:01\n#00001:0000000002\n"
                                                   "#00111:01\n#00111:010101\n"},
        StretchCase{"BarLengthsAndUndefinedObjects", TwoSounds + "#00002:0.75\n#00011:0109\n#00012:000001\n"
                                                                 "#00202:1.5\n#00201:0000020000000001\n#00211:02\n"},
        StretchCase{"SoundPlayedAgainCancelled", TwoSounds + "#00011:0202\n#00012:00000200\n#00101:02020202020202\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Mixin, TrimmingCutsAtTheWaveLength)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.parameter.do_triming = true;
    conversion.parameter.triming_start_bar_number = 1;
    // Bar 5 lies past every bar with objects, so the cut runs to the end of the track.
    conversion.parameter.triming_end_bar_number = 5;
    ASSERT_TRUE(conversion.Run(Header + "#00011:01\n#00111:01\n"));
    // The end bar is never met, so the cut is Trim(88200, 88300): the last click and one more index.
    EXPECT_EQ(conversion.track.left.size(), 101u);
    // Bar 0's click falls before the trim start, so the only onset left is bar 1's click, now at
    // 0.
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), std::vector<size_t>{0});
}

// An error that ends the conversion in the mix leaves the sounds placed before it mixed, as a
// mix at each object would: the track of the chart up to the error.
TEST(Mixin, AnAbortKeepsWhatWasMixedBeforeIt)
{
    struct Case {
        const char* label;
        std::string objects;
        // The objects before the error, converted to the end.
        std::string before;
    };
    // In each chart, a.wav, which lasts 50000 samples, is sounded and then met by an error at
    // NeedFix level. before lists only what comes ahead of that error.
    const std::vector<Case> cases = {
        {"a long note closed by another sound", "#00011:01\n#00111:02\n#00251:0102\n#00311:01\n",
         "#00011:01\n#00111:02\n#00251:01\n"},
        {"after a sound cut where it sounds again", "#00011:01010000\n#00151:0102\n#00211:01\n",
         "#00011:01010000\n#00151:01\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both runs use identical key sounds and header, so they can differ only in their objects
        // and abort level.
        auto convert = [&](const std::string& objects, const std::string& name, int abortLevel) {
            auto conversion = std::make_unique<ChartConversion>(TestName() + "-" + name);
            // A constant 1000 over 50000 samples, long enough to reach past the later objects and
            // show whether they cut it.
            conversion->AddFile("a.wav", VyTest::MakeWav(std::vector<int32_t>(50000, 1000), 1, 44100, 16));
            conversion->AddFile("b.wav", VyTest::MakeClickWav(100, 2000));
            conversion->parameter.immediately_abort_error_level = abortLevel;
            conversion->Run("#BPM 120\n#WAV01 a.wav\n#WAV02 b.wav\n" + objects);
            return conversion;
        };
        // Aborting at NeedFix makes the invalid long-note pair end the conversion.
        const auto aborted = convert(c.objects, "aborted", VELKARO::ErrorLevel::NeedFix);
        EXPECT_EQ(aborted->errors, std::vector<std::string>{"LongNoteObjectInvalidEncloseException"});
        // The abort leaves no output file, yet the wave mixed so far stays readable from the
        // converter.
        EXPECT_FALSE(VyTest::FileExists(aborted->PathOf("out.wav")));
        // The before chart runs at the ImmediatelyAbort level, so the errors of its unclosed long
        // note do not stop it. It mixes to the end.
        const auto before = convert(c.before, "before", VELKARO::ErrorLevel::ImmediatelyAbort);
        const auto& mixed = aborted->converter->GetWave();
        ASSERT_TRUE(mixed);
        EXPECT_GT(mixed->GetPositiveLength(), 0u);
        // Compared with == inside EXPECT_TRUE, so a mismatch reports only false and does not print
        // tens of thousands of samples.
        EXPECT_TRUE(mixed->GetPositiveHalf() == before->converter->GetWave()->GetPositiveHalf());
        // Nothing before sample 0 was placed, so the negative half of the aborted mix stays empty.
        EXPECT_TRUE(mixed->GetNegativeHalf().empty());
    }
}

// One re-sound case: the objects, the cancel setting, the expected left length, and spot samples
// that show whether the sound was cut or overlapped.
struct ResoundCase {
    const char* label;
    std::string objects;
    bool cancel;
    // Total left-channel length in samples.
    size_t length;
    // Sample index and the value expected there.
    std::vector<std::pair<size_t, int16_t>> values;
};

void PrintTo(const ResoundCase& c, std::ostream* os) { *os << c.label; }

// Runs each ResoundCase against a constant 50000-sample key sound.
class ResoundTest : public ::testing::TestWithParam<ResoundCase> {};

TEST_P(ResoundTest, SoundPlayedAgain)
{
    ChartConversion conversion(TestName());
    // 50000 equal samples, so overlaps show as doubled values.
    conversion.AddFile("long.wav", VyTest::MakeWav(std::vector<int32_t>(50000, 1000), 1, 44100, 16));
    // Chooses between cutting the earlier sound and summing with it when the same key sound starts
    // again while it is still playing.
    conversion.parameter.cancel_at_resounding = GetParam().cancel;
    ASSERT_TRUE(conversion.Run("#BPM 120\n#WAV01 long.wav\n" + GetParam().objects));
    const auto& left = conversion.track.left;
    // ASSERT first, so the spot reads below never index past the track.
    ASSERT_EQ(left.size(), GetParam().length);
    for (const auto& [index, value] : GetParam().values) {
        EXPECT_EQ(left[index], value) << "at " << index;
    }
}

// Objects at positions 0 and 1 of 4 start 22050 apart, so the second sound ends at 22050 + 50000 =
// 72050. Without cancelling, 22050 to 49999 sum to 2000. With cancelling they stay at 1000. On
// channels 11 and 12 the same slot at one position plays once, so the values stay at 1000.
INSTANTIATE_TEST_SUITE_P(
    Mixin, ResoundTest,
    ::testing::Values(
        ResoundCase{"CancellingCutsThePreviousSound", "#00011:01010000\n", true, 72050,
                    {{0, 1000}, {22049, 1000}, {22050, 1000}, {49999, 1000}, {72049, 1000}}},
        ResoundCase{"WithoutCancellingSoundsOverlap", "#00011:01010000\n", false, 72050,
                    {{22049, 1000}, {22050, 2000}, {49999, 2000}, {50000, 1000}}},
        ResoundCase{"SameSlotOnTwoChannelsAtOnePositionSoundsOnce", "#00011:01\n#00012:01\n", true, 50000,
                    {{0, 1000}, {49999, 1000}}}),
    [](const auto& info) { return std::string(info.param.label); });

// One normalisation setting and the two left samples it must produce: the first, the spike, and
// the second, which stands for the 99 rest samples.
struct NormalizeCase {
    const char* label;
    NormalizeKind kind;
    // Parts per million of samples allowed over full scale, used by the Over kind.
    int32_t overPpm;
    // Output volume in percent: 100 keeps the level, 50 halves it, 0 silences.
    int32_t volume;
    int16_t spike;
    int16_t rest;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) { *os << c.label; }

class NormalizeTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeTest, ScalesTheTrack)
{
    ChartConversion conversion(TestName());
    // One spike of 2000 and then 99 samples of 1000.
    std::vector<int32_t> samples(100, 1000);
    // A single sample higher than the rest, so peak-based and count-based normalisation give
    // different results.
    samples[0] = 2000;
    conversion.AddFile("a.wav", VyTest::MakeWav(samples, 1, 44100, 16));
    conversion.parameter.normalize_kind = GetParam().kind;
    conversion.parameter.normalize_over_ppm = GetParam().overPpm;
    conversion.parameter.volume = GetParam().volume;
    // The click is placed once, at bar 0, so the track is exactly the 100 key-sound samples.
    ASSERT_TRUE(conversion.Run(Header + "#00011:01\n"));
    ASSERT_EQ(conversion.track.left.size(), 100u);
    EXPECT_EQ(conversion.track.left[0], GetParam().spike);
    EXPECT_EQ(conversion.track.left[1], GetParam().rest);
}

// Internally a 16-bit sample of 1000 is 1000 × 65536. Under Peak, the 2000 spike maps to 32767 and
// the rest to 16383. Under Over with 20000 ppm, the 1000s reach full scale and the spike clips at
// 32767. Under Average, the ratio is about 3.244, so 1000 becomes 3244 and 2000 becomes 6488.
// Default behaves like Peak here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NormalizeTest,
    ::testing::Values(NormalizeCase{"None", NormalizeKind::None, 100, 100, 2000, 1000},
                      NormalizeCase{"Peak", NormalizeKind::Peak, 100, 100, 32767, 16383},
                      NormalizeCase{"DefaultIsOver", NormalizeKind::Default, 100, 100, 32767, 16383},
                      NormalizeCase{"OverLetsTheSpikeClip", NormalizeKind::Over, 20000, 100, 32767, 32767},
                      // Mean absolute value 1010 x 65536 becomes a tenth of full scale.
                      NormalizeCase{"Average", NormalizeKind::Average, 100, 100, 6488, 3244},
                      NormalizeCase{"HalfVolume", NormalizeKind::None, 100, 50, 1000, 500},
                      NormalizeCase{"Silence", NormalizeKind::None, 100, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AffectWave, FrontSilenceIsRemovedThenInserted)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // The only click is in bar 1, at 88200. Removing leading silence moves it to 0, and inserting
    // 0.5 s, 22050 samples, moves it to 22050.
    conversion.parameter.remove_front_silence = true;
    conversion.parameter.insert_front_silence = true;
    conversion.parameter.insert_front_silence_second = 0.5;
    ASSERT_TRUE(conversion.Run(Header + "#00111:01\n"));
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), std::vector<size_t>{22050});
    // The inserted silence plus the 100-sample click, with nothing after it.
    EXPECT_EQ(conversion.track.left.size(), 22050u + 100u);
}

TEST(AffectWave, ReportsTheNormalizeRatio)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.parameter.normalize_kind = NormalizeKind::Peak;
    // The Converter is built directly, not through Run, so that a callback can be attached. The
    // chart must therefore be a real file named by input_file_path.
    conversion.AddFile("chart.bms", Header + "#00011:01\n");
    conversion.parameter.input_file_path = conversion.PathOf("chart.bms");
    VELKARO::Core::Converter converter(conversion.parameter);
    // Key-sound names in the chart are resolved into the test's own directory through this
    // callback.
    converter.callbacks.decide_audio_file_path_callback = [&](VELKARO::Core::Converter& c, const std::string& name) {
        c.SetAudioFilePath(conversion.PathOf(name));
    };
    std::vector<double> ratios;
    // Collects every ratio reported. Exactly one is expected per conversion.
    converter.callbacks.complete_normalize_callback = [&](VELKARO::Core::Converter&, double r) { ratios.push_back(r); };
    ASSERT_TRUE(converter.Convert());
    ASSERT_EQ(ratios.size(), 1u);
    // The click peaks at 1000, stored as 1000 × 65536, so Peak scales by INT32_MAX over that and
    // the peak becomes 2147483647.
    EXPECT_DOUBLE_EQ(ratios[0], 2147483647.0 / (1000.0 * 65536.0));
    EXPECT_EQ(converter.GetWave()->At(0).left, 2147483647);
}

TEST(Output, OggVorbisFileHoldsTheTrack)
{
    ChartConversion conversion(TestName());
    // 4410 samples, a tenth of a second at a constant 8000, is long enough to survive lossy
    // encoding as a clearly loud burst.
    conversion.AddFile("a.wav", VyTest::MakeWav(std::vector<int32_t>(4410, 8000), 1, 44100, 16));
    conversion.parameter.output_as_ogg = true;
    ASSERT_TRUE(conversion.Run(Header + "#00011:01\n#00111:01\n", "out.ogg"));
    std::string bytes = VyTest::ReadBytes(conversion.PathOf("out.ogg"));
    ASSERT_GE(bytes.size(), 4u);
    // Every Ogg page begins with the capture pattern OggS.
    EXPECT_EQ(bytes.substr(0, 4), "OggS");
    // The file is decoded back, so the checks run against what the file holds and not against the
    // mix in memory.
    auto decoded = VELKARO::Core::WaveMaker(true).MakeFromOggFile(conversion.PathOf("out.ogg"));
    EXPECT_EQ(decoded->GetLength(), conversion.converter->GetWave()->GetLength());
    // The second burst starts one bar in: loud there, silent well before it.
    EXPECT_GT(std::abs(decoded->At(88200 + 2000).left), 1000LL * 65536);
    // The lossy round trip changes the exact values, so only loud above 1000 and quiet below 100,
    // in 16-bit units, are checked.
    EXPECT_LT(std::abs(decoded->At(60000).left), 100LL * 65536);
}

// A parameter file's Ogg Vorbis quality beyond what the encoder takes is held to the encoder's
// limits as the set is read, so the output is written.
TEST(Output, AQualityFromAFileBeyondTheEncodersIsHeldToItsLimits)
{
    // One value below and one above the encoder's range are tried. Each run gets its own name, so
    // the files stay apart.
    for (const std::string quality : {"-1", "5"}) {
        SCOPED_TRACE(quality);
        ChartConversion conversion(TestName() + quality);
        conversion.AddFile("a.wav", VyTest::MakeWav(std::vector<int32_t>(4410, 8000), 1, 44100, 16));
        // The parameter file has CRLF lines and turns front-silence handling off. Output as Ogg is
        // set only through the file, and the assert below confirms it was read.
        conversion.AddFile("set.ini", "[ConvertParameter]\r\nOutputAsOgg=1\r\nOggBaseQuality=" + quality +
                                          "\r\nRemoveFrontSilence=0\r\nInsertFrontSilence=0\r\n");
        conversion.parameter.ReadFromFile(conversion.PathOf("set.ini"));
        ASSERT_TRUE(conversion.parameter.output_as_ogg);
        ASSERT_TRUE(conversion.Run(Header + "#00011:01\n", "out.ogg"));
        EXPECT_EQ(VyTest::ReadBytes(conversion.PathOf("out.ogg")).substr(0, 4), "OggS");
    }
}

TEST(Output, AWriteErrorEndsTheConversionWithThePathAndTheReason)
{
    // At every abort level: an output that cannot be written leaves no result behind.
    for (const int level : {1, 0}) {
        ChartConversion conversion(TestName() + std::to_string(level));
        conversion.parameter.immediately_abort_error_level = level;
        conversion.parameter.delay_abort_error_level = level;
        conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
        // Writes to /dev/full fail with ENOSPC on Linux, which makes the write fail without a full
        // disk.
        EXPECT_FALSE(conversion.Run(Header + "#00011:01\n", "/dev/full"));
        EXPECT_EQ(conversion.errors, std::vector<std::string>{"WavFileWriteException"});
        EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::Fatal);
        const auto report = conversion.converter->GetReport();
        ASSERT_TRUE(report.has_value());
        // The report is the exception's own message, naming the path and the errno.
        EXPECT_EQ(*report, VELKARO::WavFileWriteException("/dev/full", ENOSPC).GetMessage());
    }
}

// Key sounds whose headers claim a rate of 1 Hz: each is a few bytes and within the length
// limit, but decoded at 44100 Hz they take megabytes each. The conversion checks that they fit
// in the memory there is before each is allocated (here the usable memory bounds it).
TEST(KeySoundMemory, SoundsThatDoNotFitTogetherEndTheConversionWithTheirSize)
{
    // The expected messages are in English, so the English language library is loaded for the
    // test's scope.
    const VyTest::ScopedLanguageLibrary english("english.dll");
    ChartConversion conversion(TestName());
    // Usable memory is capped at 200 MB, so four sounds of about 60 MB each cannot all be held.
    conversion.parameter.usable_memory_mega_byte_size = 200;
    std::string chart = "#BPM 120\n";
    for (int i = 1; i <= 4; ++i) {
        // 84 frames at 1 Hz: 3.7 million frames, 59 MB of samples.
        conversion.AddFile("k" + std::to_string(i) + ".wav", VyTest::MakeWav(std::vector<int32_t>(84, 64), 1, 1, 8));
        // Builds k1 to k4 and places sound i in bar i on channel 11, so all four are used.
        chart += "#WAV0" + std::to_string(i) + " k" + std::to_string(i) + ".wav\n#00" + std::to_string(i) + "11:0" +
                 std::to_string(i) + "\n";
    }
    EXPECT_FALSE(conversion.Run(chart));
    ASSERT_FALSE(conversion.messages.empty());
    const std::string& text = conversion.messages.back();
    // rfind with position 0 tests that the message starts with this text.
    EXPECT_EQ(text.rfind("The key sound ", 0), 0u) << text;
    EXPECT_NE(text.find(".wav would need 60 MB of memory"), std::string::npos) << text;
    EXPECT_NE(text.find("MB are available."), std::string::npos) << text;
    // Running out of memory ends the conversion at ImmediatelyAbort, with the same text as the
    // report and no output file.
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    EXPECT_EQ(conversion.converter->GetReport(), std::optional<std::string>(text));
    EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
}

TEST(KeySoundMemory, ASoundThatFitsConverts)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("k.wav", VyTest::MakeWav(std::vector<int32_t>(84, 64), 1, 1, 8));
    ASSERT_TRUE(conversion.Run("#BPM 120\n#WAV01 k.wav\n#00011:01\n"));
    // 84 frames at 1 Hz span 83 seconds from the first to the last.
    EXPECT_GE(conversion.track.left.size(), 83u * 44100u);
    EXPECT_LE(conversion.track.left.size(), 84u * 44100u + 8u);
}

TEST(Output, NoOutputPathWritesNothing)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // An empty output path still runs the whole mix, and the wave stays available from the
    // converter.
    ASSERT_TRUE(conversion.Run(Header + "#00011:01\n", ""));
    EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
    EXPECT_EQ(conversion.converter->GetWave()->GetPositiveLength(), 100u);
}

// A chart whose time line either exceeds what the output can hold, or runs past its last placed
// sound.
struct OverflowCase {
    const char* label;
    std::string chart;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.label; }

class TimeLineOverflowTest : public ::testing::TestWithParam<OverflowCase> {};

// The time-line error names the length, never an allocation that was not even tried.
bool IsTimeLineError(const std::string& text)
{
    // 24347.9 seconds is 2^30 samples at 44100 Hz, the limit on a WAV file.
    return text.rfind("The time line is ", 0) == 0 && text.find(" seconds long; the output file can hold at most "
                                                                 "24347.9 seconds.") != std::string::npos;
}

TEST_P(TimeLineOverflowTest, EndsWithAConversionError)
{
    const VyTest::ScopedLanguageLibrary english("english.dll");
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    EXPECT_FALSE(conversion.Run(GetParam().chart));
    ASSERT_FALSE(conversion.messages.empty());
    EXPECT_PRED1(IsTimeLineError, conversion.messages.back());
    // However long the time line, its length is a number of a few digits.
    EXPECT_LT(conversion.messages.back().size(), 120u) << conversion.messages.back();
    // The length is checked before any buffer is allocated, so no allocation error may appear.
    for (const std::string& error : conversion.errors) {
        EXPECT_NE(error, "BadAllocationException");
    }
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
}

TEST_P(TimeLineOverflowTest, ReportsItsOwnTextAtBothAbortLevels)
{
    const VyTest::ScopedLanguageLibrary english("english.dll");
    struct Levels {
        int immediately;
        int delay;
    };
    // At the default levels the report ends the conversion with its text; with no abort level
    // the report returns, and the time line ends the conversion itself with the same text.
    for (const Levels levels : {Levels{1, 2}, Levels{0, 0}}) {
        ChartConversion conversion(TestName() + "-" + std::to_string(levels.immediately));
        conversion.parameter.immediately_abort_error_level = levels.immediately;
        conversion.parameter.delay_abort_error_level = levels.delay;
        conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
        EXPECT_FALSE(conversion.Run(GetParam().chart));
        ASSERT_FALSE(conversion.messages.empty());
        EXPECT_PRED1(IsTimeLineError, conversion.messages.back());
        const auto report = conversion.converter->GetReport();
        ASSERT_TRUE(report.has_value());
        EXPECT_EQ(*report, conversion.messages.back());
        EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
    }
}

// At 2 BPM a bar takes 120 s, so 999 bars take 119880 s. A bar length of 1e9 at 120 BPM takes 2e9
// s. Both exceed 24347.9 s.
INSTANTIATE_TEST_SUITE_P(
    Mend, TimeLineOverflowTest,
    ::testing::Values(OverflowCase{"TinyTempo", "#BPM 0.0001\n#WAV01 a.wav\n#00011:01\n#00111:01\n"},
                      OverflowCase{"SlowTempoOverAThousandBars", "#BPM 2\n#WAV01 a.wav\n#00011:01\n#99911:01\n"},
                      OverflowCase{"HugeStop", "#BPM 120\n#WAV01 a.wav\n#STOP01 2000000000\n#00009:01\n#00111:01\n"},
                      OverflowCase{"HugeNegativeStop",
                                   "#BPM 120\n#WAV01 a.wav\n#STOP01 -2000000000\n#00009:01\n#00111:01\n"},
                      OverflowCase{"TempoOfAlmostNothing", "#BPM 1e-300\n#WAV01 a.wav\n#00011:01\n#00111:01\n"},
                      OverflowCase{"StopOfAlmostEverything",
                                   "#BPM 120\n#WAV01 a.wav\n#STOP01 1e308\n#00009:01\n#00111:01\n"},
                      OverflowCase{"BarOfAMillionBars", "#BPM 120\n#WAV01 a.wav\n#00002:1e9\n#00111:01\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// Time that runs on after the last sound placed limits nothing: only placements count.
class TimeAfterTheLastSoundTest : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(TimeAfterTheLastSoundTest, Converts)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    ASSERT_TRUE(conversion.Run(GetParam().chart));
    // The long time line does not count as an immediate-abort error, and the output is still
    // written.
    EXPECT_GT(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    ASSERT_TRUE(VyTest::FileExists(conversion.PathOf("out.wav")));
    // The track ends with the last placed click, however long the time after it.
    EXPECT_EQ(conversion.track.left.size(), 100u);
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), std::vector<size_t>{0});
}

// In every case the only placed sound is the click in bar 0. The tempo drops, stops and missing
// sound all come after it.
INSTANTIATE_TEST_SUITE_P(
    Mend, TimeAfterTheLastSoundTest,
    ::testing::Values(
        OverflowCase{"TempoDrop", "#BPM 120\n#WAV01 a.wav\n#BPM01 0.001\n#00011:01\n#00108:01\n#00208:01\n"},
        OverflowCase{"TempoOfAlmostNothing", "#BPM 120\n#WAV01 a.wav\n#BPM01 1e-300\n#00011:01\n#00008:0001\n#00208:01\n"},
        OverflowCase{"LongStop", "#BPM 120\n#WAV01 a.wav\n#STOP01 2000000000\n#00011:01\n#00109:01\n#00208:01\n"},
        OverflowCase{"LongNegativeStop",
                     "#BPM 120\n#WAV01 a.wav\n#STOP01 -2000000000\n#00011:01\n#00109:01\n#00208:01\n"},
        // The far object's key sound is missing, so it is never placed.
        OverflowCase{"SlowTempoOverAThousandBarsToAMissingSound",
                     "#BPM 2\n#WAV01 a.wav\n#WAV02 missing.wav\n#00011:01\n#99911:02\n"}),
    [](const auto& info) { return std::string(info.param.label); });

struct NoTempoCase {
    const char* label;
    std::string chart;
    // The errors reported, in order: the line's one error, and each use of a tempo entry that
    // was refused.
    std::vector<std::string> errors;
};

void PrintTo(const NoTempoCase& c, std::ostream* os) { *os << c.label; }

// A tempo or bar length that converts as a number but is none (NaN, infinity) is the line's
// error, reported once, and the conversion goes on as without it, at 120 BPM.
class NoTempoTest : public ::testing::TestWithParam<NoTempoCase> {};

TEST_P(NoTempoTest, IsOneErrorOfTheLineAndLeavesTheTempo)
{
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // The same two clicks, one bar apart, follow every case's header lines.
    ASSERT_TRUE(conversion.Run(GetParam().chart + "#WAV01 a.wav\n#00011:01\n#00111:01\n"));
    EXPECT_EQ(conversion.errors, GetParam().errors);
    // 88200 between the clicks shows the conversion running at 120 BPM despite the refused value.
    EXPECT_EQ(VyTest::FindOnsets(conversion.track.left), (std::vector<size_t>{0, 88200}));
}

// Under HeaderNaN the only tempo given is NaN, so the 88200 gap shows 120 as the fallback. Under
// BarLengthInfinity, bar 0 keeps its full length.
INSTANTIATE_TEST_SUITE_P(
    Mend, NoTempoTest,
    ::testing::Values(
        NoTempoCase{"HeaderNaN", "#BPM nan\n", {"InvalidFormatAsBpmHeaderException"}},
        NoTempoCase{"HeaderInfinity", "#BPM inf\n", {"InvalidFormatAsBpmHeaderException"}},
        NoTempoCase{"ExtendedNaN", "#BPM 120\n#BPM01 nan\n#00008:01\n",
                    {"InvalidFormatAsExtendedBpmChangeValueException", "ExtendedBpmChangeEntryNotExistException"}},
        NoTempoCase{"ExtendedInfinity", "#BPM 120\n#BPM01 -inf\n#00008:01\n",
                    {"InvalidFormatAsExtendedBpmChangeValueException", "ExtendedBpmChangeEntryNotExistException"}},
        NoTempoCase{"BarLengthInfinity", "#BPM 120\n#00002:inf\n", {"ConvertBmsDescriptionException"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Mend, FrontSilenceBeyondWhatAWavHoldsEndsWithAConversionError)
{
    const VyTest::ScopedLanguageLibrary english("english.dll");
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    conversion.parameter.insert_front_silence = true;
    // 1.5e9 samples: within a 32-bit count, beyond a WAV file's 2^30.
    conversion.parameter.insert_front_silence_second = 34000.0;
    EXPECT_FALSE(conversion.Run("#BPM 120\n#WAV01 a.wav\n#00011:01\n"));
    ASSERT_FALSE(conversion.messages.empty());
    EXPECT_PRED1(IsTimeLineError, conversion.messages.back());
    // The message gives the length in seconds with one decimal place.
    EXPECT_NE(conversion.messages.back().find("34000.0 seconds long"), std::string::npos);
    EXPECT_EQ(conversion.converter->GetMostSeriousErrorLevel(), VELKARO::ErrorLevel::ImmediatelyAbort);
    EXPECT_FALSE(VyTest::FileExists(conversion.PathOf("out.wav")));
}

TEST(Mend, LongChartWithinTheLimitStillConverts)
{
    // 1000 bars at 20 BPM end near 529 million samples, which a WAV file holds; at 2 BPM
    // (the case above) they would not. The far object's sound is missing, so nothing big is mixed.
    ChartConversion conversion(TestName());
    conversion.AddFile("a.wav", VyTest::MakeClickWav(100, 1000));
    // 999 bars × 12 s × 44100 ≈ 528.7 million samples, which is below the 2^30 limit.
    ASSERT_TRUE(conversion.Run("#BPM 20\n#WAV01 a.wav\n#WAV02 missing.wav\n#00011:01\n#99911:02\n", ""));
    EXPECT_EQ(conversion.errors,
              (std::vector<std::string>{"EntriedAudioFileNotFoundException", "NotEntriedWavWasUsedException"}));
    EXPECT_EQ(conversion.converter->GetWave()->GetPositiveLength(), 100u);
}

} // namespace
