#pragma once

//==============================================================================
/*
    The brush renderers' vector and matrix library: plain single-precision value types
    and free functions, no state, no allocation.

    - Matrices are column-major: element (row r, column c) of a Mat3 is at 3c + r, of a
      Mat4 at 4c + r; they act on column vectors (M x v) and mat4Multiply (out, a, b)
      gives a x b, so b applies first. A Mat4's translation is at 12, 13 and 14.
    - Coordinates follow OpenGL: right-handed, the projections map into [-1, 1]^3.
    - Angles are radians except mat4PerspectiveProjection's field of view,
      quaternionRotationYawPitchRoll and the matrix stack's rotate (degrees).
    - A function producing a value takes the output first and returns it; one that can
      fail returns null and leaves the output as it was. Predicates return bool.
    - Every function reads all its inputs before writing, so the output may be one of the
      inputs.
    - Divisions by a length, a determinant or a w are not guarded (except where noted):
      degenerate input gives non-finite components.

    Threads: none touched; any thread on objects it owns.
*/

struct Vec2 { float x, y; };
struct Vec3 { float x, y, z; };
struct Vec4 { float x, y, z, w; };
struct Mat3 { float m[9]; };
struct Mat4 { float m[16]; };
struct Quaternion { float x, y, z, w; };
struct Plane { float a, b, c, d; };
struct Aabb { Vec3 min, max; };
/** The bounded segment from start to start + dir. */
struct Ray2 { Vec2 start, dir; };

/** Tolerance of almostEqual and of the ray crossings: 1/64. */
inline constexpr float vectorMathEpsilon = 0.015625f;

//==============================================================================
// Scalars
float scalarSquare (float x) noexcept;
/** x times 0.017453 (not the exact pi / 180). */
float degreesToRadians (float degrees) noexcept;
/** x times 57.29578. */
float radiansToDegrees (float radians) noexcept;
float scalarMin (float a, float b) noexcept;
float scalarMax (float a, float b) noexcept;
/** |a - b| < 1/64, compared in double precision (a difference of exactly 1/64 is not). */
bool almostEqual (float a, float b) noexcept;

//==============================================================================
// Vec2
Vec2* vec2Fill (Vec2* out, float x, float y) noexcept;
float vec2Length (const Vec2* v) noexcept;
float vec2LengthSq (const Vec2* v) noexcept;
Vec2* vec2Normalize (Vec2* out, const Vec2* v) noexcept;
Vec2* vec2Add (Vec2* out, const Vec2* a, const Vec2* b) noexcept;
Vec2* vec2Subtract (Vec2* out, const Vec2* a, const Vec2* b) noexcept;
float vec2Dot (const Vec2* a, const Vec2* b) noexcept;
Vec2* vec2Scale (Vec2* out, const Vec2* v, float s) noexcept;
/** m x (x, y, 1), the x and y of it. */
Vec2* vec2Transform (Vec2* out, const Vec2* v, const Mat3* m) noexcept;
bool vec2AreEqual (const Vec2* a, const Vec2* b) noexcept;

//==============================================================================
// Vec3
Vec3* vec3Fill (Vec3* out, float x, float y, float z) noexcept;
float vec3Length (const Vec3* v) noexcept;
float vec3LengthSq (const Vec3* v) noexcept;
Vec3* vec3Normalize (Vec3* out, const Vec3* v) noexcept;
Vec3* vec3Cross (Vec3* out, const Vec3* a, const Vec3* b) noexcept;
float vec3Dot (const Vec3* a, const Vec3* b) noexcept;
Vec3* vec3Add (Vec3* out, const Vec3* a, const Vec3* b) noexcept;
Vec3* vec3Subtract (Vec3* out, const Vec3* a, const Vec3* b) noexcept;
Vec3* vec3Scale (Vec3* out, const Vec3* v, float s) noexcept;
/** x, y, z of M x (x, y, z, 1), no division by w. */
Vec3* vec3Transform (Vec3* out, const Vec3* v, const Mat4* m) noexcept;
/** x, y, z of M x (x, y, z, 0). */
Vec3* vec3TransformNormal (Vec3* out, const Vec3* v, const Mat4* m) noexcept;
/** M x (x, y, z, 1) divided by its w. */
Vec3* vec3TransformCoord (Vec3* out, const Vec3* v, const Mat4* m) noexcept;
/** The transposed upper-left 3 x 3 applied to v minus the translation: the inverse of a
    rotation-and-translation matrix. */
Vec3* vec3InverseTransform (Vec3* out, const Vec3* v, const Mat4* m) noexcept;
Vec3* vec3InverseTransformNormal (Vec3* out, const Vec3* v, const Mat4* m) noexcept;
bool vec3AreEqual (const Vec3* a, const Vec3* b) noexcept;
Vec3* vec3Assign (Vec3* out, const Vec3* v) noexcept;
Vec3* vec3Zero (Vec3* out) noexcept;

//==============================================================================
// Vec4
Vec4* vec4Fill (Vec4* out, float x, float y, float z, float w) noexcept;
Vec4* vec4Add (Vec4* out, const Vec4* a, const Vec4* b) noexcept;
Vec4* vec4Subtract (Vec4* out, const Vec4* a, const Vec4* b) noexcept;
float vec4Dot (const Vec4* a, const Vec4* b) noexcept;
float vec4Length (const Vec4* v) noexcept;
float vec4LengthSq (const Vec4* v) noexcept;
Vec4* vec4Normalize (Vec4* out, const Vec4* v) noexcept;
Vec4* vec4ScaleToLength (Vec4* out, const Vec4* v, float s) noexcept;
Vec4* vec4Transform (Vec4* out, const Vec4* v, const Mat4* m) noexcept;
/** out[i x outStride] = M x in[i x inStride] for i < count; strides count Vec4s. Each
    element is read whole before it is written, so out may be in. */
Vec4* vec4TransformArray (Vec4* out, unsigned int outStride, const Vec4* in, unsigned int inStride,
                          const Mat4* m, unsigned int count) noexcept;
bool vec4AreEqual (const Vec4* a, const Vec4* b) noexcept;
Vec4* vec4Assign (Vec4* out, const Vec4* v) noexcept;

//==============================================================================
// Mat3
Mat3* mat3Assign (Mat3* out, const Mat3* m) noexcept;
Mat3* mat3Identity (Mat3* out) noexcept;
/** Bit-for-bit equal to the identity (an element holding -0.0 fails). */
bool mat3IsIdentity (const Mat3* m) noexcept;
/** The same object, or every element almost equal. */
bool mat3AreEqual (const Mat3* a, const Mat3* b) noexcept;
Mat3* mat3Transpose (Mat3* out, const Mat3* m) noexcept;
float mat3Determinant (const Mat3* m) noexcept;
/** m x adjugate = determinant x identity. */
Mat3* mat3Adjugate (Mat3* out, const Mat3* m) noexcept;
/** The adjugate times 1 / determinant (the reciprocal in double precision); null when
    the determinant given is exactly 0. */
Mat3* mat3Inverse (Mat3* out, float determinant, const Mat3* m) noexcept;
Mat3* mat3Multiply (Mat3* out, const Mat3* a, const Mat3* b) noexcept;
Mat3* mat3ScalarMultiply (Mat3* out, const Mat3* m, float s) noexcept;
Mat3* mat3RotationX (Mat3* out, float radians) noexcept;
Mat3* mat3RotationY (Mat3* out, float radians) noexcept;
/** A turn by -radians: the opposite sense from mat3RotationX, mat3RotationY and
    mat4RotationZ (kept so for the callers that rely on it). */
Mat3* mat3RotationZ (Mat3* out, float radians) noexcept;
/** A counter-clockwise turn of (x, y, 1). */
Mat3* mat3Rotation2D (Mat3* out, float radians) noexcept;
Mat3* mat3Scaling2D (Mat3* out, float sx, float sy) noexcept;
Mat3* mat3Translation2D (Mat3* out, float tx, float ty) noexcept;
/** The axis is used as given (not normalised). */
Mat3* mat3RotationAxisAngle (Mat3* out, const Vec3* axis, float radians) noexcept;
/** The transpose of mat4RotationQuaternion's rotation block; null for a null argument. */
Mat3* mat3RotationQuaternion (Mat3* out, const Quaternion* q) noexcept;
void mat3RotationToAxisAngle (Vec3* outAxis, float* outAngle, const Mat3* m) noexcept;

//==============================================================================
// Mat4
Mat4* mat4Assign (Mat4* out, const Mat4* m) noexcept;
Mat4* mat4Identity (Mat4* out) noexcept;
bool mat4IsIdentity (const Mat4* m) noexcept;
/** Every element almost equal. */
bool mat4AreEqual (const Mat4* a, const Mat4* b) noexcept;
Mat4* mat4Transpose (Mat4* out, const Mat4* m) noexcept;
Mat4* mat4Multiply (Mat4* out, const Mat4* a, const Mat4* b) noexcept;
/** Gauss-Jordan elimination with full pivoting; null (out untouched) when singular. */
Mat4* mat4Inverse (Mat4* out, const Mat4* m) noexcept;
Mat4* mat4RotationX (Mat4* out, float radians) noexcept;
Mat4* mat4RotationY (Mat4* out, float radians) noexcept;
Mat4* mat4RotationZ (Mat4* out, float radians) noexcept;
/** The axis is normalised first. */
Mat4* mat4RotationAxisAngle (Mat4* out, const Vec3* axis, float radians) noexcept;
Mat4* mat4RotationPitchYawRoll (Mat4* out, float pitch, float yaw, float roll) noexcept;
Mat4* mat4RotationQuaternion (Mat4* out, const Quaternion* q) noexcept;
Mat4* mat4RotationTranslation (Mat4* out, const Mat3* rotation, const Vec3* translation) noexcept;
Mat4* mat4Scaling (Mat4* out, float sx, float sy, float sz) noexcept;
Mat4* mat4Translation (Mat4* out, float x, float y, float z) noexcept;
Vec3* mat4GetRightVec3 (Vec3* out, const Mat4* m) noexcept;
Vec3* mat4GetUpVec3 (Vec3* out, const Mat4* m) noexcept;
Vec3* mat4GetForwardVec3 (Vec3* out, const Mat4* m) noexcept;
Mat3* mat4ExtractRotation (Mat3* out, const Mat4* m) noexcept;
void mat4RotationToAxisAngle (Vec3* outAxis, float* outAngle, const Mat4* m) noexcept;
/** Frustum plane 0..5 (left, right, bottom, top, near, far) of the projection m,
    normalised; another index only normalises what out holds. */
Plane* mat4ExtractPlane (Plane* out, const Mat4* m, int index) noexcept;
/** fovY in degrees; null for zNear = zFar, a zero half-angle sine or aspect 0. */
Mat4* mat4PerspectiveProjection (Mat4* out, float fovY, float aspect, float zNear, float zFar) noexcept;
Mat4* mat4OrthographicProjection (Mat4* out, float left, float right, float bottom, float top,
                                  float zNear, float zFar) noexcept;
Mat4* mat4LookAt (Mat4* out, const Vec3* eye, const Vec3* center, const Vec3* up) noexcept;
float mat4GetElement (const Mat4* m, int row, int column) noexcept;
void mat4SetElement (Mat4* m, int row, int column, float value) noexcept;
void mat4SwapElements (Mat4* m, int row1, int column1, int row2, int column2) noexcept;

//==============================================================================
// Quaternion (x, y, z vector part, w scalar part)
Quaternion* quaternionFill (Quaternion* out, float x, float y, float z, float w) noexcept;
Quaternion* quaternionAssign (Quaternion* out, const Quaternion* q) noexcept;
Quaternion* quaternionIdentity (Quaternion* out) noexcept;
bool quaternionIsIdentity (const Quaternion* q) noexcept;
Quaternion* quaternionConjugate (Quaternion* out, const Quaternion* q) noexcept;
float quaternionDot (const Quaternion* a, const Quaternion* b) noexcept;
float quaternionLength (const Quaternion* q) noexcept;
float quaternionLengthSq (const Quaternion* q) noexcept;
Quaternion* quaternionNormalize (Quaternion* out, const Quaternion* q) noexcept;
/** The conjugate divided by the length (not its square); zero when |length| <= 1/64. */
Quaternion* quaternionInverse (Quaternion* out, const Quaternion* q) noexcept;
/** The Hamilton product a b. */
Quaternion* quaternionMultiply (Quaternion* out, const Quaternion* a, const Quaternion* b) noexcept;
Quaternion* quaternionScale (Quaternion* out, const Quaternion* q, float s) noexcept;
Quaternion* quaternionAdd (Quaternion* out, const Quaternion* a, const Quaternion* b) noexcept;
/** The axis is used as given (not normalised). */
Quaternion* quaternionRotationAxis (Quaternion* out, const Vec3* axis, float radians) noexcept;
/** Not normalised; null for a null matrix. */
Quaternion* quaternionRotationMatrix (Quaternion* out, const Mat3* m) noexcept;
/** Angles in degrees; the result is normalised. */
Quaternion* quaternionRotationYawPitchRoll (Quaternion* out, float yaw, float pitch, float roll) noexcept;
/** No shortest-path sign flip; equal inputs give a exactly. */
Quaternion* quaternionSlerp (Quaternion* out, const Quaternion* a, const Quaternion* b, float t) noexcept;
void quaternionToAxisAngle (const Quaternion* q, Vec3* outAxis, float* outAngle) noexcept;
/** The rotation turning a's direction into b's; opposite directions give a half turn
    about fallbackAxis (or an axis made from a when fallbackAxis is near zero). */
Quaternion* quaternionRotationBetweenVec3 (Quaternion* out, const Vec3* a, const Vec3* b, const Vec3* fallbackAxis) noexcept;
/** v rotated by q. */
Vec3* quaternionMultiplyVec3 (Vec3* out, const Quaternion* q, const Vec3* v) noexcept;

//==============================================================================
// Plane
float planeDot (const Plane* p, const Vec4* v) noexcept;
float planeDotCoord (const Plane* p, const Vec3* v) noexcept;
float planeDotNormal (const Plane* p, const Vec3* v) noexcept;
Plane* planeFromPointNormal (Plane* out, const Vec3* point, const Vec3* normal) noexcept;
Plane* planeFromPoints (Plane* out, const Vec3* p1, const Vec3* p2, const Vec3* p3) noexcept;
Plane* planeNormalize (Plane* out, const Plane* p) noexcept;

/** Where a point lies against a plane (tolerance 0.001). */
enum PlaneSide { planeSideFront = 0, planeSideBehind = 1, planeSideOn = 2 };
PlaneSide planeClassifyPoint (const Plane* p, const Vec3* point) noexcept;

//==============================================================================
// Aabb and Ray2
bool aabbContainsPoint (const Vec3* point, const Aabb* box) noexcept;
Aabb* aabbAssign (Aabb* out, const Aabb* box) noexcept;
/** True with the crossing point when the ray and the segment p1-p2 cross (within 1/64 of
    both); false for parallel lines, outPoint untouched. */
bool ray2IntersectLineSegment (const Ray2* ray, const Vec2* p1, const Vec2* p2, Vec2* outPoint) noexcept;
/** The crossing nearest the ray's start (closer than 10000) and the normal of the edge
    crossed there; false, outputs untouched, when there is none. outNormal may be null. */
bool ray2IntersectTriangle (const Ray2* ray, const Vec2* p1, const Vec2* p2, const Vec2* p3,
                            Vec2* outPoint, Vec2* outNormal) noexcept;
/** The normalised (-e.y, e.x) of e = b - a. */
Vec2* ray2EdgeNormal (Vec2 a, Vec2 b, Vec2* out) noexcept;
