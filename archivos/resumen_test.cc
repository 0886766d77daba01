/*
 * Pins the hash to fixed values, with empty input giving the unchanged offset basis.
 */
#include "archivos/resumen.h"

#include <gtest/gtest.h>

namespace stamping {
namespace {

TEST(Fnv1a64, ValoresConocidos) {
  EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325u);
  EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cu);
  EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8u);
}

}  // namespace
}  // namespace stamping
