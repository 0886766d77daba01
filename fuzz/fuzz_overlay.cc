// The whole stamper on arbitrary bytes written as a photo file: it either
// writes a complete output or throws ErrorOverlay, and never leaves a
// temporary file behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano) {
  static const fs::path carpeta = [] {
    // tmpfs: the stamper syncs every output, which a disk would make slow.
    static char plantilla[] = "/dev/shm/fuzz-overlay-XXXXXX";
    if (mkdtemp(plantilla) == nullptr) std::abort();
    std::atexit([] { fs::remove_all(plantilla); });
    return fs::path(plantilla);
  }();
  const std::string entrada = carpeta / "entrada.jpg";
  FILE* f = std::fopen(entrada.c_str(), "wb");
  std::fwrite(datos, 1, tamano, f);
  std::fclose(f);

  const std::string texto = stamping::componer_texto(
      stamping::obtener_metadatos_dji(entrada), "© Peltaron");
  try {
    static const auto fuentes = stamping::CatalogoFuentes::nuevo_del_sistema();
    stamping::generar_overlay(entrada, "entrada.jpg", texto, carpeta, *fuentes);
  } catch (const stamping::ErrorOverlay&) {
  }
  for (const auto& e : fs::directory_iterator(carpeta)) {
    if (e.path().extension() == ".tmp") std::abort();
  }
  fs::remove(carpeta / "entrada_overlay.jpg");
  return 0;
}
