/*
 * Builds a modest form for the PDF report's settings and reads it back. The constructor copies the
 * given settings and fills two text fields and two lists from them; opciones() then lays what the
 * widgets hold over that copy. Each list item carries its value as data, so reading back doesn't
 * depend on the visible labels or their order.
 */
#include "app/dialogo_informe.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/dialogos.h"

namespace app {
namespace {

// Wide enough for a title of a few words without scrolling.
constexpr int kAnchoCampos = 320;

QLineEdit* campo(const QString& texto, const char* nombre, QWidget* padre) {
  auto* c = new QLineEdit(texto, padre);
  c->setObjectName(nombre);
  c->setMinimumWidth(kAnchoCampos);
  return c;
}

// Selects the item whose data is `valor`; the first when none is.
void elegir(QComboBox* lista, const QVariant& valor) {
  // findData gives -1 for a value not in the list, and index -1 would leave nothing selected, so
  // that opciones() would read 0 photos a page.
  lista->setCurrentIndex(std::max(0, lista->findData(valor)));
}

}  // namespace

DialogoInforme::DialogoInforme(const informe::OpcionesInforme& actuales,
                               const QString& titulo_por_defecto, QWidget* padre)
    : QDialog(padre), actuales_(actuales) {
  setObjectName("dlg_informe");
  setWindowTitle("Informe PDF");
  auto* pila = new QVBoxLayout(this);
  auto* formulario = new QFormLayout;
  pila->addLayout(formulario);

  ent_titulo_ = campo(QString::fromStdString(actuales.titulo), "ent_titulo", this);
  ent_titulo_->setPlaceholderText(titulo_por_defecto.isEmpty()
                                      ? QStringLiteral("El nombre de la carpeta de origen")
                                      : titulo_por_defecto);
  ent_autor_ = campo(QString::fromStdString(actuales.autor), "ent_autor", this);
  ent_autor_->setPlaceholderText("Empresa, piloto… (opcional)");
  // The items carry the words the settings keep and the values the report
  // takes; their labels are for the user.
  cmb_papel_ = new QComboBox(this);
  cmb_papel_->setObjectName("cmb_papel");
  for (const auto& [texto, papel] : {std::pair{"A4 (210 × 297 mm)", informe::Papel::kA4},
                                     std::pair{"Carta (216 × 279 mm)", informe::Papel::kCarta}}) {
    // The name is a string_view, which needn't end in a null, so its length goes along with its
    // pointer.
    const std::string_view nombre = informe::nombre_papel(papel);
    cmb_papel_->addItem(QString::fromUtf8(texto),
                        QString::fromUtf8(nombre.data(), static_cast<int>(nombre.size())));
  }
  cmb_fotos_ = new QComboBox(this);
  cmb_fotos_->setObjectName("cmb_fotos_por_pagina");
  for (const int n : {1, 2, 4}) cmb_fotos_->addItem(QString::number(n), n);
  const std::string_view papel = informe::nombre_papel(actuales.papel);
  elegir(cmb_papel_, QString::fromUtf8(papel.data(), static_cast<int>(papel.size())));
  // A count the list doesn't offer, say 3, isn't found and shows as the first item, 1.
  elegir(cmb_fotos_, actuales.fotos_por_pagina);
  formulario->addRow("Título:", ent_titulo_);
  formulario->addRow("Autor:", ent_autor_);
  formulario->addRow("Papel:", cmb_papel_);
  formulario->addRow("Fotos por página:", cmb_fotos_);

  pila->addWidget(botones_aceptar_cancelar(this));
}

informe::OpcionesInforme DialogoInforme::opciones() const {
  // Starting from the copy carries through the settings that have no widget here.
  informe::OpcionesInforme o = actuales_;
  o.titulo = ent_titulo_->text().toStdString();
  o.autor = ent_autor_->text().toStdString();
  // The item's data is the name from nombre_papel, turned back here; A4 stands in if the name
  // gives no paper.
  o.papel = informe::papel_de_nombre(cmb_papel_->currentData().toString().toStdString())
                .value_or(informe::Papel::kA4);
  o.fotos_por_pagina = cmb_fotos_->currentData().toInt();
  return o;
}

}  // namespace app
