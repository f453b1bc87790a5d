/*
 * Places a particle system in the world. Create parses the arguments and sets the system up,
 * OnAttach loads the texture, and Update and Draw pass time and the texture handle on to the
 * system. The texture is held until the destructor returns it to the renderer.
 */
#include "objects/ZObjParticle.h"

#include <cmath>

#include "foundation/ZText.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "world/ZWorld.h"

ZObjParticle::~ZObjParticle() {
    if (textureHandle)
        if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseTextureByHandle(textureHandle);
}

ZObjBase* ZObjParticle::Create(const char* args) {
    auto* p = new ZObjParticle();
    const char* a = args ? args : "";
    GetArg(a, "*pos", "%f %f %f", &p->emitter[0], &p->emitter[1], &p->emitter[2]);
    // A given direction of zero length is replaced by straight up, the same as the default.
    if (GetArg(a, "*dir", "%f %f %f", &p->direction[0], &p->direction[1], &p->direction[2]) &&
        p->direction[0] == 0 && p->direction[1] == 0 && p->direction[2] == 0)
        p->direction[1] = 1.0f;
    GetArg(a, "*filename", "%s", p->texture);
    GetArg(a, "*type", "%s", p->kindName);
    GetArg(a, "*size", "%f %f %f %f", &p->sizes[0], &p->sizes[1], &p->sizes[2], &p->sizes[3]);
    const ZParticleKinds& kinds = ZParticleKinds::Shared();
    p->kindIndex = kinds.Find(p->kindName);
    // An empty kinds table has nothing to index, so the fallback kind stands in.
    const ZParticleKind& kind = kinds.Count() ? kinds.At(p->kindIndex) : ZParticleKinds::Fallback();
    p->system.Setup(kind, p->emitter, p->direction, p->sizes, p->sizes[3]);
    p->SetPosition(p->emitter);
    p->SetFlags(kParticleFlags, 0);
    return p;
}

void ZObjParticle::OnAttach() {
    // Without a name or a renderer the handle stays 0, and the destructor then releases nothing.
    if (ZRenderer* r = ZCurrentRenderer(); r && texture[0])
        textureHandle = r->LoadTexture(texture, 0);
}

void ZObjParticle::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjParticle \"*pos %.3f %.3f %.3f *dir %.3f %.3f %.3f *filename %s "
               "*type %s *size %.3f %.3f %.3f %.3f\"",
               emitter[0], emitter[1], emitter[2], direction[0], direction[1], direction[2],
               texture[0] ? texture : "none", kindName[0] ? kindName : "none", sizes[0], sizes[1],
               sizes[2], sizes[3]);
    if (name)
        out.Format(" as %s", name);
    out.Format("\n");
}

void ZObjParticle::Update(float dt) {
    // The random numbers come from the world, so particles stand still without one.
    if (world)
        system.Update(dt, world->Random());
    ++frames;
    rateClock += dt;
    if (rateClock >= 1.0f) {
        // Divides by the time really passed: 61 updates over 1.02 s give 59.8.
        measuredRate = float(frames) / rateClock;
        frames = 0;
        rateClock = 0.0f;
    }
}

void ZObjParticle::Draw(ZView* view) {
    system.Draw(view, textureHandle);
}
