// Messages reach objects from scripts, saved games and other objects with any verb and any
// argument text: whatever arrives, in whatever order, with frames run and objects deleted in
// between, no object of the game's classes may crash or hang.
//
// The input is a list of steps. Each step's first byte chooses: send a message (to one of the
// objects, by name or to a deleted one), run a world frame, draw, delete an object or make a new
// one of some class. A message's verb is one of the verb table's (or a text of the input), its
// argument text the bytes that follow, up to a length the input gives.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/ZGameClasses.h"
#include "app/ZGameState.h"
#include "foundation/ZTables.h"
#include "world/ZGlobals.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace {

constexpr size_t kMaxSteps = 400;
constexpr size_t kMaxObjects = 64;

// The names the objects of the game address each other by, and a few of the argument texts
// they are made with.
struct Made {
    const char* className;
    const char* name;
    const char* args;
};
const Made kStart[] = {
    {"ZScriptParser", "ScriptParser", ""},
    {"ZObjSchool", "배경", ""},
    {"ZObjSoundManager", "사운드", ""},
    {"ZObjPlayer", "유저", "*clickScript click"},
    {"ZObjCamera", "카메라", ""},
    {"ZObjStaticBody", "문",
     "*pet data/model/door.pet *pos 1 2 3 *rot 0 90 0 *value0 a STRING b *value1 n INT 4"},
    {"ZObjStaticBody", "열쇠", "*pet data/model/key.pet *gravity *scale 2"},
    {"ZObjWallClock", "시계", "*type 0"},
    {"ZObjEventArea", "구역", "*min -10 -10 -10 *max 10 10 10"},
    {"ZObjScriptTimer", "타이머", ""},
    {"ZTune", "음악", ""},
    {"ZObjCaption", "자막", ""},
    {"ZObjConsole", "콘솔", ""},
    {"ZObjChatBox", "채팅", ""},
};

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool More() const { return at < size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    std::string Text(size_t length) {
        std::string t;
        while (t.size() < length && at < size) {
            const char c = static_cast<char>(data[at++]);
            if (c == 0)
                break;
            t.push_back(c);
        }
        return t;
    }

  private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

ZObjBase* MakeObject(ZWorld& world, const char* className, const char* name, const char* args) {
    ZObjBase* o = world.CreateByClass(className, args);
    if (!o)
        return nullptr;
    if (!world.AddObject(o, true))
        return nullptr;
    if (name && world.FindById(o->ObjectId()) == o)
        world.NameObject(o, name);
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        ZBuildSharedTables();
        AcquireGlobals();
        return true;
    }();
    (void)ready;
    Input in(data, size);
    {
        ZWorld world;
        world.SetDelayLimit(0);
        ZTheGame().world = &world;
        for (const ZGameClass& c : kGameClasses)
            if (c.makePrototype)
                world.RegisterClass(c.makePrototype(), c.name);
        // The objects by id: a deleted one is not found again, and its messages go nowhere.
        std::vector<uint32_t> ids;
        for (const Made& m : kStart)
            if (ZObjBase* o = MakeObject(world, m.className, m.name, m.args))
                ids.push_back(o->ObjectId());
        for (size_t step = 0; step < kMaxSteps && in.More(); ++step) {
            const uint8_t op = in.Byte();
            switch (op % 8) {
                case 5:
                    world.Frame(static_cast<float>(in.Byte()) / 600.0f, 0);
                    break;
                case 6:
                    world.DrawAll(nullptr);
                    break;
                case 7: {
                    const uint8_t which = in.Byte();
                    if (which & 0x80) {
                        if (!ids.empty())
                            if (ZObjBase* o = world.FindById(ids[which % ids.size()]))
                                world.DeleteObject(o, (which & 0x40) != 0);
                    } else if (ids.size() < kMaxObjects) {
                        const ZGameClass& c = kGameClasses[which % kGameClassCount];
                        const std::string args = in.Text(in.Byte());
                        if (ZObjBase* o = MakeObject(world, c.name, nullptr, args.c_str()))
                            ids.push_back(o->ObjectId());
                    }
                    break;
                }
                default: {
                    if (ids.empty())
                        break;
                    const uint8_t target = in.Byte();
                    const uint8_t verbByte = in.Byte();
                    std::string verb;
                    if (verbByte < 250)
                        verb = kVerbEntries[verbByte % kVerbCount].verb;
                    else
                        verb = in.Text(in.Byte() % 24);
                    const std::string args = in.Text(in.Byte());
                    if (target & 0x80) {
                        // By name, as scripts and other objects send them.
                        world.SendMessage(kStart[target % std::size(kStart)].name, verb.c_str(),
                                          args.c_str());
                    } else if (ZObjBase* o = world.FindById(ids[target % ids.size()])) {
                        o->Message(verb.c_str(), args.c_str());
                    }
                    break;
                }
            }
        }
        world.Frame(1.0f / 60.0f, 0);
        // The objects go before the world, as the game scene lets them.
        std::vector<ZObjBase*> live;
        for (void* v = world.Objects().First(); v; v = world.Objects().Next())
            live.push_back(static_cast<ZObjBase*>(v));
        for (ZObjBase* o : live)
            world.DeleteObject(o, true);
        ZTheGame().world = nullptr;
        ZTheGame().scriptParser = nullptr;
    }
    return 0;
}
