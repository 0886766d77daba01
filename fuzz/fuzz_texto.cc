// Caption layout and drawing on arbitrary UTF-8 at sizes 0 to 500. The first
// two bytes choose the size and the picture's width; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "estampado/overlay.h"
#include "leyenda/texto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano) {
  if (tamano < 2) return 0;
  const int tamano_px = (datos[0] | (datos[1] << 8)) % 501;
  const int ancho = 64 + datos[1] * 16;
  const int alto = tamano_px * 25 / 10 + 20;  // the band's height at that size
  const std::string_view texto(reinterpret_cast<const char*>(datos + 2), tamano - 2);

  static const auto catalogo = stamping::CatalogoFuentes::nuevo_del_sistema();
  stamping::CatalogoFuentes& fuentes = *catalogo;
  const stamping::LineaTexto linea = fuentes.componer(texto, tamano_px);
  const stamping::Caja caja = linea.caja();
  if (caja.left > caja.right || caja.top > caja.bottom) std::abort();
  const int64_t banner_h = stamping::calcular_banner_h(alto);
  const stamping::Posicion p = stamping::colocar_texto(ancho, alto, banner_h, caja);
  const stamping::Mascara m = linea.rasterizar(p.tx, p.ty, ancho, alto);
  if (m.x0 < 0 || m.y0 < 0 || m.x0 + m.ancho > ancho || m.y0 + m.alto > alto ||
      m.cobertura.size() != static_cast<size_t>(m.ancho) * m.alto) {
    std::abort();
  }
  return 0;
}
