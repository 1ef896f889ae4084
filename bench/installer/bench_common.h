#pragma once
// Small helpers of the installer's timed programs: process CPU time, median
// of runs, and (from the tests' support) resident memory.
#include <sys/resource.h>

#include <QStringList>

#include <algorithm>
#include <vector>

#include "support/process_memory.h"

inline double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
