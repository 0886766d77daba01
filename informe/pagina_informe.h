// The pages of a run's report: the paper, where each photo of a page goes
// with its values under it, and how many pixels its picture needs to print
// at about 200 dpi there.
//
// Sizes are PDF points (1/72 inch), y growing downwards from the page's top
// left corner, as cairo draws. Every page has kMargen points of margin and a
// heading line at its top (the report's title and the page's number).
#ifndef INFORME_PAGINA_INFORME_H_
#define INFORME_PAGINA_INFORME_H_

#include <optional>
#include <string_view>
#include <vector>

#include "informe/vista_vuelo.h"

namespace informe {

enum class Papel { kA4, kCarta };

struct TamanoPapel {
  double ancho = 0, alto = 0;
};

// A4: 595.28 x 841.89 points (210 x 297 mm); Carta (US Letter): 612 x 792.
TamanoPapel tamano_papel(Papel papel);

// "a4" or "carta", as the command's option and the settings write it; and
// back (nullopt for any other word: letter case counts).
std::string_view nombre_papel(Papel papel);
std::optional<Papel> papel_de_nombre(std::string_view nombre);

inline constexpr double kMargen = 36;
// The heading line's band at the top of a page, inside the margin.
inline constexpr double kAltoCabecera = 22;

// Photos a page holds: 1, 2 or 4.
bool fotos_por_pagina_valido(int n);

// The values printed under each photo: date and time, latitude, longitude,
// altitude, relative altitude, heading and the own text; above them, a line
// with its number and path.
inline constexpr int kCamposFoto = 7;

// Where one photo of a page goes: `caja` is all its room; `imagen` the box
// its picture is fitted into (its top part); under the picture, its lines
// at `tamano_letra` points, `interlinea` apart, the values in `columnas`
// columns.
struct Hueco {
  Rectangulo caja;
  Rectangulo imagen;
  double tamano_letra = 0;
  double interlinea = 0;
  int columnas = 1;
};

// The room of a page's content below its heading line, within the margins.
Rectangulo contenido(Papel papel);

// The places of a page of `fotos_por_pagina` photos (1, 2 or 4; anything
// else counts as 2), in reading order: 1 fills the page, 2 are stacked,
// 4 are two by two.
std::vector<Hueco> huecos(Papel papel, int fotos_por_pagina);

// The longest side, in pixels, of a picture printed in a place of a page of
// `fotos_por_pagina` photos: about 200 dpi of the place's size, 1600, 1100
// or 800 (2 for anything else).
int lado_maximo_px(int fotos_por_pagina);

// A picture of `ancho_px` x `alto_px` fitted into `caja` keeping its shape,
// as large as it fits, centred across and at the box's top.
Rectangulo ajustar_imagen(const Rectangulo& caja, int ancho_px, int alto_px);

}  // namespace informe

#endif  // INFORME_PAGINA_INFORME_H_
