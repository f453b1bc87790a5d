/*
 * Checks the pet reader by a round trip: a figure described in memory is turned into bytes by
 * ZWritePet, loaded into a ZModel, and its contents are compared with known numbers. Tests of a
 * single rule change the description before it is written. Tests of broken input change or cut the
 * finished bytes, so their offsets depend on the fixture's exact layout. The closing test loads
 * from disk through the scene, which keeps models by file name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "model/ZModel.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/TestSupport.h"

namespace {

using dusk::test::SmallFigure;

// Gives null when LoadBytes returns anything but 0. The error text is copied out first, because a
// refused model is destroyed together with m.
std::unique_ptr<ZModel> LoadFrom(const std::string& bytes, std::string* why = nullptr) {
    auto m = std::make_unique<ZModel>();
    const int32_t r =
        m->LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "test.pet");
    if (why)
        *why = m->LoadError();
    // The conditional builds a new unique_ptr, which cannot be copied from the named m, so the
    // move has to be spelled out.
    return r == 0 ? std::move(m) : nullptr;
}

int32_t CountVertices(const ZModel& m) {
    int32_t n = 0;
    for (const auto& b : m.bones)
        for (const auto& mesh : b->meshes)
            n += mesh->shape->vertexCount;
    return n;
}

TEST(PetReader, ReadsEveryChunk) {
    auto m = LoadFrom(ZWritePet(SmallFigure()));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->BoneCount(), 2);
    ZBone* arm = m->FindBone("arm");
    ASSERT_TRUE(arm);
    EXPECT_EQ(arm->parent, m->Root());
    EXPECT_EQ(m->Root()->child, arm);
    EXPECT_EQ(m->FindBoneContaining("ar"), arm);
    EXPECT_EQ(m->FindBoneByIndex(1), arm);
    EXPECT_FLOAT_EQ(m->GetLength(), 2.0f);

    // Events: ')' ends each entry, value 0 is stored as -1.
    ASSERT_EQ(m->GetEventCount(), 2);
    EXPECT_STREQ(m->GetEventText(0), "msg(sfx,step");
    EXPECT_EQ(m->GetEventValue(0), -1);
    EXPECT_EQ(m->GetEventValue(1), 7);

    // End modes: "blending" in any case is 0, anything else 1.
    EXPECT_EQ(m->FindMotion("걷기")->endMode, 0);
    EXPECT_EQ(m->FindMotion("서있기")->endMode, 0);
    EXPECT_EQ(m->FindMotion("넘어가기")->endMode, 1);
    EXPECT_STREQ(m->FindMotion("걷기")->remark, "walk");

    // Nodes: a bone's name gives the bone its box; others become nodes; "center" is made.
    EXPECT_TRUE(arm->hasBox);
    EXPECT_FALSE(m->FindNode("arm"));
    ZModelNode* hand = m->FindNode("hand");
    ASSERT_TRUE(hand);
    EXPECT_EQ(hand->bone, arm);
    EXPECT_STREQ(hand->text, "*lum1");
    ZModelNode* centre = m->FindNode("center");
    ASSERT_TRUE(centre);
    // The box is in model space: its top at 14 is the vertex that lies at height 4 in the space of
    // the arm, whose origin is at height 10.
    EXPECT_FLOAT_EQ(centre->boxMin[1], 10.0f);
    EXPECT_FLOAT_EQ(centre->boxMax[0], 4.0f);
    EXPECT_FLOAT_EQ(centre->boxMax[1], 14.0f);
    EXPECT_TRUE(m->FindFaceAnim("기본"));
}

TEST(PetReader, MeshesHoldVerticesInBoneSpace) {
    auto m = LoadFrom(ZWritePet(SmallFigure()));
    ASSERT_TRUE(m);
    ZBone* arm = m->FindBone("arm");
    ASSERT_EQ(arm->meshes.size(), 1u);
    const ZMeshShape& s = *arm->meshes[0]->shape;
    // Corners with different texture coordinates stay apart; the blended vertex comes first.
    EXPECT_EQ(s.indices.size(), 6u);
    EXPECT_EQ(s.blendedCount, 1);
    EXPECT_EQ(s.otherBoneCount, 1);
    EXPECT_FLOAT_EQ(s.positions[1], 4.0f); // (0, 14, 0) in the arm's space
    // Each influence holds the vertex in its own bone's space, so the same point is at height 4
    // for the arm and 14 for the root.
    ASSERT_EQ(s.influences.size(), 2u);
    EXPECT_EQ(s.influences[1].bone, 0);
    EXPECT_FLOAT_EQ(s.influences[1].position[1], 14.0f);
    EXPECT_NEAR(s.influences[0].weight, 128.0f / 255.0f, 1e-6);
    // Computed normals are (p1 - p0) x (p2 - p0): +z for this winding.
    for (int32_t v = 0; v < s.vertexCount; ++v)
        EXPECT_NEAR(s.normals[size_t(v) * 3 + 2], 1.0f, 1e-5);
}

TEST(PetReader, WeightPairsEndAt255) {
    ZPetData d = SmallFigure();
    // Pairs are read until the weights sum to 255 or more: 100 + 100 = 200 goes on and the third
    // pair ends it at 300, while 128 + 127 stops at exactly 255. The repeated bone 0 is not
    // merged, so this vertex has three influences and the other two blended ones have two each: 7.
    d.vertices[0].weights = {{100, 1}, {100, 0}, {100, 0}};
    d.vertices[1].weights = {{128, 1}, {127, 0}};
    auto m = LoadFrom(ZWritePet(d));
    ASSERT_TRUE(m);
    const ZMeshShape& s = *m->FindBone("arm")->meshes[0]->shape;
    EXPECT_EQ(s.blendedCount, 3);
    EXPECT_EQ(s.influences.size(), 7u);
}

TEST(PetReader, BadTextureIndexFallsBackToTheFirst) {
    ZPetData d = SmallFigure();
    // Both triangles then use the same texture and stay in one mesh.
    d.triangles[1].texture = 2; // == N
    auto m = LoadFrom(ZWritePet(d));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->FindBone("arm")->meshes.size(), 1u);
}

TEST(PetReader, TimeLineIsTheLongestKeyOfAnyRecord) {
    ZPetData d = SmallFigure();
    ZPetData::Keys shortLast;
    // This record comes last and ends at 0.25, so a length taken from the last record instead of
    // the longest would fail here.
    shortLast.bone = 0;
    shortLast.positions = {{0.25f, 0, 0, 0}};
    d.keys.push_back(shortLast);
    auto m = LoadFrom(ZWritePet(d));
    ASSERT_TRUE(m);
    EXPECT_FLOAT_EQ(m->GetLength(), 2.0f);
}

TEST(PetReader, NamesAreCutOnCharacterBoundaries) {
    ZPetData d = SmallFigure();
    std::string longName;
    for (int i = 0; i < 40; ++i)
        longName += "가"; // two bytes each in CP949
    d.motions[0].name = "a" + longName;
    auto m = LoadFrom(ZWritePet(d));
    ASSERT_TRUE(m);
    // One byte for "a" and 31 whole characters of two bytes make 63. The motion is found under its
    // shortened name.
    const std::string cut = "a" + longName.substr(0, 62);
    const ZMotion* motion = m->FindMotion(cut.c_str());
    ASSERT_TRUE(motion);
    EXPECT_EQ(std::strlen(motion->name), 63u);
}

TEST(PetReader, EventRanges) {
    auto m = LoadFrom(ZWritePet(SmallFigure()));
    ASSERT_TRUE(m);
    int32_t a = -1, b = -1;
    // The result tells whether the frames hold any event; a and b are the first and last event
    // index, both included, so a single event gives equal values.
    EXPECT_EQ(m->GetEventRange(0, 2, a, b), 0);
    ASSERT_EQ(m->GetEventRange(0, 20, a, b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    ASSERT_EQ(m->GetEventRange(3, 4, a, b), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}

// Writes a little-endian int32 at a byte offset.
void Poke(std::string& s, size_t at, int32_t v) {
    // Lowest byte first. Shifting the unsigned value keeps negative numbers well defined: -8
    // becomes F8 FF FF FF.
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char((uint32_t(v) >> (8 * i)) & 255);
}
// Finds the first match, so a name holding the same four letters earlier in the file would mislead
// it. Callers add 8 to step over the tag and the length.
size_t ChunkAt(const std::string& s, const char* tag) {
    return s.find(tag);
}

TEST(PetReader, RefusesFilesThatDoNotHoldTogether) {
    const std::string good = ZWritePet(SmallFigure());
    struct Case {
        const char* name;
        std::function<void(std::string&)> spoil;
    } cases[] = {
        {"negative chunk length", [](std::string& s) { Poke(s, 4, -8); }},
        {"huge chunk length", [](std::string& s) { Poke(s, 4, 0x7FFFFFF0); }},
        {"texture count past the chunk", [](std::string& s) { Poke(s, 8, 1000); }},
        {"no textures", [](std::string& s) { Poke(s, 8, 0); }},
        {"vertex count past the chunk",
         [](std::string& s) { Poke(s, ChunkAt(s, "MESH") + 8, 100000); }},
        {"vertex index past the table",
         [](std::string& s) {
             // The table has four vertices, so index 4 is the first one out of range.
             const size_t mesh = ChunkAt(s, "MESH") + 8;
             // After V and four vertices (three of 12 + 2 + 2 bytes, one of 12 + 4).
             Poke(s, mesh + 4 + 3 * 16 + 16 + 4, 4);
         }},
        {"weights never reach 255",
         [](std::string& s) {
             // A vertex starts with 12 bytes of position, then a weight byte at 12 and its bone
             // number at 13. With the weight zeroed, the sum misses 255 where it should end and
             // the bytes that follow are taken for more pairs.
             const size_t mesh = ChunkAt(s, "MESH") + 8;
             s[mesh + 4 + 12] = char(0); // first vertex: weight 0, and on and on
         }},
        {"weight names no bone",
         [](std::string& s) { s[ChunkAt(s, "MESH") + 8 + 4 + 13] = char(9); }},
        {"parent is a later bone",
         [](std::string& s) {
             // The arm is bone 1, so parent 1 is the arm itself. A parent has to stand before its
             // child in the table.
             const size_t bone = ChunkAt(s, "BONE") + 8;
             // count, "root\0", parent, 12 floats, "arm\0", parent
             s[bone + 1 + 5 + 1 + 48 + 4] = char(1);
         }},
        {"key record names no bone", [](std::string& s) { s[ChunkAt(s, "ANIM") + 8] = char(7); }},
        {"key count past the end",
         [](std::string& s) { Poke(s, ChunkAt(s, "ANIM") + 9, 0x10000000); }},
        {"motion count past the chunk",
         [](std::string& s) { Poke(s, ChunkAt(s, "MOTI") + 8, 1 << 30); }},
        {"string length past the chunk",
         [](std::string& s) { Poke(s, ChunkAt(s, "MOTI") + 12, 400); }},
        {"node count past the chunk", [](std::string& s) { Poke(s, ChunkAt(s, "COLL") + 8, -1); }},
        {"event count past the chunk",
         [](std::string& s) { Poke(s, ChunkAt(s, "FRAM") + 8, 5000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils a fresh copy, so one fault is tested at a time.
        std::string bad = good;
        c.spoil(bad);
        std::string why;
        EXPECT_FALSE(LoadFrom(bad, &why));
        EXPECT_FALSE(why.empty());
    }
}

TEST(PetReader, EveryTruncationIsRefusedOrReadSafely) {
    const std::string good = ZWritePet(SmallFigure());
    for (size_t n = 0; n < good.size(); ++n)
        LoadFrom(good.substr(0, n)); // must neither crash nor hang
    EXPECT_TRUE(LoadFrom(good));
}

TEST(PetReader, MissingFileFails) {
    ZModel m;
    EXPECT_EQ(m.Load("no/such/model.pet"), 1);
}

} // namespace

namespace {

TEST(PetReader, TheRenderSceneCachesModelsByFileName) {
    dusk::test::TempDir dir;
    ASSERT_TRUE(dusk::test::WriteFile(dir.File("figure.pet"), ZWritePet(SmallFigure())));
    dusk::test::ScopedChdir here(dir.Path());
    ZRenderer scene;
    // Set before the first LoadModel, as the scene gets its model functions through this pointer.
    scene.modelOps = &ZEngineModelOps;
    ASSERT_TRUE(dusk::test::WriteFile("bad.pet", "TEXT"));
    EXPECT_EQ(scene.LoadModel("bad.pet"), nullptr);
    // Both spellings must lead to one cache entry: the first load gives the prototype, the second
    // an instance sharing its motions.
    ZModel* first = scene.LoadModel(".\\figure.pet");
    ZModel* second = scene.LoadModel("./figure.pet");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->isInstance, 0);
    EXPECT_EQ(second->isInstance, 1);
    EXPECT_EQ(second->FindMotion("걷기"), first->FindMotion("걷기"));
    scene.ReleaseModel(second);
    scene.ReleaseModel(first); // the prototype stays until the scene goes
}

} // namespace
