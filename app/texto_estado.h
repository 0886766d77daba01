// What the status line says of the photo in hand: "Procesando: <name>",
// the name shortened in the middle ("DJI_00…_overlay.jpg") to the line's
// width so that the window keeps its size, and the whole name for its
// tooltip, escaped (Qt would read a name that looks like markup as markup)
// and free to wrap however long it is.
#ifndef APP_TEXTO_ESTADO_H_
#define APP_TEXTO_ESTADO_H_

#include <QString>

class QFontMetrics;

namespace app {

// `nombre` after the prefix and before `sufijo` (the time left, say),
// shortened to fit `ancho` pixels of `medidas` with both; with no room at
// all, the prefix, an ellipsis and the suffix.
QString texto_procesando(const QString& nombre, const QFontMetrics& medidas, int ancho,
                         const QString& sufijo = {});

QString consejo_para(const QString& nombre);

}  // namespace app

#endif  // APP_TEXTO_ESTADO_H_
