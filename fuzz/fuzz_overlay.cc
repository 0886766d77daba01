// The whole stamper on arbitrary bytes written as a photo file: it either
// writes a complete output or throws ErrorOverlay, and never leaves a
// temporary file behind. The last byte's low bits choose the copy's
// options: half the inputs ask for the source's metadata to be carried,
// half (crossing them) for its coded data to be kept above the band.
// Whatever the source holds, the copy's segments must chain properly up to
// its scan, and the copy must decode.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "estampado/jpeg_io.h"
#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"

namespace fs = std::filesystem;

namespace {

// Aborts unless the copy at `ruta` is a JPEG whose segments chain from its
// start marker to its first scan, each length within the file, and which
// the stamper's own decoder reads to its end.
void comprobar_copia(const fs::path& ruta) {
  std::string bytes(fs::file_size(ruta), '\0');
  FILE* f = std::fopen(ruta.c_str(), "rb");
  if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
  if (bytes.size() < 4 || bytes.compare(0, 2, "\xFF\xD8") != 0) std::abort();
  std::size_t p = 2;
  for (;;) {
    if (p + 4 > bytes.size() || static_cast<uint8_t>(bytes[p]) != 0xFF) std::abort();
    const auto marcador = static_cast<uint8_t>(bytes[p + 1]);
    const std::size_t largo = static_cast<uint8_t>(bytes[p + 2]) << 8 | static_cast<uint8_t>(bytes[p + 3]);
    if (largo < 2 || p + 2 + largo > bytes.size()) std::abort();
    if (marcador == 0xDA) break;
    p += 2 + largo;
  }
  stamping::DecodificadorJpeg d(bytes);
  std::vector<uint8_t> fila(static_cast<std::size_t>(d.ancho()) * 3);
  uint8_t* filas[1] = {fila.data()};
  while (d.fila_actual() < d.alto()) d.leer(filas, 1);
  d.terminar();
}

}  // namespace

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
    stamping::OpcionesCopia copia;
    copia.conservar_metadatos = tamano > 0 && (datos[tamano - 1] & 1) != 0;
    copia.calidad_original = tamano > 0 && (datos[tamano - 1] & 2) != 0;
    stamping::generar_overlay_como(entrada, texto, carpeta, "entrada_overlay.jpg", *fuentes, {},
                                   copia);
  } catch (const stamping::ErrorOverlay&) {
  }
  if (fs::exists(carpeta / "entrada_overlay.jpg")) comprobar_copia(carpeta / "entrada_overlay.jpg");
  for (const auto& e : fs::directory_iterator(carpeta)) {
    if (e.path().extension() == ".tmp") std::abort();
  }
  fs::remove(carpeta / "entrada_overlay.jpg");
  return 0;
}
