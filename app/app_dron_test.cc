#include "app/app_dron.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QUrl>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>

#include "app/ajustes.h"
#include "app/dialogo_leyenda.h"
#include "app/dialogos.h"
#include "app/dialogos_prueba.h"
#include "app/senales.h"
#include "app/texto_estado.h"
#include "archivos/archivo.h"
#include "estampado/logotipo.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"
#include "pruebas/exif_prueba.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace lote::prueba;  // fixtures: folders and photos made on the fly

using prueba::Caja;
using prueba::DialogosFalsos;

// Collects what is written to std::cerr while it lives.
class CapturaCerr {
 public:
  CapturaCerr() : anterior_(std::cerr.rdbuf(texto_.rdbuf())) {}
  ~CapturaCerr() { std::cerr.rdbuf(anterior_); }
  std::string texto() const { return texto_.str(); }

 private:
  std::ostringstream texto_;
  std::streambuf* anterior_;
};

QColor fondo(QWidget* widget) { return widget->grab().toImage().pixelColor(2, 2); }

QColor tinta(QWidget* widget) {
  widget->ensurePolished();
  return widget->palette().color(widget->foregroundRole());
}

QString ruta(const std::string& bytes) { return QString::fromStdString(bytes); }

// A name that rich text would show otherwise: "<b>x.jpg" where the system
// allows '<' in file names, "&lt;b&gt;x.jpg" where it does not (Windows).
// The probe leaves an empty file of that name, for the caller to write over.
std::string con_marcas(const CarpetaTemporal& carpeta, const std::string& etiqueta,
                       const std::string& resto) {
  const std::string angulos = "<" + etiqueta + ">" + resto;
  try {
    escribir(carpeta / angulos, "");
    return angulos;
  } catch (const std::exception&) {
    return "&lt;" + etiqueta + "&gt;" + resto;
  }
}

// A tooltip's characters as Qt shows them (read as markup when it looks like
// some), less the zero-width spaces that only let it wrap.
QString como_se_ve(const QString& consejo) {
  QTextDocument documento;
  if (Qt::mightBeRichText(consejo)) {
    documento.setHtml(consejo);
  } else {
    documento.setPlainText(consejo);
  }
  return documento.toPlainText().remove(QChar(0x200B));
}

struct CajaVista {
  Qt::TextFormat formato;
  QString titulo, texto, detalles;
};

// Runs `accion`, reading and closing every real message box it opens.
std::vector<CajaVista> cajas_reales(const std::function<void()>& accion) {
  std::vector<CajaVista> vistas;
  QTimer lector;
  lector.setInterval(0);
  QObject::connect(&lector, &QTimer::timeout, [&] {
    auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (caja == nullptr || !caja->isVisible()) return;
    vistas.push_back({caja->textFormat(), caja->windowTitle(),
                      caja->text().remove(QChar(0x200B)), caja->detailedText()});
    caja->accept();
  });
  lector.start();
  accion();
  lector.stop();
  return vistas;
}

// Where the system allows (POSIX), a sub-folder of `raiz` that can't be
// listed; false where none is made.
bool con_carpeta_ilegible(const std::string& raiz) {
#ifdef _WIN32
  (void)raiz;
  return false;
#else
  cadena_ilegible(raiz, "zona_larga");
  return true;
#endif
}

// What a run's report says of itself, read from its bytes as cairo writes
// them (plain dictionaries; a title or author in ASCII as a literal
// string), the same on every system the window runs on: its title and
// author, its pages, and its first page's size in whole points.
struct DatosPdf {
  std::string titulo, autor;
  int paginas = 0, ancho = 0, alto = 0;
  bool operator==(const DatosPdf&) const = default;
};
DatosPdf datos_pdf(const std::string& ruta) {
  const std::string pdf = stamping::prueba::leer(ruta);
  DatosPdf d;
  std::smatch m;
  if (std::regex_search(pdf, m, std::regex(R"(/Title \(([^)]*)\))"))) d.titulo = m[1];
  if (std::regex_search(pdf, m, std::regex(R"(/Author \(([^)]*)\))"))) d.autor = m[1];
  if (std::regex_search(pdf, m, std::regex(R"(/Type /Pages\s[^>]*/Count (\d+))"))) {
    d.paginas = std::stoi(m[1]);
  }
  if (std::regex_search(pdf, m, std::regex(R"(/MediaBox \[ 0 0 (\d+)[.\d]* (\d+)[.\d]* \])"))) {
    d.ancho = std::stoi(m[1]);
    d.alto = std::stoi(m[2]);
  }
  return d;
}

// Presses `boton` and gives the dialog named `nombre` it opens over
// `ventana` once it shows; null when none opened.
QDialog* abrir_dialogo(QPushButton* boton, QWidget* ventana, const char* nombre) {
  QTest::mouseClick(boton, Qt::LeftButton);
  auto* dialogo = ventana->findChild<QDialog*>(nombre);
  if (dialogo == nullptr || !QTest::qWaitFor([&] { return dialogo->isVisible(); })) return nullptr;
  return dialogo;
}

// Presses start and waits for the run to end, as the user waits for the
// closing box; returns at once when nothing starts (a warning instead).
void procesar(AppDron& app) {
  QSignalSpy fin(&app, &AppDron::ejecucion_terminada);
  app.procesar();
  if (app.en_marcha()) QVERIFY(fin.wait(120000));
}

}  // namespace

class AppDronTest : public QObject {
  Q_OBJECT

 private slots:
  // The settings of these tests live in a folder of their own, never in the
  // user's; each test starts from none.
  void initTestCase() {
    QCoreApplication::setOrganizationName("PruebaPeltaron");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(ajustes_.ruta()));
  }

  void init() {
    QSettings().clear();
    root_ = std::make_unique<QWidget>();
    dialogos_ = DialogosFalsos();
    app_ = std::make_unique<AppDron>(root_.get(), &dialogos_);
    root_->show();
  }

  void cleanup() {
    app_.reset();
    root_.reset();
  }

 private:
  // The window closed and opened again, as at the next start.
  void arrancar_de_nuevo() {
    root_->close();
    app_.reset();
    root_ = std::make_unique<QWidget>();
    app_ = std::make_unique<AppDron>(root_.get(), &dialogos_);
  }

 private slots:

  void StartsIdleWithTheFixedTexts() {
    QCOMPARE(root_->windowTitle(), QString("Peltaron | Mirelvo"));
    QCOMPARE(root_->size(), QSize(700, 450));
    QCOMPARE(app_->lbl_estado->text(), QString("Listo para comenzar"));
    QCOMPARE(tinta(app_->lbl_estado), QColor("#bdc3c7"));
    QCOMPARE(app_->btn_inicio->text(), QString("PROCESAR IMÁGENES"));
    QVERIFY(app_->btn_inicio->isEnabled());
    QCOMPARE(fondo(app_->btn_inicio), QColor("#27ae60"));
    QCOMPARE(app_->btn_inicio->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(app_->progreso->size(), QSize(500, 10));
    QCOMPARE(root_->findChild<QLabel*>("credito")->text(), QString::fromUtf8(lote::kCopyright));
    QCOMPARE(QString::fromUtf8(lote::kCopyright), QString("© Peltaron"));
    QVERIFY(!app_->chk_subcarpetas->isChecked());
    QCOMPARE(app_->chk_subcarpetas->text(), QString("Incluir subcarpetas"));
  }

  // What was used last comes back at the next start, even a folder that is
  // gone since (the run's own checks will say so).
  void LasRutasSeRecuerdanEntreArranques() {
    app_->ruta_origen.set("/tarjeta/DCIM");
    app_->ruta_destino.set("/ya/no/existe");
    app_->chk_subcarpetas->setChecked(true);
    arrancar_de_nuevo();
    QCOMPARE(app_->ruta_origen.get(), QString("/tarjeta/DCIM"));
    QCOMPARE(app_->ent_dest->text(), QString("/ya/no/existe"));
    QVERIFY(app_->chk_subcarpetas->isChecked());
  }

  // Dropped from the file manager: a folder fills the field it lands on,
  // or the source when it lands elsewhere; a file stands for its folder; a
  // web link is refused and changes nothing.
  void SoltarCarpetasArchivosYEnlaces() {
    CarpetaTemporal tmp;
    fs::create_directory(stamping::prueba::ruta_fs(tmp / "vuelo"));
    escribir_foto(tmp / "vuelo/a.jpg");
    const auto soltar = [](QWidget* sobre, const QUrl& url) {
      QMimeData datos;
      datos.setUrls({url});
      QDragEnterEvent entrar(QPoint(2, 2), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(sobre, &entrar);
      if (!entrar.isAccepted()) return false;
      QDropEvent dejar(QPointF(2, 2), Qt::CopyAction, &datos, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(sobre, &dejar);
      return dejar.isAccepted();
    };
    const QString vuelo = QDir::toNativeSeparators(QString::fromStdString(tmp / "vuelo"));
    QVERIFY(soltar(app_->ent_dest, QUrl::fromLocalFile(vuelo)));
    QCOMPARE(app_->ruta_destino.get(), vuelo);
    QVERIFY(app_->ruta_origen.get().isEmpty());
    QVERIFY(soltar(root_.get(), QUrl::fromLocalFile(QString::fromStdString(tmp / "vuelo/a.jpg"))));
    QCOMPARE(app_->ruta_origen.get(), vuelo);
    QVERIFY(!soltar(app_->ent_orig, QUrl("https://example.com/fotos/")));
    QCOMPARE(app_->ruta_origen.get(), vuelo);
  }

  // "Abrir carpeta" in the closing box shows the output folder; when the
  // system can't, a warning says so.
  void AbrirCarpetaMuestraLaSalida() {
    CarpetaTemporal origen, destino;
    escribir_foto(origen / "a.jpg");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    QList<QUrl> abiertas;
    bool puede = true;
    app_->abrir_carpeta = [&](const QUrl& url) {
      abiertas.push_back(url);
      return puede;
    };
    dialogos_.abrir_carpeta = true;
    procesar(*app_);
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].accion, QString("Abrir carpeta"));
    QCOMPARE(abiertas, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(destino / "overlay"))});

    puede = false;
    procesar(*app_);
    QCOMPARE(dialogos_.cajas.size(), 3u);
    QCOMPARE(dialogos_.cajas[2].tipo, QString("aviso"));
    QVERIFY(dialogos_.cajas[2].texto.startsWith("No se pudo abrir la carpeta de salida:"));
  }

  // With the box ticked a card's flights are stamped into folders of their
  // own under "overlay"; a folder that can't be read is named at the end.
  void SubcarpetasDesdeLaVentana() {
    CarpetaTemporal dcim, destino;
    for (const char* nombre : {"100MEDIA/DJI_0001.JPG", "101MEDIA/DJI_0001.JPG"}) {
      fs::create_directories(stamping::prueba::ruta_fs(dcim / nombre).parent_path());
      escribir_foto(dcim / nombre);
    }
    const bool hay_ilegible = con_carpeta_ilegible(dcim.ruta());
    app_->ruta_origen.set(ruta(dcim.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->chk_subcarpetas->setChecked(true);
    CapturaCerr errores;
    procesar(*app_);
    QCOMPARE(nombres_en(destino / "overlay/100MEDIA"), std::vector<std::string>{"DJI_0001_overlay.jpg"});
    QCOMPARE(nombres_en(destino / "overlay/101MEDIA"), std::vector<std::string>{"DJI_0001_overlay.jpg"});
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].texto.startsWith("Se han procesado 2 imágenes."), true);
    QCOMPARE(dialogos_.cajas[0].texto.contains("No se pudieron leer las carpetas: zona_larga"),
             hay_ilegible);
    QCOMPARE(dialogos_.cajas[0].detalles.contains("no se pudo leer la carpeta"), hay_ilegible);
  }

  // "Personalizar leyenda…" opens the dialog; what it accepts is the
  // caption of the next run (the very copy the batch makes with those
  // choices), is summed up under the fields and comes back at the next
  // start. A cancel changes nothing.
  void LaLeyendaElegidaSeUsaYSeRecuerda() {
    CarpetaTemporal origen, destino, referencia;
    escribir(origen / "dron.jpg", foto_con_xmp(300, 200, "+46.8427776", "-91.9942994"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    QCOMPARE(app_->lbl_leyenda->text(),
             QString::fromUtf8("Leyenda: posición, altitud, altitud relativa, crédito"));
    const auto abrir = [&] { return abrir_dialogo(app_->btn_leyenda, root_.get(), "dlg_leyenda"); };
    QDialog* d = abrir();
    QVERIFY(d);
    d->findChild<QCheckBox*>("chk_fecha")->setChecked(true);
    d->reject();
    QTRY_VERIFY(!root_->findChild<QDialog*>("dlg_leyenda"));
    QCOMPARE(app_->leyenda(), stamping::OpcionesLeyenda{});

    d = abrir();
    QVERIFY(d);
    d->findChild<QCheckBox*>("chk_rumbo")->setChecked(true);
    d->findChild<QCheckBox*>("chk_posicion")->setChecked(false);
    d->findChild<QCheckBox*>("chk_texto")->setChecked(true);
    d->findChild<QLineEdit*>("ent_texto")->setText(QString::fromUtf8("Вышка 7"));
    d->findChild<QComboBox*>("cmb_unidades")->setCurrentIndex(1);
    QTest::mouseClick(d->findChild<QDialogButtonBox*>("botones")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!root_->findChild<QDialog*>("dlg_leyenda"));
    stamping::OpcionesLeyenda elegida;
    elegida.posicion = false;
    elegida.rumbo = elegida.texto_propio = true;
    elegida.texto = "Вышка 7";
    elegida.unidades = stamping::UnidadAltitud::kPies;
    QCOMPARE(app_->leyenda(), elegida);
    QCOMPARE(app_->lbl_leyenda->toolTip(),
             QString::fromUtf8("Leyenda: altitud, altitud relativa, rumbo, texto propio, crédito (pies)"));

    procesar(*app_);
    const lote::Resultado esperado =
        lote::estampar_foto(origen.ruta(), "dron.jpg", lote::kCopyright, referencia.ruta(),
                            fuentes_de_prueba(), "dron_overlay.jpg", {}, elegida);
    QVERIFY(esperado.hecho);
    QVERIFY(esperado.leyenda.find("HEADING: N/A | Вышка 7 | ") != std::string::npos);
    QVERIFY(stamping::prueba::leer(destino / "overlay/dron_overlay.jpg") ==
            stamping::prueba::leer(referencia / "dron_overlay.jpg"));

    arrancar_de_nuevo();
    QCOMPARE(app_->leyenda(), elegida);
  }

  // A caption saved by another version, or edited by hand, never brings a
  // caption the window could not have made: unknown words give the usual
  // pieces, a text that can't be the caption's is dropped, and no word at
  // all is the caption with every piece off.
  void UnaLeyendaGuardadaRaraSeLeeConSentido() {
    struct {
      const char* piezas;
      const char* texto;
      const char* coordenadas;
      stamping::OpcionesLeyenda esperada;
    } casos[] = {
        {"posicion,altura", "", "gms", [] {
           stamping::OpcionesLeyenda o;
           o.coordenadas = stamping::FormatoCoordenadas::kGms;
           return o;
         }()},
        {"", "", "grados", [] {
           stamping::OpcionesLeyenda o;
           o.posicion = o.altitud = o.altitud_relativa = o.credito = false;
           return o;
         }()},
        {"texto,credito", "dos\nlíneas", "decimal", [] {
           stamping::OpcionesLeyenda o;
           o.posicion = o.altitud = o.altitud_relativa = false;
           return o;
         }()},
    };
    for (const auto& c : casos) {
      QSettings ajustes;
      ajustes.setValue("leyenda/piezas", c.piezas);
      ajustes.setValue("leyenda/texto", QString::fromUtf8(c.texto));
      ajustes.setValue("leyenda/coordenadas", c.coordenadas);
      ajustes.sync();
      QWidget otra;
      AppDron app(&otra, &dialogos_);
      QCOMPARE(app.leyenda(), c.esperada);
    }
  }

  // The band's place, size and logo chosen in the "Leyenda" dialog: the
  // next run's copies are those the batch makes with them (the logo read
  // from its file), the line under the fields names them, and they come
  // back at the next start.
  void LaBandaElegidaSeUsaYSeRecuerda() {
    CarpetaTemporal origen, destino, referencia, logos;
    escribir(origen / "dron.jpg", foto_con_xmp(640, 512, "+46.8427776", "-91.9942994"));
    escribir(logos / "acme.png", prueba::logotipo_png(120, 60));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    const QString logo = ruta(logos / "acme.png");
    QCOMPARE(app_->banda(), BandaVentana{});

    QDialog* d = abrir_dialogo(app_->btn_leyenda, root_.get(), "dlg_leyenda");
    QVERIFY(d);
    d->findChild<QComboBox*>("cmb_banda")->setCurrentIndex(1);
    d->findChild<QComboBox*>("cmb_tamano")->setCurrentIndex(1);
    dialogos_.logotipos << logo;
    QTest::mouseClick(d->findChild<QPushButton*>("btn_logo"), Qt::LeftButton);
    QTest::mouseClick(d->findChild<QDialogButtonBox*>("botones")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!root_->findChild<QDialog*>("dlg_leyenda"));
    const BandaVentana elegida{stamping::PosicionBanda::kArriba, stamping::TamanoBanda::kGrande, logo};
    QCOMPARE(app_->banda(), elegida);
    QVERIFY2(app_->lbl_leyenda->toolTip().startsWith(QString::fromUtf8(
                 "Leyenda: posición, altitud, altitud relativa, crédito; banda arriba, grande, "
                 "logotipo acme.png\n")),
             qPrintable(app_->lbl_leyenda->toolTip()));
    // The line keeps the band's choices whole and shortens the caption's.
    const QString linea = app_->lbl_leyenda->text();
    QVERIFY2(linea.startsWith("Leyenda: ") &&
                 linea.endsWith(QString::fromUtf8("…; banda arriba, grande, logotipo acme.png")),
             qPrintable(linea));
    QVERIFY(app_->lbl_leyenda->fontMetrics().horizontalAdvance(linea) <=
            app_->lbl_leyenda->contentsRect().width());

    procesar(*app_);
    QVERIFY(dialogos_.cajas.size() == 1 && dialogos_.cajas[0].titulo == "Hecho");
    stamping::OpcionesCopia copia;
    copia.banda = opciones_banda(elegida, stamping::Logotipo::leer(logos / "acme.png"));
    QVERIFY(lote::estampar_foto(origen.ruta(), "dron.jpg", lote::kCopyright, referencia.ruta(),
                                fuentes_de_prueba(), "dron_overlay.jpg", {}, {}, copia)
                .hecho);
    QVERIFY(stamping::prueba::leer(destino / "overlay/dron_overlay.jpg") ==
            stamping::prueba::leer(referencia / "dron_overlay.jpg"));

    arrancar_de_nuevo();
    QCOMPARE(app_->banda(), elegida);
  }

  // The logo is read again at the run's start: one that can't be read any
  // more (changed since it was chosen, or gone) is refused by a box that
  // names it and says why, before anything is made. A remembered logo gone
  // since is kept, so that the user hears of it.
  void UnLogotipoQueYaNoSeLeeSeRechazaAlEmpezar() {
    CarpetaTemporal origen, destino, logos;
    escribir_foto(origen / "a.jpg");
    escribir(logos / "empresa.png", prueba::logotipo_png(20, 10));
    const struct {
      const char* archivo;
      const char* contenido;  // null: the file is gone
      const char* motivo;
    } casos[] = {
        {"empresa.png", "<html>empresa</html>", "no es una imagen PNG ni JPEG"},
        {"no_esta.png", nullptr, "no se pudo abrir"},
    };
    for (const auto& c : casos) {
      const QString logo = ruta(logos / c.archivo);
      {
        QSettings ajustes;
        ajustes.setValue("banda/logo", logo);
      }
      QWidget otra;
      AppDron app(&otra, &dialogos_);
      QCOMPARE(app.banda().logo, logo);
      if (c.contenido != nullptr) escribir(logos / c.archivo, c.contenido);
      app.ruta_origen.set(ruta(origen.ruta()));
      app.ruta_destino.set(ruta(destino.ruta()));
      dialogos_.cajas.clear();
      CapturaCerr cerr;
      procesar(app);
      QVERIFY(!app.en_marcha());
      QCOMPARE(dialogos_.cajas.size(), 1u);
      QCOMPARE(dialogos_.cajas[0].tipo, QString("aviso"));
      QCOMPARE(dialogos_.cajas[0].titulo, QString("Logotipo"));
      const QString texto = dialogos_.cajas[0].texto;
      QVERIFY2(texto.startsWith("No se puede leer el logotipo: " + logo + ": " + c.motivo),
               qPrintable(texto));
      QVERIFY(QString::fromStdString(cerr.texto()).contains(texto));
      QVERIFY(!fs::exists(stamping::prueba::ruta_fs(destino / "overlay")));
      QVERIFY(app.btn_inicio->isEnabled());
    }
  }

  // The band's choices saved by another version, or edited by hand: a word
  // this version does not know reads as the default.
  void UnaBandaGuardadaRaraSeLeeConSentido() {
    const struct {
      const char* posicion;
      const char* tamano;
      BandaVentana esperada;
    } casos[] = {
        {"arriba", "grande", {stamping::PosicionBanda::kArriba, stamping::TamanoBanda::kGrande, {}}},
        {"lateral", "enorme", {}},
        {"Arriba", "GRANDE", {}},
        {"", "grande", {{}, stamping::TamanoBanda::kGrande, {}}},
    };
    for (const auto& c : casos) {
      QSettings ajustes;
      ajustes.setValue("banda/posicion", c.posicion);
      ajustes.setValue("banda/tamano", c.tamano);
      ajustes.sync();
      QCOMPARE(leer_ajustes().banda, c.esperada);
      QWidget otra;
      AppDron app(&otra, &dialogos_);
      QCOMPARE(app.banda(), c.esperada);
    }
  }

  // "Conservar metadatos": off by default; on, the run's copies are those
  // the batch makes carrying the source's metadata; remembered.
  void ConservarMetadatosDesdeLaVentana() {
    QVERIFY(!app_->chk_metadatos->isChecked());
    QCOMPARE(app_->chk_metadatos->text(), QString("Conservar metadatos"));
    CarpetaTemporal origen, destino, referencia;
    stamping::prueba::OpcionesJpeg o;
    o.app1 = std::string("Exif\0\0", 6) + stamping::prueba::exif_completo(false).tiff();
    escribir(origen / "a.jpg", stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(80, 60), o));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->chk_metadatos->setChecked(true);
    procesar(*app_);
    stamping::OpcionesCopia copia;
    copia.conservar_metadatos = true;
    const lote::Resultado esperado = lote::estampar_foto(
        origen.ruta(), "a.jpg", lote::kCopyright, referencia.ruta(), fuentes_de_prueba(),
        "a_overlay.jpg", {}, {}, copia);
    QVERIFY(esperado.hecho);
    const std::string hecha = stamping::prueba::leer(destino / "overlay/a_overlay.jpg");
    QVERIFY(hecha == stamping::prueba::leer(referencia / "a_overlay.jpg"));
    QVERIFY(hecha.find(std::string("Exif\0\0", 6)) != std::string::npos);
    QVERIFY(leer_ajustes().conservar_metadatos);
  }

  // "Conservar la calidad original": the window's copy is the batch's with
  // that choice; a photo that can't keep its data is named, with why, in
  // the closing box's details. Remembered.
  void CalidadOriginalDesdeLaVentana() {
    QVERIFY(!app_->chk_calidad->isChecked());
    QCOMPARE(app_->chk_calidad->text(), QString("Conservar la calidad original"));
    CarpetaTemporal origen, destino, referencia;
    const stamping::prueba::Imagen im = stamping::prueba::imagen_de_prueba(160, 120);
    escribir(origen / "a.jpg", stamping::prueba::codificar_jpeg(im));
    stamping::prueba::OpcionesJpeg aritmetica;
    aritmetica.aritmetico = true;
    escribir(origen / "b.jpg", stamping::prueba::codificar_jpeg(im, aritmetica));
    // A CMYK photo's profile has no place on its RGB copy: named too.
    stamping::prueba::OpcionesJpeg cmyk;
    cmyk.app2 = stamping::prueba::partes_icc(
        stamping::prueba::perfil_icc_de_prueba("CMYK", 1000, "CMYK"), 1);
    escribir(origen / "c.jpg",
             stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(160, 120, 4), cmyk));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->chk_calidad->setChecked(true);
    procesar(*app_);
    stamping::OpcionesCopia copia;
    copia.calidad_original = true;
    for (const char* nombre : {"a", "b", "c"}) {
      const std::string salida = std::string(nombre) + "_overlay.jpg";
      const lote::Resultado esperado =
          lote::estampar_foto(origen.ruta(), std::string(nombre) + ".jpg", lote::kCopyright,
                              referencia.ruta(), fuentes_de_prueba(), salida, {}, {}, copia);
      QVERIFY(esperado.hecho);
      QVERIFY(stamping::prueba::leer(destino / ("overlay/" + salida)) ==
              stamping::prueba::leer(referencia / salida));
    }
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].detalles,
             QString("b.jpg: estampada sin conservar la calidad original (codificación "
                     "aritmética)\n"
                     "c.jpg: estampada sin conservar la calidad original (color CMYK)\n"
                     "c.jpg: estampada sin su perfil de color (perfil de color para CMYK, y la "
                     "copia es RGB)\n"));
    QVERIFY(leer_ajustes().calidad_original);
  }

  // "Omitir las ya hechas": a second run with it stamps nothing again, yet
  // counts every photo as done and names them "ya hecha"; a photo whose
  // copy is gone is stamped. Remembered.
  void OmitirLasYaHechasDesdeLaVentana() {
    QVERIFY(!app_->chk_omitir->isChecked());
    QCOMPARE(app_->chk_omitir->text(), QString("Omitir las ya hechas"));
    CarpetaTemporal origen, destino;
    for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) escribir_foto(origen / n);
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    procesar(*app_);
    const auto antes = contenido(destino / "overlay");
    fs::remove(stamping::prueba::ruta_fs(destino / "overlay/b_overlay.jpg"));
    app_->chk_omitir->setChecked(true);
    dialogos_.cajas.clear();
    procesar(*app_);
    QCOMPARE(contenido(destino / "overlay").size(), 3u);
    QVERIFY(contenido(destino / "overlay").at("a_overlay.jpg") == antes.at("a_overlay.jpg"));
    QCOMPARE(app_->progreso->value(), 3);
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QVERIFY(dialogos_.cajas[0].texto.startsWith("Se han procesado 3 imágenes."));
    QCOMPARE(dialogos_.cajas[0].detalles, QString("a.jpg: ya hecha\nc.jpg: ya hecha\n"));
    QVERIFY(leer_ajustes().omitir_hechas);
  }

  // "Guardar mapa (KML)": off by default, on a row of its own under
  // "Omitir las ya hechas", with the rest of the window still in it; on, the
  // run writes overlay/mapa.kml with a pin for each photo that has a
  // position, and the closing box's details count those without. Remembered.
  void GuardarMapaDesdeLaVentana() {
    QVERIFY(!app_->chk_mapa->isChecked());
    QCOMPARE(app_->chk_mapa->text(), QString("Guardar mapa (KML)"));
    const auto en_ventana = [&](QWidget* w) {
      return QRect(w->mapTo(root_.get(), QPoint(0, 0)), w->size());
    };
    QCOMPARE(en_ventana(app_->chk_mapa).left(), en_ventana(app_->chk_omitir).left());
    QWidget* credito = root_->findChild<QLabel*>("credito");
    const QWidget* columna[] = {app_->chk_omitir, app_->chk_mapa, app_->lbl_leyenda,
                                app_->lbl_estado, app_->progreso, app_->btn_inicio, credito};
    for (std::size_t i = 0; i + 1 < std::size(columna); ++i) {
      QVERIFY2(en_ventana(const_cast<QWidget*>(columna[i])).bottom() <
                   en_ventana(const_cast<QWidget*>(columna[i + 1])).top(),
               qPrintable(columna[i + 1]->objectName()));
    }
    QVERIFY(root_->rect().contains(en_ventana(credito)));
    QVERIFY(en_ventana(app_->chk_mapa).height() >= app_->chk_mapa->sizeHint().height());

    CarpetaTemporal origen, destino;
    escribir(origen / "a.jpg", foto_con_xmp(64, 48, "+46.8427776", "-91.9942994"));
    escribir_foto(origen / "b.jpg");  // no position
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    procesar(*app_);
    QVERIFY(!fs::exists(stamping::prueba::ruta_fs(destino / "overlay/mapa.kml")));
    QVERIFY(!dialogos_.cajas.back().detalles.contains("sin posición"));

    app_->chk_mapa->setChecked(true);
    procesar(*app_);
    const std::string kml = stamping::prueba::leer(destino / "overlay/mapa.kml");
    QVERIFY(kml.find("<name>a.jpg</name>") != std::string::npos);
    QVERIFY(kml.find("<coordinates>-91.9942994,46.8427776</coordinates>") != std::string::npos);
    QVERIFY(kml.find("b.jpg") == std::string::npos);
    QCOMPARE(dialogos_.cajas.back().detalles,
             QString::fromUtf8("1 foto sin posición no está en el mapa\n"));
    QVERIFY(leer_ajustes().guardar_mapa);

    arrancar_de_nuevo();
    QVERIFY(app_->chk_mapa->isChecked());
  }

  // "Generar informe PDF": off by default, beside "Guardar mapa (KML)",
  // with "Personalizar informe…" ending under the caption's button; a run
  // without it writes no report. The dialog offers the source folder's
  // name for an empty title; what it accepts, with the box ticked, is the
  // next run's report (its title, author, paper and pages in the file),
  // the closing box says where it went, and both come back at the next
  // start. A cancel changes nothing.
  void InformePdfDesdeLaVentana() {
    QVERIFY(!app_->chk_informe->isChecked());
    QCOMPARE(app_->chk_informe->text(), QString("Generar informe PDF"));
    QCOMPARE(app_->btn_informe->text(), QString::fromUtf8("Personalizar informe…"));
    const auto en_ventana = [&](QWidget* w) {
      return QRect(w->mapTo(root_.get(), QPoint(0, 0)), w->size());
    };
    const QRect casilla = en_ventana(app_->chk_informe), boton = en_ventana(app_->btn_informe);
    QCOMPARE(casilla.center().y(), en_ventana(app_->chk_mapa).center().y());
    QCOMPARE(casilla.left(), en_ventana(app_->chk_calidad).left());
    QVERIFY(casilla.right() < boton.left());
    QCOMPARE(boton.right(), en_ventana(app_->btn_leyenda).right());
    QVERIFY(boton.bottom() < en_ventana(app_->btn_leyenda).top());
    QVERIFY(casilla.width() >= app_->chk_informe->sizeHint().width());

    CarpetaTemporal tmp, destino;
    fs::create_directory(stamping::prueba::ruta_fs(tmp / "Vuelo Norte"));
    escribir(tmp / "Vuelo Norte/a.jpg", foto_con_xmp(64, 48, "+46.8427776", "-91.9942994"));
    escribir_foto(tmp / "Vuelo Norte/b.jpg");
    app_->ruta_origen.set(ruta(tmp / "Vuelo Norte"));
    app_->ruta_destino.set(ruta(destino.ruta()));
    // As the run names it, with the system's separators.
    const std::string informe_pdf = stamping::unir_ruta(destino / "overlay", "informe.pdf");
    procesar(*app_);
    QVERIFY(!fs::exists(stamping::prueba::ruta_fs(informe_pdf)));
    QCOMPARE(dialogos_.cajas.back().texto, QString::fromUtf8("Se han procesado 2 imágenes."));

    const auto abrir = [&] { return abrir_dialogo(app_->btn_informe, root_.get(), "dlg_informe"); };
    QDialog* d = abrir();
    QVERIFY(d);
    QCOMPARE(d->findChild<QLineEdit*>("ent_titulo")->text(), QString());
    QCOMPARE(d->findChild<QLineEdit*>("ent_titulo")->placeholderText(), QString("Vuelo Norte"));
    d->findChild<QLineEdit*>("ent_titulo")->setText("Descartado");
    d->reject();
    QTRY_VERIFY(!root_->findChild<QDialog*>("dlg_informe"));
    QCOMPARE(app_->opciones_informe().titulo, std::string());

    d = abrir();
    QVERIFY(d);
    auto* papel = d->findChild<QComboBox*>("cmb_papel");
    auto* fotos = d->findChild<QComboBox*>("cmb_fotos_por_pagina");
    QCOMPARE(papel->currentText(), QString::fromUtf8("A4 (210 × 297 mm)"));
    QCOMPARE(fotos->currentText(), QString("2"));
    QVERIFY(!papel->isEditable() && !fotos->isEditable());
    d->findChild<QLineEdit*>("ent_titulo")->setText("Torre 7");
    d->findChild<QLineEdit*>("ent_autor")->setText("Peltaron");
    papel->setCurrentIndex(papel->findText(QString::fromUtf8("Carta (216 × 279 mm)")));
    fotos->setCurrentIndex(fotos->findText("1"));
    QTest::mouseClick(d->findChild<QDialogButtonBox*>("botones")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
    QTRY_VERIFY(!root_->findChild<QDialog*>("dlg_informe"));
    app_->chk_informe->setChecked(true);
    procesar(*app_);
    // Cover, a page for each photo, index.
    QCOMPARE(datos_pdf(informe_pdf), (DatosPdf{"Torre 7", "Peltaron", 4, 612, 792}));
    QCOMPARE(dialogos_.cajas.back().texto,
             QString::fromUtf8("Se han procesado 2 imágenes.\nInforme PDF guardado en ") +
                 ruta(informe_pdf));

    arrancar_de_nuevo();
    QVERIFY(app_->chk_informe->isChecked());
    const informe::OpcionesInforme& o = app_->opciones_informe();
    QCOMPARE(std::tie(o.titulo, o.autor, o.papel, o.fotos_por_pagina),
             std::make_tuple(std::string("Torre 7"), std::string("Peltaron"),
                             informe::Papel::kCarta, 1));
    d = abrir();
    QVERIFY(d);
    QCOMPARE(d->findChild<QLineEdit*>("ent_titulo")->text(), QString("Torre 7"));
    QCOMPARE(d->findChild<QComboBox*>("cmb_papel")->currentIndex(), 1);
    QCOMPARE(d->findChild<QComboBox*>("cmb_fotos_por_pagina")->currentText(), QString("1"));
    d->reject();
  }

  // A report that can't be written (a folder holds its name): the closing
  // box and stderr say why, as the command does; the copies stay.
  void UnInformeQueNoSePuedeGuardarSeDice() {
    CarpetaTemporal origen, destino;
    escribir_foto(origen / "a.jpg");
    fs::create_directories(stamping::prueba::ruta_fs(destino / "overlay/informe.pdf/dentro"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->chk_informe->setChecked(true);
    CapturaCerr errores;
    procesar(*app_);
    QCOMPARE(nombres_en(destino / "overlay"),
             (std::vector<std::string>{"a_overlay.jpg", "informe.pdf"}));
    const QString texto = dialogos_.cajas.back().texto;
    QVERIFY2(texto.contains("\nNo se pudo guardar el informe: ") && !texto.contains("guardado en"),
             qPrintable(texto));
    QVERIFY2(errores.texto().starts_with("No se pudo guardar el informe: "), errores.texto().c_str());
  }

  // Report settings saved by another version, or edited by hand, read as
  // what the dialog could have chosen: an unknown paper or number of photos
  // a page is its default.
  void UnInformeGuardadoRaroSeLeeConSentido() {
    struct {
      QVariant papel, fotos;
      informe::Papel papel_leido;
      int fotos_leidas;
    } casos[] = {
        {"carta", 4, informe::Papel::kCarta, 4},
        {"Carta", 3, informe::Papel::kA4, 2},
        {"letter", "uno", informe::Papel::kA4, 2},
        {QVariant(), QVariant(), informe::Papel::kA4, 2},
    };
    for (const auto& c : casos) {
      QSettings ajustes;
      ajustes.setValue("informe/papel", c.papel);
      ajustes.setValue("informe/fotos_por_pagina", c.fotos);
      ajustes.sync();
      const informe::OpcionesInforme o = leer_ajustes().pdf;
      QCOMPARE(o.papel, c.papel_leido);
      QCOMPARE(o.fotos_por_pagina, c.fotos_leidas);
    }
  }

  void ChosenFolderIsStoredAndShownCancelChangesNothing() {
    const struct {
      void (AppDron::*seleccionar)();
      VariableTexto* valor;
      QLineEdit* campo;
    } filas[] = {{&AppDron::seleccionar_origen, &app_->ruta_origen, app_->ent_orig},
                 {&AppDron::seleccionar_destino, &app_->ruta_destino, app_->ent_dest}};
    for (const auto& fila : filas) {
      dialogos_.respuestas = {"/fotos/vuelo 1", ""};
      (app_.get()->*fila.seleccionar)();
      QCOMPARE(fila.valor->get(), QString("/fotos/vuelo 1"));
      QCOMPARE(fila.campo->text(), QString("/fotos/vuelo 1"));
      (app_.get()->*fila.seleccionar)();
      QCOMPARE(fila.valor->get(), QString("/fotos/vuelo 1"));
      QCOMPARE(fila.campo->text(), QString("/fotos/vuelo 1"));
    }
    QVERIFY(dialogos_.respuestas.isEmpty());
  }

  void TypingInAFieldUpdatesItsValue() {
    QTest::keyClicks(app_->ent_orig, "/origen");
    QTest::keyClicks(app_->ent_dest, "/destino");
    QCOMPARE(app_->ruta_origen.get(), QString("/origen"));
    QCOMPARE(app_->ruta_destino.get(), QString("/destino"));
  }

  void MissingFolderWarnsAndMakesNothing_data() {
    QTest::addColumn<bool>("con_origen");
    QTest::addColumn<bool>("con_destino");
    QTest::newRow("ninguna") << false << false;
    QTest::newRow("solo origen") << true << false;
    QTest::newRow("solo destino") << false << true;
  }

  void MissingFolderWarnsAndMakesNothing() {
    QFETCH(bool, con_origen);
    QFETCH(bool, con_destino);
    CarpetaTemporal tmp;
    escribir_foto(tmp / "foto.jpg");
    if (con_origen) app_->ruta_origen.set(ruta(tmp.ruta()));
    if (con_destino) app_->ruta_destino.set(ruta(tmp / "dest"));

    procesar(*app_);

    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].tipo, QString("aviso"));
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Faltan carpetas"));
    QCOMPARE(dialogos_.cajas[0].texto, QString("Por favor, indica las rutas de origen y destino."));
    QCOMPARE(nombres_en(tmp.ruta()), std::vector<std::string>{"foto.jpg"});
    QCOMPARE(app_->lbl_estado->text(), QString("Listo para comenzar"));
  }

  void NoPhotosWarnsAfterMakingTheOutputFolder() {
    CarpetaTemporal origen;
    CarpetaTemporal destino;
    escribir_foto(origen / "foto.png");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));

    procesar(*app_);

    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].tipo, QString("aviso"));
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Sin archivos"));
    QCOMPARE(dialogos_.cajas[0].texto, QString("No hay imágenes en la carpeta seleccionada."));
    QVERIFY(fs::is_directory(destino / "overlay"));
    QVERIFY(nombres_en(destino / "overlay").empty());
    QVERIFY(app_->btn_inicio->isEnabled());
  }

  void RunStampsEachPhotoAndNamesTheOnesThatFailed() {
    CarpetaTemporal origen;
    CarpetaTemporal destino;
    escribir_foto(origen / "a.jpg");
    escribir_foto(origen / "b.JPG");
    escribir(origen / "roto.jpeg", "no es una foto");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino / "nuevo/dest"));

    // What the window shows while it pumps events for the first photo.
    bool activo_en_marcha = false;
    QString boton_en_marcha;
    QColor fondo_en_marcha, tinta_en_marcha, estado_en_marcha;
    QString texto_en_marcha;
    int maximo_en_marcha = 0;
    QTimer::singleShot(0, app_.get(), [&] {
      activo_en_marcha = app_->btn_inicio->isEnabled();
      boton_en_marcha = app_->btn_inicio->text();
      fondo_en_marcha = fondo(app_->btn_inicio);
      tinta_en_marcha = tinta(app_->btn_inicio);
      texto_en_marcha = app_->lbl_estado->text();
      estado_en_marcha = tinta(app_->lbl_estado);
      maximo_en_marcha = app_->progreso->maximum();
    });
    CapturaCerr errores;

    procesar(*app_);

    // The start button is the stop button while the run goes on.
    QVERIFY(activo_en_marcha);
    QCOMPARE(boton_en_marcha, QString("DETENER"));
    QCOMPARE(fondo_en_marcha, QColor("#c0392b"));
    QCOMPARE(tinta_en_marcha, QColor("white"));
    QVERIFY(texto_en_marcha.startsWith("Procesando: "));
    QCOMPARE(estado_en_marcha, QColor("#2c3e50"));
    QCOMPARE(maximo_en_marcha, 3);

    QCOMPARE(nombres_en(destino / "nuevo/dest/overlay"),
             (std::vector<std::string>{"a_overlay.jpg", "b_overlay.jpg"}));
    QCOMPARE(app_->progreso->value(), 3);
    QCOMPARE(app_->progreso->maximum(), 3);
    QVERIFY(app_->btn_inicio->isEnabled());
    QCOMPARE(fondo(app_->btn_inicio), QColor("#27ae60"));
    QCOMPARE(tinta(app_->btn_inicio), QColor("white"));
    QCOMPARE(app_->lbl_estado->text(), QString("¡Proceso terminado!"));
    QCOMPARE(tinta(app_->lbl_estado), QColor("#27ae60"));
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].tipo, QString("informacion"));
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Hecho"));
    QCOMPARE(dialogos_.cajas[0].texto, QString("Se han procesado 2 de 3 imágenes.\n"
                                               "No se pudieron procesar: roto.jpeg"));
    // Why it failed, in Spanish, in the box's details as on stderr.
    QCOMPARE(dialogos_.cajas[0].detalles, QString("roto.jpeg: El archivo no es una foto JPEG.\n"));
    QCOMPARE(errores.texto(), std::string("roto.jpeg: El archivo no es una foto JPEG.\n"));
  }

  void NombresQueChocanSeGuardanAparteYSeDice() {
    CarpetaTemporal origen;
    CarpetaTemporal destino;
    escribir_foto(origen / "a.jpg");
    escribir_foto(origen / "a.jpeg");  // "A.JPG" would be the same file on Windows
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    CapturaCerr errores;

    procesar(*app_);

    QCOMPARE(nombres_en(destino / "overlay"),
             (std::vector<std::string>{"a_overlay (2).jpg", "a_overlay.jpg"}));
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].texto, QString("Se han procesado 2 imágenes."));
    QCOMPARE(dialogos_.cajas[0].detalles, QString("a.jpg: guardada como a_overlay (2).jpg\n"));
    QCOMPARE(errores.texto(), std::string("a.jpg: guardada como a_overlay (2).jpg\n"));
  }

  // Closed mid-run: no new photo is started, the ones in hand (one per
  // worker, held there until the close) are finished whole, no temporary
  // file is left, no box is shown, and the window closes once they are
  // done.
  void ClosingTheWindowFinishesThePhotoInHandAndStops() {
    CarpetaTemporal origen;
    CarpetaTemporal destino;
    for (int i = 0; i < 12; ++i) escribir_foto(origen / ("f" + std::to_string(i) + ".jpg"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->hilos = 2;  // fewer than the photos, whatever the machine
    RetenerEnMano retenidas;
    app_->al_tener_memoria = std::bind_front(&RetenerEnMano::en_mano, &retenidas);
    bool visible_en_marcha = false;
    QTimer::singleShot(0, root_.get(), [&] {
      QVERIFY(retenidas.esperar(app_->hilos));
      root_->close();
      visible_en_marcha = root_->isVisible();
    });

    procesar(*app_);

    QVERIFY(visible_en_marcha);  // the close waited for the photos in hand
    const std::size_t hechas = nombres_en(destino / "overlay").size();
    QCOMPARE(static_cast<std::size_t>(app_->progreso->value()), hechas);
    QCOMPARE(hechas, std::size_t{app_->hilos});
    QVERIFY(temporales_en(destino / "overlay").empty());
    QVERIFY(dialogos_.cajas.empty());
    QVERIFY(!root_->isVisible());
  }

  // While photos are stamped (the first held in hand until the window has
  // been asked to repaint 5 times) the whole form is disabled (a BUSCAR
  // press opens no chooser) and the window keeps repainting: the GUI thread
  // is never the one that stamps.
  void DuranteLaEjecucionElFormularioSeBloqueaYLaVentanaSeRepinta() {
    CarpetaTemporal origen, destino;
    for (int i = 0; i < 3; ++i) escribir_foto(origen / ("g" + std::to_string(i) + ".jpg"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    dialogos_.respuestas = {"/no/debe/usarse"};
    RetenerEnMano primera([](std::size_t i) { return i == 0; });
    std::atomic<bool> soltar{false};
    const auto dejar_ir = [&] {
      soltar = true;
    };
    const auto al_salir = qScopeGuard(dejar_ir);  // even if the test fails first
    app_->al_tener_memoria = [&](std::size_t i, const std::atomic<bool>&) {
      primera.en_mano(i, soltar);
    };

    struct ContadorPintadas : QObject {
      int pintadas = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++pintadas;
        return false;
      }
    } contador;
    root_->installEventFilter(&contador);
    QTimer repintar;
    int pedidas = 0, pintadas_en_marcha = 0;
    QList<QWidget*> habilitados;
    QStringList textos_inicio;
    connect(&repintar, &QTimer::timeout, [&] {
      if (!app_->en_marcha()) return;
      for (QWidget* w : root_->findChildren<QWidget*>()) {
        if (w == app_->btn_inicio) continue;  // it stops the run
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) ||
            qobject_cast<QCheckBox*>(w)) {
          if (w->isEnabled()) habilitados.push_back(w);
        }
      }
      if (!app_->btn_inicio->isEnabled()) habilitados.push_back(app_->btn_inicio);
      textos_inicio << app_->btn_inicio->text();
      for (QPushButton* b : root_->findChildren<QPushButton*>("buscar")) b->click();
      pintadas_en_marcha = contador.pintadas;
      if (++pedidas == 5) dejar_ir();
      root_->update();
    });
    repintar.start(20);

    procesar(*app_);

    repintar.stop();
    QVERIFY(habilitados.isEmpty());
    textos_inicio.removeDuplicates();
    QCOMPARE(textos_inicio, QStringList{"DETENER"});
    QCOMPARE(app_->btn_inicio->text(), QString("PROCESAR IMÁGENES"));
    QCOMPARE(dialogos_.respuestas.size(), 1);  // no chooser was opened
    QVERIFY2(pedidas >= 5, qPrintable(QString::number(pedidas)));
    QVERIFY2(pintadas_en_marcha >= pedidas / 2, qPrintable(QString::number(pintadas_en_marcha)));
    QVERIFY(app_->btn_inicio->isEnabled());
    QVERIFY(app_->ent_orig->isEnabled());
    QCOMPARE(nombres_en(destino / "overlay").size(), 3u);
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Hecho"));
  }

  // The status line adds the time left once 5 photos are done and 3 s have
  // passed, from the pace so far, in whole minutes. The clock is the
  // test's: each photo takes a minute of it.
  void ElTiempoQueQueda() {
    constexpr int kFotos = 12;
    CarpetaTemporal origen, destino;
    for (int i = 0; i < kFotos; ++i) escribir_foto(origen / ("f" + std::to_string(i) + ".jpg"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->hilos = 1;
    std::chrono::steady_clock::time_point ahora{};
    app_->reloj = [&] { return ahora; };
    QStringList estados;  // the status line as each photo is done
    connect(app_->progreso, &QProgressBar::valueChanged, this, [&] {
      estados << app_->lbl_estado->text();
      ahora += std::chrono::minutes(1);
    });
    procesar(*app_);
    QCOMPARE(estados.size(), kFotos);
    for (int i = 0; i < 4; ++i) QVERIFY2(!estados[i].contains("quedan"), qPrintable(estados[i]));
    // After 5 photos in 4 minutes: 48 s a photo, 7 left.
    QVERIFY2(estados[4].endsWith(QString::fromUtf8(" — quedan unos 6 min")), qPrintable(estados[4]));
    QVERIFY2(estados[4].startsWith("Procesando: f"), qPrintable(estados[4]));
    // After 10 in 9 minutes: 54 s a photo, 2 left.
    QVERIFY2(estados[9].endsWith(QString::fromUtf8(" — quedan unos 2 min")), qPrintable(estados[9]));
    QCOMPARE(app_->lbl_estado->text(), QString("¡Proceso terminado!"));
  }

  // "DETENER" at three moments: during the first photo, mid-run and during
  // the last photo, each held in hand until the click. The photo in hand is
  // finished, none is begun after the click, the button says "Deteniendo…"
  // until the end, the box "Detenido" counts what was done and names in its
  // details what was not begun; no temporary file is left and the form
  // works again at once.
  void DetenerEnVariosMomentos() {
    constexpr int kFotos = 6;
    CarpetaTemporal origen;
    for (int i = 0; i < kFotos; ++i) escribir_foto(origen / ("f" + std::to_string(i) + ".jpg"));
    for (const int tras : {0, 2, kFotos - 1}) {
      CarpetaTemporal destino;
      app_->ruta_origen.set(ruta(origen.ruta()));
      app_->ruta_destino.set(ruta(destino.ruta()));
      app_->hilos = 1;  // one photo in hand at a time, in the listing's order
      RetenerEnMano en_mano([tras](std::size_t i) { return i == static_cast<std::size_t>(tras); });
      app_->al_tener_memoria = std::bind_front(&RetenerEnMano::en_mano, &en_mano);
      dialogos_.cajas.clear();
      QString durante;
      int hechas_al_pulsar = -1;
      const auto pulsar = [&] {
        if (durante.isEmpty() && app_->en_marcha() && app_->progreso->value() == tras) {
          QVERIFY(en_mano.esperar(1));
          QTest::mouseClick(app_->btn_inicio, Qt::LeftButton);
          durante = app_->btn_inicio->text();
          hechas_al_pulsar = app_->progreso->value();
        }
      };
      QMetaObject::Connection c =
          connect(app_->progreso, &QProgressBar::valueChanged, this, pulsar);
      if (tras == 0) QTimer::singleShot(0, this, pulsar);
      procesar(*app_);
      disconnect(c);

      const std::size_t hechas = nombres_en(destino / "overlay").size();
      QCOMPARE(durante, QString("Deteniendo…"));
      QCOMPARE(hechas_al_pulsar, tras);
      // Those done when it was pressed and the one in hand; never another.
      QCOMPARE(hechas, static_cast<std::size_t>(tras + 1));
      QCOMPARE(static_cast<std::size_t>(app_->progreso->value()), hechas);
      QVERIFY(temporales_en(destino / "overlay").empty());
      QCOMPARE(dialogos_.cajas.size(), 1u);
      QCOMPARE(dialogos_.cajas[0].titulo, QString("Detenido"));
      const QString primera = hechas == kFotos
                                  ? QString("Se han procesado %1 imágenes.").arg(kFotos)
                                  : QString("Se han procesado %1 de %2 imágenes.").arg(hechas).arg(kFotos);
      QVERIFY2(dialogos_.cajas[0].texto.startsWith(primera), qPrintable(dialogos_.cajas[0].texto));
      QCOMPARE(dialogos_.cajas[0].detalles.count(QString::fromUtf8("no se empezó")),
               kFotos - static_cast<int>(hechas));
      QCOMPARE(app_->btn_inicio->text(), QString("PROCESAR IMÁGENES"));
      QVERIFY(app_->btn_inicio->isEnabled() && app_->ent_orig->isEnabled());
      QCOMPARE(app_->lbl_estado->text(), QString("Proceso detenido"));
    }
  }

  // The session ending under a run (Windows' WM_ENDSESSION): the system may
  // end the program at any moment once the event has been answered, so by
  // then the photos in hand are finished and no other is begun; the window
  // then goes, with no box. The first photo is done when the session ends,
  // and every later one is held in hand until then, so each worker has one.
  void ElFinDeSesionTerminaLasFotosEnManoAntesDeVolver() {
    CarpetaTemporal origen, destino;
    for (int i = 0; i < 24; ++i) escribir_foto(origen / ("f" + std::to_string(i) + ".jpg"));
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    app_->hilos = 2;  // fewer than the photos, whatever the machine
    RetenerEnMano tras_la_primera([](std::size_t i) { return i > 0; });
    app_->al_tener_memoria = std::bind_front(&RetenerEnMano::en_mano, &tras_la_primera);
    const std::string overlay = destino / "overlay";
    bool dicho = false, en_marcha_al_volver = true;
    std::size_t hechas_al_decir = 0, hechas_al_volver = 0;
    std::vector<std::string> temporales_al_volver;
    QTimer::singleShot(0, root_.get(), [&] {
      QVERIFY(tras_la_primera.esperar(app_->hilos));
      hechas_al_decir = nombres_en(overlay).size();
      cerrar_por_fin_de_sesion(root_.get());
      dicho = true;
      en_marcha_al_volver = app_->en_marcha();
      temporales_al_volver = temporales_en(overlay);
      hechas_al_volver = nombres_en(overlay).size();
    });

    procesar(*app_);

    QVERIFY(dicho);
    QVERIFY(!en_marcha_al_volver);
    QVERIFY(temporales_al_volver.empty());
    QCOMPARE(hechas_al_decir, std::size_t{1});
    // The photos in hand, one per worker, were finished before it returned.
    QCOMPARE(hechas_al_volver, 1 + std::size_t{app_->hilos});
    QCOMPARE(nombres_en(overlay).size(), hechas_al_volver);  // none begun after
    QVERIFY(dialogos_.cajas.empty());
    QVERIFY(!root_->isVisible());
  }

  // After a long run a shorter one starts with the bar full, not empty; it
  // keeps the last value, clamped to the new maximum, until its first photo
  // is done. A longer run after that starts from the same value.
  void NextRunKeepsTheBarUntilItsFirstPhotoIsDone() {
    CarpetaTemporal diez, tres, destino;
    for (int i = 0; i < 10; ++i) escribir_foto(diez / ("f" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < 3; ++i) escribir_foto(tres / ("f" + std::to_string(i) + ".jpg"));
    app_->ruta_destino.set(ruta(destino.ruta()));
    const struct {
      const CarpetaTemporal* origen;
      int valor_al_empezar, maximo, valor_al_final;
    } corridas[] = {{&diez, 0, 10, 10}, {&tres, 3, 3, 3}, {&diez, 3, 10, 10}};
    for (const auto& corrida : corridas) {
      app_->ruta_origen.set(ruta(corrida.origen->ruta()));
      int valor = -2, maximo = -2;
      QTimer::singleShot(0, app_.get(), [&] {
        valor = app_->progreso->value();
        maximo = app_->progreso->maximum();
      });
      procesar(*app_);
      QCOMPARE(maximo, corrida.maximo);
      QCOMPARE(valor, corrida.valor_al_empezar);
      QCOMPARE(app_->progreso->value(), corrida.valor_al_final);
    }
  }

  // The caption's line always fits: the band's part whole while it takes
  // at most three quarters of it, shortened in the middle past that (a
  // long logo name); the caption's shortened at its end to what is left.
  void ElResumenCabeEnSuLinea() {
    const QFontMetrics medidas = app_->lbl_leyenda->fontMetrics();
    const QString leyenda = QString::fromUtf8("Leyenda: posición, altitud, altitud relativa, crédito");
    const int ancho = medidas.horizontalAdvance(leyenda);  // room for the caption's alone
    const QString corta = "banda arriba";
    const QString larga = "logotipo " + QString(200, 'x') + ".png";
    QCOMPARE(texto_resumen(leyenda, {}, medidas, ancho), leyenda);
    QCOMPARE(texto_resumen(leyenda, {}, medidas, ancho / 2), medidas.elidedText(leyenda, Qt::ElideRight, ancho / 2));
    const QString con_corta = texto_resumen(leyenda, corta, medidas, ancho);
    QVERIFY2(con_corta.endsWith(QString::fromUtf8("…; ") + corta), qPrintable(con_corta));
    const QString con_larga = texto_resumen(leyenda, larga, medidas, ancho);
    // One ellipsis ends the caption's part, one is in the middle of the band's.
    QVERIFY2(con_larga.contains(QString::fromUtf8("…; logotipo x")) && con_larga.endsWith("x.png") &&
                 con_larga.count(QChar(0x2026)) == 2,
             qPrintable(con_larga));
    for (const QString& texto : {con_corta, con_larga}) {
      QVERIFY(medidas.horizontalAdvance(texto) <= ancho);
    }
  }

  // A 250-byte name neither widens the window nor hides the rest of the
  // line: it is shortened in the middle to the line's width, whole in the
  // tooltip, and shortened anew when the user resizes the window mid-run.
  void LongNameKeepsTheWindowSize() {
    CarpetaTemporal origen, destino;
    // As long as a name can be and still have a copy (255 bytes with
    // "_overlay"); large, so that the run is still on while it is looked at.
    const std::string largo = "vuelo_" + std::string(237, 'x') + ".jpg";
    QCOMPARE(largo.size(), 247u);
    escribir_foto_grande(origen / largo, 6000, 4000);
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    int ancho_en_marcha = 0, ancho_agrandado = 0;
    QString texto_700, texto_900, consejo;
    bool cabe_700 = false, cabe_900 = false;
    const auto cabe = [this] {
      const QFontMetrics medidas = app_->lbl_estado->fontMetrics();
      return medidas.horizontalAdvance(app_->lbl_estado->text()) <= app_->lbl_estado->width();
    };
    QTimer::singleShot(0, app_.get(), [&] {
      QCoreApplication::processEvents();  // any layout request the name made
      ancho_en_marcha = root_->width();
      texto_700 = app_->lbl_estado->text();
      cabe_700 = cabe();
      consejo = app_->lbl_estado->toolTip();
      root_->resize(900, 450);
      QCoreApplication::processEvents();
      ancho_agrandado = root_->width();
      texto_900 = app_->lbl_estado->text();
      cabe_900 = cabe();
    });
    procesar(*app_);

    QCOMPARE(ancho_en_marcha, 700);
    QVERIFY2(texto_700.startsWith("Procesando: vuelo_xxx") && texto_700.endsWith("xxx.jpg") &&
                 texto_700.contains(QChar(0x2026)),
             qPrintable(texto_700));
    QVERIFY(cabe_700);
    QCOMPARE(como_se_ve(consejo), ruta(largo));
    QCOMPARE(ancho_agrandado, 900);
    QVERIFY2(texto_900.size() > texto_700.size() && texto_900.contains(QChar(0x2026)),
             qPrintable(texto_900));
    QVERIFY(cabe_900);
    QCOMPARE(root_->size(), QSize(900, 450));
    QCOMPARE(app_->lbl_estado->toolTip(), QString());
  }

  // "<b>x.jpg" is not bold and "a&lt;b.jpg" is not "a<b.jpg": names are
  // plain text in the status line, its tooltip and the closing box.
  void NamesAreShownAsPlainText() {
    CarpetaTemporal origen, destino;
    const std::string negrita = con_marcas(origen, "b", "x.jpg");
    escribir_foto(origen / negrita);
    escribir(origen / "a&lt;b.jpg", "no es una foto");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    // Every status line as it is set (its tooltip follows the text), however
    // many of the workers' news one pump of the event loop brings.
    struct Espia : QObject {
      QLabel* estado = nullptr;
      QStringList lineas, consejos;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::ToolTipChange) {
          lineas << estado->text();
          consejos << como_se_ve(estado->toolTip());
        }
        return false;
      }
    } espia;
    espia.estado = app_->lbl_estado;
    app_->lbl_estado->installEventFilter(&espia);
    const QStringList& lineas = espia.lineas;
    const QStringList& consejos = espia.consejos;
    CapturaCerr errores;

    procesar(*app_);

    app_->lbl_estado->removeEventFilter(&espia);
    QCOMPARE(app_->lbl_estado->textFormat(), Qt::PlainText);
    for (const QString& nombre : {QString::fromStdString(negrita), QString("a&lt;b.jpg")}) {
      QVERIFY2(lineas.contains("Procesando: " + nombre), qPrintable(lineas.join('|')));
      QVERIFY2(consejos.contains(nombre), qPrintable(consejos.join('|')));
    }
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].texto,
             QString("Se han procesado 1 de 2 imágenes.\nNo se pudieron procesar: a&lt;b.jpg"));
    QCOMPARE(dialogos_.cajas[0].detalles, QString("a&lt;b.jpg: El archivo no es una foto JPEG.\n"));
  }

  // The platform's own boxes, as a user gets them: the closing box and its
  // details, the set-up error box and the warnings show names as they are.
  void RealBoxesShowPlainText() {
    CarpetaTemporal origen, destino;
    escribir_foto(origen / con_marcas(origen, "b", "x.jpg"));
    escribir(origen / "a&lt;b.jpg", "no es una foto");
    const std::string cursiva = con_marcas(destino, "i", "archivo");
    escribir(destino / cursiva, "x");
    QWidget ventana;
    AppDron real(&ventana);
    ventana.show();
    CapturaCerr errores;

    real.ruta_origen.set(ruta(origen.ruta()));
    real.ruta_destino.set(ruta(destino.ruta()));
    std::vector<CajaVista> vistas = cajas_reales([&] { procesar(real); });
    real.ruta_destino.set(ruta(destino / cursiva));
    for (const CajaVista& caja : cajas_reales([&] { procesar(real); })) vistas.push_back(caja);
    real.ruta_origen.set("");
    for (const CajaVista& caja : cajas_reales([&] { procesar(real); })) vistas.push_back(caja);

    QCOMPARE(vistas.size(), 3u);
    QCOMPARE(vistas[0].titulo, QString("Hecho"));
    QVERIFY(vistas[0].texto.endsWith("No se pudieron procesar: a&lt;b.jpg"));
    QCOMPARE(vistas[0].detalles, QString("a&lt;b.jpg: El archivo no es una foto JPEG.\n"));
    QCOMPARE(vistas[1].titulo, QString("Error"));
    QVERIFY2(vistas[1].texto.contains(QDir::toNativeSeparators(ruta(cursiva + "/overlay"))),
             qPrintable(vistas[1].texto));
    QCOMPARE(vistas[2].titulo, QString("Faltan carpetas"));
    for (const CajaVista& caja : vistas) QCOMPARE(caja.formato, Qt::PlainText);
  }

  // The platform's own choosers, answered as a user answers them: the
  // folder and the logo come back written as the system writes paths, as a
  // dropped folder does (Qt's dialogs give '/' everywhere), so that on
  // Windows the field, the logo's tooltip and box and the settings say
  // "C:\vuelo", not "C:/vuelo".
  void LosSelectoresRealesDanLaRutaDelSistema() {
    CarpetaTemporal tmp;
    fs::create_directory(stamping::prueba::ruta_fs(tmp / "vuelo"));
    escribir(tmp / "empresa.png", prueba::logotipo_png(20, 10));
    QWidget ventana;
    DialogosQt dialogos(&ventana);
    const struct {
      std::string elegida;
      std::function<QString()> elegir;
    } casos[] = {
        {tmp / "vuelo", [&] { return dialogos.elegir_carpeta(); }},
        {tmp / "empresa.png", [&] { return dialogos.elegir_logotipo(); }},
    };
    for (const auto& c : casos) {
      const QString del_sistema = QDir::toNativeSeparators(ruta(c.elegida));
      QTimer usuario;
      usuario.setInterval(0);
      connect(&usuario, &QTimer::timeout, [&] {
        auto* selector = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (selector == nullptr || !selector->isVisible()) return;
        selector->selectFile(QDir::fromNativeSeparators(del_sistema));
        static_cast<QDialog*>(selector)->accept();  // the chooser's own check, then closed
      });
      usuario.start();
      const QString elegida = c.elegir();
      usuario.stop();
      QCOMPARE(elegida, del_sistema);
    }
  }

  // The system asking the program to end while the closing box waits for
  // an answer: the box goes, then the window, as if the user had done both.
  void EndRequestDismissesTheBoxInFront() {
    CarpetaTemporal origen, destino;
    escribir_foto(origen / "a.jpg");
    QWidget ventana;
    AppDron real(&ventana);
    ventana.show();
    real.ruta_origen.set(ruta(origen.ruta()));
    real.ruta_destino.set(ruta(destino.ruta()));
    QString caja_vista;
    QTimer sondeo;
    sondeo.setInterval(0);
    connect(&sondeo, &QTimer::timeout, [&] {
      auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (caja == nullptr || !caja->isVisible()) return;
      caja_vista = caja->windowTitle();
      cerrar_por_peticion(&ventana);
    });
    sondeo.start();

    procesar(real);  // returns once the box is gone

    QCOMPARE(caja_vista, QString("Hecho"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!ventana.isVisible());
  }

  // Long names get places to wrap (a box or tooltip would cut them off or
  // run off the screen); the characters seen stay the same.
  void LongWordsGetPlacesToWrap() {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x81");  // two UTF-16 units
    const struct {
      QString texto;
      int cortes;
    } casos[] = {
        {"Se han procesado 2 de 3 imágenes.", 0},
        {QString(39, 'x') + " " + QString(39, 'y'), 0},
        {QString(40, 'x'), 1},
        {QString(250, 'x'), 6},
        {QString(39, 'x') + emoji + QString(40, 'z'), 2},
    };
    for (const auto& caso : casos) {
      const QString partido = partir_palabras_largas(caso.texto);
      QCOMPARE(partido.count(QChar(0x200B)), caso.cortes);
      QCOMPARE(QString(partido).remove(QChar(0x200B)), caso.texto);
      QVERIFY(!partido.contains(QString(QChar(0xD83D)) + QChar(0x200B)));
    }
  }

  // Reached with Tab and pressed, the start button is disabled with the
  // focus on it; the focus then rests on the window, where no field shows
  // its text selected, and comes back to the button at the end.
  void FocusRestsOnTheWindowDuringARun() {
    CarpetaTemporal origen, destino;
    escribir_foto(origen / "a.jpg");
    escribir_foto(origen / "b.jpg");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    root_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(root_.get()));
    app_->btn_inicio->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), app_->btn_inicio);
    QWidget* foco_en_marcha = nullptr;
    QString seleccion = "?";
    QTimer::singleShot(0, app_.get(), [&] {
      foco_en_marcha = QApplication::focusWidget();
      seleccion = app_->ent_orig->selectedText() + app_->ent_dest->selectedText();
    });

    procesar(*app_);

    QCOMPARE(foco_en_marcha, root_.get());
    QCOMPARE(seleccion, QString());
    QCOMPARE(QApplication::focusWidget(), app_->btn_inicio);
  }

  // Folders and photos named in any script reach the engine as they are
  // (on Windows, not squeezed through the ANSI code page): the photo is
  // found, and its copy lands in the output folder of that name.
  void FoldersNamedInAnyScriptAreUsedAsTheyAre() {
    CarpetaTemporal tmp;
    const std::string origen = tmp / "Vuelo \xC3\xB1" "and\xC3\xBA \xE5\x8C\x97\xE4\xBA\xAC";
    const std::string destino = tmp / "Destino \xF0\x9F\x9A\x81 caf\xC3\xA9";
    fs::create_directory(stamping::prueba::ruta_fs(origen));
    escribir_foto(lote::unir_ruta(origen, "foto_\xC3\xB1.jpg"));
    app_->ruta_origen.set(ruta(origen));
    app_->ruta_destino.set(ruta(destino));
    CapturaCerr errores;

    procesar(*app_);

    QCOMPARE(nombres_en(lote::unir_ruta(destino, "overlay")),
             std::vector<std::string>{"foto_\xC3\xB1_overlay.jpg"});
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Hecho"));
    QCOMPARE(dialogos_.cajas[0].texto, QString("Se han procesado 1 imágenes."));
  }

  // A run that can't go on (here the system gives no thread: to the
  // window's run, or to its first worker) is told in an error box, never a
  // crash, and the form works again: the next run goes ahead.
  void UnFalloDeLaEjecucionSeDiceYElFormularioVuelve_data() {
    QTest::addColumn<int>("hilos_permitidos");
    QTest::newRow("ninguno para la ventana") << 0;
    QTest::newRow("ninguno para los trabajadores") << 1;
  }

  void UnFalloDeLaEjecucionSeDiceYElFormularioVuelve() {
    QFETCH(int, hilos_permitidos);
    CarpetaTemporal origen, destino;
    escribir_foto(origen / "a.jpg");
    app_->ruta_origen.set(ruta(origen.ruta()));
    app_->ruta_destino.set(ruta(destino.ruta()));
    CapturaCerr errores;
    {
      const HilosLimitados limite(hilos_permitidos);
      procesar(*app_);
    }

    const QString motivo = "La ejecución se detuvo: el sistema no dejó crear un hilo de trabajo";
    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].tipo, QString("error"));
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Error"));
    QVERIFY2(dialogos_.cajas[0].texto.startsWith(motivo), qPrintable(dialogos_.cajas[0].texto));
    QVERIFY2(errores.texto().find(motivo.toStdString()) != std::string::npos, errores.texto().c_str());
    QVERIFY(!app_->en_marcha());
    for (QWidget* w : root_->findChildren<QWidget*>()) {
      if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w)) {
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
      }
    }
    QVERIFY(nombres_en(destino / "overlay").empty());

    procesar(*app_);
    QCOMPARE(dialogos_.cajas.size(), 2u);
    QCOMPARE(dialogos_.cajas[1].titulo, QString("Hecho"));
    QCOMPARE(nombres_en(destino / "overlay"), std::vector<std::string>{"a_overlay.jpg"});
  }

  void SetUpFailureShowsAnErrorAndStaysIdle_data() {
    QTest::addColumn<bool>("destino_bajo_archivo");
    QTest::addColumn<QString>("primera_linea");
    QTest::newRow("salida imposible") << true << "No se pudo crear la carpeta de salida:";
    QTest::newRow("origen ausente") << false << "No se pudo leer la carpeta de origen:";
  }

  void SetUpFailureShowsAnErrorAndStaysIdle() {
    QFETCH(bool, destino_bajo_archivo);
    QFETCH(QString, primera_linea);
    CarpetaTemporal tmp;
    escribir(tmp / "archivo", "x");
    fs::create_directory(tmp / "origen");
    escribir_foto(tmp / "origen/foto.jpg");
    // Joined by the system's separator, as the window reports the folder.
    const std::string destino = destino_bajo_archivo ? lote::unir_ruta(tmp / "archivo", "dest")
                                                     : tmp / "dest";
    const std::string origen = destino_bajo_archivo ? tmp / "origen" : tmp / "no-existe";
    const std::string carpeta = destino_bajo_archivo ? lote::unir_ruta(destino, "overlay") : origen;
    app_->ruta_origen.set(ruta(origen));
    app_->ruta_destino.set(ruta(destino));
    CapturaCerr errores;

    procesar(*app_);

    QCOMPARE(dialogos_.cajas.size(), 1u);
    QCOMPARE(dialogos_.cajas[0].tipo, QString("error"));
    QCOMPARE(dialogos_.cajas[0].titulo, QString("Error"));
    const QStringList lineas = dialogos_.cajas[0].texto.split('\n');
    QCOMPARE(lineas.size(), 3);
    QCOMPARE(lineas[0], primera_linea);
    QCOMPARE(lineas[1], ruta(carpeta));
    QVERIFY(!lineas[2].isEmpty());
    QVERIFY2(errores.texto().find(carpeta) != std::string::npos, errores.texto().c_str());
    QCOMPARE(fs::is_directory(tmp / "dest/overlay"), !destino_bajo_archivo);
    QVERIFY(app_->btn_inicio->isEnabled());
    QCOMPARE(app_->lbl_estado->text(), QString("Listo para comenzar"));
    QCOMPARE(app_->progreso->value(), 0);
  }

 private:
  CarpetaTemporal ajustes_;
  std::unique_ptr<QWidget> root_;
  DialogosFalsos dialogos_;
  std::unique_ptr<AppDron> app_;
};

}  // namespace app

QTEST_MAIN(app::AppDronTest)
#include "app_dron_test.moc"
