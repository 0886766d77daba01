// Linux: the notices are the package's copyright file, which Debian keeps in
// the package's documentation folder. The program finds it from its own
// folder, so a tree installed under any prefix finds its own copy.
#include <QCoreApplication>

#include "app/acerca_de.h"

namespace app {

QString ruta_avisos() {
  // OVERLAY_AVISOS_DESDE_BINARIO: the copyright file's path relative to the
  // installed program's folder ("../share/doc/generador-overlay/copyright").
  return QCoreApplication::applicationDirPath() + QStringLiteral("/" OVERLAY_AVISOS_DESDE_BINARIO);
}

}  // namespace app
