/*
 * Builds, combines and applies 3x3 rotations and scales for row vectors. The set functions
 * overwrite the whole matrix, while the rotate and scale functions change what is already in it.
 * Each rotation is applied on the left, so a row vector meets the newest one first. Sines and
 * cosines come from detmath, so that they agree on every machine.
 */
#include "engine/math/Matrix3.h"

#include "engine/math/DetMath.h"

Matrix3 Matrix3::transposed() const {
    Matrix3 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.m[i][j] = m[j][i];
    return t;
}

// Row i of the product is row i of this matrix sent through o, so a row vector meets this matrix
// first and o second.
Matrix3 Matrix3::operator*(const Matrix3& o) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        Vector3 row;
        o.transformRowVector(row, this->row(i));
        r.setRow(i, row);
    }
    return r;
}

void Matrix3::transformRowVector(Vector3& out, const Vector3& v) const {
    // Finished in a local before out is written: with out the same object as v, each component
    // still needs the old x, y and z.
    const Vector3 r(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                    v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
    out = r;
}

void Matrix3::transformColumnVector(Vector3& out, const Vector3& v) const {
    const Vector3 r(row(0).dot(v), row(1).dot(v), row(2).dot(v));
    out = r;
}

void Matrix3::setRotationX(float a) {
    const float s = detmath::sinf(a);
    const float c = detmath::cosf(a);
    *this = Matrix3({1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c});
}

void Matrix3::setRotationY(float a) {
    const float s = detmath::sinf(a);
    const float c = detmath::cosf(a);
    *this = Matrix3({c, 0.0f, -s}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c});
}

void Matrix3::setRotationZ(float a) {
    const float s = detmath::sinf(a);
    const float c = detmath::cosf(a);
    *this = Matrix3({c, s, 0.0f}, {-s, c, 0.0f}, {0.0f, 0.0f, 1.0f});
}

namespace {

// The pair (c * first + s * second, c * second - s * first) of two old rows.
void turnRows(Matrix3& mat, int first, int second, float c, float s) {
    // Both old rows are copied first, since the second result needs the first row as it was.
    const Vector3 a = mat.row(first);
    const Vector3 b = mat.row(second);
    mat.setRow(first, a * c + b * s);
    mat.setRow(second, b * c - a * s);
}

}  // namespace

void Matrix3::rotateX(float a) {
    if (a == 0.0f) return;
    turnRows(*this, 1, 2, detmath::cosf(a), detmath::sinf(a));
}

void Matrix3::rotateY(float a) {
    if (a == 0.0f) return;
    // Rows 0 and 2 turn the other way round about Y.
    turnRows(*this, 0, 2, detmath::cosf(a), -detmath::sinf(a));
}

void Matrix3::rotateZ(float a) {
    if (a == 0.0f) return;
    turnRows(*this, 0, 1, detmath::cosf(a), detmath::sinf(a));
}

// Equals the X, Y and Z rotation matrices multiplied in that order, so a row vector turns about x
// first.
void Matrix3::setEuler(const Vector3& angles) {
    const float sx = detmath::sinf(angles.x), cx = detmath::cosf(angles.x);
    const float sy = detmath::sinf(angles.y), cy = detmath::cosf(angles.y);
    const float sz = detmath::sinf(angles.z), cz = detmath::cosf(angles.z);
    *this = Matrix3({cy * cz, cy * sz, -sy},                                    //
                    {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},  //
                    {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy});
}

// Axis (0, 0, 5) with a quarter turn gives u = (0, 0, 1), s = 1 and c near 0, hence rows (0, 1,
// 0), (-1, 0, 0), (0, 0, 1), as setRotationZ does.
void Matrix3::setAxisAngle(const Vector3& axis, float a) {
    const Vector3 u = axis.normalised();
    const float x = u.x, y = u.y, z = u.z;
    const float s = detmath::sinf(a);
    const float c = detmath::cosf(a);
    const float k = 1.0f - c;
    *this = Matrix3({c + x * x * k, x * y * k + z * s, x * z * k - y * s},  //
                    {x * y * k - z * s, c + y * y * k, y * z * k + x * s},  //
                    {x * z * k + y * s, y * z * k - x * s, c + z * z * k});
}

void Matrix3::setLookAt(const Vector3& direction, const Vector3& up) {
    const Vector3 forward = direction.normalised();
    // An up parallel to the direction makes side zero, and rows 0 and 1 with it.
    const Vector3 side = up.cross(forward);
    setRow(2, forward);
    setRow(0, side.normalised());
    setRow(1, forward.cross(side).normalised());
}

void Matrix3::setScale(float s) { setScale(Vector3(s, s, s)); }

void Matrix3::setScale(const Vector3& s) { *this = Matrix3({s.x, 0.0f, 0.0f}, {0.0f, s.y, 0.0f}, {0.0f, 0.0f, s.z}); }

void Matrix3::scale(float s) {
    for (auto& r : m)
        for (float& e : r) e *= s;
}

// Same as multiplying on the left by the setScale matrix: a row vector is scaled before it is
// transformed.
void Matrix3::scaleRows(const Vector3& s) {
    setRow(0, row(0) * s.x);
    setRow(1, row(1) * s.y);
    setRow(2, row(2) * s.z);
}
