// Helpers for the front end's tests, on top of the stamping engine's own:
// photos are written on the fly, so no binary file lives in the repository.
#ifndef APP_PRUEBA_UTIL_H_
#define APP_PRUEBA_UTIL_H_

#include <string>
#include <vector>

#include "stamping/prueba_util.h"

namespace app::prueba {

using stamping::prueba::CarpetaTemporal;
using stamping::prueba::escribir;
using stamping::prueba::nombres_en;

// Writes a small valid RGB JPEG (64 x 64) to `ruta`.
void escribir_foto(const std::string& ruta);

// Makes, under `raiz`, a folder `primero` and inside it a chain of folders
// whose full path is longer than the system allows: a sub-folder that can't
// be listed, even by root. Returns the chain's path relative to `raiz`.
// POSIX only (prueba_util_posix.cc).
std::string cadena_ilegible(const std::string& raiz, const std::string& primero);

}  // namespace app::prueba

#endif  // APP_PRUEBA_UTIL_H_
