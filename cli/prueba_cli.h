// Helpers for the command's tests: the program run as a child process (the
// photos and folders come from lote/prueba_util.h).
#ifndef CLI_PRUEBA_CLI_H_
#define CLI_PRUEBA_CLI_H_

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace cli::prueba {

struct Salida {
  int estado = -1;  // exit status; 128 + signal if killed by one
  std::string out, err;
};

// The program as a child process (POSIX only, prueba_cli_posix.cc): runs
// generador-overlay-cli with `argumentos`, stdout and stderr each to a file
// (not a terminal), and waits for it.
Salida correr(const std::vector<std::string>& argumentos);

// The same in this very process (cli::ejecutar), so that a test may change
// what the batch layer does (lote::prueba::HilosLimitados); the process's
// stdout and stderr go to files meanwhile. POSIX only.
Salida correr_aqui(const std::vector<std::string>& argumentos);

// The same, started and left running: stdout and stderr go to the files
// `out` and `err`. esperar() reaps it.
pid_t lanzar(const std::vector<std::string>& argumentos, const std::string& out,
             const std::string& err);
int esperar(pid_t pid);

// The same, but the child is this very test forked (no exec), running
// cli::ejecutar with the seam `al_tener_memoria` (cli.h), which runs in the
// child, and ending with its status: a test's way to hold the run's photos
// in hand. Call it while this process has no other thread.
pid_t lanzar_aqui(
    const std::vector<std::string>& argumentos, const std::string& out, const std::string& err,
    const std::function<void(std::size_t indice, const std::atomic<bool>& parar)>&
        al_tener_memoria);

// Interrupts this very process as a Ctrl-C at its terminal would: SIGINT on
// POSIX systems, the console's CTRL_C_EVENT on Windows (through a console of
// its own if the one it has refuses). False if the system refused.
bool interrumpir_este_proceso();

}  // namespace cli::prueba

#endif  // CLI_PRUEBA_CLI_H_
