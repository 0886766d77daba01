// The session's end, and the console's control events, on Windows.
//
// The window is a windowed program: logoff, shutdown and an installer's
// restart reach it only as WM_QUERYENDSESSION and WM_ENDSESSION, never as a
// console event. Qt answers the first yes; after the second the system may
// end the process at any moment, so a native event filter turns it into
// cerrar_por_fin_de_sesion() before Qt's own handling (which quits): the
// photos in hand are finished before the message is answered, and none is
// begun after it.
//
// Started from a console (the test program is), Ctrl+C, Ctrl+Break and the
// console's closing come as console events. The system calls that handler on
// a thread of its own: it only posts the close to the GUI thread's event
// loop, which is safe from any thread.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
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

// Every top-level window of the program gets the message; answering it more
// than once does no harm.
class FiltroFinDeSesion : public QAbstractNativeEventFilter {
 public:
  explicit FiltroFinDeSesion(QWidget* ventana) : ventana_(ventana) {}

  bool nativeEventFilter(const QByteArray& tipo, void* mensaje, qintptr*) override {
    if (tipo != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(mensaje);
    // wParam FALSE: the end was called off, and the run goes on.
    if (msg->message == WM_ENDSESSION && msg->wParam != FALSE && ventana_ != nullptr) {
      cerrar_por_fin_de_sesion(ventana_);
    }
    return false;  // Qt's own handling follows
  }

 private:
  QPointer<QWidget> ventana_;
};

}  // namespace

void cerrar_ventana_con_senales(QWidget* ventana) {
  auto* filtro = new FiltroFinDeSesion(ventana);
  QCoreApplication::instance()->installNativeEventFilter(filtro);
  QObject::connect(ventana, &QObject::destroyed, [filtro] { delete filtro; });

  ventana_a_cerrar = ventana;
  SetConsoleCtrlHandler(al_recibir_evento, TRUE);
}

}  // namespace app
