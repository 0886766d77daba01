/*
 * Checks the reduced size, the averaging of pixels and the path from a JPEG on disk to a smaller
 * one, on generated pictures whose expected results follow from simple arithmetic.
 */
#include "informe/imagen_reducida.h"

#include <gtest/gtest.h>

#include <string>

#include "estampado/jpeg_io.h"
#include "pruebas/prueba_util.h"

namespace informe {
namespace {

using stamping::prueba::CarpetaTemporal;

TEST(ImagenReducida, ShrinksToTheLongSideKeepingTheShape) {
  struct Caso {
    int ancho, alto, lado, esperado_ancho, esperado_alto;
  };
  // The shorter side follows the longer: 300 x 100 / 400 = 75. For 1000 x 3 that gives 0.3, held
  // at 1; 90 x 60 is already under its limit and stays as it is; a limit of 0 acts as 1.
  const Caso casos[] = {
      {400, 300, 100, 100, 75},  {300, 400, 100, 75, 100}, {100, 50, 100, 100, 50},
      {90, 60, 100, 90, 60},     {1000, 3, 100, 100, 1},   {7, 5, 0, 1, 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto));
    stamping::ImagenRgb imagen{c.ancho, c.alto,
                               std::vector<uint8_t>(static_cast<std::size_t>(c.ancho * c.alto * 3), 77)};
    const stamping::ImagenRgb r = reducir_imagen(imagen, c.lado);
    EXPECT_EQ(r.ancho, c.esperado_ancho);
    EXPECT_EQ(r.alto, c.esperado_alto);
    ASSERT_EQ(r.pixeles.size(), static_cast<std::size_t>(r.ancho * r.alto * 3));
    // A flat picture stays flat: the weights of each new pixel sum to one.
    for (const uint8_t v : r.pixeles) ASSERT_EQ(v, 77);
  }
}

TEST(ImagenReducida, AveragesThePixelsEachNewOneCovers) {
  // Columns alternating black and white become mid grey at half the width.
  stamping::ImagenRgb imagen{8, 2, std::vector<uint8_t>(8 * 2 * 3)};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x)
      for (int c = 0; c < 3; ++c) imagen.pixeles[static_cast<std::size_t>((y * 8 + x) * 3 + c)] = x % 2 ? 255 : 0;
  const stamping::ImagenRgb r = reducir_imagen(imagen, 4);
  ASSERT_EQ(r.ancho, 4);
  ASSERT_EQ(r.alto, 1);
  // Each new pixel covers 2 x 2 old ones, two black and two white: 510 / 4 = 127.5, so rounding
  // either way passes.
  for (const uint8_t v : r.pixeles) EXPECT_NEAR(v, 128, 1);
}

TEST(ImagenReducida, CopyBecomesAJpegNoLargerThanTheLimit) {
  CarpetaTemporal carpeta;
  const std::string ruta = carpeta / "copia.jpg";
  stamping::prueba::escribir(
      ruta, stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(1000, 600)));
  const ImagenReducida r = reducir_copia(ruta, 300);
  EXPECT_EQ(r.ancho, 300);
  EXPECT_EQ(r.alto, 180);
  // Reads the size back from the coded bytes, which r.ancho and r.alto alone would not prove.
  const stamping::DecodificadorJpeg cabecera(r.jpeg);
  EXPECT_EQ(cabecera.ancho(), 300);
  EXPECT_EQ(cabecera.alto(), 180);
  // The report prints this exception's motivo() where the picture would have gone.
  EXPECT_THROW(reducir_copia(carpeta / "no-esta.jpg", 300), stamping::ErrorOverlay);
}

}  // namespace
}  // namespace informe
