#pragma once

#include <cstdint>

// A pose: per bone a rotation and a translation, either of which may be missing. Entries are
// kept by bone index and found by name, so that a pose of one model poses its instances, and a
// pose of another skeleton still finds its bones by name.
struct ZPoseEntry {
    const char* name = nullptr; // borrowed from the model that made the pose
    float q[4];
    float t[3];
    uint8_t channels = 0; // 1 rotation, 2 translation; 0 = no entry
};

struct ZPose {
    static constexpr uint8_t Rotation = 1, Translation = 2;
    static constexpr int32_t Capacity = 256;
    ZPoseEntry entries[Capacity];
    int32_t used = 0; // slots below this may hold entries

    void Clear();
    // The entry for a bone: its own slot when the name matches there, else a search by name.
    const ZPoseEntry* Find(int32_t index, const char* name) const;
    ZPoseEntry* Slot(int32_t index, const char* name);
};

// Pose tables come from fixed rings (8 evaluated, 4 blended) and are valid until their ring
// comes round again: use a pose within the frame that made it.
ZPose* ZTakeEvaluatedPose();
ZPose* ZTakeBlendedPose();

// The rotation blend shared by key evaluation and pose blending.
void ZBlendRotation(const float* q0, const float* q1, float f, float* out);
