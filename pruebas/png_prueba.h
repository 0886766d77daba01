// PNG files for tests, written with libpng itself.
#ifndef PRUEBAS_PNG_PRUEBA_H_
#define PRUEBAS_PNG_PRUEBA_H_

#include <png.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stamping::prueba {

// A PNG as libpng writes it: `filas` are the stored rows, packed as the
// colour type and depth say (16-bit samples big-endian).
struct Png {
  int ancho = 1, alto = 1;
  int tipo = PNG_COLOR_TYPE_RGB;
  int bits = 8;
  bool entrelazado = false;
  std::vector<png_color> paleta{};
  std::vector<png_byte> trns{};  // alpha of each palette entry
  const png_color_16* trns_color = nullptr;  // the transparent colour of RGB or grey
  std::vector<std::vector<uint8_t>> filas{};
};

// The file's bytes. libpng's default error road aborts without a jump
// buffer: a fixture that can't be written stops the test program, which is
// what it should do.
std::string escribir_png(const Png& p);

// A flat RGBA picture, straight (not premultiplied) as PNG stores it.
std::string png_liso(int ancho, int alto, std::array<uint8_t, 4> color);

}  // namespace stamping::prueba

#endif  // PRUEBAS_PNG_PRUEBA_H_
