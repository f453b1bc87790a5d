#include "foundation/ZWindowFile.h"

#include <algorithm>
#include <cstring>

int32_t ZSeekTarget(int64_t current, int64_t length, int32_t offset, int32_t origin) {
    int64_t target = offset;
    if (origin == 1)
        target = current + offset;
    else if (origin == 2)
        target = length + offset;
    return static_cast<int32_t>(std::clamp<int64_t>(target, 0, length));
}

ZWindowFile::ZWindowFile(int32_t length, int32_t windowSize)
    : length(std::max(length, 0)),
      // A window larger than the data is never needed; an empty one could never make progress.
      windowSize(std::max(1, std::min(windowSize > 0 ? windowSize : 4096, std::max(length, 1)))),
      buffer(new uint8_t[this->windowSize]) {}

bool ZWindowFile::FillFrom(int32_t at) {
    int32_t want = std::min(windowSize, length - at);
    int32_t got = want > 0 ? Fetch(at, buffer.get(), want) : 0;
    if (got < 0)
        got = 0;
    windowStart = at;
    windowEnd = at + got;
    filled = got;
    readPos = 0;
    if (got < want)
        length = windowEnd; // the data ended early (a shrunken file): that is its end now
    return got > 0;
}

int32_t ZWindowFile::Read(void* destination, int32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    while (done < count) {
        if (readPos >= filled && !Refill())
            break;
        int32_t run = std::min(count - done, filled - readPos);
        std::memcpy(out + done, buffer.get() + readPos, static_cast<size_t>(run));
        readPos += run;
        done += run;
    }
    return done;
}

int32_t ZWindowFile::GetChar() {
    return NextByte();
}

void ZWindowFile::Seek(int32_t offset, int32_t origin) {
    int32_t target = ZSeekTarget(Tell(), length, offset, origin);
    if (target >= windowStart && target <= windowEnd) {
        readPos = target - windowStart; // at windowEnd the next read refills from there
        return;
    }
    if (!FillFrom(target)) {
        // Nothing there (the end of the data): an empty window positioned at the target.
        windowStart = windowEnd = target;
        filled = readPos = 0;
    }
}

int32_t ZWindowFile::Tell() {
    return windowEnd - (filled - readPos);
}
