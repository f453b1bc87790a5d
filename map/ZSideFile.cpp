/*
 * Loads a side file whole into memory, cuts NUL-terminated texts out of it for the reader, and
 * saves the bytes the writer has gathered in one call.
 */
#include "map/ZSideFile.h"

#include <memory>

#include "foundation/ZFile.h"
#include "platform/ZReplaceFile.h"

ZSideFileReader::ZSideFileReader(const std::string& path) {
    std::unique_ptr<ZFile> f(ZOpenFile(path.c_str(), kFileReadBlock));
    if (!f)
        return;
    f->Seek(0, 2);
    int32_t size = f->Tell();
    f->Seek(0, 0);
    if (size <= 0)
        return;
    bytes.resize(size_t(size));
    // A short read counts as no file at all, so Present() is false for it.
    if (f->Read(bytes.data(), size) != size)
        bytes.clear();
    present = !bytes.empty();
    reader = ZByteReader(bytes.data(), bytes.size());
}

std::string ZSideFileReader::Text() {
    if (!reader.Ok())
        return {};
    std::span<const uint8_t> rest = reader.Bytes().subspan(reader.Position());
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (!nul) {
        reader.Skip(rest.size() + 1); // fails
        return {};
    }
    size_t length = size_t(static_cast<const uint8_t*>(nul) - rest.data());
    std::string s(reinterpret_cast<const char*>(rest.data()), length);
    // The NUL is passed over but not returned: "abc" gives a length of 3 and moves on 4 bytes.
    reader.Skip(length + 1);
    return s;
}

bool ZSideFileWriter::Save(const std::string& path) const {
    return ZReplaceFile(path, bytes.data(), bytes.size());
}
