// An allowance of memory shared by the photos a process has in hand, so that
// a batch stays within a fixed size whatever the number of workers and the
// photos: a photo takes its share before it allocates anything large and
// gives it back when it is done.
//
// A photo that asks for more than is free waits until enough is given back;
// requests are served in the order they were made, so a large photo is not
// starved by a stream of small ones. A photo that asks for more than the
// whole allowance fails at once, as too large (it could never run). Being
// first in line while nothing else is held always succeeds, so no request
// within the allowance waits forever.
//
// Thread-safe. Not copyable.
#ifndef STAMPING_PRESUPUESTO_MEMORIA_H_
#define STAMPING_PRESUPUESTO_MEMORIA_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace stamping {

class PresupuestoMemoria {
 public:
  explicit PresupuestoMemoria(uint64_t capacidad) : capacidad_(capacidad), libre_(capacidad) {}
  PresupuestoMemoria(const PresupuestoMemoria&) = delete;
  PresupuestoMemoria& operator=(const PresupuestoMemoria&) = delete;

  // The whole process's allowance: 768 MiB for the photos in hand, which
  // keeps a batch (program, libraries and photos) under 1 GiB resident.
  static PresupuestoMemoria& del_proceso();
  static constexpr uint64_t kCapacidadDelProceso = uint64_t{768} << 20;

  // Bytes held until destroyed. Movable, not copyable.
  class Reserva {
   public:
    Reserva() = default;
    Reserva(Reserva&& otra) noexcept;
    Reserva& operator=(Reserva&& otra) noexcept;
    ~Reserva();
    uint64_t bytes() const { return bytes_; }

   private:
    friend class PresupuestoMemoria;
    Reserva(PresupuestoMemoria* p, uint64_t bytes) : presupuesto_(p), bytes_(bytes) {}
    PresupuestoMemoria* presupuesto_ = nullptr;
    uint64_t bytes_ = 0;
  };

  // Waits for `bytes` and takes them. Throws ErrorFoto (kDemasiadaMemoria)
  // when `bytes` exceeds the whole allowance.
  Reserva reservar(uint64_t bytes);

  uint64_t capacidad() const { return capacidad_; }
  uint64_t libre() const;
  uint64_t en_espera() const;  // requests not yet served

 private:
  void devolver(uint64_t bytes) noexcept;

  const uint64_t capacidad_;
  mutable std::mutex cerrojo_;
  std::condition_variable cambio_;
  uint64_t libre_;
  uint64_t siguiente_turno_ = 0;  // the ticket the next request gets
  uint64_t turno_servido_ = 0;    // the ticket served next
};

}  // namespace stamping

#endif  // STAMPING_PRESUPUESTO_MEMORIA_H_
