/*
 * Checks that LoadResString returns the stored text for two known numbers and an empty string for
 * 1 and 99999.
 */
#include "common/ResStrings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ResStrings, KnownAndUnknownNumbers) {
  EXPECT_EQ(LoadResString(SResError), QStringLiteral("Error"));
  EXPECT_EQ(LoadResString(32017), QStringLiteral("The '%s' code is already on the list"));
  EXPECT_EQ(LoadResString(1), QString());
  EXPECT_EQ(LoadResString(99999), QString());
}
