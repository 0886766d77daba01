// The "Informe PDF" dialog: the report's title, its author line, its paper
// and how many photos each page holds (lote/informe_pdf.h).
//
// The title left empty is the source folder's name, which the field shows
// greyed as its placeholder; the author line may stay empty. The paper
// (A4, Carta) and the photos a page (1, 2, 4) are chosen from lists, so a
// value the report can't take can't be entered. Title and author are one
// line each.
//
// The widgets carry object names (ent_titulo, ent_autor, cmb_papel,
// cmb_fotos_por_pagina, botones) for tests.
#ifndef APP_DIALOGO_INFORME_H_
#define APP_DIALOGO_INFORME_H_

#include <QDialog>
#include <QString>

#include "informe/informe_pdf.h"

class QComboBox;
class QLineEdit;

namespace app {

class DialogoInforme : public QDialog {
 public:
  // Shows `actuales`; `titulo_por_defecto` is the source folder's name, or
  // empty when there is none yet.
  DialogoInforme(const informe::OpcionesInforme& actuales, const QString& titulo_por_defecto,
                 QWidget* padre);

  // The settings as the dialog shows them now; `pies` is that of `actuales`.
  informe::OpcionesInforme opciones() const;

 private:
  informe::OpcionesInforme actuales_;
  QLineEdit* ent_titulo_ = nullptr;
  QLineEdit* ent_autor_ = nullptr;
  QComboBox* cmb_papel_ = nullptr;
  QComboBox* cmb_fotos_ = nullptr;
};

}  // namespace app

#endif  // APP_DIALOGO_INFORME_H_
