// The memory allowance: turns served in order, the requests past it that
// wait to be alone, and the waits a stop gives up. Every outcome is decided
// by the allowance's own state (en_espera, libre) or by what the threads
// were told, never by how long anything took.
#include "estampado/presupuesto_memoria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archivos/motivos.h"

namespace stamping {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// Spins until `listo` holds: a thread's wait has started, or it was served.
template <typename Condicion>
void esperar_a(Condicion listo) {
  while (!listo()) std::this_thread::yield();
}

// A request made on a thread of its own that, once served, notes it and
// holds its share until told to give it back; or notes that it gave up, or
// that it was refused.
class Peticion {
 public:
  Peticion(PresupuestoMemoria& p, uint64_t bytes, const std::atomic<bool>* parar = nullptr,
           std::function<void()> al_servirse = {})
      : hilo_([this, &p, bytes, parar, al_servirse = std::move(al_servirse)] {
          try {
            PresupuestoMemoria::Reserva r = p.reservar(bytes, parar);
            if (al_servirse) al_servirse();
            servida_ = true;
            soltar_.get_future().wait();
          } catch (const EsperaAbandonada&) {
            abandonada_ = true;
          } catch (const ErrorFoto&) {
            rechazada_ = true;
          }
        }) {}
  ~Peticion() { terminar(); }

  bool servida() const { return servida_; }
  bool abandonada() const { return abandonada_; }
  bool rechazada() const { return rechazada_; }
  // Gives the share back (or lets a request not yet served keep going) and
  // waits for the thread.
  void terminar() {
    if (!hilo_.joinable()) return;
    if (!soltada_) soltar_.set_value();
    soltada_ = true;
    hilo_.join();
  }
  void soltar() {
    soltar_.set_value();
    soltada_ = true;
  }

 private:
  std::atomic<bool> servida_{false}, abandonada_{false}, rechazada_{false};
  std::promise<void> soltar_;
  bool soltada_ = false;
  std::thread hilo_;  // last: it uses the members above
};

TEST(PresupuestoMemoria, ElLimiteDeUnaFotoEsLaMitadDeLaMemoriaDelEquipo) {
  const struct {
    const char* que;
    uint64_t capacidad, fisica, limite;
  } casos[] = {
      {"24 GiB", 768 * kMiB, uint64_t{24} << 30, uint64_t{12} << 30},
      {"la mitad no llega a la capacidad", 100 * kMiB, 150 * kMiB, 100 * kMiB},
      {"memoria desconocida", 100 * kMiB, 0, 100 * kMiB},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    PresupuestoMemoria p(c.capacidad, c.fisica);
    EXPECT_EQ(p.limite(), c.limite);
    // Alone, anything up to the limit is served, and a request past the
    // allowance takes all of it while held.
    for (const uint64_t bytes : {c.capacidad, c.limite}) {
      PresupuestoMemoria::Reserva r = p.reservar(bytes);
      EXPECT_EQ(r.bytes(), bytes);
      EXPECT_EQ(p.libre(), 0u);
    }
    EXPECT_EQ(p.libre(), c.capacidad);
    // Past it, the request fails at once, naming both figures.
    try {
      p.reservar(c.limite + kMiB);
      ADD_FAILURE() << "no error";
    } catch (const ErrorFoto& e) {
      EXPECT_EQ(e.causa(), Causa::kDemasiadaMemoria);
      const std::string texto = e.what();
      EXPECT_NE(texto.find(std::to_string((c.limite + kMiB) / kMiB) + " MiB"), std::string::npos)
          << texto;
      EXPECT_NE(texto.find(std::to_string(c.limite / kMiB) + " MiB"), std::string::npos) << texto;
    }
    EXPECT_EQ(p.libre(), c.capacidad);
    EXPECT_EQ(p.en_espera(), 0u);
  }
}

TEST(PresupuestoMemoria, SeDevuelveAlDestruirYAlMover) {
  PresupuestoMemoria p(100, 0);
  {
    PresupuestoMemoria::Reserva a = p.reservar(30);
    PresupuestoMemoria::Reserva b = std::move(a);
    EXPECT_EQ(p.libre(), 70u);
    b = p.reservar(50);  // the 30 go back as the 50 come in
    EXPECT_EQ(p.libre(), 50u);
  }
  EXPECT_EQ(p.libre(), 100u);
}

// A large request waits for memory to be given back, and a later small one
// that would fit waits behind it rather than starve it.
TEST(PresupuestoMemoria, EsperaPorTurno) {
  PresupuestoMemoria p(100, 0);
  auto a = std::make_unique<PresupuestoMemoria::Reserva>(p.reservar(60));
  Peticion grande(p, 80);
  esperar_a([&] { return p.en_espera() == 1; });
  std::atomic<uint64_t> libre_al_servir_pequena{0};
  Peticion pequena(p, 10, nullptr, [&] { libre_al_servir_pequena = p.libre(); });
  esperar_a([&] { return p.en_espera() == 2 || pequena.servida(); });
  EXPECT_FALSE(pequena.servida()) << "10 fit in the 40 free, but the 80 asked first";
  EXPECT_EQ(p.libre(), 40u);
  a.reset();
  esperar_a([&] { return grande.servida() && pequena.servida(); });
  // Served while the large one still holds its 80.
  EXPECT_EQ(libre_al_servir_pequena.load(), 10u);
  grande.terminar();
  pequena.terminar();
  EXPECT_EQ(p.libre(), 100u);
}

// A request past the allowance waits until nothing else is held and it is
// first in line; then nobody else gets anything until it is given back.
TEST(PresupuestoMemoria, MasQueTodoEsperaAEstarSola) {
  PresupuestoMemoria p(100 * kMiB, 400 * kMiB);  // one photo may take 200 MiB
  auto a = std::make_unique<PresupuestoMemoria::Reserva>(p.reservar(10 * kMiB));
  Peticion grande(p, 150 * kMiB);
  esperar_a([&] { return p.en_espera() == 1 || grande.servida() || grande.rechazada(); });
  ASSERT_FALSE(grande.rechazada()) << "refused, though the machine can hold it";
  EXPECT_FALSE(grande.servida()) << "served while 10 MiB were held";
  Peticion pequena(p, 10 * kMiB);
  esperar_a([&] { return p.en_espera() == 2 || pequena.servida(); });
  EXPECT_FALSE(pequena.servida()) << "went ahead of the large one";
  EXPECT_EQ(p.libre(), 90 * kMiB);

  a.reset();
  esperar_a([&] { return grande.servida(); });
  EXPECT_EQ(p.libre(), 0u);
  EXPECT_EQ(p.en_espera(), 1u);
  EXPECT_FALSE(pequena.servida());
  grande.soltar();
  esperar_a([&] { return pequena.servida(); });
  EXPECT_EQ(p.libre(), 90 * kMiB);
  pequena.terminar();
  grande.terminar();
  EXPECT_EQ(p.libre(), 100 * kMiB);
}

// A waiter whose run is stopped gives up once woken, holding nothing, first
// in line or behind others; those still waiting keep their order.
TEST(PresupuestoMemoria, UnaParadaDespiertaAlQueEsperaYLosDemasSiguenEnOrden) {
  const struct {
    const char* que;
    int parada;  // which of the three requests is stopped
    // Those served before the 60 go back, and all those served after.
    std::vector<int> antes_de_soltar, despues;
  } casos[] = {
      {"la primera de la fila", 0, {1}, {1, 2}},
      {"una del medio", 1, {}, {0, 2}},
      {"la última", 2, {}, {0, 1}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    PresupuestoMemoria p(100, 0);
    auto a = std::make_unique<PresupuestoMemoria::Reserva>(p.reservar(60));
    std::mutex cerrojo;
    std::vector<int> servidas;
    std::atomic<bool> paradas[3] = {false, false, false};
    const auto servidas_ahora = [&] {
      std::lock_guard<std::mutex> guarda(cerrojo);
      std::vector<int> v = servidas;
      std::sort(v.begin(), v.end());
      return v;
    };
    std::vector<std::unique_ptr<Peticion>> peticiones;
    const uint64_t bytes[3] = {50, 30, 40};  // the first doesn't fit in the 40 free
    for (int i = 0; i < 3; ++i) {
      peticiones.push_back(std::make_unique<Peticion>(p, bytes[i], &paradas[i], [&, i] {
        std::lock_guard<std::mutex> guarda(cerrojo);
        servidas.push_back(i);
      }));
      // In line (or, wrongly, served) before the next one asks.
      esperar_a([&] { return p.en_espera() + servidas_ahora().size() == i + 1u; });
    }
    // Only the stop lets anyone in: the second and third fit in the 40
    // free, but the first asked before them.
    EXPECT_EQ(p.en_espera(), 3u);

    paradas[c.parada].store(true);
    p.despertar();
    esperar_a([&] { return peticiones[c.parada]->abandonada(); });
    esperar_a([&] { return servidas_ahora().size() == c.antes_de_soltar.size(); });
    EXPECT_EQ(p.en_espera(), 2u - c.antes_de_soltar.size());
    EXPECT_EQ(servidas_ahora(), c.antes_de_soltar);

    a.reset();
    esperar_a([&] { return servidas_ahora().size() == 2; });
    EXPECT_EQ(servidas_ahora(), c.despues);
    EXPECT_EQ(p.en_espera(), 0u);
    uint64_t sostenidos = 0;
    for (int i : c.despues) sostenidos += bytes[i];
    EXPECT_EQ(p.libre(), 100u - sostenidos) << "the stopped one holds nothing";
    peticiones.clear();
    EXPECT_EQ(p.libre(), 100u);
  }
}

// A stop set before the request is made gives up at once; a wake without a
// stop leaves the waiter in line.
TEST(PresupuestoMemoria, ParadaAntesDePedirYDespertarSinParada) {
  PresupuestoMemoria p(100, 0);
  std::atomic<bool> parar{true};
  EXPECT_THROW(p.reservar(10, &parar), EsperaAbandonada);
  EXPECT_EQ(p.libre(), 100u);
  EXPECT_EQ(p.en_espera(), 0u);

  parar.store(false);
  auto a = std::make_unique<PresupuestoMemoria::Reserva>(p.reservar(100));
  Peticion otra(p, 10, &parar);
  esperar_a([&] { return p.en_espera() == 1; });
  p.despertar();  // nobody stopped: the request goes back to waiting
  EXPECT_EQ(p.en_espera(), 1u);
  a.reset();
  esperar_a([&] { return otra.servida(); });
  EXPECT_FALSE(otra.abandonada());
  EXPECT_EQ(p.libre(), 90u);
}

// Taking at once never waits and never goes ahead of a request in line; it
// takes nothing when it can't be served.
TEST(PresupuestoMemoria, IntentarTomaSoloSiNadieEsperaYCabe) {
  PresupuestoMemoria p(100, 400);
  std::optional<PresupuestoMemoria::Reserva> a = p.intentar_reservar(60);
  ASSERT_TRUE(a);
  EXPECT_EQ(p.libre(), 40u);
  EXPECT_FALSE(p.intentar_reservar(50)) << "only 40 free";
  EXPECT_FALSE(p.intentar_reservar(150)) << "past the allowance: it must wait to be alone";
  Peticion grande(p, 80);
  esperar_a([&] { return p.en_espera() == 1; });
  EXPECT_FALSE(p.intentar_reservar(10)) << "10 fit in the 40 free, but the 80 asked first";
  EXPECT_EQ(p.libre(), 40u);
  a.reset();
  esperar_a([&] { return grande.servida(); });
  EXPECT_TRUE(p.intentar_reservar(20));  // taken and given back at once
  grande.terminar();
  EXPECT_EQ(p.libre(), 100u);
}

// A part of a reservation held and given back apart: together they give
// back what was taken, also of one past the allowance, which took it all.
TEST(PresupuestoMemoria, SepararReparteLoTomado) {
  PresupuestoMemoria p(100, 400);
  {
    PresupuestoMemoria::Reserva a = p.reservar(60);
    PresupuestoMemoria::Reserva b = a.separar(20);
    EXPECT_EQ(a.bytes(), 40u);
    EXPECT_EQ(b.bytes(), 20u);
    EXPECT_EQ(p.libre(), 40u);
    a = {};
    EXPECT_EQ(p.libre(), 80u);
  }
  EXPECT_EQ(p.libre(), 100u);
  PresupuestoMemoria::Reserva toda = p.reservar(150);
  PresupuestoMemoria::Reserva parte = toda.separar(120);
  EXPECT_EQ(p.libre(), 0u);
  toda = {};
  EXPECT_EQ(p.libre(), 0u) << "the part kept holds all that was taken";
  parte = {};
  EXPECT_EQ(p.libre(), 100u);
}

// The block kept from photo to photo: used again when large enough and at
// most twice the size, counted in the allowance while kept, and given back
// with its share.
TEST(BloqueGuardado, SeUsaDeNuevoSiLeSirveYCuentaMientrasSeGuarda) {
  PresupuestoMemoria p(1000, 0);
  BloqueGuardado b;
  const struct {
    uint64_t bloque;
    bool el_mismo;  // the block kept before
  } fotos[] = {{300, false}, {300, true}, {200, true}, {140, false}, {200, false}, {100, true}};
  uint8_t* anterior = nullptr;
  uint8_t marca = 0;  // what the last photo wrote all through its block
  for (const auto& f : fotos) {
    SCOPED_TRACE(f.bloque);
    const uint64_t antes = b.bytes();
    {
      const PresupuestoMemoria::Reserva resto = b.tomar(p, f.bloque, 50, nullptr);
      EXPECT_EQ(resto.bytes(), 50u);
      ASSERT_NE(b.datos(), nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.datos()) % BloqueGuardado::kAlineacionBloque,
                0u);
      EXPECT_GE(b.bytes(), f.bloque);
      EXPECT_LE(b.bytes(), 2 * f.bloque);
      if (f.el_mismo) {
        EXPECT_EQ(b.datos(), anterior);
        EXPECT_EQ(b.bytes(), antes);
        EXPECT_EQ(b.datos()[f.bloque - 1], marca) << "a block made anew";
      } else {
        EXPECT_EQ(b.bytes(), f.bloque) << "a block kept too large or too small";
      }
      EXPECT_EQ(p.libre(), 1000 - b.bytes() - 50);
      std::fill_n(b.datos(), f.bloque, ++marca);  // all of it is there to write
    }
    EXPECT_EQ(p.libre(), 1000 - b.bytes()) << "kept, and counted";
    anterior = b.datos();
  }
  // Moved, it takes its share along and leaves none behind.
  BloqueGuardado otro = std::move(b);
  EXPECT_EQ(otro.datos(), anterior);
  EXPECT_EQ(b.bytes(), 0u);
  EXPECT_EQ(b.datos(), nullptr);
  b.soltar();
  EXPECT_EQ(p.libre(), 1000 - otro.bytes());
  b = std::move(otro);
  EXPECT_EQ(b.datos(), anterior);
  b.soltar();
  EXPECT_EQ(b.bytes(), 0u);
  EXPECT_EQ(p.libre(), 1000u);
}

// No photo waits for memory holding its worker's block: the block is given
// back first, whether the photo needs one (and its share can't be taken at
// once) or not. Were it held, the request in line before it, which needs
// the block's memory, would never be served.
TEST(BloqueGuardado, NadieEsperaConElBloqueEnLaMano) {
  for (const bool necesita_bloque : {true, false}) {
    SCOPED_TRACE(necesita_bloque);
    PresupuestoMemoria p(100, 0);
    BloqueGuardado b;
    static_cast<void>(b.tomar(p, 40, 10, nullptr));
    EXPECT_EQ(p.libre(), 60u);
    Peticion otra(p, 70);
    esperar_a([&] { return p.en_espera() == 1; });
    std::atomic<bool> servida{false};
    std::thread foto([&] {
      const PresupuestoMemoria::Reserva r = necesita_bloque
                                                ? b.tomar(p, 40, 10, nullptr)
                                                : EsperaMemoria{&p, nullptr, &b}.reservar(50);
      servida = true;
    });
    esperar_a([&] { return otra.servida(); });
    EXPECT_FALSE(servida.load()) << "went ahead of the 70 asked first";
    otra.terminar();
    foto.join();
    EXPECT_EQ(b.bytes(), necesita_bloque ? 40u : 0u);
    EXPECT_EQ(p.libre(), 100 - b.bytes());
  }
}

// A wait given up, or a photo too large, leaves no block kept.
TEST(BloqueGuardado, UnaEsperaAbandonadaNoGuardaNada) {
  PresupuestoMemoria p(100, 0);
  BloqueGuardado b;
  static_cast<void>(b.tomar(p, 40, 10, nullptr));
  std::atomic<bool> parar{true};
  EXPECT_THROW(static_cast<void>(b.tomar(p, 70, 10, &parar)), EsperaAbandonada);
  EXPECT_EQ(b.bytes(), 0u);
  EXPECT_EQ(b.datos(), nullptr);
  EXPECT_EQ(p.libre(), 100u);
  static_cast<void>(b.tomar(p, 40, 10, nullptr));
  EXPECT_THROW(static_cast<void>(b.tomar(p, 150, 10, nullptr)), ErrorFoto);
  EXPECT_EQ(b.bytes(), 0u);
  EXPECT_EQ(p.libre(), 100u);
}

}  // namespace
}  // namespace stamping
