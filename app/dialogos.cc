#include "app/dialogos.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

// The texts carry file and folder names, which are shown as they are:
// a photo named "<b>x.jpg" must not turn bold, nor "a&lt;b.jpg" into "a<b.jpg".
bool mostrar_caja(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                  const QString& texto, const QString& detalles = {},
                  const QString& accion = {}) {
  QMessageBox caja(icono, titulo, partir_palabras_largas(texto), QMessageBox::Ok, padre);
  caja.setTextFormat(Qt::PlainText);
  if (!detalles.isEmpty()) caja.setDetailedText(detalles);  // always plain text
  QPushButton* boton = accion.isEmpty() ? nullptr : caja.addButton(accion, QMessageBox::ActionRole);
  if (boton != nullptr) boton->setObjectName("accion");
  caja.exec();
  return boton != nullptr && caja.clickedButton() == boton;
}

}  // namespace

std::string bytes_de_ruta(const QString& ruta) {
  return QDir::toNativeSeparators(ruta).toStdString();
}

QString texto_de_ruta(const std::string& ruta) { return QString::fromStdString(ruta); }

QString partir_palabras_largas(const QString& texto) {
  constexpr int kTramo = 40;
  constexpr QChar kEspacioSinAncho(0x200B);
  QString partible;
  partible.reserve(texto.size() + texto.size() / kTramo);
  int seguidos = 0;
  for (const QChar c : texto) {
    partible += c;
    seguidos = c.isSpace() ? 0 : seguidos + 1;
    // Never between the two halves of a surrogate pair.
    if (seguidos >= kTramo && !c.isHighSurrogate()) {
      partible += kEspacioSinAncho;
      seguidos = 0;
    }
  }
  return partible;
}

QDialogButtonBox* botones_aceptar_cancelar(QDialog* dialogo) {
  auto* botones =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialogo);
  botones->setObjectName("botones");
  botones->button(QDialogButtonBox::Ok)->setText("Aceptar");
  botones->button(QDialogButtonBox::Cancel)->setText("Cancelar");
  QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, &QDialog::accept);
  QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
  return botones;
}

// Qt's choosers give '/' on every system; the window shows a path as the
// system writes it (C:\vuelo on Windows), as a dropped folder is shown.
QString DialogosQt::elegir_carpeta() {
  return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(padre_));
}

QString DialogosQt::elegir_logotipo() {
  return QDir::toNativeSeparators(QFileDialog::getOpenFileName(
      padre_, "Logotipo", {},
      QString::fromUtf8("Imágenes (*.png *.jpg *.jpeg);;Todos los archivos (*)")));
}

void DialogosQt::aviso(const QString& titulo, const QString& texto) {
  mostrar_caja(padre_, QMessageBox::Warning, titulo, texto);
}

bool DialogosQt::informacion(const QString& titulo, const QString& texto,
                             const QString& detalles, const QString& accion) {
  return mostrar_caja(padre_, QMessageBox::Information, titulo, texto, detalles, accion);
}

void DialogosQt::error(const QString& titulo, const QString& texto) {
  mostrar_caja(padre_, QMessageBox::Critical, titulo, texto);
}

}  // namespace app
