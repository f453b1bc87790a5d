#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frame-time telemetry of a run: the time of every update, every drawn frame (drawing and
// presenting) and every load, and a summary of the frame times with the peak memory.
class ZFrameStats {
  public:
    void AddUpdate(double seconds);
    // A frame ends when it has been presented; its interval runs from the previous frame's end.
    void AddFrame(double drawSeconds, double presentSeconds, double endTime);
    // A load phase: the start-up, a saved game, a level.
    void AddLoad(const char* what, double seconds);
    void SetPeakMemory(int64_t bytes) { peakBytes = bytes; }

    struct Summary {
        size_t updates = 0, frames = 0;
        // Milliseconds between presented frames, and the work of one (updates, drawing,
        // presenting).
        double intervalMedian = 0, intervalP95 = 0, intervalP99 = 0;
        double workMedian = 0, workP95 = 0, workP99 = 0;
        double updateMedian = 0, updateP99 = 0;
        int64_t peakBytes = 0;
    };
    Summary Summarise() const;

    // Every record, one a line, then the summary line; false with the reason on a write
    // failure.
    bool Write(const std::string& path, std::string& reason) const;

  private:
    struct Frame {
        int32_t updates;
        double update, draw, present, interval;
    };
    struct Load {
        std::string what;
        double seconds;
    };
    std::vector<double> updates;
    std::vector<Frame> frames;
    std::vector<Load> loads;
    int32_t updatesSinceFrame = 0;
    double updateSinceFrame = 0;
    double lastFrameEnd = -1;
    int64_t peakBytes = 0;
};
