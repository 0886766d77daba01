// What the window remembers between sessions, per user, where the platform
// keeps a user's settings (~/.config/Peltaron/generador-overlay.conf on
// Linux, the registry on Windows): the last source and destination folders
// and the run's options. A value never saved reads as its default (empty
// folders, options off, today's caption); a folder gone since is given back
// as it was saved, for the window to show. A caption saved with words this
// version does not know, or an own text that can't be the caption's, reads
// as the default caption, whole or in that part.
#ifndef APP_AJUSTES_H_
#define APP_AJUSTES_H_

#include <QString>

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
  stamping::OpcionesLeyenda leyenda;
};

AjustesVentana leer_ajustes();
void guardar_ajustes(const AjustesVentana& ajustes);

}  // namespace app

#endif  // APP_AJUSTES_H_
