/*
 * Drives the about box through mouse events: a window is built for each test, its credit line is
 * pressed, and the box is then looked up by object name among the window's descendants. The texts
 * it shows are compared with the files and build definitions they come from. The window gets
 * dialogs that answer at once, so no run waits on a user. The last test builds the box directly,
 * to feed it notices of its own.
 */
#include "app/acerca_de.h"

#include <memory>
#include <string>

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "app/app_dron.h"
#include "app/dialogos.h"
#include "lote/prueba_util.h"

namespace app {
namespace {

using namespace lote::prueba;  // temporary folders

// The window never asks for a folder or shows a message box in these tests.
class SinDialogos : public Dialogos {
 public:
  QString elegir_carpeta() override { return {}; }
  void aviso(const QString&, const QString&) override {}
  bool informacion(const QString&, const QString&, const QString&, const QString&) override {
    return false;
  }
  void error(const QString&, const QString&) override {}
};

// A missing part yields a text naming it, so the caller's comparison fails with a readable message
// instead of going through a null pointer.
QString texto_de(QDialog* caja, const char* nombre) {
  if (auto* label = caja->findChild<QLabel*>(nombre)) return label->text();
  if (auto* panel = caja->findChild<QPlainTextEdit*>(nombre)) return panel->toPlainText();
  return QStringLiteral("<no hay %1>").arg(nombre);
}

// A file that can't be opened reads as an empty string, the same as an empty file, so callers must
// tell the two apart themselves.
QString leer(const QString& ruta) {
  QFile archivo(ruta);
  return archivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(archivo.readAll()) : QString();
}

// The notices pane shows the file at `ruta` verbatim, or says it looked there.
void verificar_avisos(const QString& mostrado, const QString& ruta) {
  // A failed QCOMPARE or QVERIFY2 here returns from this helper only; the failure is recorded, but
  // the calling test goes on.
  if (QFile::exists(ruta)) {
    QCOMPARE(mostrado, leer(ruta));
  } else {
    QVERIFY2(mostrado.startsWith("No se pudo leer " + ruta + ": "), qPrintable(mostrado));
  }
}

QColor tinta(QWidget* widget) {
  // The colour comes from the window's style sheet, which reaches the palette only once the widget
  // is polished.
  widget->ensurePolished();
  return widget->palette().color(widget->foregroundRole());
}

}  // namespace

// Qt Test runs init() and cleanup() around every slot, and around each row of a slot with a _data
// partner, so no open box carries over.
class AcercaDeTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    root_ = std::make_unique<QWidget>();
    app_ = std::make_unique<AppDron>(root_.get(), &dialogos_);
    root_->show();
    QVERIFY(QTest::qWaitForWindowExposed(root_.get()));
    credito_ = root_->findChild<QLabel*>("credito");
    QVERIFY(credito_ != nullptr);
  }

  void cleanup() {
    // The window object goes before the widgets it was built on, as its destructor may still have
    // a run to stop and join.
    app_.reset();
    root_.reset();
  }

  // The credit line is still the plain grey mark at the window's foot; only
  // the pointer over it says it can be clicked.
  void CreditKeepsItsLookAndShowsAHand() {
    QCOMPARE(credito_->text(), QString("© Peltaron"));
    QCOMPARE(tinta(credito_), QColor("#bdc3c7"));
    QCOMPARE(credito_->font().pointSize(), 8);
    QCOMPARE(credito_->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(root_->findChild<QDialog*>("acerca_de") == nullptr);
  }

  void ClickOnTheCreditOpensTheBoxWithNameVersionAndLicence() {
    QTest::mouseClick(credito_, Qt::LeftButton);

    auto* caja = root_->findChild<QDialog*>("acerca_de");
    QVERIFY(caja != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(caja));
    QCOMPARE(caja->windowTitle(), QString("Acerca de Generador de Overlay"));
    QCOMPARE(texto_de(caja, "acerca_nombre"), QString("Generador de Overlay"));
    // The version CMake gives the project, as every other place shows it.
    QCOMPARE(texto_de(caja, "acerca_version"), QString("Versión " OVERLAY_VERSION));
    QCOMPARE(QString(version_programa()), QString(OVERLAY_VERSION));
    // Our licence word for word, as the repository has it.
    const QString licencia = leer(OVERLAY_LICENCIA);
    // Without this check, a licence file that can't be read would compare as empty text and could
    // match an empty pane.
    QVERIFY(licencia.startsWith("MIT License"));
    QCOMPARE(texto_de(caja, "acerca_licencia"), licencia);
    // The notices where this system keeps them (in a build tree, not there).
    verificar_avisos(texto_de(caja, "acerca_avisos"), ruta_avisos());
  }

  void ClicksThatAreNotALeftClickOnTheLineOpenNothing_data() {
    QTest::addColumn<Qt::MouseButton>("boton");
    QTest::addColumn<bool>("soltar_fuera");
    QTest::newRow("botón derecho") << Qt::RightButton << false;
    QTest::newRow("arrastrado fuera antes de soltar") << Qt::LeftButton << true;
  }

  void ClicksThatAreNotALeftClickOnTheLineOpenNothing() {
    QFETCH(Qt::MouseButton, boton);
    QFETCH(bool, soltar_fuera);
    // Past the label on both axes: a label 60 wide and 12 high gives (65, 17), which its rect()
    // does not contain.
    const QPoint fuera(credito_->width() + 5, credito_->height() + 5);
    QTest::mousePress(credito_, boton);
    // A null QPoint makes QTest use the widget's centre, so the right-button row releases inside
    // the label and is refused for its button alone.
    QTest::mouseRelease(credito_, boton, {}, soltar_fuera ? fuera : QPoint());
    QVERIFY(root_->findChild<QDialog*>("acerca_de") == nullptr);
  }

  void ASecondClickRaisesTheOpenBoxAndCloseEndsIt() {
    QTest::mouseClick(credito_, Qt::LeftButton);
    QTest::mouseClick(credito_, Qt::LeftButton);
    // The event filter keeps a QPointer to its box, so the second click finds it set and only
    // raises it.
    QCOMPARE(root_->findChildren<QDialog*>("acerca_de").size(), 1);

    auto* cerrar = root_->findChild<QPushButton*>("acerca_cerrar");
    QVERIFY(cerrar != nullptr);
    QCOMPARE(cerrar->text(), QString("Cerrar"));
    cerrar->click();
    // WA_DeleteOnClose deletes the box later, from the event loop, so its absence has to be waited
    // for.
    QTRY_VERIFY(root_->findChild<QDialog*>("acerca_de") == nullptr);

    // Once the box is deleted the QPointer is null again, and this click must build a new one.
    QTest::mouseClick(credito_, Qt::LeftButton);
    QVERIFY(root_->findChild<QDialog*>("acerca_de") != nullptr);
  }

  void NoticesAreTheFileVerbatimOrSayWhereTheyWereLookedFor_data() {
    QTest::addColumn<QByteArray>("contenido");  // empty: no file at all
    // Tells an empty file from a missing one, since both rows carry empty bytes.
    QTest::addColumn<bool>("existe");
    // Licence texts carry names in many scripts and markup-like lines.
    QTest::newRow("texto UTF-8 tal cual")
        << QByteArray("Copyright © 1991-2024 Thomas G. Lane, Guido Vollbeding\n"
                      "  <b>no es marcado</b> & año ñ 北\n\n")
        << true;
    QTest::newRow("archivo vacío") << QByteArray() << true;
    QTest::newRow("no existe") << QByteArray() << false;
  }

  void NoticesAreTheFileVerbatimOrSayWhereTheyWereLookedFor() {
    QFETCH(QByteArray, contenido);
    QFETCH(bool, existe);
    CarpetaTemporal tmp;
    const std::string ruta = tmp / "avisos.txt";
    if (existe) escribir(ruta, contenido.toStdString());

    // The constructor reads the notices, so the box need not be shown. It can live on the stack
    // because only the click path sets WA_DeleteOnClose, and it is gone before cleanup() deletes
    // its parent.
    AcercaDe caja(root_.get(), QString::fromStdString(ruta));

    verificar_avisos(texto_de(&caja, "acerca_avisos"), QString::fromStdString(ruta));
    // Compares with the bytes written, not with what leer() makes of the file, so a fault shared
    // by both readings would still show.
    if (existe) QCOMPARE(texto_de(&caja, "acerca_avisos"), QString::fromUtf8(contenido));
  }

 private:
  std::unique_ptr<QWidget> root_;
  // The window object keeps a reference to this, so it is declared before app_ in order to outlive
  // it.
  SinDialogos dialogos_;
  std::unique_ptr<AppDron> app_;
  // Owned by root_; valid from init() until cleanup().
  QLabel* credito_ = nullptr;
};

}  // namespace app

// The Q_OBJECT class is defined in a .cc file, so its moc output has to be included here as well.
QTEST_MAIN(app::AcercaDeTest)
#include "acerca_de_test.moc"
