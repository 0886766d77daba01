/*
 * Hands a picture in memory to the row reducer one row at a time, and for a copy on disk chains
 * decoding, that reduction and JPEG coding.
 */
#include "informe/imagen_reducida.h"

#include <algorithm>

#include "estampado/jpeg_io.h"

namespace informe {

stamping::ImagenRgb reducir_imagen(const stamping::ImagenRgb& imagen, int lado_max) {
  stamping::ReductorFilas reductor(imagen.ancho, imagen.alto, lado_max);
  for (int y = 0; y < imagen.alto; ++y) {
    const uint8_t* fila = imagen.pixeles.data() + static_cast<std::size_t>(y) * imagen.ancho * 3;
    reductor.anadir(&fila, 1);
  }
  return reductor.terminar();
}

ImagenReducida reducir_copia(const stamping::ArchivoOrigen& copia, int lado_max) {
  // A limit of 0 or less becomes 1 before the decoder gets it too, not just the reducer.
  lado_max = std::max(lado_max, 1);
  return stamping::codificar_reducida(
      reducir_imagen(stamping::decodificar_reducida(copia, lado_max, lado_max), lado_max));
}

}  // namespace informe
