// mkmap: builds a BSP map and its WAD3 texture archive from a text description of box rooms.
//   mkmap DESCRIPTION.txt OUT.bsp OUT.wad [--sky FOLDER]
// With --sky the six night-sky faces are written into FOLDER as ft.bmp ... up.bmp.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/mkmap/BspData.h"
#include "tools/mkmap/MapCompiler.h"
#include "tools/mkmap/MapDescription.h"
#include "tools/mkmap/TexturePainter.h"
#include "tools/mkmap/WadWriter.h"
#include "tools/picture/ToolBmp.h"

namespace {

// A failed open leaves the stream in a failed state, the write then does nothing, and the result
// is false, so one check covers both.
bool WriteAll(const char* path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Must stay within the 16 to 1024 that PaintSkyFace accepts.
constexpr int kSkyFaceSize = 256;

// Stops at the first face that fails; faces written before it stay in the folder.
bool WriteSky(const std::string& folder) {
    for (int face = 0; face < 6; ++face) {
        mkmap::PaletteImage image;
        if (!mkmap::PaintSkyFace(face, kSkyFaceSize, image))
            return false;
        toolbmp::Picture picture{image.width, image.height, 8, image.pixels, image.palette};
        const std::string path = folder + "/" + mkmap::kSkyFaces[face] + ".bmp";
        if (!toolbmp::WriteBmp(path, picture)) {
            std::fprintf(stderr, "mkmap: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

} // namespace

// Returns 2 for wrong usage, 1 for any failure and 0 on success. Parsing, painting and compiling
// all come before the first output is opened, so a bad description leaves earlier output files as
// they were.
int main(int argc, char** argv) {
    // The count is tested first, so argv[4] is read only when it exists, and argv[5] is there
    // whenever sky is true.
    const bool sky = argc == 6 && std::string(argv[4]) == "--sky";
    if (argc != 4 && !sky) {
        std::fprintf(stderr, "usage: mkmap DESCRIPTION.txt OUT.bsp OUT.wad [--sky FOLDER]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkmap: cannot read %s\n", argv[1]);
        return 1;
    }
    std::stringstream text;
    // An empty file sets the fail bit on text, but str() still returns an empty string, which goes
    // to the parser like any other input.
    text << in.rdbuf();

    mkmap::MapDescription map;
    std::string error;
    if (!mkmap::ParseDescription(text.str(), map, error)) {
        std::fprintf(stderr, "mkmap: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::vector<mkmap::WadTexture> textures;
    for (const mkmap::TextureDef& t : map.textures) {
        mkmap::WadTexture w;
        w.name = t.name;
        // An unknown pattern is found only here, so the message lists the accepted names.
        if (!mkmap::PaintTexture(t.pattern, t.width, t.height, w.image)) {
            std::fprintf(stderr, "mkmap: %s: texture %s has pattern '%s'; known are %s\n", argv[1],
                         t.name.c_str(), t.pattern.c_str(), mkmap::KnownPatterns());
            return 1;
        }
        textures.push_back(std::move(w));
    }
    mkmap::BspData bsp;
    if (!mkmap::CompileMap(map, bsp, error)) {
        std::fprintf(stderr, "mkmap: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!WriteAll(argv[2], bsp.Serialise())) {
        std::fprintf(stderr, "mkmap: cannot write %s\n", argv[2]);
        return 1;
    }
    // The map is already on disk at this point, so a failure here leaves a new map without its
    // matching archive.
    if (!WriteAll(argv[3], mkmap::WriteWad(textures))) {
        std::fprintf(stderr, "mkmap: cannot write %s\n", argv[3]);
        return 1;
    }
    // WriteSky prints its own message when a face cannot be written.
    if (sky && !WriteSky(argv[5]))
        return 1;
    std::printf("mkmap: %s: %zu nodes, %zu leaves, %zu faces, %zu clip nodes, %zu light bytes, "
                "%zu textures\n",
                argv[2], bsp.nodes.size(), bsp.leaves.size(), bsp.faces.size(),
                bsp.clipNodes.size(), bsp.lighting.size(), textures.size());
    return 0;
}
