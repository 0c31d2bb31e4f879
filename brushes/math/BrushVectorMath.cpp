/*
 * Provides vector, matrix, quaternion, plane and 2D ray arithmetic on plain structs. Matrices are
 * stored by columns: an element sits at row + 4 * column in a Mat4 and row + 3 * column in a Mat3,
 * and vectors are columns to the right of the matrix, with a Mat4's translation in elements 12 to
 * 14. Most operations write through out and return it, so calls can be nested, and many build the
 * result aside so that out may also be an input. Normalising divides by the length without a zero
 * check, so callers must supply a direction that has one.
 */
#include "brushes/math/BrushVectorMath.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr float identity3[9] = { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
constexpr float identity4[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };

// Right-handed: x cross y gives z, and swapping the arguments flips the sign.
Vec3 cross (const Vec3& a, const Vec3& b) noexcept
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

Vec3 normalised (const Vec3& v) noexcept
{
    Vec3 n;
    vec3Normalize (&n, &v);
    return n;
}

bool withinBox (double c, float a, float b) noexcept
{
    // The ends may come in either order: 5 and 2 give the range 2 to 5. The tolerance on both
    // sides keeps points on a horizontal or vertical line, whose range has no width, from being
    // lost to rounding.
    const double lo = a < b ? a : b, hi = a < b ? b : a;
    return c >= lo - (double) vectorMathEpsilon && c <= hi + (double) vectorMathEpsilon;
}
} // namespace

//==============================================================================
float scalarSquare (float x) noexcept { return x * x; }
// The factor is pi / 180 cut to five digits, so 180 degrees gives 3.14154, and converting there
// and back does not return exactly the same angle.
float degreesToRadians (float degrees) noexcept { return degrees * 0.017453f; }
float radiansToDegrees (float radians) noexcept { return radians * 57.29578f; }
// When the comparison is false, b is returned; that includes the case where either value is NaN.
float scalarMin (float a, float b) noexcept { return a < b ? a : b; }
float scalarMax (float a, float b) noexcept { return a > b ? a : b; }

bool almostEqual (float a, float b) noexcept
{
    const double e = vectorMathEpsilon;
    // Summed in double, so that adding the tolerance to a large float is not rounded away. The
    // tolerance is absolute and does not grow with the values, and NaN equals nothing.
    return (double) a + e > (double) b && (double) b > (double) a - e;
}

//==============================================================================
Vec2* vec2Fill (Vec2* out, float x, float y) noexcept { *out = { x, y }; return out; }
float vec2Length (const Vec2* v) noexcept { return std::sqrt (v->x * v->x + v->y * v->y); }
float vec2LengthSq (const Vec2* v) noexcept { return v->x * v->x + v->y * v->y; }

Vec2* vec2Normalize (Vec2* out, const Vec2* v) noexcept
{
    // v must not be zero: 1 / 0 times 0 would make both components NaN.
    const float inv = 1.0f / vec2Length (v);
    *out = { v->x * inv, v->y * inv };
    return out;
}

Vec2* vec2Add (Vec2* out, const Vec2* a, const Vec2* b) noexcept { *out = { a->x + b->x, a->y + b->y }; return out; }
Vec2* vec2Subtract (Vec2* out, const Vec2* a, const Vec2* b) noexcept { *out = { a->x - b->x, a->y - b->y }; return out; }
float vec2Dot (const Vec2* a, const Vec2* b) noexcept { return a->x * b->x + a->y * b->y; }
Vec2* vec2Scale (Vec2* out, const Vec2* v, float s) noexcept { *out = { v->x * s, v->y * s }; return out; }

Vec2* vec2Transform (Vec2* out, const Vec2* v, const Mat3* m) noexcept
{
    // Treats v as a point with a third component of 1, so e[6] and e[7] move it. The matrix's
    // third row is not read, and there is no perspective divide.
    const float* e = m->m;
    *out = { e[0] * v->x + e[3] * v->y + e[6], e[1] * v->x + e[4] * v->y + e[7] };
    return out;
}

bool vec2AreEqual (const Vec2* a, const Vec2* b) noexcept { return almostEqual (a->x, b->x) && almostEqual (a->y, b->y); }

//==============================================================================
Vec3* vec3Fill (Vec3* out, float x, float y, float z) noexcept { *out = { x, y, z }; return out; }
float vec3Length (const Vec3* v) noexcept { return std::sqrt (vec3LengthSq (v)); }
float vec3LengthSq (const Vec3* v) noexcept { return v->x * v->x + v->y * v->y + v->z * v->z; }

Vec3* vec3Normalize (Vec3* out, const Vec3* v) noexcept
{
    const float inv = 1.0f / vec3Length (v);
    *out = { v->x * inv, v->y * inv, v->z * inv };
    return out;
}

Vec3* vec3Cross (Vec3* out, const Vec3* a, const Vec3* b) noexcept { *out = cross (*a, *b); return out; }
float vec3Dot (const Vec3* a, const Vec3* b) noexcept { return a->x * b->x + a->y * b->y + a->z * b->z; }
Vec3* vec3Add (Vec3* out, const Vec3* a, const Vec3* b) noexcept { *out = { a->x + b->x, a->y + b->y, a->z + b->z }; return out; }
Vec3* vec3Subtract (Vec3* out, const Vec3* a, const Vec3* b) noexcept { *out = { a->x - b->x, a->y - b->y, a->z - b->z }; return out; }
Vec3* vec3Scale (Vec3* out, const Vec3* v, float s) noexcept { *out = { v->x * s, v->y * s, v->z * s }; return out; }

Vec3* vec3Transform (Vec3* out, const Vec3* v, const Mat4* m) noexcept
{
    // The fourth component is taken as 1 and the resulting w is not computed, which suits affine
    // matrices; vec3TransformCoord is the variant that divides.
    const float* e = m->m;
    *out = { e[0] * v->x + e[4] * v->y + e[8] * v->z + e[12],
             e[1] * v->x + e[5] * v->y + e[9] * v->z + e[13],
             e[2] * v->x + e[6] * v->y + e[10] * v->z + e[14] };
    return out;
}

Vec3* vec3TransformNormal (Vec3* out, const Vec3* v, const Mat4* m) noexcept
{
    // Leaves out the translation, so directions turn and scale but do not move. With uneven
    // scaling, a surface normal would not stay perpendicular to its surface this way.
    const float* e = m->m;
    *out = { e[0] * v->x + e[4] * v->y + e[8] * v->z,
             e[1] * v->x + e[5] * v->y + e[9] * v->z,
             e[2] * v->x + e[6] * v->y + e[10] * v->z };
    return out;
}

Vec3* vec3TransformCoord (Vec3* out, const Vec3* v, const Mat4* m) noexcept
{
    // Goes through vec4Transform to get w and then divides by it, as a projection needs. A point
    // whose w comes out as 0 has no finite result.
    const Vec4 in { v->x, v->y, v->z, 1.0f };
    Vec4 r;
    vec4Transform (&r, &in, m);
    *out = { r.x / r.w, r.y / r.w, r.z / r.w };
    return out;
}

Vec3* vec3InverseTransform (Vec3* out, const Vec3* v, const Mat4* m) noexcept
{
    // Undoes the translation first, then the rotation: with a matrix that only moves by (5, 0, 0),
    // the point (6, 0, 0) becomes (1, 0, 0). The difference is held in a local, so out may be v.
    const Vec3 d { v->x - m->m[12], v->y - m->m[13], v->z - m->m[14] };
    return vec3InverseTransformNormal (out, &d, m);
}

Vec3* vec3InverseTransformNormal (Vec3* out, const Vec3* v, const Mat4* m) noexcept
{
    // Multiplies by the transposed upper 3 x 3 part, which equals its inverse only for a pure
    // rotation. With scaling in the matrix the result is not the inverse.
    const float* e = m->m;
    *out = { e[0] * v->x + e[1] * v->y + e[2] * v->z,
             e[4] * v->x + e[5] * v->y + e[6] * v->z,
             e[8] * v->x + e[9] * v->y + e[10] * v->z };
    return out;
}

bool vec3AreEqual (const Vec3* a, const Vec3* b) noexcept
{
    return almostEqual (a->x, b->x) && almostEqual (a->y, b->y) && almostEqual (a->z, b->z);
}

Vec3* vec3Assign (Vec3* out, const Vec3* v) noexcept
{
    if (out != v)
        *out = *v;
    return out;
}

Vec3* vec3Zero (Vec3* out) noexcept { *out = { 0, 0, 0 }; return out; }

//==============================================================================
Vec4* vec4Fill (Vec4* out, float x, float y, float z, float w) noexcept { *out = { x, y, z, w }; return out; }
Vec4* vec4Add (Vec4* out, const Vec4* a, const Vec4* b) noexcept { *out = { a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w }; return out; }
Vec4* vec4Subtract (Vec4* out, const Vec4* a, const Vec4* b) noexcept { *out = { a->x - b->x, a->y - b->y, a->z - b->z, a->w - b->w }; return out; }
float vec4Dot (const Vec4* a, const Vec4* b) noexcept { return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w; }
float vec4Length (const Vec4* v) noexcept { return std::sqrt (vec4LengthSq (v)); }
float vec4LengthSq (const Vec4* v) noexcept { return vec4Dot (v, v); }

Vec4* vec4Normalize (Vec4* out, const Vec4* v) noexcept
{
    const float inv = 1.0f / vec4Length (v);
    *out = { v->x * inv, v->y * inv, v->z * inv, v->w * inv };
    return out;
}

Vec4* vec4ScaleToLength (Vec4* out, const Vec4* v, float s) noexcept
{
    // Normalises and scales in one step: (0, 3, 4, 0) has length 5, so for s = 10 it becomes (0,
    // 6, 8, 0). v must not be zero.
    const float inv = 1.0f / vec4Length (v);
    *out = { v->x * inv * s, v->y * inv * s, v->z * inv * s, v->w * inv * s };
    return out;
}

Vec4* vec4Transform (Vec4* out, const Vec4* v, const Mat4* m) noexcept
{
    const float* e = m->m;
    const Vec4 in = *v;
    *out = { e[0] * in.x + e[4] * in.y + e[8] * in.z + e[12] * in.w,
             e[1] * in.x + e[5] * in.y + e[9] * in.z + e[13] * in.w,
             e[2] * in.x + e[6] * in.y + e[10] * in.z + e[14] * in.w,
             e[3] * in.x + e[7] * in.y + e[11] * in.z + e[15] * in.w };
    return out;
}

Vec4* vec4TransformArray (Vec4* out, unsigned int outStride, const Vec4* in, unsigned int inStride,
                          const Mat4* m, unsigned int count) noexcept
{
    const Mat4 matrix = *m; // out may overlap m as well
    // Strides count Vec4 elements, not bytes: with a stride of 2, item 3 is read from in + 6.
    // Working in place is fine when both strides are equal, as each vector is read before it is
    // written; other overlaps could overwrite vectors not yet read. The cast keeps the offset from
    // wrapping in 32 bits.
    for (unsigned int i = 0; i < count; ++i)
        vec4Transform (out + (size_t) i * outStride, in + (size_t) i * inStride, &matrix);
    return out;
}

bool vec4AreEqual (const Vec4* a, const Vec4* b) noexcept
{
    return almostEqual (a->x, b->x) && almostEqual (a->y, b->y) && almostEqual (a->z, b->z) && almostEqual (a->w, b->w);
}

Vec4* vec4Assign (Vec4* out, const Vec4* v) noexcept { *out = *v; return out; }

//==============================================================================
Mat3* mat3Assign (Mat3* out, const Mat3* m) noexcept { *out = *m; return out; }
Mat3* mat3Identity (Mat3* out) noexcept { std::memcpy (out->m, identity3, sizeof (identity3)); return out; }
// Compares bytes, with no tolerance: a matrix off by rounding, or holding -0 in place of 0, does
// not count as the identity.
bool mat3IsIdentity (const Mat3* m) noexcept { return std::memcmp (m->m, identity3, sizeof (identity3)) == 0; }

bool mat3AreEqual (const Mat3* a, const Mat3* b) noexcept
{
    // One and the same matrix is equal to itself even if it holds NaN, which the element test
    // would reject.
    if (a == b)
        return true;

    for (int i = 0; i < 9; ++i)
        if (! almostEqual (a->m[i], b->m[i]))
            return false;

    return true;
}

Mat3* mat3Transpose (Mat3* out, const Mat3* m) noexcept
{
    // Without the copy, transposing in place would overwrite elements before they are read.
    const Mat3 in = *m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->m[3 * c + r] = in.m[3 * r + c];
    return out;
}

float mat3Determinant (const Mat3* m) noexcept
{
    // The three products along one diagonal direction minus the three along the other. The value
    // is the same for a matrix and its transpose, so the storage order does not matter here.
    const float* e = m->m;
    return e[1] * e[5] * e[6] + e[0] * e[4] * e[8] + e[2] * e[3] * e[7]
         - (e[2] * e[4] * e[6] + e[0] * e[5] * e[7] + e[1] * e[3] * e[8]);
}

Mat3* mat3Adjugate (Mat3* out, const Mat3* m) noexcept
{
    // Each output element is a 2 x 2 determinant of the input, already transposed and signed, so
    // dividing by the determinant gives the inverse. The copy allows out to be m.
    const Mat3 in = *m;
    const float* e = in.m;
    float* o = out->m;
    o[0] = e[4] * e[8] - e[5] * e[7];
    o[1] = e[2] * e[7] - e[1] * e[8];
    o[2] = e[1] * e[5] - e[2] * e[4];
    o[3] = e[5] * e[6] - e[3] * e[8];
    o[4] = e[0] * e[8] - e[2] * e[6];
    o[5] = e[2] * e[3] - e[0] * e[5];
    o[6] = e[3] * e[7] - e[4] * e[6];
    o[7] = e[1] * e[6] - e[0] * e[7];
    o[8] = e[0] * e[4] - e[1] * e[3];
    return out;
}

Mat3* mat3Inverse (Mat3* out, float determinant, const Mat3* m) noexcept
{
    // The caller supplies the determinant, which must be that of m. Null means there is no
    // inverse, and out is then unchanged.
    if (determinant == 0.0f)
        return nullptr;

    Mat3 adjugate;
    // For a diagonal of 2, 4, 1 the determinant is 8 and the adjugate has 4, 2, 8, so the inverse
    // has 0.5, 0.25, 1.
    mat3Adjugate (&adjugate, m);
    return mat3ScalarMultiply (out, &adjugate, (float) (1.0 / (double) determinant));
}

Mat3* mat3Multiply (Mat3* out, const Mat3* a, const Mat3* b) noexcept
{
    // Column c of the result is a applied to column c of b, so b acts first on a vector. Gathering
    // in r lets out be a or b.
    Mat3 r;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.m[3 * c + row] = a->m[row] * b->m[3 * c] + a->m[3 + row] * b->m[3 * c + 1] + a->m[6 + row] * b->m[3 * c + 2];
    *out = r;
    return out;
}

Mat3* mat3ScalarMultiply (Mat3* out, const Mat3* m, float s) noexcept
{
    for (int i = 0; i < 9; ++i)
        out->m[i] = m->m[i] * s;
    return out;
}

namespace
{
// Clears the matrix and then sets the listed elements, each given as storage index and value. The
// indices run down the columns, so 3 is the top of the second column.
Mat3* mat3Set (Mat3* out, std::initializer_list<std::pair<int, float>> values) noexcept
{
    std::memset (out->m, 0, sizeof (out->m));
    for (auto [index, value] : values)
        out->m[index] = value;
    return out;
}

Mat4* mat4Set (Mat4* out, std::initializer_list<std::pair<int, float>> values) noexcept
{
    std::memset (out->m, 0, sizeof (out->m));
    for (auto [index, value] : values)
        out->m[index] = value;
    return out;
}
} // namespace

Mat3* mat3RotationX (Mat3* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    // Indices 4 and 5 form the image of the y axis: a positive quarter turn takes y to z.
    return mat3Set (out, { { 0, 1.0f }, { 4, c }, { 5, s }, { 7, -s }, { 8, c } });
}

Mat3* mat3RotationY (Mat3* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    // The first column is (c, 0, -s), so a positive quarter turn takes x to -z and z to x.
    return mat3Set (out, { { 0, c }, { 2, -s }, { 4, 1.0f }, { 6, s }, { 8, c } });
}

Mat3* mat3RotationZ (Mat3* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    return mat3Set (out, { { 0, c }, { 1, -s }, { 3, s }, { 4, c }, { 8, 1.0f } });
}

Mat3* mat3Rotation2D (Mat3* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    // A positive quarter turn takes (1, 0) to (0, 1) in vec2Transform. The 1 at index 8 keeps the
    // matrix usable in products with translations.
    return mat3Set (out, { { 0, c }, { 1, s }, { 3, -s }, { 4, c }, { 8, 1.0f } });
}

Mat3* mat3Scaling2D (Mat3* out, float sx, float sy) noexcept
{
    return mat3Set (out, { { 0, sx }, { 4, sy }, { 8, 1.0f } });
}

Mat3* mat3Translation2D (Mat3* out, float tx, float ty) noexcept
{
    mat3Identity (out);
    // Elements 6 and 7 form the third column, the part vec2Transform adds to each point.
    out->m[6] = tx;
    out->m[7] = ty;
    return out;
}

Mat3* mat3RotationAxisAngle (Mat3* out, const Vec3* axis, float t) noexcept
{
    // Angle in radians. The axis must already have length 1, as it is used as it comes;
    // mat4RotationAxisAngle normalises its own before calling here. For the z axis, the first
    // column comes out as (c, s, 0).
    const float x = axis->x, y = axis->y, z = axis->z;
    const float c = std::cos (t), s = std::sin (t), u = 1.0f - c;
    float* o = out->m;
    o[0] = x * x * u + c;
    o[1] = x * y * u + z * s;
    o[2] = x * z * u - y * s;
    o[3] = x * y * u - z * s;
    o[4] = y * y * u + c;
    o[5] = y * z * u + x * s;
    o[6] = x * z * u + y * s;
    o[7] = y * z * u - x * s;
    o[8] = z * z * u + c;
    return out;
}

Mat3* mat3RotationQuaternion (Mat3* out, const Quaternion* q) noexcept
{
    if (out == nullptr || q == nullptr)
        return nullptr;

    const float x = q->x, y = q->y, z = q->z, w = q->w;
    float* o = out->m;
    o[0] = 1.0f - 2.0f * (y * y + z * z);
    o[1] = 2.0f * (x * y - w * z);
    o[2] = 2.0f * (x * z + w * y);
    o[3] = 2.0f * (x * y + w * z);
    o[4] = 1.0f - 2.0f * (x * x + z * z);
    o[5] = 2.0f * (y * z - w * x);
    o[6] = 2.0f * (x * z - w * y);
    o[7] = 2.0f * (y * z + w * x);
    o[8] = 1.0f - 2.0f * (x * x + y * y);
    return out;
}

void mat3RotationToAxisAngle (Vec3* outAxis, float* outAngle, const Mat3* m) noexcept
{
    // Takes the way through a quaternion, so m must be a pure rotation; scale would distort both
    // axis and angle.
    Quaternion q;
    quaternionRotationMatrix (&q, m);
    quaternionToAxisAngle (&q, outAxis, outAngle);
}

//==============================================================================
Mat4* mat4Assign (Mat4* out, const Mat4* m) noexcept { *out = *m; return out; }
Mat4* mat4Identity (Mat4* out) noexcept { std::memcpy (out->m, identity4, sizeof (identity4)); return out; }
bool mat4IsIdentity (const Mat4* m) noexcept { return std::memcmp (m->m, identity4, sizeof (identity4)) == 0; }

bool mat4AreEqual (const Mat4* a, const Mat4* b) noexcept
{
    for (int i = 0; i < 16; ++i)
        if (! almostEqual (a->m[i], b->m[i]))
            return false;

    return true;
}

Mat4* mat4Transpose (Mat4* out, const Mat4* m) noexcept
{
    const Mat4 in = *m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out->m[4 * c + r] = in.m[4 * r + c];
    return out;
}

Mat4* mat4Multiply (Mat4* out, const Mat4* a, const Mat4* b) noexcept
{
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
            r.m[4 * c + row] = a->m[row] * b->m[4 * c] + a->m[4 + row] * b->m[4 * c + 1]
                             + a->m[8 + row] * b->m[4 * c + 2] + a->m[12 + row] * b->m[4 * c + 3];
    *out = r;
    return out;
}

Mat4* mat4Inverse (Mat4* out, const Mat4* m) noexcept
{
    // Gauss-Jordan elimination inside the copy a: each of the four passes turns one pivot column
    // into a column of the inverse. out is written only at the very end, so it may be m and stays
    // intact on failure.
    Mat4 a = *m, b;
    mat4Identity (&b);
    int ipiv[4] = {}, indxr[4] = {}, indxc[4] = {};
    auto at = [] (Mat4& x, int r, int c) -> float& { return x.m[r + 4 * c]; };

    for (int i = 0; i < 4; ++i)
    {
        // Looks for the largest element among the rows and columns not used yet, because dividing
        // by a small pivot would magnify rounding errors. ipiv marks the used ones.
        float big = 0.0f;
        int irow = 0, icol = 0;

        for (int j = 0; j < 4; ++j)
        {
            if (ipiv[j] == 1)
                continue;

            for (int k = 0; k < 4; ++k)
            {
                // With >=, a position is chosen even if only zeros remain, and the pivot test
                // further down then reports the matrix as singular.
                if (ipiv[k] == 0 && std::fabs (at (a, j, k)) >= big)
                {
                    big = std::fabs (at (a, j, k));
                    irow = j;
                    icol = k;
                }
            }
        }

        ++ipiv[icol];

        // Brings the pivot onto the diagonal by swapping rows. Each swap is noted in indxr and
        // indxc, because it has to be undone at the end.
        if (irow != icol)
        {
            for (int c = 0; c < 4; ++c)
            {
                std::swap (at (a, irow, c), at (a, icol, c));
                std::swap (at (b, irow, c), at (b, icol, c));
            }
        }

        indxr[i] = irow;
        indxc[i] = icol;

        // Only an exact zero counts as singular; a nearly singular matrix still gets a result,
        // with large elements.
        if (at (a, icol, icol) == 0.0f)
            return nullptr;

        const float pivinv = 1.0f / at (a, icol, icol);
        // Replacing the pivot by 1 before the row is scaled leaves its reciprocal in that place: a
        // pivot of 4 ends as 0.25.
        at (a, icol, icol) = 1.0f;

        for (int c = 0; c < 4; ++c)
        {
            at (a, icol, c) *= pivinv;
            at (b, icol, c) *= pivinv;
        }

        for (int r = 0; r < 4; ++r)
        {
            if (r == icol)
                continue;

            // The factor is saved and its place cleared first, so the subtraction leaves the
            // inverse's element there instead of a plain zero.
            const float f = at (a, r, icol);
            at (a, r, icol) = 0.0f;

            for (int c = 0; c < 4; ++c)
            {
                at (a, r, c) -= at (a, icol, c) * f;
                at (b, r, c) -= at (b, icol, c) * f;
            }
        }
    }

    // Swapped rows of the input appear as swapped columns in the inverse. They are put back in
    // reverse order, since later swaps were made on top of earlier ones.
    for (int l = 3; l >= 0; --l)
        if (indxr[l] != indxc[l])
            for (int r = 0; r < 4; ++r)
                std::swap (at (a, r, indxr[l]), at (a, r, indxc[l]));

    *out = a;
    return out;
}

Mat4* mat4RotationX (Mat4* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    // The mat3RotationX layout moved to four-element columns, with a 1 at index 15 so that w
    // passes through.
    return mat4Set (out, { { 0, 1.0f }, { 5, c }, { 6, s }, { 9, -s }, { 10, c }, { 15, 1.0f } });
}

Mat4* mat4RotationY (Mat4* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    return mat4Set (out, { { 0, c }, { 2, -s }, { 5, 1.0f }, { 8, s }, { 10, c }, { 15, 1.0f } });
}

Mat4* mat4RotationZ (Mat4* out, float t) noexcept
{
    const float c = std::cos (t), s = std::sin (t);
    // The first column is (c, s, 0), so a positive quarter turn takes x to y.
    return mat4Set (out, { { 0, c }, { 1, s }, { 4, -s }, { 5, c }, { 10, 1.0f }, { 15, 1.0f } });
}

Mat4* mat4RotationAxisAngle (Mat4* out, const Vec3* axis, float t) noexcept
{
    // Any non-zero axis will do here; the caller's vector itself is not changed.
    const Vec3 n = normalised (*axis);
    Mat3 r;
    mat3RotationAxisAngle (&r, &n, t);
    const Vec3 zero { 0, 0, 0 };
    return mat4RotationTranslation (out, &r, &zero);
}

Mat4* mat4RotationPitchYawRoll (Mat4* out, float pitch, float yaw, float roll) noexcept
{
    // Angles are in radians, whereas quaternionRotationYawPitchRoll takes degrees and has yaw
    // before pitch. The products are formed in double and rounded once, when stored.
    const double cp = std::cos ((double) pitch), sp = std::sin ((double) pitch);
    const double cy = std::cos ((double) yaw), sy = std::sin ((double) yaw);
    const double cr = std::cos ((double) roll), sr = std::sin ((double) roll);
    float* o = out->m;
    o[0] = (float) (cy * cr);
    o[1] = (float) (sp * sy * cr - cp * sr);
    o[2] = (float) (cp * sy * cr + sp * sr);
    o[3] = 0.0f;
    o[4] = (float) (cy * sr);
    o[5] = (float) (sp * sy * sr + cp * cr);
    o[6] = (float) (cp * sy * sr - sp * cr);
    o[7] = 0.0f;
    o[8] = (float) -sy;
    o[9] = (float) (sp * cy);
    o[10] = (float) (cp * cy);
    o[11] = 0.0f;
    o[12] = o[13] = o[14] = 0.0f;
    o[15] = 1.0f;
    return out;
}

Mat4* mat4RotationQuaternion (Mat4* out, const Quaternion* q) noexcept
{
    // q must have length 1, or the result also scales. For a quarter turn about z, z and w are
    // both 0.7071, so element 0 is 0 and element 1 is 1: x goes to y.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    return mat4Set (out, { { 0, 1.0f - 2.0f * (y * y + z * z) }, { 1, 2.0f * (x * y + w * z) }, { 2, 2.0f * (x * z - w * y) },
                           { 4, 2.0f * (x * y - w * z) }, { 5, 1.0f - 2.0f * (x * x + z * z) }, { 6, 2.0f * (y * z + w * x) },
                           { 8, 2.0f * (x * z + w * y) }, { 9, 2.0f * (y * z - w * x) }, { 10, 1.0f - 2.0f * (x * x + y * y) },
                           { 15, 1.0f } });
}

Mat4* mat4RotationTranslation (Mat4* out, const Mat3* rotation, const Vec3* translation) noexcept
{
    // Copied before out is cleared, in case the arguments lie inside it.
    const Mat3 r = *rotation;
    const Vec3 t = *translation;
    std::memset (out->m, 0, sizeof (out->m));
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            out->m[4 * c + row] = r.m[3 * c + row];
    out->m[12] = t.x;
    out->m[13] = t.y;
    out->m[14] = t.z;
    out->m[15] = 1.0f;
    return out;
}

Mat4* mat4Scaling (Mat4* out, float sx, float sy, float sz) noexcept
{
    return mat4Set (out, { { 0, sx }, { 5, sy }, { 10, sz }, { 15, 1.0f } });
}

Mat4* mat4Translation (Mat4* out, float x, float y, float z) noexcept
{
    mat4Identity (out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

// The first column is where the matrix sends the x axis; normalising removes scale. The up and
// forward vectors come from the second and third columns in the same way, without a change of
// sign.
Vec3* mat4GetRightVec3 (Vec3* out, const Mat4* m) noexcept { *out = normalised ({ m->m[0], m->m[1], m->m[2] }); return out; }
Vec3* mat4GetUpVec3 (Vec3* out, const Mat4* m) noexcept { *out = normalised ({ m->m[4], m->m[5], m->m[6] }); return out; }
Vec3* mat4GetForwardVec3 (Vec3* out, const Mat4* m) noexcept { *out = normalised ({ m->m[8], m->m[9], m->m[10] }); return out; }

Mat3* mat4ExtractRotation (Mat3* out, const Mat4* m) noexcept
{
    // Takes the upper 3 x 3 part as it stands, so scale in the matrix remains in the result.
    const Mat4 in = *m;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            out->m[3 * c + row] = in.m[4 * c + row];
    return out;
}

void mat4RotationToAxisAngle (Vec3* outAxis, float* outAngle, const Mat4* m) noexcept
{
    Mat3 r;
    mat4ExtractRotation (&r, m);
    mat3RotationToAxisAngle (outAxis, outAngle, &r);
}

Plane* mat4ExtractPlane (Plane* out, const Mat4* m, int index) noexcept
{
    const float* e = m->m;
    // Rows lie spread over the columns, so row k takes every fourth element from k.
    auto row = [e] (int k) { return Vec4 { e[k], e[4 + k], e[8 + k], e[12 + k] }; };

    if (index >= 0 && index < 6)
    {
        // A point is inside the clip volume when -w <= x <= w, and likewise for y and z. The lower
        // bound gives row 3 plus the axis row, the upper bound row 3 minus it. index / 2 selects
        // the axis and its parity the side: 3 means y, upper bound, so row 3 minus row 1.
        const Vec4 r3 = row (3), rk = row (index / 2);
        Vec4 p;
        if (index % 2 == 0)
            vec4Add (&p, &r3, &rk);
        else
            vec4Subtract (&p, &r3, &rk);
        *out = { p.x, p.y, p.z, p.w };
    }

    // Scaling d along with the normal keeps the plane in place and makes planeDotCoord return real
    // distances.
    const float length = std::sqrt (out->a * out->a + out->b * out->b + out->c * out->c);
    out->a /= length;
    out->b /= length;
    out->c /= length;
    out->d /= length;
    return out;
}

Mat4* mat4PerspectiveProjection (Mat4* out, float fovY, float aspect, float zNear, float zFar) noexcept
{
    // fovY is the full vertical angle in degrees. At 90 degrees the half angle is 45, cot is about
    // 1, and with an aspect of 2 elements 0 and 5 become 0.5 and 1.
    const float r = degreesToRadians (fovY * 0.5f);
    const double s = std::sin ((double) r), c = std::cos ((double) r);
    const float deltaZ = zFar - zNear;

    // Each of these would be a divisor of zero below. Null is returned and out keeps its content,
    // so callers should check the result.
    if (deltaZ == 0.0f || (float) s == 0.0f || aspect == 0.0f)
        return nullptr;

    const float cot = (float) (c / s);
    // Element 11 makes w equal to -z, as the camera looks along -z. With near 1 and far 3,
    // elements 10 and 14 are -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    return mat4Set (out, { { 0, cot / aspect }, { 5, cot }, { 10, -(zNear + zFar) / deltaZ }, { 11, -1.0f },
                           { 14, (-2.0f * zNear * zFar) / deltaZ } });
}

Mat4* mat4OrthographicProjection (Mat4* out, float left, float right, float bottom, float top,
                                  float zNear, float zFar) noexcept
{
    // Maps each pair of bounds to -1 and 1: with left 0 and right 200, element 0 is 0.01 and
    // element 12 is -1, so x = 200 gives 1. Opposite bounds must differ, because their difference
    // is the divisor.
    return mat4Set (out, { { 0, 2.0f / (right - left) }, { 5, 2.0f / (top - bottom) }, { 10, -2.0f / (zFar - zNear) },
                           { 12, -(right + left) / (right - left) }, { 13, -(top + bottom) / (top - bottom) },
                           { 14, -(zFar + zNear) / (zFar - zNear) }, { 15, 1.0f } });
}

Mat4* mat4LookAt (Mat4* out, const Vec3* eye, const Vec3* center, const Vec3* up) noexcept
{
    Vec3 d;
    vec3Subtract (&d, center, eye);
    // eye and center must differ, and up must not be parallel to the line between them, or the
    // cross product below has no direction.
    const Vec3 f = normalised (d), n = normalised (*up);
    const Vec3 s = normalised (cross (f, n));
    // Needs no normalising, as s and f are perpendicular unit vectors. This also corrects an up
    // vector that was not perpendicular to the view.
    const Vec3 u = cross (s, f);
    const Vec3 e = *eye;

    Mat4 view;
    mat4Set (&view, { { 0, s.x }, { 4, s.y }, { 8, s.z }, { 1, u.x }, { 5, u.y }, { 9, u.z },
                      { 2, -f.x }, { 6, -f.y }, { 10, -f.z }, { 15, 1.0f } });
    Mat4 translation;
    mat4Translation (&translation, -e.x, -e.y, -e.z);
    // The eye is moved to the origin first and the axes are turned afterwards. From (0, 0, 5)
    // looking at the origin with y up, the origin ends at (0, 0, -5), in front of the camera.
    return mat4Multiply (out, &view, &translation);
}

float mat4GetElement (const Mat4* m, int row, int column) noexcept { return m->m[row + 4 * column]; }
void mat4SetElement (Mat4* m, int row, int column, float value) noexcept { m->m[row + 4 * column] = value; }

void mat4SwapElements (Mat4* m, int row1, int column1, int row2, int column2) noexcept
{
    std::swap (m->m[row1 + 4 * column1], m->m[row2 + 4 * column2]);
}

//==============================================================================
Quaternion* quaternionFill (Quaternion* out, float x, float y, float z, float w) noexcept { *out = { x, y, z, w }; return out; }
Quaternion* quaternionAssign (Quaternion* out, const Quaternion* q) noexcept { *out = *q; return out; }
Quaternion* quaternionIdentity (Quaternion* out) noexcept { *out = { 0, 0, 0, 1 }; return out; }

bool quaternionIsIdentity (const Quaternion* q) noexcept
{
    // An exact test: (0, 0, 0, -1) stands for the same rotation but is not recognised.
    return q->x == 0.0f && q->y == 0.0f && q->z == 0.0f && q->w == 1.0f;
}

Quaternion* quaternionConjugate (Quaternion* out, const Quaternion* q) noexcept { *out = { -q->x, -q->y, -q->z, q->w }; return out; }
float quaternionDot (const Quaternion* a, const Quaternion* b) noexcept { return a->w * b->w + a->x * b->x + a->y * b->y + a->z * b->z; }
float quaternionLength (const Quaternion* q) noexcept { return std::sqrt (quaternionLengthSq (q)); }
float quaternionLengthSq (const Quaternion* q) noexcept { return q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w; }

Quaternion* quaternionNormalize (Quaternion* out, const Quaternion* q) noexcept
{
    return quaternionScale (out, q, 1.0f / quaternionLength (q));
}

Quaternion* quaternionInverse (Quaternion* out, const Quaternion* q) noexcept
{
    const float length = quaternionLength (q);

    // Too short to divide by, so the zero quaternion is returned instead of infinities.
    if (std::fabs (length) <= vectorMathEpsilon)
    {
        *out = { 0, 0, 0, 0 };
        return out;
    }

    const Quaternion conjugate { -q->x, -q->y, -q->z, q->w };
    return quaternionScale (out, &conjugate, 1.0f / length);
}

Quaternion* quaternionMultiply (Quaternion* out, const Quaternion* a, const Quaternion* b) noexcept
{
    // Hamilton product: used as rotations, b acts first and then a. The copies allow out to be
    // either input.
    const Quaternion p = *a, q = *b;
    *out = { p.x * q.w + p.w * q.x + p.y * q.z - p.z * q.y,
             p.y * q.w + p.w * q.y + p.z * q.x - p.x * q.z,
             p.z * q.w + p.w * q.z + p.x * q.y - p.y * q.x,
             p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z };
    return out;
}

Quaternion* quaternionScale (Quaternion* out, const Quaternion* q, float s) noexcept { *out = { q->x * s, q->y * s, q->z * s, q->w * s }; return out; }
Quaternion* quaternionAdd (Quaternion* out, const Quaternion* a, const Quaternion* b) noexcept { *out = { a->x + b->x, a->y + b->y, a->z + b->z, a->w + b->w }; return out; }

Quaternion* quaternionRotationAxis (Quaternion* out, const Vec3* axis, float t) noexcept
{
    // Stores half the angle, given in radians, and expects a unit axis: a half turn about z gives
    // (0, 0, 1, 0).
    const float s = std::sin (t / 2.0f);
    *out = { axis->x * s, axis->y * s, axis->z * s, std::cos (t / 2.0f) };
    return out;
}

Quaternion* quaternionRotationMatrix (Quaternion* out, const Mat3* matrix) noexcept
{
    if (matrix == nullptr)
        return nullptr;

    const float* m = matrix->m;
    // For a rotation matrix, the trace plus 1 equals 4 w squared. While that is clearly above
    // zero, w is the divisor to use; the identity has t = 3, so s = 4 and w = 1.
    const float t = m[0] + m[4] + m[8];

    if (t + 1.0f > vectorMathEpsilon)
    {
        const float s = (float) (2.0 * std::sqrt ((double) (t + 1.0f)));
        *out = { (m[5] - m[7]) / s, (m[6] - m[2]) / s, (m[1] - m[3]) / s, s / 4.0f };
    }
    else if (m[0] > m[4] && m[0] > m[8])
    {
        // Near a half turn w vanishes, so the largest diagonal element selects x, y or z as
        // divisor, the one furthest from zero. A half turn about x has the diagonal 1, -1, -1,
        // which gives s = 4 and x = 1.
        const float s = (float) (2.0 * std::sqrt ((double) (1.0f + m[0] - m[4] - m[8])));
        *out = { s / 4.0f, (m[1] + m[3]) / s, (m[2] + m[6]) / s, (m[5] - m[7]) / s };
    }
    else if (m[4] > m[8])
    {
        const float s = (float) (2.0 * std::sqrt ((double) (1.0f + m[4] - m[0] - m[8])));
        *out = { (m[1] + m[3]) / s, s / 4.0f, (m[5] + m[7]) / s, (m[6] - m[2]) / s };
    }
    else
    {
        const float s = (float) (2.0 * std::sqrt ((double) (1.0f + m[8] - m[0] - m[4])));
        *out = { (m[2] + m[6]) / s, (m[5] + m[7]) / s, s / 4.0f, (m[1] - m[3]) / s };
    }

    return out;
}

Quaternion* quaternionRotationYawPitchRoll (Quaternion* out, float yaw, float pitch, float roll) noexcept
{
    // Takes degrees and halves them after conversion. Pitch alone ends in x, yaw in y and roll in
    // z.
    const float hy = degreesToRadians (yaw) / 2.0f, hp = degreesToRadians (pitch) / 2.0f, hr = degreesToRadians (roll) / 2.0f;
    const float cy = std::cos (hy), sy = std::sin (hy), cp = std::cos (hp), sp = std::sin (hp), cr = std::cos (hr), sr = std::sin (hr);
    *out = { cr * cy * sp - sr * sy * cp,
             cr * sy * cp + sr * cy * sp,
             sr * cy * cp - cr * sy * sp,
             cr * cy * cp + sr * sy * sp };
    // Takes out the small error in length left by rounding.
    return quaternionNormalize (out, out);
}

Quaternion* quaternionSlerp (Quaternion* out, const Quaternion* a, const Quaternion* b, float t) noexcept
{
    // Equal inputs would make st zero and the weights below 0 / 0.
    if (a->x == b->x && a->y == b->y && a->z == b->z && a->w == b->w)
    {
        *out = *a;
        return out;
    }

    const Quaternion p = *a, q = *b;
    // Both inputs must have length 1, so that the dot product is the cosine of the angle between
    // them. Its sign is used as it is: with a negative dot product the path takes the longer arc.
    const float ct = quaternionDot (&p, &q);
    const float theta = std::acos (ct);
    const float st = std::sqrt (1.0f - ct * ct);
    // The weights move the result at an even angular speed: t = 0 gives 1 and 0, and halfway
    // between quaternions 90 degrees apart both are 0.7071.
    const float wa = std::sin ((1.0f - t) * theta) / st;
    const float wb = std::sin (t * theta) / st;
    *out = { p.x * wa + q.x * wb, p.y * wa + q.y * wb, p.z * wa + q.z * wb, p.w * wa + q.w * wb };
    return out;
}

void quaternionToAxisAngle (const Quaternion* q, Vec3* outAxis, float* outAngle) noexcept
{
    // w is the cosine of half the angle, so q must have length 1 for acos to be defined. The
    // vector part then has the length of that half angle's sine.
    const float angle = 2.0f * std::acos (q->w);
    const Vec3 v { q->x, q->y, q->z };
    const float length = vec3Length (&v);
    const float e = vectorMathEpsilon;

    if ((length > -e && length < e) || (length > 6.267559f && length < 6.298809f))
    {
        *outAngle = 0.0f;
        *outAxis = { 0, 0, 1 };
        return;
    }

    *outAngle = angle;
    const Vec3 axis { v.x / length, v.y / length, v.z / length };
    *outAxis = normalised (axis);
}

Quaternion* quaternionRotationBetweenVec3 (Quaternion* out, const Vec3* a, const Vec3* b, const Vec3* fallbackAxis) noexcept
{
    const Vec3 na = normalised (*a), nb = normalised (*b);
    const float d = vec3Dot (&na, &nb);

    // The same direction needs no turn; >= also catches a dot product rounded slightly above 1.
    if (d >= 1.0f)
        return quaternionIdentity (out);

    if (d >= -0.999999f)
    {
        // s is twice the cosine of half the angle, so dividing the cross product by it leaves the
        // sine of half the angle along the axis, without any trigonometric call. For perpendicular
        // vectors d is 0, s is 1.4142 and w is 0.7071.
        const float s = std::sqrt ((1.0f + d) * 2.0f);
        const Vec3 c = cross (na, nb);
        *out = { c.x / s, c.y / s, c.z / s, s * 0.5f };
        return quaternionNormalize (out, out);
    }

    Vec3 axis;

    // Opposite vectors have no single axis, as their cross product vanishes. A fallback axis is
    // used as given, so it should have length 1 and be perpendicular to a. A zero vector asks for
    // one to be picked here; the pointer itself must not be null.
    if (vec3LengthSq (fallbackAxis) >= vectorMathEpsilon)
    {
        axis = *fallbackAxis;
    }
    else
    {
        axis = cross ({ 1, 0, 0 }, *a);

        // a lies along x, so crossing it with x gave nothing; y is then certain to work.
        if (vec3LengthSq (&axis) < vectorMathEpsilon)
            axis = cross ({ 0, 1, 0 }, *a);

        axis = normalised (axis);
    }

    // Half of the 180-degree turn, in radians.
    const float half = 1.570796f;
    const float s = std::sin (half);
    *out = { axis.x * s, axis.y * s, axis.z * s, std::cos (half) };
    return out;
}

Vec3* quaternionMultiplyVec3 (Vec3* out, const Quaternion* q, const Vec3* v) noexcept
{
    const Vec3 u { q->x, q->y, q->z }, in = *v;
    // Rotates through two cross products instead of building a matrix; q must have length 1. For a
    // quarter turn about z and (1, 0, 0), uv is (0, 0.7071, 0) and uuv is (-0.5, 0, 0), which
    // gives (1 - 1, 1, 0) = (0, 1, 0).
    const Vec3 uv = cross (u, in), uuv = cross (u, uv);
    const float w2 = 2.0f * q->w;
    *out = { in.x + uv.x * w2 + uuv.x * 2.0f, in.y + uv.y * w2 + uuv.y * 2.0f, in.z + uv.z * w2 + uuv.z * 2.0f };
    return out;
}

//==============================================================================
float planeDot (const Plane* p, const Vec4* v) noexcept { return p->a * v->x + p->b * v->y + p->c * v->z + p->d * v->w; }
// The signed distance of the point from the plane if the normal has length 1, and otherwise that
// distance times the normal's length.
float planeDotCoord (const Plane* p, const Vec3* v) noexcept { return p->a * v->x + p->b * v->y + p->c * v->z + p->d; }
float planeDotNormal (const Plane* p, const Vec3* v) noexcept { return p->a * v->x + p->b * v->y + p->c * v->z; }

Plane* planeFromPointNormal (Plane* out, const Vec3* point, const Vec3* normal) noexcept
{
    *out = { normal->x, normal->y, normal->z, -vec3Dot (normal, point) };
    return out;
}

Plane* planeFromPoints (Plane* out, const Vec3* p1, const Vec3* p2, const Vec3* p3) noexcept
{
    Vec3 e1, e2;
    vec3Subtract (&e1, p2, p1);
    vec3Subtract (&e2, p3, p1);
    // The order of the points sets the front side: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives the
    // normal (0, 0, 1). The three must not lie on one line, or there is no normal.
    const Vec3 n = normalised (cross (e1, e2));
    *out = { n.x, n.y, n.z, -vec3Dot (&n, p1) };
    return out;
}

Plane* planeNormalize (Plane* out, const Plane* p) noexcept
{
    // d is scaled with the normal, since scaling the normal alone would shift the plane.
    const float inv = 1.0f / std::sqrt (p->a * p->a + p->b * p->b + p->c * p->c);
    *out = { p->a * inv, p->b * inv, p->c * inv, p->d * inv };
    return out;
}

PlaneSide planeClassifyPoint (const Plane* p, const Vec3* point) noexcept
{
    // Within 0.001 of zero, limits included, a point counts as on the plane. That is a distance
    // only for a normalised plane, so a longer normal narrows the band.
    const double s = planeDotCoord (p, point);

    if (s > 0.001)
        return planeSideFront;

    if (s < -0.001)
        return planeSideBehind;

    return planeSideOn;
}

//==============================================================================
bool aabbContainsPoint (const Vec3* p, const Aabb* box) noexcept
{
    // Points on the faces count as inside. A box whose min exceeds its max on an axis contains
    // nothing.
    return p->x >= box->min.x && p->x <= box->max.x && p->y >= box->min.y && p->y <= box->max.y
        && p->z >= box->min.z && p->z <= box->max.z;
}

Aabb* aabbAssign (Aabb* out, const Aabb* box) noexcept { *out = *box; return out; }

bool ray2IntersectLineSegment (const Ray2* ray, const Vec2* p1, const Vec2* p2, Vec2* outPoint) noexcept
{
    const Vec2 s = ray->start, d = ray->dir;
    // The ray is finite: it ends at start + dir, so the length of dir limits its reach.
    const Vec2 e { s.x + d.x, s.y + d.y };
    const float h = d.x * (p2->y - p1->y) - d.y * (p2->x - p1->x);

    // h is the cross product of both directions, near zero when they are parallel. Lines lying on
    // top of each other therefore report no hit either.
    if (h > -vectorMathEpsilon && h < vectorMathEpsilon)
        return false;

    // The crossing as a fraction of dir. From (0, 0) along (2, 0) against the segment (1, -1) to
    // (1, 1), h is 4 and u is 2 / 4, so the crossing is (1, 0).
    const float u = ((s.y - p1->y) * (p2->x - p1->x) - (s.x - p1->x) * (p2->y - p1->y)) / h;
    const Vec2 c { s.x + d.x * u, s.y + d.y * u };

    // The crossing lies on both infinite lines, so being within the bounds of both pieces means
    // that they really meet. outPoint is not written otherwise.
    if (! (withinBox (c.x, p1->x, p2->x) && withinBox (c.y, p1->y, p2->y)
           && withinBox (c.x, s.x, e.x) && withinBox (c.y, s.y, e.y)))
        return false;

    *outPoint = c;
    return true;
}

bool ray2IntersectTriangle (const Ray2* ray, const Vec2* p1, const Vec2* p2, const Vec2* p3,
                            Vec2* outPoint, Vec2* outNormal) noexcept
{
    // The edges run in the order the points are given, which decides the side their normals face.
    const Vec2* edges[3][2] = { { p1, p2 }, { p2, p3 }, { p3, p1 } };
    float closest = 10000.0f;
    bool kept = false;
    Vec2 bestPoint {}, bestNormal {};

    for (auto& edge : edges)
    {
        Vec2 c;
        if (! ray2IntersectLineSegment (ray, edge[0], edge[1], &c))
            continue;

        Vec2 d;
        vec2Subtract (&d, &c, &ray->start);
        const float distance = vec2Length (&d);

        // Being strict, this keeps the earlier edge when the ray passes exactly through a corner.
        // A ray that starts inside hits the edge it leaves by, and one that ends before any edge
        // hits nothing.
        if (distance < closest)
        {
            closest = distance;
            bestPoint = c;
            ray2EdgeNormal (*edge[0], *edge[1], &bestNormal);
            kept = true;
        }
    }

    // A crossing 10000 or more away is never kept, and alone it is no hit.
    if (! kept)
        return false;

    *outPoint = bestPoint;
    // outNormal may be null when only the point is wanted.
    if (outNormal != nullptr)
        *outNormal = bestNormal;
    return true;
}

Vec2* ray2EdgeNormal (Vec2 a, Vec2 b, Vec2* out) noexcept
{
    // The edge turned a quarter to the left: from (0, 0) to (2, 0) the normal is (0, 1). It faces
    // into a triangle listed counter-clockwise, with y up, and out of one listed clockwise. a and
    // b must differ.
    const Vec2 n { -(b.y - a.y), b.x - a.x };
    return vec2Normalize (out, &n);
}
