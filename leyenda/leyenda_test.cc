/*
 * Pins the default caption byte for byte, once with the values missing and once with signs and
 * digits that must survive unchanged.
 */
#include "leyenda/leyenda.h"

#include <gtest/gtest.h>

namespace stamping {
namespace {

TEST(ComponerTextoTest, UneLasDiezPiezas) {
  EXPECT_EQ(componer_texto(MetadatosDji{}, "© Peltaron"),
            "LAT: N/A | LON: N/A | ALT (MSL): N/A | RELATIVE ALT: N/A | © Peltaron");
  EXPECT_EQ(componer_texto({"+23.06", "-79.76", "39.156853", "+1.90"}, "c"),
            "LAT: +23.06 | LON: -79.76 | ALT (MSL): 39.156853m | RELATIVE ALT: +1.90m | c");
}

}  // namespace
}  // namespace stamping
