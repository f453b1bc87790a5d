/*
 * Builds, combines and converts 12-float frames and quaternions, taking sines, cosines and most
 * square roots from shared tables. RotateFrame makes an elementary rotation and multiplies it in
 * on the side its mode selects; RotateXYZ chains three of these. The normalizers and the
 * frame-to-quaternion conversion go through FastSqrt, so their results carry its small table
 * error.
 */
#include "foundation/ZMath.h"

#include <cmath>
#include <cstring>

#include "foundation/ZTables.h"

namespace {

// The elementary rotation about one axis (0 x, 1 y, 2 z), translation zero.
void AxisRotation(float* r, float angle, int axis) {
    const float c = ZCosOf(angle);
    const float s = ZSinOf(angle);
    std::memset(r, 0, 12 * sizeof(float));
    // The signs set the direction of a positive angle: about x it carries +y toward -z, about y it
    // carries +x toward +z, and about z it carries +x toward +y.
    switch (axis) {
        case 0: // rows (1, 0, 0), (0, c, -s), (0, s, c)
            r[0] = 1;
            r[4] = c, r[5] = -s;
            r[7] = s, r[8] = c;
            break;
        case 1: // rows (c, 0, s), (0, 1, 0), (-s, 0, c)
            r[0] = c, r[2] = s;
            r[4] = 1;
            r[6] = -s, r[8] = c;
            break;
        default: // rows (c, s, 0), (-s, c, 0), (0, 0, 1)
            r[0] = c, r[1] = s;
            r[3] = -s, r[4] = c;
            r[8] = 1;
            break;
    }
}

// The negated test also rejects a length that is not a number.
void Scale(float* v, int count, float length) {
    if (!(length > 0))
        return;
    const float inverse = 1.0f / length;
    for (int i = 0; i < count; ++i)
        v[i] *= inverse;
}

} // namespace

void FrameMultiply(float* out, const float* a, const float* b) {
    // The fourth row is a's translation, which b's axes turn before b's own translation is added
    // below. The inputs are still being read while out is written, so sharing memory would corrupt
    // the product.
    for (int i = 0; i < 4; ++i) {
        const float* row = a + 3 * i;
        for (int j = 0; j < 3; ++j)
            out[3 * i + j] = row[0] * b[j] + row[1] * b[3 + j] + row[2] * b[6 + j];
    }
    for (int j = 0; j < 3; ++j)
        out[9 + j] += b[9 + j];
}

void RotateFrame(float* frame, float angle, uint8_t mode) {
    if (mode > 5)
        return;
    float r[12];
    float result[12];
    // The axis is the mode modulo 3: mode 4 gives axis 1, y, with the rotation multiplied on the
    // left.
    AxisRotation(r, angle, mode % 3);
    if (mode < 3)
        FrameMultiply(result, frame, r);
    else
        FrameMultiply(result, r, frame);
    std::memcpy(frame, result, sizeof result);
}

void RotateXYZ(float* frame, float x, float y, float z) {
    RotateFrame(frame, x, 0);
    RotateFrame(frame, y, 1);
    RotateFrame(frame, z, 2);
}

float FastSqrt(float v) {
    if (!(v > 0))
        return 0; // negative or not a number
    float factor = 1;
    int steps = 0;
    // Brings large values into the table's range: 1000000 is divided by 4 twice to 62500 with
    // factor 4, and 4 * 250 = 1000. Four steps cover values up to 2^32; larger ones use std::sqrt.
    while (v > 65536.0f && steps < 4) {
        if (v >= 1048576.0f) {
            v /= 16;
            factor *= 4;
        } else {
            v /= 4;
            factor *= 2;
        }
        ++steps;
    }
    if (v > 65536.0f)
        return factor * std::sqrt(v);
    steps = 0;
    // Scaling up keeps digits that truncating the index would lose: 2 becomes 8192 with factor
    // 1/64, giving about 90.51 / 64 = 1.414. Values below 1/65536 still end at index 0.
    while (v < 2048.0f && steps < 4) {
        v *= 16;
        factor *= 0.25f;
        ++steps;
    }
    return factor * g_sqrtTable[static_cast<int32_t>(v)];
}

void NormalizeVector(float* v) {
    Scale(v, 3, FastSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

void NormalizeRows(float* frame) {
    // Rows are scaled separately, so this restores their length but not right angles between them;
    // the translation is untouched.
    for (int i = 0; i < 3; ++i)
        NormalizeVector(frame + 3 * i);
}

void NormalizeQuaternion(float* q) {
    Scale(q, 4, FastSqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]));
}

void QuaternionFromAxisAngle(float* out, const float* axis, float angle) {
    const float s = std::sin(angle / 2);
    out[0] = axis[0] * s;
    out[1] = axis[1] * s;
    out[2] = axis[2] * s;
    // The table cosine wants turn units, and 65536 of them make half a turn: an angle of pi gives
    // 32768, a quarter turn, whose cosine is 0.
    out[3] = ZCosOf((65536.0f / 3.1415927f) * angle / 2);
}

void QuaternionFromFrame(float* out, const float* m) {
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m10 = m[3], m11 = m[4], m12 = m[5];
    const float m20 = m[6], m21 = m[7], m22 = m[8];
    float& x = out[0];
    float& y = out[1];
    float& z = out[2];
    float& w = out[3];
    const float trace = m00 + m11 + m22;
    // For a rotation the trace plus 1 is 4w², so e is twice w; the identity has trace 3, e = 2 and
    // w = 1. The differences of mirrored elements, such as m21 - m12 = 4xw, then yield the other
    // parts.
    if (trace > 0) {
        const float e = FastSqrt(trace + 1);
        w = e / 2;
        x = (m21 - m12) * 0.5f / e;
        y = (m02 - m20) * 0.5f / e;
        z = (m10 - m01) * 0.5f / e;
        return;
    }
    // With w small, dividing by it would be inaccurate, so the largest diagonal element picks the
    // divisor. A half turn about x has the diagonal (1, -1, -1), giving e = 2 and x = 1.
    int largest = m11 < m00 ? 0 : 1;
    if (m22 >= (largest == 0 ? m00 : m11))
        largest = 2;
    if (largest == 0) {
        const float e = FastSqrt(m00 - m11 - m22 + 1);
        x = e / 2;
        y = (m10 + m01) * 0.5f / e;
        z = (m20 + m02) * 0.5f / e;
        w = (m21 - m12) * 0.5f / e;
    } else if (largest == 1) {
        const float e = FastSqrt(m11 - m22 - m00 + 1);
        y = e / 2;
        z = (m21 + m12) * 0.5f / e;
        x = (m01 + m10) * 0.5f / e;
        w = (m02 - m20) * 0.5f / e;
    } else {
        const float e = FastSqrt(m22 - m00 - m11 + 1);
        z = e / 2;
        x = (m02 + m20) * 0.5f / e;
        y = (m12 + m21) * 0.5f / e;
        w = (m10 - m01) * 0.5f / e;
    }
}

void FrameFromQuaternion(float* out, const float* q) {
    // The formulas hold for a unit quaternion only. Negating all four parts gives the same frame,
    // since each term is a product of two of them.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0] = 1 - 2 * (y * y + z * z);
    out[1] = 2 * (x * y - z * w);
    out[2] = 2 * (x * z + y * w);
    out[3] = 2 * (x * y + z * w);
    out[4] = 1 - 2 * (x * x + z * z);
    out[5] = 2 * (y * z - x * w);
    out[6] = 2 * (x * z - y * w);
    out[7] = 2 * (y * z + x * w);
    out[8] = 1 - 2 * (x * x + y * y);
}
