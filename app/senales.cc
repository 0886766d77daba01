#include "app/senales.h"

#include <QApplication>
#include <QDialog>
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

}  // namespace app
