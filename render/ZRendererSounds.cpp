// The engine's sounds behind the render scene's sound cache.
#include "audio/ZSound.h"
#include "audio/ZStreamSound.h"
#include "render/ZRenderer.h"

namespace {

ZSound* CreateSound(ZRenderer* scene) {
    // The device is read at this moment, so the game must have filled in scene->audio before it
    // loads a sound.
    return new ZSound(scene->audio);
}
int32_t LoadSound(ZSound* sound, const char* name) {
    return sound->Load(name);
}
ZSound* DuplicateSound(ZSound* prototype) {
    return prototype->Duplicate();
}
void DestroySound(ZSound* sound) {
    delete sound;
}
ZStreamSound* CreateStream(ZRenderer* scene) {
    return new ZStreamSound(scene->audio);
}
int32_t OpenStream(ZStreamSound* stream, const char* name) {
    return stream->Load(name);
}
void DestroyStream(ZStreamSound* stream) {
    delete stream;
}

} // namespace

// The functions are matched to the table's fields by position alone, so this order must follow the
// declaration of ZSoundCacheOps.
const ZSoundCacheOps ZEngineSoundOps = {CreateSound,  LoadSound,  DuplicateSound, DestroySound,
                                        CreateStream, OpenStream, DestroyStream};
