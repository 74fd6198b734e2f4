/*
 * Unit tests for BmsData: the defaults of a new chart, object counts per channel, the last bar and
 * the bar with the highest resolution, what a copy shares, and CalculatePlayTime across tempo,
 * stop and bar-length cases. Place writes a string of two-character objects evenly across one
 * channel of a bar, and raises the bar's resolution when there are more objects than slots. The
 * play-time cases are table-driven, each building a chart and naming the seconds expected.
 */
#include "vy_gtest.h"

#include "base/bms_data.h"

#include <functional>

using namespace VELKARO::BL;

namespace {

void Place(BmsData& chart, unsigned bar, const char* channel, const std::string& objects)
{
    // Channel 01 gets a new BGM lane on each call, so repeated 01 placements in one bar stack up
    // instead of overwriting; any other channel is fetched by its word.
    Channel& target = std::string(channel) == "01" ? chart.bars[bar].AddBgmChannel() : chart.bars[bar].GetChannel(Word(channel));
    const uint32_t count = static_cast<uint32_t>(objects.size() / 2);
    const uint32_t resolution = chart.bars[bar].GetResolution();
    // The object count and the resolution must divide one another: for example, three objects on a
    // resolution of 2 fail here.
    ASSERT_EQ(resolution % count == 0 || count % resolution == 0, true);
    if (count > resolution) {
        // For example, "010101" on a bar of resolution 1 raises it to 3, giving a step of 1 and
        // slots 0, 1 and 2.
        chart.bars[bar].MultiplyResolution(count / resolution);
    }
    const uint32_t step = chart.bars[bar].GetResolution() / count;
    for (uint32_t i = 0; i < count; ++i) {
        target.At(i * step) = Word(objects.substr(i * 2, 2));
    }
}

TEST(BmsData, StartsEmpty)
{
    const BmsData chart;
    // The chart starts with 1000 bars.
    EXPECT_EQ(chart.bars.size(), 1000u);
    EXPECT_EQ(chart.wav.GetName(), "WAV");
    EXPECT_EQ(chart.bmp.GetName(), "BMP");
    EXPECT_EQ(chart.bpm.GetName(), "BPM");
    EXPECT_EQ(chart.stop.GetName(), "STOP");
    EXPECT_EQ(chart.most_serious_error_level, 6);
    EXPECT_FALSE(chart.has_random_statement);
    EXPECT_EQ(chart.GetLastBarNumber(), 0u);
    EXPECT_EQ(chart.GetObjectCount(), 0u);
    EXPECT_EQ(chart.GetObjectCountOf1P(), 0u);
    EXPECT_EQ(chart.GetMaxResolution(), 1u);
    EXPECT_EQ(chart.GetMaxResolutionBarNumber(), 0u);
    // An empty chart still takes 2.0 s. With the 60 BPM case taking 4.0 s, this matches one
    // four-beat bar at 120 BPM.
    EXPECT_DOUBLE_EQ(chart.CalculatePlayTime(), 2.0);
}

TEST(BmsData, CountsEveryChannelKind)
{
    BmsData chart;
    Place(chart, 0, "01", "0102");
    Place(chart, 0, "01", "0304");
    Place(chart, 0, "01", "0506");
    Place(chart, 3, "11", "0101");
    Place(chart, 3, "51", "01");
    Place(chart, 4, "21", "010101");
    Place(chart, 4, "03", "78");
    Place(chart, 4, "04", "01");
    // 14 = 6 BGM objects in three lanes + 2 on channel 11 + 1 on 51 + 3 on 21 + 1 on 03 + 1 on 04.
    // The tempo channels count as well.
    EXPECT_EQ(chart.GetObjectCount(), 14u);
    EXPECT_EQ(chart.GetObjectCountOf({Word("01")}), 6u);
    EXPECT_EQ(chart.GetObjectCountOf({Word("03"), Word("04")}), 2u);
    // The 1P count of 3 is channel 11's two objects plus 51's one; 2P gets channel 21's three.
    EXPECT_EQ(chart.GetObjectCountOf1P(), 3u);
    EXPECT_EQ(chart.GetObjectCountOf2P(), 3u);
    EXPECT_EQ(chart.GetLastBarNumber(), 4u);
}

TEST(BmsData, ObjectsInBarZeroOnlyLeaveTheLastBarAtZero)
{
    BmsData chart;
    Place(chart, 0, "11", "01");
    // An object only in bar 0 leaves the play time at the empty chart's 2.0 s.
    EXPECT_EQ(chart.GetLastBarNumber(), 0u);
    EXPECT_EQ(chart.GetObjectCount(), 1u);
    EXPECT_DOUBLE_EQ(chart.CalculatePlayTime(), 2.0);
}

TEST(BmsData, MaxResolutionNamesTheFirstBar)
{
    BmsData chart;
    chart.bars[5].MultiplyResolution(64);
    chart.bars[7].MultiplyResolution(192);
    chart.bars[9].MultiplyResolution(192);
    EXPECT_EQ(chart.GetMaxResolution(), 192u);
    // Bars 7 and 9 tie at 192; the lower bar number is reported.
    EXPECT_EQ(chart.GetMaxResolutionBarNumber(), 7u);
}

TEST(BmsData, CopiesShareChannels)
{
    BmsData chart;
    Place(chart, 1, "11", "01");
    chart.headers["TITLE"] = "x";
    // The copy shares its channels, so the change to the original shows in the copy, but it keeps
    // its own headers.
    const BmsData copy = chart;
    chart.bars[1].GetChannel(Word("11")).At(0) = Word("02");
    chart.headers["TITLE"] = "y";
    EXPECT_EQ(copy.bars[1].GetChannels().at(Word("11"))->At(0), Word("02"));
    EXPECT_EQ(copy.headers.at("TITLE"), "x");
}

struct PlayTimeCase {
    const char* label;
    std::function<void(BmsData&)> build;
    double seconds; // 0 stands for the marker
};

// Gives gtest the case's label to print when a parameter fails.
void PrintTo(const PlayTimeCase& c, std::ostream* os) { *os << c.label; }

class PlayTime : public ::testing::TestWithParam<PlayTimeCase> {};

TEST_P(PlayTime, FollowsTempoLengthAndStops)
{
    BmsData chart;
    GetParam().build(chart);
    const double expected = GetParam().seconds == 0 ? BmsData::PlayTimeNotCalculable : GetParam().seconds;
    EXPECT_DOUBLE_EQ(chart.CalculatePlayTime(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, PlayTime,
    ::testing::Values(
        PlayTimeCase{"Empty", [](BmsData&) {}, 2.0},
        PlayTimeCase{"HeaderTempo", [](BmsData& c) { c.headers["BPM"] = "60"; }, 4.0},
        PlayTimeCase{"TempoZero", [](BmsData& c) { c.headers["BPM"] = "0"; }, 0},
        PlayTimeCase{"TempoNotANumber", [](BmsData& c) { c.headers["BPM"] = "abc"; }, 0},
        PlayTimeCase{"TempoTrailing", [](BmsData& c) { c.headers["BPM"] = "150x"; }, 0},
        PlayTimeCase{"HexTempoSame",
                     [](BmsData& c) {
                         // 0x78 is 120, so the header tempo is unchanged. Placing in bar 1 makes
                         // two bars of 2 s each, 4.0 s.
                         c.headers["BPM"] = "120";
                         Place(c, 1, "03", "78");
                     },
                     4.0},
        PlayTimeCase{"HexTempoInsideTheBar",
                     [](BmsData& c) { Place(c, 0, "03", "003C"); }, // half a bar at 120, half at 60
                     3.0},
        PlayTimeCase{"HexTempoNotHex", [](BmsData& c) { Place(c, 0, "03", "0Z"); }, 0},
        PlayTimeCase{"ExtendedTempo",
                     [](BmsData& c) {
                         // At 240 BPM a four-beat bar takes 4 × 60 / 240 = 1 s.
                         c.bpm.Set(Word("01"), "240");
                         Place(c, 0, "08", "01");
                     },
                     1.0},
        PlayTimeCase{"ExtendedTempoMissing", [](BmsData& c) { Place(c, 0, "08", "01"); }, 0},
        PlayTimeCase{"ExtendedTempoBadEvenUnused", [](BmsData& c) { c.bpm.Set(Word("05"), "x"); }, 0},
        PlayTimeCase{"StopOneBeat",
                     [](BmsData& c) {
                         // 48 units is one beat; at 120 BPM that adds 0.5 s to the bar's 2 s,
                         // giving 2.5 s.
                         c.stop.Set(Word("01"), "48");
                         Place(c, 0, "09", "01");
                     },
                     2.5},
        PlayTimeCase{"StopNotAnInteger",
                     [](BmsData& c) {
                         // A stop value that is not an integer makes the play time not calculable.
                         c.stop.Set(Word("01"), "4.5");
                         Place(c, 0, "09", "01");
                     },
                     0},
        PlayTimeCase{"StopMissing", [](BmsData& c) { Place(c, 0, "09", "01"); }, 0},
        PlayTimeCase{"StopAtTheChangedTempo",
                     [](BmsData& c) {
                         c.stop.Set(Word("01"), "192");
                         Place(c, 0, "03", "3C"); // 60 BPM: the bar takes 4 s
                         // Both objects sit at slot 0, so the stop is measured at the tempo set at
                         // that same position.
                         Place(c, 0, "09", "01"); // four beats at 60 BPM: 4 s
                     },
                     8.0},
        PlayTimeCase{"HalfBar",
                     [](BmsData& c) {
                         // Half of the 2 s bar gives 1.0 s; the two objects fill slots 0 and 1.
                         c.bars[0].SetLengthRatio(0.5);
                         Place(c, 0, "11", "0101");
                     },
                     1.0},
        PlayTimeCase{"ChannelShorterThanItsBar",
                     [](BmsData& c) {
                         c.bars[0].MultiplyResolution(4);
                         Channel& tempo = c.bars[0].GetChannel(Word("03"));
                         // The tempo channel keeps resolution 1 inside a bar of resolution 4, so
                         // its single object at 0 covers the whole bar: four beats at 60 BPM, 4 s.
                         tempo.SetResolution(1);
                         tempo.At(0) = Word("3C"); // 60 BPM from the start
                     },
                     4.0},
        PlayTimeCase{"BarsAfterTheLastObjectAddNothing",
                     [](BmsData& c) {
                         Place(c, 2, "11", "01");
                         // The object puts the last bar at 2, so three 2 s bars give 6 s; bar 5's
                         // longer length is past the last bar and adds nothing.
                         c.bars[5].SetLengthRatio(4.0);
                     },
                     6.0}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
