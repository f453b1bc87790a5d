#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A fixed pool of worker threads for the software rasteriser, made with the device. Run hands
// out the bands of one job to the workers and the calling thread until all are done; each band
// goes to exactly one thread, which is told its own index (0 is the caller), so per-thread state
// needs no locking.
class ZBandPool {
  public:
    // threads counts the caller: 1 runs every job on the caller alone.
    explicit ZBandPool(int threads);
    ~ZBandPool();
    ZBandPool(const ZBandPool&) = delete;
    ZBandPool& operator=(const ZBandPool&) = delete;

    int Threads() const { return static_cast<int>(workers.size()) + 1; }
    // Calls job(band, thread) once for every band 0..bands-1 and returns when all have returned.
    void Run(int bands, const std::function<void(int band, int thread)>& job);

    // The thread count of a device: DUSK_SOFT_THREADS when it holds a number from 1 to
    // MaxThreads, else the processor count.
    static int DefaultThreads();
    static constexpr int MaxThreads = 64;

  private:
    void Work(int thread);
    void TakeBands(int thread);

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable start;
    std::condition_variable finished;
    const std::function<void(int, int)>* current = nullptr;
    int bandCount = 0;
    std::atomic<int> nextBand{0};
    int busy = 0;            // workers still inside the current job
    uint64_t generation = 0; // counts jobs, so a worker takes each job once
    bool stopping = false;
};
