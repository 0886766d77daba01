#include "informe/vista_vuelo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace informe {

namespace {

// The mean Earth radius (IUGG), in metres.
constexpr double kRadioTierra = 6371008.8;
constexpr double kMetrosPorPie = 0.3048;
constexpr double kPiesPorMilla = 5280;
// Half the globe's circumference: no two places are farther apart.
constexpr double kMediaVuelta = kRadioTierra * std::numbers::pi;

double radianes(double grados) { return grados * std::numbers::pi / 180.0; }
double grados(double radianes) { return radianes * 180.0 / std::numbers::pi; }

// How far east of `oeste` `lon` lies, in [0, 360).
double al_este_de(double lon, double oeste) {
  const double d = std::fmod(lon - oeste, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// Longitude back into [-180, 180).
double normalizada(double lon) { return al_este_de(lon, -180.0) - 180.0; }

// The west end of the shortest arc of longitudes that holds every point:
// the longitude east of the widest gap between neighbours. A flight over
// the antimeridian, or photos spread over the world, are drawn along it,
// whichever photo came first.
double oeste_del_arco(const std::vector<PuntoGeo>& puntos) {
  std::vector<double> lons;
  lons.reserve(puntos.size());
  for (const PuntoGeo& p : puntos) lons.push_back(normalizada(p.lon));
  std::sort(lons.begin(), lons.end());
  // The gap from the easternmost back round to the westernmost first.
  double oeste = lons.front(), hueco = lons.front() + 360.0 - lons.back();
  for (std::size_t i = 1; i < lons.size(); ++i) {
    if (lons[i] - lons[i - 1] > hueco) {
      hueco = lons[i] - lons[i - 1];
      oeste = lons[i];
    }
  }
  return oeste;
}

// The largest 1, 2 or 5 times a power of ten that is at most `valor` (> 0).
double redondo_por_debajo(double valor) {
  const double potencia = std::pow(10.0, std::floor(std::log10(valor)));
  for (const double m : {5.0, 2.0, 1.0}) {
    if (m * potencia <= valor * (1 + 1e-12)) return m * potencia;
  }
  return potencia;
}

// Numbers are written with std::to_chars, never printf: a window's
// process runs in the user's locale, which may write a decimal comma.
std::string numero(double v) {
  char b[32];
  const auto fin = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 15).ptr;
  return std::string(b, fin);
}

}  // namespace

VistaVuelo ajustar_vista(const std::vector<PuntoGeo>& puntos, const Rectangulo& marco,
                         double margen) {
  VistaVuelo vista;
  double lat0 = 0;
  const double lon0 = puntos.empty() ? 0 : oeste_del_arco(puntos);
  for (const PuntoGeo& p : puntos) lat0 += p.lat;
  if (!puntos.empty()) lat0 /= static_cast<double>(puntos.size());
  const double coseno = std::max(std::cos(radianes(lat0)), 1e-6);

  // Ground metres east and north of (lat0, lon0).
  std::vector<PuntoPagina> suelo;
  suelo.reserve(puntos.size());
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (const PuntoGeo& p : puntos) {
    // Normalized as the arc's end was: the westernmost point is at 0, not
    // a rounding short of 360 degrees east.
    const PuntoPagina s{kRadioTierra * radianes(al_este_de(normalizada(p.lon), lon0)) * coseno,
                        kRadioTierra * radianes(p.lat - lat0)};
    if (suelo.empty()) {
      min_x = max_x = s.x;
      min_y = max_y = s.y;
    }
    min_x = std::min(min_x, s.x);
    max_x = std::max(max_x, s.x);
    min_y = std::min(min_y, s.y);
    max_y = std::max(max_y, s.y);
    suelo.push_back(s);
  }
  const double centro_x = (min_x + max_x) / 2, centro_y = (min_y + max_y) / 2;
  const double ancho_suelo = std::max(max_x - min_x, kExtensionMinima);
  const double alto_suelo = std::max(max_y - min_y, kExtensionMinima);
  const double ancho_util = std::max(marco.ancho - 2 * margen, 1.0);
  const double alto_util = std::max(marco.alto - 2 * margen, 1.0);
  const double puntos_por_metro = std::min(ancho_util / ancho_suelo, alto_util / alto_suelo);
  vista.metros_por_punto = 1.0 / puntos_por_metro;

  const double medio_x = marco.x + marco.ancho / 2, medio_y = marco.y + marco.alto / 2;
  for (const PuntoPagina& s : suelo) {
    vista.puntos.push_back({medio_x + (s.x - centro_x) * puntos_por_metro,
                            medio_y - (s.y - centro_y) * puntos_por_metro});
  }
  // The whole rectangle's corners back on the ground, about its centre. A
  // view taller than the globe stops at the poles; one wider than a whole
  // parallel (a view of half the world, or a few metres about a pole)
  // spans every longitude.
  const double lat_centro = lat0 + grados(centro_y / kRadioTierra);
  const double lon_centro = lon0 + grados(centro_x / (kRadioTierra * coseno));
  const double medio_alto = grados(marco.alto / 2 * vista.metros_por_punto / kRadioTierra);
  const double medio_ancho =
      grados(marco.ancho / 2 * vista.metros_por_punto / (kRadioTierra * coseno));
  vista.noroeste.lat = std::min(lat_centro + medio_alto, 90.0);
  vista.sureste.lat = std::max(lat_centro - medio_alto, -90.0);
  if (medio_ancho >= 180.0) {
    vista.noroeste.lon = -180.0;
    vista.sureste.lon = 180.0;
  } else {
    vista.noroeste.lon = normalizada(lon_centro - medio_ancho);
    vista.sureste.lon = normalizada(lon_centro + medio_ancho);
  }
  return vista;
}

BarraEscala barra_escala(double metros_por_punto, double max_puntos, bool pies) {
  BarraEscala barra;
  if (!(metros_por_punto > 0) || !(max_puntos > 0)) return barra;
  const double max_metros = std::min(metros_por_punto * max_puntos, kMediaVuelta);
  double metros = 0;
  if (pies) {
    const double max_pies = max_metros / kMetrosPorPie;
    if (max_pies >= kPiesPorMilla) {
      const double millas = redondo_por_debajo(max_pies / kPiesPorMilla);
      metros = millas * kPiesPorMilla * kMetrosPorPie;
      barra.texto = numero(millas) + " mi";
    } else {
      const double p = redondo_por_debajo(max_pies);
      metros = p * kMetrosPorPie;
      barra.texto = numero(p) + " ft";
    }
  } else {
    const double m = redondo_por_debajo(max_metros);
    metros = m;
    barra.texto = m >= 1000 ? numero(m / 1000) + " km" : numero(m) + " m";
  }
  barra.largo_puntos = metros / metros_por_punto;
  return barra;
}

std::string texto_grados(double valor, bool es_latitud) {
  const char hemisferio = es_latitud ? (valor < 0 ? 'S' : 'N') : (valor < 0 ? 'W' : 'E');
  return fijo(std::fabs(valor), 5) + "° " + hemisferio;
}

std::string fijo(double valor, int decimales) {
  char b[64];
  const auto r = std::to_chars(b, b + sizeof b, valor, std::chars_format::fixed, decimales);
  return r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
}

}  // namespace informe
