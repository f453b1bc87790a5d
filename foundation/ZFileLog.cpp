#include "foundation/ZFileLog.h"

#include <atomic>

namespace {

// One sink for the process, set before the game starts and cleared after it ends; the pair is
// swapped whole so that a reader on another thread never sees a sink with another's context.
struct Sink {
    ZFileLogSink function;
    void* context;
};
std::atomic<const Sink*> current{nullptr};
Sink slots[2];
int slot = 0;

} // namespace

void ZSetFileLog(ZFileLogSink sink, void* context) {
    if (!sink) {
        current.store(nullptr);
        return;
    }
    slot ^= 1;
    slots[slot] = Sink{sink, context};
    current.store(&slots[slot]);
}

void ZLogFileEvent(ZFileEvent event, const char* path) {
    const Sink* sink = current.load();
    if (sink && path)
        sink->function(event, path, sink->context);
}

const char* ZFileEventWord(ZFileEvent event) {
    switch (event) {
        case ZFileEvent::Disk:
            return "disk";
        case ZFileEvent::Pack:
            return "pack";
        case ZFileEvent::Missing:
            return "missing";
        case ZFileEvent::Write:
            return "write";
    }
    return "?";
}
