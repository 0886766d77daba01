/*
 * Hands out a fixed number of bytes in strict order of arrival, using numbered tickets. reservar
 * takes a ticket, waits for its turn and its bytes, and returns a Reserva whose destruction calls
 * devolver. The counters are shared under cerrojo_, and cambio_ wakes the waiters.
 */
#include "stamping/presupuesto_memoria.h"

#include <string>
#include <utility>

#include "stamping/motivos.h"

namespace stamping {

PresupuestoMemoria& PresupuestoMemoria::del_proceso() {
  static PresupuestoMemoria presupuesto(kCapacidadDelProceso);
  return presupuesto;
}

// The source is left null, so the bytes are given back once.
PresupuestoMemoria::Reserva::Reserva(Reserva&& otra) noexcept
    : presupuesto_(std::exchange(otra.presupuesto_, nullptr)),
      bytes_(std::exchange(otra.bytes_, 0)) {}

PresupuestoMemoria::Reserva& PresupuestoMemoria::Reserva::operator=(Reserva&& otra) noexcept {
  // Without this check, self-assignment would return the bytes yet keep holding them.
  if (this != &otra) {
    if (presupuesto_ != nullptr) presupuesto_->devolver(bytes_);
    presupuesto_ = std::exchange(otra.presupuesto_, nullptr);
    bytes_ = std::exchange(otra.bytes_, 0);
  }
  return *this;
}

PresupuestoMemoria::Reserva::~Reserva() {
  if (presupuesto_ != nullptr) presupuesto_->devolver(bytes_);
}

PresupuestoMemoria::Reserva PresupuestoMemoria::reservar(uint64_t bytes) {
  // Checked before taking a ticket: one that could never be served would block all later ones.
  if (bytes > capacidad_) {
    throw ErrorFoto(Causa::kDemasiadaMemoria,
                    "la foto necesita " + std::to_string(bytes >> 20) +
                        " MiB de memoria, más de los " + std::to_string(capacidad_ >> 20) +
                        " MiB permitidos");
  }
  std::unique_lock<std::mutex> espera(cerrojo_);
  const uint64_t turno = siguiente_turno_++;
  // With 40 free, ticket 1 wanting 80 and ticket 2 wanting 10, both wait.
  cambio_.wait(espera, [&] { return turno_servido_ == turno && libre_ >= bytes; });
  libre_ -= bytes;
  ++turno_servido_;
  cambio_.notify_all();  // the next in line may fit too
  return Reserva(this, bytes);
}

uint64_t PresupuestoMemoria::libre() const {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  return libre_;
}

uint64_t PresupuestoMemoria::en_espera() const {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  return siguiente_turno_ - turno_servido_;
}

void PresupuestoMemoria::devolver(uint64_t bytes) noexcept {
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    libre_ += bytes;
  }
  // Wakes everyone, as notify_one might pick a thread whose turn it isn't.
  cambio_.notify_all();
}

}  // namespace stamping
