#include <gtest/gtest.h>

#include <string>

#include "objects/ZObjEventArea.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

class CountingArea : public ZObjEventArea {
  public:
    explicit CountingArea(const char* args) { Configure(args); }
    int entries = 0;

  protected:
    void RunEntryScript() override { ++entries; }
};

// Stands in for the player: its frame origin is its position.
class Mover : public ZObjBase {
  public:
    float* GetTransform(int32_t) override {
        for (int i = 0; i < 3; ++i)
            frame[9 + i] = position[i];
        return frame;
    }
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
};

std::string Saved(ZObjBase* object, const char* name) {
    char buffer[512];
    ZSaveText out(buffer, sizeof buffer);
    object->Save(out, name);
    return out.Text();
}

struct AreaWorld {
    AreaWorld() {
        world.AddObject(player, true);
        world.NameObject(player, "유저");
        world.AddObject(area, true);
    }
    float Walk(float x0, float x1, ZObjBase* mover = nullptr) {
        ZObjBase* self = mover ? mover : player;
        const float from[3] = {x0, 5, 5}, move[3] = {x1 - x0, 0, 0};
        ZHitPlane plane{};
        return area->Trace(from, move, &plane, &self, 8.0f);
    }
    ZWorld world;
    Mover* player = new Mover;
    CountingArea* area = new CountingArea("*area 0 0 0 10 10 10 *script OnEnter");
};

TEST(EventArea, SavesWhatItReadsAndLoadsBackToTheSameText) {
    ZObjEventArea prototype;
    ZObjBase* a = prototype.Create("*area -1 0 -2 3 4 5.5 *script OnHall *obj 복도");
    const std::string first = Saved(a, "구역");
    EXPECT_EQ(first, "Create ZObjEventArea \"*area -1.000 0.000 -2.000 3.000 4.000 5.500 "
                     "*script OnHall *obj 복도\" as 구역\n");
    const size_t open = first.find('"') + 1;
    const std::string inner = first.substr(open, first.find('"', open) - open);
    ZObjBase* b = prototype.Create(inner.c_str());
    EXPECT_EQ(Saved(b, "구역"), first);
    ZObjBase* c = prototype.Create("*area 0 0 0 1 1 1 *script F");
    EXPECT_EQ(Saved(c, nullptr),
              "Create ZObjEventArea \"*area 0.000 0.000 0.000 1.000 1.000 1.000 *script F\"\n");
    // Long names are cut to their fields; absurd corners read as 0.
    const std::string longName(100, 's');
    auto* d = static_cast<ZObjEventArea*>(
        prototype.Create(("*area nan 1 1 2 2 2 *script " + longName).c_str()));
    EXPECT_EQ(std::string(d->Script()), longName.substr(0, 63));
    EXPECT_EQ(d->Minimum()[0], 0.0f);
    delete a;
    delete b;
    delete c;
    delete d;
}

TEST(EventArea, AWalkThroughFiresOnceAndAgainOnlyAfterThePlayerMoved) {
    AreaWorld w;
    EXPECT_TRUE(w.area->Flags() & kFlagTraced);
    EXPECT_FLOAT_EQ(w.area->Position()[0], 5.0f);
    EXPECT_EQ(w.Walk(-5, 5), 1.0f); // never blocks
    EXPECT_EQ(w.area->entries, 1);
    EXPECT_EQ(w.area->InsideMarker(), w.player->ObjectId());
    w.Walk(-5, 5); // the same mover again, the player has not moved
    EXPECT_EQ(w.area->entries, 1);
    w.Walk(5, 6); // no crossing, no move of the player: still marked
    EXPECT_NE(w.area->InsideMarker(), 0u);
    w.player->SetPosition(1, 0, 0);
    w.Walk(5, 6); // no crossing after the player moved: armed again
    EXPECT_EQ(w.area->InsideMarker(), 0u);
    w.Walk(15, 5); // enters through the far face
    EXPECT_EQ(w.area->entries, 2);
}

TEST(EventArea, MissesOffStopsItAndAMoveWithoutMoverDoesNothing) {
    AreaWorld w;
    w.Walk(-5, -1); // ends before the box
    w.Walk(11, 20); // leaves away from it
    EXPECT_EQ(w.area->entries, 0);
    const float from[3] = {-5, 5, 5}, move[3] = {10, 0, 0};
    EXPECT_EQ(w.area->Trace(from, move, nullptr, nullptr, 1.0f), 1.0f);
    EXPECT_EQ(w.area->entries, 0);
    w.area->Message("끄기", "");
    EXPECT_FALSE(w.area->Flags() & kFlagTraced);
    w.area->Message("켜기", "");
    EXPECT_TRUE(w.area->Flags() & kFlagTraced);
    w.area->Message("아무말", "");
    // A second mover enters while the first is marked.
    auto* other = new ZObjBase;
    w.world.AddObject(other, true);
    w.Walk(-5, 5);
    w.Walk(-5, 5, other);
    EXPECT_EQ(w.area->entries, 2);
}

} // namespace
} // namespace dusk::test
