/*
 * Lets the user choose what the caption and its band show, with a live preview, and sums those
 * choices up in short texts. A change in a control reaches cambio(), which checks the user's own
 * text and, if it can be drawn, asks the generator for a preview. The generator's callback leaves
 * the result in a mailbox under a mutex and queues tomar_vista_previa(), which draws it on the GUI
 * thread. mostrar() fills the controls with that path switched off, so its callers call cambio()
 * themselves afterwards.
 */
#include "app/dialogo_leyenda.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/dialogos.h"
#include "estampado/logotipo.h"
#include "leyenda/texto.h"
#include "lote/lote.h"
#include "lote/paralelo.h"

namespace app {
namespace {

using stamping::FormatoCoordenadas;
using stamping::OpcionesLeyenda;
using stamping::PosicionBanda;
using stamping::TamanoBanda;
using stamping::UnidadAltitud;

// The preview's place: a photo of 3:2 or 4:3 fills most of it.
constexpr int kAnchoVista = 400;
// Both sizes are in logical pixels; cambio() scales them by the screen's pixel ratio.
constexpr int kAltoVista = 280;

QCheckBox* casilla(const char* texto, const char* nombre, QWidget* padre) {
  auto* c = new QCheckBox(QString::fromUtf8(texto), padre);
  c->setObjectName(nombre);
  return c;
}

QString de_utf8(const std::string& texto) { return QString::fromStdString(texto); }

QString nombre_de_archivo(const QString& ruta) { return QFileInfo(ruta).fileName(); }

}  // namespace

LogotipoLeido leer_logotipo(const QString& ruta) {
  // The warning names the file as it was opened, as the system writes it,
  // whatever separators the path was remembered with.
  const std::string archivo = bytes_de_ruta(ruta);
  // Only ErrorLogotipo becomes a warning text here; another exception goes on to the caller.
  try {
    return {stamping::Logotipo::leer(archivo), {}};
  } catch (const stamping::ErrorLogotipo& e) {
    return {nullptr, de_utf8(stamping::no_se_puede_leer_logotipo(archivo, e))};
  }
}

// BandaVentana names the logo by path only, so the image already read comes in separately and the
// file isn't read again here.
stamping::OpcionesBanda opciones_banda(const BandaVentana& banda,
                                       std::shared_ptr<const stamping::Logotipo> logo) {
  return {.posicion = banda.posicion, .tamano = banda.tamano, .logo = std::move(logo)};
}

// With position and altitude on, sexagesimal coordinates and feet, the result is "Leyenda:
// posición, altitud (GMS, pies)"; with no piece on it is "Leyenda: vacía".
QString resumen_leyenda(const OpcionesLeyenda& o) {
  QStringList piezas;
  const std::pair<bool, const char*> nombres[] = {
      {o.posicion, "posición"},    {o.altitud, "altitud"}, {o.altitud_relativa, "altitud relativa"},
      {o.fecha, "fecha y hora"},   {o.rumbo, "rumbo"},     {o.texto_propio, "texto propio"},
      {o.credito, "crédito"}};
  for (const auto& [encendida, nombre] : nombres) {
    if (encendida) piezas << QString::fromUtf8(nombre);
  }
  QString resumen = "Leyenda: " + (piezas.isEmpty() ? QString("vacía") : piezas.join(", "));
  QStringList formatos;
  // A format is mentioned only if a piece that uses it is on: feet with both altitudes off adds
  // nothing.
  if (o.posicion && o.coordenadas == FormatoCoordenadas::kGms) formatos << "GMS";
  if ((o.altitud || o.altitud_relativa) && o.unidades == UnidadAltitud::kPies) formatos << "pies";
  if (!formatos.isEmpty()) resumen += " (" + formatos.join(", ") + ")";
  return resumen;
}

QString resumen_banda(const BandaVentana& banda) {
  QStringList de_banda;
  if (banda.posicion == PosicionBanda::kArriba) de_banda << "arriba";
  if (banda.tamano == TamanoBanda::kGrande) de_banda << "grande";
  QStringList eleccion;
  // Place and size share the one word "banda", hence two lists: a large band at the bottom with a
  // logo gives "banda grande, logotipo empresa.png".
  if (!de_banda.isEmpty()) eleccion << "banda " + de_banda.join(", ");
  if (!banda.logo.isEmpty()) eleccion << "logotipo " + nombre_de_archivo(banda.logo);
  return eleccion.join(", ");
}

// dialogos_propios_ is declared before dialogos_, so it is already built when the reference binds
// to it. Swapping the two members would bind the reference through a pointer not yet set.
DialogoLeyenda::DialogoLeyenda(const OpcionesLeyenda& actuales, const BandaVentana& banda,
                               lote::PeticionVistaPrevia carpetas, QWidget* padre,
                               Dialogos* dialogos)
    : QDialog(padre),
      dialogos_propios_(dialogos ? nullptr : std::make_unique<DialogosQt>(this)),
      dialogos_(dialogos ? *dialogos : *dialogos_propios_),
      carpetas_(std::move(carpetas)) {
  setObjectName("dlg_leyenda");
  setWindowTitle("Leyenda");
  auto* pila = new QVBoxLayout(this);
  auto* fila = new QHBoxLayout;
  pila->addLayout(fila);
  auto* izquierda = new QVBoxLayout;
  fila->addLayout(izquierda);
  auto* piezas = new QGroupBox("Qué muestra", this);
  crear_piezas(new QGridLayout(piezas));
  izquierda->addWidget(piezas);
  auto* formatos = new QGroupBox("Formato", this);
  crear_formatos(new QGridLayout(formatos));
  izquierda->addWidget(formatos);
  auto* logotipo = new QGroupBox("Logotipo", this);
  crear_logotipo(new QGridLayout(logotipo));
  izquierda->addWidget(logotipo);
  izquierda->addStretch(1);
  auto* derecha = new QVBoxLayout;
  fila->addLayout(derecha);
  crear_vista(derecha);
  crear_botones(pila);

  // This needs the widgets from all the crear_ methods above, since it writes to them without
  // checking for null.
  mostrar(actuales, banda);
  try {
    generador_ = std::make_unique<lote::GeneradorVistaPrevia>(
        [this](uint64_t, lote::VistaPrevia vista) {
          // Delivered in the order asked: the newest replaces one not yet
          // taken.
          {
            // The callback can run while the GUI thread is emptying the mailbox, so both sides
            // take this lock.
            std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
            buzon_ = std::move(vista);
          }
          // Widgets may be touched only on the GUI thread, so the callback just queues the call.
          // The slot is found by its name at run time: renaming it means changing this string too.
          QMetaObject::invokeMethod(this, "tomar_vista_previa", Qt::QueuedConnection);
        });
  } catch (const lote::ErrorEjecucion& e) {
    lbl_aviso_->setText(QString::fromUtf8(e.what()));  // no preview, the choices still work
  }
  // mostrar() kept the controls' signals from acting, so the first check and the first preview are
  // asked for here.
  cambio();
}

// Defined here because the header only forward-declares types held by unique_ptr, and destroying
// them needs their full definitions.
DialogoLeyenda::~DialogoLeyenda() = default;

void DialogoLeyenda::crear_piezas(QGridLayout* rejilla) {
  QWidget* grupo = rejilla->parentWidget();
  chk_posicion_ = casilla("Posición (latitud y longitud)", "chk_posicion", grupo);
  chk_altitud_ = casilla("Altitud sobre el nivel del mar", "chk_altitud", grupo);
  chk_altitud_relativa_ = casilla("Altitud relativa", "chk_altitud_relativa", grupo);
  chk_fecha_ = casilla("Fecha y hora de la captura", "chk_fecha", grupo);
  chk_rumbo_ = casilla("Rumbo de la cámara", "chk_rumbo", grupo);
  chk_texto_ = casilla("Texto propio:", "chk_texto", grupo);
  chk_credito_ = casilla("Crédito", "chk_credito", grupo);
  ent_texto_ = new QLineEdit(grupo);
  ent_texto_->setObjectName("ent_texto");
  ent_texto_->setPlaceholderText("Proyecto, cliente, piloto…");
  int fila = 0;
  // The loop ends with the own text's box so that its field can take the next row, with the credit
  // below it.
  for (QCheckBox* c : {chk_posicion_, chk_altitud_, chk_altitud_relativa_, chk_fecha_, chk_rumbo_,
                       chk_texto_}) {
    rejilla->addWidget(c, fila++, 0, 1, 2);
    connect(c, &QCheckBox::toggled, this, &DialogoLeyenda::cambio);
  }
  rejilla->addWidget(ent_texto_, fila++, 0, 1, 2);
  rejilla->addWidget(chk_credito_, fila, 0, 1, 2);
  connect(chk_credito_, &QCheckBox::toggled, this, &DialogoLeyenda::cambio);
  // Clearing the box disables the field but keeps what was typed.
  connect(chk_texto_, &QCheckBox::toggled, ent_texto_, &QLineEdit::setEnabled);
  connect(ent_texto_, &QLineEdit::textChanged, this, &DialogoLeyenda::cambio);
}

// Index 0 is the default and index 1 the alternative in each combo; mostrar(), opciones() and
// banda() rely on that order. The table holds references to the member pointers, so the loop sets
// the members themselves.
void DialogoLeyenda::crear_formatos(QGridLayout* rejilla) {
  QWidget* grupo = rejilla->parentWidget();
  // Each row: its label, and the combo's name and two choices, the first
  // the default.
  const struct {
    const char* etiqueta;
    const char* nombre;
    const char* opciones[2];
    QComboBox*& combo;
  } filas[] = {
      {"Coordenadas:", "cmb_coordenadas", {"Como están en la foto", "Grados, minutos y segundos"},
       cmb_coordenadas_},
      {"Altitudes:", "cmb_unidades", {"Metros, como en la foto", "Pies"}, cmb_unidades_},
      {"Banda:", "cmb_banda", {"Abajo", "Arriba"}, cmb_banda_},
      {"Tamaño:", "cmb_tamano", {"Normal", "Grande"}, cmb_tamano_},
  };
  int fila = 0;
  for (const auto& f : filas) {
    f.combo = new QComboBox(grupo);
    f.combo->setObjectName(f.nombre);
    for (const char* opcion : f.opciones) f.combo->addItem(QString::fromUtf8(opcion));
    rejilla->addWidget(new QLabel(QString::fromUtf8(f.etiqueta), grupo), fila, 0);
    rejilla->addWidget(f.combo, fila++, 1);
    // Connected after the items are added: the first addItem moves the index from -1 to 0 and
    // emits the signal, and cambio() would then use widgets not created yet, such as botones_.
    connect(f.combo, &QComboBox::currentIndexChanged, this, &DialogoLeyenda::cambio);
  }
  cmb_tamano_->setToolTip(QString::fromUtf8("Grande: la banda 1,6 veces más alta, para fotos pequeñas."));
}

void DialogoLeyenda::crear_logotipo(QGridLayout* rejilla) {
  QWidget* grupo = rejilla->parentWidget();
  lbl_logo_ = new QLabel(grupo);
  lbl_logo_->setObjectName("lbl_logo");
  lbl_logo_->setTextFormat(Qt::PlainText);
  // A long name wraps instead of widening the dialog; the whole path is in
  // its tooltip.
  lbl_logo_->setWordWrap(true);
  // Ignored makes the layout disregard the label's width hint, so the name takes whatever width
  // the column has.
  lbl_logo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* elegir = new QPushButton("Logotipo…", grupo);
  elegir->setObjectName("btn_logo");
  // Buttons in a QDialog are auto-default, which lets Enter press them; turning it off keeps Enter
  // for the dialog's own buttons.
  elegir->setAutoDefault(false);
  elegir->setToolTip("Una imagen PNG (con su transparencia) o JPEG, a la izquierda de la banda.");
  connect(elegir, &QPushButton::clicked, this, &DialogoLeyenda::elegir_logotipo);
  btn_quitar_logo_ = new QPushButton("Quitar", grupo);
  btn_quitar_logo_->setObjectName("btn_quitar_logo");
  btn_quitar_logo_->setAutoDefault(false);
  // poner_logotipo() only stores and shows the logo, as mostrar() uses it too, so the preview is
  // renewed separately.
  connect(btn_quitar_logo_, &QPushButton::clicked, this, [this] {
    poner_logotipo({}, {});
    cambio();
  });
  rejilla->addWidget(lbl_logo_, 0, 0, 1, 3);
  rejilla->addWidget(elegir, 1, 0);
  rejilla->addWidget(btn_quitar_logo_, 1, 1);
  rejilla->setColumnStretch(2, 1);
}

void DialogoLeyenda::elegir_logotipo() {
  const QString ruta = dialogos_.elegir_logotipo();
  if (ruta.isEmpty()) return;
  // Read before anything is stored, so a refused file leaves the path, image and label as they
  // were. The image read here is the one later previews use.
  LogotipoLeido leido = leer_logotipo(ruta);
  if (!leido.logo) return dialogos_.aviso(kTituloLogotipo, leido.problema);
  poner_logotipo(ruta, std::move(leido));
  cambio();
}

// Path, image and problem are replaced together, so that they describe the same file. An empty
// path means no logo and disables "Quitar".
void DialogoLeyenda::poner_logotipo(const QString& ruta, LogotipoLeido leido) {
  ruta_logo_ = ruta;
  logo_ = std::move(leido.logo);
  problema_logo_ = std::move(leido.problema);
  lbl_logo_->setText(ruta.isEmpty() ? QString("Sin logotipo")
                                    : partir_palabras_largas(nombre_de_archivo(ruta)));
  lbl_logo_->setToolTip(ruta);
  btn_quitar_logo_->setEnabled(!ruta.isEmpty());
}

void DialogoLeyenda::crear_vista(QBoxLayout* columna) {
  lbl_vista_ = new QLabel(this);
  lbl_vista_->setObjectName("lbl_vista");
  // The fixed size keeps the dialog still when the preview changes between an image and a message.
  lbl_vista_->setFixedSize(kAnchoVista, kAltoVista);
  lbl_vista_->setAlignment(Qt::AlignCenter);
  lbl_vista_->setStyleSheet("background: #2c3e50; color: #ecf0f1;");
  lbl_vista_->setWordWrap(true);
  lbl_vista_->setTextFormat(Qt::PlainText);
  lbl_texto_leyenda_ = new QLabel(this);
  lbl_texto_leyenda_->setObjectName("lbl_texto_leyenda");
  lbl_texto_leyenda_->setFixedWidth(kAnchoVista);
  lbl_texto_leyenda_->setWordWrap(true);
  lbl_texto_leyenda_->setTextFormat(Qt::PlainText);
  lbl_texto_leyenda_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbl_aviso_ = new QLabel(this);
  lbl_aviso_->setObjectName("lbl_aviso");
  lbl_aviso_->setFixedWidth(kAnchoVista);
  lbl_aviso_->setWordWrap(true);
  lbl_aviso_->setTextFormat(Qt::PlainText);
  lbl_aviso_->setStyleSheet("color: #c0392b;");
  columna->addWidget(lbl_vista_);
  columna->addWidget(lbl_texto_leyenda_);
  columna->addWidget(lbl_aviso_);
  columna->addStretch(1);
}

void DialogoLeyenda::crear_botones(QBoxLayout* pila) {
  auto* fila = new QHBoxLayout;
  auto* restablecer = new QPushButton("Restablecer", this);
  restablecer->setObjectName("btn_restablecer");
  restablecer->setAutoDefault(false);
  connect(restablecer, &QPushButton::clicked, this, &DialogoLeyenda::restablecer);
  // Kept as a member because cambio() enables and disables its "Aceptar" button.
  botones_ = botones_aceptar_cancelar(this);
  fila->addWidget(restablecer);
  fila->addStretch(1);
  fila->addWidget(botones_);
  pila->addLayout(fila);
}

void DialogoLeyenda::mostrar(const OpcionesLeyenda& o, const BandaVentana& banda) {
  // The setters below emit signals that lead to cambio(). Without this flag it would run
  // repeatedly on half-filled controls and ask for previews of mixed old and new choices.
  mostrando_ = true;
  chk_posicion_->setChecked(o.posicion);
  chk_altitud_->setChecked(o.altitud);
  chk_altitud_relativa_->setChecked(o.altitud_relativa);
  chk_fecha_->setChecked(o.fecha);
  chk_rumbo_->setChecked(o.rumbo);
  chk_texto_->setChecked(o.texto_propio);
  chk_credito_->setChecked(o.credito);
  ent_texto_->setText(QString::fromStdString(o.texto));
  // Set directly because toggled fires only on a change: a box that starts clear and stays clear
  // emits nothing, and the field would remain enabled.
  ent_texto_->setEnabled(o.texto_propio);
  cmb_coordenadas_->setCurrentIndex(o.coordenadas == FormatoCoordenadas::kGms ? 1 : 0);
  cmb_unidades_->setCurrentIndex(o.unidades == UnidadAltitud::kPies ? 1 : 0);
  cmb_banda_->setCurrentIndex(banda.posicion == PosicionBanda::kArriba ? 1 : 0);
  cmb_tamano_->setCurrentIndex(banda.tamano == TamanoBanda::kGrande ? 1 : 0);
  // An unreadable logo keeps its path here, with a null image and the reason, unlike in
  // elegir_logotipo().
  poner_logotipo(banda.logo, banda.logo.isEmpty() ? LogotipoLeido{} : leer_logotipo(banda.logo));
  mostrando_ = false;
}

void DialogoLeyenda::restablecer() {
  mostrar(OpcionesLeyenda{}, BandaVentana{});
  cambio();
}

// Reverses what mostrar() does for the caption. The own text is returned even when its box is
// clear, so it isn't lost while switched off.
OpcionesLeyenda DialogoLeyenda::opciones() const {
  OpcionesLeyenda o;
  o.posicion = chk_posicion_->isChecked();
  o.altitud = chk_altitud_->isChecked();
  o.altitud_relativa = chk_altitud_relativa_->isChecked();
  o.fecha = chk_fecha_->isChecked();
  o.rumbo = chk_rumbo_->isChecked();
  o.texto_propio = chk_texto_->isChecked();
  o.credito = chk_credito_->isChecked();
  o.texto = ent_texto_->text().toStdString();
  o.coordenadas = cmb_coordenadas_->currentIndex() == 1 ? FormatoCoordenadas::kGms
                                                        : FormatoCoordenadas::kDecimal;
  o.unidades = cmb_unidades_->currentIndex() == 1 ? UnidadAltitud::kPies : UnidadAltitud::kMetros;
  return o;
}

// The logo goes out as its path, even if the file couldn't be read.
BandaVentana DialogoLeyenda::banda() const {
  return {.posicion = cmb_banda_->currentIndex() == 1 ? PosicionBanda::kArriba : PosicionBanda::kAbajo,
          .tamano = cmb_tamano_->currentIndex() == 1 ? TamanoBanda::kGrande : TamanoBanda::kNormal,
          .logo = ruta_logo_};
}

std::optional<std::string> DialogoLeyenda::problema_del_texto() {
  // Text that isn't going to be drawn isn't checked, so a bad one doesn't block "Aceptar" while
  // its box is clear.
  if (!chk_texto_->isChecked()) return std::nullopt;
  const std::string texto = ent_texto_->text().toStdString();
  // The plain text check comes first, so a text it refuses doesn't cause the fonts to be loaded.
  if (auto problema = stamping::problema_texto_propio(texto)) return problema;
  // The catalogue is kept for later checks, as this runs on each keystroke while the box is on.
  if (!fuentes_) fuentes_ = stamping::CatalogoFuentes::nuevo_del_sistema();
  return stamping::falta_de_glifos(texto, *fuentes_);
}

void DialogoLeyenda::cambio() {
  if (mostrando_) return;
  const std::optional<std::string> problema = problema_del_texto();
  botones_->button(QDialogButtonBox::Ok)->setEnabled(!problema);
  // The text's problem blocks "Aceptar"; the logo's only says that the run
  // will refuse it.
  lbl_aviso_->setText(problema ? de_utf8(*problema) : problema_logo_);
  if (problema || !generador_) return;
  // Works on a copy, as the request is moved away below and carpetas_ must still hold the folders
  // for the next one.
  lote::PeticionVistaPrevia peticion = carpetas_;
  peticion.leyenda = opciones();
  peticion.banda = opciones_banda(banda(), logo_);
  const qreal escala = devicePixelRatioF();
  // Asks for device pixels so the preview is sharp on dense screens: at a ratio of 1.5, 400 × 280
  // becomes 600 × 420.
  peticion.ancho = static_cast<int>(kAnchoVista * escala);
  peticion.alto = static_cast<int>(kAltoVista * escala);
  generador_->pedir(std::move(peticion));
}

void DialogoLeyenda::tomar_vista_previa() {
  std::optional<lote::VistaPrevia> vista;
  {
    std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
    // The swap empties the mailbox and is all that the lock covers, so the generator's callback
    // needn't wait for the scaling and drawing.
    vista.swap(buzon_);
  }
  // Two deliveries before the GUI thread gets here queue two calls: the first takes the newer
  // preview and the second finds nothing.
  if (!vista) return;  // already shown by an earlier call
  const stamping::ImagenRgb& imagen = vista->imagen;
  // No pixels means there is no preview, and the label shows the reason instead.
  if (imagen.pixeles.empty()) {
    lbl_vista_->setPixmap({});
    lbl_vista_->setText(de_utf8(vista->problema));
  } else {
    // QImage uses the pixel buffer without copying it, so vista must outlive foto. The row length
    // is given because the rows are packed, while QImage would otherwise assume rows aligned to 4
    // bytes: at 401 pixels wide, 1204 bytes instead of 1203.
    const QImage foto(imagen.pixeles.data(), imagen.ancho, imagen.alto, 3 * imagen.ancho,
                      QImage::Format_RGB888);
    // Scaled in device pixels and then marked with the ratio: at a ratio of 2, a 3:2 photo becomes
    // about 800 × 533 pixels and takes up about 400 × 267 on screen.
    QPixmap pixmap = QPixmap::fromImage(
        foto.scaled(lbl_vista_->size() * devicePixelRatioF(), Qt::KeepAspectRatio,
                    Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    lbl_vista_->setPixmap(pixmap);
    lbl_vista_->setToolTip(de_utf8(vista->foto));
  }
  lbl_texto_leyenda_->setText(de_utf8(vista->leyenda));
  // Emitted last, so a listener finds the image or message and the caption's text already in
  // place.
  emit vista_previa_mostrada();
}

}  // namespace app
