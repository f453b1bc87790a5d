/*
 * Draws screen-space polygons, lines and triangle lists through OpenGL into an off-screen
 * framebuffer that Present copies to the SDL window. Immediate draws turn the flag word into GL
 * state and join a shared batch; deferred ones wait in a queue until Flush replays them into that
 * batch. SubmitBatch hands the batch to GL, so code that changes state the pending primitives
 * depend on has to submit first. GL state is mirrored in members, and calls are skipped when a
 * copy agrees, so both must change together. Drawing relies on the context being current, as
 * BeginFrame leaves it; EndFrame flushes and presents.
 */
#include "plugin/video/ZD3DDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/ZMessages.h"
#include "plugin/video/ZGLContext.h"
#include "plugin/video/ZScreenshot.h"
#include "plugin/video/ZTexels.h"

namespace {

// Blend key of a primitive without vertex colour, after the four modes of the flag word.
constexpr uint32_t kBlendNoColour = 4;

// Turns a blend key into GL factors. kBlendOff has to be handled before coming here, as
// PrepareBlend does, because any key without its own case gets ordinary alpha blending.
void BlendFactors(uint32_t key, GLenum& source, GLenum& dest) {
    switch (key) {
        case ZDraw::BlendAdd:
            source = GL_ONE;
            dest = GL_ONE;
            break;
        case ZDraw::BlendMultiply:
            source = GL_ZERO;
            dest = GL_SRC_COLOR;
            break;
        case ZDraw::BlendInverseMultiply:
            source = GL_ZERO;
            dest = GL_ONE_MINUS_SRC_COLOR;
            break;
        // With a zero destination factor the old pixel drops out: the result is the source colour
        // scaled by its own alpha.
        case kBlendNoColour:
            source = GL_SRC_ALPHA;
            dest = GL_ZERO;
            break;
        default:
            source = GL_SRC_ALPHA;
            dest = GL_ONE_MINUS_SRC_ALPHA;
            break;
    }
}

// The number of indices AppendPrimitive writes for a primitive; the two must agree, because
// BatchReserve advances by this number and a gap would be drawn as stale indices. Five vertices
// give 9 indices as a fan (3 triangles), 10 as a closed strip (5 segments) and 8 as an open one (4
// segments).
int32_t IndexCountFor(uint32_t type, int32_t count) {
    if (type == 0)
        return (count - 2) * 3;
    if (type == 1)
        return count * 2;
    return (count - 1) * 2;
}

} // namespace

// A null name is stored as an empty string, so GetName has a valid string to return.
ZD3DDevice::ZD3DDevice(const char* rendererName) : name(rendererName ? rendererName : "") {}

ZD3DDevice::~ZD3DDevice() {
    Shutdown();
}

const char* ZD3DDevice::GetName() {
    return name.c_str();
}

// The list is built on the first call and kept, so the returned pointer stays good for later
// calls; it belongs to this object and must not be freed.
const char* ZD3DDevice::GetModeList() {
    if (!modeListBuilt) {
        modeList = ZGLModeList();
        modeListBuilt = true;
    }
    return modeList.data();
}

// An object that has not become a device, or has been shut down, offers no hook.
ZMessageHook* ZD3DDevice::GetMessageHook() {
    return isDevice ? static_cast<ZMessageHook*>(this) : nullptr;
}

// Called on the object that serves as the factory; one that is already a device refuses. The
// caller owns the returned device.
ZVideoDevice* ZD3DDevice::Create(const char* mode, ZWindowHandle target) {
    if (isDevice)
        return nullptr;
    ZD3DDevice* device = NewDevice();
    if (!device->Init(mode, target)) {
        // Deleting runs Shutdown, which releases whatever Init had made before it failed.
        delete device;
        return nullptr;
    }
    return device;
}

// Takes over the window, makes the context, then the GL objects, the render target and the working
// buffers, in that order because each stage uses the one before. A false return may leave the
// object half built, and Shutdown is what cleans it up.
bool ZD3DDevice::Init(const char* mode, ZWindowHandle target) {
    ZVideoMode m;
    if (!ZParseVideoMode(mode, m) || !target)
        return false;
    window = ZSdlWindow(target);
    // The id is kept beside the pointer so that WindowAlive can later tell whether the window
    // still exists; SDL gives 0 for a window it does not know.
    windowId = SDL_GetWindowID(window);
    if (!windowId)
        return false;
    // Set before anything is created, because Shutdown returns at once when it is false and a
    // failed Init would then leak the context.
    isDevice = true;
    fullScreen = !m.windowed;
    context = ZCreateGLContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0)
        return false;

    if (fullScreen) {
        SDL_DisplayMode want{};
        want.format = m.bits == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
        want.w = m.width;
        want.h = m.height;
        SDL_DisplayMode got{};
        int display = SDL_GetWindowDisplayIndex(window);
        // SDL returns null when no display mode is large enough; the requested mode is then tried
        // as it stands.
        const SDL_DisplayMode* use =
            SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &want, &got) ? &got : &want;
        SDL_SetWindowSize(window, m.width, m.height);
        if (SDL_SetWindowDisplayMode(window, use) != 0)
            return false;
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
            return false;
        // Recorded after the switch has succeeded, so that Shutdown leaves full screen just when
        // it was entered here.
        wentFullScreen = true;
        SDL_ShowCursor(SDL_DISABLE);
        width = m.width;
        height = m.height;
        bits = m.bits;
        sourceRect = {0, 0, width, height};
        // Present does not read this rectangle in full screen; it fills the whole drawable
        // instead.
        destRect = {0, 0, width + 1, height + 1};
        SDL_GL_SetSwapInterval(1);
    } else {
        SDL_GetWindowSize(window, &width, &height);
        if (width < 1 || height < 1)
            return false;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        int depth = SDL_BITSPERPIXEL(SDL_GetWindowPixelFormat(window));
        // Depths other than 16 and 32 count as 24. The value 16 is the one that matters later: it
        // selects a 5-6-5 target and the matching read-back.
        bits = depth == 16 ? 16 : depth == 32 ? 32 : 24;
        sourceRect = {0, 0, width, height};
        destRect = {x, y, x + width, y + height};
        // The starting position and size are remembered so that a first move or size message
        // repeating them does no work.
        lastX = x;
        lastY = y;
        lastW = width;
        lastH = height;
        // A windowed present is a copy, not a flip: never wait for the display.
        SDL_GL_SetSwapInterval(0);
    }

    if (!ZBuildGLPrograms(programs))
        return false;
    glGenVertexArrays(1, &vertexArray);
    // The vertex array records the attribute layout and the index buffer binding. It and both
    // buffers stay bound from here on, and SubmitBatch relies on that when it uploads without
    // binding anything.
    glBindVertexArray(vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    // This must precede the attribute pointers: each glVertexAttribPointer call captures the
    // buffer bound to GL_ARRAY_BUFFER at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glEnableVertexAttribArray(kAttribPosition);
    glEnableVertexAttribArray(kAttribColour);
    glEnableVertexAttribArray(kAttribTexCoords);
    // Four floats are read from x onwards, so x, y, z and w must stay adjacent in GLVertex; the
    // same holds for u, v, lu and lv, and for the two layers.
    glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                          reinterpret_cast<void*>(offsetof(GLVertex, x)));
    // GL_BGRA matches a colour word with alpha in the top byte as a little-endian machine stores
    // it: blue, green, red, alpha. Normalising turns 255 into 1.0.
    glVertexAttribPointer(kAttribColour, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GLVertex),
                          reinterpret_cast<void*>(offsetof(GLVertex, colour)));
    glVertexAttribPointer(kAttribTexCoords, 4, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                          reinterpret_cast<void*>(offsetof(GLVertex, u)));
    glEnableVertexAttribArray(kAttribLayers);
    glVertexAttribPointer(kAttribLayers, 2, GL_FLOAT, GL_FALSE, sizeof(GLVertex),
                          reinterpret_cast<void*>(offsetof(GLVertex, layer0)));

    // Sampler objects override the filters of the texture itself, so point sampling is switched by
    // binding another sampler to unit 0. Sampler 0 is smooth and sampler 1 takes the nearest
    // texel, both blending between mip levels; sampler 2 reads the base level alone and stays on
    // unit 1, the light map's.
    glGenSamplers(3, samplers);
    glSamplerParameteri(samplers[0], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(samplers[0], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(samplers[1], GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
    glSamplerParameteri(samplers[1], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(samplers[2], GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(samplers[2], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindSampler(0, samplers[0]);
    glBindSampler(1, samplers[2]);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize < 1)
        maxTextureSize = 256;

    // Comes after bits is known, since that chooses the colour format.
    if (!MakeTarget(width, height))
        return false;

    // Initial render state: depth test less-or-equal with writes, alpha blending, no culling.
    // Depth clamping stands in for the absent depth clipping of screen-space vertices.
    glEnable(GL_DEPTH_TEST);
    // The GL calls here and the state copies below describe the same state. If one is changed
    // without the other, a setter will skip a call that was needed.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_CLAMP);
    glEnable(GL_DITHER);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows are packed without padding. A picture 3 pixels wide reads back as 9 bytes a row; with
    // GL's default alignment of 4 it would take 12 and overrun the buffer ReadPicture is given.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    stateDepthFunc = GL_LEQUAL;
    stateDepthWrite = true;
    statePointSample = false;
    stateBlend = 0;
    // A key of zero means that flag words whose key bits are clear leave this initial state alone.
    cachedKey = 0;
    cachedBlend = 0;
    // No format has been set yet; ProgramIndex and PrepareBlend read a negative value as format 0,
    // an untextured primitive.
    cachedFormat = -1;
    boundTexture[0] = boundTexture[1] = 0;

    scratch.reset(new uint8_t[kScratchBytes]);
    batchVertices.reset(new GLVertex[kBatchVertices]);
    batchIndices.reset(new uint16_t[kBatchIndices]);
    // Holds one converted polygon at a time. Its contents are overwritten by the next polygon, so
    // they have to be copied into the batch or the queue before that.
    convertBuffer.reset(new GLVertex[kMaxPolygonVertices]);
    ZBuildGammaTable(kScreenshotGamma, gammaTable);
    return true;
}

// Can be called more than once: the second call finds isDevice false and returns. Work still in
// the batch or the queue is not drawn.
void ZD3DDevice::Shutdown() {
    if (!isDevice)
        return;
    const bool alive = WindowAlive();
    // GL names can be deleted just while their context is current, which needs a living window;
    // otherwise this block is skipped and the context alone is deleted below.
    if (context && alive && SDL_GL_MakeCurrent(window, context) == 0) {
        blocks.DeleteAll();
        ZDeleteGLPrograms(programs);
        if (samplers[0])
            glDeleteSamplers(3, samplers);
        if (vertexBuffer)
            glDeleteBuffers(1, &vertexBuffer);
        if (indexBuffer)
            glDeleteBuffers(1, &indexBuffer);
        if (vertexArray)
            glDeleteVertexArrays(1, &vertexArray);
        if (framebuffer)
            glDeleteFramebuffers(1, &framebuffer);
        if (colourBuffer)
            glDeleteRenderbuffers(1, &colourBuffer);
        if (depthBuffer)
            glDeleteRenderbuffers(1, &depthBuffer);
    }
    // A window that is already gone must not be handed back to SDL.
    if (wentFullScreen && alive)
        SDL_SetWindowFullscreen(window, 0);
    if (context)
        SDL_GL_DeleteContext(context);
    context = nullptr;
    isDevice = false;
}

// The pointer is compared and not followed, so a stale one does no harm here. The video subsystem
// is asked about first because the lookup by id needs it.
bool ZD3DDevice::WindowAlive() const {
    // The window may be gone before its devices: look it up by id instead of touching it.
    return windowId && SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetWindowFromID(windowId) == window;
}

// Returns at once when context and window are already current, and otherwise switches to them.
// After a false result no GL call may follow, as it would reach another context or none.
bool ZD3DDevice::MakeCurrent() {
    if (!context)
        return false;
    if (SDL_GL_GetCurrentContext() == context && SDL_GL_GetCurrentWindow() == window)
        return true;
    return WindowAlive() && SDL_GL_MakeCurrent(window, context) == 0;
}

// Makes the off-screen colour and depth buffers at the given size and clears them; used by Init
// and again when the window is resized. The framebuffer object is kept and its two attachments are
// replaced.
bool ZD3DDevice::MakeTarget(int32_t w, int32_t h) {
    if (w < 1 || h < 1 || w > kMaxModeSize || h > kMaxModeSize)
        return false;
    // Pending primitives were placed for the old target, and SubmitBatch derives its scale from
    // the old size, so they go before either changes.
    SubmitBatch();
    if (!framebuffer)
        glGenFramebuffers(1, &framebuffer);
    if (colourBuffer)
        glDeleteRenderbuffers(1, &colourBuffer);
    if (depthBuffer)
        glDeleteRenderbuffers(1, &depthBuffer);
    glGenRenderbuffers(1, &colourBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, bits == 16 ? GL_RGB565 : GL_RGBA8, w, h);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    // The new size is recorded after the framebuffer has proved complete. SubmitBatch picks up the
    // changed scale by itself, because it compares it with the one last sent.
    targetWidth = w;
    targetHeight = h;
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // glClear obeys the depth mask, so depth writes are switched on for the clear and then put
    // back to the tracked state.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(stateDepthWrite ? GL_TRUE : GL_FALSE);
    return true;
}

// ---- state -------------------------------------------------------------------------------------

void ZD3DDevice::ApplyFlags(uint32_t drawFlags, bool replay) {
    const uint32_t key = drawFlags & kKeyBits;
    if (key != cachedKey) {
        const uint32_t changed = key ^ cachedKey;
        if (changed & ZDraw::DepthMask) {
            // Because of DepthKeep the key can change while the comparison does not. After Always,
            // Keep, Always the third word changes the key again, and SetDepthFunc sees GL_ALWAYS
            // still in force and leaves the batch whole.
            switch (ZDraw::DepthOf(key)) {
                case ZDraw::DepthLessEqual:
                    SetDepthFunc(GL_LEQUAL);
                    break;
                case ZDraw::DepthEqual:
                    SetDepthFunc(GL_EQUAL);
                    break;
                case ZDraw::DepthAlways:
                    SetDepthFunc(GL_ALWAYS);
                    break;
                default: // DepthKeep keeps the comparison in force
                    break;
            }
        }
        if (changed & ZDraw::PointSample)
            SetPointSample((key & ZDraw::PointSample) != 0);
        if (changed & ZDraw::NoDepthWrite)
            SetDepthWrite((key & ZDraw::NoDepthWrite) == 0);
        if (changed & ZDraw::AlphaRef128)
            SetAlphaRef((key & ZDraw::AlphaRef128) ? 128.0f : 0.0f);
        // No perspective travels with each vertex (w = 1) and needs no state.
        cachedKey = key;
    }
    uint32_t blend = ZDraw::BlendOf(drawFlags);
    if (!replay && (drawFlags & ZDraw::NoColour))
        blend = kBlendNoColour;
    if (blend != cachedBlend)
        SetBlend(blend);
}

// This and the setters below share one pattern: return if nothing changes, so that batches stay
// long, and otherwise submit first, because the batch was collected under the old state.
void ZD3DDevice::SetDepthFunc(GLenum func) {
    if (func == stateDepthFunc)
        return;
    SubmitBatch();
    glDepthFunc(func);
    stateDepthFunc = func;
}

void ZD3DDevice::SetPointSample(bool point) {
    if (point == statePointSample)
        return;
    SubmitBatch();
    glBindSampler(0, samplers[point ? 1 : 0]);
    statePointSample = point;
}

void ZD3DDevice::SetDepthWrite(bool write) {
    if (write == stateDepthWrite)
        return;
    SubmitBatch();
    glDepthMask(write ? GL_TRUE : GL_FALSE);
    stateDepthWrite = write;
}

// The value reaches the shader as a uniform when a batch is submitted, so the pending batch has to
// go while the old one is still stored.
void ZD3DDevice::SetAlphaRef(float ref) {
    if (ref == alphaRef)
        return;
    SubmitBatch();
    alphaRef = ref;
}

// Records the wish without touching GL. Whether blending is needed also depends on the vertices'
// alpha, which PrepareBlend learns when the primitive is appended.
void ZD3DDevice::SetBlend(uint32_t blendKey) {
    cachedBlend = blendKey;
}

// Chooses the GL blend state for the next primitive and switches blending off where it cannot
// change the result. It reads the bound texture and the format, so BindTextures and SetFormat come
// first; it sets drawOpaque, which ProgramIndex reads, so BatchReserve comes after.
void ZD3DDevice::PrepareBlend(bool opaqueVertices) {
    const uint32_t format = cachedFormat < 0 ? 0 : static_cast<uint32_t>(cachedFormat);
    const bool textured = (format & (kFormatTex1 | kFormatTex2)) && boundName[0] != 0;
    // Slots 0 and 1 have no alpha: their texels read as opaque.
    const bool opaqueTexels = !textured || boundSlot[0] <= 1;
    // With source alpha 1, alpha blending gives source x 1 + old x 0 and the no-colour mode gives
    // source x 1, both the plain source. The additive and multiplying modes use the old pixel even
    // then and stay on.
    const bool opaque = opaqueVertices && opaqueTexels &&
                        (cachedBlend == ZDraw::BlendAlpha || cachedBlend == kBlendNoColour);
    drawOpaque = opaque;
    const uint32_t want = opaque ? kBlendOff : cachedBlend;
    if (want == stateBlend)
        return;
    SubmitBatch();
    if (want == kBlendOff) {
        glDisable(GL_BLEND);
    } else {
        // Enabling is needed just when coming from the off state; a change between two blend modes
        // needs new factors alone.
        if (stateBlend == kBlendOff)
            glEnable(GL_BLEND);
        GLenum source, dest;
        BlendFactors(want, source, dest);
        glBlendFunc(source, dest);
    }
    stateBlend = want;
}

// Makes a handle current on a drawing unit: 0 for the texture, 1 for the light map. A handle out
// of range counts as 0, no texture, and so does one whose place is empty.
void ZD3DDevice::BindTexture(int unit, int32_t handle) {
    if (handle < 0 || handle >= kTextureHandles)
        handle = 0;
    if (boundTexture[unit] == handle)
        return;
    const ZGLTextureBlocks::Place& place = places[handle];
    // Several handles can share one array texture, so the GL name and not the handle decides
    // whether the batch must end.
    const GLuint name = (handle && place.block >= 0) ? blocks.Get(place.block).name : 0;
    if (name != boundName[unit]) {
        // Another array texture: the batch so far goes first. Within one array only the
        // vertices' layer changes.
        SubmitBatch();
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D_ARRAY, name);
        boundName[unit] = name;
        boundSlot[unit] = name ? blocks.Get(place.block).slot : 0;
    }
    // A layer of -1 marks a vertex without a texture on this unit; AppendPrimitive copies the
    // value into the vertices.
    boundLayer[unit] = name ? static_cast<float>(place.layer) : -1.0f;
    boundTexture[unit] = handle;
}

void ZD3DDevice::BindTextures(uint32_t drawFlags) {
    BindTexture(0, ZDraw::TextureOf(drawFlags));
    BindTexture(1, ZDraw::LightMapOf(drawFlags));
}

// Needs no submit: the format acts through the program index, and BatchReserve starts a new batch
// when that changes.
void ZD3DDevice::SetFormat(uint32_t format) {
    cachedFormat = format;
}

// A light map gives the two-texture format whether or not a texture is named as well, so the
// formats for one and two textures exclude each other.
uint32_t ZD3DDevice::VertexFormat(uint32_t drawFlags) const {
    uint32_t format = (drawFlags & ZDraw::NoColour) ? 0 : kFormatColour;
    if (drawFlags & ZDraw::LightMapMask)
        format |= kFormatTex2;
    else if (drawFlags & ZDraw::TextureMask)
        format |= kFormatTex1;
    return format;
}

// The index is a sum of bits: 1 for a texture, 2 for a light map, plus kProgramOpaque. A blended
// primitive with both bound gets 3. It depends on the current bindings, format and drawOpaque, so
// it is right just for the primitive being appended.
int32_t ZD3DDevice::ProgramIndex() const {
    // A stage without a texture passes its input on, so an unbound handle reads as white.
    const uint32_t format = cachedFormat < 0 ? 0 : static_cast<uint32_t>(cachedFormat);
    const bool first = (format & (kFormatTex1 | kFormatTex2)) && boundName[0] != 0;
    const bool second = (format & kFormatTex2) && boundName[1] != 0;
    return (first ? 1 : 0) | (second ? 2 : 0) | (drawOpaque ? kProgramOpaque : 0);
}

// Fog applies to whole batches through uniforms, hence the submit before the values change. Equal
// start and end turn it off and leave the other values as they were.
void ZD3DDevice::SetFog(float start, float end, uint32_t colour) {
    if (!isDevice || !MakeCurrent())
        return;
    SubmitBatch();
    if (start == end) {
        fog[2] = 0.0f;
        return;
    }
    fog[0] = start;
    fog[1] = end;
    fog[2] = 1.0f;
    // The colour word holds alpha, red, green and blue from the top byte down: 0x00FF8040 gives
    // red 1.0, green 0.502, blue 0.251 and alpha 0.
    fogColour[0] = ((colour >> 16) & 255) / 255.0f;
    fogColour[1] = ((colour >> 8) & 255) / 255.0f;
    fogColour[2] = (colour & 255) / 255.0f;
    fogColour[3] = ((colour >> 24) & 255) / 255.0f;
}

// ---- batches -----------------------------------------------------------------------------------

void ZD3DDevice::Convert(const ZVertex* v, uint32_t drawFlags, uint32_t format, GLVertex& out) {
    out.x = v->sx;
    out.y = v->sy;
    out.z = v->sz;
    float w = 1.0f;
    // The reciprocal depth gives w for perspective-correct interpolation: rhw 0.25 becomes w 4.
    // Zero and negative values keep w at 1, as does one so small that its inverse is infinite.
    if (!(drawFlags & ZDraw::NoPerspective) && v->rhw > 0.0f) {
        float inverse = 1.0f / v->rhw;
        if (std::isfinite(inverse))
            w = inverse;
    }
    out.w = w;
    out.colour = (format & kFormatColour) ? v->colour : 0xFFFFFFFFu;
    out.u = v->u;
    out.v = v->v;
    out.lu = v->lu;
    out.lv = v->lv;
    out.layer0 = -1.0f;
    out.layer1 = -1.0f;
}

// Turns vertices into white ones that use the light-map coordinates as their first pair. Source
// and destination may be the same array, because lu and lv are not changed before they are read.
void ZD3DDevice::LightCopy(const GLVertex* from, int32_t count, GLVertex* to) {
    for (int32_t i = 0; i < count; ++i) {
        to[i] = from[i];
        to[i].u = from[i].lu;
        to[i].v = from[i].lv;
        to[i].colour = 0xFFFFFFFFu;
    }
}

// Checks a polygon and converts it into convertBuffer. One null vertex rejects the whole polygon;
// the buffer may then hold a partial copy, which the caller must not use.
bool ZD3DDevice::ConvertPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count,
                                uint32_t format, uint32_t& type) {
    if (!isDevice || !vertices || count < 2 || count > kMaxPolygonVertices)
        return false;
    type = ZDraw::KindOf(drawFlags);
    if (type > kOpenStrip)
        return false;
    if (type == kFan && count < 3)
        return false;
    // An outline has its own upper limit, apart from the general one tested above.
    if (type == kClosedStrip && count > MaxOutlineVertices())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (!vertices[i])
            return false;
        Convert(vertices[i], drawFlags, format, convertBuffer[i]);
    }
    return true;
}

// Claims room in the batch and submits the old batch first when the primitive needs another mode
// or program or would not fit. The caller must fill exactly what it asked for. One request may not
// exceed an empty batch, since the size is not tested again after the submit.
ZD3DDevice::GLVertex* ZD3DDevice::BatchReserve(int32_t vertexCount, int32_t indexCount, GLenum mode,
                                               uint16_t*& indices, uint16_t& base) {
    const int32_t program = ProgramIndex();
    if (mode != batchMode || program != batchProgram ||
        batchVertexCount + vertexCount > kBatchVertices ||
        batchIndexCount + indexCount > kBatchIndices) {
        SubmitBatch();
        batchMode = mode;
        batchProgram = program;
    }
    GLVertex* at = batchVertices.get() + batchVertexCount;
    indices = batchIndices.get() + batchIndexCount;
    // Indices count from the start of the batch. With 10 vertices already waiting, a four-cornered
    // fan gets base 10 and the indices 10, 11, 12, 10, 12, 13.
    base = static_cast<uint16_t>(batchVertexCount);
    batchVertexCount += vertexCount;
    batchIndexCount += indexCount;
    return at;
}

// Copies one primitive into the batch with the layers bound now. Flags, textures and format must
// have been applied beforehand.
void ZD3DDevice::AppendPrimitive(const GLVertex* vertices, int32_t count, uint32_t type) {
    const GLenum mode = type == kFan ? GL_TRIANGLES : GL_LINES;
    bool opaqueVertices = true;
    for (int32_t i = 0; i < count; ++i)
        opaqueVertices = opaqueVertices && (vertices[i].colour >> 24) == 255;
    // Must come before the reservation: it may submit the batch, and space reserved but not yet
    // filled would be drawn with it.
    PrepareBlend(opaqueVertices);
    uint16_t* index = nullptr;
    uint16_t base = 0;
    GLVertex* at = BatchReserve(count, IndexCountFor(type, count), mode, index, base);
    for (int32_t i = 0; i < count; ++i) {
        at[i] = vertices[i];
        at[i].layer0 = boundLayer[0];
        at[i].layer1 = boundLayer[1];
    }
    if (type == kFan) {
        // The triangles share the first vertex: five vertices give 0-1-2, 0-2-3 and 0-3-4, offset
        // by base.
        for (int32_t i = 1; i + 1 < count; ++i) {
            *index++ = base;
            *index++ = static_cast<uint16_t>(base + i);
            *index++ = static_cast<uint16_t>(base + i + 1);
        }
    } else {
        for (int32_t i = 0; i + 1 < count; ++i) {
            *index++ = static_cast<uint16_t>(base + i);
            *index++ = static_cast<uint16_t>(base + i + 1);
        }
        // The segment from the last vertex back to the first closes the outline.
        if (type == kClosedStrip) {
            *index++ = static_cast<uint16_t>(base + count - 1);
            *index++ = base;
        }
    }
}

// Sends the collected primitives to GL in one draw call and empties the batch. Uniforms take the
// values held at this moment, which is why the setters submit before they store new ones. The
// context must be current and the target framebuffer bound.
void ZD3DDevice::SubmitBatch() {
    if (batchIndexCount == 0) {
        batchVertexCount = 0;
        return;
    }
    if (batchProgram != currentProgram) {
        glUseProgram(programs[batchProgram].program);
        currentProgram = batchProgram;
    }
    // Uniforms belong to a program, so the last values sent are remembered per program and a value
    // is sent again when this one has an older copy.
    ZGLProgram& p = programs[batchProgram];
    // Clip space is 2 units across, so one pixel of a 640-wide target is 2 / 640 = 0.003125 of it.
    const float scale[2] = {2.0f / static_cast<float>(targetWidth),
                            2.0f / static_cast<float>(targetHeight)};
    if (p.sentScale[0] != scale[0] || p.sentScale[1] != scale[1]) {
        glUniform2f(p.scale, scale[0], scale[1]);
        p.sentScale[0] = scale[0];
        p.sentScale[1] = scale[1];
    }
    if (p.sentAlphaRef != alphaRef) {
        glUniform1f(p.alphaRef, alphaRef);
        p.sentAlphaRef = alphaRef;
    }
    if (std::memcmp(p.sentFog, fog, sizeof fog) != 0) {
        glUniform3f(p.fog, fog[0], fog[1], fog[2]);
        std::memcpy(p.sentFog, fog, sizeof fog);
    }
    if (std::memcmp(p.sentFogColour, fogColour, sizeof fogColour) != 0) {
        glUniform4f(p.fogColour, fogColour[0], fogColour[1], fogColour[2], fogColour[3]);
        std::memcpy(p.sentFogColour, fogColour, sizeof fogColour);
    }
    // glBufferData copies the vertices before it returns, so the arrays can be refilled at once.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLVertex)) * batchVertexCount,
                 batchVertices.get(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(uint16_t)) * batchIndexCount, batchIndices.get(),
                 GL_STREAM_DRAW);
    glDrawElements(batchMode, batchIndexCount, GL_UNSIGNED_SHORT, nullptr);
    ++drawCalls;
    batchVertexCount = 0;
    batchIndexCount = 0;
}

// ---- drawing -----------------------------------------------------------------------------------

void ZD3DDevice::DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) {
    const uint32_t format = VertexFormat(drawFlags);
    uint32_t type = 0;
    if (!ConvertPolygon(vertices, drawFlags, count, format, type))
        return;
    if (drawFlags & ZDraw::Deferred) {
        Queue(convertBuffer.get(), count, drawFlags, format, type);
        return;
    }
    ApplyFlags(drawFlags, false);
    BindTextures(drawFlags);
    SetFormat(format);
    AppendPrimitive(convertBuffer.get(), count, type);
    PolygonDrawn(convertBuffer.get(), count, type, drawFlags);
}

// Replaces the kind bits and goes through DrawPolygon, so a line obeys the same checks, flags and
// deferral as a polygon.
void ZD3DDevice::DrawLine(ZVertex** vertices, uint32_t drawFlags) {
    DrawPolygon(vertices, (drawFlags & ~ZDraw::KindMask) | ZDraw::Kind(ZDraw::KindStrip), 2);
}

// Adds a triangle list to the batch. If the vertex array has no null and fits, it is stored once
// and shared: a quad of two triangles takes 4 vertices instead of 6. Otherwise the triangles are
// appended one at a time with their own corners.
void ZD3DDevice::AppendIndexedTriangles(ZVertex** vertices, int32_t vertexCount,
                                        const uint16_t* indices, int32_t indexCount,
                                        uint32_t drawFlags, uint32_t format, bool lightCopy) {
    int32_t valid = 0;
    bool allVertices = vertexCount <= kBatchVertices;
    for (int32_t i = 0; allVertices && i < vertexCount; ++i)
        allVertices = vertices[i] != nullptr;
    // The usable triangles are counted beforehand, because BatchReserve needs the exact number of
    // indices. One or two indices left over at the end are ignored: 8 indices make 2 triangles.
    for (int32_t i = 0; i + 2 < indexCount; i += 3)
        valid += TriangleValid(vertices, vertexCount, indices + i) ? 1 : 0;
    if (valid == 0)
        return;
    if (allVertices && valid * 3 <= kBatchIndices) {
        bool opaqueVertices = true;
        // Without vertex colour, or in a light copy, the vertices come out white with full alpha,
        // so the callers' colours need no look.
        if ((format & kFormatColour) && !lightCopy)
            for (int32_t i = 0; i < vertexCount; ++i)
                opaqueVertices = opaqueVertices && (vertices[i]->colour >> 24) == 255;
        PrepareBlend(opaqueVertices);
        // The vertices once, the triangles by index.
        uint16_t* index = nullptr;
        uint16_t base = 0;
        GLVertex* at = BatchReserve(vertexCount, valid * 3, GL_TRIANGLES, index, base);
        for (int32_t i = 0; i < vertexCount; ++i) {
            Convert(vertices[i], drawFlags, format, at[i]);
            if (lightCopy)
                LightCopy(at + i, 1, at + i);
            at[i].layer0 = boundLayer[0];
            at[i].layer1 = boundLayer[1];
        }
        for (int32_t i = 0; i + 2 < indexCount; i += 3) {
            // The same test as in the count, so that what is written matches what was reserved.
            if (!TriangleValid(vertices, vertexCount, indices + i))
                continue;
            for (int k = 0; k < 3; ++k)
                *index++ = static_cast<uint16_t>(base + indices[i + k]);
        }
        return;
    }
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        GLVertex tri[3];
        if (!ConvertTriangle(vertices, vertexCount, indices + i, drawFlags, format, tri))
            continue;
        if (lightCopy)
            LightCopy(tri, 3, tri);
        AppendPrimitive(tri, 3, kFan);
    }
}

// The range is tested before the pointer is read, so a bad index does not reach past the vertex
// array.
bool ZD3DDevice::TriangleValid(ZVertex** vertices, int32_t vertexCount, const uint16_t* triangle) {
    for (int k = 0; k < 3; ++k)
        if (triangle[k] >= vertexCount || !vertices[triangle[k]])
            return false;
    return true;
}

bool ZD3DDevice::ConvertTriangle(ZVertex** vertices, int32_t vertexCount, const uint16_t* triangle,
                                 uint32_t drawFlags, uint32_t format, GLVertex out[3]) {
    if (!TriangleValid(vertices, vertexCount, triangle))
        return false;
    for (int k = 0; k < 3; ++k)
        Convert(vertices[triangle[k]], drawFlags, format, out[k]);
    return true;
}

// Immediate fans take the shared-vertex path. Immediate line kinds draw each triangle as a closed
// outline, three segments or six indices. Deferred triangles are queued singly as fans of three.
void ZD3DDevice::DrawIndexed(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                             int32_t indexCount, uint32_t drawFlags) {
    if (!isDevice || !vertices || !indices || vertexCount < 1 || indexCount < 3)
        return;
    const uint32_t type = ZDraw::KindOf(drawFlags);
    if (type > kOpenStrip)
        return;
    const uint32_t format = VertexFormat(drawFlags);
    const bool deferred = (drawFlags & ZDraw::Deferred) != 0;
    // State is applied for immediate drawing alone; a deferred triangle gets its own when
    // replayed.
    if (!deferred) {
        ApplyFlags(drawFlags, false);
        BindTextures(drawFlags);
        SetFormat(format);
        if (type == kFan) {
            AppendIndexedTriangles(vertices, vertexCount, indices, indexCount, drawFlags, format,
                                   false);
            return;
        }
    }
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        GLVertex tri[3];
        if (!ConvertTriangle(vertices, vertexCount, indices + i, drawFlags, format, tri))
            continue;
        if (deferred)
            Queue(tri, 3, drawFlags, format, kFan);
        else
            AppendPrimitive(tri, 3, kClosedStrip);
    }
}

// ---- deferred queue ----------------------------------------------------------------------------

ZD3DDevice::GLVertex* ZD3DDevice::ScratchAlloc(int32_t count, uint32_t& offset) {
    const uint32_t bytes = static_cast<uint32_t>(count) * sizeof(GLVertex);
    if (scratchOffset >= static_cast<uint32_t>(kScratchFlushAt))
        Flush();
    if (scratchOffset + bytes > static_cast<uint32_t>(kScratchBytes))
        Flush();
    if (scratchOffset + bytes > static_cast<uint32_t>(kScratchBytes))
        return nullptr;
    offset = scratchOffset;
    scratchOffset += bytes;
    return ScratchAt(offset);
}

// Copies the vertices, since the caller's array is reused for the next primitive. The record keeps
// the flag word, so its texture handles are looked up at replay and not here. A primitive that
// finds no room is dropped.
void ZD3DDevice::Queue(const GLVertex* vertices, int32_t count, uint32_t drawFlags, uint32_t format,
                       uint32_t type) {
    uint32_t offset = 0;
    GLVertex* at = ScratchAlloc(count, offset);
    if (!at)
        return;
    std::memcpy(at, vertices, sizeof(GLVertex) * static_cast<size_t>(count));
    queue[queueLength++] =
        QueueRecord{drawFlags, static_cast<uint32_t>(count), format, offset, type};
    // Flushing as soon as the last record is taken guarantees a free one at the next call.
    if (queueLength == kQueueRecords)
        Flush();
}

void ZD3DDevice::ReplayRecord(const QueueRecord& record) {
    ApplyFlags(record.flags, true);
    BindTextures(record.flags);
    SetFormat(record.format);
    AppendPrimitive(ScratchAt(record.offset), static_cast<int32_t>(record.count), record.type);
}

void ZD3DDevice::ReplayQueue() {
    // Records are taken off before drawing, so a flush from inside cannot see them twice.
    const int32_t length = queueLength;
    queueLength = 0;
    for (int32_t i = 0; i < length; ++i)
        ReplayRecord(queue[i]);
    // Reset at the end, because the records' vertices stay in this buffer until AppendPrimitive
    // has copied them into the batch.
    scratchOffset = 0;
}

// Returns the number of queued primitives, not of draw calls. The last of them may still be
// waiting in the batch afterwards; Present submits it.
int32_t ZD3DDevice::Flush() {
    if (!isDevice)
        return 0;
    const int32_t drawn = queueLength;
    ReplayQueue();
    return drawn;
}

// ---- frames ------------------------------------------------------------------------------------

void ZD3DDevice::BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) {
    if (!isDevice || !MakeCurrent())
        return;
    SubmitBatch();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, targetWidth, targetHeight);
    GLbitfield mask = 0;
    if (clearFlags & ZClear::Colour) {
        glClearColor(((clearColour >> 16) & 255) / 255.0f, ((clearColour >> 8) & 255) / 255.0f,
                     (clearColour & 255) / 255.0f, ((clearColour >> 24) & 255) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & ZClear::Depth) {
        glClearDepth(clearDepth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (mask) {
        // Clearing ignores the depth-write state, as the display clear does.
        glDepthMask(GL_TRUE);
        glClear(mask);
        glDepthMask(stateDepthWrite ? GL_TRUE : GL_FALSE);
    }
}

void ZD3DDevice::EndFrame() {
    if (!isDevice || !MakeCurrent())
        return;
    // The queue has to be replayed before presenting, or its primitives would miss this picture.
    Flush();
    Present();
    // Works with BeforeOverlay in full screen: from 0, that command presents and sets 1, and this
    // sets it back to 0.
    if (fullScreen)
        flipParity ^= 1;
}

// Copies the source rectangle of the target to the window and swaps. The target keeps its
// contents, so the same picture can be drawn on and presented again.
void ZD3DDevice::Present() {
    SubmitBatch();
    int drawableW = 0, drawableH = 0, windowW = 0, windowH = 0;
    SDL_GL_GetDrawableSize(window, &drawableW, &drawableH);
    SDL_GetWindowSize(window, &windowW, &windowH);
    ZRect to{0, 0, drawableW, drawableH};
    if (!fullScreen && windowW > 0 && windowH > 0) {
        // The destination is the client area in screen coordinates; GL wants it in the
        // drawable's pixels, rows counted from the bottom.
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        // On a high-density display the drawable has more pixels than the window has units: a
        // window 800 wide with a drawable of 1600 gives a factor of 2.
        const double sx = static_cast<double>(drawableW) / windowW;
        const double sy = static_cast<double>(drawableH) / windowH;
        to.left = static_cast<int32_t>((destRect.left - x) * sx);
        to.right = static_cast<int32_t>((destRect.right - x) * sx);
        to.top = static_cast<int32_t>((destRect.top - y) * sy);
        to.bottom = static_cast<int32_t>((destRect.bottom - y) * sy);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The destination may leave part of the window uncovered, and after a swap the back buffer's
    // contents are undefined, so it starts out black.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Equal sizes are copied pixel for pixel; other sizes are smoothed.
    const bool same = (to.right - to.left) == (sourceRect.right - sourceRect.left) &&
                      (to.bottom - to.top) == (sourceRect.bottom - sourceRect.top);
    // The target's rows run top down; the window's bottom up: the blit turns the picture over.
    glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, to.left,
                      drawableH - to.top, to.right, drawableH - to.bottom, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    // Later drawing must go to the off-screen target again and not to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// ---- window messages and commands --------------------------------------------------------------

int32_t ZD3DDevice::OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
    if (!isDevice)
        return 0;
    switch (message) {
        case ZMsg::Move:
            if (!fullScreen)
                Moved(ZMsg::LowWord(lParam), ZMsg::HighWord(lParam));
            return 1;
        case ZMsg::Size:
            if (!fullScreen)
                Resized(wParam, ZMsg::LowWord(lParam), ZMsg::HighWord(lParam));
            return 1;
        case ZMsg::ActivateApp:
            return 1;
        default:
            return 0;
    }
}

// The message's position serves just to notice a change; the real position and size are then asked
// of SDL. The render target is left alone.
void ZD3DDevice::Moved(int32_t x, int32_t y) {
    if (x == lastX && y == lastY)
        return;
    lastX = x;
    lastY = y;
    if (!WindowAlive())
        return;
    int w = 0, h = 0, left = 0, top = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowPosition(window, &left, &top);
    if (w < 1 || h < 1)
        return;
    width = w;
    height = h;
    destRect = {left, top, left + w, top + h};
}

void ZD3DDevice::Resized(uint32_t kind, int32_t w, int32_t h) {
    // Leaves before the size is remembered, so a window minimised at 800 x 600 and restored to it
    // matches the last size and keeps its target.
    if (kind == ZMsg::SizeMinimized)
        return;
    if (w == lastW && h == lastH)
        return;
    lastW = w;
    lastH = h;
    if (!MakeCurrent())
        return;
    int cw = 0, ch = 0, left = 0, top = 0;
    SDL_GetWindowSize(window, &cw, &ch);
    SDL_GetWindowPosition(window, &left, &top);
    if (cw < 1 || ch < 1 || cw > kMaxModeSize || ch > kMaxModeSize)
        return;
    // The back buffer and depth buffer are made again at the new size; textures stay.
    if (!MakeTarget(cw, ch))
        return;
    // The rectangles follow after the new target exists, so a failed attempt leaves the former
    // ones in place.
    width = cw;
    height = ch;
    sourceRect = {0, 0, cw, ch};
    destRect = {left, top, left + cw, top + ch};
}

// Clears colour and depth inside a rectangle, cut to the target; an empty remainder does nothing.
// The context must already be current, which Command sees to.
void ZD3DDevice::ClearRect(const ZRect* rect, uint32_t colour) {
    if (!rect)
        return;
    const int32_t left = std::max(0, rect->left), top = std::max(0, rect->top);
    const int32_t right = std::min(targetWidth, rect->right);
    const int32_t bottom = std::min(targetHeight, rect->bottom);
    if (right <= left || bottom <= top)
        return;
    SubmitBatch();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glEnable(GL_SCISSOR_TEST);
    // GL counts scissor rows from its row 0, and the target keeps its top row there, so top is
    // used without turning it over.
    glScissor(left, top, right - left, bottom - top);
    glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f,
                 (colour & 255) / 255.0f, ((colour >> 24) & 255) / 255.0f);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(stateDepthWrite ? GL_TRUE : GL_FALSE);
    glDisable(GL_SCISSOR_TEST);
}

// Writes the shown picture, top row first, as width x height x 3 bytes into the caller's buffer,
// which must be that large. On false nothing has been written.
bool ZD3DDevice::ReadPicture(uint8_t* rgb) {
    if (!isDevice || !rgb || !MakeCurrent())
        return false;
    SubmitBatch();
    const int32_t sw = sourceRect.right - sourceRect.left;
    const int32_t sh = sourceRect.bottom - sourceRect.top;
    GLuint scaledFramebuffer = 0, scaledColour = 0;
    int32_t x = sourceRect.left, y = sourceRect.top;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (sw != width || sh != height) {
        // The shown picture is the source rectangle stretched to the device size.
        glGenRenderbuffers(1, &scaledColour);
        glBindRenderbuffer(GL_RENDERBUFFER, scaledColour);
        glRenderbufferStorage(GL_RENDERBUFFER, bits == 16 ? GL_RGB565 : GL_RGBA8, width, height);
        glGenFramebuffers(1, &scaledFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaledFramebuffer);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  scaledColour);
        glBlitFramebuffer(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom, 0,
                          0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scaledFramebuffer);
        x = 0;
        y = 0;
    }
    const size_t pixels = static_cast<size_t>(width) * height;
    if (bits == 16) {
        // Channels widened to 8 bits by shifting, as the masks of a 16-bit surface give them.
        std::vector<uint16_t> packed(pixels);
        glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, packed.data());
        // Shifting leaves the low bits zero, so full red or blue becomes 31 << 3 = 248 and full
        // green 63 << 2 = 252, not 255.
        for (size_t i = 0; i < pixels; ++i) {
            rgb[i * 3 + 0] = static_cast<uint8_t>((packed[i] >> 11) << 3);
            rgb[i * 3 + 1] = static_cast<uint8_t>(((packed[i] >> 5) & 63) << 2);
            rgb[i * 3 + 2] = static_cast<uint8_t>((packed[i] & 31) << 3);
        }
    } else {
        glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
    if (scaledFramebuffer) {
        glDeleteFramebuffers(1, &scaledFramebuffer);
        glDeleteRenderbuffers(1, &scaledColour);
    }
    // Both the read and the draw binding go back to the target, as the drawing methods expect.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    return true;
}

bool ZD3DDevice::Screenshot(const char* path) {
    if (!path)
        return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    if (!ReadPicture(rgb.data()))
        return false;
    return ZWriteScreenshot(path, width, height, rgb.data(), gammaTable);
}

// Runs a numbered command whose two arguments are numbers or pointers depending on the code. The
// result is 1 even for unknown codes and for commands that had no effect; 0 means no device or no
// back-buffer object.
int32_t ZD3DDevice::Command(int32_t code, intptr_t first, intptr_t second) {
    if (!isDevice)
        return 0;
    const int32_t packed = static_cast<int32_t>(second);
    switch (code) {
        case ZVideoCommand::NewClipper: // the GL window needs none
            return 1;
        case ZVideoCommand::WindowMoved:
            if (!fullScreen)
                Moved(ZMsg::LowWord(packed), ZMsg::HighWord(packed));
            return 1;
        case ZVideoCommand::WindowResized:
            if (!fullScreen)
                Resized(static_cast<uint32_t>(first), ZMsg::LowWord(packed),
                        ZMsg::HighWord(packed));
            return 1;
        case ZVideoCommand::Screenshot:
            Screenshot(reinterpret_cast<const char*>(second));
            return 1;
        case ZVideoCommand::BackBuffer: // no back-buffer surface object exists on GL
            return 0;
        case ZVideoCommand::ClearRect:
            if (MakeCurrent())
                ClearRect(reinterpret_cast<const ZRect*>(first), static_cast<uint32_t>(second));
            return 1;
        case ZVideoCommand::SetWindow: {
            auto* target = ZSdlWindow(reinterpret_cast<ZWindowHandle>(first));
            // The context moves to the new window first, and pointer and id change together when
            // that worked; WindowAlive needs them to match.
            if (target && target != window && SDL_GL_MakeCurrent(target, context) == 0) {
                window = target;
                windowId = SDL_GetWindowID(target);
            }
            return 1;
        }
        case ZVideoCommand::PresentRects: {
            const auto* dest = reinterpret_cast<const ZRect*>(first);
            const auto* source = reinterpret_cast<const ZRect*>(second);
            if (!dest || !source)
                return 1;
            const int32_t dw = dest->right - dest->left, dh = dest->bottom - dest->top;
            // The source is cut to the target before the check, so a rectangle lying wholly
            // outside it is refused and the former pair stays in force.
            ZRect s{std::max(0, source->left), std::max(0, source->top),
                    std::min(targetWidth, source->right), std::min(targetHeight, source->bottom)};
            if (dw < 1 || dh < 1 || dw > kMaxModeSize || dh > kMaxModeSize || s.right <= s.left ||
                s.bottom <= s.top)
                return 1;
            destRect = *dest;
            sourceRect = s;
            // The device size becomes the destination's. Showing a 320 x 240 source at 640 x 480
            // makes ReadPicture stretch to 640 x 480 as well.
            width = dw;
            height = dh;
            return 1;
        }
        case ZVideoCommand::Flush:
            Flush();
            return 1;
        case ZVideoCommand::BeforeOverlay:
            // Shows the picture so far unless one has already been shown in this round. The parity
            // is set in full screen alone; in a window neither this nor EndFrame changes it.
            if (flipParity == 0 && MakeCurrent()) {
                Present();
                if (fullScreen)
                    flipParity = 1;
            }
            return 1;
        default:
            return 1;
    }
}

// ---- textures ----------------------------------------------------------------------------------

int32_t ZD3DDevice::CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) {
    if (!isDevice || !header)
        return 0;
    const int32_t w = header->width;
    // A bitmap header marks rows stored top down by a negative height, so the size is its absolute
    // value.
    const int32_t h = header->height < 0 ? -header->height : header->height;
    const uint16_t depth = header->bitCount;
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide ||
        (depth != 8 && depth != 24 && depth != 32))
        return 0;
    const bool lightMap = (textureFlags & ZTex::LightMap) != 0;
    const int32_t first = lightMap ? kFirstLightMap : kFirstTexture;
    const int32_t last = lightMap ? kLastLightMap : kTextureHandles - 1;
    int32_t handle = 0;
    // Light maps and textures have separate handle ranges; the first handle without a block is
    // taken.
    for (int32_t i = first; i <= last && !handle; ++i)
        if (places[i].block < 0)
            handle = i;
    if (!handle || !MakeCurrent())
        return 0; // the range is full: no texture rather than a stolen handle
    // A side beyond GL's limit is cut to it, and UploadTexture then filters the picture down: 4096
    // becomes 2048 where that is the limit.
    const int32_t tw = std::min(w, maxTextureSize);
    const int32_t th = std::min(h, maxTextureSize);
    const int slot = ZTexelSlotFor(depth, textureFlags);
    const int levels = (textureFlags & ZTex::Mipmaps) ? 3 : 1;
    // Unit 2 is the loading unit, so the units used for drawing keep their bindings.
    if (!blocks.Allocate(tw, th, slot, levels, GL_TEXTURE2, places[handle]))
        return 0;
    return handle;
}

// Decodes an image and loads it into the handle's layer, one mip level after another. The size and
// slot chosen by CreateTexture hold, whatever the size of the new image.
void ZD3DDevice::UploadTexture(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                               uint32_t textureFlags) {
    if (!isDevice || handle < 1 || handle >= kTextureHandles || places[handle].block < 0)
        return;
    ZRgbaImage image;
    if (!ZDecodeImage(header, pixels, image) || !MakeCurrent())
        return;
    // Pending primitives see the picture they were drawn with.
    SubmitBatch();
    const ZGLTextureBlocks::Place place = places[handle];
    const ZGLTextureBlocks::Block& block = blocks.Get(place.block);
    const ZTexelFormat& texel = ZTexelFormatOf(block.slot);
    GLenum format = 0, type = 0;
    ZGLTextureBlocks::TexelLayout(block.slot, format, type);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, block.name);
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> packed;
    std::vector<uint32_t> wide;
    for (int level = 0; level < block.levels; ++level) {
        // Sides halve per level but stop at 1: a 64 x 2 block has levels of 64 x 2, 32 x 1 and 16
        // x 1.
        const int32_t lw = std::max(1, block.width >> level);
        const int32_t lh = std::max(1, block.height >> level);
        // Each level is filtered from the full image and not from the level above, so rounding
        // does not add up.
        ZBoxFilter(image, lw, lh, rgba);
        packed.resize(static_cast<size_t>(lw) * lh * static_cast<size_t>(texel.bytes));
        // Texels are first packed to the slot's own size and then expanded to 32 bits, the form in
        // which they are uploaded.
        ZPackTexels(rgba.data(), lw * lh, block.slot, textureFlags, image.hasAlpha, packed.data());
        wide.resize(static_cast<size_t>(lw) * lh);
        ZExpandTexels(packed.data(), lw * lh, block.slot, wide.data());
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, place.layer, lw, lh, 1, format, type,
                        wide.data());
    }
}

// Frees the handle for CreateTexture. The batch goes first, since its vertices may still refer to
// this layer.
void ZD3DDevice::ReleaseTexture(int32_t handle) {
    if (!isDevice || handle < 1 || handle >= kTextureHandles || places[handle].block < 0)
        return;
    if (!MakeCurrent())
        return;
    SubmitBatch();
    // Gives a GL name just when the array texture itself was deleted, and 0 while it lives on.
    const GLuint gone = blocks.Free(places[handle]);
    places[handle] = ZGLTextureBlocks::Place{};
    for (int unit = 0; unit < 2; ++unit) {
        // BindTexture works with handles of 0 and up, so -1 matches none and forces a new lookup
        // even if the same handle is given out again.
        if (boundTexture[unit] == handle)
            boundTexture[unit] = -1; // looked up again on next use
        // Another handle of the deleted array may be the bound one, so names are compared too. GL
        // may reuse a deleted name, and a kept copy would make BindTexture skip the bind.
        if (gone && boundName[unit] == gone) {
            boundName[unit] = 0; // GL unbinds a deleted texture
            boundTexture[unit] = -1;
        }
    }
}
