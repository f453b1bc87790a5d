/*
 * These tests check how ZRenderer shares models and sounds by path: the first load makes a
 * prototype, later loads get copies, and releases lower a count. CacheTest gives the scene two
 * tables of functions that make FakeResource objects instead of real ones and write what happens
 * into gLog, where the tests read it. The sound test at the end sets no tables and loads a real
 * WAV file, built by Wave, against an audio device that counts its buffers.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "devices/ZAudioDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"

namespace {

// Stand-ins for models and sounds: the cache only passes their pointers around.
struct FakeResource {
    std::string path;
    // False for an object from the create function, true for one copied from a prototype.
    bool copy;
    // Make sets it to 0, so a 255 seen later shows that the cache set the opacity itself.
    int opacity;
    // The copy functions get only the prototype, so the scene they pass to Make has to be stored
    // in it.
    ZRenderer* scene;
};

struct Log {
    std::vector<std::string> loads;
    int destroyed = 0;
    // Objects made minus objects destroyed; anything above 0 after the scene is gone is a leak.
    int alive = 0;
    bool failLoads = false;
};
// The functions in the tables capture nothing, so this global is how they reach the state of the
// running test.
Log gLog;

FakeResource* Fake(void* p) {
    return static_cast<FakeResource*>(p);
}
// The pointer is only relabelled and no ZModel lies behind it. It must be cast back with Fake
// before use and freed through the table's destroy function, not with delete.
ZModel* AsModel(FakeResource* r) {
    return reinterpret_cast<ZModel*>(r);
}
ZSound* AsSound(FakeResource* r) {
    return reinterpret_cast<ZSound*>(r);
}

FakeResource* Make(ZRenderer* scene, bool copy, const std::string& path) {
    ++gLog.alive;
    return new FakeResource{path, copy, 0, scene};
}
void Destroy(void* p) {
    ++gLog.destroyed;
    --gLog.alive;
    delete Fake(p);
}
// The path is logged before the result is chosen, so failed loads are counted in loads too. A
// result other than 0 means failure.
int32_t Load(void* p, const char* path) {
    gLog.loads.push_back(path);
    Fake(p)->path = path;
    return gLog.failLoads ? 1 : 0;
}

// The entries are matched to the members of ZModelCacheOps by position, so their order must stay
// as it is.
const ZModelCacheOps kModelOps = {
    [](ZRenderer* s) { return AsModel(Make(s, false, "")); },
    [](ZModel* m, const char* path) { return Load(m, path); },
    [](ZModel* m, const char* path) {
        // The prefix lets a test see which of the two load functions was used.
        return Load(m, std::string("imported:").append(path).c_str());
    },
    [](ZModel* proto) {
        // A copy takes its path from the prototype without calling Load, so loads grows only when
        // a file would really be read.
        FakeResource* p = reinterpret_cast<FakeResource*>(proto);
        return AsModel(Make(p->scene, true, p->path));
    },
    [](ZModel* m, int32_t alpha) { reinterpret_cast<FakeResource*>(m)->opacity = alpha; },
    [](ZModel* m) { Destroy(m); },
};

// The last three entries are null, and the sound test expects LoadStream to give null because of
// it.
const ZSoundCacheOps kSoundOps = {
    [](ZRenderer* s) { return AsSound(Make(s, false, "")); },
    [](ZSound* snd, const char* name) { return Load(snd, name); },
    [](ZSound* proto) {
        FakeResource* p = reinterpret_cast<FakeResource*>(proto);
        return AsSound(Make(p->scene, true, p->path));
    },
    [](ZSound* snd) { Destroy(snd); },
    nullptr,
    nullptr,
    nullptr,
};

class CacheTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The log outlives each test, so it is cleared before the new scene can write to it.
        gLog = Log();
        scene = new ZRenderer;
        scene->modelOps = &kModelOps;
        scene->soundOps = &kSoundOps;
    }
    // Prototypes still in the cache are destroyed here through the tables, so the scene must keep
    // its table pointers until then.
    void TearDown() override { delete scene; }
    ZRenderer* scene = nullptr;
};

TEST_F(CacheTest, ModelPathsAreNormalisedAndShared) {
    ZModel* first = scene->LoadModel("data\\model\\door.pet");
    ZModel* second = scene->LoadModel("data/model/door.pet");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(Fake(first)->copy) << "the first caller gets the prototype";
    EXPECT_TRUE(Fake(second)->copy);
    EXPECT_EQ(Fake(first)->scene, scene);
    EXPECT_EQ(Fake(second)->opacity, 255);
    EXPECT_EQ(gLog.loads, std::vector<std::string>{"data/model/door.pet"});
    // The entry is read again after both releases. That works because it stays in the table when
    // its count falls to 0.
    auto* entry =
        static_cast<ZRenderer::CacheEntry*>(scene->modelEntries.Find("data/model/door.pet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->count, 2);
    EXPECT_EQ(entry->prototype, static_cast<void*>(first));

    // Keys are case-sensitive; the extension test is not.
    ZModel* other = scene->LoadModel("data/model/DOOR.PET");
    // A different spelling gets its own prototype, hence the second load below. Its extension
    // still picks the plain load function.
    EXPECT_FALSE(Fake(other)->copy);
    EXPECT_EQ(gLog.loads.size(), 2u);

    scene->ReleaseModel(first);
    EXPECT_EQ(gLog.destroyed, 0) << "the prototype stays";
    EXPECT_EQ(entry->count, 1);
    scene->ReleaseModel(second);
    EXPECT_EQ(gLog.destroyed, 1) << "the copy goes";
    EXPECT_EQ(entry->count, 0);
    // The object is already deleted, so ReleaseModel may compare this pointer with its records but
    // must not follow it.
    scene->ReleaseModel(second); // no longer recorded
    scene->ReleaseModel(nullptr);
    EXPECT_EQ(gLog.destroyed, 1);

    ZModel* again = scene->LoadModel("data/model/door.pet");
    EXPECT_TRUE(Fake(again)->copy) << "prototypes outlive a count of zero";
    scene->ReleaseModel(again);
}

TEST_F(CacheTest, ImportedModelsAreNotCachedAndFailuresLeaveNoTrace) {
    ZModel* a = scene->LoadModel("data/model/box.ase");
    ZModel* b = scene->LoadModel("data/model/box.ase");
    ASSERT_NE(a, nullptr);
    // Each call imports the file anew, so neither object is a copy.
    EXPECT_FALSE(Fake(b)->copy);
    EXPECT_EQ(Fake(a)->path, "imported:data/model/box.ase");
    EXPECT_EQ(Fake(a)->opacity, 255);
    EXPECT_EQ(scene->modelEntries.Find("data/model/box.ase"), nullptr);
    scene->ReleaseModel(a); // not recorded: the caller keeps it
    EXPECT_EQ(gLog.destroyed, 0);
    // Since the cache holds no record of imported models, the test has to destroy both itself.
    kModelOps.destroy(a);
    kModelOps.destroy(b);

    gLog.failLoads = true;
    EXPECT_EQ(scene->LoadModel("data/model/gone.pet"), nullptr);
    EXPECT_EQ(scene->modelEntries.Find("data/model/gone.pet"), nullptr);
    // The object is made before its load is tried, so 0 shows that the failed one was destroyed.
    EXPECT_EQ(gLog.alive, 0);
}

TEST_F(CacheTest, SoundsAreCachedWhateverTheirExtension) {
    ZSound* a = scene->LoadSound("data\\sound\\step.adp");
    ZSound* b = scene->LoadSound("data/sound/step.adp");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(Fake(a)->copy);
    EXPECT_TRUE(Fake(b)->copy);
    EXPECT_EQ(gLog.loads.size(), 1u);
    scene->ReleaseSound(b);
    scene->ReleaseSound(a);
    EXPECT_EQ(gLog.destroyed, 1);
    EXPECT_EQ(scene->LoadStream("music.adp"), nullptr) << "no stream maker";
    gLog.failLoads = true;
    EXPECT_EQ(scene->LoadSound("missing.wav"), nullptr);
}

TEST_F(CacheTest, DestructionDestroysEveryPrototype) {
    scene->LoadModel("a.pet");
    scene->LoadModel("b.pet");
    ZModel* copy = scene->LoadModel("a.pet");
    scene->LoadSound("s.wav");
    scene->ReleaseModel(copy);
    // The prototypes of a.pet, b.pet and s.wav are left; the copy of a.pet went with its release.
    EXPECT_EQ(gLog.alive, 3);
    delete scene;
    // TearDown deletes this pointer again, which does nothing once it is null.
    scene = nullptr;
    EXPECT_EQ(gLog.alive, 0);
}

TEST_F(CacheTest, WithoutOpsNothingLoadsAndUnbuiltFactoriesGiveNone) {
    ZRenderer bare;
    EXPECT_EQ(bare.LoadModel("a.pet"), nullptr);
    EXPECT_EQ(bare.LoadSound("a.wav"), nullptr);
    EXPECT_EQ(bare.LoadWorld("maps/x.zbsp"), nullptr);
    EXPECT_EQ(bare.CreateImage(), nullptr);
    bare.DestroyObject(nullptr);
    bare.DestroyObject(bare.CreateView("ortho"));
}

// An audio device that hands out buffer handles and counts them.
class CountingAudio : public ZAudioDevice {
  public:
    // The counter goes up before it is returned, so the first handle is 1 and 0 is not handed out.
    int32_t CreateBuffer(const ZWaveFormat*, int32_t, int32_t) override {
        return ++made, live++, made;
    }
    // A duplicate counts like a buffer, so live reaches 0 only when both kinds have been released.
    int32_t Duplicate(int32_t) override { return ++made, live++, made; }
    void Release(int32_t) override { --live; }
    int32_t made = 0, live = 0;
};

// Builds a 44-byte header and then the samples, 2 bytes each: Wave(100) has a data size of 200 and
// 244 bytes in all. The size after RIFF is filled with dots.
std::string Wave(int samples) {
    std::string s = "RIFF....WAVEfmt ";
    auto put = [&](uint32_t v, int bytes) {
        // Lowest byte first: 22050 is 0x5622 and is written as 22 56 00 00.
        for (int i = 0; i < bytes; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    put(16, 4);
    put(1, 2);     // PCM
    put(1, 2);     // mono
    put(22050, 4); // rate
    put(44100, 4); // bytes per second
    put(2, 2);     // block
    put(16, 2);    // bits
    s += "data";
    put(uint32_t(samples * 2), 4);
    s.append(size_t(samples) * 2, '\x10');
    return s;
}

TEST(EngineSounds, CacheSharesOneBufferThroughDuplicates) {
    dusk::test::TempDir dir;
    dusk::test::ScopedChdir chdir(dir.Path());
    ASSERT_TRUE(dusk::test::WriteFile(dir.File("step.wav"), Wave(100)));
    CountingAudio audio;
    {
        // The scene lives in an inner block so that its destructor runs while audio still exists,
        // and live can be checked afterwards.
        ZRenderer scene;
        scene.audio = &audio;
        ZSound* first = scene.LoadSound("step.wav");
        ZSound* second = scene.LoadSound("step.wav");
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(audio.made, 2) << "one buffer and one duplicate";
        scene.ReleaseSound(second);
        scene.ReleaseSound(first);
        EXPECT_EQ(audio.live, 1) << "the prototype stays";
        EXPECT_EQ(scene.LoadSound("missing.wav"), nullptr);
        EXPECT_EQ(scene.LoadStream("missing.adp"), nullptr);
    }
    EXPECT_EQ(audio.live, 0) << "destroyed with the render scene";
}

} // namespace
