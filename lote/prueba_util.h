// Helpers for the batch's and the front ends' tests, on top of the engine's:
// photos are written on the fly, so no binary file lives in the repository.
#ifndef LOTE_PRUEBA_UTIL_H_
#define LOTE_PRUEBA_UTIL_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lote/paralelo.h"
#include "pruebas/prueba_util.h"

namespace lote::prueba {

using stamping::prueba::CarpetaTemporal;
using stamping::prueba::escribir;
using stamping::prueba::fuentes_de_prueba;
using stamping::prueba::nombres_en;

// Writes a small valid RGB JPEG (64 x 64) to `ruta`.
void escribir_foto(const std::string& ruta);

// A `ancho` x `alto` JPEG whose XMP gives latitude `lat`, longitude `lon`
// and fixed altitudes, so that each photo gets its own caption, and the
// attributes `mas` (`xmp:CreateDate="..."`, say) after them.
std::string foto_con_xmp(int ancho, int alto, const std::string& lat, const std::string& lon,
                         const std::string& mas = "");

// Writes a large plain grey JPEG to `ruta` row by row (no frame held in
// memory): a photo that takes the stamper a long while.
void escribir_foto_grande(const std::string& ruta, int ancho, int alto);

// Every file of `carpeta` (one level) by name, with its bytes.
std::map<std::string, std::string> contenido(const std::string& carpeta);

// Names in `carpeta` that are the stamper's temporary files.
std::vector<std::string> temporales_en(const std::string& carpeta);

// While it lives, the threads started through lote::arrancar_hilo are
// limited to the first `cuantos`: every later one is refused as the system
// refuses a thread it has no room for (std::system_error, EAGAIN). For one
// test at a time, set up while no run goes on.
class HilosLimitados {
 public:
  explicit HilosLimitados(int cuantos);
  ~HilosLimitados();
  HilosLimitados(const HilosLimitados&) = delete;
  HilosLimitados& operator=(const HilosLimitados&) = delete;

 private:
  ArrancadorHilos anterior_;
};

// Holds photos of a run in hand until a flag is set, so that a test stops
// or follows a run at a known point whatever the machine's speed: a photo
// held is past its wait for memory, so a stop lets it finish, and its worker
// takes no other photo meanwhile. en_mano() does the work of a run's
// Seguimiento::al_tener_memoria (or AppDron's). Thread-safe.
// Returns once `bandera` is set, by whatever thread: a test seam holds a
// photo in hand until its run is stopped (pedir_parada). It looks at the
// flag every millisecond rather than sleeping in std::atomic::wait, whose
// notify MinGW's libstdc++ (GCC 12, which has no futex to wait on) can
// lose: the photo then stayed in hand for good.
void esperar_bandera(const std::atomic<bool>& bandera);

class RetenerEnMano {
 public:
  // Holds the photos for which `retener(indice)` is true; all of them when
  // it is empty.
  explicit RetenerEnMano(std::function<bool(std::size_t indice)> retener = {});

  // On the worker of photo `indice`: when it is one to hold, counts it and
  // waits until `hasta` is set (esperar_bandera): the run's stop flag,
  // which pedir_parada() sets, or one of the test's own.
  void en_mano(std::size_t indice, const std::atomic<bool>& hasta);
  // Waits until `n` photos have been held (let go or not); false if two
  // minutes pass first, which only a run that never gets there takes.
  bool esperar(std::size_t n);

 private:
  const std::function<bool(std::size_t)> retener_;
  std::mutex cerrojo_;
  std::condition_variable aviso_;
  std::size_t retenidas_ = 0;  // guarded by cerrojo_
};

// What a run's map links each photo to: the src of the first <img> in the
// HTML `descripcion` (as a reader gives it, unescaped once), its %XX
// decoded, so that it can be looked for beside the map.
std::string enlace_de_imagen(const std::string& descripcion);

// What a command prints on stdout, and whether it ran and ended well
// (status 0). POSIX only (prueba_util_posix.cc).
struct Lectura {
  bool bien = false;
  std::string texto;
};
Lectura leer_orden(const std::string& orden);

// Makes, under `raiz`, a folder `primero` and inside it a chain of folders
// whose full path is longer than the system allows: a sub-folder that can't
// be listed, even by root. Returns the chain's path relative to `raiz`.
// POSIX only (prueba_util_posix.cc).
std::string cadena_ilegible(const std::string& raiz, const std::string& primero);

}  // namespace lote::prueba

#endif  // LOTE_PRUEBA_UTIL_H_
