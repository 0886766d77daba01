#include "informe/vista_vuelo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace informe {
namespace {

// One degree of latitude on the mean sphere, in metres.
constexpr double kMetrosPorGrado = 6371008.8 * 3.14159265358979323846 / 180.0;

TEST(VistaVuelo, FitsTheExtentIntoTheFrameNorthUpAndCentred) {
  const Rectangulo marco{100, 200, 400, 300};
  struct Caso {
    const char* nombre;
    std::vector<PuntoGeo> puntos;
    double metros_por_punto;  // expected
  };
  const double un_km_lat = 1000.0 / kMetrosPorGrado;
  const Caso casos[] = {
      // 1 km north-south fills the usable height (300 - 2 * 10 points).
      {"norte-sur", {{0, 0}, {un_km_lat, 0}}, 1000.0 / 280.0},
      // 2 km east-west at the equator fills the usable width (380).
      {"este-oeste", {{0, 0}, {0, 2 * un_km_lat}}, 2000.0 / 380.0},
      // One photo: the minimum extent, limited by the height.
      {"una", {{46.8, -91.9}}, kExtensionMinima / 280.0},
      // All at one spot: the same.
      {"mismo sitio", {{10, 10}, {10, 10}, {10, 10}}, kExtensionMinima / 280.0},
      // Across the antimeridian: 2 km wide, not 360 degrees.
      {"antimeridiano", {{0, 180 - un_km_lat}, {0, -180 + un_km_lat}}, 2000.0 / 380.0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const VistaVuelo v = ajustar_vista(c.puntos, marco, 10);
    ASSERT_EQ(v.puntos.size(), c.puntos.size());
    EXPECT_NEAR(v.metros_por_punto, c.metros_por_punto, c.metros_por_punto * 1e-3);
    double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
    for (const PuntoPagina& p : v.puntos) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
      EXPECT_GE(p.x, marco.x + 10 - 1e-6);
      EXPECT_LE(p.x, marco.x + marco.ancho - 10 + 1e-6);
      EXPECT_GE(p.y, marco.y + 10 - 1e-6);
      EXPECT_LE(p.y, marco.y + marco.alto - 10 + 1e-6);
    }
    EXPECT_NEAR((min_x + max_x) / 2, 300, 1e-6);
    EXPECT_NEAR((min_y + max_y) / 2, 350, 1e-6);
    EXPECT_GT(v.noroeste.lat, v.sureste.lat);
  }
}

TEST(VistaVuelo, KeepsRelativePlacesAndTheCornersAroundThePoints) {
  // North-west, east, south of one another, a few hundred metres apart.
  const std::vector<PuntoGeo> puntos{{46.8430, -91.9940}, {46.8430, -91.9900}, {46.8400, -91.9920}};
  const Rectangulo marco{0, 0, 500, 500};
  const VistaVuelo v = ajustar_vista(puntos, marco, 20);
  EXPECT_LT(v.puntos[0].x, v.puntos[2].x);
  EXPECT_LT(v.puntos[2].x, v.puntos[1].x);
  EXPECT_NEAR(v.puntos[0].y, v.puntos[1].y, 1e-6);
  EXPECT_GT(v.puntos[2].y, v.puntos[0].y);  // south is down the page
  for (const PuntoGeo& p : puntos) {
    EXPECT_LT(p.lat, v.noroeste.lat);
    EXPECT_GT(p.lat, v.sureste.lat);
    EXPECT_GT(p.lon, v.noroeste.lon);
    EXPECT_LT(p.lon, v.sureste.lon);
  }
  // Same scale both ways: the east-west leg's length on the page is its
  // ground length over the scale.
  const double este_oeste = 0.004 * kMetrosPorGrado * std::cos(46.842 * 3.14159265358979 / 180);
  EXPECT_NEAR((v.puntos[1].x - v.puntos[0].x) * v.metros_por_punto, este_oeste, 0.5);
}

TEST(VistaVuelo, CornersStayOnTheGlobe) {
  // Photos half a world apart: the frame's corners would lie past the poles.
  const VistaVuelo v = ajustar_vista({{80, 0}, {-80, 90}}, Rectangulo{0, 0, 200, 600}, 0);
  EXPECT_EQ(v.noroeste.lat, 90);
  EXPECT_EQ(v.sureste.lat, -90);
}

TEST(VistaVuelo, ScaleBarIsARoundLengthThatFits) {
  struct Caso {
    double metros_por_punto, max_puntos;
    bool pies;
    const char* texto;
    double largo;
  };
  const Caso casos[] = {
      {1, 100, false, "100 m", 100},
      {1, 99, false, "50 m", 50},
      {1, 250, false, "200 m", 200},
      {10, 100, false, "1 km", 100},
      {10, 300, false, "2 km", 200},
      {100, 600, false, "50 km", 500},
      {0.01, 100, false, "1 m", 100},
      {0.003, 100, false, "0.2 m", 0.2 / 0.003},
      {0.3048, 100, true, "100 ft", 100},
      {0.3048, 600, true, "500 ft", 500},
      {0.3048 * 5280 / 100, 100, true, "1 mi", 100},
      {0.3048 * 5280 / 100, 99, true, "5000 ft", 5000 * 100 / 5280.0},
      {0.3048 * 5280 / 10, 100, true, "10 mi", 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const BarraEscala b = barra_escala(c.metros_por_punto, c.max_puntos, c.pies);
    EXPECT_EQ(b.texto, c.texto);
    EXPECT_NEAR(b.largo_puntos, c.largo, 1e-6 * c.largo);
    EXPECT_LE(b.largo_puntos, c.max_puntos * (1 + 1e-9));
  }
  EXPECT_EQ(barra_escala(0, 100, false).texto, "");
}

TEST(VistaVuelo, CornerLabels) {
  EXPECT_EQ(texto_grados(46.842777, true), "46.84278° N");
  EXPECT_EQ(texto_grados(-91.99365, false), "91.99365° W");
  EXPECT_EQ(texto_grados(-33.5, true), "33.50000° S");
  EXPECT_EQ(texto_grados(151.25, false), "151.25000° E");
  EXPECT_EQ(fijo(-91.99429944, 7), "-91.9942994");
}

}  // namespace
}  // namespace informe
