/*
 * Drives the world through adding, naming, updating, drawing, tracing and destroying objects, and
 * checks the order of the callbacks. Test objects write tagged lines such as "a.update" to a
 * journal, which the tests compare or search. Flags decide which role lists hold an object, and
 * those lists feed the update, draw, trace and light passes. Adding and deleting can happen at
 * once or wait for the next Frame, and many tests cover the gap between request and effect. The
 * world owns what it is given, so journals and logs are declared before it and outlive it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WorldTestObjects.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/render/FakeVideoDevice.h"
#include "world/ZWorld.h"

namespace {

using dusk::test::Journal;
using dusk::test::TestObj;
using dusk::test::TestSpace;

// The list keeps its own cursor, since Next takes no argument. Calling this inside another walk of
// the same list would disturb that walk.
bool InList(ZList& list, void* value) {
    for (void* v = list.First(); v; v = list.Next())
        if (v == value)
            return true;
    return false;
}

// Counts every entry instead of stopping at the first, to catch an object entered twice.
int CountInList(ZList& list, void* value) {
    int n = 0;
    for (void* v = list.First(); v; v = list.Next())
        n += v == value;
    return n;
}

// Index of a role list by its flag mask.
int RoleIndex(int32_t mask) {
    for (int i = 0; i < ZWorld::kRoleCount; ++i)
        if (ZWorld::RoleMask(i) == mask)
            return i;
    return -1;
}

TEST(WorldTest, RoleListsFollowTheFlagsInTheirOrder) {
    // The order matters as well as the values, because RoleMask and RoleList share the same index.
    // The loop reads one entry here for each role list.
    const int32_t expected[] = {0x100,   0x001,  0x200, 0x002,  0x4004, 0x400,
                                0x10000, 0x8800, 0x008, 0x1000, 0x2000};
    for (int i = 0; i < ZWorld::kRoleCount; ++i)
        EXPECT_EQ(ZWorld::RoleMask(i), expected[i]);

    Journal j;
    ZWorld world;
    struct Case {
        int32_t flags;
        int32_t mask; // the list expected to hold the object
    } cases[] = {{0x100, 0x100},   {0x001, 0x001},   {0x200, 0x200},     {0x002, 0x002},
                 {0x4004, 0x4004}, {0x400, 0x400},   {0x10000, 0x10000}, {0x8800, 0x8800},
                 {0x008, 0x008},   {0x1000, 0x1000}, {0x2000, 0x2000}};
    for (const Case& c : cases) {
        TestObj* o = new TestObj(&j, "o");
        o->SetFlags(c.flags, 0);
        world.AddObject(o, true);
        // Looks at every list, not just the expected one, so an object that also lands in a wrong
        // list is noticed.
        for (int i = 0; i < ZWorld::kRoleCount; ++i)
            EXPECT_EQ(InList(world.RoleList(i), o), ZWorld::RoleMask(i) == c.mask)
                << std::hex << c.flags << " list " << ZWorld::RoleMask(i);
        world.DeleteObject(o, true);
        // o has been destroyed by now; only its address is compared and it is not dereferenced.
        for (int i = 0; i < ZWorld::kRoleCount; ++i)
            EXPECT_FALSE(InList(world.RoleList(i), o));
    }
}

TEST(WorldTest, TwoBitRolesChangeOnlyWhenBothBitsChangeInOneCall) {
    Journal j;
    ZWorld world;
    TestObj* o = new TestObj(&j, "o");
    world.AddObject(o, true);
    ZList& tracers = world.RoleList(RoleIndex(0x4004));
    // Mode 1 adds flags. Both bits end up set, but in two calls, so the object does not enter the
    // list that needs 0x4004.
    o->SetFlags(0x004, 1);
    o->SetFlags(0x4000, 1);
    EXPECT_FALSE(InList(tracers, o));
    TestObj* p = new TestObj(&j, "p");
    world.AddObject(p, true);
    p->SetFlags(0x4004, 1);
    EXPECT_TRUE(InList(tracers, p));
    // Through XOR the same pair can flip both bits again while one stays set; the object must
    // not be entered twice, and its destruction must leave no trace of it.
    p->SetFlags(0x4000, 2); // 0x0004: still listed
    // The flags go 0x4004, then 0x0004, then 0x4000. Since both bits change in the last call, it
    // looks like a fresh entry although the object never left the list.
    p->SetFlags(0x4004, 2); // 0x4000: both bits changed, one set
    EXPECT_EQ(CountInList(tracers, p), 1);
    world.DeleteObject(p, true);
    EXPECT_FALSE(InList(tracers, p));
}

TEST(WorldTest, UpdateFlagTogglesTheUpdateList) {
    Journal j;
    ZWorld world;
    TestObj* o = new TestObj(&j, "o");
    world.AddObject(o, true);
    ZList& updaters = world.RoleList(RoleIndex(0x002));
    o->SetFlags(0x002, 1);
    EXPECT_TRUE(InList(updaters, o));
    // Mode 2 is XOR, so it clears a bit that is set and takes the object off the list.
    o->SetFlags(0x002, 2);
    EXPECT_FALSE(InList(updaters, o));
}

TEST(WorldTest, DeferredCreationAndDeletionAcrossFrames) {
    Journal j;
    ZWorld world;
    TestObj* a = new TestObj(&j, "a");
    // The unculled flag lets the object be drawn although this world has no space to report an
    // area as visible.
    a->SetFlags(kFlagUpdate | kFlagDrawMain | kFlagDrawUnculled, 0);
    world.AddObject(a, false);
    world.NameObject(a, "문");
    EXPECT_FALSE(j.Has("a.attach"));
    // A name works as soon as it is given, even while the object still waits to be attached.
    EXPECT_EQ(world.FindObject("문"), a);
    // One Frame both attaches the waiting object and updates it, so it does not lose its first
    // frame.
    world.Frame(0.1f, 0);
    EXPECT_TRUE(j.Has("a.attach"));
    EXPECT_TRUE(j.Has("a.update"));

    // Deleted during the update pass: still drawn this frame, gone at the next Frame.
    a->onUpdate = [](TestObj* self) { self->World()->DeleteObject(self, false); };
    // Deletion is requested from inside the object's own update, so destroying it at once would
    // pull it out from under the running callback. Its name goes immediately, the object itself at
    // the next Frame.
    j.lines.clear();
    world.Frame(0.1f, 0);
    EXPECT_EQ(world.FindObject("문"), nullptr);
    world.DrawAll(nullptr);
    EXPECT_TRUE(j.Has("a.draw"));
    EXPECT_FALSE(j.Has("a.destroyed"));
    world.Frame(0.1f, 0);
    EXPECT_EQ(j.Count("a.destroyed"), 1);
    j.lines.clear();
    world.DrawAll(nullptr);
    world.Frame(0.1f, 0);
    // Nothing may be logged after the destruction: no draw, no update and no second destroy.
    EXPECT_TRUE(j.lines.empty());
}

TEST(WorldTest, TheFirstUpdaterLeavingTheListCostsNobodyElseTheirUpdate) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so one table can hold both
        // ways of leaving.
        void (*leave)(TestObj*);
    } cases[] = {
        {"stops updating", [](TestObj* self) { self->SetFlags(kFlagUpdate, 2); }},
        {"destroys itself", [](TestObj* self) { self->World()->DeleteObject(self, true); }},
    };
    for (const Case& c : cases) {
        Journal j;
        ZWorld world;
        TestObj* first = new TestObj(&j, "first");
        TestObj* second = new TestObj(&j, "second");
        TestObj* third = new TestObj(&j, "third");
        for (TestObj* o : {first, second, third}) {
            o->SetFlags(kFlagUpdate, 0);
            world.AddObject(o, true);
        }
        first->onUpdate = c.leave;
        // Once first has left, second is at the head of the list and leaves too, so the walk has
        // to survive losing its head twice in a row and still reach third.
        second->onUpdate = c.leave;
        j.lines.clear();
        world.Frame(0.0f, 0);
        // first may already be destroyed, so the checks use the journal and not the object.
        EXPECT_EQ(j.Count("first.update"), 1) << c.what;
        EXPECT_EQ(j.Count("second.update"), 1) << c.what;
        EXPECT_EQ(j.Count("third.update"), 1) << c.what;
    }
}

TEST(WorldTest, AskingTwiceForADeletionDestroysOnce) {
    Journal j;
    ZWorld world;
    TestObj* a = new TestObj(&j, "a");
    TestObj* b = new TestObj(&j, "b");
    world.AddObject(a, true);
    world.AddObject(b, true);
    // A saved game being loaded asks for every live object, some of them twice.
    world.DeleteObject(a, false);
    world.DeleteObject(a, false);
    world.DeleteObject(b, false);
    // a is requested again after b, so comparing only with the latest request would not catch the
    // duplicate.
    world.DeleteObject(a, false);
    world.Frame(0.0f, 0);
    EXPECT_EQ(j.Count("a.destroyed"), 1);
    EXPECT_EQ(j.Count("b.destroyed"), 1);
    EXPECT_TRUE(world.Objects().IsEmpty());
    // Deferred, then at once: destroyed once, and the next frame has nothing left to do.
    TestObj* c = new TestObj(&j, "c");
    world.AddObject(c, true);
    world.DeleteObject(c, false);
    // The immediate deletion must also remove c from the waiting requests; otherwise the next
    // Frame would work on a destroyed object.
    world.DeleteObject(c, true);
    world.Frame(0.0f, 0);
    EXPECT_EQ(j.Count("c.destroyed"), 1);
}

TEST(WorldTest, DeletingAPendingObjectKeepsItFromBeingAttached) {
    Journal j;
    ZWorld world;
    TestObj* a = new TestObj(&j, "a");
    world.AddObject(a, false);
    world.DeleteObject(a, false);
    world.Frame(0.0f, 0);
    // The pending object is destroyed without OnAttach, so cleanup code cannot assume that
    // attaching took place.
    EXPECT_FALSE(j.Has("a.attach"));
    EXPECT_EQ(j.Count("a.destroyed"), 1);
    // Never added at all: the world takes it and destroys it at the next frame.
    TestObj* loose = new TestObj(&j, "loose");
    // The request hands ownership to the world even though the object was not added before.
    world.DeleteObject(loose, false);
    world.Frame(0.0f, 0);
    EXPECT_EQ(j.Count("loose.destroyed"), 1);
    // Null is accepted by both calls; they have nothing to check beyond returning.
    world.DeleteObject(nullptr, false);
    world.AddObject(nullptr, true);
}

TEST(WorldTest, AnObjectDeletingItselfOnAttachIsNotListed) {
    // Destroys itself inside OnAttach, so the world must not touch the object once that callback
    // returns. The count is kept outside the object because it has to be read after the
    // destruction.
    class Refuser : public ZObjBase {
      public:
        explicit Refuser(int* d) : destroyed(d) {}
        ~Refuser() override { ++*destroyed; }
        void OnAttach() override { World()->DeleteObject(this, true); }
        int* destroyed;
    };
    int destroyed = 0;
    ZWorld world;
    uint32_t id = world.AddObject(new Refuser(&destroyed), true);
    // The caller still gets a nonzero id although the object is already gone, so an id does not
    // prove that its object exists; FindById has to be asked.
    EXPECT_NE(id, 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(world.Objects().IsEmpty());
    EXPECT_EQ(world.FindById(id), nullptr);
    // The same refusal on the deferred path, where OnAttach runs inside Frame instead of
    // AddObject.
    world.AddObject(new Refuser(&destroyed), false);
    world.Frame(0.0f, 0);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(world.Objects().IsEmpty());
}

TEST(WorldTest, NewestNameWinsUntilItsObjectIsDeleted) {
    Journal j;
    ZWorld world;
    TestObj* first = new TestObj(&j, "first");
    TestObj* second = new TestObj(&j, "second");
    world.AddObject(first, true);
    world.AddObject(second, true);
    world.NameObject(first, "유저");
    world.NameObject(second, "유저");
    // Names need not be unique. The later object hides the earlier one without removing its entry,
    // so the earlier one is found again when the later is deleted.
    EXPECT_EQ(world.FindObject("유저"), second);
    EXPECT_STREQ(world.NameOf(first), "유저");
    world.DeleteObject(second, false);
    EXPECT_EQ(world.FindObject("유저"), first);
    // second still exists until the next Frame, but its names are dropped at the request, so
    // lookups cannot hand out an object about to be destroyed.
    EXPECT_EQ(world.NameOf(second), nullptr);
    // An object with several names loses all of them.
    world.NameObject(first, "a");
    world.NameObject(first, "b");
    world.ForgetNames(first);
    EXPECT_EQ(world.FindObject("유저"), nullptr);
    EXPECT_EQ(world.FindObject("a"), nullptr);
    EXPECT_EQ(world.FindObject("b"), nullptr);
}

TEST(WorldTest, NamesAreCutTo23Bytes) {
    Journal j;
    ZWorld world;
    TestObj* o = new TestObj(&j, "o");
    world.AddObject(o, true);
    world.NameObject(o, "abcdefghijklmnopqrstuvwxyz");
    // The letters a to w are 23 bytes; x, y and z are dropped.
    EXPECT_STREQ(world.NameOf(o), "abcdefghijklmnopqrstuvw");
    EXPECT_EQ(world.FindObject("abcdefghijklmnopqrstuvw"), o);
    // Twelve Korean characters are 24 bytes: eleven stay.
    world.NameObject(o, "가나다라마바사아자차카타");
    // A cut at 23 bytes would split the twelfth character, so the name ends after 22.
    EXPECT_EQ(world.FindObject("가나다라마바사아자차카"), o);
}

TEST(WorldTest, SendMessageReachesNamedObjects) {
    Journal j;
    ZWorld world;
    TestObj* o = new TestObj(&j, "o");
    world.AddObject(o, true);
    world.NameObject(o, "사운드");
    // The 7 is the receiver's answer passed back to the sender; 0 comes back when nobody receives
    // the message.
    EXPECT_EQ(world.SendMessage("사운드", "연주", "a.wav"), 7);
    EXPECT_TRUE(j.Has("o.message 연주|a.wav"));
    EXPECT_EQ(world.SendMessage("nobody", "연주", ""), 0);
    // A name may be bound to no object; a message to it is treated like one to an unknown name.
    world.NameObject(nullptr, "empty");
    EXPECT_EQ(world.SendMessage("empty", "x", ""), 0);
}

TEST(WorldTest, ObjectsHaveWorldIssuedIds) {
    Journal j;
    ZWorld world;
    TestObj* a = new TestObj(&j, "a");
    TestObj* b = new TestObj(&j, "b");
    world.AddObject(a, true);
    world.AddObject(b, false);
    EXPECT_NE(a->ObjectId(), 0u);
    EXPECT_NE(a->ObjectId(), b->ObjectId());
    EXPECT_EQ(world.FindById(a->ObjectId()), a);
    // b is still pending, yet it already has an id and can be found by it.
    EXPECT_EQ(world.FindById(b->ObjectId()), b);
    uint32_t id = a->ObjectId();
    world.DeleteObject(a, true);
    EXPECT_EQ(world.FindById(id), nullptr);
    // 0 is not a valid id, so it can stand for no object.
    EXPECT_EQ(world.FindById(0), nullptr);
}

TEST(WorldTest, UpdateFilterAndVisibility) {
    Journal j;
    ZWorld world;
    TestSpace* space = new TestSpace(&j);
    space->hidden = 2;
    world.AddObject(space, true);
    TestObj* plain = new TestObj(&j, "plain");
    plain->SetFlags(kFlagUpdate, 0);
    TestObj* paused = new TestObj(&j, "paused");
    paused->SetFlags(kFlagUpdate | kFlagUpdateWhenPaused, 0);
    TestObj* seen = new TestObj(&j, "seen");
    seen->SetFlags(kFlagUpdate | kFlagUpdateWhenVisible, 0);
    // Test areas are 100 units wide along x, so x = 250 lies in area 2.
    seen->SetPosition(250, 0, 0); // area 2, hidden
    for (TestObj* o : {plain, paused, seen})
        world.AddObject(o, true);
    // A nonzero filter limits the pass to objects carrying that flag: paused is updated, plain is
    // not. With filter 0 in the next frame, both are.
    world.Frame(0.0f, kFlagUpdateWhenPaused);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"plain.attach", "paused.attach", "seen.attach",
                                                 "paused.update"}));
    j.lines.clear();
    world.Frame(0.0f, 0);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"plain.update", "paused.update"}));
    // Area 2 is no longer hidden, so the object that updates only when visible gets its turn.
    space->hidden = -2;
    j.lines.clear();
    world.Frame(0.0f, 0);
    EXPECT_TRUE(j.Has("seen.update"));
}

TEST(WorldTest, DrawPassesInOrder) {
    Journal j;
    ZWorld world;
    TestSpace* space = new TestSpace(&j);
    space->hidden = 1;
    world.AddObject(space, true);
    // Objects are added out of pass order on purpose, so the expected sequence can only come from
    // the passes. hidden and unculled share the hidden area 1 and differ just in the culling flag.
    struct {
        const char* tag;
        int32_t flags;
        float x;
    } setup[] = {
        {"overlay", kFlagOverlay, 0},   {"after", kFlagDrawAfter, 0},
        {"hidden", kFlagDrawMain, 150}, {"unculled", kFlagDrawMain | kFlagDrawUnculled, 150},
        {"main", kFlagDrawMain, 50},    {"before", kFlagDrawBefore, 0}};
    for (auto& s : setup) {
        TestObj* o = new TestObj(&j, s.tag);
        o->SetFlags(s.flags, 0);
        o->SetPosition(s.x, 0, 0);
        world.AddObject(o, true);
    }
    j.lines.clear();
    world.DrawAll(nullptr);
    // hidden is missing because its area is culled. Overlay objects get a callback of their own,
    // which is why the last line does not end in draw.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"before.draw", "unculled.draw", "main.draw",
                                                 "after.draw", "overlay.overlay"}));
    // The value goes up by one for each DrawAll.
    EXPECT_EQ(world.FrameValue(), 1);
    world.DrawAll(nullptr);
    EXPECT_EQ(world.FrameValue(), 2);
}

// Records how many device commands had been issued when it was drawn.
class CommandCounter : public ZObjBase {
  public:
    // Keeps pointers without owning them, so the device and the log must outlive the world that
    // holds this object.
    CommandCounter(FakeVideoDevice* d, std::vector<std::string>* log_, const char* tag_, int32_t f)
        : device(d), log(log_), tag(tag_) {
        SetFlags(f, 0);
    }
    void Draw(ZView*) override { log->push_back(tag + std::to_string(device->commands.size())); }
    FakeVideoDevice* device;
    std::vector<std::string>* log;
    std::string tag;
};

TEST(WorldTest, TheMainPassEndsWithAFlushOfTheVideoDevice) {
    FakeVideoDevice device;
    ZRenderer scene;
    scene.video = &device;
    std::unique_ptr<ZView> view(scene.CreateView("ortho"));
    view->BeginFrame(0); // takes the scene's video device
    // Drops whatever BeginFrame issued, so the counts in the log start at 0.
    device.commands.clear();
    std::vector<std::string> log;
    ZWorld world;
    world.AddObject(new CommandCounter(&device, &log, "after", kFlagDrawAfter), true);
    world.AddObject(new CommandCounter(&device, &log, "main", kFlagDrawMain | kFlagDrawUnculled),
                    true);
    world.AddObject(new CommandCounter(&device, &log, "before", kFlagDrawBefore), true);
    world.DrawAll(view.get());
    // The digit is the number of commands issued before that draw. It rises from 0 to 1 between
    // main and after, which places the single command at the end of the main pass.
    EXPECT_EQ(log, (std::vector<std::string>{"before0", "main0", "after1"}));
    EXPECT_EQ(device.commands, std::vector<int32_t>{11});
}

TEST(WorldTest, AreaListsShareTheLowByte) {
    Journal j;
    ZWorld world;
    TestSpace* space = new TestSpace(&j);
    world.AddObject(space, true);
    TestObj* in3 = new TestObj(&j, "in3");
    TestObj* in259 = new TestObj(&j, "in259");
    in3->SetFlags(kFlagTraced, 0);
    in259->SetFlags(kFlagTraced, 0);
    in3->SetPosition(350, 0, 0);
    in259->SetPosition(25950, 0, 0);
    world.AddObject(in3, true);
    world.AddObject(in259, true);
    // 259 is 0x103, whose low byte is 3, so this object shares a list with area 3.
    EXPECT_EQ(in259->Area(), 259);
    EXPECT_TRUE(InList(world.AreaList(3), in3));
    EXPECT_TRUE(InList(world.AreaList(3), in259));

    in3->traceAnswer = 0.5f;
    in259->traceAnswer = 0.25f;
    // The movement from x = 310 to 318 stays inside area 3.
    float start[3] = {310, 0, 0}, move[3] = {8, 0, 0};
    j.lines.clear();
    float f = world.Trace(start, move, nullptr, nullptr, 1.0f, nullptr);
    // in259 is in the same list but must be skipped because its full area number differs; its
    // answer of 0.25 would have changed the result.
    EXPECT_FLOAT_EQ(f, 0.5f);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"in3.trace"}));
    // The mover is never asked about itself.
    j.lines.clear();
    // With its only candidate left out as the mover, the trace is unobstructed and returns 1.
    EXPECT_FLOAT_EQ(world.Trace(start, move, nullptr, nullptr, 1.0f, in3), 1.0f);
    EXPECT_TRUE(j.lines.empty());

    // 5 -> 261 shares the low byte: nothing moves.
    world.MoveArea(3, 259, in3);
    EXPECT_TRUE(InList(world.AreaList(3), in3));
}

TEST(WorldTest, TracersScaleTheMovementByTheFractionSoFar) {
    Journal j;
    ZWorld world;
    TestObj* t1 = new TestObj(&j, "t1");
    TestObj* t2 = new TestObj(&j, "t2");
    TestObj* t3 = new TestObj(&j, "t3");
    t1->traceAnswer = 0.5f;
    t2->traceAnswer = 0.0f;
    for (TestObj* t : {t1, t2, t3}) {
        t->SetFlags(0x4004, 0);
        world.AddObject(t, true);
    }
    float start[3] = {0, 0, 0}, move[3] = {10, 0, 0};
    EXPECT_EQ(world.Trace(start, move, nullptr, nullptr, 0.0f, nullptr), 0.0f);
    // t1 lets half of the movement through, so t2 is asked about 10 * 0.5 = 5 units instead of 10.
    EXPECT_FLOAT_EQ(t2->lastMove[0], 5.0f);
    // Nothing can shorten a movement of 0 further, so the remaining tracers are not asked.
    EXPECT_FALSE(j.Has("t3.trace")); // the fraction reached 0
}

TEST(WorldTest, LineTestFindsTheBlocker) {
    Journal j;
    ZWorld world;
    world.AddObject(new TestSpace(&j), true);
    TestObj* wall = new TestObj(&j, "wall");
    wall->SetFlags(kFlagSightBlocker, 0);
    // x = 120 is in area 1, as is the start of the line at 110. The other blocker stands in area 9
    // and is asked regardless of where it is.
    wall->SetPosition(120, 0, 0);
    wall->lineAnswer = 0.5f;
    TestObj* always = new TestObj(&j, "always");
    always->SetFlags(0x8800, 0);
    always->SetPosition(900, 0, 0);
    always->lineAnswer = 0.5f;
    world.AddObject(wall, true);
    world.AddObject(always, true);
    float from[3] = {110, 0, 0}, v[3] = {40, 0, 0};
    float fraction = 1.0f;
    // wall is asked first and halves the line from 40 to 20; always then halves that, so the
    // fraction is 0.5 * 0.5 = 0.25. The result is the last object that shortened the line.
    EXPECT_EQ(world.LineTest(from, v, &fraction, nullptr), always);
    EXPECT_FLOAT_EQ(fraction, 0.25f);
    EXPECT_FLOAT_EQ(always->lastMove[0], 20.0f);
    // From an area without blockers nobody is asked, not even the always-blockers.
    float elsewhere[3] = {550, 0, 0};
    j.lines.clear();
    // The fraction is both input and output, so it has to be reset before the next test.
    fraction = 1.0f;
    EXPECT_EQ(world.LineTest(elsewhere, v, &fraction, nullptr), nullptr);
    EXPECT_TRUE(j.lines.empty());
}

class LightObj : public ZObjBase {
  public:
    LightObj(ZLightRecord r) : record(r) { SetFlags(kFlagLight, 0); }
    // Hands out a pointer to its own record, which stays valid only as long as the object lives.
    ZLightRecord* LightAt(const float*) override { return &record; }
    ZLightRecord record;
};

class LightHost : public ZObjBase {
  public:
    LightHost() { SetFlags(kFlagDynamicLightHost, 0); }
    // Returning slot + 1 makes it visible how many hosts a call has passed through.
    int32_t AddLight(int32_t slot, const float*, int32_t, int32_t) override { return slot + 1; }
    void RemoveLight(int32_t slot) override { removed = slot; }
    int32_t removed = -1;
};

TEST(WorldTest, LightsAddUpWithClampingAndTheNearestPositionWins) {
    ZWorld world;
    // Without light objects there is no record to return, so callers must be ready for null.
    EXPECT_EQ(world.LightAt(nullptr), nullptr);
    world.AddObject(new LightObj({10, 0, 0, 0x00F01010, 0x00000080}), true);
    world.AddObject(new LightObj({1, 0, 0, 0x00201020, 0x00000090}), true);
    float p[3] = {0, 0, 0};
    ZLightRecord* r = world.LightAt(p);
    ASSERT_NE(r, nullptr);
    // Channels are added separately and clamped: F0 + 20 exceeds FF and becomes FF, 10 + 10 gives
    // 20, and 10 + 20 gives 30. In litColour, 80 + 90 is clamped to FF without carrying into the
    // next channel.
    EXPECT_EQ(r->shadowColour, 0x00FF2030u);
    EXPECT_EQ(r->litColour, 0x000000FFu);
    // Colours are summed over both lights, but the position is that of the light at distance 1,
    // not the one at 10.
    EXPECT_EQ(r->x, 1.0f);

    LightHost* h1 = new LightHost;
    LightHost* h2 = new LightHost;
    world.AddObject(h1, true);
    world.AddObject(h2, true);
    // Each host receives the previous host's result: 0 becomes 1, then 2.
    EXPECT_EQ(world.AddLight(0, p, 1, 2), 2);
    world.RemoveLight(3);
    // Removal goes to every host with the same slot number, unlike AddLight, where the number
    // changes on the way.
    EXPECT_EQ(h1->removed, 3);
    EXPECT_EQ(h2->removed, 3);
}

TEST(WorldTest, QueriesWithoutProviders) {
    ZWorld world;
    float p[3] = {1, 2, 3};
    float out[3] = {9, 9, 9};
    EXPECT_EQ(world.AreaMaterial(0), 1);
    EXPECT_EQ(world.AreaAt(p), -1);
    EXPECT_FALSE(world.IsAreaVisible(0));
    EXPECT_EQ(world.PointQuery(p, p), nullptr);
    // The output is overwritten with zero even when nobody answers, so the earlier 9 does not
    // survive.
    EXPECT_EQ(world.PointVector(out, p, 0), out);
    EXPECT_EQ(out[0], 0.0f);
    // The second argument is the fallback and comes back unchanged.
    EXPECT_EQ(world.AreaState(5, 17), 17);
    EXPECT_EQ(world.AreasNear(0), nullptr);
}

class Proto : public ZObjBase {
  public:
    Proto(std::vector<std::string>* log_, const char* tag_) : log(log_), tag(tag_) {}
    // Logs its destruction, so the log shows the order in which the world releases its prototypes.
    ~Proto() override { log->push_back(tag); }
    std::vector<std::string>* log;
    const char* tag;
};

TEST(WorldTest, PrototypesAreDestroyedFirstThenFromTheLastBackwards) {
    std::vector<std::string> log;
    ZWorld world;
    for (const char* t : {"A", "B", "C", "D"})
        world.RegisterClass(new Proto(&log, t), t);
    EXPECT_NE(world.FindClass("C"), nullptr);
    world.DestroyPrototypes();
    // A goes first, then the rest from the end: D, C, B.
    EXPECT_EQ(log, (std::vector<std::string>{"A", "D", "C", "B"}));
    EXPECT_EQ(world.FindClass("C"), nullptr);
    // Creating from a class that is no longer registered returns null, so callers have to check
    // the result.
    EXPECT_EQ(world.CreateByClass("C", ""), nullptr);
}

TEST(WorldTest, DestroyingTheWorldDestroysEverything) {
    Journal j;
    {
        // The inner scope ends the world before the journal is read. It leaves behind an attached
        // object, a pending one, one awaiting deletion and a prototype.
        ZWorld world;
        TestObj* live = new TestObj(&j, "live");
        world.AddObject(live, true);
        world.NameObject(live, "x");
        world.AddObject(new TestObj(&j, "pending"), false);
        TestObj* dying = new TestObj(&j, "dying");
        world.AddObject(dying, true);
        // dying is attached and also waiting for deletion, so the world's cleanup must not destroy
        // it once for each.
        world.DeleteObject(dying, false);
        world.RegisterClass(new TestObj(&j, "proto"), "TestObj");
    }
    for (const char* t :
         {"live.destroyed", "pending.destroyed", "dying.destroyed", "proto.destroyed"})
        EXPECT_EQ(j.Count(t), 1) << t;
}

} // namespace
