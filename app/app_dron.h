// The window's controller: builds the window on `root`, holds the source and
// destination paths, lets the user pick them, and runs a whole batch when the
// start button is pressed.
//
// A run (procesar) happens on the GUI thread inside the button's handler and
// returns only when every photo is done. It captures both paths first, so a
// folder chosen or typed meanwhile applies to the next run; it makes
// "<destino>/overlay", lists the source folder once (one level, listing order,
// names ending in .jpg/.jpeg in any case) and stamps each photo, letting the
// window process its pending events once per photo. The progress bar moves
// after every photo, stamped or not; between runs it keeps its last value
// (clamped to the new run's maximum) until the new run's first photo is
// done. A photo that fails is named in the closing box, with its reason
// behind the box's details and on stderr.
//
// Names are plain text wherever they show. The status line shortens a long
// name in the middle to the line's width, with the whole name in its
// tooltip, so the window keeps its size. During a run the focus rests on
// the window itself (no field shows its text selected) and returns to the
// start button at the end.
//
// Edge cases:
//  - an empty path (blanks count as filled): warning "Faltan carpetas", and
//    nothing is made;
//  - no photos: warning "Sin archivos"; the output folder stays made;
//  - the output folder can't be made or the source can't be listed: a line on
//    stderr and an error box; the window stays idle and unchanged;
//  - the window closed during a run: the photo in hand is finished, then the
//    run stops without any message and the program ends.
//
// The widgets and values are public so that tests can look at them; nothing
// outside this class reassigns them.
#ifndef APP_APP_DRON_H_
#define APP_APP_DRON_H_

#include <memory>
#include <string>

#include <QObject>

#include "lote/lote.h"
#include "app/variable_texto.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace app {

class Dialogos;

class AppDron : public QObject {
  Q_OBJECT

 public:
  // Builds the window on `root`, which the caller owns and shows; the widgets
  // become its children. The dialogs are `dialogos`, which must outlive this
  // object, or the platform's own when it is null.
  explicit AppDron(QWidget* root, Dialogos* dialogos = nullptr);
  ~AppDron() override;

  void seleccionar_origen();
  void seleccionar_destino();
  void procesar();

  QWidget* const root;
  VariableTexto ruta_origen;
  VariableTexto ruta_destino;
  QLineEdit* ent_orig = nullptr;
  QLineEdit* ent_dest = nullptr;
  QLabel* lbl_estado = nullptr;
  QProgressBar* progreso = nullptr;
  QPushButton* btn_inicio = nullptr;
  const std::string copyright = lote::kCopyright;  // the credit the captions end with

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void configurar_ventana();
  void crear_cabecera(QBoxLayout* pila);
  void crear_cuerpo(QBoxLayout* pila);
  QLineEdit* crear_fila(QGridLayout* rejilla, int fila, const QString& texto,
                        VariableTexto& ruta, void (AppDron::*buscar)());
  void crear_estado(QBoxLayout* pila);
  void crear_progreso(QBoxLayout* pila);
  void crear_boton(QBoxLayout* pila);
  void crear_credito(QBoxLayout* pila);

  void elegir_carpeta_para(VariableTexto& ruta);
  void mostrar_estado(const QString& texto, const char* color);
  void mostrar_procesando(const QString& nombre);
  void poner_consejo(const QString& consejo);
  QString texto_procesando() const;
  void informar_fallo_carpeta(const QString& que, const lote::ErrorCarpeta& error);

  std::unique_ptr<Dialogos> dialogos_propios_;
  Dialogos& dialogos_;
  bool ventana_cerrada_ = false;
  QString nombre_en_curso_;  // the photo the status line names, whole
  std::unique_ptr<stamping::CatalogoFuentes> fuentes_;  // the caption's faces, from the first run
};

}  // namespace app

#endif  // APP_APP_DRON_H_
