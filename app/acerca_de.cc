#include "app/acerca_de.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "lote/huella.h"

namespace app {

// Our own licence, compiled in from the repository's LICENSE (app/CMakeLists.txt).
extern const char kTextoLicencia[];

namespace {


// The whole file as UTF-8 text, or a line saying it could not be read.
QString leer_texto(const QString& ruta) {
  QFile archivo(ruta);
  if (!archivo.open(QIODevice::ReadOnly)) {
    return QStringLiteral("No se pudo leer %1: %2.").arg(ruta, archivo.errorString());
  }
  return QString::fromUtf8(archivo.readAll());
}

// Licence texts are laid out for a fixed-width face and run long: shown
// whole, unwrapped, read-only, in a pane that scrolls.
QPlainTextEdit* panel_de_texto(const QString& texto, const char* nombre, QWidget* padre) {
  auto* panel = new QPlainTextEdit(padre);
  panel->setObjectName(nombre);
  panel->setReadOnly(true);
  panel->setLineWrapMode(QPlainTextEdit::NoWrap);
  panel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  panel->setPlainText(texto);
  return panel;
}

QLabel* linea(const QString& texto, const char* nombre, QWidget* padre) {
  auto* label = new QLabel(texto, padre);
  label->setObjectName(nombre);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// Opens the box on a left click of the label it is installed on.
class AlPulsar : public QObject {
 public:
  AlPulsar(QLabel* credito, const QString& avisos) : QObject(credito), avisos_(avisos) {}

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() == QEvent::MouseButtonRelease) {
      auto* label = static_cast<QLabel*>(objeto);
      const auto* raton = static_cast<QMouseEvent*>(evento);
      // A press dragged off the label before release is not a click.
      if (raton->button() == Qt::LeftButton && label->rect().contains(raton->position().toPoint())) {
        abrir(label);
        return true;
      }
    }
    return QObject::eventFilter(objeto, evento);
  }

 private:
  void abrir(QLabel* credito) {
    if (!caja_) {
      caja_ = new AcercaDe(credito->window(), avisos_);
      caja_->setAttribute(Qt::WA_DeleteOnClose);
      caja_->open();
    }
    caja_->raise();
    caja_->activateWindow();
  }

  const QString avisos_;
  QPointer<AcercaDe> caja_;
};

}  // namespace

// The one the copies' fingerprint records: a literal, so its view ends in NUL.
const char* version_programa() { return lote::version_programa().data(); }

AcercaDe::AcercaDe(QWidget* padre, const QString& avisos) : QDialog(padre) {
  setObjectName("acerca_de");
  setWindowTitle(QStringLiteral("Acerca de %1").arg(kNombrePrograma));
  resize(620, 440);

  auto* pila = new QVBoxLayout(this);
  QLabel* nombre = linea(kNombrePrograma, "acerca_nombre", this);
  QFont grande = nombre->font();
  grande.setBold(true);
  grande.setPointSizeF(grande.pointSizeF() * 1.4);
  nombre->setFont(grande);
  pila->addWidget(nombre);
  pila->addWidget(
      linea(QStringLiteral("Versión %1").arg(version_programa()), "acerca_version", this));
  pila->addWidget(linea(QStringLiteral("Distribuido bajo la licencia MIT. Incluye código de "
                                       "terceros con sus propias licencias, detalladas abajo."),
                        "acerca_resumen", this));

  auto* pestanas = new QTabWidget(this);
  pestanas->addTab(panel_de_texto(QString::fromUtf8(kTextoLicencia), "acerca_licencia", pestanas),
                   QStringLiteral("Licencia"));
  pestanas->addTab(panel_de_texto(leer_texto(avisos), "acerca_avisos", pestanas),
                   QStringLiteral("Avisos de terceros"));
  pila->addWidget(pestanas, 1);

  auto* botones = new QDialogButtonBox(this);
  QPushButton* cerrar = botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
  cerrar->setObjectName("acerca_cerrar");
  connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
  pila->addWidget(botones);
}

void abrir_acerca_de_al_pulsar(QLabel* credito, const QString& avisos) {
  credito->setCursor(Qt::PointingHandCursor);
  credito->installEventFilter(new AlPulsar(credito, avisos));
}

}  // namespace app
