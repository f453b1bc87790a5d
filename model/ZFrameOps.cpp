/*
 * Inverts a row-vector frame by scaling the cofactors of its 3 x 3 by 1 / determinant, then
 * turning the negated translation through that result.
 */
#include "model/ZFrameOps.h"

#include <cmath>
#include <cstring>

void ZInvertFrame(const float* f, float* out) {
    const float a = f[0], b = f[1], c = f[2], d = f[3], e = f[4], g = f[5], h = f[6], i = f[7],
                j = f[8];
    const float det = a * (e * j - g * i) - b * (d * j - g * h) + c * (d * i - e * h);
    // The finite test catches NaN; a uniform scale of 1e-7 gives about 1e-21 and also ends here.
    if (!std::isfinite(det) || std::fabs(det) < 1e-20f) {
        static const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        std::memcpy(out, identity, sizeof identity);
        return;
    }
    const float k = 1.0f / det;
    out[0] = (e * j - g * i) * k;
    out[1] = (c * i - b * j) * k;
    out[2] = (b * g - c * e) * k;
    out[3] = (g * h - d * j) * k;
    out[4] = (a * j - c * h) * k;
    out[5] = (c * d - a * g) * k;
    out[6] = (d * i - e * h) * k;
    out[7] = (b * h - a * i) * k;
    out[8] = (a * e - b * d) * k;
    // With the nine locals above, this copy lets out be f itself.
    const float t[3] = {-f[9], -f[10], -f[11]};
    for (int n = 0; n < 3; ++n)
        out[9 + n] = t[0] * out[n] + t[1] * out[3 + n] + t[2] * out[6 + n];
}
