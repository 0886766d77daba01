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

}  // namespace app::prueba

#endif  // APP_PRUEBA_UTIL_H_
