#include "engine/math/Transform.h"

void Transform::apply(Vector3& out, const Vector3& v) const {
    Vector3 r;
    matrix.transformRowVector(r, v);
    out = r + translation;
}

void Transform::applyInverse(Vector3& out, const Vector3& v) const {
    const Vector3 d = v - translation;
    matrix.transformColumnVector(out, d);
}
