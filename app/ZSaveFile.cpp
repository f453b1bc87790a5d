/*
 * Writes and reads saved-game files made of a fixed-size description, the text and one terminating
 * byte. The writer builds the converted text in memory and checks its size before it touches the
 * disk, then passes the three parts to one replace call. The reader measures the file first, so
 * nothing is allocated for a file whose size is out of range.
 */
#include "app/ZSaveFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"
#include "platform/ZDirectory.h"
#include "platform/ZReplaceFile.h"

namespace {

// "saves/a.sav" gives "saves". A bare name and "/a.sav" both give an empty string, for which the
// writer makes no folder.
std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

bool ZWriteSaveFile(const char* path, const char* text, size_t length, std::string& reason) {
    if (!path || !text) {
        reason = "no file or text";
        return false;
    }
    // Saved games are text files: each line ends in a carriage return and a line feed (the
    // reader takes either ending).
    std::string lines;
    lines.reserve(length + length / 16);
    for (size_t i = 0; i < length; ++i) {
        // Only a bare line feed gains a carriage return: "a\nb\r\n" becomes "a\r\nb\r\n", so text
        // that already has both is not doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            lines += '\r';
        lines += text[i];
    }
    // Tested after the conversion, because the added carriage returns count towards the limit too.
    if (lines.size() + 1 > kSaveTextCapacity) {
        reason = "the saved game is larger than 1 MiB";
        return false;
    }
    const std::string target = path;
    const std::string folder = Folder(target);
    std::string why;
    if (!folder.empty() && !ZMakeFolder(folder.c_str(), &why)) {
        reason = folder + ": " + why;
        return false;
    }
    char description[kSaveDescriptionSize] = {};
    std::memcpy(description, "unknown", 7);
    const ZFilePiece pieces[] = {
        {description, sizeof description}, {lines.data(), lines.size()}, {"", 1}};
    return ZReplaceFile(target, pieces, 3, &reason);
}

bool ZReadSaveFile(const char* path, std::vector<char>& text, std::string& reason) {
    std::unique_ptr<ZFile> file(path ? ZOpenFile(path, kFileReadBlock) : nullptr);
    if (!file) {
        reason = std::string(path ? path : "") + ": cannot be opened";
        return false;
    }
    file->Seek(0, 2);
    const int64_t size = file->Tell();
    file->Seek(0, 0);
    // The smallest file accepted is 65 bytes: the description and one byte of text.
    if (size < static_cast<int64_t>(kSaveDescriptionSize) + 1) {
        reason = std::string(path) + ": too short for a saved game";
        return false;
    }
    const int64_t textSize = size - static_cast<int64_t>(kSaveDescriptionSize);
    if (textSize > static_cast<int64_t>(kSaveTextCapacity)) {
        reason = std::string(path) + ": larger than a saved game can be";
        return false;
    }
    char description[kSaveDescriptionSize];
    // The extra byte holds a NUL, so the text ends properly even if the file lacks its own.
    std::vector<char> buffer(static_cast<size_t>(textSize) + 1);
    if (file->Read(description, sizeof description) != static_cast<int32_t>(sizeof description) ||
        file->Read(buffer.data(), static_cast<int32_t>(textSize)) !=
            static_cast<int32_t>(textSize)) {
        reason = std::string(path) + ": cut short while reading";
        return false;
    }
    buffer[static_cast<size_t>(textSize)] = '\0';
    // Swapped in only after both reads succeed; on failure the caller's text is unchanged.
    text.swap(buffer);
    return true;
}
