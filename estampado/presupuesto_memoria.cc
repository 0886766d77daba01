#include "estampado/presupuesto_memoria.h"

#include <algorithm>
#include <string>
#include <utility>

#include "archivos/archivo_plataforma.h"
#include "archivos/motivos.h"

namespace stamping {

PresupuestoMemoria::PresupuestoMemoria(uint64_t capacidad, uint64_t memoria_fisica)
    : capacidad_(capacidad),
      limite_(std::max(capacidad, memoria_fisica / 2)),
      libre_(capacidad) {}

PresupuestoMemoria& PresupuestoMemoria::del_proceso() {
  static PresupuestoMemoria presupuesto(kCapacidadDelProceso, plataforma::memoria_fisica());
  return presupuesto;
}

PresupuestoMemoria::Reserva::Reserva(Reserva&& otra) noexcept
    : presupuesto_(std::exchange(otra.presupuesto_, nullptr)),
      bytes_(std::exchange(otra.bytes_, 0)),
      tomados_(std::exchange(otra.tomados_, 0)) {}

PresupuestoMemoria::Reserva& PresupuestoMemoria::Reserva::operator=(Reserva&& otra) noexcept {
  if (this != &otra) {
    if (presupuesto_ != nullptr) presupuesto_->devolver(tomados_);
    presupuesto_ = std::exchange(otra.presupuesto_, nullptr);
    bytes_ = std::exchange(otra.bytes_, 0);
    tomados_ = std::exchange(otra.tomados_, 0);
  }
  return *this;
}

PresupuestoMemoria::Reserva::~Reserva() {
  if (presupuesto_ != nullptr) presupuesto_->devolver(tomados_);
}

PresupuestoMemoria::Reserva PresupuestoMemoria::Reserva::separar(uint64_t bytes) {
  bytes = std::min(bytes, bytes_);
  const uint64_t tomados = std::min(bytes, tomados_);
  bytes_ -= bytes;
  tomados_ -= tomados;
  return Reserva(presupuesto_, bytes, tomados);
}

PresupuestoMemoria::Reserva PresupuestoMemoria::reservar(uint64_t bytes,
                                                         const std::atomic<bool>* parar) {
  if (bytes > limite_) {
    throw ErrorFoto(Causa::kDemasiadaMemoria,
                    "la foto necesita " + std::to_string(bytes >> 20) +
                        " MiB de memoria, más de los " + std::to_string(limite_ >> 20) +
                        " MiB que una foto puede usar en este equipo");
  }
  // A request past the allowance takes all of it: served only when nothing
  // else is held, and nothing else is served while it runs.
  const uint64_t tomados = std::min(bytes, capacidad_);
  const auto parado = [parar] { return parar != nullptr && parar->load(); };
  std::unique_lock<std::mutex> espera(cerrojo_);
  const uint64_t turno = siguiente_turno_++;
  en_cola_.insert(turno);
  cambio_.wait(espera, [&] {
    return parado() || (*en_cola_.begin() == turno && libre_ >= tomados);
  });
  en_cola_.erase(turno);
  // Either way the next in line may be served now: it is first, or it fits.
  cambio_.notify_all();
  if (parado()) throw EsperaAbandonada();
  libre_ -= tomados;
  return Reserva(this, bytes, tomados);
}

std::optional<PresupuestoMemoria::Reserva> PresupuestoMemoria::intentar_reservar(uint64_t bytes) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  if (bytes > capacidad_ || !en_cola_.empty() || libre_ < bytes) return std::nullopt;
  libre_ -= bytes;
  return Reserva(this, bytes, bytes);
}

void PresupuestoMemoria::despertar() {
  // Taking the lock orders this wake after any waiter's look at its flag:
  // a waiter either saw the flag set or is already waiting, and is woken.
  { std::lock_guard<std::mutex> guarda(cerrojo_); }
  cambio_.notify_all();
}

uint64_t PresupuestoMemoria::libre() const {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  return libre_;
}

uint64_t PresupuestoMemoria::en_espera() const {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  return en_cola_.size();
}

void PresupuestoMemoria::devolver(uint64_t tomados) noexcept {
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    libre_ += tomados;
  }
  cambio_.notify_all();
}

void BloqueGuardado::Liberar::operator()(uint8_t* p) const {
  plataforma::devolver_bloque(p, bytes);
}

PresupuestoMemoria::Reserva BloqueGuardado::tomar(PresupuestoMemoria& presupuesto, uint64_t bloque,
                                                  uint64_t resto, const std::atomic<bool>* parar) {
  // Twice at most: a block kept from a much larger photo is not held for
  // smaller ones.
  if (reserva_.presupuesto() == &presupuesto && bytes() >= bloque && bytes() - bloque <= bloque) {
    if (std::optional<PresupuestoMemoria::Reserva> r = presupuesto.intentar_reservar(resto)) {
      return *std::move(r);
    }
  }
  soltar();
  PresupuestoMemoria::Reserva reserva = presupuesto.reservar(bloque + resto, parar);
  // From the system, not the heap: given back, its memory leaves the
  // process at once; kept in the heap, the allocations of photos in between
  // would split it, and the next block would be taken anew beside it.
  static_assert(kAlineacionBloque <= 4096);  // a page
  const auto tamano = static_cast<std::size_t>(bloque);
  datos_ = std::unique_ptr<uint8_t, Liberar>(plataforma::pedir_bloque(tamano), Liberar{tamano});
  reserva_ = reserva.separar(bloque);
  return reserva;
}

void BloqueGuardado::soltar() {
  datos_.reset();
  reserva_ = {};
}

PresupuestoMemoria::Reserva EsperaMemoria::reservar(uint64_t bytes) const {
  if (bloque != nullptr) bloque->soltar();
  PresupuestoMemoria::Reserva reserva = presupuesto->reservar(bytes, parar);
  if (al_reservar) al_reservar();
  return reserva;
}

PresupuestoMemoria::Reserva EsperaMemoria::reservar_en(BloqueGuardado& en, uint64_t bloque_bytes,
                                                       uint64_t resto) const {
  PresupuestoMemoria::Reserva reserva = en.tomar(*presupuesto, bloque_bytes, resto, parar);
  if (al_reservar) al_reservar();
  return reserva;
}

}  // namespace stamping
