#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <atomic>
#include <utility>

#include "cli/plataforma.h"
#include "stamping/temporales.h"

namespace cli {

namespace {

// The console calls the handler on a thread of its own, so it may do what
// any thread does. Only one watcher exists at a time.
std::atomic<VigiaInterrupciones::Impl*> vigia_activo{nullptr};

}  // namespace

struct VigiaInterrupciones::Impl {
  std::function<void(int)> al_parar;
  std::atomic<int> recibidas{0};

  static BOOL WINAPI manejar(DWORD tipo) {
    Impl* vigia = vigia_activo.load();
    if (vigia == nullptr) return FALSE;
    switch (tipo) {
      case CTRL_C_EVENT:
      case CTRL_BREAK_EVENT:
        if (vigia->recibidas.fetch_add(1) == 0) {
          vigia->al_parar(kSalidaCtrlC);
          return TRUE;
        }
        stamping::borrar_temporales_en_curso();
        _exit(kSalidaCtrlC);
      default:
        // The console is closing, or the session ending: Windows ends the
        // process within seconds whatever we do, so go now, cleanly.
        stamping::borrar_temporales_en_curso();
        _exit(kSalidaTerminar);
    }
  }
};

VigiaInterrupciones::VigiaInterrupciones(std::function<void(int)> al_parar)
    : impl_(std::make_unique<Impl>()) {
  impl_->al_parar = std::move(al_parar);
  vigia_activo.store(impl_.get());
  SetConsoleCtrlHandler(&Impl::manejar, TRUE);
}

VigiaInterrupciones::~VigiaInterrupciones() {
  SetConsoleCtrlHandler(&Impl::manejar, FALSE);
  vigia_activo.store(nullptr);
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
