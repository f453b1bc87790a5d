// Command texts and argument texts come from saved games and scripts: whatever their bytes, they
// must neither crash nor hang the world.
#include <cstdint>
#include <cstring>
#include <string>

#include "world/ZCommands.h"
#include "world/ZObjBase.h"
#include "world/ZScriptValue.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace {

int gDepth = 0;

// A level stand-in so that positions fall into areas.
class FuzzSpace : public ZObjBase {
  public:
    FuzzSpace() { SetFlags(kFlagSpace, 0); }
    int32_t AreaAt(const float* p) override {
        if (!(p[0] >= 0.0f && p[0] < 1.0e6f))
            return -1;
        return static_cast<int32_t>(p[0] / 64.0f);
    }
    bool IsAreaVisible(int32_t a) override { return (a & 1) == 0; }
    const int32_t* AreasNear(int32_t a) override {
        near[0] = a;
        near[1] = a + 1;
        near[2] = -1;
        return near;
    }
    int32_t near[3];
};

// An object class configured by argument texts, acting on its messages.
class FuzzObj : public ZObjBase {
  public:
    ZObjBase* Create(const char* args) override {
        FuzzObj* o = new FuzzObj;
        float p[3] = {0, 0, 0};
        int32_t f = 0;
        char name[12];
        if (GetArg(args, "*pos", "%f %f %f", &p[0], &p[1], &p[2]))
            o->SetPosition(p);
        if (GetArg(args, "*flags", "%d", &f))
            o->SetFlags(f & 0xFFFFF, 0);
        GetArg(args, "*name", "%s %d %s", name, &f, o->word);
        return o;
    }
    int32_t Message(const char* verb, const char* args) override {
        char w[16];
        const char* rest = NextWord(args, w);
        ZScriptValue v;
        v.SetString(rest);
        SetVariable(w, v);
        switch (VerbCode(verb)) {
            case 1: // turn
                World()->DeleteObject(this, true);
                return 0;
            case 2: // echo: the argument text is itself a command text
                if (gDepth < 4) {
                    ++gDepth;
                    RunCommands(World(), args);
                    --gDepth;
                }
                return 0;
            case 50: { // position
                float p[3] = {0, 0, 0};
                GetArg(args, "", "%f %f %f", &p[0], &p[1], &p[2]);
                SetPosition(p);
                return 0;
            }
            case 10:
                SetFlags(0x002, 1);
                return 0;
            case 11:
                SetFlags(0x4004, 2);
                return 0;
            default:
                World()->DeleteObject(this, false);
                return 0;
        }
    }
    void Update(float) override {
        float s[3] = {position[0], 0, 0}, m[3] = {10, 0, 0};
        World()->Trace(s, m, nullptr, nullptr, 1.0f, this);
    }
    char word[6] = {};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZFillVerbTable();
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str(); // up to the first NUL, then exactly terminated

    {
        ZWorld world;
        world.SetDelayLimit(0);
        world.RegisterClass(new FuzzObj, "ZObjFlash");
        world.RegisterClass(new FuzzObj, "유저");
        world.AddObject(new FuzzSpace, true);
        RunCommands(&world, text.c_str());
        world.Frame(0.016f, 0);
        RunCommands(&world, text.c_str());
        world.DrawAll(nullptr);
        world.Frame(0.016f, 0);
    }

    // The text as an argument text and as words.
    char small[5];
    int32_t n;
    float f;
    GetArg(text.c_str(), "*", "%s %d %f %s %x %", small, &n, &f, small);
    const char* p = text.c_str();
    for (int i = 0; i < 64 && *p; ++i) {
        char word[7];
        p = NextWord(p, word);
    }
    FormatText("%s", text.c_str());
    return 0;
}
