/*
 * Turns a text description of icons into painted pictures and the table that says where each icon
 * lies on them. ReadDescription fills a Sheet with icons and their drawing operations, Pack gives
 * each icon a sheet and a place, and Paint and IconTable work from that result. Both index by the
 * sheet numbers and count that Pack sets, so Pack must have succeeded first. Paint gives each icon
 * a transparent cell of its own, lays the operations over one another in order and copies the cell
 * into its sheet.
 */
#include "tools/iconpaint/IconPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "platform/ZCodePage.h"

namespace iconpaint {

namespace {

// Sixteen sample points decide how much of a pixel a shape covers, so edges come in steps of 1/16.
constexpr int32_t kSamples = 4; // per axis
// Pack keeps this gap at the sheet's borders as well as between icons, so an icon needs its width
// plus two pixels.
constexpr int32_t kGap = 1;

// Runs of blanks count as one separator, so a blank line gives an empty list and text words lose
// their original spacing.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The whole word must be consumed: "12px" leaves end on the "p" and is refused. An empty word ends
// on its terminator too and needs its own test; isfinite refuses "nan", "inf" and values too large
// for a float.
bool Number(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return end && *end == '\0' && !s.empty() && std::isfinite(out);
}

// Without the length test "FFF" would pass as 0x000FFF. Red is the highest byte of the result,
// blue the lowest.
bool Hex(const std::string& s, uint32_t& out) {
    char* end = nullptr;
    out = uint32_t(std::strtoul(s.c_str(), &end, 16));
    return end && *end == '\0' && s.size() == 6;
}

// Numbers each operation takes (before or after its colour).
const std::map<std::string, size_t> kArity = {
    {"fill", 4}, {"frame", 5}, {"disc", 3}, {"ring", 4}, {"line", 5}, {"text", 3},
};

// The colour is not multiplied by its alpha, and the default is fully transparent. Over keeps it
// that way; Paint multiplies once at the end.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// Whether a point of the cell lies inside an operation's shape.
bool Inside(const Op& op, float x, float y) {
    const std::vector<float>& n = op.numbers;
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so
    // rectangles that touch share no sample.
    if (op.kind == "fill")
        return x >= n[0] && x < n[0] + n[2] && y >= n[1] && y < n[1] + n[3];
    if (op.kind == "frame") {
        const bool outer = x >= n[0] && x < n[0] + n[2] && y >= n[1] && y < n[1] + n[3];
        // Once the thickness reaches half the width or height the inner rectangle is empty and the
        // frame becomes a filled rectangle.
        const bool inner = x >= n[0] + n[4] && x < n[0] + n[2] - n[4] && y >= n[1] + n[4] &&
                           y < n[1] + n[3] - n[4];
        return outer && !inner;
    }
    if (op.kind == "disc")
        return std::hypot(x - n[0], y - n[1]) <= n[2];
    if (op.kind == "ring") {
        const float d = std::hypot(x - n[0], y - n[1]);
        // The thickness grows inward from the radius: R 10 with T 3 covers distances 7 to 10.
        return d <= n[2] && d >= n[2] - n[3];
    }
    if (op.kind == "line") {
        const float dx = n[2] - n[0], dy = n[3] - n[1];
        const float length2 = dx * dx + dy * dy;
        // t is the place along the segment nearest the point, 0 at the start and 1 at the end. A
        // segment of no length would divide by zero, so it takes t = 0 and paints a disc of
        // diameter T.
        float t = length2 > 0 ? ((x - n[0]) * dx + (y - n[1]) * dy) / length2 : 0.0f;
        // Clamping measures points beyond an end from that end itself, which gives the line round
        // caps.
        t = std::clamp(t, 0.0f, 1.0f);
        return std::hypot(x - (n[0] + t * dx), y - (n[1] + t * dy)) <= n[4] / 2;
    }
    if (op.kind == "poly") {
        bool in = false;
        const size_t count = n.size() / 2;
        // j trails i by one and starts at the last point, so the edge that closes the polygon is
        // tested too.
        for (size_t i = 0, j = count - 1; i < count; j = i++) {
            const float xi = n[2 * i], yi = n[2 * i + 1], xj = n[2 * j], yj = n[2 * j + 1];
            // Counts the edges crossed by a ray going right from the point; an odd count means
            // inside. The first test passes only when the ends lie on different sides of y, so yj
            // - yi is never zero in the division.
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    }
    return false;
}

// Lays a colour over what the pixel already holds. Dividing by the new alpha keeps the colour
// unmultiplied: red at coverage 0.5 on an empty pixel gives a = 0.5 and r = 0.5 / 0.5 = 1.
void Over(Rgba& dst, uint32_t rgb, float coverage) {
    const float r = float((rgb >> 16) & 255) / 255, g = float((rgb >> 8) & 255) / 255,
                b = float(rgb & 255) / 255;
    const float a = coverage + dst.a * (1 - coverage);
    // Nothing over a transparent pixel would divide zero by zero.
    if (a <= 0)
        return;
    dst.r = (r * coverage + dst.r * dst.a * (1 - coverage)) / a;
    dst.g = (g * coverage + dst.g * dst.a * (1 - coverage)) / a;
    dst.b = (b * coverage + dst.b * dst.a * (1 - coverage)) / a;
    dst.a = a;
}

// The Unicode characters of a CP949 text.
std::vector<uint32_t> CodePoints(const std::string& cp949) {
    // A two-byte CP949 character becomes at most three UTF-8 bytes, so three per input byte and a
    // terminator are enough.
    std::vector<char> utf8(cp949.size() * 3 + 1);
    ZCp949ToUtf8(cp949.c_str(), utf8.data(), utf8.size());
    std::vector<uint32_t> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data()); *p;) {
        uint32_t c = *p;
        // The lead byte tells how many continuation bytes follow, and the mask below strips its
        // length bits.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        // Stops at a byte that is no continuation byte. The terminator is one of those, so a
        // sequence cut short cannot carry p past the end.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p)
            c = c << 6 | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

void PaintText(const Op& op, const fontmake::Face* face, std::vector<Rgba>& cell, int32_t w,
               int32_t h) {
    // The size is set on the caller's face and stays there afterwards, so each text operation sets
    // its own.
    auto* f = const_cast<fontmake::Face*>(face);
    if (!f || !f->SetPixels(int32_t(op.numbers[2])))
        return;
    std::vector<fontmake::Glyph> glyphs;
    int32_t width = 0;
    for (uint32_t c : CodePoints(op.text)) {
        fontmake::Glyph g;
        // A character the face cannot render is left out and takes no room in the width.
        if (!face->Render(c, false, g))
            continue;
        width += g.advance;
        glyphs.push_back(std::move(g));
    }
    // All glyphs are rendered before any is drawn because centring needs the total width: X 32 and
    // width 21 start the pen at 32 - 10 = 22.
    int32_t pen = int32_t(std::lround(op.numbers[0])) - width / 2;
    const int32_t baseline = int32_t(std::lround(op.numbers[1]));
    for (const fontmake::Glyph& g : glyphs) {
        for (int32_t y = 0; y < g.rows; ++y)
            for (int32_t x = 0; x < g.width; ++x) {
                // The glyph's top is counted upward from the baseline while cell rows go down,
                // hence the subtraction. Pixels outside the cell are dropped.
                const int32_t cx = pen + g.left + x, cy = baseline - g.top + y;
                if (cx >= 0 && cy >= 0 && cx < w && cy < h && g.At(x, y))
                    Over(cell[size_t(cy) * w + cx], op.rgb, float(g.At(x, y)) / 255);
            }
        pen += g.advance;
    }
}

} // namespace

// Expects a fresh Sheet, since nothing is cleared here. On failure it keeps what was read before
// the bad line.
bool ReadDescription(const std::string& text, Sheet& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int32_t number = 0;
    // Index in out.icons by icon name, for refusing duplicates and for finding the source of a
    // copy.
    std::map<std::string, size_t> seen;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The comment is cut before splitting, so a text operation cannot contain "#".
        const size_t hash = line.find('#');
        std::vector<std::string> w = Words(hash == std::string::npos ? line : line.substr(0, hash));
        if (w.empty())
            continue;
        if (w[0] == "sheets") {
            float width = 0, height = 0;
            if (w.size() != 4 || !Number(w[2], width) || !Number(w[3], height) || width < 1 ||
                height < 1 || width > 4096 || height > 4096)
                return fail("sheets STEM WIDTH HEIGHT");
            out.stem = w[1];
            out.width = int32_t(width);
            out.height = int32_t(height);
            continue;
        }
        if (w[0] == "icon") {
            IconSpec icon;
            float v[5];
            if (w.size() != 8)
                return fail("icon NAME ANCHOR X Y W H COLOUR");
            // The size test below compares with the sheet's width and height, so these must be
            // known by now.
            if (out.stem.empty())
                return fail("an icon before the sheets statement");
            for (int i = 0; i < 5; ++i)
                if (!Number(w[2 + i], v[i]))
                    return fail("icon: a number is not one");
            if (w[1].size() > 31 || v[3] < 1 || v[4] < 1 || v[3] > out.width || v[4] > out.height)
                return fail("icon: name over 31 bytes or absurd size");
            if (seen.count(w[1]))
                return fail("icon " + w[1] + " described twice");
            icon.name = w[1];
            icon.anchor = int32_t(v[0]);
            icon.x = int32_t(v[1]);
            icon.y = int32_t(v[2]);
            icon.width = int32_t(v[3]);
            icon.height = int32_t(v[4]);
            icon.colour = w[7];
            seen[icon.name] = out.icons.size();
            out.icons.push_back(icon);
            continue;
        }
        if (out.icons.empty())
            return fail("a drawing before the first icon");
        // The reference holds for the rest of this pass because only the icon statement, handled
        // above, grows the vector.
        IconSpec& icon = out.icons.back();
        if (w[0] == "copy") {
            // seen.count comes first, since the [] lookup would add an unknown name. The name
            // comparison refuses an icon that copies itself.
            if (w.size() != 2 || !seen.count(w[1]) || out.icons[seen[w[1]]].name == icon.name)
                return fail("copy of an icon not described before");
            // Only the last icon receives operations, so the source is already complete. Its
            // drawing is appended and thus paints over what the icon has so far; more operations
            // may follow.
            const std::vector<Op> ops = out.icons[seen[w[1]]].ops;
            icon.ops.insert(icon.ops.end(), ops.begin(), ops.end());
            continue;
        }
        Op op;
        op.kind = w[0];
        if (op.kind == "poly") {
            // The statement word, the colour and pairs of coordinates make an even count, and
            // three points make eight words.
            if (w.size() < 8 || w.size() % 2 != 0 || !Hex(w[1], op.rgb))
                return fail("poly RGB and at least three points");
            for (size_t i = 2; i < w.size(); ++i) {
                float v;
                if (!Number(w[i], v))
                    return fail("poly: a number is not one");
                op.numbers.push_back(v);
            }
        } else if (kArity.count(op.kind)) {
            const size_t n = kArity.at(op.kind);
            // The two extra words are the statement and its colour: fill takes 4 + 2 = 6. Only
            // text may have more, its words.
            if (w.size() < n + 2 || (op.kind != "text" && w.size() != n + 2))
                return fail(op.kind + ": wrong number of values");
            for (size_t i = 0; i < n; ++i) {
                float v;
                if (!Number(w[1 + i], v))
                    return fail(op.kind + ": a number is not one");
                op.numbers.push_back(v);
            }
            if (!Hex(w[1 + n], op.rgb))
                return fail(op.kind + ": colour is not six hex digits");
            for (size_t i = n + 2; i < w.size(); ++i)
                op.text += (i > n + 2 ? " " : "") + w[i];
            if (op.kind == "text" && (op.text.empty() || op.numbers[2] < 4 || op.numbers[2] > 128))
                return fail("text: no words or an absurd size");
        } else {
            return fail("unknown statement " + w[0]);
        }
        // The order of the operations is the order of painting, later ones on top.
        icon.ops.push_back(op);
    }
    if (out.stem.empty())
        return fail("no sheets");
    return true;
}

bool Pack(Sheet& sheet, std::string& error) {
    // Each sheet fills row by row; an icon goes on the first sheet whose current row, or a new
    // row below it, has room.
    struct Cursor {
        int32_t x = kGap, y = kGap, row = 0;
    };
    std::vector<Cursor> cursors;
    for (IconSpec& icon : sheet.icons) {
        bool placed = false;
        // Reaching s == cursors.size() means that no open sheet had room, and a new one is opened.
        // Earlier sheets are tried for each icon, so a small one can still fill a gap at the end
        // of an earlier sheet.
        for (size_t s = 0; s <= cursors.size() && !placed; ++s) {
            if (s == cursors.size()) {
                if (int32_t(s) >= Sheet::MaxSheets)
                    break;
                cursors.emplace_back();
            }
            Cursor& c = cursors[s];
            // Works on copies, so a sheet that turns out too full keeps its cursor.
            int32_t x = c.x, y = c.y, row = c.row;
            // On a sheet 64 wide, icons of 20 x 20 go to x = 1, 22 and 43, as 43 + 20 + 1 is just
            // 64. The fourth starts a row at y = 1 + 20 + 1 = 22.
            if (x + icon.width + kGap > sheet.width) {
                x = kGap;
                y += row + kGap;
                row = 0;
            }
            if (x + icon.width + kGap > sheet.width || y + icon.height + kGap > sheet.height)
                continue;
            icon.sheet = int32_t(s);
            icon.sheetX = x;
            icon.sheetY = y;
            // A row is as high as its tallest icon, and the next row starts below that.
            c = Cursor{x + icon.width + kGap, y, std::max(row, icon.height)};
            placed = true;
        }
        if (!placed) {
            error = "icon " + icon.name + " does not fit on " + std::to_string(Sheet::MaxSheets) +
                    " sheets";
            return false;
        }
    }
    sheet.count = int32_t(cursors.size());
    return true;
}

std::vector<fontmake::Picture> Paint(const Sheet& sheet, const fontmake::Face* face) {
    // The pixel bytes start at zero, so whatever no icon covers stays black.
    std::vector<fontmake::Picture> pictures(
        size_t(sheet.count),
        fontmake::Picture{sheet.width, sheet.height, 24,
                          std::vector<uint8_t>(size_t(sheet.width) * sheet.height * 3)});
    for (const IconSpec& icon : sheet.icons) {
        fontmake::Picture& colour = pictures[size_t(icon.sheet)];
        // Shapes are clipped to this cell and cannot reach a neighbouring icon on the sheet.
        std::vector<Rgba> cell(size_t(icon.width) * icon.height);
        for (const Op& op : icon.ops) {
            if (op.kind == "text") {
                PaintText(op, face, cell, icon.width, icon.height);
                continue;
            }
            for (int32_t y = 0; y < icon.height; ++y)
                for (int32_t x = 0; x < icon.width; ++x) {
                    int32_t hits = 0;
                    // Samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel on each axis. A fill that
                    // starts at x = 0.5 and spans the pixel's height hits 8 of 16, a coverage of
                    // 0.5.
                    for (int32_t sy = 0; sy < kSamples; ++sy)
                        for (int32_t sx = 0; sx < kSamples; ++sx)
                            hits += Inside(op, float(x) + (float(sx) + 0.5f) / kSamples,
                                           float(y) + (float(sy) + 0.5f) / kSamples);
                    if (hits)
                        Over(cell[size_t(y) * icon.width + x], op.rgb,
                             float(hits) / (kSamples * kSamples));
                }
        }
        for (int32_t y = 0; y < icon.height; ++y)
            for (int32_t x = 0; x < icon.width; ++x) {
                const Rgba& p = cell[size_t(y) * icon.width + x];
                // Sheet rows are stored top first, three bytes a pixel in the order blue, green,
                // red.
                const size_t at = size_t(icon.sheetY + y) * sheet.width + icon.sheetX + x;
                // The colour as seen on black: drawn with added light it looks as if blended.
                colour.pixels[at * 3 + 0] = uint8_t(std::lround(p.b * p.a * 255));
                colour.pixels[at * 3 + 1] = uint8_t(std::lround(p.g * p.a * 255));
                colour.pixels[at * 3 + 2] = uint8_t(std::lround(p.r * p.a * 255));
            }
    }
    return pictures;
}

std::string IconTable(const Sheet& sheet) {
    std::vector<size_t> counts(size_t(sheet.count), 0);
    for (const IconSpec& i : sheet.icons)
        ++counts[size_t(i.sheet)];
    // The table opens with the number of sheets and a line of icon counts. Each sheet then follows
    // with its own line and its icons.
    std::string out = std::to_string(sheet.count) + "\r\n";
    for (int32_t s = 0; s < sheet.count; ++s)
        out += std::to_string(counts[size_t(s)]) + (s + 1 < sheet.count ? " " : "\r\n");
    // A longer line is cut and loses its line end; the tool's main then finds fewer lines than
    // icons and fails.
    char line[256];
    for (int32_t s = 0; s < sheet.count; ++s) {
        std::snprintf(line, sizeof line, "%s %d %d %zu\r\n", sheet.File(s).c_str(), sheet.width,
                      sheet.height, counts[size_t(s)]);
        out += line;
        for (const IconSpec& i : sheet.icons) {
            if (i.sheet != s)
                continue;
            // The source rectangle is written as two corners, right and bottom exclusive; the
            // place on the layout as position and size.
            std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %d %d %d %s\r\n", i.name.c_str(),
                          i.anchor, i.sheetX, i.sheetY, i.sheetX + i.width, i.sheetY + i.height,
                          i.x, i.y, i.width, i.height, i.colour.c_str());
            out += line;
        }
    }
    return out;
}

} // namespace iconpaint
