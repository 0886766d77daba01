// Where a run keeps its photos' reduced pictures (Resultado::jpeg_reducido)
// until its report is written: in memory up to a room (kMemoriaReducidas),
// then in one scratch file in the output folder, so that a run of thousands
// of photos neither holds them all nor decodes its copies again at the end.
//
// A picture the scratch file can't take (the folder refuses a new file, the
// disk is full) is dropped, never failing the photo: the report then
// reduces its copy itself.
#ifndef LOTE_REDUCIDAS_H_
#define LOTE_REDUCIDAS_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "archivos/archivo.h"
#include "lote/lote.h"

namespace lote {

class AlmacenReducidas {
 public:
  // For a run writing into `carpeta`, with `memoria` bytes of room.
  explicit AlmacenReducidas(std::string carpeta, std::size_t memoria = kMemoriaReducidas);

  // Keeps `r`'s reduced picture, if it has one: in memory while there is
  // room (its string's storage cut to its bytes), else moved to the scratch
  // file (made at the first such picture) and named by
  // r.reducida_en_disco. Safe from several threads.
  void guardar(Resultado& r);

 private:
  std::string carpeta_;
  std::size_t memoria_;
  std::mutex cerrojo_;  // guards what follows
  std::size_t usada_ = 0;
  std::shared_ptr<stamping::ArchivoTemporal> archivo_;
  bool sin_archivo_ = false;  // it could not be made: not tried again
};

// `r`'s reduced picture, from memory or from the scratch file; empty when
// it has none. Throws stamping::ErrorFoto when the file can't give it back.
std::string jpeg_reducido_de(const Resultado& r);

}  // namespace lote

#endif  // LOTE_REDUCIDAS_H_
