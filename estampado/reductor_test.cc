#include "estampado/reductor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estampado/jpeg_io.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

// `imagen` through a reducer, `tanda` rows at a time.
ImagenRgb reducir(const ImagenRgb& imagen, int lado_max, int tanda) {
  ReductorFilas r(imagen.ancho, imagen.alto, lado_max);
  std::vector<const uint8_t*> filas;
  for (int y = 0; y < imagen.alto; ++y) {
    filas.push_back(imagen.pixeles.data() + static_cast<std::size_t>(y) * imagen.ancho * 3);
  }
  for (int y = 0; y < imagen.alto; y += tanda) {
    r.anadir(filas.data() + y, std::min(tanda, imagen.alto - y));
  }
  return r.terminar();
}

ImagenRgb plana(int ancho, int alto, uint8_t valor) {
  return {ancho, alto, std::vector<uint8_t>(static_cast<std::size_t>(ancho) * alto * 3, valor)};
}

// The result's size keeps the shape, its longer side at most the limit;
// a flat picture stays flat however the rows are handed over (the weights
// of each new pixel sum to one, across and down).
TEST(ReductorFilasTest, TamanoYPesos) {
  const struct {
    int ancho, alto, lado, esperado_ancho, esperado_alto;
  } casos[] = {
      {400, 300, 100, 100, 75}, {300, 400, 100, 75, 100}, {100, 50, 100, 100, 50},
      {90, 60, 100, 90, 60},    {1000, 3, 100, 100, 1},   {7, 5, 0, 1, 1},
      {4000, 2250, 1100, 1100, 619}, {37, 1000, 13, 1, 13},
  };
  for (const auto& c : casos) {
    for (const int tanda : {1, 7, 1000}) {
      SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto) + " de " +
                   std::to_string(tanda));
      const ImagenRgb r = reducir(plana(c.ancho, c.alto, 77), c.lado, tanda);
      EXPECT_EQ(r.ancho, c.esperado_ancho);
      EXPECT_EQ(r.alto, c.esperado_alto);
      ASSERT_EQ(r.pixeles.size(), static_cast<std::size_t>(r.ancho) * r.alto * 3);
      for (const uint8_t v : r.pixeles) ASSERT_EQ(v, 77);
    }
  }
}

// Each new pixel is the average of what it covers: stripes finer than the
// new pixels become their mean grey, with no aliasing; a picture no larger
// than the limit comes out as it went in.
TEST(ReductorFilasTest, PromediaLoQueCubre) {
  ImagenRgb rayas{9, 9, std::vector<uint8_t>(9 * 9 * 3)};
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      for (int c = 0; c < 3; ++c) {
        rayas.pixeles[static_cast<std::size_t>((y * 9 + x) * 3 + c)] = (x + y) % 2 ? 255 : 0;
      }
    }
  }
  const ImagenRgb r = reducir(rayas, 3, 4);  // 3 x 3 pixels each
  ASSERT_EQ(r.ancho, 3);
  // Each covers a 3 x 3 checker block: 4 or 5 white pixels of 9.
  for (const uint8_t v : r.pixeles) EXPECT_TRUE(v == 113 || v == 142) << int{v};
  const ImagenRgb igual = reducir(rayas, 9, 2);
  EXPECT_EQ(igual.pixeles, rayas.pixeles);
}

TEST(ReductorFilasTest, SeCodificaComoJpegDeSuTamano) {
  const prueba::Imagen fuente = prueba::imagen_de_prueba(1000, 600);
  const ImagenRgb imagen = reducir({fuente.ancho, fuente.alto, fuente.pixeles}, 300, 16);
  const ImagenReducida r = codificar_reducida(imagen);
  EXPECT_EQ(r.ancho, 300);
  EXPECT_EQ(r.alto, 180);
  const DecodificadorJpeg cabecera(r.jpeg);
  EXPECT_EQ(cabecera.ancho(), 300);
  EXPECT_EQ(cabecera.alto(), 180);
}

}  // namespace
}  // namespace stamping
