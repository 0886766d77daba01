// For the window's tests: dialogs that answer from a script and record
// every message box instead of showing it, so that no test waits on a
// modal loop; and a logo to choose.
#ifndef APP_DIALOGOS_PRUEBA_H_
#define APP_DIALOGOS_PRUEBA_H_

#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include "app/dialogos.h"

namespace app::prueba {

struct Caja {
  QString tipo, titulo, texto, detalles, accion;
};

// Answers each chooser from its own script (an empty answer, or none left,
// is a cancel).
class DialogosFalsos : public Dialogos {
 public:
  QString elegir_carpeta() override { return respuestas.isEmpty() ? QString() : respuestas.takeFirst(); }
  QString elegir_logotipo() override { return logotipos.isEmpty() ? QString() : logotipos.takeFirst(); }
  void aviso(const QString& t, const QString& x) override { cajas.push_back({"aviso", t, x, {}, {}}); }
  bool informacion(const QString& t, const QString& x, const QString& d,
                   const QString& a) override {
    cajas.push_back({"informacion", t, x, d, a});
    return abrir_carpeta;
  }
  void error(const QString& t, const QString& x) override { cajas.push_back({"error", t, x, {}, {}}); }

  QStringList respuestas;  // the folder chooser's
  QStringList logotipos;   // the logo's file chooser's
  std::vector<Caja> cajas;
  bool abrir_carpeta = false;  // the closing box's answer
};

// A PNG logo `ancho` x `alto` with transparency: an opaque orange block
// on its left half, a half-transparent white one on its right.
inline std::string logotipo_png(int ancho, int alto) {
  QImage imagen(ancho, alto, QImage::Format_ARGB32);
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      imagen.setPixelColor(x, y, x < ancho / 2 ? QColor(230, 126, 34) : QColor(255, 255, 255, 128));
    }
  }
  QByteArray bytes;
  QBuffer salida(&bytes);
  salida.open(QIODevice::WriteOnly);
  imagen.save(&salida, "PNG");
  return bytes.toStdString();
}

}  // namespace app::prueba

#endif  // APP_DIALOGOS_PRUEBA_H_
