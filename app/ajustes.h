// What the window remembers between sessions, per user, where the platform
// keeps a user's settings (~/.config/Peltaron/generador-overlay.conf on
// Linux, the registry on Windows): the last source and destination folders
// and the run's options. A value never saved reads as its default (empty
// folders, options off); a folder gone since is given back as it was saved,
// for the window to show.
#ifndef APP_AJUSTES_H_
#define APP_AJUSTES_H_

#include <QString>

namespace app {

struct AjustesVentana {
  QString origen;
  QString destino;
  bool subcarpetas = false;
};

AjustesVentana leer_ajustes();
void guardar_ajustes(const AjustesVentana& ajustes);

}  // namespace app

#endif  // APP_AJUSTES_H_
