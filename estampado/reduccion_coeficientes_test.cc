#include "estampado/reduccion_coeficientes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

// A photo-like picture whose colour changes across as well as down, so
// that chroma put in the wrong place shows.
prueba::Imagen en_colores(int ancho, int alto) {
  prueba::Imagen im = prueba::imagen_de_prueba(ancho, alto);
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      uint8_t* px = im.pixeles.data() + (static_cast<std::size_t>(y) * ancho + x) * 3;
      px[0] = static_cast<uint8_t>(px[0] / 2 + 60 + 60 * std::sin(x * 0.07));
      if ((x / 23 + y / 17) % 3 == 0) px[2] = static_cast<uint8_t>(255 - px[2]);
    }
  }
  return im;
}

struct Diferencias {
  double media_luz = 0, media_color = 0;
  int mayor_luz = 0, mayor_color = 0;
};

// How far `a` is from `b` (both as large): in luma pixel by pixel, in
// chroma over 2 x 2 pixels' averages.
Diferencias diferencias(const ImagenRgb& a, const ImagenRgb& b) {
  const auto ycc = [](const ImagenRgb& im, int x, int y) {
    const uint8_t* p = im.pixeles.data() + (static_cast<std::size_t>(y) * im.ancho + x) * 3;
    return std::array<double, 3>{0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2],
                                 -0.168736 * p[0] - 0.331264 * p[1] + 0.5 * p[2],
                                 0.5 * p[0] - 0.418688 * p[1] - 0.081312 * p[2]};
  };
  Diferencias d;
  double luz = 0, color = 0;
  int n_color = 0;
  for (int y = 0; y < a.alto; ++y) {
    for (int x = 0; x < a.ancho; ++x) {
      const double dl = std::abs(ycc(a, x, y)[0] - ycc(b, x, y)[0]);
      luz += dl;
      d.mayor_luz = std::max(d.mayor_luz, static_cast<int>(std::lround(dl)));
      if (x % 2 || y % 2 || x + 1 == a.ancho || y + 1 == a.alto) continue;
      for (int c = 1; c < 3; ++c) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += ycc(a, x + k % 2, y + k / 2)[c] - ycc(b, x + k % 2, y + k / 2)[c];
        color += std::abs(s / 4);
        d.mayor_color = std::max(d.mayor_color, static_cast<int>(std::lround(std::abs(s / 4))));
        ++n_color;
      }
    }
  }
  d.media_luz = luz / (static_cast<double>(a.ancho) * a.alto);
  d.media_color = n_color ? color / n_color : 0;
  return d;
}

// The picture from the coefficients against the full decode reduced the
// same way, for each sampling, a progressive photo, greyscale, sizes that
// are no whole blocks, and every scale (1, 2, 4 and 8 pixels a block):
// alike but for rounding, and for subsampled chroma, which stays at its
// own resolution (so chroma is compared over 2 x 2 pixels). A scale, a
// sampling or a colour put in the wrong place moves a mean by tens of
// levels. The sizes are
// such that both reduce by whole ratios, where the reducer is an exact
// area average for both (it first sums whole blocks of pixels, so at
// other ratios the two would differ by its own approximation).
TEST(ReduccionCoeficientesTest, ComoLaDecodificacionReducida) {
  const struct {
    const char* que;
    int ancho, alto, lado;
    bool progresiva, s420;
    int luma_h, luma_v;  // 0: as s420 says
    int canales;
  } casos[] = {
      {"4:2:0, 2 por bloque", 640, 480, 160, false, true, 0, 0, 3},
      {"4:2:0, 4 por bloque y luego reducida", 640, 480, 300, false, true, 0, 0, 3},
      {"4:4:4 progresiva, 4 por bloque", 336, 208, 168, true, false, 0, 0, 3},
      {"4:2:2, 1 por bloque", 512, 304, 64, false, true, 2, 1, 3},
      {"4:2:0 sin bloques enteros", 330, 202, 165, false, true, 0, 0, 3},
      {"gris, entera", 250, 170, 1000, false, true, 0, 0, 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    prueba::OpcionesJpeg opciones;
    opciones.progresivo = c.progresiva;
    opciones.submuestreo_420 = c.s420;
    opciones.luma_h = c.luma_h;
    opciones.luma_v = c.luma_v;
    const std::string jpeg = prueba::codificar_jpeg(
        c.canales == 1 ? prueba::imagen_de_prueba(c.ancho, c.alto, 1) : en_colores(c.ancho, c.alto),
        opciones);
    const prueba::Imagen entera = prueba::decodificar_jpeg(jpeg);
    ReductorFilas reductor(entera.ancho, entera.alto, c.lado);
    for (int y = 0; y < entera.alto; ++y) {
      const uint8_t* fila = entera.pixeles.data() + static_cast<std::size_t>(y) * entera.ancho * 3;
      reductor.anadir(&fila, 1);
    }
    const ImagenRgb esperada = reductor.terminar();

    DecodificadorJpeg d(jpeg);
    d.leer_coeficientes();
    const ImagenRgb hecha = reducir_coeficientes(d, c.lado);
    ASSERT_EQ(hecha.ancho, esperada.ancho);
    ASSERT_EQ(hecha.alto, esperada.alto);
    ASSERT_EQ(hecha.pixeles.size(), esperada.pixeles.size());
    const Diferencias dif = diferencias(hecha, esperada);
    EXPECT_LT(dif.media_luz, 0.5);
    EXPECT_LE(dif.mayor_luz, 6);
    EXPECT_LT(dif.media_color, 1.5);
  }
}

// Without coefficients read there is nothing to reduce: an error, not a
// black picture.
TEST(ReduccionCoeficientesTest, SinCoeficientesLeidosFalla) {
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 48));
  DecodificadorJpeg d(jpeg);
  EXPECT_THROW(reducir_coeficientes(d, 32), ErrorJpeg);
}

}  // namespace
}  // namespace stamping
