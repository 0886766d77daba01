// A photo's picture for the report: its stamped copy reduced to the size it
// is printed at, coded as JPEG so that the document carries it as it is.
//
// The one place the report's pictures are made: made here from the copy on
// disk, after the run, whatever made the copy.
#ifndef INFORME_IMAGEN_REDUCIDA_H_
#define INFORME_IMAGEN_REDUCIDA_H_

#include <string>

#include "archivos/archivo.h"
#include "estampado/overlay.h"

namespace informe {

// The JPEG quality of a reduced picture: no visible loss on paper.
inline constexpr int kCalidadReducida = 85;

struct ImagenReducida {
  std::string jpeg;
  int ancho = 0, alto = 0;
};

// `imagen` scaled down, by averaging the pixels each new one covers, so
// that its longer side is at most `lado_max` (at least 1), its shape kept
// (each side rounded, at least 1 pixel); as it is when it is no larger.
stamping::ImagenRgb reducir_imagen(const stamping::ImagenRgb& imagen, int lado_max);

// The picture of the JPEG `copia` with its longer side at most `lado_max`
// pixels: decoded at libjpeg's smallest scale that is not below that size
// (stamping::decodificar_reducida), then reduced to it and coded at
// kCalidadReducida. Throws stamping::ErrorOverlay when the copy can't be
// read.
ImagenReducida reducir_copia(const stamping::ArchivoOrigen& copia, int lado_max);

}  // namespace informe

#endif  // INFORME_IMAGEN_REDUCIDA_H_
