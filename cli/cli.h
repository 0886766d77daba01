// generador-overlay-cli: stamps every photo of a folder without a display,
// several at once, with the same steps as the window's run.
//
// ejecutar() is the whole program; main only calls it. It writes the help,
// the version and the closing line on stdout, everything else on stderr,
// and returns the exit status:
//   0    every listed photo was stamped, or there were none;
//   1    some photo failed, or the report or the map (--mapa) could not be
//        written;
//   2    usage error, or a set-up failure: the output folder can't be made,
//        the source folder can't be listed, the report can't be created;
//        or the run could not go on (no thread to be had, memory running
//        out: lote::ErrorEjecucion, its reason on stderr, no report
//        written; the copies already made stay);
//   130  stopped by Ctrl-C, 143 by SIGTERM (the photos in hand are
//        finished, those still waiting for memory are not begun, and the
//        closing line tells what was done). A second one ends the program
//        at once, leaving no temporary file.
//
// `al_tener_memoria` is a test seam, empty in the program: called on the
// worker that took photo `indice` once that photo is in hand
// (lote::Seguimiento::al_tener_memoria), with the run's stop flag, which
// the first interruption sets through lote::pedir_parada. A test holds
// photos there to interrupt the run at a known point.
#ifndef CLI_CLI_H_
#define CLI_CLI_H_

#include <atomic>
#include <cstddef>
#include <functional>

namespace cli {

int ejecutar(int argc, const char* const* argv,
             const std::function<void(std::size_t indice, const std::atomic<bool>& parar)>&
                 al_tener_memoria = {});

}  // namespace cli

#endif  // CLI_CLI_H_
