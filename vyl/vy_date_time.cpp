#include "vyl/vy_date_time.h"

#include <windows.h>
#include <ctime>

VyDateTime::VyDateTime()
{
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    seconds_ = static_cast<int64_t>(std::time(nullptr));
    year_ = local.wYear;
    month_ = local.wMonth;
    day_ = local.wDay;
    hour_ = local.wHour;
    minute_ = local.wMinute;
    second_ = local.wSecond;
    millisecond_ = local.wMilliseconds;
}

std::string VyDateTime::GetDateText() const
{
    return std::to_string(year_) + "/" + std::to_string(month_) + "/" + std::to_string(day_);
}

std::string VyDateTime::GetTimeText() const
{
    return std::to_string(hour_) + ":" + std::to_string(minute_) + ":" + std::to_string(second_);
}

std::string VyDateTime::ToString() const { return GetDateText() + " " + GetTimeText(); }

double VyDateTime::SecondsSince(const VyDateTime& earlier) const
{
    return static_cast<double>(millisecond_ - earlier.millisecond_) / 1000.0 +
           static_cast<double>(seconds_ - earlier.seconds_);
}
