// Start-up: the window and its main loop. No arguments, no settings; the
// program ends when the window is closed.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include "app/app_dron.h"

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  // The window speaks Spanish, so the toolkit's own buttons and folder
  // chooser should too ("Aceptar", "Mostrar detalles..."). Without the
  // translation files they simply stay in English.
  QTranslator traduccion_qt;
  if (traduccion_qt.load(QLocale(QLocale::Spanish), "qtbase", "_",
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&traduccion_qt);
  }
  QWidget root;
  app::AppDron app_dron(&root);
  root.show();
  return QApplication::exec();
}
