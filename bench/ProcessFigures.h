#pragma once
// What the whole process spends, for benchmarks whose work runs on other threads too (Mesa's
// software rasteriser draws on a pool of its own): CPU time of every thread, and peak memory.
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace bench {

// (ms) user + system time of all threads of this process so far.
inline double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// (ms) CPU time of the calling thread alone: with a software rasteriser, the part of a frame that
// its worker threads cannot share (vertex shading, triangle set-up and binning happen here).
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Linux keeps the peak resident size (VmHWM) for the process's life; writing "5" to clear_refs
// starts it again from the current size, so one run of several benchmarks can give each its own.
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// (MB) a line of /proc/self/status given in kB ("VmHWM:", "RssAnon:", ...).
inline double statusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// (MB) the peak resident size since the start or the last resetPeakMemory(). It counts the pages
// of shared libraries the process touched too: with software GL, some 55 MB of them are the
// shader compiler's code (libLLVM), which a phone's GPU driver does not have.
inline double peakMemoryMB() { return statusMB("VmHWM:"); }
// (MB) resident memory that is the process's own (heap, GL buffers, stacks), no file pages.
inline double privateMemoryMB() { return statusMB("RssAnon:"); }
// Resident now, shared libraries' pages included.
inline double residentMemoryMB() { return statusMB("VmRSS:"); }

}  // namespace bench
