// An allowance of memory shared by the photos a process has in hand, so that
// a batch stays within a fixed size whatever the number of workers and the
// photos: a photo takes its share before it allocates anything large and
// gives it back when it is done.
//
// A photo that asks for more than is free waits until enough is given back;
// requests are served in the order they were made, so a large photo is not
// starved by a stream of small ones. Being first in line while nothing else
// is held always succeeds, so no request waits forever.
//
// A photo that asks for more than the whole allowance waits until it is
// alone: first in line, with nothing else held. It then takes the whole
// allowance, so that nobody else gets anything while it runs, and uses more
// than that on its own. Such a photo may need up to limite(): half of the
// machine's physical memory (or the allowance, where that is more or the
// machine's memory is unknown), which leaves the system and the rest of the
// program room to breathe. One that needs more fails at once, as too large:
// it could never run.
//
// A wait can be given up: a request made with a stop flag (a run's
// Seguimiento::parar) gives up once the flag is set and despertar() is
// called, throwing EsperaAbandonada; it then holds nothing, and those behind
// it keep their order. Whoever sets a flag that requests may be waiting on
// calls despertar() afterwards: that wake, not a timeout, ends the waits.
//
// Thread-safe. Not copyable.
#ifndef ESTAMPADO_PRESUPUESTO_MEMORIA_H_
#define ESTAMPADO_PRESUPUESTO_MEMORIA_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace stamping {

// A request for memory that gave up because its run was stopped: the photo
// was not begun (nothing allocated, nothing written). Not a failure of the
// photo, so it is no ErrorFoto.
class EsperaAbandonada : public std::exception {
 public:
  const char* what() const noexcept override {
    return "la espera de memoria se abandonó: la ejecución se detuvo";
  }
};

class PresupuestoMemoria {
 public:
  // `memoria_fisica`: the machine's physical memory in bytes, 0 if unknown.
  PresupuestoMemoria(uint64_t capacidad, uint64_t memoria_fisica);
  PresupuestoMemoria(const PresupuestoMemoria&) = delete;
  PresupuestoMemoria& operator=(const PresupuestoMemoria&) = delete;

  // The whole process's allowance: 768 MiB for the photos in hand, which
  // keeps a batch (program, libraries and photos) under 1 GiB resident
  // unless a single photo needs more; sized on the machine's physical
  // memory (stamping::plataforma::memoria_fisica).
  static PresupuestoMemoria& del_proceso();
  static constexpr uint64_t kCapacidadDelProceso = uint64_t{768} << 20;

  // Bytes held until destroyed. Movable, not copyable.
  class Reserva {
   public:
    Reserva() = default;
    Reserva(Reserva&& otra) noexcept;
    Reserva& operator=(Reserva&& otra) noexcept;
    ~Reserva();
    uint64_t bytes() const { return bytes_; }  // as asked for, even past the allowance
    PresupuestoMemoria* presupuesto() const { return presupuesto_; }  // null when empty

    // `bytes` (at most bytes()) of this reservation moved into one of their
    // own, to be held and given back apart: this one keeps the rest. Of a
    // reservation past the allowance, which took all of it, the part taken
    // goes first. Together the two give back what this one took.
    Reserva separar(uint64_t bytes);

   private:
    friend class PresupuestoMemoria;
    Reserva(PresupuestoMemoria* p, uint64_t bytes, uint64_t tomados)
        : presupuesto_(p), bytes_(bytes), tomados_(tomados) {}
    PresupuestoMemoria* presupuesto_ = nullptr;
    uint64_t bytes_ = 0;
    uint64_t tomados_ = 0;  // what it took of the allowance: at most capacidad()
  };

  // Waits for `bytes` and takes them (the whole allowance when `bytes` is
  // more). Throws ErrorFoto (kDemasiadaMemoria) at once when `bytes` exceeds
  // limite(), and EsperaAbandonada when `parar` (null: never) is set before
  // the request is served, whether on entry or once despertar() is called.
  Reserva reservar(uint64_t bytes, const std::atomic<bool>* parar = nullptr);

  // `bytes` taken at once when no request is waiting and they are free;
  // nothing, and nothing taken, otherwise (or when `bytes` is past the
  // allowance). Never waits: for one that holds memory already, and must
  // not wait with it in hand.
  std::optional<Reserva> intentar_reservar(uint64_t bytes);

  // Wakes every waiting request, so that those whose stop flag is set give
  // up. Call it after setting the flag, from any thread but a signal
  // handler (it locks).
  void despertar();

  uint64_t capacidad() const { return capacidad_; }
  uint64_t limite() const { return limite_; }  // the most one request may need
  uint64_t libre() const;
  uint64_t en_espera() const;  // requests not yet served nor given up

 private:
  void devolver(uint64_t tomados) noexcept;

  const uint64_t capacidad_;
  const uint64_t limite_;
  mutable std::mutex cerrojo_;
  std::condition_variable cambio_;
  uint64_t libre_;
  uint64_t siguiente_turno_ = 0;  // the ticket the next request gets
  std::set<uint64_t> en_cola_;    // tickets of the waiting requests; the first is served next
};

// A large block of memory a worker keeps from one photo to the next, with
// its share of the allowance: photos of one size then work in one block,
// rather than each having the system map it, fault it in a page at a time
// and unmap it (a 12 MP photo turned upright holds 36 MB: 9,000 page
// faults a photo). While it is kept its bytes stay counted in the
// allowance, and no photo waits for memory with it in hand (tomar(),
// EsperaMemoria::reservar), so the allowance's bound and order of service
// hold as they did; and given back, its pages go back to the system at
// once. Its bytes start at a multiple of kAlineacionBloque; their contents
// are not kept from one photo to the next. One thread's at a time; movable,
// not copyable.
class BloqueGuardado {
 public:
  static constexpr std::size_t kAlineacionBloque = 64;  // a cache line

  BloqueGuardado() = default;
  // The block and its share pass whole; the one moved from keeps none.
  BloqueGuardado(BloqueGuardado&& otro) noexcept = default;
  BloqueGuardado& operator=(BloqueGuardado&& otro) noexcept = default;

  // For a photo that works in a block of `bloque` bytes and needs `resto`
  // more: the reservation of `resto`, datos() then holding at least
  // `bloque` bytes. The block kept is used again when it holds `bloque` and
  // at most twice as much, and `resto` is taken at once
  // (PresupuestoMemoria::intentar_reservar); otherwise it is given back
  // first, then `bloque` + `resto` waited for as presupuesto.reservar(...,
  // parar) says (and with its errors), and a block of `bloque` made, whose
  // share is kept with it. On an error nothing is kept.
  PresupuestoMemoria::Reserva tomar(PresupuestoMemoria& presupuesto, uint64_t bloque,
                                    uint64_t resto, const std::atomic<bool>* parar);

  uint8_t* datos() const { return datos_.get(); }
  uint64_t bytes() const { return reserva_.bytes(); }  // 0 when none is kept

  // Gives the block and its share back: one a photo doesn't need is not
  // held through it.
  void soltar();

 private:
  // Gives the block back to the system (archivos/archivo_plataforma.h).
  struct Liberar {
    std::size_t bytes;  // value-initialized, to 0, when the pointer is null
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Liberar> datos_;
  PresupuestoMemoria::Reserva reserva_;  // the block's share: as many bytes as the block
};

// How one photo takes its share of memory: from `presupuesto`, giving up
// once `parar` is set (null: never), as PresupuestoMemoria::reservar says;
// one that works in a large block takes it from `bloque`, its worker's, when
// there is one (BloqueGuardado::tomar). The default is the process's
// allowance, no stop and no block kept.
struct EsperaMemoria {
  PresupuestoMemoria* presupuesto = &PresupuestoMemoria::del_proceso();
  const std::atomic<bool>* parar = nullptr;
  BloqueGuardado* bloque = nullptr;
  // A test seam, empty otherwise: called on the photo's thread once its
  // share is granted, before anything of it is decoded. From then on the
  // photo is in hand, and a stop lets it finish: a test holds it there to
  // stop a run at a known point whatever the machine's speed.
  std::function<void()> al_reservar = {};

  // `bytes` for a photo that needs no block: the one kept is given back
  // first, then they are waited for as presupuesto->reservar(bytes, parar)
  // says; then al_reservar.
  PresupuestoMemoria::Reserva reservar(uint64_t bytes) const;

  // For a photo that works in a block: `bloque_bytes` of it in `en` (the
  // worker's `bloque`, or the photo's own when there is none) and `resto`
  // besides, as BloqueGuardado::tomar says; then al_reservar. Every wait of
  // a photo goes through one of these two.
  PresupuestoMemoria::Reserva reservar_en(BloqueGuardado& en, uint64_t bloque_bytes,
                                          uint64_t resto) const;
};

}  // namespace stamping

#endif  // ESTAMPADO_PRESUPUESTO_MEMORIA_H_
