// The "Leyenda" dialog: which pieces the caption shows, the user's own text,
// the formats of coordinates and altitudes, the band's place ("Banda:
// abajo | arriba") and size ("Tamaño: normal | grande"), a company logo
// ("Logotipo…" picks a PNG or JPEG file, "Quitar" removes it, disabled
// when there is none), "Restablecer" back to the default caption and band
// (no logo), and a preview of the run's first photo stamped with the
// choices as they stand, made off the GUI thread (lote/vista_previa.h) and
// renewed after every change; the caption's text is shown under it.
//
// A logo file that can't be read is refused as it is chosen: a warning box
// says "No se puede leer el logotipo: <path>: <reason>", and the logo shown
// before stays. One given to the dialog that can't be read (a
// remembered file gone since) stays chosen, for the run to refuse; the
// warning line says why, and the preview shows no logo.
//
// An own text that can't be the caption's (several lines, too long, a
// character the caption's face has no glyph for) is refused: a Spanish
// message says why, "Aceptar" is disabled and the preview keeps the last
// good text; it is never drawn as an empty box. With no source folder, no
// photo in it, or a photo that can't be read, the preview's place says so.
//
// The widgets carry object names (chk_posicion, ent_texto, cmb_coordenadas,
// lbl_vista, lbl_texto_leyenda, lbl_aviso, btn_restablecer, cmb_banda,
// cmb_tamano, lbl_logo, btn_logo, btn_quitar_logo, ...) for tests.
#ifndef APP_DIALOGO_LEYENDA_H_
#define APP_DIALOGO_LEYENDA_H_

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <QDialog>

#include "app/ajustes.h"
#include "leyenda/opciones_leyenda.h"
#include "lote/vista_previa.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace stamping {
class CatalogoFuentes;
class Logotipo;
}

namespace app {

class Dialogos;

// The caption's pieces in one short line for the main window:
// "Leyenda: posición, altitud, altitud relativa, crédito", the formats
// after them when they are not the default.
QString resumen_leyenda(const stamping::OpcionesLeyenda& opciones);
// The band's choices that are not the default, for the same line:
// "banda arriba, grande, logotipo empresa.png" (the logo by its file's
// name); empty for the default band.
QString resumen_banda(const BandaVentana& banda);

// The logo file at `ruta` (a path as the window shows it), read. When it
// can't be, `logo` is null and `problema` is the warning's text, the
// command's own: "No se puede leer el logotipo: <path>: <reason>", the path
// as the system writes it whatever separators `ruta` has.
struct LogotipoLeido {
  std::shared_ptr<const stamping::Logotipo> logo;
  QString problema;
};
LogotipoLeido leer_logotipo(const QString& ruta);
// The title of that warning's box.
inline constexpr char kTituloLogotipo[] = "Logotipo";

// The band a run or a preview draws: `banda`'s place and size with `logo`,
// the file it names as read.
stamping::OpcionesBanda opciones_banda(const BandaVentana& banda,
                                       std::shared_ptr<const stamping::Logotipo> logo);

class DialogoLeyenda : public QDialog {
  Q_OBJECT

 public:
  // Shows `actuales` and `banda`; the preview takes its photo from the
  // folders of `carpetas` (its caption, band and size are the dialog's
  // own). The logo's file chooser and box are `dialogos`, which must
  // outlive the dialog, or the platform's own over the dialog when null.
  DialogoLeyenda(const stamping::OpcionesLeyenda& actuales, const BandaVentana& banda,
                 lote::PeticionVistaPrevia carpetas, QWidget* padre, Dialogos* dialogos = nullptr);
  ~DialogoLeyenda() override;

  // The choices as the dialog shows them now.
  stamping::OpcionesLeyenda opciones() const;
  BandaVentana banda() const;

 signals:
  // A preview, or the reason there is none, has just been put on screen.
  void vista_previa_mostrada();

 private slots:
  void tomar_vista_previa();

 private:
  void crear_piezas(QGridLayout* rejilla);
  void crear_formatos(QGridLayout* rejilla);
  void crear_logotipo(QGridLayout* rejilla);
  void crear_vista(QBoxLayout* columna);
  void crear_botones(QBoxLayout* pila);
  void mostrar(const stamping::OpcionesLeyenda& opciones, const BandaVentana& banda);
  void restablecer();
  // Asks for a logo file; one that can't be read is refused with a box.
  void elegir_logotipo();
  // Shows the logo at `ruta` (none when empty), as `leido` read it.
  void poner_logotipo(const QString& ruta, LogotipoLeido leido);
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
  QComboBox* cmb_banda_ = nullptr;
  QComboBox* cmb_tamano_ = nullptr;
  QLabel* lbl_logo_ = nullptr;
  QPushButton* btn_quitar_logo_ = nullptr;
  QLabel* lbl_vista_ = nullptr;
  QLabel* lbl_texto_leyenda_ = nullptr;
  QLabel* lbl_aviso_ = nullptr;
  QDialogButtonBox* botones_ = nullptr;
  bool mostrando_ = false;  // set while mostrar() fills the controls
  // The logo chosen: its path as shown (empty: none), the file as read
  // (null when it can't be) and, then, why.
  QString ruta_logo_;
  std::shared_ptr<const stamping::Logotipo> logo_;
  QString problema_logo_;

  std::unique_ptr<Dialogos> dialogos_propios_;
  Dialogos& dialogos_;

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
