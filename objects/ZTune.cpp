/*
 * Plays one music stream and writes it into the scene save. Message loads the file and marks the
 * start as pending, the next Update starts it, and later ones keep it fed; Release undoes all of
 * this.
 */
#include "objects/ZTune.h"

#include <cstring>

#include "audio/ZStreamSound.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "world/ZSaveText.h"

ZTune::~ZTune() {
    Release();
}

ZRenderer* ZTune::Scene() const {
    return renderer ? renderer : ZCurrentRenderer();
}

void ZTune::Release() {
    if (stream) {
        // The stream goes back to the renderer, not to delete.
        if (ZRenderer* scene = Scene())
            scene->ReleaseStream(stream);
        stream = nullptr;
    }
    file[0] = 0;
    startPending = false;
}

ZObjBase* ZTune::Create(const char*) {
    return new ZTune(renderer);
}

void ZTune::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZTune \"\"%s%s\n", name ? " as " : "", name ? name : "");
    // The restart is a message to the tune's name; a tune without one is not sent it.
    if (name && file[0])
        out.Format("Message %s \"연주 %s\"\n", name, file);
}

int32_t ZTune::Message(const char* verb, const char* args) {
    if (!verb || (std::strcmp(verb, "연주") != 0 && std::strcmp(verb, "Play") != 0))
        return 0;
    // Comes before loading, so a failed load leaves the tune silent and without a file to save.
    Release();
    char name[kFileBytes] = {};
    GetArg(args ? args : "", "", "%s", name);
    ZRenderer* scene = Scene();
    stream = scene && name[0] ? scene->LoadStream(name) : nullptr;
    if (!stream)
        return 0;
    SetFlags(kFlagUpdate | kFlagUpdateWhenPaused, 1);
    // Recorded only once the stream has loaded, so Save names no file that failed.
    ZCopyText(file, sizeof file, name);
    startPending = true;
    return 0;
}

void ZTune::Update(float) {
    if (!stream)
        return;
    if (startPending) {
        stream->Play(0);
        startPending = false;
    }
    stream->Update();
}
