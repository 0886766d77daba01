// What the window remembers between sessions, per user, where the platform
// keeps a user's settings (~/.config/Peltaron/generador-overlay.conf on
// Linux, the registry on Windows): the last source and destination folders
// and the run's options. A value never saved reads as its default (empty
// folders, options off, today's caption); a folder gone since is given back
// as it was saved, for the window to show. A caption saved with words this
// version does not know, or an own text that can't be the caption's, reads
// as the default caption, whole or in that part; so does a report's paper
// or number of photos a page this version does not offer, as its default;
// and so does a band's place or size this version does not know.
//
// The logo is kept by its file's path and given back as saved, even when
// the file is gone or can't be read any more: a logo on a stick or a share
// not there at start-up would otherwise be dropped without a word and the
// next copies made without it. The run reads the file at its start and
// refuses it there, with a box naming it (app_dron.h), and the summary
// line keeps naming it, so the user sees it is still asked for.
#ifndef APP_AJUSTES_H_
#define APP_AJUSTES_H_

#include <QString>

#include "estampado/banda.h"
#include "informe/informe_pdf.h"
#include "leyenda/opciones_leyenda.h"

namespace app {

// The band's choices as the window keeps them between runs: the logo by its
// file's path as the window shows paths (empty: none), read anew at each
// run's start since the file may change in between.
struct BandaVentana {
  stamping::PosicionBanda posicion = stamping::PosicionBanda::kAbajo;
  stamping::TamanoBanda tamano = stamping::TamanoBanda::kNormal;
  QString logo;
  bool operator==(const BandaVentana&) const = default;
};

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
  BandaVentana banda;
};

AjustesVentana leer_ajustes();
void guardar_ajustes(const AjustesVentana& ajustes);

}  // namespace app

#endif  // APP_AJUSTES_H_
