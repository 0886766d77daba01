/*
 * Checks the page geometry of a report: paper sizes and names, the places for photos, and how a
 * picture is fitted into a box. The layout test takes the content area of both papers as the
 * frame, asks for the places of a page, and then fits a sample photo into each picture box. That
 * way the pixel limit is tested against the size the layout really gives, so changing one without
 * the other shows up here.
 */
#include "informe/pagina_informe.h"

#include <gtest/gtest.h>

namespace informe {
namespace {

TEST(PaginaInforme, PaperSizesAndNames) {
  EXPECT_DOUBLE_EQ(tamano_papel(Papel::kA4).ancho, 595.28);
  EXPECT_DOUBLE_EQ(tamano_papel(Papel::kA4).alto, 841.89);
  EXPECT_DOUBLE_EQ(tamano_papel(Papel::kCarta).ancho, 612);
  EXPECT_DOUBLE_EQ(tamano_papel(Papel::kCarta).alto, 792);
  // Names must survive the round trip; the words below differ in case or spelling, or are empty,
  // and must give no paper.
  for (const Papel p : {Papel::kA4, Papel::kCarta}) EXPECT_EQ(papel_de_nombre(nombre_papel(p)), p);
  EXPECT_EQ(papel_de_nombre("A4"), std::nullopt);
  EXPECT_EQ(papel_de_nombre("letter"), std::nullopt);
  EXPECT_EQ(papel_de_nombre(""), std::nullopt);
}

TEST(PaginaInforme, PlacesTileThePageWithoutOverlapAndPixelsFollowTheirSize) {
  struct Caso {
    int fotos;
    std::size_t huecos;
    int lado_px;
  };
  const Caso casos[] = {{1, 1, 1600}, {2, 2, 1100}, {4, 4, 800}};
  for (const Papel papel : {Papel::kA4, Papel::kCarta}) {
    const Rectangulo c = contenido(papel);
    for (const Caso& caso : casos) {
      SCOPED_TRACE(std::string(nombre_papel(papel)) + " " + std::to_string(caso.fotos));
      EXPECT_TRUE(fotos_por_pagina_valido(caso.fotos));
      EXPECT_EQ(lado_maximo_px(caso.fotos), caso.lado_px);
      const std::vector<Hueco> lista = huecos(papel, caso.fotos);
      ASSERT_EQ(lista.size(), caso.huecos);
      for (std::size_t i = 0; i < lista.size(); ++i) {
        const Hueco& h = lista[i];
        EXPECT_GE(h.caja.x, c.x - 1e-9);
        EXPECT_GE(h.caja.y, c.y - 1e-9);
        EXPECT_LE(h.caja.x + h.caja.ancho, c.x + c.ancho + 1e-9);
        EXPECT_LE(h.caja.y + h.caja.alto, c.y + c.alto + 1e-9);
        // The picture's box is the place's top, its lines below it.
        EXPECT_DOUBLE_EQ(h.imagen.y, h.caja.y);
        const double texto = h.caja.alto - h.imagen.alto;
        // One line for number and path, plus the values' rows rounded up: with 7 values in 2
        // columns, (7 + 1) / 2 = 4 rows, so 5 line heights must fit.
        EXPECT_GE(texto, (1 + (kCamposFoto + h.columnas - 1) / h.columnas) * h.interlinea);
        for (std::size_t j = 0; j < i; ++j) {
          const Rectangulo& o = lista[j].caja;
          // Places that share an edge count as apart, hence >= with no tolerance.
          const bool aparte = h.caja.x >= o.x + o.ancho || o.x >= h.caja.x + h.caja.ancho ||
                              h.caja.y >= o.y + o.alto || o.y >= h.caja.y + h.caja.alto;
          EXPECT_TRUE(aparte) << i << " overlaps " << j;
        }
        // A 4:3 photo reduced to the limit prints at about 200 dpi.
        const Rectangulo impresa = ajustar_imagen(h.imagen, 4000, 3000);
        // The photo is wider than tall, so the limit applies to its width; dividing points by 72
        // gives inches. With 800 px, the bounds below accept printed widths between 240 and 320
        // points.
        const double ppp = caso.lado_px / (impresa.ancho / 72);
        EXPECT_GT(ppp, 180);
        EXPECT_LT(ppp, 240);
      }
    }
  }
  EXPECT_FALSE(fotos_por_pagina_valido(3));
  EXPECT_EQ(huecos(Papel::kA4, 3).size(), 2u);
}

TEST(PaginaInforme, PicturesKeepTheirShape) {
  const Rectangulo caja{10, 20, 400, 300};
  struct Caso {
    int ancho, alto;
    Rectangulo esperado;
  };
  // For the tall photo the height decides: 300 / 4000 = 0.075, so the width is 225 and x is 10 +
  // (400 - 225) / 2 = 97.5. A zero side must give an empty rectangle at the box's corner.
  const Caso casos[] = {
      {4000, 3000, {10, 20, 400, 300}},  // same shape: fills it
      {4000, 2250, {10, 20, 400, 225}},  // wider: full width, at the top
      {3000, 4000, {97.5, 20, 225, 300}},  // taller: full height, centred across
      {0, 10, {10, 20, 0, 0}},
  };
  for (const Caso& c : casos) {
    const Rectangulo r = ajustar_imagen(caja, c.ancho, c.alto);
    EXPECT_DOUBLE_EQ(r.x, c.esperado.x);
    EXPECT_DOUBLE_EQ(r.y, c.esperado.y);
    EXPECT_DOUBLE_EQ(r.ancho, c.esperado.ancho);
    EXPECT_DOUBLE_EQ(r.alto, c.esperado.alto);
  }
}

}  // namespace
}  // namespace informe
