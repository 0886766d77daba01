#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "archivos/temporales.h"
#include "cli/plataforma.h"

namespace cli {

// Signals are taken by sigwait() in a thread of their own rather than by a
// handler, so reacting to them needs no async-signal-safe contortions.
struct VigiaInterrupciones::Impl {
  std::function<void(int)> al_parar;
  sigset_t senales;
  sigset_t anteriores;
  std::atomic<bool> cerrando{false};
  std::thread hilo;

  void vigilar() {
    int recibidas = 0;
    for (;;) {
      int senal = 0;
      if (sigwait(&senales, &senal) != 0) continue;
      if (cerrando.load()) return;
      const int salida = senal == SIGINT ? kSalidaCtrlC : kSalidaTerminar;
      if (++recibidas == 1) {
        al_parar(salida);
      } else {
        stamping::borrar_temporales_en_curso();
        _exit(salida);
      }
    }
  }
};

VigiaInterrupciones::VigiaInterrupciones(std::function<void(int)> al_parar)
    : impl_(std::make_unique<Impl>()) {
  impl_->al_parar = std::move(al_parar);
  sigemptyset(&impl_->senales);
  sigaddset(&impl_->senales, SIGINT);
  sigaddset(&impl_->senales, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &impl_->senales, &impl_->anteriores);
  impl_->hilo = std::thread([this] { impl_->vigilar(); });
}

VigiaInterrupciones::~VigiaInterrupciones() {
  // Wake the watcher with a signal of its own set; it sees `cerrando` and
  // ends. Signals still pending then act as they would have without us
  // once the mask is restored.
  impl_->cerrando.store(true);
  pthread_kill(impl_->hilo.native_handle(), SIGTERM);
  impl_->hilo.join();
  pthread_sigmask(SIG_SETMASK, &impl_->anteriores, nullptr);
}

bool es_terminal(std::FILE* flujo) { return isatty(fileno(flujo)) == 1; }

void preparar_consola() {}

}  // namespace cli
