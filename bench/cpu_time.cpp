// Kept apart from the Windows headers: their timeval is not the one that getrusage fills.
#include "cpu_time.h"

#include <sys/resource.h>

double ProcessCpuSeconds()
{
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const struct timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
