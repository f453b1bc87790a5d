// mkpet: builds a ".pet" model and its painted textures from a text description.
//   mkpet DESCRIPTION.txt OUT.pet
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/ZTables.h"
#include "model/ZModel.h"
#include "tools/mkpet/PetBuilder.h"
#include "tools/mkpet/PetDescription.h"
#include "tools/pettool/ModelBmp.h"

int main(int argc, char** argv) {
    // The "C" locale fixes '.' as the decimal point for C library number conversions, whatever the
    // user's environment.
    std::setlocale(LC_ALL, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkpet DESCRIPTION.txt OUT.pet\n");
        return 2;
    }
    ZBuildSharedTables();
    std::vector<mkpet::Section> sections;
    std::string error;
    mkpet::BuiltModel built;
    // The || chain builds only from a completely parsed section list; both steps leave their
    // message in the same error string.
    if (!mkpet::ReadDescription(argv[1], sections, error) ||
        !mkpet::BuildModel(sections, built, error)) {
        std::fprintf(stderr, "mkpet: %s\n", error.c_str());
        return 1;
    }
    const std::string bytes = ZWritePet(built.pet);
    // Read back before writing: what the format cannot hold is refused, and no file is left.
    const std::string out = argv[2];
    {
        ZModel check;
        if (check.LoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            out.c_str()) != 0) {
            std::fprintf(stderr, "mkpet: %s: the model does not read back: %s\n", argv[1],
                         check.LoadError().c_str());
            return 1;
        }
    }
    // The slash is kept, so "out/cat.pet" gives "out/", and a bare "cat.pet" gives an empty
    // prefix, meaning the current folder.
    const size_t slash = out.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : out.substr(0, slash + 1);
    // Textures go out before the model, so a texture that cannot be written ends the run with no
    // new model file; textures written earlier stay on disk.
    for (const mkpet::PaintedTexture& t : built.images)
        if (!ZWriteModelBmp(folder + t.file, *t.image)) {
            std::fprintf(stderr, "mkpet: cannot write %s%s\n", folder.c_str(), t.file.c_str());
            return 1;
        }
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // A failed open also shows up here, because writing to an unopened stream leaves it in a
    // failed state. The partial file is removed so that a later step cannot take it for a finished
    // model.
    if (!file) {
        std::fprintf(stderr, "mkpet: cannot write %s\n", out.c_str());
        std::remove(out.c_str());
        return 1;
    }
    std::printf("mkpet: %s: %zu bones, %zu vertices, %zu triangles, %zu textures, %zu motions, "
                "%zu events, %zu nodes\n",
                out.c_str(), built.pet.bones.size(), built.pet.vertices.size(),
                built.pet.triangles.size(), built.pet.textures.size(), built.pet.motions.size(),
                built.pet.events.size(), built.pet.nodes.size());
    return 0;
}
