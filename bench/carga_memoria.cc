// Memory over a long batch: stamps the same small photo N times (as N
// different names, as a flight's folder would be) and prints the resident
// size after photo 100 and after the last one. Flat memory means the two
// differ by little.
//   carga_memoria [N=1000] [FOTO.jpg]
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"
#include "pruebas/prueba_util.h"

namespace {

double residente_mib() {
  std::ifstream statm("/proc/self/statm");
  long total = 0, residente = 0;
  statm >> total >> residente;
  return residente * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stamping;
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
  prueba::CarpetaTemporal origen, salida;
  std::string foto = origen / "foto.jpg";
  if (argc > 2) {
    foto = argv[2];
  } else {
    prueba::escribir(foto, prueba::codificar_jpeg(prueba::imagen_de_prueba(640, 512)));
  }
  const auto fuentes = CatalogoFuentes::nuevo_del_sistema();
  for (int i = 1; i <= n; ++i) {
    const std::string nombre = "DJI_" + std::to_string(i) + ".jpg";
    const std::string texto = componer_texto(obtener_metadatos_dji(foto), "© Peltaron");
    generar_overlay(foto, nombre, texto, salida.ruta(), *fuentes);
    if (i == 1 || i == 100 || i == n) {
      std::cout << "tras la foto " << i << ": " << residente_mib() << " MiB residentes\n";
    }
  }
}
