#include "cli/consola.h"

#include <gtest/gtest.h>

namespace cli {
namespace {

// The progress line's pace and time left come from the photos worked on:
// copies already made count as done but took no time.
TEST(LineaProgreso, ElRitmoDeLasFotosTrabajadas) {
  const struct {
    std::size_t hechas, fallidas, total;
    double segundos;
    std::size_t pasadas;
    const char* linea;
  } casos[] = {
      {0, 0, 20, 0, 0, "[------------------------] 0/20  fallos: 0  -- fotos/s  quedan --:--"},
      {10, 1, 20, 10, 0, "[############------------] 10/20  fallos: 1  1.0 fotos/s  quedan 0:10"},
      {10, 0, 20, 10, 5, "[############------------] 10/20  fallos: 0  0.5 fotos/s  quedan 0:20"},
      {10, 0, 20, 10, 10, "[############------------] 10/20  fallos: 0  -- fotos/s  quedan --:--"},
      {20, 0, 20, 4, 0, "[########################] 20/20  fallos: 0  5.0 fotos/s  quedan 0:00"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(linea_progreso(c.hechas, c.fallidas, c.total, c.segundos, c.pasadas), c.linea);
  }
}

}  // namespace
}  // namespace cli
