#pragma once
// 4 x 4 float matrices of the rendering code: row by row, entry (r, c) at
// 4r + c; vectors are rows (v' = v * M) and the translation is row 3. Only
// the projection set-up is used by the program; the rest complete the set.

#include <array>
#include <cstdint>

#include "engine/math/Vector3.h"

class Matrix4 {
public:
    /// The identity.
    Matrix4();

    float& at(int row, int column) { return m[static_cast<std::size_t>(row * 4 + column)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(row * 4 + column)]; }

    void setIdentity() { *this = Matrix4(); }
    /// Perspective for a view of the size between the near and far planes.
    void setProjection(float width, float height, float nearPlane, float farPlane);
    /// -1 (unchanged) unless column 3 is (0, 0, 0, 1) within 0.0001; else
    /// the affine inverse and 0.
    std::int32_t invertAffine();
    /// -1 (unchanged) when (3,3) is 1 within 0.00001; else every entry
    /// divided by (3,3) and 0.
    std::int32_t normaliseW();
    /// A rotation about axis 0, 1 or 2 (radians); other axes change nothing.
    void setRotation(float angle, std::int32_t axis);
    void setQuaternion(float x, float y, float z, float w);
    /// The x, then y, then z rotations, each multiplied on the right.
    void setEuler(const Vector3& angles);
    /// The same rotations, each multiplied on the left.
    void setEulerReversed(const Vector3& angles);
    /// Four lines to the trace output.
    void print() const;

    Matrix4 operator*(const Matrix4& o) const;
    bool operator==(const Matrix4&) const = default;

    std::array<float, 16> m;
};

/// Constants the rendering code shares.
namespace renderConstants {
const Matrix4& identity();
inline constexpr float kQuarter = 0.25f;
/// The default box from (0, 0, 0) to (300, 700, 1).
inline constexpr Vector3 kDefaultBoxMin{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 kDefaultBoxMax{300.0f, 700.0f, 1.0f};
}  // namespace renderConstants
