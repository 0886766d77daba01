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

double radianes(double grados) { return grados * std::numbers::pi / 180.0; }
double grados(double radianes) { return radianes * 180.0 / std::numbers::pi; }

// `lon` relative to `referencia`, in [-180, 180).
double relativa(double lon, double referencia) {
  double d = std::fmod(lon - referencia + 180.0, 360.0);
  if (d < 0) d += 360.0;
  return d - 180.0;
}

// Longitude back into [-180, 180).
double normalizada(double lon) { return relativa(lon, 0.0); }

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
  double lat0 = 0, lon0 = puntos.empty() ? 0 : puntos.front().lon;
  for (const PuntoGeo& p : puntos) lat0 += p.lat;
  if (!puntos.empty()) lat0 /= static_cast<double>(puntos.size());
  const double coseno = std::max(std::cos(radianes(lat0)), 1e-6);

  // Ground metres east and north of (lat0, lon0).
  std::vector<PuntoPagina> suelo;
  suelo.reserve(puntos.size());
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (const PuntoGeo& p : puntos) {
    const PuntoPagina s{kRadioTierra * radianes(relativa(p.lon, lon0)) * coseno,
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
  // The whole rectangle's corners back on the ground.
  const auto a_geo = [&](double x, double y) {
    const double este = centro_x + (x - medio_x) * vista.metros_por_punto;
    const double norte = centro_y - (y - medio_y) * vista.metros_por_punto;
    return PuntoGeo{std::clamp(lat0 + grados(norte / kRadioTierra), -90.0, 90.0),
                    normalizada(lon0 + grados(este / (kRadioTierra * coseno)))};
  };
  vista.noroeste = a_geo(marco.x, marco.y);
  vista.sureste = a_geo(marco.x + marco.ancho, marco.y + marco.alto);
  return vista;
}

BarraEscala barra_escala(double metros_por_punto, double max_puntos, bool pies) {
  BarraEscala barra;
  if (!(metros_por_punto > 0) || !(max_puntos > 0)) return barra;
  const double max_metros = metros_por_punto * max_puntos;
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
