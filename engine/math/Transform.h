#pragma once
// A matrix followed by a translation: out = v * matrix + translation.

#include "engine/math/Matrix3.h"
#include "engine/math/Vector3.h"

class Transform {
public:
    /// Identity matrix, no translation.
    Transform() = default;
    /// Identity matrix with the translation.
    explicit Transform(const Vector3& t) : translation(t) {}
    Transform(const Matrix3& m, const Vector3& t) : matrix(m), translation(t) {}

    /// out = v.x * row 0 + v.y * row 1 + v.z * row 2 + translation; out may be v.
    void apply(Vector3& out, const Vector3& v) const;
    /// The inverse of apply when the matrix is a rotation; out may be v.
    void applyInverse(Vector3& out, const Vector3& v) const;

    /// The rotation parts of the Matrix4 forms; the translation becomes zero.
    void setRotation(float angle, int axis);
    void setQuaternion(float x, float y, float z, float w);
    void setEuler(const Vector3& angles);
    void setEulerReversed(const Vector3& angles);
    /// The affine inverse: matrix inverted by cofactors, translation -t * inverse.
    void invert();

    bool operator==(const Transform&) const = default;

    Matrix3 matrix;
    Vector3 translation;
};
