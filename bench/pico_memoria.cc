// Peak resident memory of a process that stamps one photo:
//   pico_memoria FOTO.jpg CARPETA_SALIDA
#include <sys/resource.h>

#include <iostream>

#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: pico_memoria FOTO.jpg CARPETA_SALIDA\n";
    return 2;
  }
  using namespace stamping;
  const std::string texto = componer_texto(obtener_metadatos_dji(argv[1]), "© Peltaron");
  generar_overlay(argv[1], "foto.jpg", texto, argv[2], *CatalogoFuentes::nuevo_del_sistema());
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  std::cout << "pico de memoria residente: " << uso.ru_maxrss / 1024.0 << " MiB\n";
}
