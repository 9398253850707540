#pragma once

// The float sine, cosine, arc sine and arc cosine with the same bits on every platform we
// build for.
//
// Bullet (its integration turns a body by sinf of half the angle a step, its ragdoll joints
// take 2 acosf(w) of the swing) and our own angle code call these. The C libraries round
// them differently: against the desktop's (glibc), the web build's (musl) gives acosf one
// ulp off for about one float in 400 near 1, sinf and cosf for a few in a hundred above
// 2^-12, asinf in a few narrow ranges. A body turned one ulp further or a joint at its limit
// is then enough for a level to play differently in the browser.
//
// These give glibc's results (its methods, constants and order of operations), checked
// against it for every float; the web build links them in place of its C library's, so
// Bullet and glm use them too. Natively the C library's own are used, which these equal.
// IEEE arithmetic, sqrt and exact integer steps only: with -ffp-contract=off they round
// alike everywhere.

namespace airlift {

float Sin(float x);
float Cos(float x);
// Both at once, as Sin(x) and Cos(x).
void SinCos(float x, float* sin, float* cos);
// acos(x) in [0, pi] for x in [-1, 1]; NaN outside it and for NaN.
float ArcCos(float x);
// asin(x) in [-pi/2, pi/2] for x in [-1, 1]; NaN outside it and for NaN.
float ArcSin(float x);

}  // namespace airlift
