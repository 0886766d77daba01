// Writes the benchmark's logo: a rounded badge with a soft edge and
// translucent inside, so that blending does real work on every pixel.
//   generar_logo OUT.png [W H]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "pruebas/png_prueba.h"
#include "pruebas/prueba_util.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::cerr << "uso: generar_logo SALIDA.png [ANCHO ALTO]\n";
    return 2;
  }
  using namespace stamping::prueba;
  Png p;
  p.ancho = argc == 4 ? std::atoi(argv[2]) : 240;
  p.alto = argc == 4 ? std::atoi(argv[3]) : 120;
  p.tipo = PNG_COLOR_TYPE_RGB_ALPHA;
  const double radio = p.alto / 3.0;
  for (int y = 0; y < p.alto; ++y) {
    auto& fila = p.filas.emplace_back(static_cast<size_t>(p.ancho) * 4);
    for (int x = 0; x < p.ancho; ++x) {
      // Distance outside the rounded rectangle inset by `radio`.
      const double dx = std::max({radio - x, x - (p.ancho - 1 - radio), 0.0});
      const double dy = std::max({radio - y, y - (p.alto - 1 - radio), 0.0});
      const double fuera = std::hypot(dx, dy) - radio;
      const double alfa = std::clamp(0.5 - fuera, 0.0, 1.0) * (x % 40 < 20 ? 1.0 : 0.7);
      uint8_t* px = &fila[static_cast<size_t>(x) * 4];
      px[0] = 240;
      px[1] = static_cast<uint8_t>(96 + y * 100 / p.alto);
      px[2] = static_cast<uint8_t>(x * 255 / p.ancho);
      px[3] = static_cast<uint8_t>(std::lround(alfa * 255));
    }
  }
  escribir(argv[1], escribir_png(p));
}
