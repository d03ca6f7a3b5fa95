/*
 * Tests the 4x4 matrix and its agreement with Transform, using the row-vector layout in which row
 * 3 holds the translation. Operations that refuse their input must return -1 or, for a bad axis,
 * simply change nothing. Results of rotation are compared within 1e-5, and refusals by exact
 * equality.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4.h"
#include "engine/math/Transform.h"

namespace {

TEST(Matrix4Test, projectionEntries) {
    Matrix4 m;
    m.setProjection(800, 600, 1, 100);
    // The scales are 2 / 800 and 2 / 600. The depth entries map the near distance 1 to 0 and the
    // far distance 100 to 1 after division by w, which is the incoming z.
    EXPECT_FLOAT_EQ(m.at(0, 0), 0.0025f);
    EXPECT_NEAR(m.at(1, 1), 0.00333333f, 1e-7);
    EXPECT_FLOAT_EQ(m.at(2, 2), 100.0f / 99.0f);
    EXPECT_FLOAT_EQ(m.at(2, 3), 1.0f);
    EXPECT_FLOAT_EQ(m.at(3, 2), -100.0f / 99.0f);
    EXPECT_FLOAT_EQ(m.at(3, 3), 0.0f);
}

TEST(Matrix4Test, refusedOperationsLeaveTheMatrixUnchanged) {
    Matrix4 m;
    // A corner entry other than 1 makes the matrix not affine, so the inversion is refused;
    // normaliseW below then divides by this 2.
    m.at(3, 3) = 2.0f;
    const Matrix4 before = m;
    EXPECT_EQ(m.invertAffine(), -1);
    EXPECT_EQ(m, before);
    Matrix4 one;
    EXPECT_EQ(one.normaliseW(), -1);
    Matrix4 rotated;
    rotated.at(0, 1) = 5.0f;
    const Matrix4 kept = rotated;
    // Axes run from 0 to 2, so 3 is refused.
    rotated.setRotation(1.0f, 3);
    EXPECT_EQ(rotated, kept);
    EXPECT_EQ(m.normaliseW(), 0);
    EXPECT_FLOAT_EQ(m.at(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(m.at(3, 3), 1.0f);
}

TEST(Matrix4Test, affineInverseUndoesRotationAndTranslation) {
    Matrix4 m;
    m.setRotation(0.5f, 2);
    m.at(3, 0) = 10.0f, m.at(3, 1) = -4.0f, m.at(3, 2) = 2.0f;
    Matrix4 inverse = m;
    ASSERT_EQ(inverse.invertAffine(), 0);
    const Matrix4 product = m * inverse;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.at(r, c), r == c ? 1.0f : 0.0f, 1e-5) << r << c;
    }
    Transform t;
    t.setRotation(0.5f, 2);
    t.translation = Vector3(10.0f, -4.0f, 2.0f);
    Transform back = t;
    back.invert();
    Vector3 v(1.0f, 2.0f, 3.0f), there, again;
    t.apply(there, v);
    back.apply(again, there);
    EXPECT_NEAR(again.x, 1.0f, 1e-5);
    EXPECT_NEAR(again.y, 2.0f, 1e-5);
    EXPECT_NEAR(again.z, 3.0f, 1e-5);
}

TEST(Matrix4Test, quaternionOfAQuarterTurnAboutZMatchesTheRotation) {
    Matrix4 q, r;
    const float s = std::sqrt(0.5f);
    q.setQuaternion(0.0f, 0.0f, s, s);
    // The angle is negative because setQuaternion and setRotation turn opposite ways for the same
    // sign.
    r.setRotation(-1.5707964f, 2);
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(q.at(row, c), r.at(row, c), 1e-5) << row << c;
    }
}

}  // namespace
