// Windows: the zip and the installed folder keep the notices beside the
// programs, where a user unpacking the zip sees them too.
#include <QCoreApplication>

#include "app/acerca_de.h"

namespace app {

QString ruta_avisos() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/AVISOS-DE-TERCEROS.txt");
}

}  // namespace app
