/*
 * Builds, inverts, multiplies and prints 4x4 matrices that act on row vectors, with the
 * translation in row 3. The projection, quaternion and single-axis set-ups replace the matrix, but
 * the two Euler functions multiply their rotations onto what it already holds. Functions that
 * return a number answer -1 when they leave the matrix alone and 0 when they changed it.
 */
#include "engine/math/Matrix4.h"

#include <cmath>
#include <cstdio>

#include "engine/math/DetMath.h"
#include "platform/os/Os.h"

Matrix4::Matrix4() : m{} {
    for (int i = 0; i < 4; ++i) at(i, i) = 1.0f;
}

// Entry (2, 3) copies z into w, and the later division by w gives the perspective. With near 1 and
// far 101, (2, 2) is 1.01 and (3, 2) is -1.01: z = 1 gives depth 0, and z = 101 gives 101 / 101 =
// 1. Width and height are measured at the near plane and must not be 0, and the two planes must
// differ.
void Matrix4::setProjection(float width, float height, float nearPlane, float farPlane) {
    m.fill(0.0f);
    at(0, 0) = 2.0f * nearPlane / width;
    at(1, 1) = 2.0f * nearPlane / height;
    at(2, 2) = farPlane / (farPlane - nearPlane);
    at(2, 3) = 1.0f;
    at(3, 2) = -nearPlane * farPlane / (farPlane - nearPlane);
}

std::int32_t Matrix4::invertAffine() {
    constexpr float kTolerance = 0.0001f;
    if (std::fabs(at(0, 3)) > kTolerance || std::fabs(at(1, 3)) > kTolerance || std::fabs(at(2, 3)) > kTolerance ||
        std::fabs(at(3, 3) - 1.0f) > kTolerance) {
        return -1;
    }
    const float a = at(0, 0), b = at(0, 1), c = at(0, 2);
    const float d = at(1, 0), e = at(1, 1), f = at(1, 2);
    const float g = at(2, 0), h = at(2, 1), i = at(2, 2);
    // Cofactors of the first row; they give the determinant and also the first column of the
    // inverse.
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float determinant = a * c00 + b * c01 + c * c02;
    // A singular matrix is also answered with -1, before anything is written.
    if (determinant == 0.0f) return -1;
    const float inv = 1.0f / determinant;
    float r[3][3] = {{c00 * inv, -(b * i - c * h) * inv, (b * f - c * e) * inv},
                     {c01 * inv, (a * i - c * g) * inv, -(a * f - c * d) * inv},
                     {c02 * inv, -(a * h - b * g) * inv, (a * e - b * d) * inv}};
    const float tx = at(3, 0), ty = at(3, 1), tz = at(3, 2);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) at(row, column) = r[row][column];
        at(row, 3) = 0.0f;
    }
    for (int column = 0; column < 3; ++column) {
        // The old translation sent through the inverse and negated. A scale of 2 with translation
        // (4, 0, 0) inverts to a scale of 0.5 with translation (-2, 0, 0).
        at(3, column) = -(tx * r[0][column] + ty * r[1][column] + tz * r[2][column]);
    }
    at(3, 3) = 1.0f;
    return 0;
}

std::int32_t Matrix4::normaliseW() {
    const float w = at(3, 3);
    // Here -1 means there was nothing to do.
    if (std::fabs(w - 1.0f) < 0.00001f) return -1;
    for (std::size_t k = 0; k < 15; ++k) m[k] /= w;
    at(3, 3) = 1.0f;
    return 0;
}

void Matrix4::setRotation(float angle, std::int32_t axis) {
    // Checked before setIdentity, so that a bad axis keeps the old contents.
    if (axis < 0 || axis > 2) return;
    const float c = detmath::cosf(angle), s = detmath::sinf(angle);
    setIdentity();
    switch (axis) {
        case 0:
            at(1, 1) = c, at(1, 2) = s, at(2, 1) = -s, at(2, 2) = c;
            break;
        case 1:
            at(0, 0) = c, at(0, 2) = -s, at(2, 0) = s, at(2, 2) = c;
            break;
        default:
            at(0, 0) = c, at(0, 1) = s, at(1, 0) = -s, at(1, 1) = c;
            break;
    }
}

void Matrix4::setQuaternion(float x, float y, float z, float w) {
    m.fill(0.0f);
    at(0, 0) = 1 - 2 * (y * y + z * z);
    at(0, 1) = 2 * (x * y - z * w);
    at(0, 2) = 2 * (x * z + y * w);
    at(1, 0) = 2 * (x * y + z * w);
    at(1, 1) = 1 - 2 * (x * x + z * z);
    at(1, 2) = 2 * (y * z - x * w);
    at(2, 0) = 2 * (x * z - y * w);
    at(2, 1) = 2 * (y * z + x * w);
    at(2, 2) = 1 - 2 * (x * x + y * y);
    at(3, 3) = 1.0f;
}

// The current matrix stays as the leftmost factor, so start from the identity to get the rotations
// alone.
void Matrix4::setEuler(const Vector3& angles) {
    Matrix4 rx, ry, rz;
    rx.setRotation(angles.x, 0);
    ry.setRotation(angles.y, 1);
    rz.setRotation(angles.z, 2);
    *this = *this * rx * ry * rz;
}

// A row vector meets z first, then y, then x, and the old matrix last.
void Matrix4::setEulerReversed(const Vector3& angles) {
    Matrix4 rx, ry, rz;
    rx.setRotation(angles.x, 0);
    ry.setRotation(angles.y, 1);
    rz.setRotation(angles.z, 2);
    *this = rz * ry * rx * *this;
}

void Matrix4::print() const {
    for (int row = 0; row < 4; ++row) {
        char line[128];
        // snprintf cuts the text at the buffer's size, so very large entries can lose the end of
        // the line and its newline.
        std::snprintf(line, sizeof line, "%5.4f %5.4f %5.4f %5.4f\n", static_cast<double>(at(row, 0)),
                      static_cast<double>(at(row, 1)), static_cast<double>(at(row, 2)),
                      static_cast<double>(at(row, 3)));
        platform::debugOutput(line);
    }
}

Matrix4 Matrix4::operator*(const Matrix4& o) const {
    // A separate result keeps both operands whole while their entries are still being read.
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += at(row, k) * o.at(k, column);
            r.at(row, column) = sum;
        }
    }
    return r;
}

const Matrix4& renderConstants::identity() {
    // Built on the first call, so other static initialisers can use it too.
    static const Matrix4 matrix;
    return matrix;
}
