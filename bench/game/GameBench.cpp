// Cost of saving and loading a game of many objects: the safe save (temporary file, flush to disk,
// rename) beside a plain write of the same bytes, and a load that replaces every object.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/ZGameScene.h"
#include "app/ZSaveFile.h"
#include "world/ZObjBase.h"
#include "world/ZSaveText.h"

namespace {

class Prop : public ZObjBase {
  public:
    explicit Prop(int32_t v = 0) : value(v) {}
    ZObjBase* Create(const char* args) override {
        int32_t v = 0;
        GetArg(args, "*v", "%d", &v);
        return new Prop(v);
    }
    void Save(ZSaveText& out, const char* name) override {
        out.Format("create Prop \"*v %d *pos 12.5 40 -300 *model data/model/chair.pet\"%s%s\n",
                   value, name ? " as " : "", name ? name : "");
    }
    int32_t value;
};

// A scene of n named props in a scratch folder.
struct Game {
    explicit Game(int n) {
        char pattern[] = "/tmp/dusk_bench_game_XXXXXX";
        folder = mkdtemp(pattern);
        if (chdir(folder.c_str()) != 0)
            std::abort();
        scene = new ZGameScene(nullptr);
        scene->RegisterClass(new Prop, "Prop");
        for (int i = 0; i < n; ++i) {
            auto* p = new Prop(i);
            scene->AddObject(p, true);
            scene->NameObject(p, ("prop" + std::to_string(i)).c_str());
        }
    }
    ~Game() {
        delete scene;
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string folder;
    ZGameScene* scene;
};

// The whole save: every object's text, then the safe write.
void BM_SaveScene(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(game.scene->SaveScene(1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The text of a saved game of n props.
std::vector<char> SavedText(Game& game) {
    game.scene->SaveScene(1);
    std::vector<char> text;
    std::string reason;
    ZReadSaveFile("save/zsav1.sav", text, reason);
    return text;
}

// The write alone: temporary file, flush to disk, rename.
void BM_SafeWrite(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    const std::vector<char> text = SavedText(game);
    std::string reason;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ZWriteSaveFile("save/zsav2.sav", text.data(), text.size() - 1, reason));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same bytes written the plain way: open, write, close, no flush to disk.
void BM_PlainWrite(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    const std::vector<char> text = SavedText(game);
    for (auto _ : state) {
        std::FILE* f = std::fopen("save/plain.sav", "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Load(benchmark::State& state) {
    Game game(static_cast<int>(state.range(0)));
    game.scene->SaveScene(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.scene->LoadScene(1));
        game.scene->Frame(0.0f, 0); // the replaced objects go
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_SaveScene)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SafeWrite)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainWrite)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
