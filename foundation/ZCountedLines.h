#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ZDiskFile.h"
#include "foundation/ZFile.h"

// The reader of every table text of the interface (icons, rectangles, colours, items, menus):
// "%d" counts followed by one record a line. Counts are bounded to 0..MaxCount, whatever the
// file says, and reading stops at the end of the data: a file that promises more records than
// it holds gives the records it holds. Each record line is handed out as its own stream, so a
// line with missing fields never takes the fields of the next line.
//
//     ZCountedLines table;
//     if (!table.Open(path)) return 1;
//     const int32_t count = table.ReadCount();
//     for (int32_t i = 0; i < count; ++i) {
//         ZFile* line = table.NextLine();
//         if (!line) break;
//         ZFileScan(line, "%s %d", name, &value);
//     }
class ZCountedLines {
  public:
    static constexpr int32_t MaxCount = 4096;
    // Bytes kept of one line; the rest of a longer line is read and dropped.
    static constexpr int32_t LineCapacity = 2048;

    ZCountedLines() = default;
    ZCountedLines(const ZCountedLines&) = delete;
    ZCountedLines& operator=(const ZCountedLines&) = delete;

    // Opens a file as ZOpenFile does; false when it is missing.
    bool Open(const char* path);
    // Reads from a stream the caller keeps (not taken over).
    void Attach(ZFile* stream);

    // The next "%d" number, wherever it lies (counts may share a line or stand on their own),
    // bounded to 0..MaxCount; 0 at the end of the data or before a word.
    int32_t ReadCount();
    // The number exactly as written by the last ReadCount, before bounding.
    int32_t LastDeclared() const { return declared; }

    // The next line that holds anything but blanks, as a stream valid until the next call;
    // null at the end of the data. A carriage return before the line feed is dropped.
    ZFile* NextLine();
    // Reads and drops up to n record lines (records a table has no room for); returns how many
    // were there.
    int32_t SkipLines(int32_t n);

  private:
    std::unique_ptr<ZFile> owned;
    ZFile* file = nullptr;
    int32_t declared = 0;
    std::unique_ptr<ZMemFile> line;
};
