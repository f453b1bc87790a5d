#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devices/ZVideoDevice.h"
#include "platform/ZSdlWindow.h"
#include "plugin/video/ZGL.h"
#include "plugin/video/ZGLProgram.h"
#include "plugin/video/ZGLTextureBlocks.h"
#include "plugin/video/ZVideoMode.h"

typedef void* SDL_GLContext;

// The hardware video device on GL: texture plus light map in one pass. A descriptor is an object
// of the same class that only names the device, lists its modes and creates working devices.
// Drawing state is cached and primitives are streamed in batches, since the game submits each
// polygon by itself; a batch is drawn whenever a state change needs it.
class ZD3DDevice : public ZVideoDevice, public ZMessageHook {
  public:
    // A descriptor for the renderer of that name.
    explicit ZD3DDevice(const char* rendererName);
    ~ZD3DDevice() override;
    ZD3DDevice(const ZD3DDevice&) = delete;
    ZD3DDevice& operator=(const ZD3DDevice&) = delete;

    const char* GetName() override;
    const char* GetModeList() override;
    ZMessageHook* GetMessageHook() override;

    void DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) override;
    void DrawLine(ZVertex** vertices, uint32_t drawFlags) override;
    void DrawIndexed(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                     int32_t indexCount, uint32_t drawFlags) override;
    int32_t Command(int32_t code, intptr_t first, intptr_t second) override;
    int32_t CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) override;
    void UploadTexture(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                       uint32_t textureFlags) override;
    void ReleaseTexture(int32_t handle) override;
    void BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) override;
    void EndFrame() override;
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    float QueryFloat() override { return 0.0f; }
    void SetFog(float start, float end, uint32_t colour) override;
    ZVideoDevice* Create(const char* mode, ZWindowHandle window) override;
    int32_t Flush() override;

    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override;

    // Array textures holding the device's textures, for tests.
    int32_t TextureBlocks() const { return blocks.BlockCount(); }
    // The picture drawn so far as red, green, blue bytes, top row first (width * height * 3).
    bool ReadPicture(uint8_t* rgb);
    bool IsFullScreen() const { return fullScreen; }
    // GL draw calls made since the device was created (batches, not primitives).
    uint64_t DrawCalls() const { return drawCalls; }

    // Fixed sizes of the device's tables.
    static constexpr int32_t kTextureHandles = ZTex::Handles;
    static constexpr int32_t kFirstLightMap = ZTex::FirstLightMap;
    static constexpr int32_t kLastLightMap = ZTex::LastLightMap;
    static constexpr int32_t kFirstTexture = ZTex::FirstTexture;
    static constexpr int32_t kQueueRecords = 1024;
    static constexpr int32_t kScratchBytes = 1048576;
    static constexpr int32_t kScratchFlushAt = 838860;
    static constexpr int32_t kMaxPolygonVertices = 1024;

  protected:
    // The vertex as the batches and the scratch buffer hold it.
    struct GLVertex {
        float x, y, z, w;
        uint32_t colour; // ARGB, read by GL as blue, green, red, alpha bytes
        float u, v, lu, lv;
        float layer0, layer1; // array layers of the two textures, stamped when batched
    };
    static_assert(sizeof(GLVertex) == 44, "packed vertex");

    // Vertex formats, as bit sets.
    static constexpr uint32_t kFormatColour = 1;
    static constexpr uint32_t kFormatTex1 = 2;
    static constexpr uint32_t kFormatTex2 = 4;

    enum PrimitiveType : uint32_t {
        kFan = ZDraw::KindFan,
        kClosedStrip = ZDraw::KindOutline,
        kOpenStrip = ZDraw::KindStrip
    };

    struct QueueRecord {
        uint32_t flags;
        uint32_t count;
        uint32_t format;
        uint32_t offset; // byte offset of the vertices in the scratch buffer
        uint32_t type;
    };

    // Makes the device class for Create; the multipass device makes its own.
    virtual ZD3DDevice* NewDevice() const { return new ZD3DDevice(name.c_str()); }
    virtual uint32_t VertexFormat(uint32_t drawFlags) const;
    virtual int32_t MaxOutlineVertices() const { return 63; }
    // Texture units used for a primitive's flags: stage 1 only on the single-pass device.
    virtual void BindTextures(uint32_t drawFlags);
    // Draws one queued record during Flush.
    virtual void ReplayRecord(const QueueRecord& record);
    // After a polygon was drawn at once (not deferred): the multipass device keeps it for its
    // light-map pass.
    virtual void PolygonDrawn(const GLVertex* vertices, int32_t count, uint32_t type,
                              uint32_t drawFlags) {}

    bool Init(const char* mode, ZWindowHandle window);
    void Shutdown();

    // Applies draw-flag bits 19-21, 28, 29, 31 and the blend; replayed records take the blend
    // from bits 23-24 alone.
    void ApplyFlags(uint32_t drawFlags, bool replay);
    void SetDepthFunc(GLenum func);
    void SetPointSample(bool point);
    void SetDepthWrite(bool write);
    void SetAlphaRef(float ref);
    void SetBlend(uint32_t blendKey);
    // Settles GL's blending for the primitive about to be batched: a primitive whose every texel
    // and vertex is opaque under the alpha blends is drawn without blending and alpha test, which
    // gives the same picture and lets the rasteriser skip hidden pixels.
    void PrepareBlend(bool opaqueVertices);
    void BindTexture(int unit, int32_t handle);
    void SetFormat(uint32_t format);
    void UseProgramFor();

    // Converts vertices for the batch; no-perspective primitives get w = 1.
    static void Convert(const ZVertex* v, uint32_t drawFlags, uint32_t format, GLVertex& out);
    // Whether the three indices at triangle name vertices that exist.
    static bool TriangleValid(ZVertex** vertices, int32_t vertexCount, const uint16_t* triangle);
    // Converts the triangle of three indices; false (nothing converted) when it is not valid.
    static bool ConvertTriangle(ZVertex** vertices, int32_t vertexCount, const uint16_t* triangle,
                                uint32_t drawFlags, uint32_t format, GLVertex out[3]);
    // Checks and converts a polygon into convertBuffer; false when it is not drawn at all.
    bool ConvertPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count, uint32_t format,
                        uint32_t& type);
    // Appends the valid triangles of an indexed list as one piece of the batch; with lightCopy
    // the light-map coordinates take the place of the first ones and the colour is white.
    void AppendIndexedTriangles(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                                int32_t indexCount, uint32_t drawFlags, uint32_t format,
                                bool lightCopy);
    // A polygon's light-map copy: second coordinates in the first, no colour.
    static void LightCopy(const GLVertex* from, int32_t count, GLVertex* to);
    // Appends a primitive of count vertices to the batch.
    void AppendPrimitive(const GLVertex* vertices, int32_t count, uint32_t type);
    // Room for vertices and indices in the batch for the given draw mode.
    GLVertex* BatchReserve(int32_t vertexCount, int32_t indexCount, GLenum mode, uint16_t*& indices,
                           uint16_t& base);
    int32_t ProgramIndex() const;
    void SubmitBatch();
    // Copies a primitive to the scratch buffer; null when it does not fit even after a flush.
    GLVertex* ScratchAlloc(int32_t count, uint32_t& offset);
    void Queue(const GLVertex* vertices, int32_t count, uint32_t drawFlags, uint32_t format,
               uint32_t type);
    void ReplayQueue();
    GLVertex* ScratchAt(uint32_t offset) {
        return reinterpret_cast<GLVertex*>(scratch.get() + offset);
    }

    bool MakeCurrent();
    bool WindowAlive() const;
    bool MakeTarget(int32_t w, int32_t h);
    void Present();
    void Moved(int32_t x, int32_t y);
    void Resized(uint32_t kind, int32_t w, int32_t h);
    bool Screenshot(const char* path);
    void ClearRect(const ZRect* rect, uint32_t colour);

    // Descriptor part.
    std::string name;
    std::string modeList;
    bool modeListBuilt = false;
    bool isDevice = false;

    // Window and target.
    SDL_Window* window = nullptr;
    uint32_t windowId = 0;
    SDL_GLContext context = nullptr;
    bool fullScreen = false;
    int32_t width = 0, height = 0, bits = 0;
    int32_t targetWidth = 0, targetHeight = 0;
    ZRect destRect{};   // client area in screen coordinates (windowed)
    ZRect sourceRect{}; // part of the target that is shown
    int32_t lastX = INT32_MIN, lastY = INT32_MIN, lastW = -1, lastH = -1;
    int32_t flipParity = 0;
    uint8_t gammaTable[256] = {};
    GLuint framebuffer = 0, colourBuffer = 0, depthBuffer = 0;
    GLuint vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    GLuint samplers[3] = {}; // stage 0 bilinear, stage 0 point, stage 1
    ZGLProgram programs[kProgramCount];
    GLint maxTextureSize = 0;

    // Texture table: where each handle's texture lives (block -1: free handle).
    ZGLTextureBlocks blocks;
    ZGLTextureBlocks::Place places[kTextureHandles] = {};

    // Cached state: the flag bits last applied and what GL holds.
    static constexpr uint32_t kKeyBits = ZDraw::PointSample | ZDraw::DepthMask |
                                         ZDraw::NoPerspective | ZDraw::NoDepthWrite |
                                         ZDraw::AlphaRef128;
    uint32_t cachedKey = 0;
    uint32_t cachedBlend = 0;
    int64_t cachedFormat = -1;
    int32_t boundTexture[2] = {0, 0};
    GLuint boundName[2] = {0, 0};   // the array texture each unit holds
    float boundLayer[2] = {-1, -1}; // the layer of the bound handle
    int32_t currentProgram = -1;
    float alphaRef = 0.0f;
    // What GL holds now.
    GLenum stateDepthFunc = GL_LEQUAL;
    bool statePointSample = false;
    bool stateDepthWrite = true;
    uint32_t stateBlend = 0; // blend key held by GL; kBlendOff when blending is disabled
    static constexpr uint32_t kBlendOff = 5;
    bool drawOpaque = false;       // the primitive being batched is opaque
    int32_t boundSlot[2] = {0, 0}; // texel slot of each unit's array texture
    bool wentFullScreen = false;
    float fog[3] = {0, 0, 0};
    float fogColour[4] = {0, 0, 0, 0};

    // Batch being gathered for the next draw call.
    static constexpr int32_t kBatchVertices = 32768;
    static constexpr int32_t kBatchIndices = kBatchVertices * 3;
    std::unique_ptr<GLVertex[]> batchVertices;
    std::unique_ptr<uint16_t[]> batchIndices;
    int32_t batchVertexCount = 0, batchIndexCount = 0;
    GLenum batchMode = GL_TRIANGLES;
    int32_t batchProgram = -1;
    uint64_t drawCalls = 0;
    std::unique_ptr<GLVertex[]> convertBuffer; // one polygon, kMaxPolygonVertices

    // Deferred queue and scratch vertex buffer.
    QueueRecord queue[kQueueRecords] = {};
    int32_t queueLength = 0;
    std::unique_ptr<uint8_t[]> scratch;
    uint32_t scratchOffset = 0;
};
