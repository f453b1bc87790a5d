/*
 * Follows a texture through ZRenderer, from a picture file or WAD lump to the bitmap, the joining
 * of a mask, the colour key and the calls on the video device. The pictures come from the fixtures
 * and are written into a temporary directory that is also the working directory, so plain names
 * find them. FakeVideoDevice keeps what was created, uploaded and released for the checks. The
 * archive tests near the end call ZWadArchive directly, on archives from the test data and on
 * damaged ones held in memory.
 */
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "foundation/ZFile.h"
#include "render/ZImageDecoders.h"
#include "render/ZRenderer.h"
#include "render/ZWadArchive.h"
#include "tests/render/FakeVideoDevice.h"
#include "tests/render/ImageFixtures.h"
#include "tests/support/TestSupport.h"

using dusk::test::ReadFile;
using dusk::test::ScopedChdir;
using dusk::test::TempDir;
using dusk::test::TestData;
using dusk::test::WriteFile;
using fixtures::MakeBmp;
using fixtures::Pattern;

namespace {

// The order of the members matters. dir must exist before chdir is built from its path, and scene
// comes last so that it is destroyed first, while device can still take the releases of its
// textures.
class TextureTest : public ::testing::Test {
  protected:
    TextureTest() : chdir(dir.Path()) { scene.video = &device; }
    void Write(const std::string& name, const std::string& bytes) {
        ASSERT_TRUE(WriteFile(dir.File(name), bytes));
    }

    TempDir dir;
    ScopedChdir chdir;
    FakeVideoDevice device;
    ZRenderer scene;
};

// Two loads bring the count to 2. The first release lowers it to 1 without telling the device; the
// second reaches 0, releases the handle and removes the entry.
TEST_F(TextureTest, SameNameSharesOneCountedTexture) {
    Write("a.bmp", MakeBmp(5, 3, 24));
    const int32_t first = scene.LoadTexture("a.bmp", 0);
    ASSERT_NE(first, 0);
    EXPECT_EQ(scene.LoadTexture("a.bmp", ZTex::Mipmaps), first) << "flags do not matter";
    EXPECT_EQ(device.created.size(), 1u);
    EXPECT_EQ(scene.GetTextureWidth(first), 5);
    EXPECT_EQ(scene.GetTextureHeight(first), 3);
    ZTextureEntry* entry = scene.FindTexture(first);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->useCount, 2);
    EXPECT_STREQ(entry->name, "a.bmp");

    scene.ReleaseTextureByHandle(first);
    EXPECT_TRUE(device.released.empty());
    EXPECT_EQ(scene.GetTextureWidth(first), 5);
    scene.ReleaseTextureByHandle(first);
    ASSERT_EQ(device.released.size(), 1u);
    EXPECT_EQ(device.released[0], first);
    EXPECT_EQ(scene.GetTextureWidth(first), 0);
    EXPECT_EQ(scene.FindTexture(first), nullptr);
    scene.ReleaseTextureByHandle(first); // no entry: nothing
    EXPECT_EQ(device.released.size(), 1u);

    // The name is case-sensitive: another spelling is another texture.
    Write("A.bmp", MakeBmp(5, 3, 24));
    EXPECT_NE(scene.LoadTexture("A.bmp", 0), 0);
    EXPECT_EQ(device.created.size(), 2u);
}

TEST_F(TextureTest, UploadsTopRowFirstWithTheSameFlags) {
    // A width of 3 pixels makes the padding visible, and 4 colours give a palette shorter than the
    // 256 entries uploaded.
    Write("p.bmp", MakeBmp(3, 2, 8, 4));
    const int32_t handle = scene.LoadTexture("p.bmp", ZTex::LightMap);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(device.uploads.size(), 1u);
    const auto& up = device.uploads[0];
    EXPECT_EQ(up.handle, handle);
    EXPECT_EQ(up.flags, ZTex::LightMap);
    EXPECT_EQ(device.created[0].flags, ZTex::LightMap);
    EXPECT_EQ(up.header.bitCount, 8);
    EXPECT_EQ(up.header.height, 2);
    // Palette: 4 entries copied, the rest zero.
    EXPECT_EQ(up.palette[3 * 4 + 0], 3);
    // MakeBmp gives entry i a green of 255 - i, so entry 3 has 252.
    EXPECT_EQ(up.palette[3 * 4 + 1], 252);
    // Entry 4 is the first one not in the file. A green of 0 shows that it was cleared and not
    // filled with the pixel bytes that follow the palette.
    EXPECT_EQ(up.palette[4 * 4 + 1], 0);
    // Rows are 4 bytes apart, 3 pixels and 1 of padding. The BMP stores its bottom row first, so
    // matching Pattern at the same y proves that the rows were turned over.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(up.pixels[size_t(y) * 4 + x], Pattern(x, y, 0));
}

TEST_F(TextureTest, MaskIsJoinedAsAlpha) {
    Write("door[2].bmp", MakeBmp(4, 3, 24));
    // The mask is larger than the picture, 6 x 4 against 4 x 3. The alpha check below compares
    // equal coordinates, so the mask is used from its top left corner and not scaled.
    Write("door[2]_mask.bmp", MakeBmp(6, 4, 8));
    ASSERT_NE(scene.LoadTexture("door[2].bmp", 0), 0);
    const auto& up = device.uploads.back();
    EXPECT_EQ(up.header.bitCount, 32);
    EXPECT_EQ(up.header.width, 4);
    EXPECT_EQ(up.header.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // A joined row is 4 pixels of 4 bytes, so rows are 16 bytes apart and need no padding.
            const uint8_t* p = &up.pixels[size_t(y) * 16 + x * 4];
            EXPECT_EQ(p[0], Pattern(x, y, 0));
            EXPECT_EQ(p[2], Pattern(x, y, 2));
            EXPECT_EQ(p[3], Pattern(x, y, 0)) << "alpha is the mask's index";
        }
}

TEST_F(TextureTest, MaskOfWrongKindOrSizeIsIgnored) {
    struct Case {
        const char* name;
        std::string mask;
    } cases[] = {
        {"a[1].bmp", MakeBmp(4, 3, 24)}, // not 8-bit
        {"b[1].bmp", MakeBmp(3, 3, 8)},  // narrower than the image
        {"c[1].bmp", MakeBmp(4, 2, 8)},  // lower than the image
    };
    // An unsuitable mask does not make the load fail: the picture arrives with its own 24 bits.
    for (const Case& c : cases) {
        Write(c.name, MakeBmp(4, 3, 24));
        // Cuts the 4 characters of .bmp and puts the suffix there, so a[1].bmp looks for
        // a[1]_mask.bmp.
        std::string maskName = std::string(c.name, std::strlen(c.name) - 4) + "_mask.bmp";
        Write(maskName, c.mask);
        ASSERT_NE(scene.LoadTexture(c.name, 0), 0) << c.name;
        EXPECT_EQ(device.uploads.back().header.bitCount, 24) << c.name;
    }
    // A palette image joins through its palette.
    Write("d[1].bmp", MakeBmp(2, 2, 8));
    Write("d[1]_mask.bmp", MakeBmp(2, 2, 8));
    ASSERT_NE(scene.LoadTexture("d[1].bmp", 0), 0);
    const auto& up = device.uploads.back();
    ASSERT_EQ(up.header.bitCount, 32);
    // Pattern(1, 0, 0) is 7, so the second pixel, bytes 4 to 7, must be blue 7, green 248, red 3
    // and alpha 7. The alpha equals the blue because picture and mask hold the same indices.
    const uint8_t index = Pattern(1, 0, 0);
    EXPECT_EQ(up.pixels[4], index);
    EXPECT_EQ(up.pixels[5], uint8_t(255 - index));
    EXPECT_EQ(up.pixels[6], uint8_t(index / 2));
    EXPECT_EQ(up.pixels[7], index);
}

TEST_F(TextureTest, BraceNameGetsTheRedColourKey) {
    Write("{leaf.bmp", MakeBmp(2, 2, 24));
    ASSERT_NE(scene.LoadTexture("{leaf.bmp", ZTex::Mipmaps | ZTex::DeepRgb | 0x3), 0);
    // Mipmaps is gone from the expected flags, while DeepRgb and the low bits are kept next to the
    // added key. The key's red field reads 31 and its green field 0, as checked below.
    const uint32_t expected = ZTex::DeepRgb | 0x3 | 0xF800800;
    EXPECT_EQ(device.created.back().flags, expected);
    EXPECT_EQ(device.uploads.back().flags, expected);
    EXPECT_EQ((expected >> ZTex::KeyRedShift) & 31, 31u);
    EXPECT_EQ((expected >> ZTex::KeyGreenShift) & 31, 0u);
}

TEST_F(TextureTest, HalvingTakesEverySecondPixel) {
    // The odd width shows the rounding: 5 / 2 gives 2 columns.
    Write("h.bmp", MakeBmp(5, 4, 24));
    scene.halveTextures = 1;
    std::unique_ptr<ZBitmap> half(scene.LoadImage("h.bmp"));
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Width(), 2);
    EXPECT_EQ(half->Height(), 2);
    // Target column j is read from j * 5 / 2 and row i from i * 4 / 2, so both take source
    // positions 0 and 2. The byte compared is the green one.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ(half->Row(i)[j * 3 + 1], Pattern(j * 5 / 2, i * 4 / 2, 1));
    // Halving is still switched on here, so this covers the path for 8-bit pictures.
    Write("p.bmp", MakeBmp(4, 4, 8));
    std::unique_ptr<ZBitmap> pal(scene.LoadImage("p.bmp"));
    ASSERT_TRUE(pal);
    EXPECT_EQ(pal->Palette()[9].green, 255 - 9) << "palette copied";
}

TEST_F(TextureTest, RectanglesAndNamelessTexturesAreNotCached) {
    std::unique_ptr<ZBitmap> image(ZBitmap::Create(8, 6, 32));
    // The first byte of each pixel tells its place: x = 4, y = 3 gives 34.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image->Row(y)[x * 4] = uint8_t(x + 10 * y);
    // Right and bottom belong to the rectangle, so 2 to 4 is 3 columns and 1 to 3 is 3 rows.
    const ZTextureRect rect{2, 1, 4, 3};
    // The name is given but not entered: a later load of "atlas" must not get just a part of the
    // picture.
    const int32_t part = scene.CreateTextureFromBitmap("atlas", image.get(), 0, &rect);
    ASSERT_NE(part, 0);
    EXPECT_EQ(scene.FindTexture(part), nullptr);
    const auto& up = device.uploads.back();
    EXPECT_EQ(up.header.width, 3);
    EXPECT_EQ(up.header.height, 3);
    // The first pixel comes from x = 2, y = 1, which is 2 + 10.
    EXPECT_EQ(up.pixels[0], 12);
    // Third row, third pixel: byte 3 * 4 * 2 + 2 * 4 = 32, taken from x = 4, y = 3.
    EXPECT_EQ(up.pixels[3 * 4 * 2 + 2 * 4], 34);

    // The right edge is inclusive, and column 8 lies one past the last column of a picture 8 wide.
    const ZTextureRect outside{5, 0, 8, 2};
    EXPECT_EQ(scene.CreateTextureFromBitmap(nullptr, image.get(), 0, &outside), 0);

    const int32_t nameless = scene.CreateTextureFromBitmap(nullptr, image.get(), 0);
    EXPECT_NE(nameless, 0);
    EXPECT_EQ(scene.FindTexture(nameless), nullptr);
    // Without an entry there is no count to lower, so the release does not reach the device and
    // the handle stays with the caller.
    scene.ReleaseTextureByHandle(nameless);
    EXPECT_TRUE(device.released.empty()) << "never released by the cache";

    const int32_t named = scene.CreateTextureFromBitmap("page", image.get(), 0);
    // A name already cached is answered before the bitmap is looked at, so null is accepted here
    // and the count rises to 2.
    EXPECT_EQ(scene.CreateTextureFromBitmap("page", nullptr, 0), named);
    EXPECT_EQ(scene.FindTexture(named)->useCount, 2);

    // Reloading sends new pixels to the same handle, with the flags the texture was created with,
    // here 0.
    scene.ReloadTexture(named, image.get());
    EXPECT_EQ(device.uploads.back().handle, named);
    EXPECT_EQ(device.uploads.back().flags, 0u);
}

TEST_F(TextureTest, FailuresGiveHandleZero) {
    Write("bad.bmp", "BM not really");
    // The bytes are a valid BMP, so this load can fail only because of the extension.
    Write("pic.png", MakeBmp(2, 2, 24));
    // A name without an extension, such as nolump, is looked up in the archives, and none is
    // loaded here.
    for (const char* name : {"missing.bmp", "bad.bmp", "pic.png", "nolump"})
        EXPECT_EQ(scene.LoadTexture(name, 0), 0) << name;
    EXPECT_EQ(scene.LoadTexture(std::string(300, 'x').append(".bmp").c_str(), 0), 0);
    // The failures are found before the device is asked for a texture, so no handle is left over.
    EXPECT_TRUE(device.created.empty());
}

TEST_F(TextureTest, DestructionReleasesEveryTexture) {
    Write("a.bmp", MakeBmp(2, 2, 24));
    Write("b.jpg", fixtures::MakeJpeg(8, 8, 3));
    {
        // A scene of its own, so that its destructor runs inside the test while device is still
        // there to be checked.
        ZRenderer local;
        local.video = &device;
        ASSERT_NE(local.LoadTexture("a.bmp", 0), 0);
        ASSERT_NE(local.LoadTexture("b.jpg", 0), 0);
        // This raises the count of b.jpg to 2. The destructor must still release its handle once,
        // which makes 2 releases for the two textures.
        local.LoadTexture("b.jpg", 0);
    }
    EXPECT_EQ(device.released.size(), 2u);
}

TEST_F(TextureTest, JpegFilesDecodeInBmpOrientation) {
    Write("g.jpg", fixtures::MakeJpeg(16, 8, 1));
    // The capital letters check that the choice of decoder ignores the case of the extension.
    Write("c.JPG", fixtures::MakeJpeg(16, 8, 3));
    std::unique_ptr<ZBitmap> grey(scene.LoadImage("g.jpg"));
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->BitCount(), 8);
    EXPECT_EQ(grey->Palette()[200].red, 200);
    // The gradient runs left to right: the first column is dark, the last bright.
    EXPECT_LT(grey->Row(4)[0], 30);
    // The source value in column 15 is 15 * 255 / 16 = 239. JPEG changes values slightly, so the
    // checks use limits and not exact numbers.
    EXPECT_GT(grey->Row(4)[15], 200);
    std::unique_ptr<ZBitmap> colour(scene.LoadImage("c.JPG"));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->BitCount(), 24);
    // Red (x gradient) is the third byte; green (y gradient) grows downwards.
    EXPECT_GT(colour->Row(4)[15 * 3 + 2], 200);
    EXPECT_LT(colour->Row(0)[1], 40);
    // In the bottom row the green was 7 * 255 / 8 = 223 before encoding, and in the top row 0. An
    // upside-down picture would fail both checks.
    EXPECT_GT(colour->Row(7)[1], 180);
}

// Counts by walking the list from its head, which is the newest archive.
int ArchiveCount(const ZRenderer& scene) {
    int n = 0;
    for (const ZWadArchive* a = scene.archives.get(); a; a = a->next.get())
        ++n;
    return n;
}

TEST_F(TextureTest, ArchivesServeNamesWithoutExtension) {
    Write("one.wad", fixtures::MakeWad({{"stone", 4, 2}, {"exactly16chars__", 2, 2}}));
    Write("two.wad", fixtures::MakeWad({{"stone", 8, 8}}));
    scene.LoadArchive("one.wad");
    std::unique_ptr<ZBitmap> a(scene.LoadImage("stone"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Width(), 4);
    EXPECT_EQ(a->Height(), 2);
    EXPECT_EQ(a->BitCount(), 8);
    // In texture k pixel (x, y) is x + y * 16 + k. stone is texture 0, so (3, 1) holds 19; the
    // next texture adds 1.
    EXPECT_EQ(a->Row(1)[3], 3 + 16);
    EXPECT_EQ(a->Palette()[5].red, 5);
    EXPECT_EQ(a->Palette()[5].green, 250);
    EXPECT_EQ(a->Palette()[5].blue, 7);
    std::unique_ptr<ZBitmap> b(scene.LoadImage("exactly16chars__"));
    ASSERT_TRUE(b) << "a 16-character name without terminator";
    EXPECT_EQ(b->Row(1)[1], 1 + 16 + 1);
    EXPECT_EQ(scene.LoadImage("Stone"), nullptr) << "lump names are case-sensitive";

    scene.LoadArchive("two.wad");
    std::unique_ptr<ZBitmap> c(scene.LoadImage("stone"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Width(), 8) << "the newest archive is searched first";

    // None of these four loads may lengthen the list: a path already read, another spelling of it,
    // a missing file and a file that does not start with WAD3. On a case-sensitive file system
    // ONE.wad is simply missing as well.
    scene.LoadArchive("one.wad");
    scene.LoadArchive("ONE.wad");
    scene.LoadArchive("missing.wad");
    Write("notwad.wad", "WAD2 and then some bytes");
    scene.LoadArchive("notwad.wad");
    EXPECT_EQ(ArchiveCount(scene), 2) << "a path is read once; other magics are ignored";

    const int32_t handle = scene.LoadTexture("stone", 0);
    ASSERT_NE(handle, 0);
    EXPECT_EQ(scene.GetTextureWidth(handle), 8);
    EXPECT_EQ(scene.LoadTexture("granite", 0), 0);

    // A lump name with '[' has no extension to put "_mask" before: it loads unjoined.
    Write("three.wad", fixtures::MakeWad({{"grate[1]", 4, 4}}));
    scene.LoadArchive("three.wad");
    ASSERT_NE(scene.LoadTexture("grate[1]", 0), 0);
    // The name asks for a mask, but the texture keeps its 8 bits and still loads.
    EXPECT_EQ(device.uploads.back().header.bitCount, 8);
}

// Little-endian field of a byte string.
uint32_t Field(const std::string& s, size_t at) {
    // Each char goes through uint8_t first. Where char is signed, a byte such as 0xF0 would
    // otherwise widen to a negative number and fill the upper bits.
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

// Reads the directory and the texture records straight from the bytes and compares them with what
// ZWadArchive gives, so an error in the reader is not repeated in the expected values.
TEST(TextureArchiveFiles, RealArchivesGiveTheirFirstMipLevel) {
    for (const char* file : {"maps/bsp30/lqdm2_hl.wad", "maps/bsp30/deprecated/hlwad.wad"}) {
        const std::string bytes = ReadFile(TestData(file));
        ASSERT_FALSE(bytes.empty()) << file;
        std::unique_ptr<ZWadArchive> archive(ZWadArchive::Load(TestData(file).c_str()));
        ASSERT_TRUE(archive) << file;
        const int32_t count = int32_t(Field(bytes, 4));
        EXPECT_EQ(archive->lumpCount, count);
        for (int32_t i = 0; i < count; ++i) {
            // The header holds the directory's position at byte 8, and each entry takes 32 bytes.
            const size_t entry = Field(bytes, 8) + size_t(i) * 32;
            // c_str() ends the name at its first null byte. A name that fills all 16 bytes is kept
            // whole, because substr adds a terminator of its own.
            const std::string name = bytes.substr(entry + 16, 16).c_str();
            const ZWadLump* lump = archive->FindLump(name.c_str());
            ASSERT_NE(lump, nullptr) << name;
            std::unique_ptr<ZBitmap> image(archive->LoadTexture(*lump));
            ASSERT_TRUE(image) << name;
            const size_t at = Field(bytes, entry);
            const size_t size = Field(bytes, entry + 8);
            const uint32_t w = Field(bytes, at + 16), h = Field(bytes, at + 20);
            ASSERT_EQ(image->Width(), int32_t(w)) << name;
            ASSERT_EQ(image->Height(), int32_t(h)) << name;
            // The offset of the first mip level counts from the start of the lump, not of the
            // file.
            const size_t pixels = at + Field(bytes, at + 24);
            for (uint32_t y = 0; y < h; ++y)
                ASSERT_EQ(std::memcmp(image->Row(int32_t(y)), bytes.data() + pixels + y * w, w), 0)
                    << name << " row " << y;
            // The palette is found from the end of the lump: 256 entries of 3 bytes are 768, and 2
            // more bytes follow it.
            const size_t palette = at + size - 770;
            for (int k = 0; k < 256; ++k) {
                ASSERT_EQ(image->Palette()[k].red, uint8_t(bytes[palette + k * 3])) << name;
                ASSERT_EQ(image->Palette()[k].blue, uint8_t(bytes[palette + k * 3 + 2]));
            }
        }
    }
}

// A small in-memory stream for feeding broken archives to the reader.
class BytesFile : public ZFile {
  public:
    explicit BytesFile(std::string b) : bytes(std::move(b)) {}
    // Near the end it returns fewer bytes than asked for, and at the end 0, so a truncated archive
    // shows up to the reader as a short read.
    int32_t Read(void* d, int32_t n) override {
        int32_t left = int32_t(bytes.size()) - pos;
        if (n > left)
            n = left;
        if (n <= 0)
            return 0;
        std::memcpy(d, bytes.data() + pos, size_t(n));
        pos += n;
        return n;
    }
    // The cast keeps a byte of 0xFF at 255, apart from the -1 that marks the end.
    int32_t GetChar() override { return pos < int32_t(bytes.size()) ? uint8_t(bytes[pos++]) : -1; }
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. The result is held between 0 and the size, so a seek past the end is not reported but
    // leaves the next Read with 0 bytes.
    void Seek(int32_t offset, int32_t origin) override {
        int32_t base = origin == 0 ? 0 : origin == 1 ? pos : int32_t(bytes.size());
        pos = base + offset;
        if (pos < 0)
            pos = 0;
        if (pos > int32_t(bytes.size()))
            pos = int32_t(bytes.size());
    }
    int32_t Tell() override { return pos; }

  private:
    std::string bytes;
    int32_t pos = 0;
};

TEST(TextureArchiveFiles, BrokenDirectoriesAndLumpsAreRefused) {
    // Each lump is 833 bytes, so the directory starts at 12 + 2 * 833 = 1678 and the whole archive
    // has 1742 bytes.
    const std::string good = fixtures::MakeWad({{"a", 4, 4}, {"b", 4, 4}});
    const uint32_t directory = Field(good, 8);
    auto patched = [&](size_t at, uint32_t value) {
        std::string s = good;
        fixtures::Put32(s, at, value);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        // Damage to the header or directory refuses the whole archive, while an entry that points
        // outside the file only drops its own lump. That is why two cases load with 1 lump; a
        // count of 3 is refused, since 1678 + 3 * 32 is more than 1742.
        bool loads;
        int lumps;
    } cases[] = {
        {"good", good, true, 2},
        {"negative count", patched(4, 0xFFFFFFFFu), false, 0},
        {"huge count", patched(4, 0x7FFFFFFF), false, 0},
        {"count past the end", patched(4, 3), false, 0},
        {"directory past the end", patched(8, uint32_t(good.size())), false, 0},
        {"directory inside the header", patched(8, 4), false, 0},
        {"lump past the end", patched(directory + 32, uint32_t(good.size()) - 10), true, 1},
        {"lump size past the end", patched(directory + 8, 0xFFFFFFF0u), true, 1},
        {"truncated", good.substr(0, good.size() - 5), false, 0},
        {"header only", good.substr(0, 12), false, 0},
    };
    for (const Case& c : cases) {
        BytesFile file(c.bytes);
        std::unique_ptr<ZWadArchive> archive(ZWadArchive::Read(&file, "x.wad"));
        EXPECT_EQ(bool(archive), c.loads) << c.what;
        if (archive) {
            EXPECT_EQ(archive->lumpCount, c.lumps) << c.what;
        }
    }

    // Lumps whose texture record claims more than the lump holds.
    const size_t lump = 12; // the first lump's texture record
    auto lumpCase = [&](size_t at, uint32_t value) {
        std::string s = patched(lump + at, value);
        BytesFile file(s);
        std::unique_ptr<ZWadArchive> archive(ZWadArchive::Read(&file, "x.wad"));
        // An ASSERT macro returns without a value and cannot be used in a lambda that returns a
        // pointer, so the null checks below guard the next steps.
        EXPECT_TRUE(archive);
        const ZWadLump* l = archive ? archive->FindLump("a") : nullptr;
        EXPECT_NE(l, nullptr);
        return l ? std::unique_ptr<ZBitmap>(ZWadArchive::ReadTexture(&file, *l)) : nullptr;
    };
    // Writes the width that is already there, which shows that the helper gives a texture when
    // nothing is damaged.
    EXPECT_TRUE(lumpCase(16, 4));
    EXPECT_FALSE(lumpCase(16, 4000)) << "width beyond the lump";
    // 4 * 0x40000000 is 2^32, which is 0 in 32 bits, so a size check must calculate in a wider
    // type to notice it.
    EXPECT_FALSE(lumpCase(20, 0x40000000)) << "height beyond the lump";
    EXPECT_FALSE(lumpCase(16, 0)) << "no width";
    // This offset plus the 16 pixels also comes to 2^32 and would wrap to 0 in 32 bits.
    EXPECT_FALSE(lumpCase(24, 0xFFFFFFF0u)) << "mip offset beyond the lump";
    // The record takes the first 40 bytes of the lump, so pixels cannot start at byte 8.
    EXPECT_FALSE(lumpCase(24, 8)) << "mip level inside the record";
    // A lump shorter than its palette.
    std::string shortLump = patched(directory + 8, 100);
    // 100 bytes hold the record and the first mip level, which ends at 56, but not the 768 bytes
    // of palette. The entry still lies within the file, so the archive loads and only ReadTexture
    // refuses.
    BytesFile file(shortLump);
    std::unique_ptr<ZWadArchive> archive(ZWadArchive::Read(&file, "x.wad"));
    ASSERT_TRUE(archive);
    std::unique_ptr<ZBitmap> none(ZWadArchive::ReadTexture(&file, *archive->FindLump("a")));
    EXPECT_FALSE(none);
}

} // namespace
