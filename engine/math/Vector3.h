/*
 * Plain float triple with value arithmetic, evaluated component by component. The operators return
 * new values and the compound forms assign such a result back, so an operand may be the vector
 * itself.
 */
#pragma once
// Three 32-bit floats: positions, directions and scales in world units.

#include <cmath>

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
    constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    // Compares as floats do: -0.0 equals 0.0, and a vector holding a NaN is unequal even to
    // itself.
    constexpr bool operator==(const Vector3&) const = default;

    constexpr float dot(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // The order of the operands sets the sign: (1, 0, 0) cross (0, 1, 0) is (0, 0, 1), and swapped
    // it is (0, 0, -1).
    constexpr Vector3 cross(const Vector3& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float lengthSquared() const { return dot(*this); }
    float length() const { return std::sqrt(lengthSquared()); }
    /// The unit vector in the same direction; a vector of length 0 gives (0, 0, 0).
    Vector3 normalised() const {
        const float len = length();
        // Avoids 0 / 0, which would give NaNs. Components near 1e-30 have squares that underflow
        // to 0, so such a vector ends here too.
        if (len == 0.0f) return {};
        return {x / len, y / len, z / len};
    }
};

constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
