#include "informe/vista_vuelo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>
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
      // Spread over the world, the first in the middle: the shortest arc
      // holding them, 190 degrees east from 0 to 170 W, not 320.
      {"el arco más corto", {{0, 0}, {0, 150}, {0, -170}}, 190 * kMetrosPorGrado / 380.0},
      // 200 m apart, at a longitude whose value in [-180, 180) rounds
      // differently from its own: not 360 degrees apart.
      {"redondeo", {{0, 125.0761453}, {0, 125.0779453}}, 0.0018 * kMetrosPorGrado / 380.0},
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

// Photos spread over the world, about a pole or over the antimeridian: the
// corners stay on the globe (latitudes within ±90, longitudes within ±180),
// hold every point between them going east from the north-west one, and
// the scale bar is a length the globe has.
TEST(VistaVuelo, CornersStayOnTheGlobe) {
  constexpr double kNada = 1000;  // a corner whose value is not checked
  // Half the width of a 400 x 300 view of photos 100 degrees of latitude
  // apart about 10 N, in degrees of longitude.
  const double medio_ancho = 200.0 / 280.0 * 100.0 / std::cos(10 * std::numbers::pi / 180);
  struct Caso {
    const char* nombre;
    std::vector<PuntoGeo> puntos;
    Rectangulo marco;
    double margen;
    PuntoGeo noroeste, sureste;  // expected
  };
  const Caso casos[] = {
      // Half a world apart: the frame's corners would lie past the poles.
      {"de polo a polo", {{80, 0}, {-80, 90}}, {0, 0, 200, 600}, 0, {90, 0}, {-90, 90}},
      // The short way, over the Pacific.
      {"por el mundo", {{60, -150}, {-40, 170}}, {0, 0, 400, 300}, 10,
       {10 + 150.0 / 280.0 * 100.0, 190 - medio_ancho}, {10 - 150.0 / 280.0 * 100.0, -170 + medio_ancho}},
      // A few metres about the pole are every longitude.
      {"en el polo", {{90, 30}}, {0, 0, 400, 300}, 10, {90, -180}, {kNada, 180}},
      {"junto al polo", {{89.9, 0}, {89.9, 180}}, {0, 0, 400, 300}, 10, {90, kNada}, {kNada, kNada}},
      // A view wider than the whole parallel.
      {"más ancha que el mundo", {{80, 0}, {-80, 0}}, {0, 0, 2000, 100}, 0, {80, -180}, {-80, 180}},
      {"antimeridiano", {{-10, 179.5}, {10, -179.5}}, {0, 0, 400, 300}, 10,
       {kNada, kNada}, {kNada, kNada}},
  };
  const auto al_este = [](double lon, double desde) { return std::fmod(lon - desde + 720, 360); };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const VistaVuelo v = ajustar_vista(c.puntos, c.marco, c.margen);
    for (const auto& [esperado, obtenido] :
         {std::pair{c.noroeste, v.noroeste}, std::pair{c.sureste, v.sureste}}) {
      if (esperado.lat != kNada) {
        EXPECT_NEAR(obtenido.lat, esperado.lat, 1e-6);
      }
      if (esperado.lon != kNada) {
        EXPECT_NEAR(obtenido.lon, esperado.lon, 1e-6);
      }
      EXPECT_GE(obtenido.lat, -90);
      EXPECT_LE(obtenido.lat, 90);
      EXPECT_GE(obtenido.lon, -180);
      EXPECT_LE(obtenido.lon, 180);
    }
    const bool todo_el_paralelo = v.sureste.lon - v.noroeste.lon == 360;
    // A point on the frame's edge may miss it by a rounding.
    for (const PuntoGeo& p : c.puntos) {
      EXPECT_LE(p.lat, v.noroeste.lat + 1e-9);
      EXPECT_GE(p.lat, v.sureste.lat - 1e-9);
      if (!todo_el_paralelo) {
        EXPECT_LE(al_este(p.lon, v.noroeste.lon),
                  al_este(v.sureste.lon, v.noroeste.lon) + 1e-9);
      }
    }
    const BarraEscala barra = barra_escala(v.metros_por_punto, c.marco.ancho / 4, false);
    EXPECT_NE(barra.texto, "");
    EXPECT_LE(barra.largo_puntos * v.metros_por_punto, kMetrosPorGrado * 180);
  }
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
      // No longer than half the globe's circumference, whatever the room.
      {250000, 250, false, "20000 km", 80},
      {0.3048 * 5280 * 100, 250, true, "10000 mi", 100},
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
