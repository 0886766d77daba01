#include "app/app_dron.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/acerca_de.h"
#include "app/dialogos.h"
#include "app/lote.h"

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
QPushButton#btn_inicio:disabled { color: #bdc3c7; background: #ecf0f1; }
QLabel#credito { font: 8pt "Segoe UI"; color: #bdc3c7; background: #ffffff; }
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

QLabel* etiqueta(const QString& texto, const char* nombre, QWidget* padre) {
  auto* label = new QLabel(texto, padre);
  label->setObjectName(nombre);
  return label;
}

// The tooltip for a name: escaped, as Qt would read it as markup if it
// looked like some, and free to wrap however long the name.
QString consejo_para(const QString& nombre) {
  return Qt::convertFromPlainText(partir_palabras_largas(nombre), Qt::WhiteSpaceNormal);
}

// Paths cross between QString and the engine's UTF-8 only here, on both
// systems: not through QFile::encodeName, which on Windows is the ANSI code
// page and would turn "ñ" or "北" into "?". Separators become the system's
// own, as Qt's dialogs give '/' everywhere.
std::string bytes_de_ruta(const QString& ruta) {
  return QDir::toNativeSeparators(ruta).toStdString();
}
QString texto_de_ruta(const std::string& ruta) { return QString::fromStdString(ruta); }

}  // namespace

AppDron::AppDron(QWidget* root, Dialogos* dialogos)
    : root(root),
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

AppDron::~AppDron() = default;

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
  apilar(pila, cuerpo, {50, 40, 50, 40});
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
  return campo;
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
  apilar(pila, lbl_estado, {0, 20, 0, 5});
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
  connect(btn_inicio, &QPushButton::clicked, this, &AppDron::procesar);
  apilar(pila, btn_inicio, {0, 30, 0, 30}, Qt::AlignHCenter);
}

void AppDron::crear_credito(QBoxLayout* pila) {
  QLabel* credito = etiqueta(QString::fromStdString(copyright), "credito", root);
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
  // A run keeps the paths it starts with, whatever the fields say later.
  const std::string origen = bytes_de_ruta(ruta_origen.get());
  const std::string destino = bytes_de_ruta(ruta_destino.get());
  if (origen.empty() || destino.empty()) {
    dialogos_.aviso("Faltan carpetas", "Por favor, indica las rutas de origen y destino.");
    return;
  }

  std::string dest_folder;
  std::vector<std::string> archivos;
  try {
    dest_folder = crear_carpeta_salida(destino);
  } catch (const ErrorCarpeta& e) {
    return informar_fallo_carpeta(kFalloCarpetaSalida, e);
  }
  try {
    archivos = listar_jpeg(origen);
  } catch (const ErrorCarpeta& e) {
    return informar_fallo_carpeta(kFalloCarpetaOrigen, e);
  }
  if (archivos.empty()) {
    dialogos_.aviso("Sin archivos", "No hay imágenes en la carpeta seleccionada.");
    return;
  }

  // The bar keeps its last value until this run's first photo is done.
  // setMaximum() would empty it when that value is above the new maximum,
  // so clamp it first: a full bar stays full.
  const int maximo = static_cast<int>(archivos.size());
  progreso->setValue(std::min(progreso->value(), maximo));
  progreso->setMaximum(maximo);
  // Disabling the button that has the focus would hand it to a field,
  // which then shows its whole text selected for the whole run.
  root->setFocus(Qt::OtherFocusReason);
  btn_inicio->setEnabled(false);
  ventana_cerrada_ = false;
  std::vector<std::string> fallidas;
  QString motivos;  // one line per failed photo, for the closing box's details
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    const std::string& nombre = archivos[i];
    mostrar_procesando(texto_de_ruta(nombre));
    // The window's only chance to redraw and react during a run.
    QCoreApplication::processEvents();
    const Resultado resultado = estampar_foto(origen, nombre, copyright, dest_folder);
    if (!resultado.hecho) {
      std::cerr << nombre << ": " << resultado.motivo << '\n';
      fallidas.push_back(nombre);
      motivos += texto_de_ruta(nombre) + ": " + QString::fromStdString(resultado.motivo) + '\n';
    }
    progreso->setValue(static_cast<int>(i + 1));
    // Closed while pumping: the photo in hand is done, the program is ending.
    if (ventana_cerrada_) return;
  }

  btn_inicio->setEnabled(true);
  btn_inicio->setFocus(Qt::OtherFocusReason);
  mostrar_estado("¡Proceso terminado!", "#27ae60");
  dialogos_.informacion("Hecho", QString::fromStdString(texto_cierre(archivos.size(), fallidas)),
                        motivos);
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
  poner_consejo(consejo_para(nombre));  // the whole name
  lbl_estado->setText(texto_procesando());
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
  const QString prefijo = QStringLiteral("Procesando: ");
  lbl_estado->ensurePolished();
  const QFontMetrics medidas = lbl_estado->fontMetrics();
  const int ancho = lbl_estado->contentsRect().width() - medidas.horizontalAdvance(prefijo);
  return prefijo + medidas.elidedText(nombre_en_curso_, Qt::ElideMiddle, std::max(ancho, 0));
}

void AppDron::informar_fallo_carpeta(const QString& que, const ErrorCarpeta& error) {
  std::cerr << que.toStdString() << ' ' << error.what() << '\n';
  dialogos_.error("Error", que + '\n' + texto_de_ruta(error.carpeta()) + '\n' +
                               QString::fromStdString(error.motivo()));
}

bool AppDron::eventFilter(QObject* objeto, QEvent* evento) {
  if (objeto == root && evento->type() == QEvent::Close) ventana_cerrada_ = true;
  // A resized window (the user's, or a font change) shortens the name anew.
  if (objeto == lbl_estado && evento->type() == QEvent::Resize && !nombre_en_curso_.isEmpty()) {
    lbl_estado->setText(texto_procesando());
  }
  return QObject::eventFilter(objeto, evento);
}

}  // namespace app
