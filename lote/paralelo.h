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
#include <optional>
#include <string>
#include <vector>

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
  std::function<void(std::size_t indice, const Resultado&)> al_terminar_foto;
  // Called every `intervalo` from the calling thread while the run goes on.
  std::function<void()> latido;
  std::chrono::milliseconds intervalo{100};
  // Once true, no worker takes a new photo; those in hand are finished.
  const std::atomic<bool>* parar = nullptr;
};

// Stamps `lote` with up to `hilos` workers (at least 1, never more than
// there are photos) and returns once every worker is done. The result of
// each listed name, in the listing's order; empty for a name never taken
// because the run was stopped.
std::vector<std::optional<Resultado>> estampar_en_paralelo(const Lote& lote, unsigned hilos,
                                                                const Seguimiento& seguimiento);

}  // namespace lote

#endif  // LOTE_PARALELO_H_
