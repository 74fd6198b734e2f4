// A snapshot of the local date and time together with the calendar time in seconds.
#pragma once

#include <cstdint>
#include <string>

class VyDateTime {
public:
    // Now.
    VyDateTime();
    static VyDateTime GetNow() { return VyDateTime(); }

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
    // 9:5:0 for 9:05:00.
    std::string GetTimeText() const;
    std::string ToString() const;

    // Whole seconds from the calendar time, the fraction from the milliseconds.
    double SecondsSince(const VyDateTime& earlier) const;

private:
    int64_t seconds_;
    int32_t year_;
    int32_t month_;
    int32_t day_;
    int32_t hour_;
    int32_t minute_;
    int32_t second_;
    int32_t millisecond_;
};
