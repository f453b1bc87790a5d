#pragma once

#include <cstdint>

// Frame and rotation helpers over the shared tables (ZTables.h; they must have been built).
//
// A frame is 12 floats: three axis rows r0 = [0..2], r1 = [3..5], r2 = [6..8] and a translation
// t = [9..11]. A point p is carried as p' = p.x * r0 + p.y * r1 + p.z * r2 + t (row vectors).
// "The 3 x 3 part" is the first nine floats. Angles are in turn units (131072 per turn).
// A quaternion is four floats x, y, z, w.

// out = a . b (a followed by b); out must be neither a nor b.
void FrameMultiply(float* out, const float* a, const float* b);

// Modes 0, 1, 2: frame = frame . Rx/Ry/Rz(angle), a turn about the parent's axis through its
// origin (the translation turns too). Modes 3, 4, 5: frame = Rx/Ry/Rz(angle) . frame, a turn
// about the frame's own axis (the translation stays). Other modes leave the frame as it is.
void RotateFrame(float* frame, float angle, uint8_t mode);

// frame = frame . Rx(x) . Ry(y) . Rz(z).
void RotateXYZ(float* frame, float x, float y, float z);

// Square root through the table: exact for whole numbers up to 65536, otherwise within the
// error of the truncated index (below 1.2 % once scaled above 2048). Negative values give 0.
float FastSqrt(float v);

// Divide by the length; a zero-length input is left as it is.
void NormalizeVector(float* v);
void NormalizeRows(float* frame);
void NormalizeQuaternion(float* q);

// axis: unit length; angle in radians.
void QuaternionFromAxisAngle(float* out, const float* axis, float angle);
void QuaternionFromFrame(float* out, const float* frame);
// Writes the 3 x 3 part of out.
void FrameFromQuaternion(float* out, const float* q);
