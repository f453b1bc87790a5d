// The map builder itself: refusals of bad descriptions, and small built maps read back by the
// engine's loaders.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "map/ZWorldMap.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"
#include "tests/render/FakeVideoDevice.h"
#include "tests/support/TestSupport.h"
#include "tools/mkmap/BspData.h"
#include "tools/mkmap/MapCompiler.h"
#include "tools/mkmap/MapDescription.h"
#include "tools/mkmap/TexturePainter.h"
#include "tools/mkmap/WadWriter.h"
#include "tools/picture/ToolBmp.h"

namespace {

using dusk::test::TempDir;
using dusk::test::WriteFile;

const char* kTexture = "[texture t]\npattern = plaster\n";

TEST(MkmapDescriptionTest, RefusesBadDescriptionsWithTheLine) {
    struct Case {
        const char* text;
        const char* error; // start of the message
    } cases[] = {
        {"[cellar]\n", "line 1: unknown section"},
        {"[room r\n", "line 1: a section header"},
        {"[texture t]\nsize = 64\n", "line 2: bad value for 'size'"},
        {"[texture t]\nsize = 60 64\n", "line 2: bad value"},
        {"[texture a_name_far_too_long]\n", "line 1: a texture needs a name"},
        {"[texture t]\n[texture t]\n", "line 2: texture t is defined twice"},
        {"[room r]\nfloor = t\n[room s]\n", "line 3: the section above has no box"},
        {"[room r]\nbox = 0 0 0 10 10\n", "line 2: bad value for 'box'"},
        {"[room r]\nbox = 0 0 0 10 10 10 10\n", "line 2: bad value for 'box'"},
        {"[room r]\nbox = 0 0 0 10 0 10\n", "line 2: bad value for 'box'"},
        {"[room r]\nbox = 0 0 0 9000 10 10\n", "line 2: bad value for 'box'"},
        {"[panel]\nbox = 0 0 0 10 10 10\n", "line 2: bad value for 'box'"},
        {"[light]\ncolour = 255 255 255 300\n", "line 2: bad value for 'colour'"},
        {"[light]\norigin = 1 2 x\n", "line 2: bad value for 'origin'"},
        {"[start]\nheight = 3\n", "line 2: unknown key 'height'"},
        {"[map]\nwad = a;b\n", "line 2: bad value for 'wad'"},
        {"no section\n", "line 1: expected key = value"},
        {"[texture t]\n", "line 2: the map has no room"},
        {"[room r]\nbox = 0 0 0 10 10 10\nfloor = t\n", "room r names an undefined texture"},
    };
    // Each case gets a fresh map and error, so nothing left by one refusal can colour the next.
    for (const Case& c : cases) {
        mkmap::MapDescription map;
        std::string error;
        EXPECT_FALSE(mkmap::ParseDescription(c.text, map, error)) << c.text;
        // rfind with position 0 can match only at the very start, so this checks the prefix and
        // leaves the rest of the message free to change.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
}

// One room over the limit of 96. The boxes are 10 wide and start 20 apart, so they never touch,
// and the last ends at 96 * 20 + 10 = 1930, well below the 9000 refused above. That leaves their
// number as the thing to refuse.
TEST(MkmapDescriptionTest, RefusesTooManyBoxes) {
    std::string text = kTexture;
    for (int i = 0; i < 97; ++i)
        text += "[room r" + std::to_string(i) + "]\nbox = " + std::to_string(i * 20) + " 0 0 " +
                std::to_string(i * 20 + 10) + " 10 10\ntexture = t\n";
    mkmap::MapDescription map;
    std::string error;
    EXPECT_FALSE(mkmap::ParseDescription(text, map, error));
    // Only the limit is looked for, anywhere in the message, so the line it is reported at is not
    // pinned down here.
    EXPECT_NE(error.find("more than 96"), std::string::npos) << error;
}

TEST(MkmapDescriptionTest, RefusesBadStairs) {
    const std::string head = std::string(kTexture) + "[stairs s]\nbox = 0 0 0 80 40 100\n";
    struct Case {
        const char* keys;
        const char* error;
    } cases[] = {
        {"rise = 40\nup = +x\ntexture = t\n", "line 8: the stairs above need 'steps'"},
        {"rise = 40\nsteps = 33\ntexture = t\n", "line 8: the stairs above need 'steps'"},
        {"rise = 0\nsteps = 4\ntexture = t\n", "line 8: the stairs above need a 'rise'"},
        {"rise = 100\nsteps = 4\ntexture = t\n", "line 8: the stairs above need a 'rise'"},
        {"rise = 40\nsteps = 4\nup = north\n", "line 7: bad value for 'up'"},
        {"rise = 40\nsteps = 4\nup = +z\n", "line 7: bad value for 'up'"},
    };
    for (const Case& c : cases) {
        mkmap::MapDescription map;
        std::string error;
        EXPECT_FALSE(mkmap::ParseDescription(head + c.keys, map, error)) << c.keys;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.keys << " -> " << error;
    }
    mkmap::MapDescription map;
    std::string error;
    // The header itself is at fault here: it is the first line after the two of the texture.
    EXPECT_FALSE(mkmap::ParseDescription(std::string(kTexture) + "[stairs]\n", map, error));
    EXPECT_EQ(error.rfind("line 3: stairs need a name", 0), 0u) << error;
}

// Builds a description into files in a temporary folder and loads the map with the engine.
struct Built {
    TempDir dir;
    // Kept after the build so that tests can set the compiler's raw arrays against what the loader
    // makes of the same file.
    mkmap::BspData bsp;
    // Set by the parser or the compiler, whichever refuses. A failed write returns false without
    // adding a message.
    std::string error;
    // Runs the stages in order and stops at the first failure: the compiler never sees a
    // description the parser refused, and no file is written unless both succeed. Use a new Built
    // for each description, since bsp and error are not reset here.
    bool Build(const std::string& text) {
        mkmap::MapDescription map;
        if (!mkmap::ParseDescription(text, map, error) || !mkmap::CompileMap(map, bsp, error))
            return false;
        std::vector<uint8_t> bytes = bsp.Serialise();
        // The string is built from a pair of iterators, so zero bytes inside the map are kept and
        // do not end it early.
        return WriteFile(Path(), std::string(bytes.begin(), bytes.end()));
    }
    std::string Path() const { return dir.File("map.bsp"); }
};

// These positions parse well and can be judged only once the rooms are known, so the messages name
// the thing and not a line. Lights are counted from 1 in the order of the text: the first is in
// the middle of the room, the second one unit outside it at y = -1.
TEST(MkmapCompileTest, RefusesStartsAndLightsInSolid) {
    const std::string room =
        std::string(kTexture) + "[room r]\nbox = 0 0 0 64 64 64\ntexture = t\n";
    Built a, b;
    EXPECT_FALSE(a.Build(room + "[start]\norigin = 100 32 32\n"));
    EXPECT_EQ(a.error, "the start lies in solid space");
    EXPECT_FALSE(b.Build(room + "[light]\norigin = 32 32 32\n[light]\norigin = 32 -1 32\n"));
    EXPECT_EQ(b.error, "light 2 lies in solid space");
}

// A hall far wider than one light map: its faces are cut so that every light map fits, and the
// loader's extents add up to exactly the light bytes written.
TEST(MkmapCompileTest, LargeFacesAreCutToLightMapsTheLoaderAgreesWith) {
    Built built;
    // The hall is 1000 by 608 by 333 units and starts at -13 and -7, off any multiple of 16, so
    // rounding of the extents is tested too. The panel is flat, with y = 601 at both ends, and
    // lies on the hall's far wall.
    ASSERT_TRUE(built.Build(std::string(kTexture) +
                            "[texture b]\npattern = board\nsize = 128 64\n"
                            "[room hall]\nbox = -13 -7 0 987 601 333\ntexture = t\n"
                            "[panel]\nbox = 100 601 40 297 601 101\ntexture = b\n"
                            "[light]\norigin = 500 300 200\ncolour = 255 255 255 255\n"))
        << built.error;
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(built.Path().c_str())) << map.Error();
    // Equal counts, so the loader has neither dropped nor added a face. Other tests rely on this
    // when they use one index for both lists.
    ASSERT_EQ(map.Faces().size(), built.bsp.faces.size());
    size_t bytes = 0;
    for (const ZMapFaceLight& l : map.FaceLights()) {
        ASSERT_GE(l.page, 0);
        EXPECT_LE(l.width, 16);
        EXPECT_LE(l.height, 16);
        // Three colour bytes for each luxel, counted once per face because the only light has no
        // style of its own. A second style would add another map of the same size.
        bytes += size_t(l.width) * l.height * 3;
    }
    // Compiler and loader must reach the same extents. One luxel column too many on a single face
    // would already make the sums differ.
    EXPECT_EQ(bytes, built.bsp.lighting.size());
    // An uncut room has six faces, so more than 24 shows that the sides really were divided.
    EXPECT_GT(map.Faces().size(), 6u * 4u);
}

// Two rooms with no opening between them: the light of one does not reach the other.
TEST(MkmapCompileTest, WallsCastShadows) {
    Built built;
    // With subdivide = 0 the faces stay whole, which gives exactly six for each room. The rooms
    // are 16 units apart, from x = 100 to x = 116, and the solid between them is what casts the
    // shadow.
    ASSERT_TRUE(built.Build(std::string(kTexture) +
                            "[map]\nambient = 5 6 7\nsubdivide = 0\n"
                            "[room lit]\nbox = 0 0 0 100 100 100\ntexture = t\n"
                            "[room dark]\nbox = 116 0 0 216 100 100\ntexture = t\n"
                            "[light]\norigin = 50 50 50\ncolour = 255 255 255 200\n"))
        << built.error;
    const size_t faceCount = built.bsp.faces.size();
    ASSERT_EQ(faceCount, 12u);
    for (size_t f = 0; f < faceCount; ++f) {
        const mkmap::BspFace& face = built.bsp.faces[f];
        // A face's light bytes are taken to run up to the next face's offset, or to the end of the
        // data for the last face. This holds only while the light maps are stored in face order.
        const size_t end = f + 1 < faceCount ? size_t(built.bsp.faces[f + 1].lightOffset)
                                             : built.bsp.lighting.size();
        // Which room: the face's first vertex's x.
        const int32_t edge = built.bsp.surfEdges[size_t(face.firstEdge)];
        // A negative entry means the edge is walked backwards, so its first corner is the second
        // of the stored pair. Entry 7 reads edges[14], entry -7 reads edges[15].
        const uint16_t vertex = built.bsp.edges[size_t(edge < 0 ? -edge : edge) * 2 + (edge < 0)];
        // 108 is halfway across the gap: corners of the lit room have x of at most 100, those of
        // the dark one at least 116.
        const bool dark = built.bsp.vertices[size_t(vertex) * 3] > 108;
        int brightest = 0;
        for (size_t i = size_t(face.lightOffset); i < end; ++i)
            brightest = std::max(brightest, int(built.bsp.lighting[i]));
        if (dark)
            EXPECT_EQ(brightest, 7) << f; // the ambient blue alone
        else
            EXPECT_GT(brightest, 100) << f;
    }
}

// A switchable lamp gets a light map of its own style beside the fixed light's, and its group.
TEST(MkmapCompileTest, SwitchableLightsGetTheirOwnStyleAndGroup) {
    const std::string room = std::string(kTexture) +
                             "[room r]\nbox = 0 0 0 64 64 64\ntexture = t\n"
                             "[light]\norigin = 10 10 50\ncolour = 255 255 255 100\n";
    Built built;
    // The room is a single convex box, so both lights reach all of its faces and each face must
    // carry both styles.
    ASSERT_TRUE(built.Build(room + "[light]\norigin = 50 50 50\ncolour = 255 0 0 200\nstyle = 3\n"
                                   "group = lamp\n"))
        << built.error;
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(built.Path().c_str())) << map.Error();
    ASSERT_EQ(map.Lights().size(), 2u);
    EXPECT_STREQ(map.Lights()[0].group, "default");
    EXPECT_STREQ(map.Lights()[1].group, "lamp");
    EXPECT_EQ(map.Lights()[1].style, 3);
    // The floor sees both lights: styles 0 and 3, the second map red only.
    bool floorSeen = false;
    for (size_t f = 0; f < built.bsp.faces.size(); ++f) {
        const ZMapFaceLight& l = map.FaceLights()[f];
        EXPECT_EQ(l.styles[0], 0);
        EXPECT_EQ(l.styles[1], 3) << f;
        EXPECT_EQ(l.styles[2], 255);
        // Bits 0 and 3 give a mask of 9. The 255 above marks a slot with no style and must not add
        // a bit.
        EXPECT_EQ(l.styleMask, (1u << 0) | (1u << 3));
        // Only faces whose normal points up the engine's y axis are floors.
        if (map.Faces()[f].plane[1] < 0.99f)
            continue;
        floorSeen = true;
        const size_t luxels = size_t(l.width) * l.height;
        // The maps of one face follow each other in the order of its styles, so the lamp's starts
        // after the luxels * 3 bytes of the fixed light's.
        const uint8_t* lamp =
            built.bsp.lighting.data() + built.bsp.faces[f].lightOffset + luxels * 3;
        int red = 0, other = 0;
        for (size_t k = 0; k < luxels; ++k) {
            red = std::max(red, int(lamp[3 * k]));
            other = std::max({other, int(lamp[3 * k + 1]), int(lamp[3 * k + 2])});
        }
        EXPECT_GT(red, 50);
        EXPECT_EQ(other, 0);
    }
    // Without this the red-only checks could pass by never having run.
    EXPECT_TRUE(floorSeen);
    // Cleared first, so that the flag read below can only come from switching the group.
    map.ClearRelight();
    map.SetLightGroup("lamp", 1); // groups other than "default" start switched off
    EXPECT_TRUE(map.NeedsRelight());

    Built noGroup, tooMany;
    EXPECT_FALSE(noGroup.Build(room + "[light]\norigin = 50 50 50\nstyle = 3\n"));
    EXPECT_EQ(noGroup.error, "light 2 has style 3 but no group to switch it with");
    std::string many = room;
    // Four switchable styles and the fixed light's style 0 make five on each face, one more than
    // the four slots. The lamps hang at heights 10 to 40, all inside the room.
    for (int style = 1; style <= 4; ++style)
        many += "[light]\norigin = 32 32 " + std::to_string(10 * style) +
                "\nstyle = " + std::to_string(style) + "\ngroup = g" + std::to_string(style) + "\n";
    EXPECT_FALSE(tooMany.Build(many));
    EXPECT_EQ(tooMany.error, "more than four light styles reach one face");
}

// A flight climbing -y from a hall to a landing: each step's floor stands one step higher, every
// step low enough to walk up, and the landing is reached at the top.
TEST(MkmapCompileTest, StairsClimbStepByStepToTheLanding) {
    Built built;
    ASSERT_TRUE(built.Build(std::string(kTexture) +
                            "[room hall]\nbox = 0 100 0 60 160 80\ntexture = t\n"
                            "[stairs flight]\nbox = 0 20 0 60 100 140\nrise = 48\nsteps = 6\n"
                            "up = -y\ntexture = t\n"
                            "[room landing]\nbox = 0 -40 48 60 20 140\ntexture = t\n"))
        << built.error;
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(built.Path().c_str())) << map.Error();
    const float down[3] = {0, -200, 0};
    // The engine is y up; the description z up. Rays start 75 units up, below every ceiling.
    auto floorAt = [&](float x, float y) {
        const float start[3] = {x, 75, y};
        // The trace gives the fraction of the 200 units covered before the hit. A floor at 0 gives
        // 75 / 200 = 0.375 and so 75 - 75 = 0; one at 48 gives 27 / 200 = 0.135 and so 75 - 27 =
        // 48.
        return 75.0f - 200.0f * map.TraceRay(start, down);
    };
    EXPECT_NEAR(floorAt(30, 130), 0.0f, 1e-3);
    // Each ray falls on the middle of a tread, away from the edges. Treads are 80 / 6 deep and 48
    // / 6 = 8 high: step 1 is probed at y = 93.3 and stands at 8, step 6 at y = 26.7 and stands at
    // 48, level with the landing.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(floorAt(30, 100 - 80.0f / 6 * (float(k) + 0.5f)), 8.0f * float(k + 1), 1e-3)
            << "step " << k + 1;
    EXPECT_NEAR(floorAt(30, -10), 48.0f, 1e-3);
    // In engine order this is height 100 above y = -10, higher than the hall's ceiling of 80, so
    // only the landing's own space can hold it.
    const float p[3] = {30, 100, -10};
    EXPECT_GT(map.GetLeaf(p), 0);
}

// A texture with "sky" in its name is the engine's sky kind, and the six sky-box faces are BMP
// pictures the renderer reads, the horizon darker below than above.
TEST(MkmapCompileTest, SkyTexturesAndTheSkyBoxFaces) {
    Built built;
    ASSERT_TRUE(built.Build(std::string(kTexture) +
                            "[texture night_sky]\npattern = sky\n"
                            "[room yard]\nbox = 0 0 0 64 64 64\nfloor = t\nwall = t\n"
                            "ceiling = night_sky\n"))
        << built.error;
    ZWorldMap map(nullptr);
    ASSERT_TRUE(map.LoadMap(built.Path().c_str())) << map.Error();
    ASSERT_EQ(map.Textures().size(), 2u);
    EXPECT_EQ(map.Textures()[0].kind, 0);
    EXPECT_EQ(map.Textures()[1].kind, 1);

    FakeVideoDevice video;
    ZRenderer scene;
    scene.video = &video;
    for (int face = 0; face < 6; ++face) {
        mkmap::PaletteImage image;
        ASSERT_TRUE(mkmap::PaintSkyFace(face, 64, image));
        toolbmp::Picture picture{image.width, image.height, 8, image.pixels, image.palette};
        const std::string path = built.dir.File(std::string(mkmap::kSkyFaces[face]) + ".bmp");
        ASSERT_TRUE(toolbmp::WriteBmp(path, picture));
        std::unique_ptr<ZBitmap> read(scene.LoadImage(path.c_str()));
        ASSERT_TRUE(read) << path;
        ASSERT_EQ(read->Width(), 64);
        ASSERT_EQ(read->Height(), 64);
        // A sample is enough: the steps of 7 take in both the top row and row 63, the bottom one,
        // so a picture stored upside down would show.
        for (int y = 0; y < 64; y += 7)
            for (int x = 0; x < 64; x += 5)
                ASSERT_EQ(read->Row(y)[x], image.pixels[size_t(y * 64 + x)]) << face;
    }
    mkmap::PaletteImage none;
    // Six is one past the last face. The call after it has a valid face, so there it is the size
    // of 8 that is refused.
    EXPECT_FALSE(mkmap::PaintSkyFace(6, 64, none));
    EXPECT_FALSE(mkmap::PaintSkyFace(0, 8, none));
}

TEST(MkmapWadTest, ArchiveGivesBackThePaintedPixelsAndPalette) {
    std::vector<mkmap::WadTexture> textures(2);
    textures[0].name = "first";
    ASSERT_TRUE(mkmap::PaintTexture("tiles", 64, 32, textures[0].image));
    // Fifteen characters is the longest name that fits the archive's 16-byte field with its
    // closing zero.
    textures[1].name = "exactly15_chars";
    ASSERT_TRUE(mkmap::PaintTexture("board", 128, 64, textures[1].image));
    // The unknown pattern is handed the board's own image, which is written to the archive next,
    // so a refusal must leave it usable.
    EXPECT_FALSE(mkmap::PaintTexture("marble", 64, 64, textures[1].image));
    std::vector<uint8_t> wad = mkmap::WriteWad(textures);
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("t.wad"), std::string(wad.begin(), wad.end())));

    FakeVideoDevice video;
    ZRenderer scene;
    scene.video = &video;
    scene.LoadArchive(dir.File("t.wad").c_str());
    for (const mkmap::WadTexture& t : textures) {
        std::unique_ptr<ZBitmap> image(scene.LoadImage(t.name.c_str()));
        ASSERT_TRUE(image) << t.name;
        ASSERT_EQ(image->Width(), t.image.width);
        ASSERT_EQ(image->Height(), t.image.height);
        for (int y = 0; y < t.image.height; ++y)
            for (int x = 0; x < t.image.width; ++x)
                ASSERT_EQ(image->Row(y)[x], t.image.pixels[size_t(y * t.image.width + x)]);
        for (int c = 0; c < 256; ++c) {
            // The painted palette is a flat run of red, green, blue. Comparing both outer channels
            // catches an order swapped on the way.
            EXPECT_EQ(image->Palette()[c].red, t.image.palette[size_t(3 * c)]);
            EXPECT_EQ(image->Palette()[c].blue, t.image.palette[size_t(3 * c + 2)]);
        }
    }
}

} // namespace
