// Writes the benchmark's synthetic photo:
//   generar_foto OUT.jpg [W H [progresivo]]
#include <cstdlib>
#include <iostream>
#include <string>

#include "pruebas/prueba_util.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::cerr << "uso: generar_foto SALIDA.jpg [ANCHO ALTO [progresivo]]\n";
    return 2;
  }
  const int w = argc >= 4 ? std::atoi(argv[2]) : 5472;
  const int h = argc >= 4 ? std::atoi(argv[3]) : 3648;
  using namespace stamping::prueba;
  OpcionesJpeg opciones;
  opciones.progresivo = argc == 5 && std::string(argv[4]) == "progresivo";
  escribir(argv[1], codificar_jpeg(imagen_de_prueba(w, h), opciones));
}
