// The title font: cells cut from fontmake's title images, measured, and drawn with their
// advances.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/TestSupport.h"
#include "tests/ui/NanumFont.h"
#include "tests/ui/UiFixture.h"
#include "tools/fontmake/FontRaster.h"
#include "ui/ZTitleFont.h"

namespace {

// Both tests start from this setup. The image names are relative, so they are looked up in the
// current folder.
ZTitleFontSetup TitleSetup() {
    ZTitleFontSetup setup;
    setup.images = {"title1.bmp", "title2.bmp"};
    setup.cellWidth = setup.cellHeight = fontmake::TitleCell;
    setup.imageWidth = setup.imageHeight = fontmake::TitleImage;
    setup.characters = fontmake::TitleCharacters;
    return setup;
}

TEST(TitleFont, CellsOfTwoImagesAreMeasuredAndDrawnWithTheirAdvances) {
    NANUM_OR_SKIP();
    dusk::test::TempDir dir;
    // The folder change comes before the images are written, so the relative names in the setup
    // find them.
    dusk::test::ScopedChdir here(dir.Path());
    fontmake::Face face;
    ASSERT_TRUE(face.Open(nanum::Font("NanumGothicBold.ttf")));
    ASSERT_TRUE(fontmake::WriteBmp("title1.bmp", fontmake::MakeTitle(face, 0)));
    ASSERT_TRUE(fontmake::WriteBmp("title2.bmp", fontmake::MakeTitle(face, 1)));

    RecordingScene scene;
    ZTitleFont font(&scene.renderer);
    ASSERT_TRUE(font.Setup(TitleSetup()));
    // A cell is 40 pixels and an image 256, so six whole cells fit in a row, with 16 pixels left
    // over; 6 x 6 = 36 cells an image, 72 in two.
    EXPECT_EQ(font.cellsPerRow, 6);
    EXPECT_EQ(font.cellsPerImage, 36);
    EXPECT_EQ(font.totalCells, 72);
    EXPECT_EQ(std::strlen(fontmake::TitleCharacters), 72u);
    ASSERT_EQ(font.textures.size(), 2u);
    EXPECT_NE(font.textures[0], 0);
    EXPECT_NE(font.textures[1], 0);
    const auto advance = [&](char c) {
        // A character's place in the list is its cell number. Pass only listed characters, as
        // strchr gives null for others.
        return font.advances[size_t(std::strchr(fontmake::TitleCharacters, c) -
                                    fontmake::TitleCharacters)];
    };
    EXPECT_GT(advance('W'), advance('i'));
    EXPECT_GT(advance('i'), 0);
    EXPECT_LT(advance('W'), float(fontmake::TitleCell));

    // "Wi" draws two cells; a space is half a cell; an unknown byte repeats the last advance.
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "Wi", 0, 0xFFFFFFFF),
                    advance('W') + advance('i'));
    // The 20 is half of the 40-pixel cell.
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "W W", 0, 0xFFFFFFFF),
                    2 * advance('W') + 20);
    // '~' is not in the list, so here it adds W's advance again; at the start of a text there is
    // no advance to repeat.
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "W~", 0, 0xFFFFFFFF), 2 * advance('W'));
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "~W", 0, 0xFFFFFFFF), advance('W'));
    // Spaces and unknown bytes move the pen without drawing: "Wi" and "W W" give two polygons
    // each, "W~" and "~W" one each.
    ASSERT_EQ(scene.device.polygons.size(), 2u + 2 + 1 + 1);
    // 'z' is the last cell of the second image: column 5, row 5 of that texture.
    scene.device.polygons.clear();
    font.DrawText(scene.view.get(), 0, 0, "z", 0, 0xFFFFFFFF);
    ASSERT_EQ(scene.device.polygons.size(), 1u);
    const auto& z = scene.device.polygons[0];
    // 'z' is cell 71; less the 36 cells of the first image that is 35 = 5 * 6 + 5, whose corner
    // lies at 5 * 40 = 200.
    EXPECT_EQ(z.drawFlags, uint32_t(font.textures[1]));
    EXPECT_NEAR(z.vertices[0].u, 200.0 / 256, 0.01);
    EXPECT_NEAR(z.vertices[0].v, 200.0 / 256, 0.01);
}

TEST(TitleFont, MissingImagesAndImpossibleCellsDrawNothing) {
    RecordingScene scene;
    ZTitleFont font(&scene.renderer);
    ZTitleFontSetup setup = TitleSetup();
    setup.images = {"no/such/title.bmp"};
    // A missing image does not fail the setup; its characters draw nothing and advance by nothing.
    EXPECT_TRUE(font.Setup(setup));
    EXPECT_FLOAT_EQ(font.DrawText(scene.view.get(), 0, 0, "AB", 0, 0xFFFFFFFF), 0);
    EXPECT_TRUE(scene.device.polygons.empty());
    setup.cellWidth = 0;
    EXPECT_FALSE(font.Setup(setup));
    // Wider than the 256-pixel image, so not one cell would fit in a row.
    setup.cellWidth = 300;
    EXPECT_FALSE(font.Setup(setup));
}

} // namespace
