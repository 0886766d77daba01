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
// flushed to disk; on POSIX systems the folder is synced after the rename
// too, so that a photo reported done survives a power cut. Destroying it
// unconfirmed removes the temporary file, so a failure leaves an earlier
// file of the final name exactly as it was. Only a process killed mid-photo
// (SIGKILL, a crash, a power cut) leaves one behind;
// borrar_temporales_viejos() sweeps those up later. A link under the final
// name is replaced, its target never written.
//
// Folders: listing one folder (or walking a tree through CarpetaAbierta
// without following links) and making one with its parents, for the
// batch; errors come back as std::error_code of the generic (errno)
// category on every system.
//
// Paths are byte strings: on Linux whatever bytes the file system holds, on
// Windows UTF-8, turned into UTF-16 only at the system call (so no name is
// ever squeezed through the ANSI code page). On Windows every path is opened
// in its long form ("\\?\C:\..."), which lifts the 260-character limit and
// keeps a photo named "CON.jpg" from meaning the console; sources are shared
// for reading, writing and deletion so a photo open in a viewer is still
// read, and an output held open by another program fails with Causa::kEnUso.
// What differs between the systems lives in archivo_posix.cc and
// archivo_windows.cc.
#ifndef ARCHIVOS_ARCHIVO_H_
#define ARCHIVOS_ARCHIVO_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archivos/motivos.h"

namespace stamping {

// A file to read: a photo below the source folder a run listed, named by
// its path relative to that folder, or a file the caller names by a path
// of its own.
//
// A run reads its photos only as the first kind, so that nothing outside
// the source is read through a link, however the tree changes after the
// listing: the source folder is opened by its path (links on the way
// followed: it is the user's choice), each folder of the relative path
// from the one before without following a link
// (CarpetaAbierta::abrir_subcarpeta), and the file from the last one
// without following a link either (CarpetaAbierta::abrir_archivo). A
// photo, or one of its folders, swapped for a link or a junction since the
// listing fails with Causa::kEnlace, and nothing is read through it. At
// most two folders are held open at once, however deep the photo lies.
//
// A path of the caller's own (a test's, a benchmark's) is opened as it
// stands, links followed; the conversion from a path is implicit for them.
class ArchivoOrigen {
 public:
  // `relativa`: the listing's parts joined by the separator. An empty
  // part, "." or ".." (which no listing gives) is refused when opened.
  ArchivoOrigen(std::string carpeta, std::string relativa);
  // NOLINTNEXTLINE: implicit on purpose
  ArchivoOrigen(std::string ruta);
  // NOLINTNEXTLINE: implicit on purpose
  ArchivoOrigen(const char* ruta) : ArchivoOrigen(std::string(ruta)) {}

  // The whole path, for messages: `carpeta` joined with `relativa`.
  const std::string& ruta() const noexcept { return ruta_; }
  bool bajo_origen() const noexcept { return bajo_origen_; }
  const std::string& carpeta() const noexcept { return carpeta_; }
  const std::string& relativa() const noexcept { return relativa_; }

 private:
  std::string ruta_, carpeta_, relativa_;
  bool bajo_origen_ = false;
};

// Opens a regular file for binary reading, as ArchivoOrigen says; the
// caller fcloses it.
FILE* abrir_para_leer(const ArchivoOrigen& archivo);

// Reads up to `n` bytes of `f`, a file from abrir_para_leer(), into
// `destino`. Returns how many, 0 only at the end of the file. A read the
// system fails (a failing card, a stick pulled out, a dropped network share)
// is not the end of the file: it throws ErrorFoto with the system's reason,
// whose cause is causa_de_lectura()'s (on Windows, a range another program
// locked is Causa::kEnUso). Interrupted reads are retried.
size_t leer_de(FILE* f, void* destino, size_t n);

// Reads up to `n` bytes of `f` into `destino` and returns how many: fewer
// only at the end of the file. Errors as leer_de().
size_t leer_hasta(FILE* f, char* destino, size_t n);

// The size of `f`, a file from abrir_para_leer(), and when it was last
// written: the time since 1970-01-01 UTC, as finely as its disk keeps it (a
// nanosecond on ext4, 100 ns on NTFS, 2 s on FAT), so that the same instant
// on the same disk gives the same value. One question to the system. Throws
// ErrorFoto with the system's reason when the system won't say.
struct EstadoArchivo {
  std::uint64_t tamano = 0;
  std::chrono::nanoseconds escrito{0};
};
EstadoArchivo estado_de(FILE* f);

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

  // Flushes, syncs, closes and renames over the final name, then makes the
  // rename itself durable. Throws on any failure, after which the destructor
  // still cleans up; a failure to make the rename durable leaves the new
  // file in place, complete, but the photo is reported failed.
  void confirmar();

 private:
  std::string carpeta_;
  std::string ruta_temporal_;
  std::string ruta_final_;
  FILE* archivo_ = nullptr;
  bool confirmada_ = false;
};

// A scratch file in a folder, written and read back by this process and
// removed when it goes: bytes too many to keep in memory for the while a
// run lasts. It has a temporary file's name, so one a process that ended
// abruptly left behind is swept by a later run (borrar_temporales_viejos),
// and, like every temporary file, it is noted while it exists
// (archivos/temporales.h). Several threads may use it at once.
class ArchivoTemporal {
 public:
  // Creates it in `carpeta`. Throws ErrorFoto with the system's reason.
  explicit ArchivoTemporal(const std::string& carpeta);
  ~ArchivoTemporal();
  ArchivoTemporal(const ArchivoTemporal&) = delete;
  ArchivoTemporal& operator=(const ArchivoTemporal&) = delete;

  // Writes `bytes` after those written so far; returns where they start.
  // Throws ErrorFoto (a full disk...).
  std::uint64_t anadir(std::string_view bytes);

  // The `largo` bytes written from `desde`. Throws ErrorFoto when they
  // were not all written, or can't be read.
  std::string leer(std::uint64_t desde, std::size_t largo);

 private:
  std::mutex cerrojo_;
  std::string ruta_;
  FILE* archivo_ = nullptr;
  std::uint64_t fin_ = 0;
};

// "<texto>: <strerror(errno_guardado)>"
std::string con_causa(std::string_view texto, int errno_guardado);

// The failure of a system call: what() is con_causa(texto, errno_guardado)
// and the cause is the errno's.
ErrorFoto error_de_sistema(std::string_view texto, int errno_guardado);

// The platform's path separator ('/' on Linux, '\\' on Windows).
extern const char kSeparadorRuta;

// `carpeta` joined with `nombre` by the platform's separator; none is added
// when `carpeta` is empty or already ends in a separator.
std::string unir_ruta(const std::string& carpeta, const std::string& nombre);

// `ruta` cut at its last separator: the folder before it ("." when there is
// none; the root keeps its separator, "/" or "C:\\") and the name after it
// (empty when `ruta` ends in a separator). Bytes are kept as they are.
struct PartesRuta {
  std::string carpeta, nombre;
};
PartesRuta separar_ruta(const std::string& ruta);

// One entry of a folder listing. Its kind is the listing's, not the
// target's: a link is only `enlace`.
struct EntradaCarpeta {
  std::string nombre;
  bool archivo_normal = false;  // a regular file, not a link, folder or device
  bool carpeta = false;         // a folder itself, not a link or junction to one
  // A symbolic link or a junction (on Windows, a reparse point that stands
  // for another name; OneDrive's placeholders and other reparse points that
  // hold the file's own data are not links), whatever it leads to, if
  // anything.
  bool enlace = false;
  bool enlace_a_carpeta = false;  // an `enlace` that leads to a folder now
  std::chrono::seconds edad{0};  // since its last write (0 if unknown)
};

// A folder held open, so that what is listed and opened below it is what it
// holds, whatever its path comes to name meanwhile. Moves, never copies;
// closed when destroyed.
//
// A walk opens each sub-folder from its parent's CarpetaAbierta without
// following a link: a folder swapped for a link after it was listed is
// refused, not entered. On POSIX systems that is openat() with O_NOFOLLOW
// on the parent's descriptor. On Windows the sub-folder is opened by its
// path with FILE_FLAG_OPEN_REPARSE_POINT and refused when the handle itself
// is a reparse point; every folder is held without sharing deletion, and
// Windows renames or removes no folder with an open handle at or below it,
// so the parent's path names the folder that was listed.
//
// Errors are std::error_code of the generic category.
class CarpetaAbierta {
 public:
  CarpetaAbierta() = default;  // closed
  CarpetaAbierta(CarpetaAbierta&& otra) noexcept;
  CarpetaAbierta& operator=(CarpetaAbierta&& otra) noexcept;
  ~CarpetaAbierta();

  // Opens the folder `ruta`, following links on the way (it is the caller's
  // own choice). A file there gives std::errc::not_a_directory. On failure
  // `ec` is set and the result is closed.
  static CarpetaAbierta abrir(const std::string& ruta, std::error_code& ec);

  // Opens the folder `nombre` of this one, which must be open. A link or
  // junction under that name is not followed:
  // std::errc::too_many_symbolic_link_levels. On POSIX systems a folder
  // whose path would be as long as the system's limit gives
  // std::errc::filename_too_long, since no photo in it could be named, nor
  // its copy written, by its path.
  CarpetaAbierta abrir_subcarpeta(const std::string& nombre, std::error_code& ec) const;

  // Opens the regular file `nombre` of this folder, which must be open, for
  // binary reading as abrir_para_leer() does, but never through a link: a
  // link or junction under that name throws ErrorFoto with Causa::kEnlace,
  // having opened nothing it leads to. On POSIX systems that is openat()
  // with O_NOFOLLOW on this folder's descriptor. On Windows the file is
  // opened by its path with FILE_FLAG_OPEN_REPARSE_POINT and refused when
  // the handle is a link or junction; this folder's handle keeps the path
  // naming the folders it was reached through.
  FILE* abrir_archivo(const std::string& nombre) const;

  // The entries, one level deep, in the order the system lists them,
  // without "." and "..". Each call lists the folder again. On failure `ec`
  // is set and the entries read so far are returned.
  std::vector<EntradaCarpeta> listar(std::error_code& ec);

  bool abierta() const noexcept { return manejador_ != nullptr; }
  const std::string& ruta() const noexcept { return ruta_; }
  void cerrar() noexcept;

 private:
  // Takes `manejador`, with the path it was opened by; closed when null.
  CarpetaAbierta(void* manejador, std::string ruta) noexcept;

  void* manejador_ = nullptr;  // a DIR* on POSIX systems, a HANDLE on Windows
  std::string ruta_;
};

// The entries of `carpeta`, one level deep, in the order the system lists
// them, without "." and "..": CarpetaAbierta::abrir() and listar(). On
// failure `ec` is set and the entries read so far are returned.
std::vector<EntradaCarpeta> listar_carpeta(const std::string& carpeta, std::error_code& ec);

// Makes the folder `ruta` with any missing parents. A folder already there
// is fine; anything else under a needed name is an error.
std::error_code crear_carpetas(const std::string& ruta);

// True when `a` and `b` name the same existing folder, however spelt (a link,
// "..", another letter case on a disk that ignores it). False when either
// can't be reached.
bool es_misma_carpeta(const std::string& a, const std::string& b) noexcept;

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

#endif  // ARCHIVOS_ARCHIVO_H_
