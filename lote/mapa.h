// The run's map: where its photos were taken, as a KML 2.2 file (UTF-8) that
// Google Earth and GIS tools open, written as "mapa.kml" in the run's output
// folder when the run asks for it (Lote::mapa), by the window and the
// command alike.
//
// The file:
//   <kml xmlns="http://www.opengis.net/kml/2.2"><Document>
//     <name> the source folder's last name </name>
//     <Placemark> for each photo of the top folder, then
//     <Folder><name>100MEDIA</name> <Placemark>... </Folder>
//   </Document></kml>
// One placemark per photo done (stamped now, or skipped as already made,
// whose values are read all the same) that has a position: a latitude and
// a longitude that are numbers within their range (stamping::
// grados_decimales; "N/A", a value that is no number or out of range is
// none). Failed photos and photos never begun get none. Its <name> is the
// photo's path relative to the source, as listed (Lote::archivos), with '/'
// between folders; its point is "lon,lat" with seven decimals, on the
// ground (altitudeMode clampToGround: the altitudes never place it); its
// <description> is a bit of HTML, escaped as XML text: the caption's text
// in a paragraph and the stamped copy itself,
//   <img src="100MEDIA/DJI_0042_overlay.jpg" width="640">
// a link relative to the map (which sits beside the copies), so that the
// output folder can be moved or zipped whole.
//
// Photos of the top folder sit directly in the Document, first; those of
// each sub-folder follow in one <Folder> named by its path relative to the
// source ("DCIM/100MEDIA"), not nested, the folders in the order their
// first photo comes in the run. Placemarks keep the run's order; a folder
// without a placemark is left out.
//
// Whatever the names hold, the file is well-formed: texts are escaped
// (texto_xml) and links percent-encoded (enlace_de_salida).
#ifndef LOTE_MAPA_H_
#define LOTE_MAPA_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lote/lote.h"
#include "lote/paralelo.h"

namespace lote {

// The map's file name in the output folder.
inline constexpr char kNombreMapa[] = "mapa.kml";

// A path as the batch joins it (the platform's separator) with '/' between
// its parts, as the map and the report name photos and folders on every
// system.
std::string con_barras(std::string ruta);

// The last name of the source folder `ruta`, which names the map's
// Document and the report; the path itself when it has none (a root).
std::string nombre_de_origen(std::string ruta);

// `texto` as XML character data or an attribute value: '&', '<', '>', '"'
// and '\'' as entities, CR as "&#13;" (a parser would turn a bare one into
// LF); what XML 1.0 does not allow even escaped (control characters other
// than tab, LF and CR; U+FFFE, U+FFFF) and every byte that is not valid
// UTF-8 (stamping::decodificar_utf8: lone surrogates included) become
// U+FFFD. Everything else is kept as it is.
std::string texto_xml(std::string_view texto);

// A copy's path relative to the output folder (Lote::salidas, the
// platform's separators) as a relative URI reference: '/' between its
// parts, on every system, and in each part every byte percent-encoded
// (%XX, upper-case hex) but the letters and digits of ASCII and
// "-._~!$()*+,;=@" (so ' ' is %20, '#' %23, '%' %25, '?' %3F, ':' %3A,
// '&' %26, '\' on Linux %5C, and each byte of a non-ASCII character, valid
// UTF-8 or not, its own %XX): nothing in it needs escaping in HTML or XML.
std::string enlace_de_salida(std::string_view salida);

// A photo's point as KML writes it, "lon,lat" with seven decimals, or
// nullopt when it has no position (see above).
std::optional<std::string> coordenadas_kml(const stamping::MetadatosDji& datos);

// The map of a run over `lote` whose results are `resultados` (one per
// listed name, as estampar_en_paralelo returns them), whole. Pure.
std::string kml_de_lote(const Lote& lote, const std::vector<std::optional<Resultado>>& resultados);

// What became of a run's map.
struct MapaDelLote {
  std::optional<std::string> ruta;  // the map's path, when one was written
  std::size_t sin_posicion = 0;     // photos done it leaves out, having no position
  std::string error;  // why it could not be written, a Spanish sentence; or empty
};

// The rule both front ends follow at the end of a run, stopped or not (a
// run that could not go on, lote::ErrorEjecucion, has no results and so no
// map): when
// `lote.mapa` and at least one photo is done, writes kml_de_lote to
// "<carpeta_salida>/mapa.kml" as every output is written (a temporary file
// renamed over that name once complete: an earlier map stays whole when
// this fails). Nothing otherwise (no map asked, or no photo done), and an
// earlier map is then left as it is. Never throws: a failure is in
// `error`, "No se pudo guardar el mapa: " and the technical text, which
// names the path and the system's reason (sin_posicion is then 0, as no map
// leaves anything out).
MapaDelLote guardar_mapa(const Lote& lote, const std::vector<std::optional<Resultado>>& resultados);

// "<n> fotos sin posición no están en el mapa", "1 foto sin posición no
// está en el mapa"; empty for 0.
std::string texto_sin_posicion(std::size_t n);

}  // namespace lote

#endif  // LOTE_MAPA_H_
