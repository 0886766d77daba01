// The console's control events (Ctrl+C, Ctrl+Break, the console window
// closed, logoff, shutdown) when the program was started from a console.
// The system calls the handler on a thread of its own: it only posts the
// close to the GUI thread's event loop, which is safe from any thread.
//
// A window without a console is asked to end by the session instead
// (WM_QUERYENDSESSION / WM_ENDSESSION), which Qt turns into closing it.
#include <windows.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>

#include "app/senales.h"

namespace app {
namespace {

QWidget* ventana_a_cerrar = nullptr;  // set once, before the handler is installed

BOOL WINAPI al_recibir_evento(DWORD evento) {
  switch (evento) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [] { cerrar_por_peticion(ventana_a_cerrar); },
          Qt::QueuedConnection);
      if (evento == CTRL_C_EVENT || evento == CTRL_BREAK_EVENT) return TRUE;
      // For the others the system ends the process as soon as this returns:
      // hold it until the photo in hand is written and main() returns (the
      // system's own time limit still applies).
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void cerrar_ventana_con_senales(QWidget* ventana) {
  ventana_a_cerrar = ventana;
  SetConsoleCtrlHandler(al_recibir_evento, TRUE);
}

}  // namespace app
