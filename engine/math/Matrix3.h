#pragma once
// 3x3 float matrix stored row by row. Vectors are row vectors: transforming v
// gives v.x * row 0 + v.y * row 1 + v.z * row 2. Angles are in radians.

#include "engine/math/Vector3.h"

class Matrix3 {
public:
    /// The identity.
    constexpr Matrix3() : m{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}} {}
    constexpr Matrix3(const Vector3& row0, const Vector3& row1, const Vector3& row2)
        : m{{row0.x, row0.y, row0.z}, {row1.x, row1.y, row1.z}, {row2.x, row2.y, row2.z}} {}

    constexpr Vector3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    constexpr void setRow(int i, const Vector3& v) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }
    constexpr bool operator==(const Matrix3&) const = default;

    void setIdentity() { *this = Matrix3(); }
    Matrix3 transposed() const;
    /// This matrix times another (this on the left).
    Matrix3 operator*(const Matrix3& o) const;

    /// out = v.x * row 0 + v.y * row 1 + v.z * row 2; out may be v.
    void transformRowVector(Vector3& out, const Vector3& v) const;
    /// out = (row 0 . v, row 1 . v, row 2 . v); out may be v.
    void transformColumnVector(Vector3& out, const Vector3& v) const;

    void setRotationX(float a);
    void setRotationY(float a);
    void setRotationZ(float a);
    /// Multiplies on the left by the matrix setRotationX builds; 0 leaves the matrix untouched.
    void rotateX(float a);
    void rotateY(float a);
    void rotateZ(float a);

    void setEuler(const Vector3& angles);
    /// Rotation about an axis of any length; a zero axis leaves cos a on the diagonal.
    void setAxisAngle(const Vector3& axis, float a);
    /// Row 2 along the direction, row 0 across up; zero rows where a length is 0.
    void setLookAt(const Vector3& direction, const Vector3& up);
    void setLookAlong(const Vector3& direction) { setLookAt(direction, Vector3(0.0f, 1.0f, 0.0f)); }

    void setScale(float s);
    void setScale(const Vector3& s);
    /// Every entry times s.
    void scale(float s);
    /// Row 0 times s.x, row 1 times s.y, row 2 times s.z.
    void scaleRows(const Vector3& s);

    float m[3][3];
};
