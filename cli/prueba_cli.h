// Helpers for the command's tests: photos with flight metadata made on the
// fly, the program run as a child process, and a folder's files compared.
#ifndef CLI_PRUEBA_CLI_H_
#define CLI_PRUEBA_CLI_H_

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace cli::prueba {

// A `ancho` x `alto` JPEG whose XMP gives latitude `lat`, longitude `lon`
// and fixed altitudes, so that each photo gets its own caption.
std::string foto_con_xmp(int ancho, int alto, const std::string& lat, const std::string& lon);

// Writes a large plain grey JPEG to `ruta` row by row (no frame held in
// memory): a photo that takes the stamper a long while.
void escribir_foto_grande(const std::string& ruta, int ancho, int alto);

struct Salida {
  int estado = -1;  // exit status; 128 + signal if killed by one
  std::string out, err;
};

// The program as a child process (POSIX only, prueba_cli_posix.cc): runs
// generador-overlay-cli with `argumentos`, stdout and stderr each to a file
// (not a terminal), and waits for it.
Salida correr(const std::vector<std::string>& argumentos);

// The same, started and left running: stdout and stderr go to the files
// `out` and `err`. esperar() reaps it.
pid_t lanzar(const std::vector<std::string>& argumentos, const std::string& out,
             const std::string& err);
int esperar(pid_t pid);

// Every file of `carpeta` (one level) by name, with its bytes.
std::map<std::string, std::string> contenido(const std::string& carpeta);

// Names in `carpeta` that are the stamper's temporary files.
std::vector<std::string> temporales_en(const std::string& carpeta);

}  // namespace cli::prueba

#endif  // CLI_PRUEBA_CLI_H_
