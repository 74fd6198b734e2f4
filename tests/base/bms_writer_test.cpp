/*
 * Checks the text BmsData::ToString writes. It starts with a header section: GENRE, TITLE and
 * ARTIST come first in that fixed order, then the other headers. Four table blocks follow, then
 * one block per bar with each channel at its smallest resolution. Every section and bar ends in a
 * blank line, so the exact strings below depend on those separators.
 */
#include "vy_gtest.h"

#include "base/bms_data.h"

using namespace VELKARO::BL;

namespace {

// Four table blocks, each just a newline when it has no entries.
const std::string EmptyTables = "\n\n\n\n";

TEST(BmsWriter, EmptyChart)
{
    EXPECT_EQ(BmsData().ToString(), "\n*--- HEADER\n\n\n" + EmptyTables);
}

TEST(BmsWriter, FixedHeadersFirstInTheirOwnOrder)
{
    BmsData chart;
    chart.headers["ARTIST"] = "y";
    chart.headers["TITLE"] = "x";
    chart.headers["GENRE"] = "z";
    chart.headers["SUBTITLE"] = "s";
    EXPECT_EQ(chart.ToString(), "\n*--- HEADER\n#GENRE z\n#TITLE x\n#ARTIST y\n\n#SUBTITLE s\n\n" + EmptyTables);
}

TEST(BmsWriter, TableEntriesAreWrittenFromTheTables)
{
    BmsData chart;
    chart.headers["WAV01"] = "a.wav";
    chart.wav.Set(Word("01"), "a.wav");
    chart.headers["WAVX!"] = "b";
    chart.headers["STOP0Z"] = "48";
    chart.stop.Set(Word("0Z"), "48");
    chart.bmp.Set(Word("ZZ"), "p.bmp");
    // WAV01 and STOP0Z also sit in headers but are written once, in their table blocks, while
    // WAVX! set only as a header stays in the header section; the third block is empty here.
    EXPECT_EQ(chart.ToString(), "\n*--- HEADER\n\n#WAVX! b\n\n#WAV01 a.wav\n\n#BMPZZ p.bmp\n\n\n#STOP0Z 48\n\n");
}

TEST(BmsWriter, BarsAtTheirSmallestResolution)
{
    BmsData chart;
    Bar& bar = chart.bars[1];
    bar.SetLengthRatio(0.75);
    bar.MultiplyResolution(4);
    bar.GetChannel(Word("11")).GetObjects() = {Word("01"), NullWord, Word("01"), NullWord};
    bar.GetChannel(Word("12"));
    Bar& big = chart.bars[12];
    big.MultiplyResolution(192);
    big.GetChannel(Word("1a")).At(0) = Word("0z");
    big.GetChannel(Word("1a")).At(96) = Word("zz");
    // Bar 1's length ratio is written as channel 02, channel 11's positions 01,00,01,00 halve to
    // 0101, and the empty channel 12 still gets a line of one 00.
    const std::string text = chart.ToString();
    const std::string bars = text.substr(("\n*--- HEADER\n\n\n" + EmptyTables).size());
    // The two channels of bar 1 may come in either order.
    const std::string bar1a = "#00102:0.75\n#00111:0101\n#00112:00\n\n";
    const std::string bar1b = "#00102:0.75\n#00112:00\n#00111:0101\n\n";
    // Objects at 0 and 96 of 192 reduce to two positions; the bar number is padded to three digits
    // and channel and words come out in capitals.
    const std::string bar12 = "#0121A:0ZZZ\n\n";
    EXPECT_TRUE(bars == bar1a + bar12 || bars == bar1b + bar12) << bars;
}

TEST(BmsWriter, BackgroundMusicInTheOrderOfTheLines)
{
    BmsData chart;
    chart.bars[0].AddBgmChannel().At(0) = Word("02");
    chart.bars[0].AddBgmChannel().At(0) = Word("01");
    // Each background channel gets its own channel 01 line, in the order the channels were added.
    EXPECT_EQ(chart.ToString(), "\n*--- HEADER\n\n\n" + EmptyTables + "#00001:02\n#00001:01\n\n");
}

TEST(BmsWriter, ABarWithoutObjectsKeepsItsLength)
{
    BmsData chart;
    chart.bars[3].SetLengthRatio(0.5);
    chart.bars[4].GetChannel(Word("11")).At(0) = Word("01");
    // Bar 3 has no channels but is written for its length ratio.
    EXPECT_EQ(chart.ToString(), "\n*--- HEADER\n\n\n" + EmptyTables + "#00302:0.5\n\n#00411:01\n\n");
}

TEST(BmsWriter, LeavesTheChartUnchanged)
{
    BmsData chart;
    chart.bars[0].MultiplyResolution(4);
    chart.bars[0].GetChannel(Word("11")).At(2) = Word("01");
    // Since copies of a Bar share their channels, optimising through a copy would turn this 4 into
    // 2.
    chart.ToString();
    EXPECT_EQ(chart.bars[0].GetChannel(Word("11")).GetResolution(), 4u);
}

TEST(UtilityToString, DefaultStreamFormat)
{
    // Six significant digits, with exponent form for very small or large values.
    EXPECT_EQ(VELKARO::Utility::ToString(0.75), "0.75");
    EXPECT_EQ(VELKARO::Utility::ToString(1.5), "1.5");
    EXPECT_EQ(VELKARO::Utility::ToString(1.0 / 3.0), "0.333333");
    EXPECT_EQ(VELKARO::Utility::ToString(0.00001), "1e-05");
    EXPECT_EQ(VELKARO::Utility::ToString(1234567.0), "1.23457e+06");
}

} // namespace
