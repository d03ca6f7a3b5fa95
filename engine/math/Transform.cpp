/*
 * Applies, undoes, builds and inverts a row-vector transform. The rotation setters and invert work
 * through a temporary Matrix4: its upper three rows and columns map to matrix, its row 3 to
 * translation. The setters replace both fields, so a translation has to be assigned after them.
 */
#include "engine/math/Transform.h"

#include "engine/math/Matrix4.h"

namespace {

Matrix3 rotationPart(const Matrix4& m) {
    Matrix3 r;
    for (int row = 0; row < 3; ++row) r.setRow(row, Vector3(m.at(row, 0), m.at(row, 1), m.at(row, 2)));
    return r;
}

}  // namespace

void Transform::apply(Vector3& out, const Vector3& v) const {
    Vector3 r;
    matrix.transformRowVector(r, v);
    out = r + translation;
}

void Transform::applyInverse(Vector3& out, const Vector3& v) const {
    // The translation comes off first, then the column form multiplies by the transpose, which
    // equals the inverse only while the rows are orthonormal.
    const Vector3 d = v - translation;
    matrix.transformColumnVector(out, d);
}

void Transform::setRotation(float angle, int axis) {
    Matrix4 m;
    m.setRotation(angle, axis);
    matrix = rotationPart(m);
    translation = Vector3();
}

void Transform::setQuaternion(float x, float y, float z, float w) {
    Matrix4 m;
    m.setQuaternion(x, y, z, w);
    matrix = rotationPart(m);
    translation = Vector3();
}

void Transform::setEuler(const Vector3& angles) {
    Matrix4 m;
    m.setEuler(angles);
    matrix = rotationPart(m);
    translation = Vector3();
}

void Transform::setEulerReversed(const Vector3& angles) {
    Matrix4 m;
    m.setEulerReversed(angles);
    matrix = rotationPart(m);
    translation = Vector3();
}

void Transform::invert() {
    Matrix4 m;
    for (int row = 0; row < 3; ++row) {
        const Vector3 r = matrix.row(row);
        m.at(row, 0) = r.x, m.at(row, 1) = r.y, m.at(row, 2) = r.z;
    }
    m.at(3, 0) = translation.x, m.at(3, 1) = translation.y, m.at(3, 2) = translation.z;
    // A refused inversion leaves both fields as they were, and the caller gets no sign of it.
    if (m.invertAffine() != 0) return;
    matrix = rotationPart(m);
    translation = Vector3(m.at(3, 0), m.at(3, 1), m.at(3, 2));
}
