/*
 * Works out where things go on a photo page, in points of 1/72 inch. The paper size gives the
 * content area, which huecos divides into equal boxes, each with its picture above and room for
 * text below. ajustar_imagen then fits a picture's pixels into such a box. These functions keep no
 * state and draw nothing.
 */
#include "informe/pagina_informe.h"

#include <algorithm>

namespace informe {

namespace {

// Room between two places of a page.
constexpr double kSeparacion = 14;
// Room between a picture and its lines.
constexpr double kSeparacionTexto = 4;

}  // namespace

TamanoPapel tamano_papel(Papel papel) {
  return papel == Papel::kCarta ? TamanoPapel{612, 792} : TamanoPapel{595.28, 841.89};
}

std::string_view nombre_papel(Papel papel) { return papel == Papel::kCarta ? "carta" : "a4"; }

std::optional<Papel> papel_de_nombre(std::string_view nombre) {
  if (nombre == "a4") return Papel::kA4;
  if (nombre == "carta") return Papel::kCarta;
  return std::nullopt;
}

bool fotos_por_pagina_valido(int n) { return n == 1 || n == 2 || n == 4; }

Rectangulo contenido(Papel papel) {
  const TamanoPapel t = tamano_papel(papel);
  // The margin comes off both ends, the header's height off the top alone.
  return {kMargen, kMargen + kAltoCabecera, t.ancho - 2 * kMargen,
          t.alto - 2 * kMargen - kAltoCabecera};
}

std::vector<Hueco> huecos(Papel papel, int fotos_por_pagina) {
  // Any other count is laid out as two photos, which lado_maximo_px's default matches.
  if (!fotos_por_pagina_valido(fotos_por_pagina)) fotos_por_pagina = 2;
  const Rectangulo c = contenido(papel);
  const int columnas_pagina = fotos_por_pagina == 4 ? 2 : 1;
  const int filas_pagina = fotos_por_pagina == 1 ? 1 : 2;
  const double ancho = (c.ancho - (columnas_pagina - 1) * kSeparacion) / columnas_pagina;
  const double alto = (c.alto - (filas_pagina - 1) * kSeparacion) / filas_pagina;

  Hueco modelo;
  modelo.tamano_letra = fotos_por_pagina == 1 ? 9 : fotos_por_pagina == 2 ? 8.5 : 7;
  modelo.interlinea = modelo.tamano_letra * 1.3;
  modelo.columnas = fotos_por_pagina == 4 ? 1 : 2;
  // The division rounds up, so an odd field in two columns still gets a row: 5 fields take 3, plus
  // the one extra.
  const int filas_texto = 1 + (kCamposFoto + modelo.columnas - 1) / modelo.columnas;
  const double alto_texto = filas_texto * modelo.interlinea + kSeparacionTexto;

  std::vector<Hueco> lista;
  for (int f = 0; f < filas_pagina; ++f) {
    for (int k = 0; k < columnas_pagina; ++k) {
      Hueco h = modelo;
      h.caja = {c.x + k * (ancho + kSeparacion), c.y + f * (alto + kSeparacion), ancho, alto};
      h.imagen = {h.caja.x, h.caja.y, ancho, std::max(alto - alto_texto, 1.0)};
      // Boxes go left to right, then down, so filling them in turn keeps the photos' order.
      lista.push_back(h);
    }
  }
  return lista;
}

int lado_maximo_px(int fotos_por_pagina) {
  switch (fotos_por_pagina) {
    case 1: return 1600;
    case 4: return 800;
    default: return 1100;
  }
}

Rectangulo ajustar_imagen(const Rectangulo& caja, int ancho_px, int alto_px) {
  if (ancho_px <= 0 || alto_px <= 0) return {caja.x, caja.y, 0, 0};
  // The smaller ratio keeps the whole picture inside: 4000x3000 in a 500x300 box scales by 0.1 to
  // 400x300, centred with 50 each side. It stays at the box's top.
  const double escala = std::min(caja.ancho / ancho_px, caja.alto / alto_px);
  const double ancho = ancho_px * escala, alto = alto_px * escala;
  return {caja.x + (caja.ancho - ancho) / 2, caja.y, ancho, alto};
}

}  // namespace informe
