/*
 * Encodes a generated image to JPEG in memory, then writes it out.
 */
#include "app/prueba_util.h"

namespace app::prueba {

void escribir_foto(const std::string& ruta) {
  escribir(ruta, stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 64)));
}

}  // namespace app::prueba
