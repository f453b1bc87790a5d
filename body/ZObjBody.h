#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "body/ZBlobShadow.h"
#include "body/ZBodyFlare.h"
#include "body/ZBreathPuffs.h"
#include "body/ZMotionControl.h"
#include "world/ZObjBase.h"

class ZBillboard;
class ZModel;
class ZScriptParser;

// Base of every object with a character model: the model and its motion, a physical position
// moved by collide-and-slide against the world with a step-up and gravity, collision spheres and
// boxes from the model, script regions that can be pointed at and clicked, motion events
// (sounds, faces, bone visibility, footsteps) and attachment to another body's head or hand.
// Objects it refers to across frames are kept by world id and found again at each use.
class ZObjBody : public ZObjBase {
  public:
    static constexpr int32_t kMaxSpheres = 10;
    static constexpr int32_t kMaxBoundBoxes = 10;
    static constexpr int32_t kMaxAttackBoxes = 9;
    static constexpr int32_t kNameBytes = 64;
    // A model's file name may be a whole path (the tools and tests name files anywhere).
    static constexpr int32_t kPathBytes = 260;
    static constexpr float kGravity = 313.6f;
    static constexpr float kStepHeight = 9.6f;
    static constexpr float kSkin = 0.032f;
    static constexpr float kUnitsPerDegree = 364.0889f;
    static constexpr int32_t kSlideDepth = 5;

    enum Dirty : uint8_t {
        kDirtyMove = 0x01,
        kDirtyYaw = 0x02,
        kDirtyMotion = 0x04,
        kDirtyLight = 0x08,
        kDirtyBounds = 0x10,
        kDirtyRegions = 0x20,
        kDirtySpheres = 0x40,
    };

    struct Sphere {
        float offset[3];
        float rotated[3];
        float radius;
    };
    // A box of a model node, as the node stands now: its frame and its box in the node's space.
    struct NodeBox {
        char node[kNameBytes];
        char stem[kNameBytes]; // script regions only; empty for none
        float frame[12];
        float box[6];
    };

    ZObjBody();
    ~ZObjBody() override;

    // Object slots.
    void OnAttach() override;
    int32_t Message(const char* verb, const char* args) override;
    float* GetTransform(int32_t kind) override;
    void Update(float dt) override;
    void Draw(ZView* view) override;
    float Trace(const float* start, const float* move, ZHitPlane* plane, ZObjBase** hitObject,
                float radius) override;
    float LineTest(const float* from, const float* vector) override;

    // Slots 23-31.
    virtual void PlayMotion(const char* word, int32_t loop);
    virtual float* GetForwardAxis(float* out);
    virtual void PreUpdate(float dt) {}
    virtual void AddMove(const float* displacement);
    virtual void AdvanceMotion(float dt);
    virtual void ApplyGravity(float dt);
    virtual void DrawModel(ZView* view);
    virtual void PlayFootstep(const char* shoe, int32_t running, int32_t left, int32_t positional);
    virtual void AfterUpdate(float dt) {}

    // Set-up and state.
    bool LoadModel(const char* file);
    // Reads the body arguments of an argument text: "*pet", "*pos", "*rot", "*scale", "*at",
    // "*value%d", "*script", "*openscript" and "*gravity". pos and rot receive the creation
    // place and rotation (degrees). The "*script" function is not called.
    // The model, place, turn and scale of an argument text ("*pet", "*pos", "*rot", "*scale");
    // the orientation is set, the place is returned in pos for the caller to stand the body at.
    void ReadPlacement(const char* args, float* pos, float* rot);
    void ReadBodyArguments(const char* args, float* pos, float* rot);
    ZModel* Model() const { return model; }
    void SetBodyPosition(const float* p);
    const float* PhysicalPosition() const { return physical; }
    const float* DisplayedPosition() const { return displayed; }
    const float* Orientation() const { return orientation; }
    void SetOrientation(const float* rows9);
    void AddYaw(float units);
    void SetGravity(bool on);
    bool Gravity() const { return gravity; }
    bool InAir() const { return inAir; }
    float FallSpeed() const { return fallSpeed; }
    void Show(bool on);

    // Collision spheres: at most ten. Adding returns the index or -1 when full; removing
    // renumbers the ones after it.
    int32_t AddSphere(const float* offset, float radius);
    bool RemoveSphere(int32_t index);
    int32_t SphereCount() const { return static_cast<int32_t>(spheres.size()); }
    const Sphere& SphereAt(int32_t i) const { return spheres[static_cast<size_t>(i)]; }
    Sphere& SphereAt(int32_t i) { return spheres[static_cast<size_t>(i)]; }
    void NormaliseSpheres();
    // Other objects' sweeps test this body's own box instead of its bound boxes.
    void UseBoxForSweeps(bool on) { useBox = on; }

    bool AddBoundBox(const char* node);
    bool AddScriptRegion(const char* node, const char* stem);
    int32_t BoundBoxCount() const { return static_cast<int32_t>(bounds.size()); }
    const NodeBox* RegionAt(const float* point);

    // Attachment to another body's attach point (2 head, 3 hand, 4 arm).
    void AttachTo(uint32_t parentId, int32_t point);
    void Detach();
    ZObjBase* Parent() const;
    int32_t AttachPoint() const { return attachPoint; }

    // The slide move: the displacement actually made from start.
    void SlideMove(const float* start, const float* move, int32_t depth, float* made);
    // The world trace of every sphere placed at position along move; the fraction is the product.
    float TraceSpheres(const float* position, const float* move, ZHitPlane* plane, ZObjBase** hit);
    // One sphere's sweep, stopping a skin short of what it meets.
    float SweepSphere(const Sphere& s, const float* position, const float* move, ZHitPlane* plane,
                      ZObjBase** hit);

    // Light flares on the model's nodes (switched by "TurnGlow"), the blob shadow and the breath.
    int32_t FlareCount() const { return static_cast<int32_t>(flares.size()); }
    const ZBodyFlare& FlareAt(int32_t i) const { return flares[static_cast<size_t>(i)]; }
    void TurnFlare(int32_t index, bool on);
    // type 1 round, 2 rectangular, anything else none; box in the body's own space.
    void SetShadow(int32_t type, const float* box);
    const ZBlobShadow* Shadow() const { return shadow.get(); }
    // A breath puff from the mouth (the head frame's origin) along the head's forward axis.
    void Breathe();
    const ZBreathPuffs* Breath() const { return breath.get(); }
    // Reads count finite numbers from a message's text; after, when given, gets the rest.
    static bool ReadFloats(const char* text, float* out, int count, const char** after = nullptr);

    // The body's own clock: seconds of updates since it was made.
    float Clock() const { return clock; }
    ZMotionControl& Motion() { return motion; }
    const char* MotionName() const { return motion.Name(); }
    bool stairSmoothing = false;
    bool stepUp = false;
    bool frozen = false;
    bool autoSleep = false;
    float motionSpeed = 1.0f;

  protected:
    // Runs stem.suffix (or name when suffix is null) in the script interpreter with this body as
    // the current object; the function's text result goes to result when given.
    bool RunScript(const char* function, char* result = nullptr, size_t capacity = 0);
    ZScriptParser* Parser() const;
    void SendSound(const char* verb, const char* args);
    void ProcessEvents(float from, float to);
    void RefreshNodeBoxes(std::vector<NodeBox>& list);
    void RotateSpheres();
    void SetUpEffects();
    void DrawEffects(ZView* view);
    // Files the body again in the area list of where it stands (after its flags changed).
    void Refile();
    // The point whose cell the body is filed in: its physical position raised by the model's
    // centre offset.
    void CellPoint(float* out) const;
    void FileAtCentre();
    void Pose(bool evaluate);

    ZModel* model = nullptr;
    bool ownModel = false; // loaded without a render scene
    char modelFile[kPathBytes] = {};
    float centre[3] = {0, 0, 0};
    float boundRadius = 0.0f;
    float boundCentre[3] = {0, 0, 0};
    float physical[3] = {0, 0, 0};
    float displayed[3] = {0, 0, 0};
    float orientation[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    float scale = 1.0f;
    float lastCell[3] = {1e30f, 1e30f, 1e30f};
    float frame[12] = {};

    ZMotionControl motion;
    float lastEventTime = 0.0f;

    bool gravity = false;
    float fallSpeed = 0.0f;
    bool inAir = false;
    float pendingMove[3] = {0, 0, 0};
    float pendingYaw = 0.0f;
    uint8_t dirty = 0;

    std::vector<Sphere> spheres;
    bool useBox = false;
    float localBox[6] = {0, 0, 0, 0, 0, 0};
    std::vector<NodeBox> bounds;
    std::vector<NodeBox> regions;
    int32_t pointedRegion = -1;
    char pointedItem[32] = {};
    char pickText[32] = {};

    struct AttackBox {
        char bone[32];
        float previous[3], current[3];
        int32_t frames;
    };
    std::vector<AttackBox> attackBoxes;
    bool attacking = false;

    float alpha = 1.0f;
    float fadeDirection = 0.0f;
    float fadeEnd = 0.0f;
    struct MeshFade {
        char mesh[32];
        float duration, end, from, to;
    };
    std::vector<MeshFade> fades;

    uint32_t parentId = 0;
    int32_t attachPoint = 0;
    float attachOffset[3] = {0, 0, 0};
    bool wasTraced = false;

    char script[kNameBytes] = {};
    char openScript[kNameBytes] = {};
    float clock = 0.0f;

    std::vector<ZBodyFlare> flares;
    ZBillboard* flareSprite = nullptr;
    std::unique_ptr<ZBlobShadow> shadow;
    std::unique_ptr<ZBreathPuffs> breath;
    float lastEffectsClock = 0.0f;
};

// The floor word of a level material (material modulo 7).
const char* ZFloorWord(int32_t material);
