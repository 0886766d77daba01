// The interruption watcher's promises to the run that owns it, on every
// system: the first Ctrl-C calls al_parar once, on a thread of the
// watcher's own, and the watcher's end waits for that call, so that nothing
// of it runs once the run's state is gone.
#include "cli/plataforma.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "cli/prueba_cli.h"

namespace cli {
namespace {

using namespace std::chrono_literals;

TEST(VigiaInterrupciones, ElFinDelVigiaEsperaAlAvisoEnCurso) {
  std::atomic<int> llamadas{0};
  std::atomic<int> salida{0};
  std::atomic<bool> empezado{false};
  std::atomic<bool> terminado{false};
  std::thread::id hilo_del_aviso;
  auto vigia = std::make_unique<VigiaInterrupciones>([&](int s) {
    hilo_del_aviso = std::this_thread::get_id();
    salida.store(s);
    llamadas.fetch_add(1);
    empezado.store(true);
    // Long enough that a watcher not waiting for it would be gone first.
    std::this_thread::sleep_for(500ms);
    terminado.store(true);
  });
  ASSERT_TRUE(prueba::interrumpir_este_proceso());
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (!empezado.load() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(empezado.load()) << "the Ctrl-C never reached the watcher";

  vigia.reset();

  EXPECT_TRUE(terminado.load());
  EXPECT_EQ(llamadas.load(), 1);
  EXPECT_EQ(salida.load(), kSalidaCtrlC);
  EXPECT_NE(hilo_del_aviso, std::this_thread::get_id());
  // Whatever the outcome, the call is over before the lambda's state goes.
  while (!terminado.load()) std::this_thread::sleep_for(5ms);
}

}  // namespace
}  // namespace cli
