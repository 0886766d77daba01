// The window's controller: builds the window on `root`, holds the source and
// destination paths, lets the user pick them, and runs a whole batch when the
// start button is pressed.
//
// A run (procesar) captures both paths first, so a folder typed meanwhile
// applies to the next run; it makes "<destino>/overlay" and lists the source
// folder once (one level, names ending in .jpg/.jpeg in any case) on the GUI
// thread, then stamps the photos on as many worker threads as there are
// cores (lote/paralelo.h) while the GUI thread stays free: the window
// repaints, moves and resizes at any moment. The whole form is disabled
// until the run is over, except the start button, which reads "DETENER"
// (see detener()). The status line names a photo in hand; the progress
// bar moves after every photo, stamped or not; between runs it keeps its last
// value (clamped to the new run's maximum) until the new run's first photo is
// done. Once a few photos are done (lote/ritmo.h) the status line adds the
// time left ("— quedan unos 4 min"), renewed at most once a second. A photo
// that fails is named in the closing box, with its reason behind the box's
// details (in the listing's order) and on stderr; so is a photo saved under
// another name because its copy's name clashed.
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
//  - the run can't go on (no thread to be had, memory running out): the
//    photos in hand are finished, then a line on stderr and an error box
//    say why and what was done, and the form works again;
//  - "Incluir subcarpetas" on: every photo under the source at any depth,
//    each copy in the same relative folder under "overlay";
//  - "Conservar metadatos" on: each copy carries its source's EXIF and XMP
//    (stamping::OpcionesCopia);
//  - "Omitir las ya hechas" on: a photo whose copy this run would make is
//    already there, whole, made from this very photo with the same choices
//    (lote/huella.h) is not stamped again; it counts as done, moves the
//    bar and is named "ya hecha" in the closing box's details;
//  - "Conservar la calidad original" on: each copy keeps its source's JPEG
//    data above the band (stamping::OpcionesCopia); a photo that can't is
//    stamped the ordinary way and named, with why, in the details;
//  - "Guardar mapa (KML)" on: the run ends by writing "overlay/mapa.kml",
//    a pin for each photo done that has a position (lote/mapa.h), also
//    when stopped; the closing box's details say how many photos done have
//    none ("3 fotos sin posición no están en el mapa"), and its text why
//    the map could not be written, if so;
//  - "Generar informe PDF" on: the run ends by writing
//    "overlay/informe.pdf" with the settings of the "Informe PDF" dialog
//    (dialogo_informe.h), which "Personalizar informe…" beside it opens,
//    by the rule the command's --pdf follows (lote/informe_pdf.h), also
//    when stopped; the closing box's text says where it went, or why it
//    could not be written;
//  - a logo chosen in the "Leyenda" dialog is read again at the run's
//    start (the file may have changed): one that can't be read is refused
//    before anything is made, by a warning box that names the file and
//    says "No se puede leer el logotipo: <reason>" (and a line on stderr);
//  - the run's options sit in one area under the folder fields: the
//    checkboxes two to a row, the report's with its button, then the
//    caption's pieces and the band's choices in one line with
//    "Personalizar leyenda…", which opens the "Leyenda" dialog;
//  - the last source, destination, options, caption, band (the logo by
//    its path, see ajustes.h) and report settings are remembered per user
//    (QSettings) and filled in at the next start, even a folder gone since;
//  - a folder dropped from the file manager onto a field fills it, dropped
//    anywhere else it fills the source; a dropped file stands for its
//    folder; anything not on this machine (a web link) is refused;
//  - the closing box offers "Abrir carpeta", which shows the output folder
//    in the system's file manager (a warning if it can't);
//  - the window closed during a run (by the user or by a request of the
//    system's): no new photo is started, the photos in hand are finished
//    (those still waiting for memory are not begun), then the window
//    closes without any message and the program ends;
//  - the session ending during a run (evento_fin_de_sesion, see senales.h):
//    the same, except that the photos in hand are finished before the event
//    returns, since the system may end the process at any moment after it.
//
// The widgets and values are public so that tests can look at them; nothing
// outside this class reassigns them.
#ifndef APP_APP_DRON_H_
#define APP_APP_DRON_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "app/ajustes.h"
#include "app/variable_texto.h"
#include "informe/informe_pdf.h"
#include "lote/informe_pdf.h"
#include "lote/lote.h"
#include "lote/mapa.h"
#include "lote/ritmo.h"

class QBoxLayout;
class QCheckBox;
class QUrl;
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
  // Sets the run up and starts it on worker threads, then returns; the
  // window follows it from its event loop. Nothing when a run is going on.
  void procesar();
  bool en_marcha() const;
  // Stops the run going on, as its button's "DETENER" does: the photos in
  // hand are finished, no other is begun, and the closing box "Detenido"
  // says what was done and, in its details, what was not begun.
  void detener();
  // Opens the "Leyenda" dialog (dialogo_leyenda.h) over the window; its
  // choices apply to the next run and are remembered once accepted.
  void personalizar_leyenda();
  const stamping::OpcionesLeyenda& leyenda() const { return leyenda_; }
  const BandaVentana& banda() const { return banda_; }
  // Opens the "Informe PDF" dialog (dialogo_informe.h) over the window;
  // its settings apply to the next run's report and are remembered once
  // accepted.
  void personalizar_informe();
  const informe::OpcionesInforme& opciones_informe() const { return informe_; }

  QWidget* const root;
  VariableTexto ruta_origen;
  VariableTexto ruta_destino;
  QLineEdit* ent_orig = nullptr;
  QLineEdit* ent_dest = nullptr;
  QCheckBox* chk_subcarpetas = nullptr;
  QCheckBox* chk_metadatos = nullptr;  // "Conservar metadatos"
  QCheckBox* chk_omitir = nullptr;     // "Omitir las ya hechas"
  QCheckBox* chk_calidad = nullptr;    // "Conservar la calidad original"
  QCheckBox* chk_mapa = nullptr;       // "Guardar mapa (KML)"
  QCheckBox* chk_informe = nullptr;    // "Generar informe PDF"
  QPushButton* btn_informe = nullptr;  // "Personalizar informe…"
  QLabel* lbl_leyenda = nullptr;       // the caption's pieces and band in one line
  QPushButton* btn_leyenda = nullptr;  // "Personalizar leyenda…"
  QLabel* lbl_estado = nullptr;
  QProgressBar* progreso = nullptr;
  QPushButton* btn_inicio = nullptr;
  unsigned hilos;  // photos a run stamps at once: the number of cores
  // The clock the time left is measured by (tests put in one of their own).
  lote::Ritmo::Reloj reloj = std::chrono::steady_clock::now;
  // Shows a folder in the system's file manager; false if it could not.
  std::function<bool(const QUrl&)> abrir_carpeta;
  // A test seam, empty otherwise: called on the worker that took photo
  // `indice` of a run once that photo is in hand
  // (lote::Seguimiento::al_tener_memoria), with the run's stop flag, which
  // every stop sets through lote::pedir_parada. A test holds a photo there
  // until the flag is set, so that its run stops at a known point.
  std::function<void(std::size_t indice, const std::atomic<bool>& parar)> al_tener_memoria;

 signals:
  // A run is over (its closing box, if any, comes right after).
  void ejecucion_terminada();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private slots:
  void vaciar_buzon();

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
  void habilitar_formulario(bool habilitado);
  void crear_opciones(QGridLayout* rejilla);
  void poner_leyenda(const stamping::OpcionesLeyenda& leyenda, const BandaVentana& banda);
  void mostrar_resumen_leyenda();
  void recordar_rutas() const;
  bool soltar_carpeta(QObject* objeto, QEvent* evento);
  void foto_empezada(std::size_t indice);
  void foto_terminada(std::size_t indice, const lote::Resultado& resultado);
  void actualizar_restante();
  // `error`: why the run could not go on (lote::ErrorEjecucion), or empty;
  // `mapa` and `informe`: what became of its map and its report.
  void terminar_ejecucion(const std::string& error, const lote::MapaDelLote& mapa,
                          const lote::InformePdfDelLote& informe);
  void informar_fallo_ejecucion(const QString& texto);
  // What a worker tells the GUI thread: photo `indice` taken (no result) or
  // done (its result), or the run over (`fin`), with its error if it failed,
  // its map and its report.
  struct Aviso {
    std::size_t indice;
    std::optional<lote::Resultado> resultado;
    bool fin;
    std::string error = {};
    lote::MapaDelLote mapa = {};
    lote::InformePdfDelLote informe = {};
  };
  void avisar(Aviso aviso);

  std::unique_ptr<Dialogos> dialogos_propios_;
  Dialogos& dialogos_;
  QPushButton* btn_buscar_origen_ = nullptr;
  QPushButton* btn_buscar_destino_ = nullptr;
  QString nombre_en_curso_;  // the photo the status line names, whole
  QString restante_;         // " — quedan unos N min" once known, or empty
  std::optional<lote::Ritmo> ritmo_;
  std::chrono::steady_clock::time_point restante_puesto_;  // when restante_ was set
  stamping::OpcionesLeyenda leyenda_;  // what the next run's captions say
  BandaVentana banda_;                 // and the band they sit on
  informe::OpcionesInforme informe_;   // the next run's report, if it asks for one

  // The run in progress, if any: its thread, its stop request, and what the
  // GUI thread keeps of it (touched by the GUI thread only).
  std::thread hilo_;
  std::atomic<bool> parar_{false};
  bool cerrar_al_terminar_ = false;
  bool detenido_ = false;  // the user stopped the run
  std::vector<std::string> archivos_, salidas_;
  std::string carpeta_salida_;
  std::vector<lote::ErrorCarpeta> carpetas_fallidas_;
  std::vector<std::string> enlaces_omitidos_;
  std::vector<std::optional<lote::Resultado>> resultados_;
  std::size_t hechas_ = 0;
  std::mutex buzon_cerrojo_;
  std::vector<Aviso> buzon_;  // guarded by buzon_cerrojo_
};

}  // namespace app

#endif  // APP_APP_DRON_H_
