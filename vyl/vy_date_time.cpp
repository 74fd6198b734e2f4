#include "vyl/vy_date_time.h"

#include <windows.h>
#include <ctime>

VyDateTime::VyDateTime()
{
    // The calendar fields first, then the seconds: SecondsSince takes the fraction from the one
    // and the whole seconds from the other.
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    year_ = local.wYear;
    month_ = local.wMonth;
    day_ = local.wDay;
    hour_ = local.wHour;
    minute_ = local.wMinute;
    second_ = local.wSecond;
    millisecond_ = local.wMilliseconds;
    seconds_ = static_cast<int64_t>(std::time(nullptr));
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
