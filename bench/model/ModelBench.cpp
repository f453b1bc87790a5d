// Models: loading the largest outside model as ".pet" beside the import library reading its
// source file; pose evaluation and blending per bone; skinning throughput beside a plain
// matrix-palette loop over the same vertices (the bound); frames per second of 50 skinned, lit
// figures on the software and GL devices; peak memory.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <assimp/cimport.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchMemory.h"
#include "foundation/ZTables.h"
#include "model/ZFrameOps.h"
#include "model/ZModel.h"
#include "model/ZPose.h"
#include "platform/ZSdlWindow.h"
#include "plugin/software/ZSoftwareDevice.h"
#include "plugin/video/ZD3DDevice.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "tests/support/TestSupport.h"
#include "tools/pettool/PetImport.h"

namespace {

// Measures models at four stages: loading a file, evaluating poses, skinning vertices and drawing
// whole figures. The loading and figure benchmarks put StartMeasure before the work and Memory
// after it, so their peak is growth over the starting size. SkinningSetup poses one model for both
// skinning benchmarks, which therefore go over the same vertices and can be compared item by item.
// The shared tables are built before a model is loaded, and models are destroyed before their
// renderer's textures are released. A missing model skips the benchmark with a message.
constexpr int kWidth = 640, kHeight = 480;
constexpr int kFigures = 50;
const std::string kHuman = std::string(DUSK_TESTDATA_DIR) + "/models/human.zae";

// The folder of the running program, whatever the current folder is: "/a/b/bench" gives "/a/b". If
// the link cannot be read, the current folder stands in.
std::string BinFolder() {
    char path[4096];
    // readlink writes no terminator, so one byte is held back for the zero put at path[n].
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string p = path;
    return p.substr(0, p.rfind('/'));
}

std::string GuardPath() {
    return BinFolder() + "/data/model/guard/guard.pet";
}

// Asks for read permission, so a file that is there but unreadable counts as missing.
bool Exists(const std::string& path) {
    return access(path.c_str(), R_OK) == 0;
}

// The human converted once per run, into a scratch folder of its own.
const std::string& HumanPet() {
    // The initialiser runs on the first call and its result is kept, failure included: an empty
    // string then makes later callers skip without trying the conversion again.
    static const std::string pet = [] {
        if (!Exists(kHuman))
            return std::string();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp ? tmp : "/tmp") + "/dusk-bench-XXXXXX";
        // mkdtemp replaces the X's inside the string itself, so the output path can be put
        // together only after this call.
        if (!mkdtemp(pattern.data()))
            return std::string();
        const std::string out = pattern + "/human.pet";
        return PetImport(kHuman.c_str(), out.c_str(), nullptr) == 0 ? out : std::string();
    }();
    return pet;
}

// Freed memory goes back to the system first, so the peak counts what the measured work holds.
long StartMeasure() {
    malloc_trim(0);
    // The baseline is read after the reset, so the difference taken in Memory starts from this
    // point and not from an earlier benchmark's peak.
    zbench::ResetPeak();
    return zbench::StatusKiB("VmRSS:");
}

// Reports growth and not the process's full size: a baseline of 20480 KiB and a peak of 51200 KiB
// give 30 MiB.
void Memory(benchmark::State& state, long before) {
    state.counters["peak_MiB"] = double(zbench::StatusKiB("VmHWM:") - before) / 1024.0;
}

void BM_LoadHumanPet(benchmark::State& state) {
    // The first call converts the model, so it has to come before StartMeasure to keep the
    // importer's time and memory out of the figures.
    if (HumanPet().empty()) {
        state.SkipWithError(("no outside data: " + kHuman).c_str());
        return;
    }
    ZBuildSharedTables();
    const long before = StartMeasure();
    int32_t vertices = 0;
    for (auto _ : state) {
        // A new model in each pass, so the time covers construction, loading and destruction, as
        // the peer's covers reading and release.
        ZModel m;
        if (m.Load(HumanPet().c_str()) != 0) {
            state.SkipWithError("the converted model does not load");
            return;
        }
        vertices = m.fileVertices;
    }
    state.counters["vertices"] = vertices;
    Memory(state, before);
}
BENCHMARK(BM_LoadHumanPet)->Unit(benchmark::kMillisecond);

// The peer: the import library reading the source file with the flags the importer uses.
void BM_LoadHumanImportLibrary(benchmark::State& state) {
    if (!Exists(kHuman)) {
        state.SkipWithError(("no outside data: " + kHuman).c_str());
        return;
    }
    const long before = StartMeasure();
    for (auto _ : state) {
        const aiScene* scene =
            aiImportFile(kHuman.c_str(), aiProcessPreset_TargetRealtime_MaxQuality);
        if (!scene) {
            state.SkipWithError("the import library cannot read it");
            return;
        }
        // Released within the pass, so scenes do not pile up and raise the peak.
        aiReleaseImport(scene);
    }
    Memory(state, before);
}
BENCHMARK(BM_LoadHumanImportLibrary)->Unit(benchmark::kMillisecond);

// Returns null when the file does not load. The pose benchmarks pass no renderer, as they draw
// nothing.
std::unique_ptr<ZModel> LoadGuard(ZRenderer* scene) {
    ZBuildSharedTables();
    auto m = std::make_unique<ZModel>(scene);
    if (m->Load(GuardPath().c_str()) != 0)
        return nullptr;
    return m;
}

void BM_EvaluatePosePerBone(benchmark::State& state) {
    auto m = LoadGuard(nullptr);
    if (!m) {
        state.SkipWithError(("mkpet's guard is missing: " + GuardPath()).c_str());
        return;
    }
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->EvaluateMotion("걷기", t));
        // Time moves on by 16 ms a pass, so successive passes ask for different moments of the
        // motion.
        t += 0.016f;
    }
    // Bones are the items, so the reported rate is bones per second whatever the size of the
    // skeleton.
    state.SetItemsProcessed(int64_t(state.iterations()) * m->BoneCount());
    state.counters["bones"] = m->BoneCount();
}
BENCHMARK(BM_EvaluatePosePerBone);

void BM_BlendedPosePerBone(benchmark::State& state) {
    auto m = LoadGuard(nullptr);
    if (!m) {
        state.SkipWithError(("mkpet's guard is missing: " + GuardPath()).c_str());
        return;
    }
    float t = 0;
    for (auto _ : state) {
        ZPose* a = m->EvaluateMotion("걷기", t);
        ZPose* b = m->EvaluateMotion("달리기", t);
        benchmark::DoNotOptimize(ZModel::BlendPoses(a, b, 0.3f));
        t += 0.016f;
    }
    // One item here stands for a bone evaluated in two motions and then blended, so the blend
    // alone costs less than this figure says.
    state.SetItemsProcessed(int64_t(state.iterations()) * m->BoneCount());
}
BENCHMARK(BM_BlendedPosePerBone);

// A view set up on a device, then detached from it, so that Render skins and projects every
// vertex and draws nothing.
struct SkinningSetup {
    // Members are destroyed in reverse order, so the device outlives the renderer, the model and
    // the view that use it. Keep it first.
    ZSoftwareDevice device{kWidth, kHeight};
    ZRenderer scene;
    std::unique_ptr<ZModel> model;
    std::unique_ptr<ZView> view;
    int64_t vertices = 0;

    // When the file does not load, model stays null and there is no view; callers must test model
    // before using the rest.
    explicit SkinningSetup(const std::string& path) {
        ZBuildSharedTables();
        scene.video = &device;
        model = std::make_unique<ZModel>(&scene);
        if (model->Load(path.c_str()) != 0) {
            model.reset();
            return;
        }
        view.reset(scene.CreateView(nullptr));
        const float right[3] = {-1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, 0, -1};
        const float eye[3] = {0, 30, 200};
        view->SetCamera(right, up, forward, eye);
        view->BeginFrame(-2); // transforms only
        // Detached last, once the camera is set and the frame begun with the device still in
        // place.
        view->device = nullptr;
        const float root[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        // The pose is set once and never changes, so the timed loops hold skinning work and no
        // motion evaluation. UpdateFrames follows SetTransform, and the palette loop reads the
        // bones' camera frames afterwards.
        model->SetTransform(model->EvaluateMotion("걷기", 0.3f), root);
        model->UpdateFrames(view.get());
        for (const auto& b : model->bones)
            for (const auto& mesh : b->meshes)
                vertices += mesh->shape->vertexCount;
    }
    // The model goes before the textures are released, while the device is still alive.
    ~SkinningSetup() {
        model.reset();
        scene.ReleaseAllTextures();
    }
};

// Both branches return a static string, so the reference stays valid. For the human it is empty
// when the source is missing or the conversion failed.
const std::string& SkinnedPath(int which) {
    static const std::string guard = GuardPath();
    return which == 0 ? guard : HumanPet();
}

void BM_SkinModel(benchmark::State& state) {
    const std::string& path = SkinnedPath(int(state.range(0)));
    if (path.empty() || !Exists(path)) {
        // An empty path has no name to show, so the message then gives the source file the
        // conversion needed.
        state.SkipWithError(("missing model: " + (path.empty() ? kHuman : path)).c_str());
        return;
    }
    SkinningSetup s(path);
    if (!s.model) {
        state.SkipWithError("the model does not load");
        return;
    }
    for (auto _ : state)
        s.model->Render(s.view.get(), 0);
    // Vertices are the items here and in BM_SkinPaletteLoop, which makes the two rates directly
    // comparable.
    state.SetItemsProcessed(int64_t(state.iterations()) * s.vertices);
    state.counters["vertices"] = double(s.vertices);
}
BENCHMARK(BM_SkinModel)->Arg(0)->Arg(1);

// The bound: the same vertices as flat arrays (position and bone per single-bone vertex, the
// influences of blended ones) carried through a palette of the bones' camera frames.
void BM_SkinPaletteLoop(benchmark::State& state) {
    const std::string& path = SkinnedPath(int(state.range(0)));
    if (path.empty() || !Exists(path)) {
        state.SkipWithError(("missing model: " + (path.empty() ? kHuman : path)).c_str());
        return;
    }
    SkinningSetup s(path);
    if (!s.model) {
        state.SkipWithError("the model does not load");
        return;
    }
    // Bone numbers index this array directly, twelve floats apart, so a bone's place in the list
    // has to equal its index.
    std::vector<float> palette; // 12 a bone: the camera frame
    for (const auto& b : s.model->bones)
        palette.insert(palette.end(), b->camera, b->camera + 12);
    struct One {
        float p[3];
        int32_t bone;
    };
    std::vector<One> single;
    // Influences of blended vertex v run from start[v] up to, but not including, start[v + 1]. Two
    // vertices with 2 and 3 influences give {0, 2, 5}, so there is one entry more than there are
    // blended vertices.
    std::vector<int32_t> start{0};
    std::vector<ZInfluence> influences;
    for (const auto& b : s.model->bones)
        for (const auto& mesh : b->meshes) {
            const ZMeshShape& sh = *mesh->shape;
            for (int32_t v = 0; v < sh.vertexCount; ++v) {
                // A shape keeps its blended vertices first, then those with a bone number of their
                // own, then those that follow the bone holding the mesh. With blendedCount 10 and
                // otherBoneCount 14, vertex 5 is blended, vertex 12 takes vertexBones[12] and
                // vertex 20 takes b->index.
                if (v < sh.blendedCount) {
                    for (int32_t i = sh.influenceStart[size_t(v)];
                         i < sh.influenceStart[size_t(v) + 1]; ++i)
                        influences.push_back(sh.influences[size_t(i)]);
                    start.push_back(int32_t(influences.size()));
                } else {
                    One o;
                    for (int k = 0; k < 3; ++k)
                        o.p[k] = sh.positions[size_t(v) * 3 + size_t(k)];
                    o.bone = v < sh.otherBoneCount ? sh.vertexBones[size_t(v)] : b->index;
                    single.push_back(o);
                }
            }
        }
    // Sized with the extra entry of start, so one point at the end stays unused.
    std::vector<float> out((single.size() + start.size()) * 3);
    for (auto _ : state) {
        float* o = out.data();
        for (const One& v : single) {
            ZCarryPoint(&palette[size_t(v.bone) * 12], v.p, o);
            o += 3;
        }
        // Written as v + 1 < size so that a model without blended vertices, where start holds just
        // its 0, runs no pass.
        for (size_t v = 0; v + 1 < start.size(); ++v) {
            float sum[3] = {0, 0, 0};
            for (int32_t i = start[v]; i < start[v + 1]; ++i) {
                float q[3];
                const ZInfluence& in = influences[size_t(i)];
                // Each influence has its own position for the vertex, carried by its own bone; the
                // weighted sum of the carried points is the skinned vertex.
                ZCarryPoint(&palette[size_t(in.bone) * 12], in.position, q);
                for (int k = 0; k < 3; ++k)
                    sum[k] += in.weight * q[k];
            }
            o[0] = sum[0], o[1] = sum[1], o[2] = sum[2];
            o += 3;
        }
        benchmark::DoNotOptimize(out.data());
        // Together with the line above, this makes the compiler treat the output as read, so the
        // stores are not dropped as dead.
        benchmark::ClobberMemory();
    }
    // The closing entry of start is no vertex, hence the minus one.
    state.SetItemsProcessed(int64_t(state.iterations()) *
                            int64_t(single.size() + start.size() - 1));
}
BENCHMARK(BM_SkinPaletteLoop)->Arg(0)->Arg(1);

// One light over the scene.
class SceneLight : public ZLightQuery {
  public:
    // Ignores the position asked about. The pointer refers to a member, so the SceneLight must
    // outlive its use by the models.
    const ZModelLight* LightAt(const float*) override { return &light; }
    ZModelLight light{{0, 200, 300}, 0x303030, 0xFFFFFF};
};

// 50 guards walking in a 10 x 5 grid, each at its own time, lit and drawn every frame.
void DrawFigures(benchmark::State& state, ZVideoDevice* device) {
    ZBuildSharedTables();
    // Taken before the guard is loaded, so the peak includes the model, its instances and the
    // view, besides the drawing.
    const long before = StartMeasure();
    ZRenderer scene;
    scene.video = device;
    auto prototype = LoadGuard(&scene);
    if (!prototype) {
        state.SkipWithError(("mkpet's guard is missing: " + GuardPath()).c_str());
        return;
    }
    std::vector<std::unique_ptr<ZModel>> figures;
    // The file is read once and the figures are made from the prototype, which is kept until they
    // are gone.
    for (int i = 0; i < kFigures; ++i)
        figures.emplace_back(prototype->CreateInstance());
    std::unique_ptr<ZView> view(scene.CreateView(nullptr));
    const float right[3] = {-1, 0, 0}, up[3] = {0, 1, 0}, forward[3] = {0, -0.3f, -0.954f};
    const float eye[3] = {0, 90, 260};
    view->SetCamera(right, up, forward, eye);
    SceneLight light;
    float t = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        view->BeginFrame(0);
        for (int i = 0; i < kFigures; ++i) {
            ZModel& m = *figures[size_t(i)];
            // Three axes without rotation, then the position. Columns are 28 apart and centred,
            // from -126 to 126; rows go back 40 at a time. Figure 37 is column 7 of row 3, at x =
            // 70 and z = -120.
            const float root[12] = {
                1, 0, 0, 0, 1, 0, 0, 0, 1, float(i % 10) * 28 - 126, 0, float(i / 10) * -40};
            // The offset spreads the figures over the motion, up to 3.43 for figure 49, so they do
            // not share one pose.
            m.SetTransform(m.EvaluateMotion("걷기", t + float(i) * 0.07f), root);
            m.UpdateFrames(view.get());
            m.Light(&light);
            // Drawn last, after the pose, the frames for this view and the light have been brought
            // up to date.
            m.Render(view.get(), 0);
        }
        view->EndFrame();
        // A fixed step, independent of the real frame time, so a slow device and a fast one draw
        // the same sequence of poses.
        t += 1.0f / 60.0f;
        ++frames;
    }
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["figures"] = kFigures;
    Memory(state, before);
    // Instances first, then the prototype, then the textures, all while the caller's device still
    // exists.
    figures.clear();
    prototype.reset();
    scene.ReleaseAllTextures();
}

void BM_FiftyFiguresSoftware(benchmark::State& state) {
    ZSoftwareDevice device(kWidth, kHeight);
    DrawFigures(state, &device);
}
BENCHMARK(BM_FiftyFiguresSoftware)->Unit(benchmark::kMillisecond);

void BM_FiftyFiguresGL(benchmark::State& state) {
    if (!dusk::test::EnsureDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("no display");
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
    {
        auto descriptor = std::make_unique<ZD3DDevice>("bench");
        // Declared after its descriptor and inside the block, so the device is destroyed first,
        // then the descriptor, and the window it draws into last. A window that could not be made
        // leads to a null device and a skip.
        std::unique_ptr<ZVideoDevice> device(
            window ? descriptor->Create("WindowMode", ZWindowFromSdl(window)) : nullptr);
        if (!device)
            state.SkipWithError("no GL device");
        else
            DrawFigures(state, device.get());
    }
    if (window)
        SDL_DestroyWindow(window);
}
BENCHMARK(BM_FiftyFiguresGL)->Unit(benchmark::kMillisecond);

} // namespace
