/*
 * Tests the 3x3 matrix and Transform by properties rather than stored tables: rotations must be
 * orthonormal, inverses must undo, and in-place forms must agree with their row formulas. Vectors
 * are rows, so in a product the left matrix acts first. Setters start from a filled matrix where
 * leftovers would show. Exact equality is used where no rounding is expected, and the expectNear
 * helpers elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/math/Matrix3.h"
#include "engine/math/Transform.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;
constexpr float kTolerance = 1e-5f;

void expectNear(const Vector3& a, const Vector3& b, float tolerance = kTolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void expectNear(const Matrix3& a, const Matrix3& b, float tolerance = kTolerance) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << "entry " << i << j;
}

// Neither symmetric nor a rotation, so a swapped index or a transposed product shows up in the
// result.
Matrix3 someMatrix() { return Matrix3({1.5f, -2.0f, 0.25f}, {3.0f, 0.5f, -1.0f}, {-0.75f, 4.0f, 2.0f}); }

// Row 0 dotted with the cross product of rows 1 and 2: 1 for a rotation, -1 for a frame that is
// mirrored.
float determinant(const Matrix3& m) { return m.row(0).dot(m.row(1).cross(m.row(2))); }

const float kAngles[] = {0.0f, 0.3f, -1.1f, kHalfPi, 2.5f, -3.0f};

TEST(MatrixTest, zeroAnglesGiveTheIdentity) {
    Matrix3 m = someMatrix();
    m.setRotationY(0.0f);
    EXPECT_EQ(m, Matrix3());
    m = someMatrix();
    m.setEuler(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m, Matrix3());
}

TEST(MatrixTest, rotatingByZeroLeavesEveryBitAlone) {
    Matrix3 m = someMatrix();
    // Multiplying by an identity would not pass this test: adding 0.0 turns -0.0 into 0.0, and 0
    // times the NaN would spread it to another row. A zero angle must therefore leave the entries
    // untouched.
    m.m[0][1] = -0.0f;
    m.m[2][2] = std::numeric_limits<float>::quiet_NaN();
    const Matrix3 before = m;
    m.rotateX(0.0f);
    m.rotateY(0.0f);
    m.rotateZ(0.0f);
    // Bytes are compared because == treats the two zeros as equal and a NaN as unequal to itself.
    EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
}

TEST(MatrixTest, rotationsAreOrthonormalAndInvertedByTheirTranspose) {
    for (float a : kAngles) {
        Matrix3 rotations[4];
        rotations[0].setRotationX(a);
        rotations[1].setRotationY(a);
        rotations[2].setRotationZ(a);
        rotations[3].setAxisAngle(Vector3(1.0f, -2.0f, 0.5f), a);
        for (const Matrix3& r : rotations) {
            // Both products must be the identity, and the determinant below rules out a mirror
            // image, which would pass them as well.
            expectNear(r * r.transposed(), Matrix3());
            expectNear(r.transposed() * r, Matrix3());
            EXPECT_NEAR(determinant(r), 1.0f, kTolerance);
        }
    }
}

TEST(MatrixTest, axisRotationsTurnUnitVectorsTheStatedWay) {
    struct Case {
        int axis;
        Vector3 from, to;
    };
    // Rotations by +90 degrees, vectors as rows.
    const Case cases[] = {
        {0, {0, 1, 0}, {0, 0, 1}}, {0, {0, 0, 1}, {0, -1, 0}}, {0, {1, 0, 0}, {1, 0, 0}},
        {1, {0, 0, 1}, {1, 0, 0}}, {1, {1, 0, 0}, {0, 0, -1}}, {1, {0, 1, 0}, {0, 1, 0}},
        {2, {1, 0, 0}, {0, 1, 0}}, {2, {0, 1, 0}, {-1, 0, 0}}, {2, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Matrix3 m;
        if (c.axis == 0) m.setRotationX(kHalfPi);
        if (c.axis == 1) m.setRotationY(kHalfPi);
        if (c.axis == 2) m.setRotationZ(kHalfPi);
        Vector3 out;
        // For axis 2 the row form picks row 0 for (1, 0, 0), which is (cos, sin, 0), so +90
        // degrees gives (0, 1, 0).
        m.transformRowVector(out, c.from);
        SCOPED_TRACE(c.axis);
        expectNear(out, c.to);
        // The column form turns the other way.
        m.transformColumnVector(out, c.to);
        expectNear(out, c.from);
    }
}

TEST(MatrixTest, rotateEqualsMultiplyingOnTheLeft) {
    for (float a : kAngles) {
        Matrix3 r[3];
        r[0].setRotationX(a);
        r[1].setRotationY(a);
        r[2].setRotationZ(a);
        Matrix3 turned[3] = {someMatrix(), someMatrix(), someMatrix()};
        turned[0].rotateX(a);
        turned[1].rotateY(a);
        turned[2].rotateZ(a);
        // With row vectors v * (r * m) is (v * r) * m, so rotateX and its siblings turn the input
        // before the existing matrix sees it.
        for (int i = 0; i < 3; ++i) expectNear(turned[i], r[i] * someMatrix());
    }
}

TEST(MatrixTest, eulerFollowsItsRowFormula) {
    const Vector3 angles(0.4f, -0.7f, 1.2f);
    Matrix3 e;
    e.setEuler(angles);
    const float sx = std::sin(0.4f), cx = std::cos(0.4f);
    const float sy = std::sin(-0.7f), cy = std::cos(-0.7f);
    const float sz = std::sin(1.2f), cz = std::cos(1.2f);
    // These rows are the product X * Y * Z of the single-axis rotations, so a row vector is turned
    // about x first, then y, then z.
    expectNear(e.row(0), Vector3(cy * cz, cy * sz, -sy));
    expectNear(e.row(1), Vector3(sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy));
    expectNear(e.row(2), Vector3(cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy));
    EXPECT_NEAR(determinant(e), 1.0f, kTolerance);
}

TEST(MatrixTest, axisAngleNormalisesItsAxis) {
    for (float a : kAngles) {
        Matrix3 axis, z;
        // An axis of length 5 must act like a unit one; used unnormalised, it would scale the
        // result.
        axis.setAxisAngle(Vector3(0.0f, 0.0f, 5.0f), a);
        z.setRotationZ(a);
        expectNear(axis, z);

        // The axis itself stays where it is.
        const Vector3 direction(1.0f, -2.0f, 0.5f);
        axis.setAxisAngle(direction, a);
        Vector3 out;
        axis.transformRowVector(out, direction);
        expectNear(out, direction);
    }
}

TEST(MatrixTest, axisAngleOfAZeroAxisLeavesCosineOnTheDiagonal) {
    Matrix3 m;
    m.setAxisAngle(Vector3(), 0.8f);
    const float c = std::cos(0.8f);
    // With no direction the terms built from the axis vanish and the cosine remains, about 0.697
    // for 0.8. The result is a scale and not a rotation.
    EXPECT_EQ(m, Matrix3({c, 0, 0}, {0, c, 0}, {0, 0, c}));
}

TEST(MatrixTest, lookAlongTheDepthAxisIsTheIdentity) {
    Matrix3 m = someMatrix();
    m.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m, Matrix3());
}

TEST(MatrixTest, lookAtZeroLengthsGiveZeroRows) {
    Matrix3 m;
    // A vertical direction has no horizontal part to build row 0 from, so rows 0 and 1 collapse to
    // zero while row 2 stays valid. Code that needs a rotation has to rule this direction out.
    m.setLookAlong(Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.row(2), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m.row(0), Vector3());
    EXPECT_EQ(m.row(1), Vector3());

    // With a zero direction row 2 is zero too, and nothing is left of the frame.
    m.setLookAt(Vector3(), Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m, Matrix3(Vector3(), Vector3(), Vector3()));
}

TEST(MatrixTest, lookAtBuildsAnOrthonormalFrameAlongTheDirection) {
    const Vector3 direction(3.0f, -1.0f, 2.0f);
    Matrix3 m;
    m.setLookAt(direction, Vector3(0.0f, 1.0f, 0.0f));
    expectNear(m.row(2), direction.normalised());
    expectNear(m * m.transposed(), Matrix3());
    EXPECT_NEAR(determinant(m), 1.0f, kTolerance);
    // Row 0 lies flat, across the up vector.
    EXPECT_NEAR(m.row(0).y, 0.0f, kTolerance);
    // Fixes the sign of the frame: rows 0 and 1 both negated would still be orthonormal with
    // determinant 1, but upside down.
    EXPECT_GT(m.row(1).y, 0.0f);
}

TEST(MatrixTest, scalesSetAndMultiply) {
    Matrix3 m;
    m.setScale(2.0f);
    EXPECT_EQ(m, Matrix3({2, 0, 0}, {0, 2, 0}, {0, 0, 2}));
    m.setScale(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(m, Matrix3({1, 0, 0}, {0, 2, 0}, {0, 0, 3}));

    m = someMatrix();
    m.scale(2.0f);
    // Doubling, halving and negating are exact in floats of this size, so no tolerance is needed.
    EXPECT_EQ(m.row(1), someMatrix().row(1) * 2.0f);
    m = someMatrix();
    m.scaleRows(Vector3(2.0f, -1.0f, 0.5f));
    EXPECT_EQ(m.row(0), someMatrix().row(0) * 2.0f);
    EXPECT_EQ(m.row(1), someMatrix().row(1) * -1.0f);
    EXPECT_EQ(m.row(2), someMatrix().row(2) * 0.5f);
}

TEST(MatrixTest, transformsMayWriteOverTheirInput) {
    const Matrix3 m = someMatrix();
    const Vector3 v(1.0f, 2.0f, 3.0f);
    Vector3 expected, inPlace = v;
    m.transformRowVector(expected, v);
    // Writing out.x before v.x has been read for the other components would spoil them, so the
    // result must be gathered first.
    m.transformRowVector(inPlace, inPlace);
    EXPECT_EQ(inPlace, expected);
    m.transformColumnVector(expected, v);
    inPlace = v;
    m.transformColumnVector(inPlace, inPlace);
    EXPECT_EQ(inPlace, expected);
    // The column form is the row form of the transpose.
    Vector3 transposedRow;
    m.transposed().transformRowVector(transposedRow, v);
    EXPECT_EQ(transposedRow, expected);
}

TEST(TransformTest, translationOnlyMovesThePoint) {
    const Transform t(Vector3(10.0f, -5.0f, 2.0f));
    EXPECT_EQ(t.matrix, Matrix3());
    Vector3 out;
    t.apply(out, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(out, Vector3(11.0f, -3.0f, 5.0f));
}

TEST(TransformTest, appliesRowsThenTranslation) {
    Transform t(Vector3(1.0f, 2.0f, 3.0f));
    t.matrix.setRotationZ(kHalfPi);
    Vector3 out;
    t.apply(out, Vector3(2.0f, 0.0f, 0.0f));
    // The turn takes (2, 0, 0) to (0, 2, 0) and the translation then adds (1, 2, 3). Translating
    // first would give a different point.
    expectNear(out, Vector3(1.0f, 4.0f, 3.0f));
}

TEST(TransformTest, applyInverseUndoesApplyForARotation) {
    Transform t(Vector3(-4.0f, 7.5f, 0.25f));
    t.matrix.setEuler(Vector3(0.3f, 1.1f, -2.0f));
    for (const Vector3& v : {Vector3(1, 2, 3), Vector3(-8, 0.5f, 100), Vector3()}) {
        Vector3 there, back;
        t.apply(there, v);
        t.applyInverse(back, there);
        // Coordinates reach 100, where neighbouring floats lie about 8e-6 apart, so a few
        // roundings would use up the default tolerance.
        expectNear(back, v, 1e-4f);
        Vector3 inPlace = v;
        t.apply(inPlace, inPlace);
        t.applyInverse(inPlace, inPlace);
        expectNear(inPlace, v, 1e-4f);
    }
}

}  // namespace
