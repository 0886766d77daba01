// What the status line says of the photo in hand: "Procesando: <name>",
// the name shortened in the middle ("DJI_00…_overlay.jpg") to the line's
// width so that the window keeps its size, and the whole name for its
// tooltip, escaped (Qt would read a name that looks like markup as markup)
// and free to wrap however long it is. And the caption's line, shortened
// to its width the same way.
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

// The caption's summary `leyenda` and, when `banda` is not empty, "; " and
// the band's, fitted to `ancho` pixels of `medidas`: the band's part, the
// user's own choices, is kept whole while it takes at most three quarters of
// the width (shortened in the middle past that: a long logo name); the
// caption's is shortened at its end to what is left.
QString texto_resumen(const QString& leyenda, const QString& banda, const QFontMetrics& medidas,
                      int ancho);

}  // namespace app

#endif  // APP_TEXTO_ESTADO_H_
