#include "estampado/memoria_sistema.h"

#include <gtest/gtest.h>

#include <string>

#include "estampado/jpeg_io.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

// Once freed memory is kept, a photo's coefficients read again, as the
// next photo of a batch reads them, land in memory the process already
// holds: next to none of their pages is faulted in anew (they were all,
// 3,456 of 4 KiB). Under a sanitizer its own allocator serves them
// instead (AddressSanitizer's holds freed blocks back on purpose).
TEST(MemoriaSistemaTest, LosCoeficientesDeLaFotoSiguienteNoVuelvenAFallar) {
  if (prueba::kConSanitizador) {
    GTEST_SKIP() << "the sanitizer's allocator takes the place of the system's";
  }
  conservar_memoria_liberada();
  prueba::OpcionesJpeg opciones;
  opciones.submuestreo_420 = false;
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(1536, 1536), opciones);
  const auto leer = [&] {
    DecodificadorJpeg d(jpeg);
    d.leer_coeficientes();
    d.terminar();
  };
  leer();
  const uint64_t antes = fallos_de_pagina();
  leer();
  // 1536 x 1536 pixels, three samples each, two bytes a coefficient.
  constexpr uint64_t kPaginas = uint64_t{1536} * 1536 * 3 * 2 / 4096;
  EXPECT_LT(fallos_de_pagina() - antes, kPaginas / 20);
}

}  // namespace
}  // namespace stamping
