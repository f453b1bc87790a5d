/*
 * Plays sounds asked for by text messages and hands them back once they end. Play loads a sound,
 * enters it in the playing list and adds a Voice record when it has a name or a position.
 * DrawOverlay does the frame's work: it places and starts the 3D voices, then drops the sounds
 * that have stopped. Both the stop message and that sweep go through Remove, which keeps the two
 * lists, the shared count and the overlay flag in step.
 */
#include "objects/ZObjSoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/ZSound.h"
#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "world/ZSaveText.h"

namespace {

constexpr char kLoopPrefix[] = "loop,";
// Shared by all managers: raised once for an entry in playing, lowered when Remove or the
// destructor gives that entry up.
int32_t activeVoices = 0;

} // namespace

ZObjSoundManager::~ZObjSoundManager() {
    ZRenderer* scene = Scene();
    for (ZSound* sound : playing) {
        if (scene)
            scene->ReleaseSound(sound);
        --activeVoices;
    }
}

int32_t ZObjSoundManager::ActiveVoices() {
    return activeVoices;
}

ZRenderer* ZObjSoundManager::Scene() const {
    return renderer ? renderer : ZCurrentRenderer();
}

ZObjBase* ZObjSoundManager::Create(const char*) {
    return new ZObjSoundManager(renderer);
}

void ZObjSoundManager::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjSoundManager \"\"%s%s\n", name ? " as " : "", name ? name : "");
}

ZObjSoundManager::Voice* ZObjSoundManager::Find(const char* name) {
    // Unnamed 3D sounds have records with an empty name; skipping them keeps a lookup from
    // matching one.
    for (auto& v : voices)
        if (v->name[0] && std::strcmp(v->name, name) == 0)
            return v.get();
    return nullptr;
}

const ZObjSoundManager::Voice* ZObjSoundManager::FindVoice(const char* name) const {
    return const_cast<ZObjSoundManager*>(this)->Find(name);
}

int32_t ZObjSoundManager::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    args = args ? args : "";
    if (std::strcmp(verb, "연주") == 0 || std::strcmp(verb, "Play") == 0) {
        Play(args, nullptr);
    } else if (std::strcmp(verb, "연주3d") == 0) {
        float p[3] = {0, 0, 0};
        GetArg(args, "", "%f %f %f", &p[0], &p[1], &p[2]);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            return 0;
        // The effect text is the rest of the text from the fourth word on.
        char word[kFileBytes];
        // For "1 2 3 loop,hum,a.wav" this leaves "loop,hum,a.wav", which Play takes apart like a
        // 2D request.
        const char* rest = args;
        for (int i = 0; i < 3; ++i)
            rest = NextWord(rest, word);
        while (*rest == ' ')
            ++rest;
        Play(rest, p);
    } else if (std::strcmp(verb, "3dposition") == 0) {
        char name[kVoiceNameBytes] = {};
        float p[3] = {0, 0, 0};
        GetArg(args, "", "%s %f %f %f", name, &p[0], &p[1], &p[2]);
        Voice* v = name[0] ? Find(name) : nullptr;
        if (v && std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2])) {
            std::copy(p, p + 3, v->position);
            v->is3d = true;
        }
    } else if (std::strcmp(verb, "연주멈춤") == 0 || std::strcmp(verb, "Stop") == 0) {
        char name[kVoiceNameBytes] = {};
        GetArg(args, "", "%s", name);
        Voice* v = name[0] ? Find(name) : nullptr;
        if (v && v->sound)
            Remove(v->sound);
    }
    return 0;
}

void ZObjSoundManager::Play(const char* s, const float* position) {
    bool loop = false;
    // The prefix comes off before the name is looked for, otherwise its comma would make "loop"
    // the name. "loop,hum,a.wav" gives a looping voice "hum" playing a.wav; "loop,a.wav" loops
    // without a name.
    if (const char* prefix = std::strstr(s, kLoopPrefix)) {
        loop = true;
        s = prefix + sizeof kLoopPrefix - 1;
    }
    char name[kVoiceNameBytes] = {};
    char file[kFileBytes] = {};
    if (const char* comma = std::strchr(s, ',')) {
        ZCopyText(name, sizeof name, s, static_cast<size_t>(comma - s));
        const Voice* existing = Find(name);
        if (existing && existing->sound)
            return; // a named voice is never started twice
        NextWord(comma + 1, file);
    } else {
        NextWord(s, file);
    }
    ZRenderer* scene = Scene();
    ZSound* sound = scene && file[0] ? scene->LoadSound(file) : nullptr;
    if (!sound)
        return;
    Voice* record = nullptr;
    // An unnamed 2D sound needs no record: nothing can address it later, and the playing list is
    // enough to release it.
    if (name[0] || position) {
        voices.push_back(std::make_unique<Voice>());
        record = voices.back().get();
        *record = Voice{};
        ZCopyText(record->name, sizeof record->name, name);
        record->sound = sound;
    }
    playing.push_back(sound);
    ++activeVoices;
    // A 3D sound is not started here; Update3d starts it after giving it a position, so it is not
    // heard from the wrong place first.
    if (position) {
        record->is3d = true;
        record->started = false;
        record->loop = loop;
        std::copy(position, position + 3, record->position);
    } else {
        // Marked started, so that a later "3dposition" moves it without starting it over.
        if (record) {
            record->started = true;
            record->loop = loop;
        }
        sound->Play(loop ? 1 : 0);
    }
    SetFlags(kFlagOverlay, 1);
}

void ZObjSoundManager::DrawOverlay(ZView* view) {
    // Must come before Reap, which removes whatever is not playing and could otherwise take a 3D
    // voice still waiting for its start.
    Update3d(view);
    Reap();
}

void ZObjSoundManager::Update3d(ZView* view) {
    for (auto& v : voices) {
        if (!v->is3d || !v->sound)
            continue;
        if (view) {
            const float* p = v->position;
            const auto& m = view->worldToCamera;
            float c[3];
            // The point is a row vector and row 3 holds the translation: with no rotation and a
            // row 3 of (0, 0, 5), the point (1, 2, 3) becomes (1, 2, 8).
            for (int k = 0; k < 3; ++k)
                c[k] = p[0] * m[0][k] + p[1] * m[1][k] + p[2] * m[2][k] + m[3][k];
            v->sound->SetPosition(c[0], c[1], c[2]);
        }
        if (!v->started) {
            v->sound->Play(v->loop ? 1 : 0);
            v->started = true;
        }
    }
}

void ZObjSoundManager::Remove(ZSound* sound) {
    sound->Stop();
    // The records go before the sound is released, so no Voice is left holding a pointer to it.
    voices.erase(
        std::remove_if(voices.begin(), voices.end(),
                       [sound](const std::unique_ptr<Voice>& v) { return v->sound == sound; }),
        voices.end());
    playing.erase(std::remove(playing.begin(), playing.end(), sound), playing.end());
    if (ZRenderer* scene = Scene())
        scene->ReleaseSound(sound);
    --activeVoices;
    if (playing.empty())
        SetFlags(~kFlagOverlay, 3);
}

void ZObjSoundManager::Reap() {
    for (size_t i = 0; i < playing.size();) {
        if (playing[i]->IsPlaying()) {
            ++i;
            continue;
        }
        Remove(playing[i]);
        // Remove shortened the list, so the scan starts over; it ends because each removal leaves
        // fewer entries.
        i = 0;
    }
    if (playing.empty())
        SetFlags(~kFlagOverlay, 3);
}
