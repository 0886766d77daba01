// The "Leyenda" dialog: which pieces the caption shows, the user's own text,
// the formats of coordinates and altitudes, "Restablecer" back to the
// default caption, and a preview of the run's first photo stamped with the
// choices as they stand, made off the GUI thread (lote/vista_previa.h) and
// renewed after every change; the caption's text is shown under it.
//
// An own text that can't be the caption's (several lines, too long, a
// character the caption's face has no glyph for) is refused: a Spanish
// message says why, "Aceptar" is disabled and the preview keeps the last
// good text; it is never drawn as an empty box. With no source folder, no
// photo in it, or a photo that can't be read, the preview's place says so.
//
// The widgets carry object names (chk_posicion, ent_texto, cmb_coordenadas,
// lbl_vista, lbl_texto_leyenda, lbl_aviso, btn_restablecer, ...) for tests.
#ifndef APP_DIALOGO_LEYENDA_H_
#define APP_DIALOGO_LEYENDA_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QDialog>

#include "leyenda/opciones_leyenda.h"
#include "lote/vista_previa.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace stamping {
class CatalogoFuentes;
}

namespace app {

// The caption's pieces in one short line for the main window:
// "Leyenda: posición, altitud, altitud relativa, crédito", the formats
// after them when they are not the default.
QString resumen_leyenda(const stamping::OpcionesLeyenda& opciones);

class DialogoLeyenda : public QDialog {
  Q_OBJECT

 public:
  // Shows `actuales`; the preview takes its photo from the folders of
  // `carpetas` (its caption and size are the dialog's own).
  DialogoLeyenda(const stamping::OpcionesLeyenda& actuales, lote::PeticionVistaPrevia carpetas,
                 QWidget* padre);
  ~DialogoLeyenda() override;

  // The choices as the dialog shows them now.
  stamping::OpcionesLeyenda opciones() const;

 signals:
  // A preview, or the reason there is none, has just been put on screen.
  void vista_previa_mostrada();

 private slots:
  void tomar_vista_previa();

 private:
  void crear_piezas(QGridLayout* rejilla);
  void crear_formatos(QGridLayout* rejilla);
  void crear_vista(QBoxLayout* columna);
  void crear_botones(QBoxLayout* pila);
  void mostrar(const stamping::OpcionesLeyenda& opciones);
  void restablecer();
  // Checks the own text, then asks for a preview of the choices when they
  // can be drawn.
  void cambio();
  std::optional<std::string> problema_del_texto();

  QCheckBox* chk_posicion_ = nullptr;
  QCheckBox* chk_altitud_ = nullptr;
  QCheckBox* chk_altitud_relativa_ = nullptr;
  QCheckBox* chk_fecha_ = nullptr;
  QCheckBox* chk_rumbo_ = nullptr;
  QCheckBox* chk_texto_ = nullptr;
  QCheckBox* chk_credito_ = nullptr;
  QLineEdit* ent_texto_ = nullptr;
  QComboBox* cmb_coordenadas_ = nullptr;
  QComboBox* cmb_unidades_ = nullptr;
  QLabel* lbl_vista_ = nullptr;
  QLabel* lbl_texto_leyenda_ = nullptr;
  QLabel* lbl_aviso_ = nullptr;
  QDialogButtonBox* botones_ = nullptr;
  bool mostrando_ = false;  // set while mostrar() fills the controls

  lote::PeticionVistaPrevia carpetas_;
  // The faces the own text is checked against, loaded at the first check.
  std::unique_ptr<stamping::CatalogoFuentes> fuentes_;
  // The newest preview the generator delivered, for the GUI thread to take.
  std::mutex buzon_cerrojo_;
  std::optional<lote::VistaPrevia> buzon_;  // guarded by buzon_cerrojo_
  // Last: it is destroyed first, so no delivery outlives the dialog.
  std::unique_ptr<lote::GeneradorVistaPrevia> generador_;
};

}  // namespace app

#endif  // APP_DIALOGO_LEYENDA_H_
