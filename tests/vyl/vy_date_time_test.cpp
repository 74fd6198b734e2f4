/*
 * Tests VyDateTime: the texts it builds from its calendar fields, the difference of two moments
 * taken from their whole seconds and milliseconds, and snapshots of the current moment checked
 * against the system clocks. Tests that read the clock allow for the second turning over between
 * readings, either by trying again or by loose bounds.
 */
#include "vy_gtest.h"
#include "vyl/vy_date_time.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

TEST(VyDateTime, TextsHaveNoLeadingZerosAndNoMilliseconds)
{
    // The first argument is the whole seconds; the others are the calendar fields and the
    // millisecond, which the texts show without padding and without the 250 milliseconds.
    VyDateTime moment(1709802300, 2024, 3, 7, 9, 5, 0, 250);
    EXPECT_EQ(moment.GetDateText(), "2024/3/7");
    EXPECT_EQ(moment.GetTimeText(), "9:5:0");
    EXPECT_EQ(moment.ToString(), "2024/3/7 9:5:0");
    // Seconds of 0 with a 1999 date: the expected text follows the fields, not the seconds count.
    EXPECT_EQ(VyDateTime(0, 1999, 12, 31, 23, 59, 58, 999).ToString(), "1999/12/31 23:59:58");
}

// One case of the SecondsSince suite: both moments as whole seconds plus millisecond, and the
// expected difference.
struct SinceCase {
    int64_t laterSeconds;
    int32_t laterMillisecond;
    int64_t earlierSeconds;
    int32_t earlierMillisecond;
    double expected;
};
// Names a case in the test output by its two moments, e.g. "101.750 since 100.250".
void PrintTo(const SinceCase& c, std::ostream* os)
{
    *os << c.laterSeconds << "." << c.laterMillisecond << " since " << c.earlierSeconds << "." << c.earlierMillisecond;
}

class SecondsSinceTest : public ::testing::TestWithParam<SinceCase> {};

TEST_P(SecondsSinceTest, CombinesWholeSecondsAndMilliseconds)
{
    const auto& c = GetParam();
    VyDateTime later(c.laterSeconds, 2024, 1, 1, 0, 0, 0, c.laterMillisecond);
    VyDateTime earlier(c.earlierSeconds, 2024, 1, 1, 0, 0, 0, c.earlierMillisecond);
    EXPECT_DOUBLE_EQ(later.SecondsSince(earlier), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pairs, SecondsSinceTest,
                         ::testing::Values(SinceCase{100, 250, 100, 250, 0.0}, SinceCase{101, 750, 100, 250, 1.5},
                                           SinceCase{101, 100, 100, 900, 0.2}, SinceCase{100, 250, 101, 750, -1.5},
                                           SinceCase{4000000000LL, 0, 0, 0, 4000000000.0}));

// Moments taken one right after another, over a few turns of the second: none lies before the
// one taken earlier, and none a second ahead of it.
TEST(VyDateTime, MomentsTakenInTurnFollowEachOtherAcrossTheTurnOfASecond)
{
    const ULONGLONG start = ::GetTickCount64();
    VyDateTime earlier;
    double largest = 0.0, smallest = 0.0;
    // Runs for 2.5 seconds of tick count, so the loop crosses at least two turns of the second.
    while (::GetTickCount64() - start < 2500) {
        VyDateTime later;
        const double step = later.SecondsSince(earlier);
        largest = std::max(largest, step);
        // smallest starts at 0, so it drops below zero only if some step went backwards.
        smallest = std::min(smallest, step);
        earlier = later;
    }
    EXPECT_GE(smallest, 0.0);
    EXPECT_LT(largest, 0.5);
}

TEST(VyDateTime, GetNowTakesTheCurrentMoment)
{
    std::time_t before = std::time(nullptr);
    VyDateTime now = VyDateTime::GetNow();
    std::time_t after = std::time(nullptr);
    EXPECT_GE(now.GetSeconds(), static_cast<int64_t>(before));
    EXPECT_LE(now.GetSeconds(), static_cast<int64_t>(after));
    std::tm local = *std::localtime(&before);
    EXPECT_EQ(now.GetYear(), local.tm_year + 1900);
    EXPECT_GE(now.GetMonth(), 1);
    EXPECT_LE(now.GetMonth(), 12);
    EXPECT_GE(now.GetMillisecond(), 0);
    EXPECT_LE(now.GetMillisecond(), 999);
    EXPECT_EQ(now.SecondsSince(now), 0.0);
    // A snapshot taken after now may come out up to one second before it, but no more.
    EXPECT_GE(VyDateTime().SecondsSince(now), -1.0);
}

TEST(VyDateTime, TextsHaveNoLeadingZeros)
{
    // The expected texts come from the system's own clock, read around the snapshot; a second
    // that turns over in between is tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        SYSTEMTIME before;
        ::GetLocalTime(&before);
        VyDateTime now;
        SYSTEMTIME after;
        ::GetLocalTime(&after);
        // Equal second and minute before and after mean the snapshot fell in that same second, so
        // its texts must match the fields of after.
        if (before.wSecond != after.wSecond || before.wMinute != after.wMinute) {
            continue;
        }
        char date[32];
        char time[32];
        std::snprintf(date, sizeof date, "%u/%u/%u", after.wYear, after.wMonth, after.wDay);
        std::snprintf(time, sizeof time, "%u:%u:%u", after.wHour, after.wMinute, after.wSecond);
        EXPECT_EQ(now.GetDateText(), date);
        EXPECT_EQ(now.GetTimeText(), time);
        EXPECT_EQ(now.ToString(), std::string(date) + " " + time);
        EXPECT_GE(now.GetMillisecond(), 0);
        EXPECT_LE(now.GetMillisecond(), 999);
        return;
    }
    FAIL() << "the clock's second kept turning over";
}

TEST(VyDateTime, SecondsSinceMeasuresElapsedTime)
{
    VyDateTime start;
    EXPECT_EQ(start.SecondsSince(start), 0.0);
    ::Sleep(300);
    VyDateTime end;
    double elapsed = end.SecondsSince(start);
    // One second of slack: the two clocks of a snapshot are read one after the other.
    EXPECT_GT(elapsed, 0.0);
    EXPECT_LT(elapsed, 1.6);
    // Reversing the order must give exactly the negated value, not just a close one.
    EXPECT_EQ(start.SecondsSince(end), -elapsed);
}

} // namespace
