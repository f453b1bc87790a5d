#include "plugin/video/ZGLProgram.h"

#include <string>

namespace {

// Screen positions arrive with pixel centres on whole numbers; GL samples at half-integers, so
// every position moves by half a pixel and texture offsets meant for the former stay exact. The
// target's rows run top to bottom, so y needs no flip here. w is 1 / rhw (1 without perspective).
const char* kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec4 aTexCoords;
layout(location = 3) in vec2 aLayers;
uniform vec2 uScale;
invariant gl_Position;
out vec4 vColour;
out vec4 vTexCoords;
out float vDepth;
flat out vec2 vLayers;
void main() {
    vec2 ndc = (aPosition.xy + 0.5) * uScale - 1.0;
    float w = aPosition.w;
    gl_Position = vec4(ndc * w, (aPosition.z * 2.0 - 1.0) * w, w);
    vColour = aColour;
    vTexCoords = aTexCoords;
    vDepth = w;
    vLayers = aLayers;
}
)";

// Alpha test "greater than the reference" on the 8-bit alpha; linear fog on the view depth.
const char* kFragmentShader = R"(
in vec4 vColour;
in vec4 vTexCoords;
in float vDepth;
flat in vec2 vLayers;
uniform sampler2DArray uTexture0;
uniform sampler2DArray uTexture1;
uniform float uAlphaRef;
uniform vec3 uFog;
uniform vec4 uFogColour;
out vec4 oColour;
void main() {
    vec4 c = vColour;
#if TEXTURE0
    c *= texture(uTexture0, vec3(vTexCoords.xy, vLayers.x));
#endif
#if TEXTURE1
    c.rgb *= texture(uTexture1, vec3(vTexCoords.zw, vLayers.y)).rgb;
#endif
#if ALPHA_TEST
    if (c.a * 255.0 < uAlphaRef + 0.5)
        discard;
#endif
    if (uFog.z != 0.0) {
        float f = clamp((uFog.y - vDepth) / (uFog.y - uFog.x), 0.0, 1.0);
        c.rgb = mix(uFogColour.rgb, c.rgb, f);
    }
    oColour = c;
}
)";

GLuint Compile(GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(int kind) {
    std::string defines = "#version 330 core\n";
    defines += (kind & 1) ? "#define TEXTURE0 1\n" : "#define TEXTURE0 0\n";
    defines += (kind & 2) ? "#define TEXTURE1 1\n" : "#define TEXTURE1 0\n";
    // Opaque primitives always pass the test; without it the rasteriser may test depth first.
    defines += (kind & 4) ? "#define ALPHA_TEST 0\n" : "#define ALPHA_TEST 1\n";
    GLuint vs = Compile(GL_VERTEX_SHADER, defines + kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, defines + kFragmentShader);
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace

bool ZBuildGLPrograms(ZGLProgram programs[kProgramCount]) {
    for (int kind = 0; kind < kProgramCount; ++kind) {
        ZGLProgram& p = programs[kind];
        p = ZGLProgram{};
        p.program = Link(kind);
        if (!p.program) {
            ZDeleteGLPrograms(programs);
            return false;
        }
        p.scale = glGetUniformLocation(p.program, "uScale");
        p.alphaRef = glGetUniformLocation(p.program, "uAlphaRef");
        p.fog = glGetUniformLocation(p.program, "uFog");
        p.fogColour = glGetUniformLocation(p.program, "uFogColour");
        glUseProgram(p.program);
        glUniform1i(glGetUniformLocation(p.program, "uTexture0"), 0);
        glUniform1i(glGetUniformLocation(p.program, "uTexture1"), 1);
    }
    glUseProgram(0);
    return true;
}

void ZDeleteGLPrograms(ZGLProgram programs[kProgramCount]) {
    for (int kind = 0; kind < kProgramCount; ++kind) {
        if (programs[kind].program)
            glDeleteProgram(programs[kind].program);
        programs[kind] = ZGLProgram{};
    }
}
