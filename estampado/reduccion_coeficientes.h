// A photo's picture made smaller straight from the DCT coefficients its
// decoder holds (DecodificadorJpeg::leer_coeficientes), with no entropy
// decoding: a copy that keeps the photo's coded data gives its reduced
// picture at a fraction of what decoding the copy again costs.
//
// Each 8 x 8 block gives N x N pixels (N = 1, 2, 4 or 8: the smallest
// whose picture is at least `lado_max` on its longer side, 8 for a
// picture no larger), each the exact average of the 8/N x 8/N pixels of
// the block's full inverse DCT it covers. Subsampled chroma keeps its own
// resolution, each value spread over the pixels it covers: the reduced
// picture's JPEG halves it again anyway. YCbCr turns into RGB as JFIF
// says. That picture then goes through ReductorFilas to `lado_max`. Its
// luma differs from an ordinary decode reduced the same way by rounding
// only (libjpeg's integer transforms), its chroma by a little softness at
// sharp colour edges, which a printed picture can't show.
#ifndef ESTAMPADO_REDUCCION_COEFICIENTES_H_
#define ESTAMPADO_REDUCCION_COEFICIENTES_H_

#include <cstdint>

#include "estampado/jpeg_io.h"
#include "estampado/reductor.h"

namespace stamping {

// The picture `d`'s coefficients decode to, its longer side at most
// `lado_max` pixels (as ReductorFilas makes it). `d` is YCbCr or
// greyscale (DecodificadorJpeg::sin_coeficientes() was empty). Throws
// ErrorJpeg.
ImagenRgb reducir_coeficientes(DecodificadorJpeg& d, int lado_max);

// What reducir_coeficientes() holds for a picture `ancho` x `alto`, in
// bytes: for a memory allowance. An upper estimate.
uint64_t memoria_reducir_coeficientes(int ancho, int alto, int lado_max);

}  // namespace stamping

#endif  // ESTAMPADO_REDUCCION_COEFICIENTES_H_
