// The time a run has left, from the pace of the photos it has stamped so
// far: the time since the run began over the photos stamped (or failed),
// times the photos still to do. Photos passed over without work (a copy
// already made) count as done but not in the pace, which they would make
// look faster than it is.
//
// No estimate is given before kMinimoFotos photos were stamped and
// kMinimoTiempo has passed: the first photos, with cold caches and a disk
// still spinning up, say little of the rest. The clock is the caller's, so
// that tests can move time themselves.
#ifndef LOTE_RITMO_H_
#define LOTE_RITMO_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace lote {

class Ritmo {
 public:
  using Reloj = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t kMinimoFotos = 5;
  static constexpr std::chrono::seconds kMinimoTiempo{3};

  // A run of `total` photos begins now, by `reloj`.
  explicit Ritmo(std::size_t total, Reloj reloj = std::chrono::steady_clock::now);

  // One photo done: `trabajada` when it was stamped or tried, false when it
  // was passed over.
  void foto_hecha(bool trabajada = true);

  // The time left, or nullopt while there is no estimate yet (or nothing
  // is left).
  std::optional<std::chrono::seconds> restante() const;

 private:
  std::size_t total_;
  Reloj reloj_;
  std::chrono::steady_clock::time_point inicio_;
  std::size_t hechas_ = 0, trabajadas_ = 0;
};

// The status line's words for `restante`: "quedan unos N min" in whole
// minutes, rounded to the nearest, or "quedan menos de 1 min" under a
// minute. Seconds are never shown: the estimate is not that good.
std::string texto_restante(std::chrono::seconds restante);

}  // namespace lote

#endif  // LOTE_RITMO_H_
