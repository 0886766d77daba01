#include "lote/reducidas.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace lote {

AlmacenReducidas::AlmacenReducidas(std::string carpeta, std::size_t memoria)
    : carpeta_(std::move(carpeta)), memoria_(memoria) {}

void AlmacenReducidas::guardar(Resultado& r) {
  if (r.jpeg_reducido.empty()) return;
  // Coded into a string that grew by doubling: held for the rest of the
  // run, it keeps only its bytes.
  r.jpeg_reducido.shrink_to_fit();
  std::shared_ptr<stamping::ArchivoTemporal> archivo;
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    const std::size_t bytes = r.jpeg_reducido.capacity();
    if (bytes <= memoria_ - std::min(usada_, memoria_)) {
      usada_ += bytes;
      return;
    }
    if (!archivo_ && !sin_archivo_) {
      try {
        archivo_ = std::make_shared<stamping::ArchivoTemporal>(carpeta_);
      } catch (const std::exception&) {
        sin_archivo_ = true;
      }
    }
    archivo = archivo_;
  }
  // Written outside the lock: the file keeps its own, and the other
  // workers need not wait for the disk.
  if (archivo) {
    try {
      r.reducida_en_disco =
          ReducidaEnDisco{archivo, archivo->anadir(r.jpeg_reducido), r.jpeg_reducido.size()};
    } catch (const std::exception&) {
      // Left to the report, which reduces the copy.
    }
  }
  // Its memory goes now: assigning an empty string would keep the buffer.
  std::string().swap(r.jpeg_reducido);
}

std::string jpeg_reducido_de(const Resultado& r) {
  if (!r.reducida_en_disco) return r.jpeg_reducido;
  const ReducidaEnDisco& d = *r.reducida_en_disco;
  return d.archivo->leer(d.desde, d.largo);
}

}  // namespace lote
