// pettool: what a model holds, and its bones' frames at a time of a motion.
//   pettool info MODEL
//   pettool pose MODEL MOTION TIME
//   pettool import IN OUT.pet [--motions TABLE.txt]
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/ZTables.h"
#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "render/ZRenderer.h"
#include "tools/pettool/PetImport.h"

namespace {

// Returns 2, so that callers can tell a wrong command line from a failed command, which returns 1.
int Usage() {
    std::fprintf(stderr, "usage: pettool info MODEL\n"
                         "       pettool pose MODEL MOTION TIME\n"
                         "       pettool import IN OUT.pet [--motions TABLE.txt]\n");
    return 2;
}

// Looks at the text from the last dot, in either case; a path without a dot is not a pet file.
bool IsPet(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && ZEqualsNoCase(dot, ".pet");
}

// Loads the model or prints the reason and returns null. The model is given a pointer to scene, so
// callers declare the scene first and it is destroyed last.
std::unique_ptr<ZModel> Open(ZRenderer& scene, const char* path) {
    auto model = std::make_unique<ZModel>(&scene);
    const int32_t r = IsPet(path) ? model->Load(path) : model->LoadImported(path);
    if (r != 0) {
        std::fprintf(stderr, "pettool: %s: %s\n", path,
                     model->LoadError().empty() ? "cannot load" : model->LoadError().c_str());
        return nullptr;
    }
    return model;
}

// Prints the totals first, then one line for each item, led by a word for its kind.
int Info(const char* path) {
    ZRenderer scene;
    auto m = Open(scene, path);
    if (!m)
        return 1;
    int32_t meshes = 0;
    for (const auto& b : m->bones)
        meshes += int32_t(b->meshes.size());
    std::printf("bones %d\n", m->BoneCount());
    std::printf("vertices %d\n", m->fileVertices);
    std::printf("triangles %d\n", m->fileTriangles);
    std::printf("textures %d\n", int32_t(m->textures.size()));
    std::printf("motions %d\n", int32_t(m->Timeline().motions.size()));
    std::printf("nodes %d\n", int32_t(m->Nodes().size()));
    // A bone without a parent shows "-" to keep the number of fields the same.
    for (const auto& b : m->bones)
        std::printf("bone %s %s\n", b->name.c_str(), b->parent ? b->parent->name.c_str() : "-");
    // The last number is triangles: three indices make one, so 36 indices print 12.
    for (const auto& b : m->bones)
        for (const auto& mesh : b->meshes)
            std::printf("mesh %s %d %d %d\n", b->name.c_str(), mesh->group,
                        mesh->shape->vertexCount, int32_t(mesh->shape->indices.size() / 3));
    for (const auto& t : m->textures)
        std::printf("texture %s\n", t.name);
    for (const auto& mo : m->Timeline().motions)
        std::printf("motion %s %g %g %d %g\n", mo->name, mo->start, mo->end, mo->endMode,
                    mo->blend);
    for (int32_t i = 0; i < m->GetEventCount(); ++i)
        std::printf("event %d %s\n", m->Timeline().eventFrames[size_t(i)], m->GetEventText(i));
    for (const auto& n : m->Nodes())
        std::printf("node %s\n", n->name);
    return 0;
}

// Prints each bone's name and the numbers of its world frame at the given time of the motion, one
// bone a line.
int Pose(const char* path, const char* motion, const char* timeText) {
    ZRenderer scene;
    auto m = Open(scene, path);
    if (!m)
        return 1;
    if (!m->FindMotion(motion)) {
        std::fprintf(stderr, "pettool: %s: no motion %s\n", path, motion);
        return 1;
    }
    char* end = nullptr;
    const float t = std::strtof(timeText, &end);
    // strtof stops at the first character it cannot use, so "1.5s" leaves end at "s" and is
    // refused.
    if (!end || *end) {
        std::fprintf(stderr, "pettool: %s is not a time\n", timeText);
        return 1;
    }
    // Three rows of the unit matrix followed by a zero shift, so the placement adds no turn or
    // move of its own.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    m->SetTransform(m->EvaluateMotion(motion, t), identity);
    // Comes after SetTransform and before the loop that reads each bone's world frame.
    m->UpdateFrames(nullptr);
    for (const auto& b : m->bones) {
        std::printf("%s", b->name.c_str());
        for (float f : b->world)
            std::printf(" %.6g", f);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Keeps the decimal point a dot in strtof and printf, whatever the user's locale.
    std::setlocale(LC_ALL, "C");
    ZBuildSharedTables();
    if (argc == 3 && std::strcmp(argv[1], "info") == 0)
        return Info(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], "pose") == 0)
        return Pose(argv[2], argv[3], argv[4]);
    // The option and its file come together, so five arguments fall through to the usage text.
    if ((argc == 4 || argc == 6) && std::strcmp(argv[1], "import") == 0) {
        const char* table = nullptr;
        if (argc == 6) {
            if (std::strcmp(argv[4], "--motions") != 0)
                return Usage();
            table = argv[5];
        }
        return PetImport(argv[2], argv[3], table);
    }
    return Usage();
}
