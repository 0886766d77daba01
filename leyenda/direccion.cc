#include "leyenda/direccion.h"

#include <algorithm>
#include <iterator>

#include "leyenda/direccion_tabla.h"

namespace stamping {

bool de_derecha_a_izquierda(uint32_t cp) noexcept {
  using direccion_tabla::kTramos;
  // The first run that ends at or after cp holds it if it starts by then.
  const auto t = std::lower_bound(std::begin(kTramos), std::end(kTramos), cp,
                                  [](const direccion_tabla::Tramo& t, uint32_t c) { return t.hasta < c; });
  return t != std::end(kTramos) && t->desde <= cp;
}

}  // namespace stamping
