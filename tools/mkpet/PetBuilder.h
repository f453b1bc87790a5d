#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/ZPetWriter.h"
#include "render/ZBitmap.h"
#include "tools/mkpet/PetDescription.h"

namespace mkpet {

struct PaintedTexture {
    std::string file; // written beside the model
    std::unique_ptr<ZBitmap> image;
};

struct BuiltModel {
    ZPetData pet;
    std::vector<PaintedTexture> images;
};

// Builds the model a description describes (the sections of README.md). Names and texts are
// turned from UTF-8 into CP949. False, with "FILE:LINE: reason".
bool BuildModel(const std::vector<Section>& sections, BuiltModel& out, std::string& error);

} // namespace mkpet
