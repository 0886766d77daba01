#include "leyenda/direccion.h"

#include <algorithm>
#include <iterator>

#include "archivos/utf8.h"
#include "leyenda/direccion_tabla.h"

namespace stamping {

bool de_derecha_a_izquierda(uint32_t cp) noexcept {
  using direccion_tabla::kTramos;
  // The first run that ends at or after cp holds it if it starts by then.
  const auto t = std::lower_bound(std::begin(kTramos), std::end(kTramos), cp,
                                  [](const direccion_tabla::Tramo& t, uint32_t c) { return t.hasta < c; });
  return t != std::end(kTramos) && t->desde <= cp;
}

std::optional<uint32_t> primer_caracter_de_derecha_a_izquierda(std::string_view texto) noexcept {
  for (size_t i = 0; i < texto.size();) {
    const PuntoCodigo p = decodificar_utf8(texto.substr(i));
    if (p.valido && de_derecha_a_izquierda(p.cp)) return p.cp;
    i += p.largo;
  }
  return std::nullopt;
}

}  // namespace stamping
