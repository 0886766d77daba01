// A photo's picture for the report: its stamped copy reduced to the size it
// is printed at, coded as JPEG so that the document carries it as it is.
//
// A copy stamped in this run brings its picture already reduced, made as
// its rows were written or from the coefficients it kept
// (stamping::OpcionesCopia::lado_reducida); one skipped as already made,
// or whose picture the run had no room to hold, is reduced here from the
// copy on disk. All reduce with stamping::ReductorFilas.
#ifndef INFORME_IMAGEN_REDUCIDA_H_
#define INFORME_IMAGEN_REDUCIDA_H_

#include <string>

#include "archivos/archivo.h"
#include "estampado/overlay.h"
#include "estampado/reductor.h"

namespace informe {

using stamping::ImagenReducida;
using stamping::kCalidadReducida;

// `imagen` made smaller as stamping::ReductorFilas does (each new pixel
// the average of those it covers), its longer side at most `lado_max`.
stamping::ImagenRgb reducir_imagen(const stamping::ImagenRgb& imagen, int lado_max);

// The picture of the JPEG `copia` with its longer side at most `lado_max`
// pixels: decoded at libjpeg's smallest scale that is not below that size
// (stamping::decodificar_reducida), then reduced to it and coded at
// kCalidadReducida. Throws stamping::ErrorOverlay when the copy can't be
// read.
ImagenReducida reducir_copia(const stamping::ArchivoOrigen& copia, int lado_max);

}  // namespace informe

#endif  // INFORME_IMAGEN_REDUCIDA_H_
