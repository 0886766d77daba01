/*
 * Folds letter case through a sorted table of code point runs. plegar_caso decodes a name piece by
 * piece, folds each valid code point with plegar_punto and encodes it again.
 */
#include "archivos/plegado.h"

#include <algorithm>
#include <iterator>

#include "archivos/plegado_tabla.h"
#include "archivos/utf8.h"

namespace stamping {

uint32_t plegar_punto(uint32_t cp) noexcept {
  using plegado_tabla::kTramos;
  // The last run that starts at or before `cp`: about 8 comparisons.
  const auto siguiente = std::upper_bound(
      std::begin(kTramos), std::end(kTramos), cp,
      [](uint32_t valor, const plegado_tabla::Tramo& t) { return valor < t.desde; });
  if (siguiente == std::begin(kTramos)) return cp;
  const plegado_tabla::Tramo& t = *std::prev(siguiente);
  // In a run of step 2 starting at U+0100, U+0101 is at offset 1 and stays as it is.
  if (cp > t.hasta || (cp - t.desde) % t.paso != 0) return cp;
  // Signed arithmetic, because a shift may go down: U+212A folds to U+006B.
  return static_cast<uint32_t>(static_cast<int64_t>(cp) + t.desplazamiento);
}

std::string plegar_caso(std::string_view texto) {
  std::string plegado;
  plegado.reserve(texto.size());
  while (!texto.empty()) {
    const PuntoCodigo p = decodificar_utf8(texto);
    if (p.valido) {
      codificar_utf8(plegar_punto(p.cp), plegado);
    } else {
      plegado += texto.front();  // as it is: invalid bytes compare unfolded
    }
    // `largo` is at least 1, so the loop always ends.
    texto.remove_prefix(p.largo);
  }
  return plegado;
}

}  // namespace stamping
