// The modal dialogs of the window: the folder chooser, the logo's file
// chooser and the three kinds of message box. Behind an interface so that tests can answer them without a
// user; DialogosQt is the real thing.
#ifndef APP_DIALOGOS_H_
#define APP_DIALOGOS_H_

#include <string>

#include <QString>

class QDialog;
class QDialogButtonBox;
class QWidget;

namespace app {

class Dialogos {
 public:
  virtual ~Dialogos() = default;

  // The folder the user chose, or an empty text if they cancelled.
  virtual QString elegir_carpeta() = 0;
  // The image file the user chose for the band's logo, or an empty text if
  // they cancelled. None is chosen unless a kind of dialogs says otherwise,
  // so that dialogs that never offer a logo need not answer it.
  virtual QString elegir_logotipo() { return {}; }
  // Each returns once the user has closed the box.
  virtual void aviso(const QString& titulo, const QString& texto) = 0;
  // `detalles`, when not empty, is offered behind the box's details button:
  // the closing box keeps its short text and still tells why each photo
  // failed. `accion`, when not empty, names a second button beside "OK";
  // returns true when the user closed the box with it.
  virtual bool informacion(const QString& titulo, const QString& texto,
                           const QString& detalles, const QString& accion = {}) = 0;
  virtual void error(const QString& titulo, const QString& texto) = 0;
};

// The platform's own dialogs, modal over `padre`. The folder chooser opens
// with the toolkit's defaults: no title and no initial folder. Both
// choosers give the path with the system's separators (C:\vuelo on
// Windows), as the window shows paths. The boxes show their texts as plain
// text, never as markup.
class DialogosQt : public Dialogos {
 public:
  explicit DialogosQt(QWidget* padre) : padre_(padre) {}

  QString elegir_carpeta() override;
  // Offers PNG and JPEG files first ("Imágenes"), and every file.
  QString elegir_logotipo() override;
  void aviso(const QString& titulo, const QString& texto) override;
  bool informacion(const QString& titulo, const QString& texto, const QString& detalles,
                   const QString& accion = {}) override;
  void error(const QString& titulo, const QString& texto) override;

 private:
  QWidget* padre_;
};

// The "Aceptar" and "Cancelar" buttons of the window's own dialogs, made
// in `dialogo`, accepting and rejecting it; named "botones" for tests. The
// caller places them.
QDialogButtonBox* botones_aceptar_cancelar(QDialog* dialogo);

// Paths cross between QString and the engine's UTF-8 only here, on both
// systems: not through QFile::encodeName, which on Windows is the ANSI code
// page and would turn "ñ" or "北" into "?". Separators become the system's
// own, as Qt's dialogs give '/' everywhere.
std::string bytes_de_ruta(const QString& ruta);
QString texto_de_ruta(const std::string& ruta);

// `texto` with a zero-width space after every 40 characters that run
// without white space, so that a long file name can wrap in a box or a
// tooltip instead of being cut off or running off the screen. Only for
// showing: the characters seen are the same.
QString partir_palabras_largas(const QString& texto);

}  // namespace app

#endif  // APP_DIALOGOS_H_
