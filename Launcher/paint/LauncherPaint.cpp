// launcher_paint: draws the launcher's pictures (the background, the button labels and the close
// button) and writes them as 8-bit BMP files into a folder, together with a C++ source that holds
// them as byte arrays for the launcher program.
//     launcher_paint OUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Launcher/LauncherResources.h"
#include "Launcher/paint/LauncherFont.h"

namespace {

// A colour that can be a map key: EncodeBmp sorts and merges colours by the 24-bit number made of
// red, green and blue.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator<(const Rgb& o) const {
        return (r << 16 | g << 8 | b) < (o.r << 16 | o.g << 8 | o.b);
    }
};

// A picture in memory, stored row by row from the top. New pixels are black, the default of Rgb.
class Canvas {
  public:
    Canvas(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    // Points outside the canvas are dropped, so shapes, text and halos may run over the edge.
    void Set(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[static_cast<size_t>(y) * width + x] = c;
    }
    // Unlike Set this does not check the position; callers must stay inside the canvas.
    Rgb Get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The right and bottom limits are not painted: x from 5 to 145 covers 140 columns.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    int width, height;
    std::vector<Rgb> pixels;
};

// Brightens or darkens a colour, rounding and capping each part at 255. The factor must not be
// negative. {200, 160, 70} at 0.6 becomes {120, 96, 42}.
Rgb Scale(Rgb c, double f) {
    auto s = [f](uint8_t v) { return static_cast<uint8_t>(std::lround(std::min(255.0, v * f))); };
    return {s(c.r), s(c.g), s(c.b)};
}

// Goes from a at t = 0 to b at t = 1. The difference is taken as int, so parts that fall work as
// well as parts that rise: 6 to 38 at 0.5 gives 22.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Text in the 5 x 7 font, each font pixel scale x scale, with a faint halo around the strokes.
void DrawText(Canvas& c, int x, int y, const char* text, Rgb colour, int scale, bool halo) {
    const Rgb glow = Scale(colour, 0.25);
    // Pass 0 paints the halo of the whole text and pass 1 the strokes. Done letter by letter, a
    // halo could cover the strokes of the letter before it.
    for (int pass = halo ? 0 : 1; pass < 2; ++pass) {
        int pen = x;
        for (const char* p = text; *p; ++p, pen += kGlyphAdvance * scale) {
            const LauncherGlyph* g = LauncherFindGlyph(*p);
            // The loop still moves the pen on, so a character without a glyph leaves a gap of
            // normal width.
            if (!g)
                continue;
            for (int row = 0; row < kGlyphHeight; ++row)
                for (int col = 0; col < kGlyphWidth; ++col) {
                    // Column 0 tests bit 4, the leftmost pixel, and column 4 tests bit 0.
                    if (!(g->rows[row] & (0x10 >> col)))
                        continue;
                    for (int sy = 0; sy < scale; ++sy)
                        for (int sx = 0; sx < scale; ++sx) {
                            const int px = pen + col * scale + sx, py = y + row * scale + sy;
                            if (pass == 1) {
                                c.Set(px, py, colour);
                                continue;
                            }
                            // The halo reaches one canvas pixel around each stroke pixel, whatever
                            // the scale.
                            for (int dy = -1; dy <= 1; ++dy)
                                for (int dx = -1; dx <= 1; ++dx)
                                    c.Set(px + dx, py + dy, glow);
                        }
                }
        }
    }
}

// The blank column after the last letter is not counted: 8 letters at scale 4 are (8 * 6 - 1) * 4
// = 188 pixels. Empty text gives 0 instead of a negative width.
int TextWidth(const char* text, int scale) {
    int n = 0;
    for (const char* p = text; *p; ++p)
        ++n;
    return n > 0 ? (n * kGlyphAdvance - 1) * scale : 0;
}

// Deterministic pseudo-random numbers, so every build paints the same pictures.
uint32_t g_seed = 12345;
// Advances the shared seed, with unsigned wrap-around, and returns 15 of its upper bits, 0 to
// 32767. The order of calls decides the picture, so an added call shifts every later star.
uint32_t Next() {
    g_seed = g_seed * 1103515245u + 12345u;
    return (g_seed >> 16) & 0x7FFF;
}

// Paints from back to front, later shapes covering earlier ones. The colours must stay within the
// 256 that EncodeBmp accepts, so soft transitions are kept to few steps.
Canvas PaintBackground() {
    Canvas c(520, 320);
    // Night sky, darkest at the top.
    const Rgb top{6, 8, 22}, bottom{38, 30, 58};
    for (int y = 0; y < c.height; ++y) {
        // The height is cut into 48 bands to limit the number of colours. Row 160 falls in band
        // 24, halfway between the two colours; the last row reaches 47/48.
        const Rgb row = Mix(top, bottom, std::floor(y * 48.0 / c.height) / 48.0);
        c.Fill(0, y, c.width, y + 1, row);
    }
    for (int i = 0; i < 90; ++i) {
        // Stars fall in columns 150 to 519 and rows 0 to 149. Drawing x before y is part of the
        // fixed sequence.
        const int x = 150 + static_cast<int>(Next() % 370), y = static_cast<int>(Next() % 150);
        // Four brightness steps, 120, 160, 200 and 240, keep the stars to four colours; the blue
        // part of the last is capped at 255.
        const uint8_t v = static_cast<uint8_t>(120 + (Next() % 4) * 40);
        c.Set(x, y, {v, v, static_cast<uint8_t>(std::min(255, v + 20))});
    }
    // The moon.
    for (int y = -24; y <= 24; ++y)
        for (int x = -24; x <= 24; ++x) {
            // Distance from the centre picks the part: up to 17 the face, up to 20 a darker rim,
            // up to 24 a glow. The glow mixes with the pixel already there, so the sky has to be
            // painted first.
            const double d = std::sqrt(x * x + y * y);
            if (d <= 20)
                c.Set(430 + x, 62 + y, d > 17 ? Rgb{190, 190, 170} : Rgb{226, 224, 200});
            else if (d <= 24)
                c.Set(430 + x, 62 + y, Mix(c.Get(430 + x, 62 + y), {90, 90, 100}, 0.35));
        }
    // The school: a long dark block with a clock tower, and a few lit windows.
    const Rgb wall{12, 12, 20}, roof{20, 18, 30}, lit{200, 160, 70}, dark{24, 26, 40};
    c.Fill(170, 200, 520, 320, wall);
    c.Fill(165, 194, 520, 200, roof);
    c.Fill(318, 150, 372, 200, wall);
    c.Fill(314, 146, 376, 150, roof);
    // Each row of the pointed roof is 6 pixels wider than the one above. Row 0 is empty, and row 9
    // spans columns 318 to 372, the width of the tower.
    for (int r = 0; r < 10; ++r)
        c.Fill(345 - r * 3, 132 + r * 1, 345 + r * 3, 133 + r * 1, roof);
    // Squared distances avoid a root: up to 36 is the clock face, from there to 49 its rim.
    for (int y = -7; y <= 7; ++y)
        for (int x = -7; x <= 7; ++x)
            if (x * x + y * y <= 49)
                c.Set(345 + x, 170 + y, x * x + y * y <= 36 ? Rgb{170, 168, 150} : roof);
    // Four wall-coloured pixels form the two clock hands.
    c.Set(345, 166, wall);
    c.Set(345, 167, wall);
    c.Set(346, 170, wall);
    c.Set(347, 170, wall);
    for (int floor = 0; floor < 3; ++floor)
        for (int col = 0; col < 14; ++col) {
            const int x = 184 + col * 24, y = 212 + floor * 34;
            // A fixed pattern instead of random numbers. It lights column 5 on the top floor, 3 on
            // the middle one, and 1, 9 and 12 on the lowest, where 9 comes from the extra
            // condition.
            const bool on = (col * 7 + floor * 3) % 11 == 2 || (col == 9 && floor == 2);
            c.Fill(x, y, x + 12, y + 18, on ? lit : dark);
            if (on)
                c.Fill(x, y + 8, x + 12, y + 9, Scale(lit, 0.6));
        }
    // The title.
    DrawText(c, 186, 96, "DUSKHALL", {150, 140, 190}, 4, true);
    // The panel behind the buttons and the start button's plate.
    const Rgb panel{14, 14, 28}, edge{70, 64, 110};
    // The second rectangle is one pixel smaller on each side, which leaves a thin frame of the
    // edge colour.
    c.Fill(4, 22, 146, 224, edge);
    c.Fill(5, 23, 145, 223, panel);
    c.Fill(4, 246, 158, 272, edge);
    c.Fill(5, 247, 157, 271, panel);
    return c;
}

// Text on black. Black adds nothing when LauncherAddPicture lays a label over another picture. At
// scale 1 the text starts at column 3; larger text is centred.
Canvas PaintLabel(int w, int h, const char* text, Rgb colour, int scale) {
    Canvas c(w, h);
    const int x = scale > 1 ? (w - TextWidth(text, scale)) / 2 : 3;
    DrawText(c, x, (h - kGlyphHeight * scale) / 2, text, colour, scale, false);
    return c;
}

Canvas PaintClose() {
    Canvas c(30, 30);
    const Rgb ring{200, 196, 220};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            // The middle of 30 pixels lies between columns 14 and 15, hence 14.5, which keeps the
            // ring symmetric.
            const double dx = x - 14.5, dy = y - 14.5, d = std::sqrt(dx * dx + dy * dy);
            if (d >= 11.5 && d <= 13.5)
                c.Set(x, y, ring);
            else if (d < 11.5 && (std::fabs(dx - dy) < 1.2 || std::fabs(dx + dy) < 1.2) && d < 7.5)
                c.Set(x, y, ring);
        }
    return c;
}

// BMP numbers are stored low byte first, whatever the machine's own order.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Low half first as well: 0x12345678 is written as 78 56 34 12.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An 8-bit BMP with a palette of exactly the colours used; false when there are more than 256.
bool EncodeBmp(const Canvas& c, std::vector<uint8_t>& out) {
    std::map<Rgb, int> palette;
    // Repeated colours are ignored by emplace, so the map ends up with one entry per colour.
    for (const Rgb& p : c.pixels)
        palette.emplace(p, 0);
    // A pixel index is one byte. The check comes before out is touched, so a failed call leaves it
    // as it was.
    if (palette.size() > 256)
        return false;
    int index = 0;
    // Indices follow the map's order, and the palette is written below in that same order, so an
    // index matches its place in the file.
    for (auto& entry : palette)
        entry.second = index++;
    // Rounds the row up to a multiple of 4: a width of 130 takes 132 bytes.
    const uint32_t stride = (static_cast<uint32_t>(c.width) + 3) & ~3u;
    const uint32_t paletteBytes = static_cast<uint32_t>(palette.size()) * 4;
    // Pixels begin after the 14-byte file header, the 40-byte info header and the palette. Fewer
    // colours move them forward, so this offset has to be stored.
    const uint32_t offset = 14 + 40 + paletteBytes;
    out.clear();
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + stride * static_cast<uint32_t>(c.height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(c.width));
    // A positive height announces rows stored from the bottom up, which the pixel loop below must
    // match.
    Put32(out, static_cast<uint32_t>(c.height));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, stride * static_cast<uint32_t>(c.height));
    Put32(out, 2835);
    Put32(out, 2835);
    // The true count is stored, since 0 would make a reader expect all 256 entries.
    Put32(out, static_cast<uint32_t>(palette.size()));
    Put32(out, 0);
    for (const auto& entry : palette) {
        out.push_back(entry.first.b);
        out.push_back(entry.first.g);
        out.push_back(entry.first.r);
        out.push_back(0);
    }
    for (int y = c.height - 1; y >= 0; --y) {
        // The lookup never adds an entry, because every pixel's colour was put into the map above.
        for (int x = 0; x < c.width; ++x)
            out.push_back(static_cast<uint8_t>(palette[c.Get(x, y)]));
        for (uint32_t pad = static_cast<uint32_t>(c.width); pad < stride; ++pad)
            out.push_back(0);
    }
    return true;
}

// Replaces the file at path. A failed write can leave a partial file behind.
bool WriteAll(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write; its result also
    // counts, as buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Paints all pictures, then encodes and writes them one by one while the C++ source grows in
// memory. Returns 2 for wrong arguments and 1 when encoding or writing fails. The output folder
// must exist, as fopen does not create it.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: launcher_paint OUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    namespace id = LauncherResourceId;
    const Rgb label{236, 214, 160}, start{250, 236, 190};
    struct Picture {
        int id;
        Canvas canvas;
    };
    std::vector<Picture> pictures;
    pictures.push_back({id::Background, PaintBackground()});
    pictures.push_back({id::DeviceSetting, PaintLabel(128, 10, "DEVICE SETTING", label, 1)});
    pictures.push_back({id::SystemCheck, PaintLabel(128, 10, "SYSTEM CHECK", label, 1)});
    pictures.push_back({id::Readme, PaintLabel(128, 10, "VIEW THE README", label, 1)});
    pictures.push_back({id::HomePage, PaintLabel(128, 10, "HOME PAGE", label, 1)});
    pictures.push_back({id::LatestVersion, PaintLabel(128, 10, "LATEST VERSION", label, 1)});
    pictures.push_back({id::Uninstall, PaintLabel(128, 10, "REMOVE SETTINGS", label, 1)});
    pictures.push_back({id::Credits, PaintLabel(128, 10, "CREDITS", label, 1)});
    pictures.push_back({id::Exit, PaintLabel(128, 10, "EXIT", label, 1)});
    pictures.push_back({id::StartGame, PaintLabel(130, 11, "START THE GAME", start, 1)});
    pictures.push_back({id::InstallGame, PaintLabel(143, 11, "INSTALL THE GAME", start, 1)});
    pictures.push_back({id::Close, PaintClose()});

    std::string source = "// Written by launcher_paint: the launcher's pictures as BMP files.\n"
                         "#include \"Launcher/LauncherResources.h\"\n\nnamespace {\n";
    // Collects one table row per picture during the loop; the rows can only be placed after all
    // the arrays they name.
    std::string table;
    for (const Picture& p : pictures) {
        std::vector<uint8_t> bmp;
        if (!EncodeBmp(p.canvas, bmp)) {
            std::fprintf(stderr, "launcher_paint: picture %d has more than 256 colours\n", p.id);
            return 1;
        }
        const std::string path = folder + "/res" + std::to_string(p.id) + ".bmp";
        if (!WriteAll(path, bmp.data(), bmp.size())) {
            std::fprintf(stderr, "launcher_paint: cannot write %s\n", path.c_str());
            return 1;
        }
        const std::string name = "kPicture" + std::to_string(p.id);
        source += "const uint8_t " + name + "[] = {";
        // 24 numbers go on each line; the comma after the last one is allowed in an array
        // initialiser.
        for (size_t i = 0; i < bmp.size(); ++i) {
            if (i % 24 == 0)
                source += "\n   ";
            source += " " + std::to_string(bmp[i]) + ",";
        }
        source += "\n};\n";
        table += "        {" + std::to_string(p.id) + ", " + name + ", sizeof " + name + "},\n";
    }
    // The generated lookup compares the numbers in turn and returns an empty span for one that is
    // not in the table.
    source += "\nstruct Entry {\n    int id;\n    const uint8_t* data;\n    size_t size;\n};\n"
              "\n} // namespace\n\nstd::span<const uint8_t> LauncherResource(int id) {\n"
              "    static const Entry kEntries[] = {\n" +
              table +
              "    };\n    for (const Entry& e : kEntries)\n        if (e.id == id)\n"
              "            return {e.data, e.size};\n    return {};\n}\n";
    const std::string sourcePath = folder + "/LauncherResources.cpp";
    // Written last, so a failure on any picture ends the run before the source file is touched.
    if (!WriteAll(sourcePath, source.data(), source.size())) {
        std::fprintf(stderr, "launcher_paint: cannot write %s\n", sourcePath.c_str());
        return 1;
    }
    return 0;
}
