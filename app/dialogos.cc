#include "app/dialogos.h"

#include <QFileDialog>
#include <QMessageBox>

namespace app {

QString DialogosQt::elegir_carpeta() { return QFileDialog::getExistingDirectory(padre_); }

void DialogosQt::aviso(const QString& titulo, const QString& texto) {
  QMessageBox::warning(padre_, titulo, texto);
}

void DialogosQt::informacion(const QString& titulo, const QString& texto,
                             const QString& detalles) {
  if (detalles.isEmpty()) {
    QMessageBox::information(padre_, titulo, texto);
    return;
  }
  QMessageBox caja(QMessageBox::Information, titulo, texto, QMessageBox::Ok, padre_);
  caja.setDetailedText(detalles);
  caja.exec();
}

void DialogosQt::error(const QString& titulo, const QString& texto) {
  QMessageBox::critical(padre_, titulo, texto);
}

}  // namespace app
