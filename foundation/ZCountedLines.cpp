/*
 * Reads counts and record lines from one shared stream position, either in an opened file it owns
 * or in an attached stream. A count is scanned straight from the stream, while a record is first
 * copied into a memory stream that replaces the previous one.
 */
#include "foundation/ZCountedLines.h"

#include <algorithm>
#include <vector>

#include "foundation/ZFileScan.h"

namespace {

bool IsBlankByte(int32_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

bool ZCountedLines::Open(const char* path) {
    owned = ZOpenFile(path, kFileReadBlock);
    file = owned.get();
    return file != nullptr;
}

void ZCountedLines::Attach(ZFile* stream) {
    owned.reset();
    file = stream;
}

int32_t ZCountedLines::ReadCount() {
    // Cleared first, so a scan that finds no number leaves 0.
    declared = 0;
    if (!file)
        return 0;
    ZFileScan(file, "%d", &declared);
    return std::clamp(declared, 0, MaxCount);
}

ZFile* ZCountedLines::NextLine() {
    if (!file)
        return nullptr;
    std::vector<uint8_t> bytes;
    for (;;) {
        bytes.clear();
        bool content = false;
        int32_t c;
        while ((c = file->GetChar()) >= 0 && c != '\n') {
            if (static_cast<int32_t>(bytes.size()) < LineCapacity)
                bytes.push_back(static_cast<uint8_t>(c));
            content = content || !IsBlankByte(c);
        }
        if (content) {
            if (!bytes.empty() && bytes.back() == '\r')
                bytes.pop_back();
            line = std::make_unique<ZMemFile>(bytes.data(), static_cast<int32_t>(bytes.size()));
            return line.get();
        }
        // Tested after the content check, so a last line without a line feed is still returned.
        if (c < 0)
            return nullptr;
    }
}

int32_t ZCountedLines::SkipLines(int32_t n) {
    int32_t skipped = 0;
    while (skipped < n && NextLine())
        ++skipped;
    return skipped;
}
