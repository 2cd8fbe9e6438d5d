#pragma once

#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"

// Scalar helpers and the camera matrices. Plain trigonometry is in radians, the ...Deg
// functions take degrees; pi is the float 3.1415927 throughout.
namespace OrvaneEngine::OEMath
{
inline constexpr float kPi = 3.1415927f;

float degToRad(float x);
double degToRad(double x);
float radToDeg(float x);

float sin(float x);
float cos(float x);
float tan(float x);
// Evaluated in double.
float asin(float x);
float acos(float x);
float atan(float x);

float sinDeg(float x);
float cosDeg(float x);
float tanDeg(float x);

float ceiling(float x);
float flooring(float x);
float square(float x);
float pythagoras(float a, float b);
// To the nearest multiple of b; a remainder of the truncated half of b goes up, negative
// values never round away from zero. b = 0 returns a.
int roundToNearest(int a, int b);

// Euler angles in degrees of a matrix read in the transposed layout:
// eulerAngles(Mat3x3::Rotation(e).Transpose()) gives e (radians) in degrees.
Vec3 eulerAngles(const Mat3x3& m);

// The view matrix in the GPU's column order. Its side axis is f x up with f pointing from
// the target to the eye, so the view is mirrored in x against the usual right-handed
// look-at; the renderer's shaders are written for it.
Mat4x4 GetLookAtMat(Vec3 eye, Vec3 target, Vec3 up);
// The OpenGL perspective projection in the GPU's column order; fovY in degrees.
Mat4x4 GetPerspectiveProjMat(float fovY, float aspect, float near, float far);
// The orthographic projection row by row (translation in the last column), unlike the
// two builders above.
Mat4x4 GetOrthoProjMat(float left, float right, float bottom, float top, float near, float far);
}
