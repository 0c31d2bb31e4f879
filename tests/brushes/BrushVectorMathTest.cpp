/*
 * Checks the brush matrix, quaternion, vector, plane and ray functions and the matrix stacks
 * against values worked out by hand or by a second method in double precision. Random 4 x 4
 * products and inverses go through multiplyDouble and inverseDouble, whose results the float ones
 * must match within a tolerance. Several checks give an output a telltale value first, so that a
 * refused call can be seen to leave it alone, or pass one object as both input and output. Element
 * (row r, column c) of a 4 x 4 matrix sits at m[4 * c + r]. The process-wide stack test starts and
 * ends with freeMatrixStacks, because those stacks outlive a test.
 */
#include "brushes/math/BrushMatrixStack.h"
#include "brushes/math/BrushVectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
Mat4 randomMatrix (std::mt19937& rng)
{
    std::uniform_real_distribution<float> d (-4.0f, 4.0f);
    Mat4 m;
    for (auto& e : m.m)
        e = d (rng);
    return m;
}

/** a x b in double precision, column-major. */
void multiplyDouble (double out[16], const double a[16], const double b[16])
{
    // out is written while a and b are still being read, so it must be a separate array.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = s;
        }
}

/** Inverse by cofactors in double precision (an independent method). */
bool inverseDouble (double out[16], const float in[16])
{
    auto at = [in] (int r, int c) { return (double) in[r + 4 * c]; };
    auto minor3 = [&] (int skipRow, int skipCol)
    {
        double m[3][3];
        for (int r = 0, rr = 0; r < 4; ++r)
        {
            // Skipping here also skips the ++rr below, so the three kept rows pack into m[0] to
            // m[2].
            if (r == skipRow) continue;
            for (int c = 0, cc = 0; c < 4; ++c)
            {
                if (c == skipCol) continue;
                m[rr][cc++] = at (r, c);
            }
            ++rr;
        }
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
             + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    double det = 0;
    for (int c = 0; c < 4; ++c)
        det += ((c % 2) ? -1.0 : 1.0) * at (0, c) * minor3 (0, c);
    // Only an exact zero counts as singular; a tiny determinant is still divided by.
    if (det == 0)
        return false;
    // The cofactor of row r, column c lands in row c, column r: that of (0, 1), with its minus
    // sign, goes to out[1], which is row 1, column 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[c + 4 * r] = (((r + c) % 2) ? -1.0 : 1.0) * minor3 (r, c) / det; // transpose of cofactors
    return true;
}

// A tolerance of 0 demands equal values, as the in-place and untouched-output checks do.
void expectMat4Near (const Mat4& a, const Mat4& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (a.m[i], b.m[i], tolerance) << "element " << i;
}
} // namespace

TEST (BrushVectorMath, ScalarConstantsAndAlmostEqual)
{
    // Pins the constant 3.14154 itself: pi in float precision is about 5e-5 away, far outside the
    // four units in the last place that EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ (degreesToRadians (180.0f), 3.14154f);
    EXPECT_FLOAT_EQ (radiansToDegrees (1.0f), 57.29578f);
    // 1.015625 is 1 + 1/64, held exactly, and already counts as different, while 1.015 still
    // counts as equal; the tolerance lies between the two.
    EXPECT_FALSE (almostEqual (1.0f, 1.015625f));
    EXPECT_TRUE (almostEqual (1.0f, 1.015f));
    // Swapped arguments must give the same answer; comparing the signed difference would fail in
    // one of the two orders.
    EXPECT_FALSE (almostEqual (1.015625f, 1.0f));
    EXPECT_FLOAT_EQ (scalarSquare (-3.0f), 9.0f);
    EXPECT_EQ (scalarMin (2.0f, -1.0f), -1.0f);
    EXPECT_EQ (scalarMax (2.0f, -1.0f), 2.0f);
}

TEST (BrushVectorMath, IdentityPredicatesAreBitExactButEqualityIsTolerant)
{
    Mat3 m3;
    mat3Identity (&m3);
    Mat4 m4;
    mat4Identity (&m4);
    EXPECT_TRUE (mat3IsIdentity (&m3));
    EXPECT_TRUE (mat4IsIdentity (&m4));
    // -0.0f == 0.0f holds, but the sign bit differs, so the identity predicates have to say no
    // where the tolerant comparison says yes.
    m3.m[1] = -0.0f;
    m4.m[4] = -0.0f;
    Mat3 i3;
    Mat4 i4;
    EXPECT_FALSE (mat3IsIdentity (&m3));
    EXPECT_FALSE (mat4IsIdentity (&m4));
    EXPECT_TRUE (mat3AreEqual (&m3, mat3Identity (&i3)));
    EXPECT_TRUE (mat4AreEqual (&m4, mat4Identity (&i4)));
}

TEST (BrushVectorMath, Mat3AdjugateAndInverse)
{
    // Stored column by column: the rows are (2, 3, 1), (-1, 4, 0.25) and (0.5, -2, 5), and the
    // determinant is 41 + 15.375 + 0 = 56.375.
    const Mat3 m { { 2, -1, 0.5f, 3, 4, -2, 1, 0.25f, 5 } };
    Mat3 adj, product;
    mat3Multiply (&product, &m, mat3Adjugate (&adj, &m));
    const float det = mat3Determinant (&m);
    // Determinant by the rule of Sarrus in double precision.
    const double d = 2.0 * (4.0 * 5 - 0.25 * -2.0) - 3.0 * (-1.0 * 5 - 0.25 * 0.5) + 1.0 * (-1.0 * -2.0 - 4.0 * 0.5);
    EXPECT_NEAR (det, d, 1e-4);
    // A matrix times its adjugate is the determinant times the identity; i % 4 == 0 picks the
    // diagonal elements 0, 4 and 8.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (product.m[i], (i % 4 == 0) ? det : 0.0f, 1e-4) << i;

    Mat3 out;
    mat3Identity (&out);
    // The caller supplies the determinant, and a zero one is refused even though m itself can be
    // inverted.
    EXPECT_EQ (mat3Inverse (&out, 0.0f, &m), nullptr);
    EXPECT_TRUE (mat3IsIdentity (&out));
    ASSERT_NE (mat3Inverse (&out, det, &m), nullptr);
    Mat3 shouldBeIdentity, identity;
    mat3Multiply (&shouldBeIdentity, &m, &out);
    EXPECT_TRUE (mat3AreEqual (&shouldBeIdentity, mat3Identity (&identity)));
}

TEST (BrushVectorMath, Mat4MultiplyAndInverseAgainstDoublePrecision)
{
    std::mt19937 rng (7);

    for (int trial = 0; trial < 50; ++trial)
    {
        const Mat4 a = randomMatrix (rng), b = randomMatrix (rng);
        double da[16], db[16], dp[16];
        for (int i = 0; i < 16; ++i)
        {
            da[i] = a.m[i];
            db[i] = b.m[i];
        }
        multiplyDouble (dp, da, db);
        Mat4 p;
        mat4Multiply (&p, &a, &b);
        // The tolerance is absolute near zero and relative for large elements: an expected 30
        // allows 0.0031.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (p.m[i], dp[i], 1e-4 * (1 + std::abs (dp[i])));

        // In place: mat4Multiply (m, m, t) equals the separate product.
        Mat4 inPlace = a;
        mat4Multiply (&inPlace, &inPlace, &b);
        expectMat4Near (inPlace, p, 0.0f);

        double inv[16];
        ASSERT_TRUE (inverseDouble (inv, a.m));
        Mat4 out;
        ASSERT_NE (mat4Inverse (&out, &a), nullptr);
        // Inversion magnifies float rounding when the determinant is small, hence a tolerance 20
        // times that of the product.
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (out.m[i], inv[i], 2e-3 * (1 + std::abs (inv[i]))) << trial << " " << i;

        Mat4 self = a;
        ASSERT_NE (mat4Inverse (&self, &self), nullptr);
        expectMat4Near (self, out, 0.0f);
    }
}

TEST (BrushVectorMath, SingularInverseLeavesOutputAlone)
{
    Mat4 m;
    mat4Identity (&m);
    // Row 2 is elements 2, 6, 10 and 14; each term of the determinant has a factor from it, so the
    // determinant is exactly 0.
    for (int c = 0; c < 4; ++c)
        m.m[2 + 4 * c] = 0.0f; // row 2 all zero
    Mat4 out;
    mat4Translation (&out, 1, 2, 3);
    const Mat4 before = out;
    EXPECT_EQ (mat4Inverse (&out, &m), nullptr);
    expectMat4Near (out, before, 0.0f);
}

TEST (BrushVectorMath, RotationsTranslationAndProjections)
{
    const float t = 0.7f;
    Mat3 z3, q3;
    Mat4 z4, q4;
    mat3RotationZ (&z3, t);
    mat4RotationZ (&z4, t);
    // mat3RotationZ turns the other way: the transpose of mat4RotationZ's block.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (z3.m[3 * c + r], z4.m[4 * r + c]);
    // Fixes the direction of turn, which the transposed comparison alone leaves open: z4.m[1], and
    // with it z3.m[3], is +sin t, so mat4RotationZ carries x towards y.
    EXPECT_FLOAT_EQ (z4.m[1], std::sin (t));

    const Quaternion q { 0.1f, -0.3f, 0.5f, 0.8f };
    mat3RotationQuaternion (&q3, &q);
    mat4RotationQuaternion (&q4, &q);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ (q3.m[3 * c + r], q4.m[4 * r + c]);
    EXPECT_EQ (mat3RotationQuaternion (nullptr, &q), nullptr);
    EXPECT_EQ (mat3RotationQuaternion (&q3, nullptr), nullptr);

    Mat4 pyr;
    // Starting from a translation shows that the builder overwrites elements 12 to 14 and does not
    // just fill the 3 x 3 block.
    mat4Translation (&pyr, 5, 6, 7);
    mat4RotationPitchYawRoll (&pyr, 0.3f, 0.2f, 0.1f);
    EXPECT_EQ (pyr.m[12], 0.0f);
    EXPECT_EQ (pyr.m[13], 0.0f);
    EXPECT_EQ (pyr.m[14], 0.0f);
    EXPECT_FLOAT_EQ (pyr.m[8], (float) -std::sin (0.2));

    Mat4 p;
    mat4Identity (&p);
    // Near equal to far, an aspect of 0 and a field of view of 0 are each refused with nullptr,
    // and p keeps the identity.
    EXPECT_EQ (mat4PerspectiveProjection (&p, 60, 1.5f, 1, 1), nullptr);
    EXPECT_EQ (mat4PerspectiveProjection (&p, 60, 0, 1, 10), nullptr);
    EXPECT_EQ (mat4PerspectiveProjection (&p, 0, 1.5f, 1, 10), nullptr);
    EXPECT_TRUE (mat4IsIdentity (&p));
    ASSERT_NE (mat4PerspectiveProjection (&p, 90, 2, 1, 3), nullptr);
    EXPECT_NEAR (p.m[5], 1.0f, 1e-4);  // cot 45 degrees
    EXPECT_NEAR (p.m[0], 0.5f, 1e-4);
    EXPECT_FLOAT_EQ (p.m[10], -2.0f);  // -(1 + 3) / 2
    EXPECT_FLOAT_EQ (p.m[14], -3.0f);  // -2 x 3 / 2
    // With m[11] = -1 and m[15] = 0 the transformed w is -z, so dividing by w shrinks what is
    // farther away.
    EXPECT_EQ (p.m[11], -1.0f);
    EXPECT_EQ (p.m[15], 0.0f);

    // The orthographic projection the renderers use: pixel (0, 0) to (-1, -1), (W, H) to (1, 1).
    Mat4 o;
    mat4OrthographicProjection (&o, 0, 64, 0, 48, -1, 1);
    const Vec3 corner { 64, 48, 0 }, origin { 0, 0, 0 };
    Vec3 r1, r2;
    vec3Transform (&r1, &corner, &o);
    vec3Transform (&r2, &origin, &o);
    EXPECT_FLOAT_EQ (r1.x, 1.0f);
    EXPECT_FLOAT_EQ (r1.y, 1.0f);
    EXPECT_FLOAT_EQ (r2.x, -1.0f);
    EXPECT_FLOAT_EQ (r2.y, -1.0f);

    // Look-at from (0, 0, 5) towards the origin: the eye lands at the origin, looking down -z.
    const Vec3 eye { 0, 0, 5 }, center { 0, 0, 0 }, up { 0, 1, 0 };
    Mat4 view;
    mat4LookAt (&view, &eye, &center, &up);
    Vec3 e;
    vec3Transform (&e, &eye, &view);
    EXPECT_NEAR (e.x, 0, 1e-6);
    EXPECT_NEAR (e.z, 0, 1e-6);
    vec3Transform (&e, &center, &view);
    EXPECT_NEAR (e.z, -5, 1e-5);

    // Axis rotations turn the expected way: x about z goes to y.
    Mat4 r;
    const Vec3 axisZ { 0, 0, 2 }, x { 1, 0, 0 };
    // The axis has length 2, so the result is a pure turn only if the function normalises it.
    mat4RotationAxisAngle (&r, &axisZ, 1.5707963f);
    vec3TransformNormal (&e, &x, &r);
    EXPECT_NEAR (e.y, 1.0f, 1e-6);
    Vec3 back;
    vec3InverseTransformNormal (&back, &e, &r);
    EXPECT_NEAR (back.x, 1.0f, 1e-6);
}

TEST (BrushVectorMath, FrustumPlanes)
{
    Mat4 o;
    mat4OrthographicProjection (&o, -2, 2, -1, 1, 0.5f, 10);
    Plane left;
    // Plane 0 is the left one. The fourth row plus the first gives (0.5, 0, 0, 1), and scaling the
    // normal to length 1 gives (1, 0, 0, 2).
    mat4ExtractPlane (&left, &o, 0);
    EXPECT_NEAR (left.a, 1.0f, 1e-6);
    EXPECT_NEAR (left.d, 2.0f, 1e-6); // x = -2 lies on it
    Plane kept { 0, 3, 4, 10 };
    // Index 9 names no plane, so kept is not replaced, yet it is still normalised: (0, 3, 4) has
    // length 5, giving b = 3 / 5 and d = 10 / 5.
    mat4ExtractPlane (&kept, &o, 9);
    EXPECT_FLOAT_EQ (kept.b, 0.6f);
    EXPECT_FLOAT_EQ (kept.d, 2.0f);
}

TEST (BrushVectorMath, Quaternions)
{
    const Quaternion a { 0.2f, 0.4f, -0.1f, 0.9f };
    // a dotted with itself is 1.02, where acos gives NaN, so equal ends have to come back as they
    // are for each t.
    for (float t : { 0.0f, 0.3f, 1.0f })
    {
        Quaternion s;
        quaternionSlerp (&s, &a, &a, t);
        EXPECT_EQ (s.x, a.x);
        EXPECT_EQ (s.w, a.w);
    }

    Quaternion inv;
    const Quaternion zero { 0, 0, 0, 0 }, two { 0, 0, 0, 2 };
    quaternionInverse (&inv, &zero);
    EXPECT_EQ (inv.w, 0.0f);
    // The result is 2 / 2 = 1, a unit quaternion; dividing by the squared length would give 0.5.
    quaternionInverse (&inv, &two);
    EXPECT_EQ (inv.w, 1.0f);

    Quaternion id;
    quaternionIdentity (&id);
    Vec3 axis;
    // Starts at 5 so that the zero is seen to be written; the identity has no axis of its own, and
    // z is reported.
    float angle = 5;
    quaternionToAxisAngle (&id, &axis, &angle);
    EXPECT_EQ (angle, 0.0f);
    EXPECT_EQ (axis.z, 1.0f);

    const Vec3 x { 1, 0, 0 }, minusX { -1, 0, 0 }, zAxis { 0, 0, 1 }, none { 0, 0, 0 };
    Quaternion r;
    quaternionRotationBetweenVec3 (&r, &x, &x, &zAxis);
    EXPECT_TRUE (quaternionIsIdentity (&r));
    // Opposite vectors leave the axis open, so the fallback axis is used for the half turn, whose
    // half angle is 1.570796.
    quaternionRotationBetweenVec3 (&r, &x, &minusX, &zAxis);
    EXPECT_EQ (r.x, 0.0f);
    EXPECT_EQ (r.y, 0.0f);
    EXPECT_EQ (r.z, std::sin (1.570796f));
    EXPECT_EQ (r.w, std::cos (1.570796f));
    quaternionRotationBetweenVec3 (&r, &x, &minusX, &none);
    EXPECT_FLOAT_EQ (r.z, -std::sin (1.570796f)); // (0, 1, 0) x (1, 0, 0) = (0, 0, -1)

    // A quarter turn about z carries x to y; the product composes turns; multiply is alias-safe.
    Quaternion quarter, half;
    quaternionRotationAxis (&quarter, &zAxis, 1.5707963f);
    Vec3 v;
    quaternionMultiplyVec3 (&v, &quarter, &x);
    EXPECT_NEAR (v.y, 1.0f, 1e-6);
    quaternionMultiply (&half, &quarter, &quarter);
    Quaternion self = quarter;
    quaternionMultiply (&self, &self, &self);
    EXPECT_EQ (self.z, half.z);
    EXPECT_EQ (self.w, half.w);
    EXPECT_NEAR (half.z, 1.0f, 1e-6);

    // Matrix to quaternion and back to axis and angle.
    Mat3 m;
    const Vec3 diag { 0.6f, 0.8f, 0.0f };
    mat3RotationAxisAngle (&m, &diag, 0.5f);
    mat3RotationToAxisAngle (&axis, &angle, &m);
    // mat3RotationAxisAngle is the transposed convention, so the quaternion turns by -0.5.
    EXPECT_NEAR (angle, 0.5f, 1e-4);
    EXPECT_NEAR (std::abs (axis.x), 0.6f, 1e-4);

    Quaternion ypr;
    quaternionRotationYawPitchRoll (&ypr, 90, 0, 0);
    EXPECT_NEAR (quaternionLength (&ypr), 1.0f, 1e-6);
    // The expected angle goes through degreesToRadians too: exact pi would move the sine by about
    // 9e-6, beyond the 1e-6 allowed.
    EXPECT_NEAR (ypr.y, std::sin (degreesToRadians (90) / 2), 1e-6);
}

TEST (BrushVectorMath, VectorsKeepTheirInputs)
{
    const Vec4 v { 3, 0, 4, 0 };
    Vec4 n, s;
    vec4Normalize (&n, &v);
    vec4ScaleToLength (&s, &v, 10);
    EXPECT_EQ (v.x, 3.0f);
    EXPECT_FLOAT_EQ (n.x, 0.6f);
    EXPECT_FLOAT_EQ (s.z, 8.0f);

    Mat4 m;
    mat4RotationZ (&m, 0.4f);
    m.m[12] = 2;
    // Slots 1 and 3 are gaps that a stride of 2 must step over, so their nines have to survive.
    Vec4 array[4] = { { 1, 0, 0, 1 }, { 9, 9, 9, 9 }, { 0, 1, 0, 1 }, { 9, 9, 9, 9 } };
    Vec4 expected0, expected1;
    vec4Transform (&expected0, &array[0], &m);
    vec4Transform (&expected1, &array[2], &m);
    vec4TransformArray (array, 2, array, 2, &m, 2); // in place
    EXPECT_TRUE (vec4AreEqual (&array[0], &expected0));
    EXPECT_EQ (array[2].y, expected1.y);
    EXPECT_EQ (array[1].x, 9.0f);

    Mat4 t = m;
    mat4Transpose (&t, &t);
    EXPECT_EQ (t.m[3], m.m[12]);
    Vec4 self = { 1, 2, 3, 1 };
    // The other elements need the old x as well, so it must not be stored before they are worked
    // out.
    vec4Transform (&self, &self, &m);
    EXPECT_FLOAT_EQ (self.x, std::cos (0.4f) - 2 * std::sin (0.4f) + 2);

    Vec2 tr;
    Mat3 t2;
    const Vec2 p { 1, 2 };
    mat3Translation2D (&t2, 5, -1);
    vec2Transform (&tr, &p, &t2);
    EXPECT_EQ (tr.x, 6.0f);
    EXPECT_EQ (tr.y, 1.0f);
}

TEST (BrushVectorMath, PlanesBoxesAndRays)
{
    const Vec3 origin { 0, 0, 0 }, normal { 0, 0, 1 }, p1 { 0, 0, 0 }, p2 { 1, 0, 0 }, p3 { 0, 1, 0 };
    Plane plane, fromPoints;
    planeFromPointNormal (&plane, &origin, &normal);
    planeFromPoints (&fromPoints, &p1, &p2, &p3);
    EXPECT_EQ (fromPoints.c, 1.0f);
    const Vec3 on { 5, 5, 0 }, front { 0, 0, 1 }, behind { 0, 0, -1 }, nearly { 0, 0, 0.0005f };
    EXPECT_EQ (planeClassifyPoint (&plane, &on), planeSideOn);
    EXPECT_EQ (planeClassifyPoint (&plane, &nearly), planeSideOn);
    EXPECT_EQ (planeClassifyPoint (&plane, &front), planeSideFront);
    EXPECT_EQ (planeClassifyPoint (&plane, &behind), planeSideBehind);

    const Aabb box { { 0, 0, 0 }, { 1, 1, 1 } };
    const Vec3 corner { 1, 1, 1 }, outside { 1.01f, 0, 0 };
    EXPECT_TRUE (aabbContainsPoint (&corner, &box));
    EXPECT_FALSE (aabbContainsPoint (&outside, &box));

    const Vec2 a { 0, -1 }, b { 0, 1 };
    Vec2 hit { 99, 99 };
    const Ray2 parallel { { -1, -1 }, { 0, 2 } };
    EXPECT_FALSE (ray2IntersectLineSegment (&parallel, &a, &b, &hit));
    // The segment is met at 1 / 0.99 = 1.01 ray lengths, which is still accepted, and the hit lies
    // on the segment, not at the end of the ray; 1 / 0.9 = 1.11 below is too far.
    const Ray2 shortRay { { -1, 0 }, { 0.99f, 0 } }; // stops 0.01 short
    EXPECT_TRUE (ray2IntersectLineSegment (&shortRay, &a, &b, &hit));
    EXPECT_NEAR (hit.x, 0.0f, 1e-6);
    const Ray2 tooShort { { -1, 0 }, { 0.9f, 0 } };
    hit = { 99, 99 };
    EXPECT_FALSE (ray2IntersectLineSegment (&tooShort, &a, &b, &hit));
    EXPECT_EQ (hit.x, 99.0f);

    // Through a triangle: the nearer crossing and the normal of that edge.
    const Vec2 t1 { 1, -1 }, t2 { 1, 1 }, t3 { 3, 0 };
    const Ray2 through { { 0, 0 }, { 5, 0 } };
    Vec2 normalOut;
    ASSERT_TRUE (ray2IntersectTriangle (&through, &t1, &t2, &t3, &hit, &normalOut));
    EXPECT_NEAR (hit.x, 1.0f, 1e-6);
    EXPECT_NEAR (normalOut.x, -1.0f, 1e-6);
    const Ray2 miss { { 0, 5 }, { 5, 0 } };
    EXPECT_FALSE (ray2IntersectTriangle (&miss, &t1, &t2, &t3, &hit, nullptr));
    // A crossing 10000 or more from the start is no hit.
    const Vec2 f1 { 20000, -1 }, f2 { 20000, 1 }, f3 { 20002, 0 };
    // The ray is long enough to reach x = 20000, so only the distance limit can refuse it.
    const Ray2 farRay { { 0, 0 }, { 30000, 0 } };
    EXPECT_FALSE (ray2IntersectTriangle (&farRay, &f1, &f2, &f3, &hit, nullptr));
}

//==============================================================================
TEST (BrushMatrixStack, GrowsKeepingAFreeSlot)
{
    MatrixStack stack;
    matrixStackInitialise (&stack);
    EXPECT_EQ (stack.capacity, 30);
    Mat4 m;
    // The thirtieth push fills the last slot, so the storage grows from 30 to 80 at once, not at
    // the next push.
    for (int i = 0; i < 30; ++i)
        matrixStackPush (&stack, mat4Translation (&m, (float) i, 0, 0));
    EXPECT_EQ (stack.count, 30);
    EXPECT_EQ (stack.capacity, 80);
    EXPECT_EQ (stack.top, stack.storage + 29);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (stack.storage[i].m[12], (float) i);
    // Of the 40 pops 29 take effect; the rest find a single matrix and do nothing.
    for (int i = 0; i < 40; ++i)
        matrixStackPop (&stack);
    EXPECT_EQ (stack.count, 1); // the last matrix stays
    matrixStackRelease (&stack);
    EXPECT_EQ (stack.top, nullptr);
    EXPECT_EQ (stack.capacity, 0);
}

TEST (BrushMatrixStack, ProcessWideModes)
{
    freeMatrixStacks();
    Mat4 out, identity;
    mat4Identity (&identity);
    // Makes sure that out is not an identity by chance; a mode not used since the stacks were
    // freed reads as the identity.
    out.m[0] = 7;
    getStackMatrix (matrixModeProjection, &out);
    EXPECT_TRUE (mat4IsIdentity (&out));

    selectMatrixMode (matrixModeProjection);
    // Each call multiplies on the right, so the last one acts first: x goes from 1 to 2 to 3.
    translateCurrentMatrix (1, 0, 0);
    scaleCurrentMatrix (2, 2, 2);
    getStackMatrix (matrixModeProjection, &out);
    const Vec3 v { 1, 1, 1 };
    Vec3 r;
    vec3Transform (&r, &v, &out);
    EXPECT_EQ (r.x, 3.0f); // scaled first, then moved
    EXPECT_EQ (r.y, 2.0f);

    selectMatrixMode (0x1234);
    EXPECT_EQ (getCurrentMatrixStack()->top->m[12], 1.0f); // still projection

    pushCurrentMatrix();
    // Turns the pushed copy, about an axis of length 3; the 2 in the expected value is the earlier
    // scale, and the pop brings back the 0.
    rotateCurrentMatrix (90, 0, 0, 3);
    getStackMatrix (matrixModeProjection, &out);
    EXPECT_NEAR (out.m[1], 2.0f * std::sin (degreesToRadians (90)), 1e-6);
    popCurrentMatrix();
    getStackMatrix (matrixModeProjection, &out);
    EXPECT_EQ (out.m[1], 0.0f);

    getStackMatrix (matrixModeModelView, &out);
    EXPECT_TRUE (mat4IsIdentity (&out));
    Mat4 kept = identity;
    kept.m[0] = 42;
    getStackMatrix (0x1234, &kept);
    EXPECT_EQ (kept.m[0], 42.0f);

    freeMatrixStacks();
    EXPECT_EQ (getCurrentMatrixStack(), nullptr);
    loadIdentityMatrix();
    EXPECT_EQ (getCurrentMatrixStack(), &*getCurrentMatrixStack());
    selectMatrixMode (matrixModeModelView);
    const MatrixStack* modelView = getCurrentMatrixStack();
    // Freeing clears the selection; the load then sets up the model-view stack again, at the same
    // address as before.
    freeMatrixStacks();
    loadCurrentMatrix (&kept);
    EXPECT_EQ (getCurrentMatrixStack(), modelView);
    getStackMatrix (matrixModeModelView, &out);
    EXPECT_EQ (out.m[0], 42.0f);
    freeMatrixStacks();
}
