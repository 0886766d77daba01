// Writes the benchmark's synthetic photo:
//   generar_foto OUT.jpg [W H [progresivo] [420 | 422 | 444]]
#include <cstdlib>
#include <iostream>
#include <string>

#include "pruebas/prueba_util.h"

// Encodes a generated test image as a JPEG and writes it to the path in the first argument, 5472 x
// 3648 when no size is given.
int main(int argc, char** argv) {
  // Width and height come as a pair, so a path with one number is refused.
  if (argc == 3 || argc > 6) {
    std::cerr << "uso: generar_foto SALIDA.jpg [ANCHO ALTO [progresivo] [420 | 422 | 444]]\n";
    return 2;
  }
  const int w = argc >= 4 ? std::atoi(argv[2]) : 5472;
  const int h = argc >= 4 ? std::atoi(argv[3]) : 3648;
  using namespace stamping::prueba;
  OpcionesJpeg opciones;
  // The words after the size may come in either order; 420 leaves the options as they start.
  for (int i = 4; i < argc; ++i) {
    const std::string palabra = argv[i];
    if (palabra == "progresivo") {
      opciones.progresivo = true;
    } else if (palabra == "422") {
      opciones.luma_h = 2;
      opciones.luma_v = 1;
    } else if (palabra == "444") {
      opciones.submuestreo_420 = false;
    } else if (palabra != "420") {
      std::cerr << "generar_foto: no sé qué es «" << palabra << "»\n";
      return 2;
    }
  }
  escribir(argv[1], codificar_jpeg(imagen_de_prueba(w, h), opciones));
}
