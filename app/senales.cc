#include "app/senales.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace app {

void cerrar_por_peticion(QWidget* ventana) {
  // Each dismissal unwinds one modal level; the closing box at the end of a
  // run, or a folder chooser opened mid-run, is one of them.
  QDialog* anterior = nullptr;
  while (auto* dialogo = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialogo == anterior) break;  // it would not go: don't spin on it
    dialogo->reject();
    anterior = dialogo;
  }
  ventana->close();
}

QEvent::Type evento_fin_de_sesion() {
  static const auto tipo = static_cast<QEvent::Type>(QEvent::registerEventType());
  return tipo;
}

void cerrar_por_fin_de_sesion(QWidget* ventana) {
  QEvent fin(evento_fin_de_sesion());
  QCoreApplication::sendEvent(ventana, &fin);
  // Queued: closing the window inside the window message that reports the
  // end (WM_ENDSESSION) brings Qt 6.4 down under Wine.

  QMetaObject::invokeMethod(ventana, [ventana] { cerrar_por_peticion(ventana); },
                            Qt::QueuedConnection);
}

}  // namespace app
