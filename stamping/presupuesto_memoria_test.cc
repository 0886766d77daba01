#include "stamping/presupuesto_memoria.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "stamping/motivos.h"

namespace stamping {
namespace {

using namespace std::chrono_literals;

TEST(PresupuestoMemoria, MasQueTodoFallaEnElActo) {
  PresupuestoMemoria p(100);
  try {
    p.reservar(101);
    ADD_FAILURE() << "no error";
  } catch (const ErrorFoto& e) {
    EXPECT_EQ(e.causa(), Causa::kDemasiadaMemoria);
  }
  EXPECT_EQ(p.reservar(100).bytes(), 100u);  // the whole allowance, when free
  EXPECT_EQ(p.libre(), 100u);
}

TEST(PresupuestoMemoria, SeDevuelveAlDestruirYAlMover) {
  PresupuestoMemoria p(100);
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
  PresupuestoMemoria p(100);
  auto a = std::make_unique<PresupuestoMemoria::Reserva>(p.reservar(60));
  std::atomic<int> orden{0}, grande{0}, pequena{0};
  std::thread t_grande([&] {
    auto r = p.reservar(80);
    grande = ++orden;
    std::this_thread::sleep_for(50ms);
  });
  while (p.en_espera() != 1) std::this_thread::yield();
  std::atomic<uint64_t> libre_al_servir_pequena{0};
  std::thread t_pequena([&] {
    auto r = p.reservar(10);
    // Served after the large one, which still holds its 80.
    libre_al_servir_pequena = p.libre();
    pequena = ++orden;
  });
  while (p.en_espera() != 2) std::this_thread::yield();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(orden.load(), 0) << "nothing may pass while 60 of 100 are held";
  a.reset();
  t_grande.join();
  t_pequena.join();
  EXPECT_GT(grande.load(), 0);
  EXPECT_GT(pequena.load(), 0);
  EXPECT_EQ(libre_al_servir_pequena.load(), 10u);
  EXPECT_EQ(p.libre(), 100u);
}

}  // namespace
}  // namespace stamping
