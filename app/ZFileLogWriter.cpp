/*
 * Turns the file layer's events into text lines, one per event. Open installs a callback with this
 * object as its context; the destructor takes it away again.
 */
#include "app/ZFileLogWriter.h"

#include <cerrno>
#include <cstring>

#include "foundation/ZFileLog.h"

namespace {

void Write(ZFileEvent event, const char* path, void* context) {
    auto* file = static_cast<std::FILE*>(context);
    std::fprintf(file, "%s %s\n", ZFileEventWord(event), path);
}

} // namespace

ZFileLogWriter::~ZFileLogWriter() {
    if (!file)
        return;
    // Detached first; the lock then waits for a line another thread is still writing before the
    // file closes.
    ZSetFileLog(nullptr, nullptr);
    std::lock_guard<std::mutex> hold(lock);
    std::fclose(file);
}

bool ZFileLogWriter::Open(const std::string& path, std::string& reason) {
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    ZSetFileLog(
        [](ZFileEvent event, const char* name, void* context) {
            auto* self = static_cast<ZFileLogWriter*>(context);
            std::lock_guard<std::mutex> hold(self->lock);
            Write(event, name, self->file);
        },
        this);
    return true;
}
