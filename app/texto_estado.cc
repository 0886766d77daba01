/*
 * Builds the status texts by measuring the fixed part in pixels first and eliding the variable
 * part into what remains.
 */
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
  // Splitting comes first, on the plain name, so it can't cut through an escape such as &amp;.
  return Qt::convertFromPlainText(partir_palabras_largas(nombre), Qt::WhiteSpaceNormal);
}

QString texto_resumen(const QString& leyenda, const QString& banda, const QFontMetrics& medidas,
                      int ancho) {
  if (banda.isEmpty()) return medidas.elidedText(leyenda, Qt::ElideRight, ancho);
  // With `ancho` 400 the band gets at most 300; if it takes 120, the caption has 280 left.
  const QString cola = medidas.elidedText("; " + banda, Qt::ElideMiddle, ancho * 3 / 4);
  const int resto = ancho - medidas.horizontalAdvance(cola);
  return medidas.elidedText(leyenda, Qt::ElideRight, std::max(resto, 0)) + cola;
}

}  // namespace app
