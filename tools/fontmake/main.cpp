// fontmake: the game's fonts from an outline font through FreeType.
//   fontmake fnt FONT OUT.fnt [--pixels N]
//   fontmake zft FONT OUT.zft --cell S --depth 1|4
//   fontmake title FONT OUT1.bmp OUT2.bmp
//   fontmake console FONT OUT.bmp [--pixels N] [--background BG.bmp]
// With --cp949-names the output names, given in UTF-8, are written as the CP949 names the game
// opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ZCodePage.h"
#include "tools/fontmake/FontRaster.h"

namespace {

// Bytes OutName sets aside for a converted output name.
constexpr int32_t MaxPathBytes = 4096;

// What Parse collects. A 0 in pixels, cell or depth means the option was not given: Number refuses
// values below 1, so no user value can be mistaken for it. An empty background likewise means none
// was asked for.
struct Options {
    std::vector<std::string> positional;
    int32_t pixels = 0, cell = 0, depth = 0;
    std::string background;
    bool cp949Names = false;
};

// Returns 2 so that main can pass it on as the exit status. Run calls it for the text alone, so a
// command it doesn't match exits with 1.
int Usage() {
    std::fprintf(stderr, "usage: fontmake fnt FONT OUT.fnt [--pixels N]\n"
                         "       fontmake zft FONT OUT.zft --cell S --depth 1|4\n"
                         "       fontmake title FONT OUT1.bmp OUT2.bmp\n"
                         "       fontmake console FONT OUT.bmp [--pixels N] [--background BG.bmp]\n"
                         "       (--cp949-names: output names are written in CP949)\n");
    return 2;
}

// Takes a whole decimal number from 1 to 4096 and leaves out untouched on failure.
bool Number(const char* text, int32_t& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // "12px" stops at the p, so *end is not zero and it is refused. Empty text needs its own test
    // because *end is zero there too. An overflowing number comes back as the largest or smallest
    // long and fails the range.
    if (!*text || *end || v < 1 || v > 4096)
        return false;
    out = int32_t(v);
    return true;
}

// Options may stand before, between or after the positional arguments, whose order is kept.
bool Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--pixels" && hasValue) {
            if (!Number(argv[++i], o.pixels))
                return false;
        } else if (a == "--cell" && hasValue) {
            if (!Number(argv[++i], o.cell))
                return false;
        } else if (a == "--depth" && hasValue) {
            if (!Number(argv[++i], o.depth))
                return false;
        } else if (a == "--background" && hasValue) {
            o.background = argv[++i];
        } else if (a == "--cp949-names") {
            o.cp949Names = true;
        } else if (a.rfind("--", 0) == 0) {
            // A value option given as the last argument also ends here, since hasValue is false
            // for it.
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

// Applied to output names only; the font path is opened as typed.
std::string OutName(const Options& o, const std::string& path) {
    if (!o.cp949Names)
        return path;
    std::vector<char> out(MaxPathBytes);
    ZUtf8ToCp949(path.c_str(), out.data(), out.size());
    return out.data();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the close counts too, since buffered bytes
    // may fail only then.
    return std::fclose(f) == 0 && written;
}

// Always false, so it can close an || chain or be returned directly.
bool Fail(const std::string& what) {
    std::fprintf(stderr, "fontmake: %s\n", what.c_str());
    return false;
}

// Needs at least three positional arguments, which main checks. The font is opened before the
// command is matched.
bool Run(const Options& o) {
    const std::string& kind = o.positional[0];
    fontmake::Face face;
    if (!face.Open(o.positional[1]))
        return Fail("cannot open the font " + o.positional[1]);
    if (kind == "fnt" && o.positional.size() == 3) {
        const auto bytes =
            fontmake::MakeFnt(face, o.pixels ? o.pixels : fontmake::DefaultFntPixels);
        const std::string out = OutName(o, o.positional[2]);
        // An empty result from MakeFnt counts as a failure and leaves the output untouched.
        return (!bytes.empty() && WriteFile(out, bytes)) || Fail("cannot write " + o.positional[2]);
    }
    if (kind == "zft" && o.positional.size() == 3) {
        // Narrower than Number's own range, and it also catches an omitted option, which is still
        // 0.
        if (o.cell < 1 || o.cell > 64 || (o.depth != 1 && o.depth != 4))
            return Fail("zft needs --cell 1..64 and --depth 1 or 4");
        const auto bytes = fontmake::MakeZft(face, o.cell, o.depth);
        return WriteFile(OutName(o, o.positional[2]), bytes) ||
               Fail("cannot write " + o.positional[2]);
    }
    if (kind == "title" && o.positional.size() == 4) {
        // Image 0 goes to the first name and image 1 to the second. If the second fails, the first
        // stays on disk.
        for (int32_t i = 0; i < 2; ++i)
            if (!fontmake::WriteBmp(OutName(o, o.positional[2 + i]), fontmake::MakeTitle(face, i)))
                return Fail("cannot write " + o.positional[2 + i]);
        return true;
    }
    if (kind == "console" && o.positional.size() == 3) {
        const auto grid =
            fontmake::MakeConsoleGrid(face, o.pixels ? o.pixels : fontmake::DefaultConsolePixels);
        if (!fontmake::WriteBmp(OutName(o, o.positional[2]), grid))
            return Fail("cannot write " + o.positional[2]);
        if (!o.background.empty() &&
            !fontmake::WriteBmp(OutName(o, o.background), fontmake::MakeConsoleBackground()))
            return Fail("cannot write " + o.background);
        return true;
    }
    Usage();
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o) || o.positional.size() < 3)
        return Usage();
    return Run(o) ? 0 : 1;
}
