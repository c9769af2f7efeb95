// The process's CPU time, for the measuring tools (embedded, the engine's threads count too).
#pragma once

#include <sys/resource.h>

namespace vardelo::bench {

// User plus system seconds of this process so far.
inline double SegundosCpu() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
           static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

} // namespace vardelo::bench
