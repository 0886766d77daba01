#include "app/dialogos.h"

#include <QFileDialog>
#include <QMessageBox>

namespace app {

namespace {

// The texts carry file and folder names, which are shown as they are:
// a photo named "<b>x.jpg" must not turn bold, nor "a&lt;b.jpg" into "a<b.jpg".
void mostrar_caja(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                  const QString& texto, const QString& detalles = {}) {
  QMessageBox caja(icono, titulo, texto, QMessageBox::Ok, padre);
  caja.setTextFormat(Qt::PlainText);
  if (!detalles.isEmpty()) caja.setDetailedText(detalles);  // always plain text
  caja.exec();
}

}  // namespace

QString DialogosQt::elegir_carpeta() { return QFileDialog::getExistingDirectory(padre_); }

void DialogosQt::aviso(const QString& titulo, const QString& texto) {
  mostrar_caja(padre_, QMessageBox::Warning, titulo, texto);
}

void DialogosQt::informacion(const QString& titulo, const QString& texto,
                             const QString& detalles) {
  mostrar_caja(padre_, QMessageBox::Information, titulo, texto, detalles);
}

void DialogosQt::error(const QString& titulo, const QString& texto) {
  mostrar_caja(padre_, QMessageBox::Critical, titulo, texto);
}

}  // namespace app
