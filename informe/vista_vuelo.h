// The flight's overview on a report's cover: where each photo was taken,
// drawn on a local metric projection fitted to a rectangle of the page,
// with a scale bar and the coordinates of the drawn extent's corners.
//
// The projection is equirectangular about the points' mean latitude: at a
// flight's scale (a few kilometres) its distortion is far below what a
// printed page shows. Longitudes are measured east from the west end of
// the shortest arc that holds them all, so a flight over the antimeridian
// stays whole and photos spread over the world are drawn the short way.
//
// Pure functions, no drawing: page coordinates are PDF points with y
// growing downwards, as cairo draws them.
#ifndef INFORME_VISTA_VUELO_H_
#define INFORME_VISTA_VUELO_H_

#include <string>
#include <vector>

namespace informe {

struct PuntoGeo {
  double lat = 0, lon = 0;  // decimal degrees
};

struct Rectangulo {
  double x = 0, y = 0, ancho = 0, alto = 0;
};

struct PuntoPagina {
  double x = 0, y = 0;
};

// The smallest ground extent the overview shows, in metres on each side: a
// single photo, or a flight that never moved, is drawn in the middle of a
// square this wide, not blown up to a point the size of the page.
inline constexpr double kExtensionMinima = 100.0;

struct VistaVuelo {
  std::vector<PuntoPagina> puntos;  // one per PuntoGeo, in their order
  double metros_por_punto = 1;      // ground metres per page point
  // The rectangle's corners on the ground: north-west and south-east,
  // latitudes within [-90, 90] and longitudes within [-180, 180] (the
  // north-west one east of the other when the view spans the antimeridian).
  // A latitude past a pole, which only a view of half the globe reaches,
  // reads as the pole; a view wider than the whole parallel (half the
  // globe, or a few metres about a pole) reads 180° W to 180° E.
  PuntoGeo noroeste, sureste;
};

// The `puntos` fitted into `marco` less `margen` points on each side: north
// up, the same scale on both axes, the extent (at least kExtensionMinima
// metres each way) centred. Empty `puntos` give an empty view whose scale
// and corners are those of kExtensionMinima about (0, 0).
VistaVuelo ajustar_vista(const std::vector<PuntoGeo>& puntos, const Rectangulo& marco,
                         double margen);

// A scale bar at most `max_puntos` long (and as long as it can be), for a
// view of `metros_por_punto`, and never longer than half the globe's
// circumference, the farthest two places can be apart: a round length, 1,
// 2 or 5 times a power of ten, in metres (kilometres from 1000 m up) or,
// with `pies`, feet (miles from 5280 ft up), and its label ("200 m",
// "2 km", "500 ft", "1 mi").
struct BarraEscala {
  double largo_puntos = 0;
  std::string texto;
};
BarraEscala barra_escala(double metros_por_punto, double max_puntos, bool pies);

// A coordinate for the corners' labels: "46.84278° N", "91.99365° W", five
// decimals (about a metre).
std::string texto_grados(double grados, bool es_latitud);

// `valor` with `decimales` places, a point before them whatever the
// process's locale ("-91.9942994"); empty for a value too large to write.
std::string fijo(double valor, int decimales);

}  // namespace informe

#endif  // INFORME_VISTA_VUELO_H_
