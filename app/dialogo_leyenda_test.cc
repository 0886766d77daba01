#include "app/dialogo_leyenda.h"

#include <functional>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "lote/lote.h"
#include "lote/prueba_util.h"

namespace app {
namespace {

using lote::prueba::CarpetaTemporal;
using stamping::OpcionesLeyenda;

constexpr char kLeyendaDeHoy[] =
    "LAT: +46.8427776 | LON: -91.9942994 | ALT (MSL): +512.25m | RELATIVE ALT: +98.50m | © Peltaron";

lote::PeticionVistaPrevia desde(const std::string& origen) {
  lote::PeticionVistaPrevia carpetas;
  carpetas.origen = origen;
  return carpetas;
}

}  // namespace

class DialogoLeyendaTest : public QObject {
  Q_OBJECT

 private:
  template <typename T>
  T* hijo(QDialog& dialogo, const char* nombre) {
    T* w = dialogo.findChild<T*>(nombre);
    if (!w) qFatal("falta %s", nombre);
    return w;
  }
  // Waits for the preview the last change asked for (or its reason).
  static bool esperar(QSignalSpy& vistas) { return vistas.wait(60000); }
  QString leyenda(QDialog& d) { return hijo<QLabel>(d, "lbl_texto_leyenda")->text(); }
  QString aviso(QDialog& d) { return hijo<QLabel>(d, "lbl_aviso")->text(); }
  bool aceptar_activo(QDialog& d) {
    return hijo<QDialogButtonBox>(d, "botones")->button(QDialogButtonBox::Ok)->isEnabled();
  }

 private slots:
  // Each change gives a new preview of the first photo with the caption a
  // run would stamp; "Restablecer" brings today's caption back.
  void LaVistaPreviaSigueCadaCambio() {
    CarpetaTemporal origen;
    lote::prueba::escribir(origen / "dron.jpg",
                           lote::prueba::foto_con_xmp(1200, 900, "+46.8427776", "-91.9942994"));
    DialogoLeyenda d(OpcionesLeyenda{}, desde(origen.ruta()), nullptr);
    QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
    QVERIFY(esperar(vistas));
    QCOMPARE(leyenda(d), QString(kLeyendaDeHoy));
    const QPixmap primera = hijo<QLabel>(d, "lbl_vista")->pixmap();
    QVERIFY(!primera.isNull());
    QVERIFY(primera.width() <= 400 && primera.height() <= 280);
    QVERIFY(primera.width() >= 370);  // 4:3 fills the width

    struct {
      std::function<void()> cambiar;
      QString contiene, falta;
    } pasos[] = {
        {[&] { hijo<QCheckBox>(d, "chk_fecha")->setChecked(true); }, "DATE: ", ""},
        {[&] { hijo<QComboBox>(d, "cmb_coordenadas")->setCurrentIndex(1); }, "46°50'34.00\"N",
         "+46.8427776"},
        {[&] { hijo<QComboBox>(d, "cmb_unidades")->setCurrentIndex(1); }, "ALT (MSL): 1680.6ft",
         "512.25m"},
        {[&] { hijo<QCheckBox>(d, "chk_credito")->setChecked(false); }, "RELATIVE ALT", "©"},
        {[&] { hijo<QCheckBox>(d, "chk_rumbo")->setChecked(true); }, "HEADING: ", ""},
    };
    for (const auto& paso : pasos) {
      paso.cambiar();
      QVERIFY(esperar(vistas));
      QVERIFY2(leyenda(d).contains(paso.contiene), qPrintable(leyenda(d)));
      if (!paso.falta.isEmpty()) QVERIFY2(!leyenda(d).contains(paso.falta), qPrintable(leyenda(d)));
    }
    QVERIFY(hijo<QLabel>(d, "lbl_vista")->pixmap().toImage() != primera.toImage());
    QVERIFY(d.opciones() != OpcionesLeyenda{});

    QTest::mouseClick(hijo<QPushButton>(d, "btn_restablecer"), Qt::LeftButton);
    QVERIFY(esperar(vistas));
    QCOMPARE(leyenda(d), QString(kLeyendaDeHoy));
    QCOMPARE(d.opciones(), OpcionesLeyenda{});
  }

  // An own text in any script the face draws is taken; one with a
  // character it has no glyph for is refused with its name, and the
  // preview keeps the last good caption.
  void ElTextoPropioSinGlifoSeRechaza() {
    CarpetaTemporal origen;
    lote::prueba::escribir_foto(origen / "a.jpg");
    DialogoLeyenda d(OpcionesLeyenda{}, desde(origen.ruta()), nullptr);
    QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
    QVERIFY(esperar(vistas));
    QVERIFY(!hijo<QLineEdit>(d, "ent_texto")->isEnabled());
    hijo<QCheckBox>(d, "chk_texto")->setChecked(true);
    QVERIFY(hijo<QLineEdit>(d, "ent_texto")->isEnabled());
    QVERIFY(esperar(vistas));

    hijo<QLineEdit>(d, "ent_texto")->setText(QString::fromUtf8("Πύργος 7 — Вышка «Север»"));
    QVERIFY(esperar(vistas));
    QVERIFY(leyenda(d).contains(QString::fromUtf8("Πύργος 7 — Вышка «Север»")));
    QCOMPARE(aviso(d), QString());
    QVERIFY(aceptar_activo(d));

    vistas.clear();
    hijo<QLineEdit>(d, "ent_texto")->setText(QString::fromUtf8("Torre \u0378"));
    QVERIFY2(aviso(d).contains("U+0378"), qPrintable(aviso(d)));
    QVERIFY(!aceptar_activo(d));
    QVERIFY(leyenda(d).contains(QString::fromUtf8("Вышка")));  // the last good one

    hijo<QLineEdit>(d, "ent_texto")->setText("Torre 7");
    QVERIFY(esperar(vistas));
    QVERIFY(!leyenda(d).contains(QString::fromUtf8("\u0378")));
    QCOMPARE(aviso(d), QString());
    QVERIFY(aceptar_activo(d));
    QVERIFY(leyenda(d).contains("| Torre 7 | "));
  }

  // Without a source, or with one that holds no photo, the preview's place
  // says so in Spanish.
  void SinFotoLoDice() {
    CarpetaTemporal vacia;
    for (const auto& [origen, texto] :
         {std::pair<std::string, QString>{"", QString::fromUtf8(lote::kSinOrigenVistaPrevia)},
          {vacia.ruta(), QString::fromUtf8(lote::kSinArchivos)}}) {
      DialogoLeyenda d(OpcionesLeyenda{}, desde(origen), nullptr);
      QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
      QVERIFY(esperar(vistas));
      QCOMPARE(hijo<QLabel>(d, "lbl_vista")->text(), texto);
      QVERIFY(hijo<QLabel>(d, "lbl_vista")->pixmap().isNull());
      QVERIFY(aceptar_activo(d));
    }
  }

  // The main window's line names the pieces shown, and the formats when
  // they are not the default.
  void ElResumenDeLaLeyenda() {
    QCOMPARE(resumen_leyenda({}),
             QString::fromUtf8("Leyenda: posición, altitud, altitud relativa, crédito"));
    OpcionesLeyenda o;
    o.altitud = o.altitud_relativa = o.credito = false;
    o.fecha = o.texto_propio = true;
    o.coordenadas = stamping::FormatoCoordenadas::kGms;
    o.unidades = stamping::UnidadAltitud::kPies;  // no altitude shown: not said
    QCOMPARE(resumen_leyenda(o), QString::fromUtf8("Leyenda: posición, fecha y hora, texto propio (GMS)"));
    o.posicion = o.fecha = o.texto_propio = false;
    QCOMPARE(resumen_leyenda(o), QString::fromUtf8("Leyenda: vacía"));
  }
};

}  // namespace app

QTEST_MAIN(app::DialogoLeyendaTest)
#include "dialogo_leyenda_test.moc"
