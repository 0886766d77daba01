// The caption's preview, for the window's caption dialog: the photo a run
// over the chosen folders would take first, stamped small with the chosen
// caption, made off the caller's thread so that the dialog follows every
// change while the user goes on clicking and typing.
//
// Nothing is written and no folder is made: the listing is the run's own
// (listar_jpeg, or listar_jpeg_arbol skipping "<destino>/overlay"), read
// without preparing the run.
#ifndef LOTE_VISTA_PREVIA_H_
#define LOTE_VISTA_PREVIA_H_

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "estampado/overlay.h"
#include "leyenda/opciones_leyenda.h"

namespace lote {

// What the dialog shows. `imagen` is empty when there is no picture to
// show, and `problema` then says why, in Spanish: no source folder, one
// that can't be listed or holds no photo, or a photo that can't be read
// (its caption is still given, with the values that could be read).
struct VistaPrevia {
  std::string foto;  // the photo shown, as the run names it; empty when none
  stamping::ImagenRgb imagen;
  std::string leyenda;
  std::string problema;
};

inline constexpr char kSinOrigenVistaPrevia[] =
    "Elige una carpeta de origen para ver aquí su primera foto con la leyenda.";

// The first photo a run over `origen` (at any depth when `subcarpetas`)
// would take, as the run names it, or nullopt when it holds none. Throws
// ErrorCarpeta when `origen` can't be listed.
std::optional<std::string> primera_foto(const std::string& origen, const std::string& destino,
                                        bool subcarpetas);

// A photo decoded for previews (stamping::decodificar_reducida), kept while
// only the caption changes: a new caption costs its metadata read and a
// stamp on a small picture, not a decode.
struct FotoReducida {
  std::string ruta;
  int ancho = 0, alto = 0;  // the box it was decoded for
  stamping::ImagenRgb imagen;
  std::string problema;  // why it could not be decoded
};

// The photo `nombre` of `origen` stamped as a run with `leyenda` and the
// band `banda` would stamp it, reduced to fill a box `ancho` x `alto`.
// `reducida` is decoded anew unless it holds that photo for that box
// already.
VistaPrevia vista_previa_de_foto(const std::string& origen, const std::string& nombre,
                                 const stamping::OpcionesLeyenda& leyenda,
                                 std::string_view copyright, stamping::CatalogoFuentes& fuentes,
                                 int ancho, int alto, FotoReducida& reducida,
                                 const stamping::OpcionesBanda& banda = {});

// What a preview is asked for with.
struct PeticionVistaPrevia {
  std::string origen, destino;
  bool subcarpetas = false;
  stamping::OpcionesLeyenda leyenda;
  int ancho = 0, alto = 0;
  stamping::OpcionesBanda banda;
};

// Makes previews on a thread of its own, one at a time. A request made
// while one is in hand replaces any other still waiting, so a burst of
// changes costs one preview more than the last, never one per change.
// The source is listed again only when the folders or the sub-folder
// choice change, and its photo decoded again only when that photo or the
// box changes: a change of caption alone costs a few milliseconds.
class GeneradorVistaPrevia {
 public:
  // `entregar` is called on the generator's thread with each preview made
  // and the number pedir() gave its request; the numbers grow, so the
  // caller can drop a preview older than one it already shows.
  using Entrega = std::function<void(uint64_t numero, VistaPrevia vista)>;
  // Throws ErrorEjecucion when the system gives no thread.
  explicit GeneradorVistaPrevia(Entrega entregar);
  // Waits for the preview in hand; the one waiting is dropped.
  ~GeneradorVistaPrevia();
  GeneradorVistaPrevia(const GeneradorVistaPrevia&) = delete;
  GeneradorVistaPrevia& operator=(const GeneradorVistaPrevia&) = delete;

  uint64_t pedir(PeticionVistaPrevia peticion);

 private:
  void trabajar();

  Entrega entregar_;
  std::mutex cerrojo_;
  std::condition_variable aviso_;
  std::optional<PeticionVistaPrevia> pendiente_;  // guarded by cerrojo_
  uint64_t numero_ = 0;                           // guarded by cerrojo_
  bool terminar_ = false;                         // guarded by cerrojo_
  std::thread hilo_;
};

}  // namespace lote

#endif  // LOTE_VISTA_PREVIA_H_
