// What the window remembers between sessions, per user, where the platform
// keeps a user's settings (~/.config/Peltaron/generador-overlay.conf on
// Linux, the registry on Windows): the last source and destination folders
// and the run's options. A value never saved reads as its default (empty
// folders, options off, today's caption); a folder gone since is given back
// as it was saved, for the window to show. A caption saved with words this
// version does not know, or an own text that can't be the caption's, reads
// as the default caption, whole or in that part; so does a report's paper
// or number of photos a page this version does not offer, as its default.
#ifndef APP_AJUSTES_H_
#define APP_AJUSTES_H_

#include <QString>

#include "informe/informe_pdf.h"
#include "leyenda/opciones_leyenda.h"

namespace app {

struct AjustesVentana {
  QString origen;
  QString destino;
  bool subcarpetas = false;
  bool conservar_metadatos = false;
  bool omitir_hechas = false;
  bool calidad_original = false;
  bool guardar_mapa = false;
  bool informe_pdf = false;  // "Generar informe PDF"
  // The report's title, author line, paper and photos a page (its scale's
  // units follow the caption's, so `pies` is not kept).
  informe::OpcionesInforme pdf;
  stamping::OpcionesLeyenda leyenda;
};

AjustesVentana leer_ajustes();
void guardar_ajustes(const AjustesVentana& ajustes);

}  // namespace app

#endif  // APP_AJUSTES_H_
