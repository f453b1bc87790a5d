// The ".pet" reader, then posing and bounds of whatever it accepts.
#include <cstddef>
#include <cstdint>

#include "foundation/ZTables.h"
#include "model/ZModel.h"

// Shared tables are built before loading, and any nonzero load result ends the run, so the
// half-length pose, frame update, bounds and motions only touch an accepted model.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZBuildSharedTables();
    ZModel model;
    if (model.LoadBytes(data, size, "fuzz/model.pet") != 0)
        return 0;
    model.SetTransform(model.EvaluatePose(model.GetLength() * 0.5f), nullptr);
    model.UpdateFrames(nullptr);
    float box[6];
    model.GetBounds(box);
    for (const auto& m : model.Timeline().motions)
        model.EvaluateMotion(m->name, 0.75f);
    return 0;
}
