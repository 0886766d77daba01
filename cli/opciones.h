// The command line of generador-overlay-cli:
//
//   generador-overlay-cli [-j N] [-r] [-q] [--informe ARCHIVO.json]
//                         [--leyenda LISTA] [--texto TEXTO]
//                         [--coordenadas decimal|gms] [--unidades m|ft]
//                         [--conservar-metadatos] [--calidad-original]
//                         [--banda abajo|arriba] [--tamano normal|grande]
//                         [--logo ARCHIVO]
//                         [--omitir-hechas] [--mapa]
//                         [--pdf] [--pdf-titulo TEXTO] [--pdf-autor TEXTO]
//                         [--pdf-papel a4|carta] [--pdf-fotos-por-pagina 1|2|4]
//                         ORIGEN DESTINO
//
// plus --help and --version (the caption's options: cli/opciones_leyenda.h).
// Messages and help are in Spanish.
#ifndef CLI_OPCIONES_H_
#define CLI_OPCIONES_H_

#include <optional>
#include <ostream>
#include <string>

#include "estampado/overlay.h"
#include "informe/informe_pdf.h"
#include "leyenda/opciones_leyenda.h"

namespace cli {

// Most photos stamped at once: far more than any machine has cores, low
// enough that a typo can't ask for a million threads.
inline constexpr unsigned kMaxHilos = 256;

// Exit statuses that do not come from a run's photos.
inline constexpr int kSalidaUso = 2;

struct Opciones {
  std::string origen;
  std::string destino;
  unsigned hilos = 1;       // 1 to kMaxHilos
  bool silencioso = false;  // -q: nothing but failures
  bool subcarpetas = false; // -r: the photos of every sub-folder too
  std::string informe;      // the JSON report's path; empty for none
  stamping::OpcionesLeyenda leyenda;  // what each caption says
  stamping::OpcionesCopia copia;      // what each copy carries of its source
  bool omitir_hechas = false;  // copies already made this way are not made again
  bool mapa = false;           // DESTINO/overlay/mapa.kml (lote/mapa.h)
  // DESTINO/overlay/informe.pdf with these settings (lote/informe_pdf.h);
  // none when empty. Its --pdf-* settings without --pdf ask for it too.
  std::optional<informe::OpcionesInforme> pdf;
};

// What the arguments ask for: a run with `opciones`, or, when there are
// none, to end at once with `salida` (0 after --help or --version, which
// were written to `out`; kSalidaUso after a usage error, whose Spanish
// message was written to `err`). An empty ORIGEN or DESTINO counts as
// missing, as in the window. An own text the caption's face can't draw is a
// usage error too, found here, before anything is stamped; so is a --logo
// file that can't be read as a logo ("No se puede leer el logotipo: …",
// with no usage lines after it), which is read here once for the run. `hilos_por_defecto` is the value -j takes when
// it is not given.
struct Analisis {
  std::optional<Opciones> opciones;
  int salida = 0;
};
Analisis analizar_argumentos(int argc, const char* const* argv, unsigned hilos_por_defecto,
                             std::ostream& out, std::ostream& err);

}  // namespace cli

#endif  // CLI_OPCIONES_H_
