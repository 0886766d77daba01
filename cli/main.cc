#include <clocale>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // The system's reasons (strerror) in the user's language, as in the window.
  std::setlocale(LC_ALL, "");
  return cli::ejecutar(argc, argv);
}
