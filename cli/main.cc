#include <clocale>

#include "cli/cli.h"
#include "cli/plataforma.h"

int main(int argc, char** argv) {
  cli::preparar_consola();
  // The system's reasons (strerror) in the user's language, as in the window.
  std::setlocale(LC_ALL, "");
  return cli::ejecutar(argc, argv);
}
