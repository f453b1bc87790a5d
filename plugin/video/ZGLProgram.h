#pragma once

#include <cstdint>

#include "plugin/video/ZGL.h"

// The shader variants of the hardware devices. One vertex shader for all of them, so that a
// second pass over the same vertices lands on exactly the same depths.
enum ZGLProgramKind : int {
    kProgramDiffuse = 0,     // vertex colour
    kProgramTexture = 1,     // first texture times vertex colour
    kProgramTwoTextures = 3, // first texture times vertex colour, times the light map
    kProgramLightMap = 2,    // light map times vertex colour (no first texture)
    kProgramOpaque = 4,      // added: without the alpha test, for primitives that are opaque
    kProgramCount = 8,
};

// One linked program and the uniform values last sent to it.
struct ZGLProgram {
    GLuint program = 0;
    GLint scale = -1;
    GLint alphaRef = -1;
    GLint fog = -1;
    GLint fogColour = -1;
    // Values this program holds, to send only what changed.
    float sentScale[2] = {-1, -1};
    float sentAlphaRef = -1;
    float sentFog[3] = {-1, -1, -1};
    float sentFogColour[4] = {-1, -1, -1, -1};
};

// Builds every variant; false (with nothing left allocated) when the driver refuses one.
bool ZBuildGLPrograms(ZGLProgram programs[kProgramCount]);
void ZDeleteGLPrograms(ZGLProgram programs[kProgramCount]);

// Vertex attribute locations shared by all variants.
constexpr GLuint kAttribPosition = 0;
constexpr GLuint kAttribColour = 1;
constexpr GLuint kAttribTexCoords = 2;
constexpr GLuint kAttribLayers = 3;
