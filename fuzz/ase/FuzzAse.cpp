// The ASCII scene export reader, then posing and bounds of whatever it accepts.
#include <cstddef>
#include <cstdint>

#include "model/ZModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZModel model;
    if (model.LoadImportedBytes(reinterpret_cast<const char*>(data), size, "fuzz/model.ase") != 0)
        return 0;
    model.SetTransform(model.EvaluatePose(model.GetLength() * 0.5f), nullptr);
    model.UpdateFrames(nullptr);
    float box[6];
    model.GetBounds(box);
    return 0;
}
