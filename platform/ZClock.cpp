/*
 * Clock readings, peak memory and sleeping on top of the system's calls.
 */
#include "platform/ZClock.h"

#include <chrono>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

uint32_t ZTimeGetTime() {
    using namespace std::chrono;
    // The steady clock ignores changes of the wall time. The cast wraps after about 49.7 days;
    // unsigned differences stay right across one wrap.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

double ZSecondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int64_t ZPeakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return static_cast<int64_t>(usage.ru_maxrss) * 1024; // reported in KiB
}

void ZSleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // Split because nanosleep takes less than a full second in the nanosecond field: 1500 ms
    // becomes 1 s and 500000000 ns.
    timespec t{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

void ZSleepMicroseconds(uint32_t microseconds) {
    if (microseconds == 0) {
        sched_yield();
        return;
    }
    timespec t{static_cast<time_t>(microseconds / 1000000),
               static_cast<long>(microseconds % 1000000) * 1000L};
    nanosleep(&t, nullptr);
}
