// A snapshot of the local date and time, with the calendar time in whole seconds.
#pragma once

#include <cstdint>
#include <string>

class VyDateTime {
public:
    // Now.
    VyDateTime();
    // A given moment (seconds since 1970-01-01 00:00 UTC and the local calendar fields).
    VyDateTime(int64_t seconds, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
               int32_t second, int32_t millisecond);

    static VyDateTime GetNow();

    int64_t GetSeconds() const { return seconds_; }
    int32_t GetYear() const { return year_; }
    int32_t GetMonth() const { return month_; }
    int32_t GetDay() const { return day_; }
    int32_t GetHour() const { return hour_; }
    int32_t GetMinute() const { return minute_; }
    int32_t GetSecond() const { return second_; }
    int32_t GetMillisecond() const { return millisecond_; }

    // 2024/3/7: no leading zeros.
    std::string GetDateText() const;
    // 9:5:0 for 09:05:00.
    std::string GetTimeText() const;
    // Date text, a blank, time text.
    std::string ToString() const;
    // Seconds from the earlier snapshot to this one; negative when the other is later.
    double SecondsSince(const VyDateTime& earlier) const;

private:
    int64_t seconds_;
    int32_t year_, month_, day_, hour_, minute_, second_, millisecond_;
};
