#include "app/texto_estado.h"

#include <algorithm>

#include <QFontMetrics>
#include <QTextDocument>

#include "app/dialogos.h"

namespace app {

QString texto_procesando(const QString& nombre, const QFontMetrics& medidas, int ancho,
                         const QString& sufijo) {
  const QString prefijo = QStringLiteral("Procesando: ");
  const int resto = ancho - medidas.horizontalAdvance(prefijo) - medidas.horizontalAdvance(sufijo);
  return prefijo + medidas.elidedText(nombre, Qt::ElideMiddle, std::max(resto, 0)) + sufijo;
}

QString consejo_para(const QString& nombre) {
  return Qt::convertFromPlainText(partir_palabras_largas(nombre), Qt::WhiteSpaceNormal);
}

}  // namespace app
