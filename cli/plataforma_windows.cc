#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <thread>
#include <utility>

#include "cli/plataforma.h"
#include "archivos/temporales.h"

namespace cli {

// The console runs the handler on a thread it starts for each event, at any
// moment: even while the watcher is being destroyed, as
// SetConsoleCtrlHandler(..., FALSE) does not wait for a handler already
// running. So the handler touches only what lasts as long as the process
// (the atomics below, trivially destroyed, and an event that is never
// closed) and does nothing but note the event and wake the watcher's own
// thread, which does the rest and which the destructor joins. Only one
// watcher exists at a time.
namespace {

std::atomic<bool> vigia_vivo{false};
std::atomic<int> interrupciones{0};   // Ctrl-C and Ctrl-Break since the watcher began
std::atomic<bool> cierre{false};      // the console closing, or the session ending

// Never closed: a handler still running once the watcher is gone may set it.
HANDLE despertador() {
  static const HANDLE evento = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return evento;
}

BOOL WINAPI manejar(DWORD tipo) {
  if (!vigia_vivo.load()) return FALSE;  // the system's own handling
  if (tipo == CTRL_C_EVENT || tipo == CTRL_BREAK_EVENT) {
    interrupciones.fetch_add(1);
    SetEvent(despertador());
    return TRUE;
  }
  // The console is closing or the session ending: Windows ends the process
  // as soon as this returns, or a few seconds later whatever we do. Hold it
  // here while the watcher removes the temporary files and ends it cleanly.
  cierre.store(true);
  SetEvent(despertador());
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

struct VigiaInterrupciones::Impl {
  std::function<void(int)> al_parar;
  std::atomic<bool> terminando{false};
  std::thread hilo;

  void vigilar() {
    bool avisado = false;
    for (;;) {
      WaitForSingleObject(despertador(), INFINITE);
      if (terminando.load()) return;
      const int n = interrupciones.load();
      if (cierre.load() || n > 1) {
        stamping::borrar_temporales_en_curso();
        _exit(cierre.load() ? kSalidaTerminar : kSalidaCtrlC);
      }
      if (n == 1 && !avisado) {
        avisado = true;
        al_parar(kSalidaCtrlC);
      }
    }
  }
};

VigiaInterrupciones::VigiaInterrupciones(std::function<void(int)> al_parar)
    : impl_(std::make_unique<Impl>()) {
  impl_->al_parar = std::move(al_parar);
  // Without the event nothing is watched: Ctrl-C ends the run as it would
  // any program.
  if (despertador() == nullptr) return;
  interrupciones.store(0);
  cierre.store(false);
  ResetEvent(despertador());
  impl_->hilo = std::thread([this] { impl_->vigilar(); });
  vigia_vivo.store(true);
  SetConsoleCtrlHandler(manejar, TRUE);
}

VigiaInterrupciones::~VigiaInterrupciones() {
  // A handler that runs from here on, or is running now, finds nothing of
  // ours to touch but the statics above; the watcher's thread, and any call
  // of al_parar in it, end before this returns.
  if (!impl_->hilo.joinable()) return;
  vigia_vivo.store(false);
  SetConsoleCtrlHandler(manejar, FALSE);
  impl_->terminando.store(true);
  SetEvent(despertador());
  impl_->hilo.join();
}

bool es_terminal(std::FILE* flujo) { return _isatty(_fileno(flujo)) != 0; }

namespace {
UINT pagina_anterior = 0;
}  // namespace

void preparar_consola() {
  pagina_anterior = GetConsoleOutputCP();
  // Without a console (output to a pipe or file) both calls just fail.
  if (pagina_anterior != 0 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit([] { SetConsoleOutputCP(pagina_anterior); });
  }
}

}  // namespace cli
