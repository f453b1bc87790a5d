#pragma once

// Frame helpers of the model code (frames as in foundation/ZMath.h: three rows, a translation).

// p carried by the frame.
inline void ZCarryPoint(const float* f, const float* p, float* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = p[0] * f[k] + p[1] * f[3 + k] + p[2] * f[6 + k] + f[9 + k];
}
// v turned by the frame's 3 x 3 only.
inline void ZCarryVector(const float* f, const float* v, float* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = v[0] * f[k] + v[1] * f[3 + k] + v[2] * f[6 + k];
}
// The inverse frame (general 3 x 3); a singular frame gives the identity.
void ZInvertFrame(const float* f, float* out);
