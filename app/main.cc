// Start-up: the window and its main loop. No settings, and one option:
// `--version` prints the program's name and version and ends, before any
// display is needed. Otherwise the program ends when the window is closed,
// or when the system asks it to end (which closes the window the same way).
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include "app/acerca_de.h"
#include "app/app_dron.h"
#include "app/senales.h"
#include "estampado/memoria_sistema.h"

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("generador-overlay %s\n", app::version_programa());
    return 0;
  }
  // Before any thread: the photos' memory is reused from one to the next.
  stamping::conservar_memoria_liberada();
  QApplication aplicacion(argc, argv);
  // Names the place of the user's settings (the last folders used), beside
  // the program's own name, which also stays the window's class.
  QCoreApplication::setOrganizationName(QStringLiteral("Peltaron"));
  // The same icon as the menu entry's, rendered at several sizes; the
  // desktop file name lets the desktop tie the window to its menu entry.
  QIcon icono;
  for (const QFileInfo& png : QDir(QStringLiteral(":/icono")).entryInfoList(QDir::Files)) {
    icono.addFile(png.filePath());
  }
  QApplication::setWindowIcon(icono);
  QGuiApplication::setDesktopFileName(QStringLiteral(OVERLAY_APP_ID));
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
  app::cerrar_ventana_con_senales(&root);
  root.show();
  return QApplication::exec();
}
