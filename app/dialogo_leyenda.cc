#include "app/dialogo_leyenda.h"

#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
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
#include "leyenda/texto.h"
#include "lote/lote.h"
#include "lote/paralelo.h"

namespace app {
namespace {

using stamping::FormatoCoordenadas;
using stamping::OpcionesLeyenda;
using stamping::UnidadAltitud;

// The preview's place: a photo of 3:2 or 4:3 fills most of it.
constexpr int kAnchoVista = 400;
constexpr int kAltoVista = 280;

QCheckBox* casilla(const char* texto, const char* nombre, QWidget* padre) {
  auto* c = new QCheckBox(QString::fromUtf8(texto), padre);
  c->setObjectName(nombre);
  return c;
}

QString de_utf8(const std::string& texto) { return QString::fromStdString(texto); }

}  // namespace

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
  if (o.posicion && o.coordenadas == FormatoCoordenadas::kGms) formatos << "GMS";
  if ((o.altitud || o.altitud_relativa) && o.unidades == UnidadAltitud::kPies) formatos << "pies";
  if (!formatos.isEmpty()) resumen += " (" + formatos.join(", ") + ")";
  return resumen;
}

DialogoLeyenda::DialogoLeyenda(const OpcionesLeyenda& actuales,
                               lote::PeticionVistaPrevia carpetas, QWidget* padre)
    : QDialog(padre), carpetas_(std::move(carpetas)) {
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
  izquierda->addStretch(1);
  auto* derecha = new QVBoxLayout;
  fila->addLayout(derecha);
  crear_vista(derecha);
  crear_botones(pila);

  mostrar(actuales);
  try {
    generador_ = std::make_unique<lote::GeneradorVistaPrevia>(
        [this](uint64_t, lote::VistaPrevia vista) {
          // Delivered in the order asked: the newest replaces one not yet
          // taken.
          {
            std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
            buzon_ = std::move(vista);
          }
          QMetaObject::invokeMethod(this, "tomar_vista_previa", Qt::QueuedConnection);
        });
  } catch (const lote::ErrorEjecucion& e) {
    lbl_aviso_->setText(QString::fromUtf8(e.what()));  // no preview, the choices still work
  }
  cambio();
}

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
  for (QCheckBox* c : {chk_posicion_, chk_altitud_, chk_altitud_relativa_, chk_fecha_, chk_rumbo_,
                       chk_texto_}) {
    rejilla->addWidget(c, fila++, 0, 1, 2);
    connect(c, &QCheckBox::toggled, this, &DialogoLeyenda::cambio);
  }
  rejilla->addWidget(ent_texto_, fila++, 0, 1, 2);
  rejilla->addWidget(chk_credito_, fila, 0, 1, 2);
  connect(chk_credito_, &QCheckBox::toggled, this, &DialogoLeyenda::cambio);
  connect(chk_texto_, &QCheckBox::toggled, ent_texto_, &QLineEdit::setEnabled);
  connect(ent_texto_, &QLineEdit::textChanged, this, &DialogoLeyenda::cambio);
}

void DialogoLeyenda::crear_formatos(QGridLayout* rejilla) {
  QWidget* grupo = rejilla->parentWidget();
  cmb_coordenadas_ = new QComboBox(grupo);
  cmb_coordenadas_->setObjectName("cmb_coordenadas");
  cmb_coordenadas_->addItem("Como están en la foto");
  cmb_coordenadas_->addItem("Grados, minutos y segundos");
  cmb_unidades_ = new QComboBox(grupo);
  cmb_unidades_->setObjectName("cmb_unidades");
  cmb_unidades_->addItem("Metros, como en la foto");
  cmb_unidades_->addItem("Pies");
  rejilla->addWidget(new QLabel("Coordenadas:", grupo), 0, 0);
  rejilla->addWidget(cmb_coordenadas_, 0, 1);
  rejilla->addWidget(new QLabel("Altitudes:", grupo), 1, 0);
  rejilla->addWidget(cmb_unidades_, 1, 1);
  for (QComboBox* c : {cmb_coordenadas_, cmb_unidades_}) {
    connect(c, &QComboBox::currentIndexChanged, this, &DialogoLeyenda::cambio);
  }
}

void DialogoLeyenda::crear_vista(QBoxLayout* columna) {
  lbl_vista_ = new QLabel(this);
  lbl_vista_->setObjectName("lbl_vista");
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
  botones_ = botones_aceptar_cancelar(this);
  fila->addWidget(restablecer);
  fila->addStretch(1);
  fila->addWidget(botones_);
  pila->addLayout(fila);
}

void DialogoLeyenda::mostrar(const OpcionesLeyenda& o) {
  mostrando_ = true;
  chk_posicion_->setChecked(o.posicion);
  chk_altitud_->setChecked(o.altitud);
  chk_altitud_relativa_->setChecked(o.altitud_relativa);
  chk_fecha_->setChecked(o.fecha);
  chk_rumbo_->setChecked(o.rumbo);
  chk_texto_->setChecked(o.texto_propio);
  chk_credito_->setChecked(o.credito);
  ent_texto_->setText(QString::fromStdString(o.texto));
  ent_texto_->setEnabled(o.texto_propio);
  cmb_coordenadas_->setCurrentIndex(o.coordenadas == FormatoCoordenadas::kGms ? 1 : 0);
  cmb_unidades_->setCurrentIndex(o.unidades == UnidadAltitud::kPies ? 1 : 0);
  mostrando_ = false;
}

void DialogoLeyenda::restablecer() {
  mostrar(OpcionesLeyenda{});
  cambio();
}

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

std::optional<std::string> DialogoLeyenda::problema_del_texto() {
  if (!chk_texto_->isChecked()) return std::nullopt;
  const std::string texto = ent_texto_->text().toStdString();
  if (auto problema = stamping::problema_texto_propio(texto)) return problema;
  if (!fuentes_) fuentes_ = stamping::CatalogoFuentes::nuevo_del_sistema();
  return stamping::falta_de_glifos(texto, *fuentes_);
}

void DialogoLeyenda::cambio() {
  if (mostrando_) return;
  const std::optional<std::string> problema = problema_del_texto();
  botones_->button(QDialogButtonBox::Ok)->setEnabled(!problema);
  lbl_aviso_->setText(problema ? de_utf8(*problema) : QString());
  if (problema || !generador_) return;
  lote::PeticionVistaPrevia peticion = carpetas_;
  peticion.leyenda = opciones();
  const qreal escala = devicePixelRatioF();
  peticion.ancho = static_cast<int>(kAnchoVista * escala);
  peticion.alto = static_cast<int>(kAltoVista * escala);
  generador_->pedir(std::move(peticion));
}

void DialogoLeyenda::tomar_vista_previa() {
  std::optional<lote::VistaPrevia> vista;
  {
    std::lock_guard<std::mutex> guarda(buzon_cerrojo_);
    vista.swap(buzon_);
  }
  if (!vista) return;  // already shown by an earlier call
  const stamping::ImagenRgb& imagen = vista->imagen;
  if (imagen.pixeles.empty()) {
    lbl_vista_->setPixmap({});
    lbl_vista_->setText(de_utf8(vista->problema));
  } else {
    const QImage foto(imagen.pixeles.data(), imagen.ancho, imagen.alto, 3 * imagen.ancho,
                      QImage::Format_RGB888);
    QPixmap pixmap = QPixmap::fromImage(
        foto.scaled(lbl_vista_->size() * devicePixelRatioF(), Qt::KeepAspectRatio,
                    Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    lbl_vista_->setPixmap(pixmap);
    lbl_vista_->setToolTip(de_utf8(vista->foto));
  }
  lbl_texto_leyenda_->setText(de_utf8(vista->leyenda));
  emit vista_previa_mostrada();
}

}  // namespace app
