// SIGTERM, SIGINT and SIGHUP through a self-pipe: the handler writes one
// byte, a QSocketNotifier on the other end closes the window.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <QSocketNotifier>
#include <QWidget>

#include "app/senales.h"

namespace app {
namespace {

int tuberia[2] = {-1, -1};  // [0] read by the event loop, [1] written by the handler

extern "C" void al_recibir_senal(int) {
  // Only async-signal-safe calls here. A full pipe already holds a wake-up,
  // so a failed write loses nothing.
  const int errno_guardado = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t escritos = ::write(tuberia[1], &byte, 1);
  errno = errno_guardado;
}

}  // namespace

void cerrar_ventana_con_senales(QWidget* ventana) {
  if (::pipe2(tuberia, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("no se pudo preparar la respuesta a las señales");
    return;
  }
  auto* aviso = new QSocketNotifier(tuberia[0], QSocketNotifier::Read, ventana);
  QObject::connect(aviso, &QSocketNotifier::activated, ventana, [ventana] {
    char bytes[64];
    while (::read(tuberia[0], bytes, sizeof bytes) > 0) {
    }
    cerrar_por_peticion(ventana);
  });

  struct sigaction accion = {};
  accion.sa_handler = al_recibir_senal;
  sigemptyset(&accion.sa_mask);
  accion.sa_flags = SA_RESTART;
  for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction anterior = {};
    if (::sigaction(senal, nullptr, &anterior) == 0 && anterior.sa_handler == SIG_IGN) continue;
    ::sigaction(senal, &accion, nullptr);
  }
}

}  // namespace app
