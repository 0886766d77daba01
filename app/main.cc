// Start-up: the window and its main loop. No arguments, no settings; the
// program ends when the window is closed.
#include <QApplication>
#include <QWidget>

#include "app/app_dron.h"

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  QWidget root;
  app::AppDron app_dron(&root);
  root.show();
  return QApplication::exec();
}
