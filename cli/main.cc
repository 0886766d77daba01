#include <clocale>

#include "cli/cli.h"
#include "cli/plataforma.h"
#include "estampado/memoria_sistema.h"

int main(int argc, char** argv) {
  // Before any thread: the photos' memory is reused from one to the next.
  stamping::conservar_memoria_liberada();
  cli::preparar_consola();
  // The system's reasons (strerror) in the user's language, as in the window.
  std::setlocale(LC_ALL, "");
  return cli::ejecutar(argc, argv);
}
