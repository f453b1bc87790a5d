#include "ui/ZFontFile.h"

#include <memory>

#include "foundation/ZFile.h"

namespace {
// The largest font: 3648 glyphs of a 64 x 64 four-bit cell with its advance.
constexpr int64_t MaxFontBytes = 16 + int64_t(3648) * (64 * 32 + 2);
constexpr int32_t WholeFile = -1;
} // namespace

bool ZReadFontFile(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!path)
        return false;
    std::unique_ptr<ZFile> file(ZOpenFile(path, WholeFile));
    if (!file)
        return false;
    file->Seek(0, 2);
    const int64_t length = file->Tell();
    file->Seek(0, 0);
    if (length < 0)
        return false;
    // A longer file holds nothing a glyph index can reach; its head is the font.
    bytes.resize(size_t(length < MaxFontBytes ? length : MaxFontBytes));
    if (!bytes.empty() &&
        file->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size())) {
        bytes.clear();
        return false;
    }
    return true;
}
