#include "app/dialogo_leyenda.h"

#include <functional>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/dialogos_prueba.h"
#include "estampado/logotipo.h"
#include "lote/lote.h"
#include "lote/prueba_util.h"

namespace app {
namespace {

using lote::prueba::CarpetaTemporal;
using prueba::DialogosFalsos;
using stamping::OpcionesLeyenda;
using stamping::PosicionBanda;
using stamping::TamanoBanda;

constexpr char kLeyendaDeHoy[] =
    "LAT: +46.8427776 | LON: -91.9942994 | ALT (MSL): +512.25m | RELATIVE ALT: +98.50m | © Peltaron";

lote::PeticionVistaPrevia desde(const std::string& origen) {
  lote::PeticionVistaPrevia carpetas;
  carpetas.origen = origen;
  return carpetas;
}

// The preview a run's first photo `nombre` of `origen` gets with the
// default caption and the band `banda` (its logo read from its file),
// fitted to the dialog's 400 x 280 place as the dialog fits it.
QImage vista_esperada(const std::string& origen, const std::string& nombre,
                      const BandaVentana& banda) {
  lote::FotoReducida reducida;
  const lote::VistaPrevia v = lote::vista_previa_de_foto(
      origen, nombre, {}, lote::kCopyright, lote::prueba::fuentes_de_prueba(), 400, 280, reducida,
      opciones_banda(banda, banda.logo.isEmpty() ? nullptr : leer_logotipo(banda.logo).logo));
  const stamping::ImagenRgb& im = v.imagen;
  return QImage(im.pixeles.data(), im.ancho, im.alto, 3 * im.ancho, QImage::Format_RGB888)
      .scaled(400, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB888);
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
  QImage vista(QDialog& d) {
    return hijo<QLabel>(d, "lbl_vista")->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
  }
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
    DialogoLeyenda d(OpcionesLeyenda{}, {}, desde(origen.ruta()), nullptr);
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
    DialogoLeyenda d(OpcionesLeyenda{}, {}, desde(origen.ruta()), nullptr);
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

  // The band's place and size and the logo: each choice is what the dialog
  // gives back, and the preview is the very one a run's preview makes with
  // them. A logo chosen shows its file's name and lets "Quitar" remove it;
  // a cancelled chooser changes nothing; "Restablecer" brings the default
  // band back, without a logo.
  void LaBandaYElLogotipoSeEligen() {
    CarpetaTemporal origen, logos;
    lote::prueba::escribir(origen / "dron.jpg",
                           lote::prueba::foto_con_xmp(1200, 900, "+46.8427776", "-91.9942994"));
    lote::prueba::escribir(logos / "empresa.png", prueba::logotipo_png(60, 30));
    const QString logo = texto_de_ruta(logos / "empresa.png");
    DialogosFalsos dialogos;
    DialogoLeyenda d(OpcionesLeyenda{}, {}, desde(origen.ruta()), nullptr, &dialogos);
    QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
    QVERIFY(esperar(vistas));
    auto* quitar = hijo<QPushButton>(d, "btn_quitar_logo");
    QCOMPARE(hijo<QLabel>(d, "lbl_logo")->text(), QString("Sin logotipo"));
    QVERIFY(!quitar->isEnabled());
    QCOMPARE(d.banda(), BandaVentana{});
    const QImage inicial = vista(d);
    QCOMPARE(inicial, vista_esperada(origen.ruta(), "dron.jpg", {}));

    QTest::mouseClick(hijo<QPushButton>(d, "btn_logo"), Qt::LeftButton);  // cancelled
    QCOMPARE(d.banda(), BandaVentana{});
    QVERIFY(dialogos.cajas.empty());

    const auto arriba = PosicionBanda::kArriba;
    const auto grande = TamanoBanda::kGrande;
    struct {
      std::function<void()> cambiar;
      BandaVentana esperada;
      QString nombre;
    } pasos[] = {
        {[&] { hijo<QComboBox>(d, "cmb_banda")->setCurrentIndex(1); }, {arriba, {}, {}},
         "Sin logotipo"},
        {[&] { hijo<QComboBox>(d, "cmb_tamano")->setCurrentIndex(1); }, {arriba, grande, {}},
         "Sin logotipo"},
        {[&] {
           dialogos.logotipos << logo;
           QTest::mouseClick(hijo<QPushButton>(d, "btn_logo"), Qt::LeftButton);
         },
         {arriba, grande, logo}, "empresa.png"},
        {[&] { hijo<QComboBox>(d, "cmb_banda")->setCurrentIndex(0); }, {{}, grande, logo},
         "empresa.png"},
        {[&] { QTest::mouseClick(quitar, Qt::LeftButton); }, {{}, grande, {}}, "Sin logotipo"},
    };
    for (const auto& paso : pasos) {
      paso.cambiar();
      QVERIFY(esperar(vistas));
      QCOMPARE(d.banda(), paso.esperada);
      QCOMPARE(hijo<QLabel>(d, "lbl_logo")->text(), paso.nombre);
      QCOMPARE(quitar->isEnabled(), !paso.esperada.logo.isEmpty());
      QVERIFY(vista(d) == vista_esperada(origen.ruta(), "dron.jpg", paso.esperada));
      QVERIFY(vista(d) != inicial);  // every step leaves a band other than the default
    }
    QVERIFY(dialogos.cajas.empty());
    QCOMPARE(d.opciones(), OpcionesLeyenda{});  // the caption is not touched

    dialogos.logotipos << logo;
    QTest::mouseClick(hijo<QPushButton>(d, "btn_logo"), Qt::LeftButton);
    QVERIFY(esperar(vistas));
    QTest::mouseClick(hijo<QPushButton>(d, "btn_restablecer"), Qt::LeftButton);
    QVERIFY(esperar(vistas));
    QCOMPARE(d.banda(), BandaVentana{});
    QVERIFY(!quitar->isEnabled());
  }

  // A file that can't be a logo is refused as it is chosen: a box names it
  // and says why, and the logo chosen before stays, as does its preview. A
  // logo given to the dialog that can't be read any more stays chosen, for
  // the run to refuse; the warning line says why, "Aceptar" still works.
  void UnLogotipoIlegibleSeRechaza() {
    CarpetaTemporal origen, logos;
    lote::prueba::escribir_foto(origen / "a.jpg");
    lote::prueba::escribir(logos / "empresa.png", prueba::logotipo_png(8, 4));
    const std::string png = prueba::logotipo_png(200, 100);
    lote::prueba::escribir(logos / "texto.png", "Peltaron S.L.\n");
    lote::prueba::escribir(logos / "vacio.png", "");
    lote::prueba::escribir(logos / "cortado.png", png.substr(0, png.size() / 2));
    const BandaVentana buena{.logo = texto_de_ruta(logos / "empresa.png")};
    DialogosFalsos dialogos;
    DialogoLeyenda d(OpcionesLeyenda{}, buena, desde(origen.ruta()), nullptr, &dialogos);
    QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
    QVERIFY(esperar(vistas));
    const QImage con_logo = vista(d);
    QCOMPARE(aviso(d), QString());

    const struct {
      const char* archivo;
      QString motivo;
    } casos[] = {
        {"texto.png", "no es una imagen PNG ni JPEG"},
        {"vacio.png", QString::fromUtf8("el archivo está vacío")},
        {"cortado.png", QString::fromUtf8("el archivo está cortado")},
        {"no_esta.png", "no se pudo abrir"},
    };
    for (const auto& c : casos) {
      const QString ruta = texto_de_ruta(logos / c.archivo);
      dialogos.logotipos << ruta;
      dialogos.cajas.clear();
      QTest::mouseClick(hijo<QPushButton>(d, "btn_logo"), Qt::LeftButton);
      QCOMPARE(dialogos.cajas.size(), 1u);
      const prueba::Caja& caja = dialogos.cajas[0];
      QCOMPARE(caja.tipo, QString("aviso"));
      QCOMPARE(caja.titulo, QString("Logotipo"));
      QVERIFY2(caja.texto.startsWith("No se puede leer el logotipo: " + ruta + ": " + c.motivo),
               qPrintable(caja.texto));
      QCOMPARE(d.banda(), buena);
      QCOMPARE(hijo<QLabel>(d, "lbl_logo")->text(), QString("empresa.png"));
      QVERIFY(aceptar_activo(d));
    }
    QVERIFY(vista(d) == con_logo);  // no new preview was asked for

    // Remembered as the system writes it, or with '/' as Qt's dialogs gave
    // it to earlier versions: the warning names it as the system writes it.
    const QString no_esta = texto_de_ruta(logos / "no_esta.png");
    for (const QString& recordada : {no_esta, QDir::fromNativeSeparators(no_esta)}) {
      const BandaVentana perdida{.logo = recordada};
      DialogoLeyenda sin(OpcionesLeyenda{}, perdida, desde(origen.ruta()), nullptr, &dialogos);
      QSignalSpy otras(&sin, &DialogoLeyenda::vista_previa_mostrada);
      QVERIFY(esperar(otras));
      QVERIFY2(aviso(sin).startsWith("No se puede leer el logotipo: " + no_esta + ": no se pudo abrir"),
               qPrintable(aviso(sin)));
      QCOMPARE(sin.banda(), perdida);
      QVERIFY(aceptar_activo(sin));
      QVERIFY(vista(sin) == vista_esperada(origen.ruta(), "a.jpg", {}));
    }
  }

  // Without a source, or with one that holds no photo, the preview's place
  // says so in Spanish.
  void SinFotoLoDice() {
    CarpetaTemporal vacia;
    for (const auto& [origen, texto] :
         {std::pair<std::string, QString>{"", QString::fromUtf8(lote::kSinOrigenVistaPrevia)},
          {vacia.ruta(), QString::fromUtf8(lote::kSinArchivos)}}) {
      DialogoLeyenda d(OpcionesLeyenda{}, {}, desde(origen), nullptr);
      QSignalSpy vistas(&d, &DialogoLeyenda::vista_previa_mostrada);
      QVERIFY(esperar(vistas));
      QCOMPARE(hijo<QLabel>(d, "lbl_vista")->text(), texto);
      QVERIFY(hijo<QLabel>(d, "lbl_vista")->pixmap().isNull());
      QVERIFY(aceptar_activo(d));
    }
  }

  // The main window's line names the pieces shown, and the formats when
  // they are not the default; then the band's choices that are not.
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

    // The band's choices, only those not the default.
    const QString logo = QString::fromUtf8("/home/ana/Logotipos/empresa ñ.png");
    const struct {
      BandaVentana banda;
      const char* resumen;
    } bandas[] = {
        {{}, ""},
        {{PosicionBanda::kArriba, {}, {}}, "banda arriba"},
        {{{}, TamanoBanda::kGrande, {}}, "banda grande"},
        {{{}, {}, logo}, "logotipo empresa ñ.png"},
        {{PosicionBanda::kArriba, TamanoBanda::kGrande, logo}, "banda arriba, grande, logotipo empresa ñ.png"},
    };
    for (const auto& b : bandas) QCOMPARE(resumen_banda(b.banda), QString::fromUtf8(b.resumen));
  }
};

}  // namespace app

QTEST_MAIN(app::DialogoLeyendaTest)
#include "dialogo_leyenda_test.moc"
