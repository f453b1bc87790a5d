// Saved games are files the player can swap or damage: whatever their bytes, loading one must
// neither crash nor hang the game.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ZGameScene.h"
#include "fuzz/FuzzScratch.h"

namespace {

struct Session {
    Session() {
        if (chdir(scratch.Folder().c_str()) != 0)
            std::abort();
        // No renderer and no start script: only the world and its verbs.
        scene = new ZGameScene(nullptr);
        scene->SetDelayLimit(0);
    }
    // The scene's files live in the scratch folder, which goes at exit.
    FuzzScratch scratch;
    ZGameScene* scene = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session session;
    mkdir("save", 0755);
    std::FILE* f = std::fopen("save/zsav0.sav", "wb");
    if (!f)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    session.scene->LoadScene(0);
    // The replaced objects go, the loaded ones run once.
    session.scene->Update(1.0f / 60.0f);
    session.scene->next = session.scene;
    session.scratch.Clear();
    return 0;
}
