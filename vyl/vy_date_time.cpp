#include "vyl/vy_date_time.h"

#include <windows.h>

// One reading of the clock for every field: the whole seconds and the milliseconds taken from
// two readings came apart at a second's turn, and a moment could lie a second ahead.
VyDateTime::VyDateTime()
{
    FILETIME universal;
    ::GetSystemTimeAsFileTime(&universal);
    ULARGE_INTEGER ticks;
    ticks.LowPart = universal.dwLowDateTime;
    ticks.HighPart = universal.dwHighDateTime;
    // 100-nanosecond ticks since 1601; 1970 is 11644473600 seconds later.
    constexpr uint64_t TicksPerSecond = 10000000;
    seconds_ = static_cast<int64_t>(ticks.QuadPart / TicksPerSecond) - 11644473600LL;
    FILETIME localTime;
    SYSTEMTIME local;
    ::FileTimeToLocalFileTime(&universal, &localTime);
    ::FileTimeToSystemTime(&localTime, &local);
    year_ = local.wYear;
    month_ = local.wMonth;
    day_ = local.wDay;
    hour_ = local.wHour;
    minute_ = local.wMinute;
    second_ = local.wSecond;
    millisecond_ = local.wMilliseconds;
}

VyDateTime::VyDateTime(int64_t seconds, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                       int32_t second, int32_t millisecond)
    : seconds_(seconds), year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second),
      millisecond_(millisecond)
{
}

VyDateTime VyDateTime::GetNow()
{
    return VyDateTime();
}

std::string VyDateTime::GetDateText() const
{
    return std::to_string(year_) + "/" + std::to_string(month_) + "/" + std::to_string(day_);
}

std::string VyDateTime::GetTimeText() const
{
    return std::to_string(hour_) + ":" + std::to_string(minute_) + ":" + std::to_string(second_);
}

std::string VyDateTime::ToString() const
{
    return GetDateText() + " " + GetTimeText();
}

double VyDateTime::SecondsSince(const VyDateTime& earlier) const
{
    return (millisecond_ - earlier.millisecond_) / 1000.0 + static_cast<double>(seconds_ - earlier.seconds_);
}
