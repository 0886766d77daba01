// File access shared by the reader and the stamper.
//
// Input: only regular files are read. A FIFO, socket or device named like a
// photo is refused at once instead of blocking the window, and a folder is
// refused as well. Errors are ErrorFoto: what() says which step failed (in
// Spanish, with the system's reason appended) and causa() classifies it.
//
// Output: SalidaAtomica writes to a fresh temporary file in the target folder
// (created exclusively, so a planted file or link is never followed) and
// renames it over the final name only in confirmar(), after the data is
// flushed to disk. Destroying it unconfirmed removes the temporary file, so a
// failure leaves an earlier file of the final name exactly as it was. Only a
// process killed mid-photo (SIGKILL, a crash, a power cut) leaves one
// behind; borrar_temporales_viejos() sweeps those up later.
#ifndef STAMPING_ARCHIVO_H_
#define STAMPING_ARCHIVO_H_

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "stamping/motivos.h"

namespace stamping {

// A whole file's bytes. Not zero-filled before reading: a 10 MB file is read
// in a few milliseconds.
class Contenido {
 public:
  Contenido() = default;
  Contenido(std::unique_ptr<char[]> datos, size_t tamano)
      : datos_(std::move(datos)), tamano_(tamano) {}
  std::string_view vista() const { return {datos_.get(), tamano_}; }
  operator std::string_view() const { return vista(); }

 private:
  std::unique_ptr<char[]> datos_;
  size_t tamano_ = 0;
};

Contenido leer_archivo_completo(const std::string& ruta);

// Opens a regular file for binary reading; the caller fcloses it.
FILE* abrir_para_leer(const std::string& ruta);

// Owns a FILE* and closes it (ignoring errors: nothing was written).
struct CerrarArchivo {
  void operator()(FILE* f) const { std::fclose(f); }
};
using ArchivoLeido = std::unique_ptr<FILE, CerrarArchivo>;

class SalidaAtomica {
 public:
  // Creates the temporary file in `carpeta`; the final name is
  // `carpeta`/`nombre`.
  SalidaAtomica(const std::string& carpeta, const std::string& nombre);
  ~SalidaAtomica();
  SalidaAtomica(const SalidaAtomica&) = delete;
  SalidaAtomica& operator=(const SalidaAtomica&) = delete;

  FILE* archivo() const { return archivo_; }
  const std::string& ruta_final() const { return ruta_final_; }

  // Flushes, syncs, closes and renames over the final name. Throws on any
  // failure, after which the destructor still cleans up.
  void confirmar();

 private:
  std::string ruta_temporal_;
  std::string ruta_final_;
  FILE* archivo_ = nullptr;
  bool confirmada_ = false;
};

// "<texto>: <strerror(errno_guardado)>"
std::string con_causa(std::string_view texto, int errno_guardado);

// The failure of a system call: what() is con_causa(texto, errno_guardado)
// and the cause is the errno's.
ErrorFoto error_de_sistema(std::string_view texto, int errno_guardado);

// True for names of SalidaAtomica's temporary files, exactly:
// ".overlay-" + 16 lower-case hex digits + "-" + 1 to 10 decimal digits +
// ".tmp". Anything else, however alike, is somebody else's file.
bool es_nombre_temporal(std::string_view nombre) noexcept;

// A temporary file untouched this long belongs to no live run: a photo is
// written in seconds, and the file's time moves with every write.
inline constexpr std::chrono::hours kEdadTemporalAbandonado{1};

// Removes from `carpeta` (not below it) the regular files named by
// es_nombre_temporal() whose last write is older than
// kEdadTemporalAbandonado. Younger ones may belong to another copy of the
// program at work and stay. Best effort: errors are ignored.
void borrar_temporales_viejos(const std::string& carpeta) noexcept;

}  // namespace stamping

#endif  // STAMPING_ARCHIVO_H_
