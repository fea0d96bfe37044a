#include <gtest/gtest.h>

#include "xml/xml_document.h"

TEST(XmlSmoke, Loads) {
  nimbo::XmlDocument d;
  ASSERT_TRUE(d.Load("<r><a>1</a></r>"));
  nimbo::Text t;
  EXPECT_TRUE(d.GetText("r/a/", t));
  EXPECT_EQ(t, "1");
}
