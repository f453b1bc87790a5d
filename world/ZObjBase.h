#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/ZFileScan.h"
#include "foundation/ZList.h"
#include "world/ZSaveText.h"

class ZScriptValue;
class ZView;
class ZWorld;

// Role flags of an object. They also file the object in the world's lists.
enum ZObjFlag : int32_t {
    kFlagDrawMain = 0x001,           // drawn in the main pass when visible; filed by area
    kFlagUpdate = 0x002,             // Update every frame
    kFlagTraced = 0x004,             // hit by traces through its area; filed by area
    kFlagOverlay = 0x008,            // DrawOverlay after all passes
    kFlagDrawBefore = 0x100,         // drawn before the main pass, always
    kFlagDrawAfter = 0x200,          // drawn after the main pass, always
    kFlagSpace = 0x400,              // answers area queries (the level)
    kFlagSightBlocker = 0x800,       // blocks lines of sight in its area; filed by area
    kFlagLight = 0x1000,             // answers LightAt
    kFlagPointProvider = 0x2000,     // answers PointQuery
    kFlagAlwaysTraced = 0x4000,      // with 0x004: asked by every trace
    kFlagAlwaysBlocks = 0x8000,      // with 0x800: asked by every line test
    kFlagDynamicLightHost = 0x10000, // answers AddLight and RemoveLight
    kFlagUpdateWhenVisible = 0x20000,
    kFlagUpdateWhenPaused = 0x40000,
    kFlagDrawUnculled = 0x80000, // drawn in the main pass without the visibility test
};

// Flags that file an object in the world's area lists.
constexpr int32_t kAreaFiledFlags = kFlagDrawMain | kFlagTraced | kFlagSightBlocker;

// The plane a trace stopped at: unit normal and distance from the origin.
struct ZHitPlane {
    float normal[3];
    float distance;
};

// A light answer: position, then the shadow-side and the lit-side colours (8-bit channels in bits
// 0-7, 8-15 and 16-23).
struct ZLightRecord {
    float x, y, z;
    uint32_t shadowColour;
    uint32_t litColour;
};

// Base of every game object, of the world and of the script interpreter. The 23 virtual slots
// keep a fixed order (0 destructor ... 22 AreaState); classes add further slots after them.
class ZObjBase {
  public:
    ZObjBase();
    ZObjBase(const ZObjBase&) = delete;
    ZObjBase& operator=(const ZObjBase&) = delete;

    // Slot 0.
    virtual ~ZObjBase();
    // 1: called once right after the world attached the object.
    virtual void OnAttach() {}
    // 2: a prototype returns a new object of its class configured from the argument text.
    virtual ZObjBase* Create(const char* args) { return nullptr; }
    // 3: appends the command text that recreates the object, each command ending with a line
    // feed; name is the object's own name or null.
    virtual void Save(ZSaveText& out, const char* name) {}
    // 4: a verb and its argument text; most handlers return 0.
    virtual int32_t Message(const char* verb, const char* args) { return 0; }
    // 5: a 3 x 4 frame (12 floats, rows then translation) for an attach point, or null.
    virtual float* GetTransform(int32_t kind) { return nullptr; }
    // 6
    virtual void Update(float dt) {}
    // 7, 8
    virtual void Draw(ZView* view) {}
    virtual void DrawOverlay(ZView* view) {}
    // 9 to 22: spatial queries. The world forwards them to its role lists; the level and the
    // bodies give them their geometric meaning.
    virtual bool IsAreaVisible(int32_t area) { return false; }
    virtual bool IsPointVisible(const float* point) { return false; }
    // 11: sweeps a sphere of the given radius; on a hit the provider may fill plane and
    // *hitObject. The caller's *hitObject identifies the mover when the world forwards.
    virtual float Trace(const float* start, const float* move, ZHitPlane* plane,
                        ZObjBase** hitObject, float radius) {
        return 1.0f;
    }
    // 12
    virtual float LineTest(const float* from, const float* vector) { return 1.0f; }
    // 13: a point answer for two points (the level's path query), or null.
    virtual float* PointQuery(const float* a, const float* b) { return nullptr; }
    // 14: areas to examine around an area, ending with a negative value, or null.
    virtual const int32_t* AreasNear(int32_t area) { return nullptr; }
    // 15, 16
    virtual int32_t AreaMaterial(int32_t area) { return 0; }
    virtual int32_t AreaAt(const float* point) { return -1; }
    // 17
    virtual ZLightRecord* LightAt(const float* point) { return nullptr; }
    // 18: add or move a dynamic light (slot 0 asks for a free slot); returns the slot.
    virtual int32_t AddLight(int32_t slot, const float* position, int32_t value, int32_t value2) {
        return 0;
    }
    // 19
    virtual void RemoveLight(int32_t slot) {}
    // 20: writes a vector for a point into out and returns out.
    virtual float* PointVector(float* out, const float* point, int32_t option);
    // 21: threads a per-frame value through the spaces at the start of each draw.
    virtual int32_t PrepareFrame(int32_t value) { return value; }
    // 22: the state of an area; the world passes the value the caller saw last.
    virtual int32_t AreaState(int32_t area, int32_t current) { return 0; }

    // Flags: operation 0 set, 1 OR, 2 XOR, 3 AND; any other operation gives 0.
    void SetFlags(int32_t value, int32_t operation);
    int32_t Flags() const { return flags; }
    void SetPosition(const float* point);
    void SetPosition(float px, float py, float pz);
    const float* Position() const { return position; }
    bool IsVisible(bool force);
    bool AreaStateChanged(bool force);
    int32_t Material();
    int32_t Area() const { return area; }
    ZWorld* World() const { return world; }
    // The id the world issued when the object was added (0 before). Message texts that name an
    // object by number use this id; the world finds the object again with FindById.
    uint32_t ObjectId() const { return objectId; }
    // The world was asked to delete the object at the end of this frame.
    bool DeleteRequested() const { return deleteRequested; }

    ZScriptValue* GetVariable(const char* name);
    void SetVariable(const char* name, const ZScriptValue& value);
    // Every named variable (ZScriptValue values), in the order they were made.
    ZHashMap& Variables() { return variables; }

    // Fields in their fixed order.
  protected:
    ZHashMap variables{32, 64};
    int32_t area = -1;
    int32_t areaState = -1;
    int32_t flags = 0;
    int32_t material = 0;
    uint8_t positionChanged = 0;
    float position[3] = {0.0f, 0.0f, 0.0f};
    ZWorld* world = nullptr;

  private:
    friend class ZWorld;
    // World bookkeeping: which role lists hold the object (bit i = pair i), which area list holds
    // it (-1 none), where it is in its life, and whether its deletion was asked for already.
    enum Stage : uint8_t { Loose, Pending, Attached };
    uint32_t objectId = 0;
    uint32_t roleLists = 0;
    int32_t filedList = -1;
    Stage stage = Loose;
    bool deleteRequested = false;
};

// Reads the values that follow key in an argument text (see ZObjBase). Each "%d", "%f" or "%s"
// of format stores into the next destination; a text destination takes its capacity and is cut
// on a character boundary; a destination of the wrong kind is not written. Returns whether the
// key was found; missing values are stored as 0, 0.0 or "".
bool GetArgV(const char* text, const char* key, const char* format, const ZScanDest* destinations,
             int count);

template <typename... Dests>
bool GetArg(const char* text, const char* key, const char* format, Dests&&... dests) {
    if constexpr (sizeof...(Dests) == 0) {
        return GetArgV(text, key, format, nullptr, 0);
    } else {
        const ZScanDest list[] = {ZScanDest(dests)...};
        return GetArgV(text, key, format, list, static_cast<int>(sizeof...(Dests)));
    }
}

// Copies the next word of text into word (capacity bytes): bytes 1 to 32 separate words, a
// double-quoted word may hold blanks (its quotes are dropped). Returns the position of the word
// after it; never moves past the terminating NUL.
const char* NextWord(const char* text, char* word, size_t capacity);
template <size_t N> const char* NextWord(const char* text, char (&word)[N]) {
    return NextWord(text, word, N);
}

// Formats into one shared 128-byte buffer and returns it; valid until the next call.
const char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "머리" (head) 2, "손" (hand) 3, "팔" (arm) 4, anything else 0.
int32_t BodyPartCode(const char* word);
