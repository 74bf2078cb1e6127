/*
 * Pins the whole user agent text, so a version change fails here.
 */
#include "net/user_agent.h"

#include <gtest/gtest.h>

TEST(UserAgent, NamesTheProductItsVersionAndTheMakersSite) {
  EXPECT_EQ(wm::net::product_user_agent(), "Wickmere/1.0.12 (https://cinderwell.it)");
}
