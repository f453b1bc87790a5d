/*
 * Serialises painted textures into a WAD3 archive held in one byte vector. WriteWad starts with a
 * header whose directory offset is still zero, appends one lump per texture while noting its
 * position and size, then patches the offset and writes the directory from those notes. Each image
 * must bring width times height pixels and a full 768-byte palette, as neither is checked.
 */
#include "tools/mkmap/WadWriter.h"

#include <cstring>

namespace mkmap {

namespace {

// Writes the low byte first whatever the host's byte order.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Copying at most 15 characters into a zeroed buffer leaves a terminating zero; longer names are
// cut.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    char buffer[16] = {};
    std::strncpy(buffer, name.c_str(), 15);
    out.insert(out.end(), buffer, buffer + 16);
}

} // namespace

std::vector<uint8_t> WriteWad(const std::vector<WadTexture>& textures) {
    std::vector<uint8_t> out = {'W', 'A', 'D', '3'};
    Put32(out, uint32_t(textures.size()));
    Put32(out, 0); // directory offset, filled in below
    struct Entry {
        uint32_t position, size;
    };
    std::vector<Entry> entries;
    for (const WadTexture& t : textures) {
        const uint32_t start = uint32_t(out.size());
        const int w = t.image.width, h = t.image.height;
        PutName(out, t.name);
        Put32(out, uint32_t(w));
        Put32(out, uint32_t(h));
        // Offsets count from the start of the lump, just past its 40-byte record. A 64 by 64
        // texture gets 40, 4136, 5160 and 5416.
        uint32_t offset = 40;
        for (int level = 0; level < 4; ++level) {
            Put32(out, offset);
            offset += uint32_t((w >> level) * (h >> level));
        }
        // Smaller levels take every second pixel of the level above.
        for (int level = 0; level < 4; ++level)
            for (int y = 0; y < (h >> level); ++y)
                for (int x = 0; x < (w >> level); ++x)
                    out.push_back(
                        t.image.pixels[size_t(y << level) * size_t(w) + size_t(x << level)]);
        out.push_back(0);
        out.push_back(1); // 256 colours
        out.insert(out.end(), t.image.palette.begin(), t.image.palette.end());
        out.push_back(0);
        out.push_back(0);
        // The palette is found from the lump's end, so the alignment stays outside the lump.
        entries.push_back({start, uint32_t(out.size()) - start});
        while (out.size() % 4)
            out.push_back(0);
    }
    const uint32_t directory = uint32_t(out.size());
    // The offset field follows the four magic bytes and the count, hence byte 8.
    for (int i = 0; i < 4; ++i)
        out[8 + size_t(i)] = uint8_t(directory >> (8 * i));
    for (size_t i = 0; i < textures.size(); ++i) {
        Put32(out, entries[i].position);
        Put32(out, entries[i].size); // stored size
        Put32(out, entries[i].size);
        out.push_back(0x43); // a texture lump
        out.push_back(0);    // not compressed
        out.push_back(0);
        out.push_back(0);
        PutName(out, textures[i].name);
    }
    return out;
}

} // namespace mkmap
