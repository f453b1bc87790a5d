#pragma once

#include <cstddef>
#include <string>

// One piece of a file's content.
struct ZFilePiece {
    const void* data;
    size_t size;
};

// Writes a file so that an old file of that name survives any failure: the pieces go, in order,
// to "<path>.tmp" beside it, are flushed to disk and only then renamed over it, and the folder is
// flushed so the rename lasts. On failure the temporary file is removed and reason (when given)
// says what went wrong.
bool ZReplaceFile(const std::string& path, const ZFilePiece* pieces, int count,
                  std::string* reason = nullptr);

inline bool ZReplaceFile(const std::string& path, const void* data, size_t size,
                         std::string* reason = nullptr) {
    const ZFilePiece piece{data, size};
    return ZReplaceFile(path, &piece, 1, reason);
}
