// The system's own bold face for "Arial", the caption's second choice after
// the fixed font file.
//
// On Linux fontconfig names it (Liberation Sans Bold, its metric clone, on
// Debian). On Windows there is no lookup: the fixed path is where Windows
// keeps Arial Bold, so when that file is missing the built-in face follows.
// One of fuente_sistema_posix.cc and fuente_sistema_windows.cc is built.
#ifndef LEYENDA_FUENTE_SISTEMA_H_
#define LEYENDA_FUENTE_SISTEMA_H_

#include <optional>
#include <string>

namespace stamping {

struct FuenteSistema {
  std::string ruta;  // a font file FreeType can open
  int indice = 0;    // the face inside that file
};

// Looks the face up anew on each call (it is slow: callers keep the result).
std::optional<FuenteSistema> buscar_arial_negrita();

}  // namespace stamping

#endif  // LEYENDA_FUENTE_SISTEMA_H_
