#include "vy_gtest.h"
#include "vyl/vy_date_time.h"

#include <windows.h>

namespace {

TEST(VyDateTime, TextsHaveNoLeadingZeros)
{
    VyDateTime now;
    EXPECT_EQ(now.GetDateText(), std::to_string(now.GetYear()) + "/" + std::to_string(now.GetMonth()) + "/" +
                                     std::to_string(now.GetDay()));
    EXPECT_EQ(now.GetTimeText(), std::to_string(now.GetHour()) + ":" + std::to_string(now.GetMinute()) + ":" +
                                     std::to_string(now.GetSecond()));
    EXPECT_EQ(now.ToString(), now.GetDateText() + " " + now.GetTimeText());
    EXPECT_GE(now.GetMonth(), 1);
    EXPECT_LE(now.GetMonth(), 12);
    EXPECT_GE(now.GetMillisecond(), 0);
    EXPECT_LE(now.GetMillisecond(), 999);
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
    EXPECT_EQ(start.SecondsSince(end), -elapsed);
}

} // namespace
