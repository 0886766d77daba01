/*
 * Works out a run's remaining time from its counts and clock, and words it in Spanish.
 */
#include "lote/ritmo.h"

#include <utility>

namespace lote {

Ritmo::Ritmo(std::size_t total, Reloj reloj)
    : total_(total), reloj_(std::move(reloj)), inicio_(reloj_()) {}

void Ritmo::foto_hecha(bool trabajada) {
  ++hechas_;
  if (trabajada) ++trabajadas_;
}

std::optional<std::chrono::seconds> Ritmo::restante() const {
  const auto transcurrido = reloj_() - inicio_;
  // Past these tests the divisor trabajadas_ can't be zero, and the unsigned total_ - hechas_
  // can't wrap.
  if (trabajadas_ < kMinimoFotos || transcurrido < kMinimoTiempo || hechas_ >= total_) {
    return std::nullopt;
  }
  const auto por_foto = transcurrido / trabajadas_;
  return std::chrono::duration_cast<std::chrono::seconds>(por_foto * (total_ - hechas_));
}

std::string texto_restante(std::chrono::seconds restante) {
  if (restante < std::chrono::minutes(1)) return "quedan menos de 1 min";
  // Adding 30 before the integer division rounds: 89 gives 119 / 60 = 1, 90 gives 2.
  return "quedan unos " + std::to_string((restante.count() + 30) / 60) + " min";
}

}  // namespace lote
