// The real models of other tools through pettool import: counts as the import library reads
// them, the rest pose equal to its bind pose, key frames kept, and pictures of each posed.
#include <gtest/gtest.h>

#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "model/ZModel.h"
#include "model/ZPose.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/content/RgbPicture.h"
#include "tests/model/ImportedModels.h"
#include "tests/software/SoftwareTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace dusk::test;

int Count(const std::string& info, const char* key) {
    std::ifstream f(info);
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::stoi(line.substr(std::strlen(key)));
    return -1;
}

// Draws the model framed by its posed bounds (a figure walking away stays in the picture), from
// one side or the other; returns the number of pixels drawn.
int DrawFrom(ZModel& m, float time, const char* motion, float side, std::vector<uint16_t>& pixels) {
    ZSoftwareDevice device(320, 240);
    m.renderer->video = &device;
    std::unique_ptr<ZView> view = RenderFramed(m, time, motion, side);
    view->EndFrame();
    pixels.assign(device.Pixels(), device.Pixels() + 320 * 240);
    m.renderer->video = nullptr;
    return int(std::count_if(pixels.begin(), pixels.end(), [](uint16_t p) { return p != 0; }));
}

int Draw(ZModel& m, float time, const char* motion, const std::string& png,
         std::vector<uint16_t>& pixels) {
    int n = DrawFrom(m, time, motion, 1, pixels);
    if (n < 500)
        n = DrawFrom(m, time, motion, -1, pixels);
    softtest::SavePng(png, pixels.data(), 320, 240);
    return n;
}

TEST(ImportedModelsOutsideData, CountsBindPoseKeysAndPictures) {
    const std::string dir = TestData("models");
    if (!std::ifstream(dir + "/" + kImportedModelsMark))
        GTEST_SKIP() << MissingTestDataLine();
    TempDir out;
    for (const char* file : kImportedModels) {
        SCOPED_TRACE(file);
        const std::string source = dir + "/" + file;
        const std::string pet = out.File(std::string(file) + ".pet");
        ASSERT_TRUE(ImportWithPettool(source, pet));
        ZRenderer scene;
        ZModel m(&scene);
        ASSERT_EQ(m.Load(pet.c_str()), 0) << m.LoadError();
        const std::string info = dir + "/assimp-info/" + file + ".txt";
        EXPECT_EQ(m.fileVertices, Count(info, "Vertices:"));
        EXPECT_EQ(m.fileTriangles, Count(info, "Faces:"));
        EXPECT_EQ(int(m.Timeline().motions.size()), Count(info, "Animations:"));

        // Rest pose: every posed vertex where the import library puts it at bind.
        const aiScene* s = aiImportFile(source.c_str(), aiProcessPreset_TargetRealtime_MaxQuality);
        ASSERT_TRUE(s);
        PoseImported(m, 0, nullptr, nullptr);
        float box[6];
        m.GetBounds(box);
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        std::function<void(const aiNode*, aiMatrix4x4)> walk = [&](const aiNode* n, aiMatrix4x4 g) {
            g = g * n->mTransformation;
            for (uint32_t i = 0; i < n->mNumMeshes; ++i) {
                const aiMesh* mesh = s->mMeshes[n->mMeshes[i]];
                for (uint32_t v = 0; v < mesh->mNumVertices; ++v) {
                    const aiVector3D p = g * mesh->mVertices[v];
                    const float q[3] = {p.x, p.y, p.z};
                    for (int k = 0; k < 3; ++k)
                        lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
                }
            }
            for (uint32_t c = 0; c < n->mNumChildren; ++c)
                walk(n->mChildren[c], g);
        };
        walk(s->mRootNode, aiMatrix4x4());
        const float size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box[k], lo[k], size * 1e-4f);
            EXPECT_NEAR(box[3 + k], hi[k], size * 1e-4f);
        }
        // Key frames: at each of a few key times of the first channel, its bone's local
        // translation is the key's.
        const char* motion = nullptr;
        if (s->mNumAnimations > 0 && s->mAnimations[0]->mNumChannels > 0) {
            motion = m.Timeline().motions[0]->name;
            const aiAnimation* a = s->mAnimations[0];
            const double tps = a->mTicksPerSecond > 0 ? a->mTicksPerSecond : 25.0;
            const aiNodeAnim* ch = a->mChannels[0];
            ZBone* bone = m.FindBone(ch->mNodeName.C_Str());
            ASSERT_TRUE(bone);
            for (uint32_t i = 0; i < ch->mNumPositionKeys;
                 i += std::max(1u, ch->mNumPositionKeys / 4)) {
                const aiVectorKey& key = ch->mPositionKeys[i];
                const float t = float(key.mTime / tps);
                // A key at the end of the motion is its start again (the motion loops).
                if (t >= m.Timeline().motions[0]->end)
                    continue;
                PoseImported(m, t, motion, nullptr);
                EXPECT_NEAR(bone->local[9], key.mValue.x, 1e-3f * size);
                EXPECT_NEAR(bone->local[10], key.mValue.y, 1e-3f * size);
                EXPECT_NEAR(bone->local[11], key.mValue.z, 1e-3f * size);
            }
        }
        aiReleaseImport(s);
        // Pictures at two times of the motion: the figure is there, and moves when it has one.
        std::vector<uint16_t> a, b;
        const std::string base = PictureDir() + "/imported_" + std::string(file);
        const float end = motion ? m.Timeline().motions[0]->end : 0;
        EXPECT_GT(Draw(m, 0, motion, base + "_0.png", a), 300);
        EXPECT_GT(Draw(m, end * 0.3f, motion, base + "_1.png", b), 300);
        // A motion of some length moves the figure (a one-frame take does not).
        if (motion && end > 0) {
            EXPECT_NE(a, b);
        }
    }
}

} // namespace
