/*
 * Runs one job at a time on threads that live as long as the pool. Run publishes the job under the
 * mutex and raises generation, which wakes the workers; they and the caller then draw band numbers
 * from one atomic counter, so a thread that finishes early takes more bands. The last worker to
 * finish signals the caller. One set of fields describes the job, so calls to Run must not
 * overlap.
 */
#include "plugin/software/ZBandPool.h"

#include <algorithm>
#include <cstdlib>

ZBandPool::ZBandPool(int threads) {
    threads = std::clamp(threads, 1, MaxThreads);
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([this, i] { Work(i); });
}

ZBandPool::~ZBandPool() {
    {
        // Set under the mutex, or a worker between testing its condition and going to sleep could
        // miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    start.notify_all();
    for (std::thread& t : workers)
        t.join();
}

int ZBandPool::DefaultThreads() {
    if (const char* setting = std::getenv("DUSK_SOFT_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && n >= 1 && n <= MaxThreads)
            return static_cast<int>(n);
    }
    // The library may report 0 when the count is unknown; the clamp makes that 1.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, MaxThreads);
}

void ZBandPool::TakeBands(int thread) {
    for (int band = nextBand.fetch_add(1); band < bandCount; band = nextBand.fetch_add(1))
        (*current)(band, thread);
}

void ZBandPool::Run(int bands, const std::function<void(int band, int thread)>& job) {
    if (bands <= 0)
        return;
    if (workers.empty() || bands == 1) {
        for (int band = 0; band < bands; ++band)
            job(band, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        current = &job;
        bandCount = bands;
        nextBand.store(0);
        // Counts even workers that will find no band left: nextBand may be reset only when none is
        // still inside TakeBands.
        busy = static_cast<int>(workers.size());
        ++generation;
    }
    start.notify_all();
    TakeBands(0);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return busy == 0; });
    current = nullptr;
}

void ZBandPool::Work(int thread) {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            start.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        TakeBands(thread);
        std::lock_guard<std::mutex> lock(mutex);
        if (--busy == 0)
            finished.notify_one();
    }
}
