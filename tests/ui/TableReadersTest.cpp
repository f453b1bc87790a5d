/*
 * Feeds small tables written in the tests to the readers of counted lines, icon sets and rectangle
 * sets, and checks what is kept when counts, lines and images disagree. Bytes turns a text into a
 * file in memory, Colours supplies the colours, and Records and Names flatten a result for
 * comparison. The icon drawing tests instead write files to a temporary folder, load them from
 * there and look at the polygons that a fake video device recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ZCountedLines.h"
#include "foundation/ZDiskFile.h"
#include "foundation/ZFileScan.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiFixture.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZIconSet.h"
#include "ui/ZLayout.h"
#include "ui/ZRectSet.h"
#include "world/ZColorTable.h"

namespace {

using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::WriteFile;

ZMemFile Bytes(const std::string& s) {
    // The length is passed along, so the file ends with the text and the closing zero is not part
    // of it.
    return ZMemFile(s.data(), static_cast<int32_t>(s.size()));
}

// Every record line a counted table holds, as read by the shared reader.
std::vector<std::string> Records(const std::string& text, int32_t* declared = nullptr) {
    ZMemFile file = Bytes(text);
    ZCountedLines lines;
    lines.Attach(&file);
    // The count stands ahead of the records, so it has to be read before the first NextLine.
    const int32_t count = lines.ReadCount();
    if (declared)
        *declared = count;
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; ++i) {
        ZFile* line = lines.NextLine();
        // The count is a promise, not a fact: a table that ends early gives null here and the loop
        // stops.
        if (!line)
            break;
        char word[64] = {};
        // Takes the rest of the line with its inner spaces, so "a 1" is one word here, while white
        // space in front is dropped.
        ZFileScan(line, "%n", word);
        out.push_back(word);
    }
    return out;
}

TEST(CountedLinesTest, CountsAreBoundedAndReadingStopsAtTheEnd) {
    struct Case {
        const char* what;
        std::string text;
        int32_t count;
        std::vector<std::string> records;
    } cases[] = {
        {"as promised", "2\r\na 1\r\nb 2\r\n", 2, {"a 1", "b 2"}},
        {"fewer lines than the count", "5\na\nb", 5, {"a", "b"}},
        {"more lines than the count", "1\na\nb\n", 1, {"a"}},
        {"blank lines are not records", "2\n\n  \r\na\n\n\tb\n", 2, {"a", "b"}},
        {"negative count", "-7\na\n", 0, {}},
        {"huge count", "99999999999\na\n", ZCountedLines::MaxCount, {"a"}},
        {"no count at all", "word\nline\n", 0, {}},
        {"empty", "", 0, {}},
        {"count on the first line with a record", "1 a\nb\n", 1, {"a"}},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a count that was never written would fail.
        int32_t count = -1;
        EXPECT_EQ(Records(c.text, &count), c.records) << c.what;
        // The count is the declared one, held between 0 and MaxCount, and not the number of lines
        // found: "5\na\nb" gives 5 with two records.
        EXPECT_EQ(count, c.count) << c.what;
    }
}

TEST(CountedLinesTest, LongLinesAreCutAndAMissingFieldStaysOnItsLine) {
    // 500 characters too long. The surplus must vanish with its line and not come back as the next
    // record, which has to be "name".
    const std::string longLine(ZCountedLines::LineCapacity + 500, 'x');
    ZMemFile file = Bytes("3\n" + longLine + "\nname\nnext 7\n");
    ZCountedLines lines;
    lines.Attach(&file);
    ASSERT_EQ(lines.ReadCount(), 3);
    ZFile* first = lines.NextLine();
    ASSERT_NE(first, nullptr);
    // Seeking to the end makes Tell give the length of the line's own file.
    first->Seek(0, 2);
    EXPECT_EQ(first->Tell(), ZCountedLines::LineCapacity);
    char name[16] = {};
    // Not 0, so that the 0 expected below proves that the scan clears a field it cannot find.
    int32_t value = -1;
    ZFileScan(lines.NextLine(), "%s %d", name, &value);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(value, 0); // not the 7 of the next line
    ZFileScan(lines.NextLine(), "%s %d", name, &value);
    EXPECT_STREQ(name, "next");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(lines.NextLine(), nullptr);
    // A reader whose file did not open can still be asked: it has a count of 0 and no lines.
    ZCountedLines closed;
    EXPECT_FALSE(closed.Open("no/such/table.ini"));
    EXPECT_EQ(closed.ReadCount(), 0);
    EXPECT_EQ(closed.NextLine(), nullptr);
}

ZColorTable& Colours() {
    // Filled on the first call and shared by the tests after that; they use it read-only.
    static ZColorTable table;
    static bool read = false;
    if (!read) {
        // The four numbers are alpha, red, green and blue: "half 128 255 255 255" becomes
        // 0x80FFFFFF.
        ZMemFile file = Bytes("2\nred 255 255 0 0\nhalf 128 255 255 255\n");
        table.Read(&file);
        read = true;
    }
    return table;
}

// Icon names of a set, in the order they were read.
std::vector<std::string> Names(const ZIconSet& set) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < set.Count(); ++i)
        out.push_back(set.At(i).name);
    return out;
}

TEST(IconSetTest, ReadsIconsWithAnchorsSourcesAndColours) {
    // First the number of images, then a line with the room for icons of each image. An image line
    // gives file, width, height and its own icon count. In an icon line the anchor follows the
    // name, and the last four numbers are its place and size on a 640 x 480 screen.
    ZMemFile file = Bytes("1\n3\n"
                          "hud.bmp 256 128 3\n"
                          "틀 0 0 0 64 32 10 20 64 32 red\n"
                          "나침판 3 64 0 128 64 600 440 64 64 half\n"
                          "c포커스 4 0 64 32 128 300 200 32 64 nothing\n");
    ZIconSet set;
    set.Read(&file, "gui/", Colours());
    ASSERT_EQ(Names(set), (std::vector<std::string>{"틀", "나침판", "c포커스"}));
    const ZIconSet::Icon* frame = set.Find("틀");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->layout, ZLayout::Left | ZLayout::Top | 0x280u);
    // Source rectangles are stored as fractions of the image: 64 / 256 across and 32 / 128 down.
    EXPECT_FLOAT_EQ(frame->source.width, 0.25f);
    EXPECT_FLOAT_EQ(frame->source.height, 0.25f);
    EXPECT_FLOAT_EQ(frame->destination.x, 10.0f);
    EXPECT_FLOAT_EQ(frame->destination.y, 20.0f);
    EXPECT_EQ(frame->colour, 0xFFFF0000u);
    const ZIconSet::Icon* compass = set.Find("나침판");
    ASSERT_NE(compass, nullptr);
    // Anchor 3 is the right bottom corner. Places are kept relative to the anchor, hence the
    // negative values below.
    EXPECT_EQ(compass->layout, ZLayout::Right | ZLayout::Bottom | 0x280u);
    EXPECT_FLOAT_EQ(compass->destination.x, -40.0f); // 600 - 640
    EXPECT_FLOAT_EQ(compass->destination.y, -40.0f); // 440 - 480
    EXPECT_FLOAT_EQ(compass->source.x, 0.25f);
    EXPECT_EQ(compass->colour, 0x80FFFFFFu);
    const ZIconSet::Icon* focus = set.Find("c포커스");
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->layout, ZLayout::Centre | ZLayout::Middle | 0x280u);
    EXPECT_FLOAT_EQ(focus->destination.x, -20.0f); // 300 - 320
    EXPECT_FLOAT_EQ(focus->destination.y, -40.0f); // 200 - 240
    // Half of the 32 x 64 size on screen.
    EXPECT_FLOAT_EQ(focus->halfWidth, 16.0f);
    EXPECT_FLOAT_EQ(focus->halfHeight, 32.0f);
    EXPECT_EQ(focus->colour, 0xFFFFFFFFu); // not in the colour table
    EXPECT_EQ(set.Find("없음"), nullptr);
    EXPECT_EQ(set.Find(nullptr), nullptr);
}

TEST(IconSetTest, CountsGivenTwiceNeverStoreMoreThanTheRoomKept) {
    // An image's icons are counted twice, in the line of rooms and in the image's own line, and
    // the smaller number decides how many are stored. Lines beyond the room are still read, or the
    // next image line would be taken from among them.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"the image line promises more icons than the room: the extra lines are dropped",
         "2\n1 1\na.bmp 64 64 3\nx1 0 0 0 8 8 0 0 8 8 red\nx2 0 0 0 8 8 0 0 8 8 red\n"
         "x3 0 0 0 8 8 0 0 8 8 red\nb.bmp 64 64 1\ny1 0 0 0 8 8 0 0 8 8 red\n",
         {"x1", "y1"}},
        {"the image line promises fewer: only those lines are icons",
         "2\n3 1\na.bmp 64 64 1\nx1 0 0 0 8 8 0 0 8 8 red\nb.bmp 64 64 1\n"
         "y1 0 0 0 8 8 0 0 8 8 red\n",
         {"x1", "y1"}},
        {"missing lines end the table", "1\n4\na.bmp 64 64 4\nx1 0 0 0 8 8 0 0 8 8 red\n", {"x1"}},
        {"a missing image count", "1\na.bmp 64 64 1\nx1 0 0 0 8 8 0 0 8 8 red\n", {}},
        {"absurd counts", "99999999\n-5 7\na.bmp 0 0 99999999\nx1 0 0 0 8 8 0 0 8 8 red\n", {}},
        {"more than eight images: the rest are read and dropped",
         [] {
             std::string s = "9\n1 1 1 1 1 1 1 1 1\n";
             // Nine images with one icon each: n0 to n7 belong to the eight images kept, and n8 to
             // the ninth, which is dropped.
             for (int i = 0; i < 9; ++i)
                 s += "i.bmp 8 8 1\nn" + std::to_string(i) + " 0 0 0 8 8 0 0 8 8 red\n";
             return s;
         }(),
         {"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        ZMemFile file = Bytes(c.text);
        ZIconSet set;
        set.Read(&file, "", Colours());
        EXPECT_EQ(Names(set), c.names) << c.what;
        // Checked apart from the names, since an image without icons would not show in them.
        EXPECT_LE(set.ImageCount(), ZIconSet::MaxImages) << c.what;
    }
}

TEST(IconSetTest, IconsOfAMissingImageDrawNothing) {
    TempDir dir;
    // The tables are loaded by relative paths, so the test has to run inside its temporary folder.
    ScopedChdir cd(dir.Path());
    ASSERT_TRUE(WriteFile(dir.File("gui/icon.ini"),
                          "1\n1\nnot-there.bmp 64 64 1\n틀 0 0 0 8 8 0 0 8 8 red\n"));
    RecordingScene scene;
    ZIconSet set(&scene.renderer);
    // The missing image does not make loading fail: the icon is kept and can be found by name, but
    // drawing it has no effect.
    ASSERT_EQ(set.Load("gui/icon.ini"), 0);
    ASSERT_NE(set.Find("틀"), nullptr);
    EXPECT_FALSE(set.ImageLoaded(0));
    set.Draw(scene.view.get(), "틀", 0);
    set.DrawNamed(scene.view.get(), "틀", 0, "red");
    set.DrawMoved(scene.view.get(), "틀", 5, 5, 0);
    set.Draw(scene.view.get(), "없음", 0);
    // The frame is ended before looking, so a polygon held back until then would be counted too.
    scene.view->EndFrame();
    EXPECT_TRUE(scene.device.polygons.empty());
    ZIconSet missing(&scene.renderer);
    // A missing table, unlike a missing image, is reported, with 1, and leaves the set empty.
    EXPECT_EQ(missing.Load("gui/absent.ini"), 1);
    EXPECT_EQ(missing.Count(), 0);
}

TEST(IconSetTest, DrawsByNameAtItsAnchorInItsColourMovedTurnedOrIntoARectangle) {
    TempDir dir;
    ScopedChdir cd(dir.Path());
    ASSERT_TRUE(WriteFile(dir.File("gui/icon.ini"), "1\n2\ns1.bmp 64 64 2\n"
                                                    "corner 3 0 0 16 16 600 440 16 16 red\n"
                                                    "middle 4 16 16 48 48 300 220 40 40 red\n"));
    fontmake::Picture sheet{64, 64, 24, std::vector<uint8_t>(64 * 64 * 3, 255)};
    ASSERT_TRUE(fontmake::WriteBmp(dir.File("gui/s1.bmp"), sheet));
    // Larger than the 640 x 480 the table is written for, so each anchor moves its icon by a
    // different amount.
    RecordingScene scene(800, 600);
    ZIconSet set(&scene.renderer);
    ASSERT_EQ(set.Load("gui/icon.ini"), 0);
    ASSERT_TRUE(set.ImageLoaded(0));
    struct Corner {
        float x, y;
    };
    // Draws one icon and returns the corners of the quad the device got.
    auto corners = [&](const std::function<void()>& draw, uint32_t* flags = nullptr,
                       uint32_t* colour = nullptr) {
        scene.device.polygons.clear();
        draw();
        std::vector<Corner> out;
        // An empty result stands for no polygon as well as for more than one, so the size checks
        // below also catch an icon drawn twice. The flags and colour are then left as they were.
        if (scene.device.polygons.size() != 1)
            return out;
        const FakeVideoDevice::Polygon& p = scene.device.polygons[0];
        for (const ZVertex& v : p.vertices)
            out.push_back({v.sx, v.sy});
        if (flags)
            *flags = p.drawFlags;
        if (colour)
            *colour = p.vertices[0].colour;
        return out;
    };
    ZView* view = scene.view.get();
    uint32_t flags = 0, colour = 0;
    // Right-bottom anchor: 40 and 40 pixels in from the corner of 800 x 600.
    std::vector<Corner> c = corners([&] { set.Draw(view, "corner", 0x800000); }, &flags, &colour);
    ASSERT_EQ(c.size(), 4u);
    // 600 - 640 = -40, and 800 - 40 = 760; likewise 440 - 480 = -40, and 600 - 40 = 560. The third
    // vertex is the opposite corner, 16 pixels further both ways.
    EXPECT_FLOAT_EQ(c[0].x, 760);
    EXPECT_FLOAT_EQ(c[0].y, 560);
    EXPECT_FLOAT_EQ(c[2].x, 776);
    EXPECT_FLOAT_EQ(c[2].y, 576);
    EXPECT_EQ(flags & ~ZDraw::TextureMask, 0x800000u | ZIconSet::DrawFlags);
    // The texture's handle shares the flag word with the drawing flags, so both are masked out and
    // compared apart.
    EXPECT_EQ(int32_t(flags & ZDraw::TextureMask), scene.device.created.back().handle);
    EXPECT_EQ(colour, 0xFFFFFFFFu); // "red" is not in the program's colour table here
    // The given colour replaces the icon's own.
    c = corners([&] { set.DrawColour(view, "corner", 0, 0x80102030u); }, nullptr, &colour);
    EXPECT_EQ(colour, 0x80102030u);
    // Centre anchor: the middle of the view.
    c = corners([&] { set.DrawMoved(view, "middle", 5, -7, 0); });
    ASSERT_EQ(c.size(), 4u);
    // The table has 300 - 320 = -20, so the left edge is 20 before the middle at 400, then moved
    // by 5 to 385. The top is 300 - 20 - 7 = 273.
    EXPECT_FLOAT_EQ(c[0].x, 400 - 20 + 5);
    EXPECT_FLOAT_EQ(c[0].y, 300 - 20 - 7);
    // The rectangle given replaces both the icon's anchor and its size: the far corner is (10 +
    // 30, 20 + 40).
    c = corners([&] { set.DrawInto(view, "middle", ZRectF{10, 20, 30, 40}, 0, nullptr); });
    ASSERT_EQ(c.size(), 4u);
    EXPECT_FLOAT_EQ(c[0].x, 10);
    EXPECT_FLOAT_EQ(c[0].y, 20);
    EXPECT_FLOAT_EQ(c[2].x, 40);
    EXPECT_FLOAT_EQ(c[2].y, 60);
    // A quarter turn about the icon's middle: each corner comes where another was.
    c = corners([&] { set.DrawTurned(view, "middle", 0, nullptr, 90.0f); });
    ASSERT_EQ(c.size(), 4u);
    // The icon is 40 x 40 around (400, 300), so a quarter turn lays the square onto itself and its
    // corners stay 20 pixels from the middle both ways. The tolerance is for rounding in the turn.
    for (const Corner& k : c) {
        EXPECT_NEAR(std::fabs(k.x - 400), 20, 0.05) << k.x;
        EXPECT_NEAR(std::fabs(k.y - 300), 20, 0.05) << k.y;
    }
    EXPECT_TRUE(corners([&] { set.Draw(view, "nothing", 0); }).empty());
}

TEST(RectSetTest, PlacesRectanglesByAnchorAndTestsPoints) {
    // Name, anchor, then place and size on a 640 x 480 screen. "Short" ends after its anchor, so
    // its four numbers are read as 0.
    ZMemFile file = Bytes("4\n"
                          "UpPos 0 10 20 30 40\n"
                          "ItemPos01 4 300 200 40 40\n"
                          "Corner 3 600 440 40 40\n"
                          "Short 1\n");
    ZRectSet set;
    set.Read(&file);
    ASSERT_EQ(set.Count(), 4);
    struct Case {
        const char* name;
        float width, height;
        ZRectF expected;
    } cases[] = {
        {"UpPos", 640, 480, {10, 20, 30, 40}},
        {"UpPos", 800, 600, {10, 20, 30, 40}},
        {"ItemPos01", 640, 480, {300, 200, 40, 40}},
        {"ItemPos01", 801, 601, {380, 260, 40, 40}}, // the centre of 800 x 600
        {"Corner", 1024, 768, {984, 728, 40, 40}},
        {"Short", 640, 480, {0, 0, 0, 0}}, // bottom anchor, y 0 - 480 + 480
    };
    for (const Case& c : cases) {
        ZRectF r;
        ASSERT_TRUE(set.Get(c.name, c.width, c.height, r)) << c.name;
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.name << " " << c.width;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.name << " " << c.width;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.name;
    }
    // Left and top edges are inside, right and bottom edges outside.
    EXPECT_TRUE(set.Contains("UpPos", 640, 480, 10, 20));
    // The rectangle runs from (10, 20) to (40, 60), so this point is just inside its far corner.
    EXPECT_TRUE(set.Contains("UpPos", 640, 480, 39.9f, 59.9f));
    EXPECT_FALSE(set.Contains("UpPos", 640, 480, 40, 30));
    EXPECT_FALSE(set.Contains("UpPos", 640, 480, 20, 60));
    EXPECT_FALSE(set.Contains("UpPos", 640, 480, 9.9f, 30));
    // An unknown name contains no point, and Get reports it with false.
    EXPECT_FALSE(set.Contains("없음", 640, 480, 20, 30));
    ZRectF r;
    EXPECT_FALSE(set.Get("없음", 640, 480, r));
    ZRectSet absent;
    EXPECT_EQ(absent.Load("no/such/rect.ini"), 1);
}

} // namespace
