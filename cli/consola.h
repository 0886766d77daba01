// What a run writes on the standard error stream while it goes on.
//
// On a terminal (and unless silent) one progress line is kept at the bottom
// and redrawn in place: a bar, done/total, failures, photos per second and
// the time left. Anywhere else (a pipe, a log file) nothing is ever
// redrawn: the stream gets only whole lines. A failure is written at once
// as "nombre: motivo" on a line of its own, silent or not. Notices are
// written only when not silent.
//
// Thread-safe: every member may be called from any thread.
#ifndef CLI_CONSOLA_H_
#define CLI_CONSOLA_H_

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace cli {

// The progress line for `hechas` of `total` photos (`fallidas` of them
// failed) after `segundos` of work; no line break, no carriage return. The
// pace and the time left count only the photos worked on: `pasadas` of
// `hechas` had their copy made already and took no time.
std::string linea_progreso(std::size_t hechas, std::size_t fallidas, std::size_t total,
                           double segundos, std::size_t pasadas = 0);

class Consola {
 public:
  // Writes to `salida`; `terminal` says whether it is one.
  Consola(std::FILE* salida, bool terminal, bool silencioso);
  Consola(const Consola&) = delete;
  Consola& operator=(const Consola&) = delete;

  // Starts the clock and the progress line for a run of `total` photos.
  void empezar(std::size_t total);
  // One photo done; a failure is written at once with its reason.
  // `ya_hecha`: its copy was made already (--omitir-hechas).
  void foto_terminada(const std::string& nombre, bool hecha, const std::string& motivo,
                      bool ya_hecha = false);
  // Redraws the progress line if at least a tenth of a second has passed.
  void latido();
  // Leaves the progress line as it ends, on a line of its own.
  void terminar();
  // A notice on a line of its own (nothing when silent).
  void aviso(const std::string& texto);

 private:
  bool con_barra() const { return terminal_ && !silencioso_ && total_ > 0; }
  void borrar_barra();      // needs cerrojo_
  void dibujar_barra();     // needs cerrojo_

  std::mutex cerrojo_;
  std::FILE* salida_;
  const bool terminal_;
  const bool silencioso_;
  std::size_t total_ = 0, hechas_ = 0, fallidas_ = 0, pasadas_ = 0;
  std::chrono::steady_clock::time_point inicio_, ultimo_dibujo_;
  std::size_t ancho_dibujado_ = 0;  // characters of the line on screen, 0 if none
};

}  // namespace cli

#endif  // CLI_CONSOLA_H_
