/*
 * Collects timings in seconds and turns them into a text report in milliseconds. Updates are
 * summed until AddFrame closes them into one frame record and clears the sums, so an update must
 * be reported before the frame it belongs to. Summarise works out percentiles from the stored
 * records without changing them, and Write prints the records followed by that summary.
 */
#include "app/ZFrameStats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The nearest-rank percentile of the values, in milliseconds.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    // The vector is a copy, so sorting leaves the caller's records in order of time.
    std::sort(values.begin(), values.end());
    // Adding just under 1 before the cut rounds up: for 10 values, 0.95 gives 9.5 + 0.999999, so
    // rank 10, while 0.5 gives 5.999999, so rank 5 and not 6. The clamp keeps rank - 1 a valid
    // index.
    size_t rank = static_cast<size_t>(fraction * static_cast<double>(values.size()) + 0.999999);
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1] * 1000.0;
}

} // namespace

void ZFrameStats::AddUpdate(double seconds) {
    updates.push_back(seconds);
    ++updatesSinceFrame;
    updateSinceFrame += seconds;
}

void ZFrameStats::AddFrame(double drawSeconds, double presentSeconds, double endTime) {
    // lastFrameEnd starts at -1, which marks that no frame has ended yet; the first record then
    // gets 0, which Summarise leaves out.
    const double interval = lastFrameEnd < 0 ? 0 : endTime - lastFrameEnd;
    frames.push_back(
        Frame{updatesSinceFrame, updateSinceFrame, drawSeconds, presentSeconds, interval});
    lastFrameEnd = endTime;
    updatesSinceFrame = 0;
    updateSinceFrame = 0;
}

void ZFrameStats::AddLoad(const char* what, double seconds) {
    loads.push_back(Load{what ? what : "", seconds});
}

ZFrameStats::Summary ZFrameStats::Summarise() const {
    Summary s;
    s.updates = updates.size();
    s.frames = frames.size();
    std::vector<double> intervals, work;
    // The first frame has no interval of its own.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i > 0)
            intervals.push_back(frames[i].interval);
        // Updates made after the last frame are in no work value, though they count in the update
        // percentiles.
        work.push_back(frames[i].update + frames[i].draw + frames[i].present);
    }
    s.intervalMedian = Percentile(intervals, 0.5);
    s.intervalP95 = Percentile(intervals, 0.95);
    s.intervalP99 = Percentile(intervals, 0.99);
    s.workMedian = Percentile(work, 0.5);
    s.workP95 = Percentile(work, 0.95);
    s.workP99 = Percentile(work, 0.99);
    s.updateMedian = Percentile(updates, 0.5);
    s.updateP99 = Percentile(updates, 0.99);
    s.peakBytes = peakBytes;
    return s;
}

bool ZFrameStats::Write(const std::string& path, std::string& reason) const {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    std::fprintf(f, "# times in milliseconds\n");
    for (const Load& l : loads)
        std::fprintf(f, "load %s %.3f\n", l.what.c_str(), l.seconds * 1000.0);
    for (size_t i = 0; i < updates.size(); ++i)
        std::fprintf(f, "update %zu %.3f\n", i + 1, updates[i] * 1000.0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& fr = frames[i];
        std::fprintf(f, "frame %zu updates %d update %.3f draw %.3f present %.3f interval %.3f\n",
                     i + 1, fr.updates, fr.update * 1000.0, fr.draw * 1000.0, fr.present * 1000.0,
                     fr.interval * 1000.0);
    }
    const Summary s = Summarise();
    std::fprintf(f,
                 "summary updates %zu frames %zu frame_median %.3f frame_p95 %.3f "
                 "frame_p99 %.3f work_median %.3f work_p95 %.3f work_p99 %.3f "
                 "update_median %.3f update_p99 %.3f peak_memory_kib %lld\n",
                 s.updates, s.frames, s.intervalMedian, s.intervalP95, s.intervalP99, s.workMedian,
                 s.workP95, s.workP99, s.updateMedian, s.updateP99,
                 static_cast<long long>(s.peakBytes / 1024));
    // Read before fclose, after which f may no longer be used; fclose can fail too, as it flushes
    // buffered text.
    const bool ok = std::ferror(f) == 0;
    if (std::fclose(f) != 0 || !ok) {
        reason = "the file could not be written";
        return false;
    }
    return true;
}
