/*
 * Keeps one global renderer pointer, null until set and never deleted here.
 */
#include "render/ZCurrentRenderer.h"

namespace {
ZRenderer* g_renderer = nullptr;
}

ZRenderer* ZCurrentRenderer() {
    return g_renderer;
}
void ZSetCurrentRenderer(ZRenderer* renderer) {
    g_renderer = renderer;
}
