// The run's report as a PDF document: a photo log that can be printed, sent
// or archived as it is.
//
//   - A cover: the title and the author line, the capture dates (first and
//     last, "Fecha de captura desconocida" when no photo has one), how many
//     photos, how many without a position and how many failed, the
//     program's name and version, and the flight's overview (vista_vuelo.h):
//     each photo with a position a numbered point, joined in capture order
//     by a thin line, with a scale bar, a north arrow and the corners'
//     coordinates. Every point is drawn; a number whose label would cover
//     an earlier one is left out.
//   - The photo pages, 1, 2 or 4 photos a page (pagina_informe.h) in
//     capture order (orden_de_captura), each its picture, its number (the
//     same on the overview and in the index), its path and its values as
//     text, "N/A" where it has none.
//   - An index: one row per photo with its number, path, date and time,
//     latitude, longitude, altitudes and page; then the photos that failed,
//     with their reasons.
//   - Links: each photo's place on its page is the named destination
//     "foto-N", N its number; each row of the index and each point of the
//     overview (with its number, when drawn) link to it.
//
// Every text is real text, shaped with the caption's faces
// (stamping::CatalogoFuentes::componer_documento) and drawn as glyphs with
// the characters they stand for, in a font embedded in the file: a reader
// selects, searches and extracts it. A character the face lacks is drawn
// as its replacement glyph and still extracted. Pictures are embedded as
// the JPEG data imagen_reducida.h makes, never as pixels.
//
// The document is written by cairo page by page as it goes, so its memory
// stays that of one page whatever the number of photos, into a temporary
// file renamed over the final name once whole (stamping::SalidaAtomica).
#ifndef INFORME_INFORME_PDF_H_
#define INFORME_INFORME_PDF_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "informe/pagina_informe.h"
#include "informe/vista_vuelo.h"
#include "metadatos/fecha_rumbo.h"

namespace informe {

// One photo of the run, as the report shows it. Texts are UTF-8 as far as
// they go: a byte that is not valid UTF-8, or a control character, shows
// as U+FFFD.
struct FotoInforme {
  std::string ruta;  // relative to the source, '/' between folders
  // Its stamped copy, read for its picture unless `jpeg_reducido` is given.
  std::string copia;
  // Gives its picture already reduced, as JPEG, when the run kept one
  // (empty: none); asked once, as its page is drawn, so that only that
  // page's pictures are in memory at once. When it gives nothing or
  // throws, the copy is reduced instead.
  std::function<std::string()> jpeg_reducido;
  std::optional<stamping::FechaCaptura> fecha;  // for the order
  std::string fecha_texto;  // "2024-06-13 15:12:08 UTC+02:00", or "N/A"
  std::string latitud, longitud;  // as the caption writes them
  std::optional<PuntoGeo> posicion;  // in decimal degrees, when it has one
  std::string altitud, altitud_relativa;  // as the caption writes them
  std::string rumbo;  // "154° SE", or "N/A"
  std::string texto_propio;  // the run's own text, or "N/A"
  bool fallida = false;
  std::string motivo;  // why it failed
};

struct OpcionesInforme {
  std::string titulo;
  std::string autor;  // may be empty
  Papel papel = Papel::kA4;
  int fotos_por_pagina = 2;  // 1, 2 or 4
  bool pies = false;  // the scale bar in feet and miles
  // How the copies' band was drawn, in words ("abajo, tamaño normal, sin
  // logotipo": stamping::descripcion_banda), for the cover; none if empty.
  std::string banda = {};
};

// The photos done among `fotos` (not failed), as indices into it, in
// capture order: those with a date first, by the instant when the date
// carries its zone and by the time as written (as if UTC) when not; equal
// times, and photos without a date (which follow), by their path's bytes;
// then by their place in `fotos`.
std::vector<std::size_t> orden_de_captura(const std::vector<FotoInforme>& fotos);

// "46.8427776°" for a coordinate in decimal degrees, seven decimals (the
// run's map's), or "N/A".
std::string grados_decimales_texto(const std::optional<PuntoGeo>& posicion, bool es_latitud);

// Writes the report of `fotos` as `nombre` in `carpeta`, as described
// above; `programa` is the program's name and version. The file is replaced
// only once it is whole. Throws std::runtime_error, whose what() names the
// file and the cause, when it can't be written; a picture that can't be
// made is drawn as a box saying why and the report goes on.
void escribir_informe(const std::vector<FotoInforme>& fotos, const OpcionesInforme& opciones,
                      std::string_view programa, const std::string& carpeta,
                      const std::string& nombre);

}  // namespace informe

#endif  // INFORME_INFORME_PDF_H_
