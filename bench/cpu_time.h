// CPU time of the whole process, for the benchmarks.
#pragma once

// User and system time of every thread of this process so far, in seconds. Under Wine the
// process is one Linux process, whose counters include the kernel's time for its page faults.
double ProcessCpuSeconds();
