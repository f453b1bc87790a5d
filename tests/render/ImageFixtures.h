#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

// Small pictures made in the test itself.
namespace fixtures {

inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}

// The byte of channel c (0 blue, 1 green, 2 red, 3 alpha) at (x, y), y counted from the top.
inline uint8_t Pattern(int x, int y, int c) {
    return uint8_t(x * 7 + y * 13 + c * 50);
}

// A bottom-up BMP of 8, 24 or 32 bits. 8-bit pixels are Pattern(x, y, 0) and the palette entry
// i is (blue i, green 255 - i, red i / 2).
inline std::string MakeBmp(int width, int height, int bits, int colours = 0) {
    const int stride = (width * bits / 8 + 3) & ~3;
    const int paletteEntries = bits == 8 ? (colours ? colours : 256) : 0;
    const size_t offset = 54 + size_t(paletteEntries) * 4;
    std::string s(offset + size_t(stride) * height, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, uint32_t(s.size()));
    Put32(s, 10, uint32_t(offset));
    Put32(s, 14, 40);
    Put32(s, 18, uint32_t(width));
    Put32(s, 22, uint32_t(height));
    Put16(s, 26, 1);
    Put16(s, 28, uint16_t(bits));
    Put32(s, 46, uint32_t(colours));
    for (int i = 0; i < paletteEntries; ++i) {
        s[54 + i * 4] = char(i);
        s[54 + i * 4 + 1] = char(255 - i);
        s[54 + i * 4 + 2] = char(i / 2);
    }
    for (int y = 0; y < height; ++y) {
        size_t row = offset + size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bits / 8; ++c)
                s[row + size_t(x) * (bits / 8) + c] = char(Pattern(x, y, c));
    }
    return s;
}

// A baseline JPEG of a smooth gradient, grey (1 channel) or colour (3); arithmetic: coded with
// the arithmetic coder instead of Huffman tables.
inline std::string MakeJpeg(int width, int height, int channels, bool arithmetic = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * channels);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                row[size_t(x) * channels + c] =
                    (unsigned char)(c == 0 ? x * 255 / width : info.next_scanline * 255 / height);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

// Where the entropy-coded data of a JPEG's first scan begins (after its SOS segment), or 0.
inline size_t JpegScanStart(const std::string& jpeg) {
    for (size_t i = 2; i + 4 <= jpeg.size(); ++i)
        if (uint8_t(jpeg[i]) == 0xFF && uint8_t(jpeg[i + 1]) == 0xDA)
            return i + 2 + (size_t(uint8_t(jpeg[i + 2])) << 8 | uint8_t(jpeg[i + 3]));
    return 0;
}

// Damaged copies of a JPEG for the decoder's refusals, each still ending in an EOI marker so
// that the library never reaches the end of its input.
// The scan cut in the middle: the entropy decoder meets the EOI marker early.
inline std::string JpegScanCutShort(const std::string& jpeg) {
    const size_t start = JpegScanStart(jpeg);
    return jpeg.substr(0, start + (jpeg.size() - 2 - start) / 3) + "\xFF\xD9";
}
// A stretch of the scan overwritten with bytes that are not a valid code sequence.
inline std::string JpegScanGarbled(const std::string& jpeg) {
    std::string bytes = jpeg;
    const size_t start = JpegScanStart(jpeg);
    for (size_t i = start + 8; i < start + 40 && i + 2 < bytes.size(); ++i)
        bytes[i] = char(i * 97 % 251 == 0xFF ? 0x00 : i * 97 % 251);
    return bytes;
}
// The frame header (SOF0) declaring another size; the data stays that of the small picture.
inline std::string JpegDeclaring(const std::string& jpeg, uint16_t width, uint16_t height) {
    std::string bytes = jpeg;
    for (size_t i = 2; i + 9 <= bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0xFF &&
            (uint8_t(bytes[i + 1]) == 0xC0 || uint8_t(bytes[i + 1]) == 0xC9)) {
            bytes[i + 5] = char(height >> 8);
            bytes[i + 6] = char(height);
            bytes[i + 7] = char(width >> 8);
            bytes[i + 8] = char(width);
            break;
        }
    return bytes;
}

// A WAD3 archive of named 8-bit textures; texture k's pixel (x, y) is x + y * 16 + k, its
// palette entry i is (red i, green 255 - i, blue 7).
struct WadTexture {
    std::string name;
    int width, height;
};
inline std::string MakeWad(const std::vector<WadTexture>& textures) {
    std::string body;
    std::vector<std::pair<uint32_t, uint32_t>> places;
    for (size_t k = 0; k < textures.size(); ++k) {
        const WadTexture& t = textures[k];
        const size_t pixels = size_t(t.width) * t.height;
        const size_t mips = pixels + pixels / 4 + pixels / 16 + pixels / 64;
        std::string lump(40 + mips + 2 + 768 + 2, '\0');
        for (size_t i = 0; i < t.name.size() && i < 16; ++i)
            lump[i] = t.name[i];
        Put32(lump, 16, uint32_t(t.width));
        Put32(lump, 20, uint32_t(t.height));
        Put32(lump, 24, 40);
        Put32(lump, 28, uint32_t(40 + pixels));
        Put32(lump, 32, uint32_t(40 + pixels + pixels / 4));
        Put32(lump, 36, uint32_t(40 + pixels + pixels / 4 + pixels / 16));
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                lump[40 + size_t(y) * t.width + x] = char(x + y * 16 + int(k));
        const size_t palette = 40 + mips + 2;
        Put16(lump, 40 + mips, 256);
        for (int i = 0; i < 256; ++i) {
            lump[palette + i * 3] = char(i);
            lump[palette + i * 3 + 1] = char(255 - i);
            lump[palette + i * 3 + 2] = char(7);
        }
        places.push_back({uint32_t(12 + body.size()), uint32_t(lump.size())});
        body += lump;
    }
    std::string wad(12, '\0');
    wad[0] = 'W';
    wad[1] = 'A';
    wad[2] = 'D';
    wad[3] = '3';
    Put32(wad, 4, uint32_t(textures.size()));
    Put32(wad, 8, uint32_t(12 + body.size()));
    wad += body;
    for (size_t k = 0; k < textures.size(); ++k) {
        std::string entry(32, '\0');
        Put32(entry, 0, places[k].first);
        Put32(entry, 4, places[k].second);
        Put32(entry, 8, places[k].second);
        entry[12] = char(0x43);
        for (size_t i = 0; i < textures[k].name.size() && i < 16; ++i)
            entry[16 + i] = textures[k].name[i];
        wad += entry;
    }
    return wad;
}

} // namespace fixtures
