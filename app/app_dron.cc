#include "app/app_dron.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/acerca_de.h"
#include "app/ajustes.h"
#include "app/dialogo_informe.h"
#include "app/dialogo_leyenda.h"
#include "app/dialogos.h"
#include "app/senales.h"
#include "app/soltar.h"
#include "app/texto_estado.h"
#include "lote/lote.h"
#include "lote/paralelo.h"

namespace app {

namespace {

// The whole look of the window, keyed by object name so that the message
// boxes and the folder chooser, children of the window, keep their own.
constexpr char kEstilo[] = R"(
QWidget#root { background: #ffffff; }
QFrame#cabecera { background: #f8f9fa; }
QLabel#titulo { font: bold 16pt "Segoe UI"; color: #2c3e50; background: #f8f9fa; }
QWidget#cuerpo { background: #ffffff; }
QLabel#etiqueta { font: bold 10pt "Segoe UI"; color: #34495e; background: #ffffff; }
QLineEdit#ent_orig, QLineEdit#ent_dest {
  font: 10pt "Segoe UI"; background: #f1f2f6;
  border: 1px solid #dfe4ea; border-radius: 0; padding: 3px 0;
}
QPushButton#buscar {
  font: bold 8pt "Segoe UI"; color: white; background: #34495e;
  border: none; padding: 4px 15px;
}
QLabel#lbl_estado { font: 9pt "Segoe UI"; color: #bdc3c7; background: #ffffff; }
QProgressBar#progreso { background: #eeeeee; border: none; }
QProgressBar#progreso::chunk { background: #27ae60; }
QPushButton#btn_inicio {
  font: bold 11pt "Segoe UI"; color: white; background: #27ae60;
  border: none; padding: 10px 40px;
}
QPushButton#btn_inicio:hover, QPushButton#btn_inicio:pressed { background: #2ecc71; }
QPushButton#btn_inicio[parar="true"] { background: #c0392b; }
QPushButton#btn_inicio[parar="true"]:hover { background: #e74c3c; }
QPushButton#btn_inicio:disabled { color: #bdc3c7; background: #ecf0f1; }
QLabel#credito { font: 8pt "Segoe UI"; color: #bdc3c7; background: #ffffff; }
QWidget#opciones { background: #ffffff; }
QLabel#lbl_leyenda { font: 9pt "Segoe UI"; color: #34495e; background: #ffffff; }
QPushButton#btn_leyenda, QPushButton#btn_informe {
  font: bold 8pt "Segoe UI"; color: #34495e; background: #ecf0f1;
  border: none; padding: 4px 10px;
}
QPushButton#btn_leyenda:hover, QPushButton#btn_informe:hover { background: #dfe4ea; }
)";

constexpr int kAnchoProgreso = 500;
constexpr int kGrosorProgreso = 10;
constexpr int kAltoCabecera = 100;

// Places `widget` as the next element of the stack, with `relleno` of empty
// space around it; aligned it keeps its own width, otherwise it fills the row.
void apilar(QBoxLayout* pila, QWidget* widget, QMargins relleno,
            Qt::Alignment alineacion = Qt::Alignment()) {
  auto* hueco = new QVBoxLayout;
  hueco->setContentsMargins(relleno);
  hueco->addWidget(widget, 0, alineacion);
  pila->addLayout(hueco);
}

// How the closing box's details name a photo a stopped run never began.
constexpr char kSinEmpezar[] = "no se empezó (ejecución detenida)";
// And a photo whose copy was already made ("Omitir las ya hechas").
constexpr char kYaHecha[] = "ya hecha";
constexpr char kCalidadNoConservada[] = "estampada sin conservar la calidad original";
constexpr char kPerfilOmitido[] = "estampada sin su perfil de color";
// How the closing box's text says where the run's report went.
constexpr char kInformeGuardado[] = "Informe PDF guardado en ";

QLabel* etiqueta(const QString& texto, const char* nombre, QWidget* padre) {
  auto* label = new QLabel(texto, padre);
  label->setObjectName(nombre);
  return label;
}

}  // namespace

AppDron::AppDron(QWidget* root, Dialogos* dialogos)
    : root(root),
      hilos(lote::nucleos()),
      abrir_carpeta([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      dialogos_propios_(dialogos ? nullptr : std::make_unique<DialogosQt>(root)),
      dialogos_(dialogos ? *dialogos : *dialogos_propios_) {
  configurar_ventana();
  auto* pila = new QVBoxLayout(root);
  pila->setContentsMargins(0, 0, 0, 0);
  pila->setSpacing(0);
  crear_cabecera(pila);
  crear_cuerpo(pila);
  crear_estado(pila);
  crear_progreso(pila);
  crear_boton(pila);
  pila->addStretch(1);
  crear_credito(pila);
}

AppDron::~AppDron() {
  // A window destroyed mid-run (the program ending) lets the photos in hand
  // finish; their queued reports die with this object.
  if (hilo_.joinable()) {
    lote::pedir_parada(parar_);
    hilo_.join();
  }
}

void AppDron::configurar_ventana() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  root->setObjectName("root");
  root->setWindowTitle("Peltaron | Mirelvo");
  root->resize(700, 450);
  root->setStyleSheet(kEstilo);
  root->installEventFilter(this);
}

void AppDron::crear_cabecera(QBoxLayout* pila) {
  auto* cabecera = new QFrame(root);
  cabecera->setObjectName("cabecera");
  // The band keeps its height whatever the heading needs.
  cabecera->setFixedHeight(kAltoCabecera);
  auto* contenido = new QVBoxLayout(cabecera);
  contenido->setContentsMargins(0, 20, 0, 0);
  contenido->addWidget(etiqueta("Generador de Overlay para imágenes de drone", "titulo", cabecera),
                       0, Qt::AlignHCenter);
  contenido->addStretch(1);
  apilar(pila, cabecera, {});
}

void AppDron::crear_cuerpo(QBoxLayout* pila) {
  auto* cuerpo = new QWidget(root);
  cuerpo->setObjectName("cuerpo");
  auto* rejilla = new QGridLayout(cuerpo);
  rejilla->setContentsMargins(0, 0, 0, 0);
  rejilla->setSpacing(0);
  rejilla->setColumnStretch(1, 1);
  ent_orig = crear_fila(rejilla, 0, "Origen", ruta_origen, &AppDron::seleccionar_origen);
  ent_orig->setObjectName("ent_orig");
  ent_dest = crear_fila(rejilla, 1, "Destino", ruta_destino, &AppDron::seleccionar_destino);
  ent_dest->setObjectName("ent_dest");
  crear_opciones(rejilla);
  // The fields and the run's options share the body: 25 px above it and 15
  // below, so that the window keeps its 450 px.
  apilar(pila, cuerpo, {50, 25, 50, 15});
}

QLineEdit* AppDron::crear_fila(QGridLayout* rejilla, int fila, const QString& texto,
                               VariableTexto& ruta, void (AppDron::*buscar)()) {
  QWidget* cuerpo = rejilla->parentWidget();
  QLabel* label = etiqueta(texto, "etiqueta", cuerpo);
  label->setContentsMargins(0, 10, 0, 10);
  rejilla->addWidget(label, fila, 0, Qt::AlignLeft | Qt::AlignVCenter);

  auto* campo = new QLineEdit(cuerpo);
  vincular(ruta, campo);
  auto* hueco = new QHBoxLayout;
  hueco->setContentsMargins(15, 0, 15, 0);
  hueco->addWidget(campo, 0, Qt::AlignVCenter);
  rejilla->addLayout(hueco, fila, 1);

  auto* boton = new QPushButton("BUSCAR", cuerpo);
  boton->setObjectName("buscar");
  boton->setFocusPolicy(Qt::TabFocus);
  connect(boton, &QPushButton::clicked, this, buscar);
  rejilla->addWidget(boton, fila, 2, Qt::AlignCenter);
  (fila == 0 ? btn_buscar_origen_ : btn_buscar_destino_) = boton;
  return campo;
}

// Under the two fields, the run's options: checkboxes two to a row, then
// the caption's line. Their state and the paths come back from the last
// session, where the platform keeps a user's settings.
void AppDron::crear_opciones(QGridLayout* rejilla) {
  auto* opciones = new QWidget(rejilla->parentWidget());
  opciones->setObjectName("opciones");
  auto* casillas = new QGridLayout(opciones);
  // Tight under the fields, so the window keeps its 450 px height.
  // The caption's button ends under the BUSCAR buttons.
  casillas->setContentsMargins(15, 4, 0, 0);
  casillas->setHorizontalSpacing(20);
  casillas->setVerticalSpacing(2);
  chk_subcarpetas = new QCheckBox("Incluir subcarpetas", opciones);
  chk_subcarpetas->setObjectName("chk_subcarpetas");
  casillas->addWidget(chk_subcarpetas, 0, 0);
  chk_metadatos = new QCheckBox("Conservar metadatos", opciones);
  chk_metadatos->setObjectName("chk_metadatos");
  chk_metadatos->setToolTip(
      "Copia en cada foto estampada el EXIF y el XMP del original: posición, fecha, cámara.");
  casillas->addWidget(chk_metadatos, 0, 1);
  chk_omitir = new QCheckBox("Omitir las ya hechas", opciones);
  chk_omitir->setObjectName("chk_omitir");
  chk_omitir->setToolTip(
      "No vuelve a estampar las fotos cuya copia ya está completa, hecha de esa misma foto "
      "con las mismas opciones: retoma una ejecución que terminó antes de tiempo.");
  casillas->addWidget(chk_omitir, 1, 0);
  chk_calidad = new QCheckBox("Conservar la calidad original", opciones);
  chk_calidad->setObjectName("chk_calidad");
  chk_calidad->setToolTip(
      "Vuelve a comprimir solo la franja de la leyenda: el resto de la foto queda con los "
      "mismos datos JPEG que el original, sin perder calidad ni crecer.");
  casillas->addWidget(chk_calidad, 1, 1);
  chk_mapa = new QCheckBox("Guardar mapa (KML)", opciones);
  chk_mapa->setObjectName("chk_mapa");
  chk_mapa->setToolTip(
      "Al terminar, escribe overlay/mapa.kml con un punto por foto con posición, con su leyenda "
      "y su copia, para Google Earth o un SIG.");
  casillas->addWidget(chk_mapa, 2, 0);
  chk_informe = new QCheckBox("Generar informe PDF", opciones);
  chk_informe->setObjectName("chk_informe");
  chk_informe->setToolTip(
      "Al terminar, escribe overlay/informe.pdf: portada con la vista del vuelo, cada foto "
      "con sus valores y un índice, para imprimir o enviar.");
  btn_informe = new QPushButton("Personalizar informe…", opciones);
  btn_informe->setObjectName("btn_informe");
  btn_informe->setFocusPolicy(Qt::TabFocus);
  connect(btn_informe, &QPushButton::clicked, this, &AppDron::personalizar_informe);
  auto* fila_informe = new QHBoxLayout;
  fila_informe->addWidget(chk_informe);
  fila_informe->addStretch(1);
  fila_informe->addWidget(btn_informe);
  casillas->addLayout(fila_informe, 2, 1);
  casillas->setColumnStretch(1, 1);

  auto* linea = new QHBoxLayout;
  lbl_leyenda = etiqueta({}, "lbl_leyenda", opciones);
  lbl_leyenda->setTextFormat(Qt::PlainText);
  // The line asks for no width of its own: the window keeps its size, and a
  // long one is shortened, whole in its tooltip.
  lbl_leyenda->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbl_leyenda->installEventFilter(this);
  btn_leyenda = new QPushButton("Personalizar leyenda…", opciones);
  btn_leyenda->setObjectName("btn_leyenda");
  btn_leyenda->setFocusPolicy(Qt::TabFocus);
  connect(btn_leyenda, &QPushButton::clicked, this, &AppDron::personalizar_leyenda);
  linea->addWidget(lbl_leyenda, 1);
  linea->addWidget(btn_leyenda);
  casillas->addLayout(linea, 3, 0, 1, 2);
  rejilla->addWidget(opciones, 2, 1, 1, 2);

  const AjustesVentana ajustes = leer_ajustes();
  ruta_origen.set(ajustes.origen);
  ruta_destino.set(ajustes.destino);
  chk_subcarpetas->setChecked(ajustes.subcarpetas);
  chk_metadatos->setChecked(ajustes.conservar_metadatos);
  chk_omitir->setChecked(ajustes.omitir_hechas);
  chk_calidad->setChecked(ajustes.calidad_original);
  chk_mapa->setChecked(ajustes.guardar_mapa);
  chk_informe->setChecked(ajustes.informe_pdf);
  informe_ = ajustes.pdf;
  poner_leyenda(ajustes.leyenda, ajustes.banda);
  for (QWidget* w : {static_cast<QWidget*>(ent_orig), static_cast<QWidget*>(ent_dest)}) {
    w->installEventFilter(this);
  }
  root->setAcceptDrops(true);
}

void AppDron::poner_leyenda(const stamping::OpcionesLeyenda& leyenda, const BandaVentana& banda) {
  leyenda_ = leyenda;
  banda_ = banda;
  // Whole in the tooltip, the logo by its whole path.
  const QString de_banda = resumen_banda(banda_);
  lbl_leyenda->setToolTip(resumen_leyenda(leyenda_) + (de_banda.isEmpty() ? "" : "; " + de_banda) +
                          (banda_.logo.isEmpty() ? QString() : '\n' + banda_.logo));
  mostrar_resumen_leyenda();
}

// The summary shortened to the line's width; whole in its tooltip.
void AppDron::mostrar_resumen_leyenda() {
  lbl_leyenda->ensurePolished();
  lbl_leyenda->setText(texto_resumen(resumen_leyenda(leyenda_), resumen_banda(banda_),
                                     lbl_leyenda->fontMetrics(), lbl_leyenda->contentsRect().width()));
}

void AppDron::personalizar_leyenda() {
  if (en_marcha()) return;
  lote::PeticionVistaPrevia carpetas;
  carpetas.origen = bytes_de_ruta(ruta_origen.get());
  carpetas.destino = bytes_de_ruta(ruta_destino.get());
  carpetas.subcarpetas = chk_subcarpetas->isChecked();
  // The platform's dialogs are the dialog's own, over it; those given to
  // the window (a test's) answer its file chooser and boxes too.
  auto* dialogo = new DialogoLeyenda(leyenda_, banda_, std::move(carpetas), root,
                                     dialogos_propios_ ? nullptr : &dialogos_);
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialogo, &QDialog::accepted, this, [this, dialogo] {
    poner_leyenda(dialogo->opciones(), dialogo->banda());
    recordar_rutas();
  });
  dialogo->open();
}

void AppDron::personalizar_informe() {
  if (en_marcha()) return;
  const std::string origen = bytes_de_ruta(ruta_origen.get());
  auto* dialogo = new DialogoInforme(
      informe_, origen.empty() ? QString() : texto_de_ruta(lote::nombre_de_origen(origen)), root);
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialogo, &QDialog::accepted, this, [this, dialogo] {
    informe_ = dialogo->opciones();
    recordar_rutas();
  });
  dialogo->open();
}

void AppDron::recordar_rutas() const {
  guardar_ajustes({.origen = ruta_origen.get(),
                   .destino = ruta_destino.get(),
                   .subcarpetas = chk_subcarpetas->isChecked(),
                   .conservar_metadatos = chk_metadatos->isChecked(),
                   .omitir_hechas = chk_omitir->isChecked(),
                   .calidad_original = chk_calidad->isChecked(),
                   .guardar_mapa = chk_mapa->isChecked(),
                   .informe_pdf = chk_informe->isChecked(),
                   .pdf = informe_,
                   .leyenda = leyenda_,
                   .banda = banda_});
}

void AppDron::crear_estado(QBoxLayout* pila) {
  lbl_estado = etiqueta("Listo para comenzar", "lbl_estado", root);
  // File names are shown as they are, never read as markup.
  lbl_estado->setTextFormat(Qt::PlainText);
  // The line spans the window and asks for no width of its own, so a long
  // name is shortened to fit (see texto_procesando) instead of widening the
  // window; the text stays centred.
  lbl_estado->setAlignment(Qt::AlignCenter);
  lbl_estado->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbl_estado->installEventFilter(this);
  apilar(pila, lbl_estado, {0, 14, 0, 5});
}

void AppDron::crear_progreso(QBoxLayout* pila) {
  progreso = new QProgressBar(root);
  progreso->setObjectName("progreso");
  progreso->setOrientation(Qt::Horizontal);
  progreso->setFixedSize(kAnchoProgreso, kGrosorProgreso);
  progreso->setTextVisible(false);
  progreso->setRange(0, 100);
  progreso->setValue(0);
  apilar(pila, progreso, {50, 0, 50, 0}, Qt::AlignHCenter);
}

void AppDron::crear_boton(QBoxLayout* pila) {
  btn_inicio = new QPushButton("PROCESAR IMÁGENES", root);
  btn_inicio->setObjectName("btn_inicio");
  btn_inicio->setCursor(Qt::PointingHandCursor);
  // Taking focus on click would make disabling it at the start of a run hand
  // the focus on to a field, which then shows its whole text selected.
  btn_inicio->setFocusPolicy(Qt::TabFocus);
  // The same button starts a run and, during one, stops it.
  connect(btn_inicio, &QPushButton::clicked, this, [this] { en_marcha() ? detener() : procesar(); });
  // 20 px above and below: the run's options share the window's 450 px.
  apilar(pila, btn_inicio, {0, 20, 0, 20}, Qt::AlignHCenter);
}

void AppDron::crear_credito(QBoxLayout* pila) {
  QLabel* credito = etiqueta(QString::fromUtf8(lote::kCopyright), "credito", root);
  abrir_acerca_de_al_pulsar(credito);
  apilar(pila, credito, {0, 0, 0, 10}, Qt::AlignHCenter);
}

void AppDron::seleccionar_origen() { elegir_carpeta_para(ruta_origen); }

void AppDron::seleccionar_destino() { elegir_carpeta_para(ruta_destino); }

void AppDron::elegir_carpeta_para(VariableTexto& ruta) {
  const QString carpeta = dialogos_.elegir_carpeta();
  if (!carpeta.isEmpty()) ruta.set(carpeta);
}

void AppDron::procesar() {
  if (en_marcha()) return;
  // A run keeps the paths it starts with, whatever the fields say later.
  const std::string origen = bytes_de_ruta(ruta_origen.get());
  const std::string destino = bytes_de_ruta(ruta_destino.get());
  if (origen.empty() || destino.empty()) {
    dialogos_.aviso("Faltan carpetas", "Por favor, indica las rutas de origen y destino.");
    return;
  }
  recordar_rutas();
  // The logo is read anew, as the file may have changed since it was
  // chosen; before anything is made, so that a refused one leaves no trace.
  LogotipoLeido logotipo;
  if (!banda_.logo.isEmpty()) {
    logotipo = leer_logotipo(banda_.logo);
    if (!logotipo.logo) {
      std::cerr << logotipo.problema.toStdString() << '\n';
      return dialogos_.aviso(kTituloLogotipo, logotipo.problema);
    }
  }
  lote::Lote trabajo;
  try {
    trabajo = lote::preparar_lote(origen, destino, chk_subcarpetas->isChecked());
    trabajo.leyenda = leyenda_;
    trabajo.copia.banda = opciones_banda(banda_, std::move(logotipo.logo));
    trabajo.copia.conservar_metadatos = chk_metadatos->isChecked();
    trabajo.copia.calidad_original = chk_calidad->isChecked();
    trabajo.omitir_hechas = chk_omitir->isChecked();
    trabajo.mapa = chk_mapa->isChecked();
    if (chk_informe->isChecked()) trabajo.informe_pdf = informe_;
  } catch (const lote::ErrorCarpeta& e) {
    return informar_fallo_carpeta(QString::fromUtf8(e.paso().data(), static_cast<int>(e.paso().size())), e);
  }
  if (trabajo.archivos.empty()) {
    dialogos_.aviso("Sin archivos", lote::kSinArchivos);
    return;
  }

  // The bar keeps its last value until this run's first photo is done.
  // setMaximum() would empty it when that value is above the new maximum,
  // so clamp it first: a full bar stays full.
  const int maximo = static_cast<int>(trabajo.archivos.size());
  progreso->setValue(std::min(progreso->value(), maximo));
  progreso->setMaximum(maximo);
  // Disabling the button that has the focus would hand it to a field,
  // which then shows its whole text selected for the whole run.
  root->setFocus(Qt::OtherFocusReason);
  habilitar_formulario(false);
  carpetas_fallidas_.clear();
  for (const lote::ErrorCarpeta& e : trabajo.carpetas_fallidas) {
    std::cerr << lote::linea_carpeta_fallida(e) << '\n';
    carpetas_fallidas_.push_back(e);
  }
  enlaces_omitidos_ = trabajo.enlaces_omitidos;
  archivos_ = trabajo.archivos;
  salidas_ = trabajo.salidas;
  carpeta_salida_ = trabajo.carpeta_salida;
  resultados_.assign(archivos_.size(), std::nullopt);
  hechas_ = 0;
  cerrar_al_terminar_ = false;
  detenido_ = false;
  parar_.store(false);
  ritmo_.emplace(archivos_.size(), reloj);
  restante_.clear();
  mostrar_procesando(texto_de_ruta(archivos_.front()));

  // The photos are stamped on every core, off the GUI thread, which only
  // hears of them through queued calls: the window repaints, moves and
  // answers a close request at any moment of the run.
  // A failure ends the run with its reason, told by the GUI thread: none
  // leaves a thread.
  auto correr = [this, trabajo = std::move(trabajo), n = hilos, en_mano = al_tener_memoria] {
    lote::Seguimiento seguimiento;
    if (en_mano) seguimiento.al_tener_memoria = [&](std::size_t i) { en_mano(i, parar_); };
    seguimiento.al_empezar_foto = [this](std::size_t i) { avisar({i, std::nullopt, false}); };
    seguimiento.al_terminar_foto = [this](std::size_t i, const lote::Resultado& r) {
      avisar({i, r, false});
    };
    seguimiento.parar = &parar_;
    std::string error;
    lote::MapaDelLote mapa;
    lote::InformePdfDelLote informe;
    try {
      // The map and the report are written here, off the GUI thread,
      // before the run is said to be over: a window closed meanwhile still
      // gets them.
      const auto resultados = lote::estampar_en_paralelo(trabajo, n, seguimiento);
      mapa = lote::guardar_mapa(trabajo, resultados);
      informe = lote::guardar_informe_pdf(trabajo, resultados);
    } catch (const lote::ErrorEjecucion& e) {
      error = e.what();
    }
    avisar({0, std::nullopt, true, std::move(error), std::move(mapa), std::move(informe)});
  };
  try {
    hilo_ = lote::arrancar_hilo(std::move(correr));
  } catch (...) {
    informar_fallo_ejecucion(
        QString::fromUtf8(lote::ErrorEjecucion::de(std::current_exception()).what()));
  }
}

// The workers' news cross to the GUI thread through a queue of our own,
// behind a mutex, and a queued call that only says "look": what a photo
// brings is never handed over inside the toolkit's event, so the handover
// is one a thread checker can follow too.
void AppDron::avisar(Aviso aviso) {
  {
    std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
    buzon_.push_back(std::move(aviso));
  }
  QMetaObject::invokeMethod(this, "vaciar_buzon", Qt::QueuedConnection);
}

void AppDron::vaciar_buzon() {
  std::vector<Aviso> avisos;
  {
    std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
    avisos.swap(buzon_);
  }
  for (Aviso& aviso : avisos) {
    if (aviso.fin) {
      terminar_ejecucion(aviso.error, aviso.mapa, aviso.informe);
    } else if (aviso.resultado) {
      foto_terminada(aviso.indice, *aviso.resultado);
    } else {
      foto_empezada(aviso.indice);
    }
  }
}

bool AppDron::en_marcha() const { return hilo_.joinable(); }

void AppDron::habilitar_formulario(bool habilitado) {
  for (QWidget* w : {static_cast<QWidget*>(ent_orig), static_cast<QWidget*>(ent_dest),
                     static_cast<QWidget*>(chk_subcarpetas),
                     static_cast<QWidget*>(chk_metadatos),
                     static_cast<QWidget*>(chk_omitir),
                     static_cast<QWidget*>(chk_calidad),
                     static_cast<QWidget*>(chk_mapa),
                     static_cast<QWidget*>(chk_informe),
                     static_cast<QWidget*>(btn_informe),
                     static_cast<QWidget*>(btn_leyenda),
                     static_cast<QWidget*>(btn_buscar_origen_),
                     static_cast<QWidget*>(btn_buscar_destino_)}) {
    w->setEnabled(habilitado);
  }
  // During a run the start button is the stop button.
  btn_inicio->setText(habilitado ? "PROCESAR IMÁGENES" : "DETENER");
  btn_inicio->setEnabled(true);
  btn_inicio->setProperty("parar", !habilitado);
  btn_inicio->style()->unpolish(btn_inicio);
  btn_inicio->style()->polish(btn_inicio);
}

void AppDron::detener() {
  if (!en_marcha() || detenido_) return;
  // The photos in hand are finished; no other is begun, and those waiting
  // for memory are not either.
  lote::pedir_parada(parar_);
  detenido_ = true;
  btn_inicio->setText("Deteniendo…");
  btn_inicio->setEnabled(false);
}

void AppDron::foto_empezada(std::size_t indice) {
  if (hechas_ < archivos_.size()) mostrar_procesando(texto_de_ruta(archivos_[indice]));
}

void AppDron::foto_terminada(std::size_t indice, const lote::Resultado& resultado) {
  const std::string& nombre = archivos_[indice];
  if (!resultado.hecho) {
    std::cerr << nombre << ": " << resultado.motivo << '\n';
  } else if (const std::string nota = lote::nota_de_salida(nombre, salidas_[indice]);
             !nota.empty()) {
    std::cerr << nota << '\n';
  }
  resultados_[indice] = resultado;
  ritmo_->foto_hecha(!resultado.ya_hecha);  // a copy already made says nothing of the pace
  actualizar_restante();
  progreso->setValue(static_cast<int>(++hechas_));
}

void AppDron::actualizar_restante() {
  const auto ahora = reloj();
  if (!restante_.isEmpty() && ahora - restante_puesto_ < std::chrono::seconds(1)) return;
  const std::optional<std::chrono::seconds> restante = ritmo_->restante();
  if (!restante) return;
  restante_ = QString::fromUtf8(" — ") + QString::fromStdString(lote::texto_restante(*restante));
  restante_puesto_ = ahora;
  if (!nombre_en_curso_.isEmpty()) lbl_estado->setText(texto_procesando());
}

void AppDron::terminar_ejecucion(const std::string& error, const lote::MapaDelLote& mapa,
                                 const lote::InformePdfDelLote& informe) {
  if (hilo_.joinable()) hilo_.join();  // not if the session's end joined it
  // Failures and renamed copies in the listing's order, whichever worker
  // finished first: one line each in the closing box's details.
  std::vector<std::string> fallidas, carpetas;
  std::size_t estampadas = 0;
  QString detalles;
  for (const lote::ErrorCarpeta& e : carpetas_fallidas_) {
    carpetas.push_back(e.carpeta());
    detalles += QString::fromStdString(lote::linea_carpeta_fallida(e)) + '\n';
  }
  QString sin_empezar;
  for (std::size_t i = 0; i < archivos_.size(); ++i) {
    if (!resultados_[i]) {
      sin_empezar += texto_de_ruta(archivos_[i]) + ": " + kSinEmpezar + '\n';
      continue;
    }
    if (resultados_[i]->hecho) ++estampadas;
    if (!resultados_[i]->hecho) {
      fallidas.push_back(archivos_[i]);
      detalles += texto_de_ruta(archivos_[i]) + ": " +
                  QString::fromStdString(resultados_[i]->motivo) + '\n';
    } else if (resultados_[i]->ya_hecha) {
      detalles += texto_de_ruta(archivos_[i]) + ": " + kYaHecha + '\n';
    } else {
      if (const std::string nota = lote::nota_de_salida(archivos_[i], salidas_[i]);
          !nota.empty()) {
        detalles += texto_de_ruta(nota) + '\n';
      }
      // What the copy left out of what was asked, and why.
      const auto anotar = [&](const char* que, const std::string& motivo) {
        if (motivo.empty()) return;
        detalles += texto_de_ruta(archivos_[i]) + ": " + que + " (" +
                    QString::fromStdString(motivo) + ")\n";
      };
      anotar(kCalidadNoConservada, resultados_[i]->calidad_no_conservada);
      anotar(kPerfilOmitido, resultados_[i]->perfil_omitido);
    }
  }
  if (const std::string sin_posicion = lote::texto_sin_posicion(mapa.sin_posicion);
      !sin_posicion.empty()) {
    detalles += QString::fromStdString(sin_posicion) + '\n';
  }
  QString cierre = QString::fromStdString(
      lote::texto_cierre(estampadas, archivos_.size(), fallidas, carpetas,
                         enlaces_omitidos_));
  for (const std::string* fallo : {&mapa.error, &informe.error}) {
    if (fallo->empty()) continue;
    std::cerr << *fallo << '\n';
    cierre += '\n' + QString::fromStdString(*fallo);
  }
  if (informe.ruta) cierre += '\n' + QString::fromUtf8(kInformeGuardado) + texto_de_ruta(*informe.ruta);
  habilitar_formulario(true);
  if (cerrar_al_terminar_) {
    // Closed mid-run: the photos in hand are done, the program is ending;
    // a failure is said on stderr only.
    if (!error.empty()) std::cerr << error << '\n';
    emit ejecucion_terminada();
    root->close();
    return;
  }
  if (!error.empty()) {
    emit ejecucion_terminada();
    return informar_fallo_ejecucion(QString::fromStdString(error) + '\n' + cierre);
  }
  btn_inicio->setFocus(Qt::OtherFocusReason);
  if (detenido_) {
    mostrar_estado("Proceso detenido", "#c0392b");
  } else {
    mostrar_estado("¡Proceso terminado!", "#27ae60");
  }
  emit ejecucion_terminada();
  const bool abrir = dialogos_.informacion(detenido_ ? "Detenido" : "Hecho", cierre,
                                           detalles + sin_empezar, "Abrir carpeta");
  if (abrir && !abrir_carpeta(QUrl::fromLocalFile(texto_de_ruta(carpeta_salida_)))) {
    dialogos_.aviso("Abrir carpeta",
                    "No se pudo abrir la carpeta de salida:\n" + texto_de_ruta(carpeta_salida_));
  }
}

void AppDron::mostrar_estado(const QString& texto, const char* color) {
  nombre_en_curso_.clear();
  poner_consejo({});
  lbl_estado->setText(texto);
  lbl_estado->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color)));
}

void AppDron::mostrar_procesando(const QString& nombre) {
  mostrar_estado({}, "#2c3e50");
  nombre_en_curso_ = nombre;
  lbl_estado->setText(texto_procesando());
  poner_consejo(consejo_para(nombre));  // the whole name
}

void AppDron::poner_consejo(const QString& consejo) {
  lbl_estado->setToolTip(consejo);
  // A tooltip already on screen would go on showing the previous name.
  if (QToolTip::isVisible() && lbl_estado->underMouse()) {
    if (consejo.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(QCursor::pos(), consejo, lbl_estado);
    }
  }
}

QString AppDron::texto_procesando() const {
  lbl_estado->ensurePolished();
  return app::texto_procesando(nombre_en_curso_, lbl_estado->fontMetrics(),
                               lbl_estado->contentsRect().width(), restante_);
}

// The run could not go on: the form works again, and an error box says why
// (and, past its first line, what was done).
void AppDron::informar_fallo_ejecucion(const QString& texto) {
  std::cerr << texto.toStdString() << '\n';
  habilitar_formulario(true);
  btn_inicio->setFocus(Qt::OtherFocusReason);
  mostrar_estado("Proceso detenido por un error", "#c0392b");
  dialogos_.error("Error", texto);
}

void AppDron::informar_fallo_carpeta(const QString& que, const lote::ErrorCarpeta& error) {
  std::cerr << que.toStdString() << ' ' << error.what() << '\n';
  dialogos_.error("Error", que + '\n' + texto_de_ruta(error.carpeta()) + '\n' +
                               QString::fromStdString(error.motivo()));
}

// A folder dragged from the file manager: onto a field it fills that field,
// anywhere else the source. Only local paths are taken; a file stands for
// the folder that holds it. Returns whether the event was handled.
bool AppDron::soltar_carpeta(QObject* objeto, QEvent* evento) {
  const auto tipo = evento->type();
  if (tipo != QEvent::DragEnter && tipo != QEvent::DragMove && tipo != QEvent::Drop) return false;
  auto* arrastre = static_cast<QDropEvent*>(evento);
  const std::optional<QString> carpeta = carpeta_soltada(*arrastre->mimeData());
  if (!carpeta || en_marcha()) {
    evento->ignore();
    return true;
  }
  arrastre->acceptProposedAction();
  if (tipo == QEvent::Drop) (objeto == ent_dest ? ruta_destino : ruta_origen).set(*carpeta);
  return true;
}

bool AppDron::eventFilter(QObject* objeto, QEvent* evento) {
  if ((objeto == root || objeto == ent_orig || objeto == ent_dest) &&
      soltar_carpeta(objeto, evento)) {
    return true;
  }
  if (objeto == root && evento->type() == QEvent::Close && !en_marcha()) recordar_rutas();
  if (objeto == root && evento->type() == QEvent::Close && en_marcha()) {
    // No new photo is started; those in hand are finished, and the window
    // closes when the run is over (terminar_ejecucion). Photos still
    // waiting for memory are not begun.
    lote::pedir_parada(parar_);
    cerrar_al_terminar_ = true;
    evento->ignore();
    return true;
  }
  if (objeto == root && evento->type() == evento_fin_de_sesion() && en_marcha()) {
    // The system may end the process as soon as this returns, so the photos
    // in hand are finished now and none is begun. The run's last news are
    // already queued, ahead of the close that follows this event, and the
    // window closes on them as on any close mid-run. Photos still waiting
    // for memory are not begun: the wait would outlast the system's grace.
    lote::pedir_parada(parar_);
    cerrar_al_terminar_ = true;
    hilo_.join();
    return true;
  }
  // A resized window (the user's, or a font change) shortens the name anew.
  if (objeto == lbl_estado && evento->type() == QEvent::Resize && !nombre_en_curso_.isEmpty()) {
    lbl_estado->setText(texto_procesando());
  }
  if (objeto == lbl_leyenda && evento->type() == QEvent::Resize) mostrar_resumen_leyenda();
  return QObject::eventFilter(objeto, evento);
}

}  // namespace app
