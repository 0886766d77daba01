// A batch stamped by several threads at once, each photo taken by whichever
// worker is free: the run of the window and of the command line alike.
//
// Each worker keeps a font catalogue of its own, so nothing that is not
// thread-safe is shared, and a photo's output is byte for byte the same
// whatever the number of workers. What the run holds grows with the number
// of workers (one photo in hand each), plus one small result per listed
// name.
#ifndef LOTE_PARALELO_H_
#define LOTE_PARALELO_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "estampado/presupuesto_memoria.h"
#include "informe/informe_pdf.h"
#include "lote/lote.h"

namespace lote {

// A run ready to start: where its photos come from and go, and each one's
// output name.
struct Lote {
  std::string carpeta_origen;
  std::vector<std::string> archivos;  // names listed in carpeta_origen
  std::string carpeta_salida;
  std::vector<std::string> salidas;   // each one's output file name (nombres_de_salida)
  std::vector<ErrorCarpeta> carpetas_fallidas;  // sub-folders the listing skipped
  std::vector<std::string> enlaces_omitidos;    // links it left out (listar_jpeg*)
  std::string copyright;
  stamping::OpcionesLeyenda leyenda;  // what each caption says; today's by default
  stamping::OpcionesCopia copia;      // what each copy carries; nothing by default
  // A photo whose copy, under the name this run gives it, is already the
  // one it would write (copia_ya_hecha with huella_copia of `leyenda` and
  // `copia`: complete, with this run's fingerprint, made from this very
  // photo) is not stamped again: its result is done and ya_hecha, with the
  // values its fingerprint records.
  bool omitir_hechas = false;
  // The run's map, "mapa.kml" in carpeta_salida, written as it ends
  // (guardar_mapa in lote/mapa.h).
  bool mapa = false;
  // The run's PDF report, "informe.pdf" in carpeta_salida, written as it
  // ends with these settings (guardar_informe_pdf in lote/informe_pdf.h);
  // none when empty.
  std::optional<informe::OpcionesInforme> informe_pdf = std::nullopt;
};

// The set-up of a run, the same in the window and the command line: makes
// the output folder "<destino>/overlay", lists the photos of `origen` (at
// any depth when `subcarpetas`) and gives each its output name. Throws
// ErrorCarpeta, whose paso() says which step failed.
Lote preparar_lote(const std::string& origen, const std::string& destino, bool subcarpetas);

// The number of cores, at least 1: how many photos a run stamps at once
// unless told otherwise.
unsigned nucleos();

struct Seguimiento {
  // Called as a worker takes photo `indice`, from that worker; calls never
  // overlap with each other or with al_terminar_foto.
  std::function<void(std::size_t indice)> al_empezar_foto;
  // Called as each photo is done (stamped or failed), from the worker that
  // did it; calls never overlap. `indice` is the photo's place in archivos.
  // The result comes without its reduced picture, which only the run's
  // report reads: a front end that keeps the results keeps no pictures.
  std::function<void(std::size_t indice, const Resultado&)> al_terminar_foto;
  // A test seam, empty otherwise: called from the worker that took photo
  // `indice` once the photo holds its memory (EsperaMemoria::al_reservar),
  // so is in hand: a stop from then on lets it finish. Calls may overlap. A
  // test holds photos there until it has stopped the run, which then ends
  // at a known point whatever the machine's speed.
  std::function<void(std::size_t indice)> al_tener_memoria;
  // Called every `intervalo` from the calling thread while the run goes on.
  std::function<void()> latido;
  std::chrono::milliseconds intervalo{100};
  // Once true, no worker takes a new photo; those in hand are finished,
  // except those still waiting for their memory, which are not begun (no
  // al_terminar_foto, an empty result) once the waits are woken: set it
  // with pedir_parada(), which wakes them.
  const std::atomic<bool>* parar = nullptr;
  // The allowance the photos take their memory from: the process's, or
  // another one (a test's own small one).
  stamping::PresupuestoMemoria* presupuesto = &stamping::PresupuestoMemoria::del_proceso();
};

// A run that could not go on: no thread could be started for it, memory ran
// out, or a report of the caller's failed. what() is Spanish, for the user:
// "La ejecución se detuvo: <motivo>."
class ErrorEjecucion : public std::runtime_error {
 public:
  explicit ErrorEjecucion(const std::string& motivo);

  // `fallo` as a run's error: itself when it is one already, a lack of
  // memory or any other exception worded in Spanish.
  static ErrorEjecucion de(std::exception_ptr fallo);
};

// Starts a thread running `cuerpo`, through the starter in place (see
// poner_arrancador_de_hilos). Throws ErrorEjecucion when the system refuses
// the thread, and std::bad_alloc.
std::thread arrancar_hilo(std::function<void()> cuerpo);

// How threads are started: std::thread's own unless a test puts in one that
// fails, to see a run end cleanly when the system gives no more threads.
// Returns the one it replaces. Set it only while no run goes on.
using ArrancadorHilos = std::thread (*)(std::function<void()> cuerpo);
ArrancadorHilos poner_arrancador_de_hilos(ArrancadorHilos arrancador);

// Stops the runs that watch `parar` (Seguimiento::parar): sets it, and
// wakes their photos waiting for memory in `presupuesto`, which give up at
// once rather than being stamped one after another. From any thread but a
// signal handler (it locks); the heartbeat of a run also wakes the photos,
// as a safety net for a flag set by other means.
void pedir_parada(std::atomic<bool>& parar,
                  stamping::PresupuestoMemoria& presupuesto =
                      stamping::PresupuestoMemoria::del_proceso());


// Stamps `lote` with up to `hilos` workers (at least 1, never more than
// there are photos) and returns once every worker is done. The result of
// each listed name, in the listing's order; empty for a name not begun
// because the run was stopped: never taken, or given up while waiting for
// memory. When the system gives fewer threads than asked, the run goes on
// with those. Each worker keeps the block its photos to be turned upright
// work in from one photo to the next (stamping::BloqueGuardado), counted
// in the allowance; each is given back once its worker takes no more.
//
// Throws ErrorEjecucion, and only that, when the run can't go on: no
// thread at all, memory running out, or a callback of `seguimiento`
// throwing (the error says why). Nothing then leaves a worker thread: the
// first failure stops every worker as a stop request would (no photo is
// taken after it, those in hand are finished), and the error is thrown
// once all of them are joined. The copies already made stay.
std::vector<std::optional<Resultado>> estampar_en_paralelo(const Lote& lote, unsigned hilos,
                                                                const Seguimiento& seguimiento);

}  // namespace lote

#endif  // LOTE_PARALELO_H_
