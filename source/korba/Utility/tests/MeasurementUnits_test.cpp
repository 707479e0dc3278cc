#include "Utility/MeasurementUnits.h"

#include <gtest/gtest.h>

namespace {

class MeasurementUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScreenResolutionSource([this](double& x, double& y) {
            ++reads;
            x = 96;
            y = 120;
        });
    }
    void TearDown() override { SetScreenResolutionSource(nullptr); }
    int reads = 0;
};

TEST_F(MeasurementUnits, Conversions)
{
    struct Case {
        double value;
        int from, to;
        double reference;
        double expected;
    };
    const Case cases[] = {
        {72, 1, 5, 0, 1},          {1, 5, 2, 0, 25.4},     {12, 4, 1, 0, 144},
        {2.54, 3, 2, 0, 25.4},     {12, 1, 6, 0, 16},      {12, 1, 7, 0, 20},
        {96, 6, 5, 0, 1},          {3, 5, 8, 0, 3},        {3, 12, 5, 0, 3},
        {3, 9, 10, 0, 3},          {2, 13, 1, 12, 24},     {24, 1, 14, 12, 4},
        {1, 13, 14, 12, 2},        {1, 15, 16, 0, 2},      {5, 20, 13, 12, 5},
        {12, 1, 20, 12, 1},        {1, 13, 6, 12, 16},     {7, 3, 3, 0, 7},
        {10, 1, 13, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ConvertUnits(c.value, c.from, c.to, c.reference), c.expected, 1e-9)
            << c.value << " " << c.from << "->" << c.to;
    }
    EXPECT_DOUBLE_EQ(InchesToUnit(2, 8), 2);
    EXPECT_DOUBLE_EQ(UnitToInches(2, 11), 2);
    EXPECT_DOUBLE_EQ(UnitToInches(2, 99), 2);
    EXPECT_DOUBLE_EQ(GetRelativeUnitFactor(14), 0.5);
    EXPECT_DOUBLE_EQ(GetRelativeUnitFactor(20), 1.0);
    EXPECT_DOUBLE_EQ(GetRelativeUnitFactor(20), 1.0);   // a lookup does not add the unit
}

TEST_F(MeasurementUnits, ScreenResolutionIsReadOnce)
{
    EXPECT_DOUBLE_EQ(InchesToUnit(1, 6), 96);
    EXPECT_DOUBLE_EQ(InchesToUnit(1, 7), 120);
    EXPECT_DOUBLE_EQ(UnitToInches(96, 6), 1);
    EXPECT_EQ(reads, 1);
    EXPECT_DOUBLE_EQ(InchesToUnit(1, 1), 72);   // absolute units never read the screen
    EXPECT_EQ(reads, 1);
}

} // namespace
