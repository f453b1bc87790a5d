/*
 * Takes a whole map file into memory and checks its header: the version first, then each lump's
 * offset and length, which must lie inside the file and hold whole records. Open has to return
 * true before the class's readers and counts are used, because they work from the stored offsets
 * and lengths without checking them again.
 */
#include "map/ZBspFile.h"

namespace {

// Bytes per record, in the order of the Lump enum. A size of 1 means plain bytes, so such a lump
// passes the whole-record test at any length.
constexpr int32_t kRecordSizes[ZBspFile::LumpCount] = {1, 20, 1,  12, 1, 24, 40, 20,
                                                       1, 8,  28, 2,  4, 4,  64};
constexpr const char* kLumpNames[ZBspFile::LumpCount] = {
    "entities", "planes",       "textures", "vertices",  "visibility",
    "nodes",    "texinfo",      "faces",    "lighting",  "clipnodes",
    "leaves",   "marksurfaces", "edges",    "surfedges", "models"};

} // namespace

int32_t ZBspFile::RecordSize(Lump lump) {
    return kRecordSizes[lump];
}
const char* ZBspFile::LumpName(Lump lump) {
    return kLumpNames[lump];
}

bool ZBspFile::Open(std::vector<uint8_t> bytes, std::string& error) {
    data = std::move(bytes);
    if (data.size() < static_cast<size_t>(HeaderSize)) {
        error = "shorter than a map header";
        return false;
    }
    if (data.size() > 0x7FFFFFFFu) {
        error = "larger than 2 GiB";
        return false;
    }
    ZByteReader header(data.data(), static_cast<size_t>(HeaderSize));
    version = header.I32();
    if (version != 29 && version != 30) {
        error = "version " + std::to_string(version) + " (29 and 30 are read)";
        return false;
    }
    const int64_t size = static_cast<int64_t>(data.size());
    for (int32_t i = 0; i < LumpCount; ++i) {
        int32_t offset = header.I32();
        int32_t length = header.I32();
        Lump lump = static_cast<Lump>(i);
        // Added in 64 bits: an offset of 0x7FFFFFFF with a length of 1 would overflow a 32-bit
        // sum.
        if (offset < 0 || length < 0 || static_cast<int64_t>(offset) + length > size) {
            error = std::string("lump ") + LumpName(lump) + " lies outside the file";
            return false;
        }
        if (length % RecordSize(lump) != 0) {
            error = std::string("lump ") + LumpName(lump) + " does not hold whole records";
            return false;
        }
        offsets[i] = offset;
        lengths[i] = length;
    }
    return true;
}
