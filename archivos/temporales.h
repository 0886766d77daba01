// The temporary output files of this process that are in flight, noted so
// that a process ending abruptly (a second Ctrl-C) can remove them first.
//
// A temporary file is made, renamed and removed only while the registry is
// held (a RegistroTemporales alive), and noted before it is made: whoever
// holds the registry sees every temporary file that exists. Holding it is
// brief (an open, a rename or an unlink), never across the writing.
#ifndef ARCHIVOS_TEMPORALES_H_
#define ARCHIVOS_TEMPORALES_H_

#include <mutex>
#include <string>

namespace stamping {

// Holds the process's registry while alive. Not copyable or movable.
class RegistroTemporales {
 public:
  RegistroTemporales();
  RegistroTemporales(const RegistroTemporales&) = delete;
  RegistroTemporales& operator=(const RegistroTemporales&) = delete;

  // Notes `ruta` before the file is made there.
  void anotar(const std::string& ruta);
  // Forgets `ruta` once the file is renamed, removed or never made.
  void olvidar(const std::string& ruta) noexcept;

 private:
  std::unique_lock<std::mutex> cerrojo_;
};

// Removes every noted file and keeps the registry for good, so no thread
// makes, renames or removes a temporary file afterwards (they wait forever).
// Only for a process about to end at once (_exit) while photos are in
// flight. Runs in a normal thread, not in a signal handler.
void borrar_temporales_en_curso() noexcept;

}  // namespace stamping

#endif  // ARCHIVOS_TEMPORALES_H_
