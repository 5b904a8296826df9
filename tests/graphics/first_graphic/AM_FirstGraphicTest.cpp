// The process-wide graphic counter starts at 0 and is never reset, so the
// first graphic of a process can be seen only in a process of its own: this
// executable holds this one test.

#include "graphics/AM_Graphic.h"

#include "AM_View/support/AM_FakeGraphics.h"

#include <gtest/gtest.h>

TEST(FirstGraphic, IsShapeZeroOf256By256AndScalable)
{
    ASSERT_EQ(AM_Graphic::getGraphicCounter(), 0) << "another graphic was made in this process first";
    AM_TestShape first(nullptr, 0);
    EXPECT_STREQ(first.getName(), "Shape 0");
    EXPECT_FLOAT_EQ(first.getWidth(), 256.0f);
    EXPECT_FLOAT_EQ(first.getHeight(), 256.0f);
    EXPECT_TRUE(first.isScalable());
    EXPECT_EQ(first.getFolderIndex(), 0);
    EXPECT_EQ(first.getReferenceCount(), 0);
    EXPECT_FALSE(first.hasAdjustments());
    EXPECT_STREQ(first.getTypeName(), "no type");

    AM_TestShape second(nullptr, 3);
    EXPECT_STREQ(second.getName(), "Shape 1");
    EXPECT_EQ(second.getSkinIndex(), 3);
    EXPECT_EQ(AM_Graphic::getGraphicCounter(), 2);
}
