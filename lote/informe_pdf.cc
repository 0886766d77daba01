/*
 * Turns a finished run's results into the entries of its PDF report and has the report written.
 * `guardar_informe_pdf` decides whether there is anything to write, completes the options from the
 * run's own settings and passes on what `fotos_del_informe` builds. That function pairs names and
 * results by index and formats the values with the caption's own functions, so report and caption
 * agree. The entries may refer back to the results, which must therefore outlive them.
 */
#include "lote/informe_pdf.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <string_view>

#include "archivos/archivo.h"
#include "leyenda/opciones_leyenda.h"
#include "lote/huella.h"
#include "lote/reducidas.h"
#include "metadatos/fecha_rumbo.h"

namespace lote {

namespace {

constexpr std::string_view kNoDisponible = "N/A";

// The caption's piece without its label: "DATE: 2024-06-13 15:12:08"
// gives "2024-06-13 15:12:08", "HEADING: N/A" gives "N/A".
std::string sin_rotulo(const std::string& pieza) {
  // The first ": " ends the label; the colons inside a time have no space after them, so
  // "15:12:08" is not cut.
  const std::size_t corte = pieza.find(": ");
  return corte == std::string::npos ? pieza : pieza.substr(corte + 2);
}

// A coordinate as decimal degrees, read as the map reads it.
std::optional<double> grados(std::string_view valor, bool es_latitud) {
  // Goes through text with 7 decimals and parses that back; a value that gives no decimal text
  // yields nothing.
  const std::optional<std::string> texto = stamping::grados_decimales(valor, es_latitud, 7);
  if (!texto) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(texto->data(), texto->data() + texto->size(), v);
  if (r.ec != std::errc()) return std::nullopt;
  return v;
}

}  // namespace

std::vector<informe::FotoInforme> fotos_del_informe(
    const Lote& lote, const std::vector<std::optional<Resultado>>& resultados) {
  const stamping::OpcionesLeyenda& leyenda = lote.leyenda;
  std::vector<informe::FotoInforme> fotos;
  for (std::size_t i = 0; i < lote.archivos.size() && i < resultados.size(); ++i) {
    const std::optional<Resultado>& r = resultados[i];
    // Empty results are skipped, so an entry's index can be lower than its photo's index in the
    // listing.
    if (!r) continue;
    informe::FotoInforme f;
    f.ruta = con_barras(lote.archivos[i]);
    if (!r->hecho) {
      f.fallida = true;
      f.motivo = r->motivo;
      fotos.push_back(std::move(f));
      continue;
    }
    f.copia = r->salida;
    if (!r->jpeg_reducido.empty() || r->reducida_en_disco) {
      // Holds a reference into `resultados`, not a copy of the picture: that element must not be
      // reset or destroyed before the last call.
      f.jpeg_reducido = [&hecho = *r] { return jpeg_reducido_de(hecho); };
    }
    // What the caption did not ask for is read now; a copy skipped as made
    // recorded only what its caption showed.
    stamping::FechaRumbo fr = r->fecha_rumbo;
    // With a caption showing only the date, the call asks for (false, true) and only the heading
    // is replaced; the recorded date stays.
    if (!leyenda.fecha || !leyenda.rumbo) {
      const stamping::FechaRumbo leido = stamping::leer_fecha_rumbo_foto(
          stamping::ArchivoOrigen(lote.carpeta_origen, lote.archivos[i]), !leyenda.fecha,
          !leyenda.rumbo);
      if (!leyenda.fecha) fr.fecha = leido.fecha;
      if (!leyenda.rumbo) fr.rumbo = leido.rumbo;
    }
    f.fecha = fr.fecha;
    f.fecha_texto = sin_rotulo(stamping::texto_fecha(fr.fecha));
    f.rumbo = sin_rotulo(stamping::texto_rumbo(fr.rumbo));
    const stamping::MetadatosDji& d = r->datos;
    f.latitud = stamping::texto_coordenada(d.lat, true, leyenda.coordenadas);
    f.longitud = stamping::texto_coordenada(d.lon, false, leyenda.coordenadas);
    const std::optional<double> lat = grados(d.lat, true), lon = grados(d.lon, false);
    // One coordinate alone gives no point, though its text is still shown.
    if (lat && lon) f.posicion = informe::PuntoGeo{*lat, *lon};
    f.altitud = stamping::texto_altitud(d.alt_msl, leyenda.unidades);
    f.altitud_relativa = stamping::texto_altitud(d.rel_alt, leyenda.unidades);
    f.texto_propio = leyenda.texto_propio && !leyenda.texto.empty() ? leyenda.texto
                                                                    : std::string(kNoDisponible);
    fotos.push_back(std::move(f));
  }
  return fotos;
}

InformePdfDelLote guardar_informe_pdf(const Lote& lote,
                                      const std::vector<std::optional<Resultado>>& resultados) {
  InformePdfDelLote hecho;
  if (!lote.informe_pdf) return hecho;
  const bool alguna = std::any_of(resultados.begin(), resultados.end(),
                                  [](const std::optional<Resultado>& r) { return r && r->hecho; });
  if (!alguna) return hecho;
  try {
    // A copy, since the run is const and the title, units and band are filled in here.
    informe::OpcionesInforme opciones = *lote.informe_pdf;
    if (opciones.titulo.empty()) opciones.titulo = nombre_de_origen(lote.carpeta_origen);
    opciones.pies = lote.leyenda.unidades == stamping::UnidadAltitud::kPies;
    opciones.banda = stamping::descripcion_banda(lote.copia.banda);
    // Building the entries inside the try turns a failure while reading metadata into `error` too.
    informe::escribir_informe(fotos_del_informe(lote, resultados), opciones,
                              "generador-overlay " + std::string(version_programa()),
                              lote.carpeta_salida, kNombreInformePdf);
    // Set only once writing has returned, so a failure leaves `ruta` empty.
    hecho.ruta = stamping::unir_ruta(lote.carpeta_salida, kNombreInformePdf);
  } catch (const std::exception& e) {
    hecho.error = std::string("No se pudo guardar el informe: ") + e.what();
  }
  return hecho;
}

}  // namespace lote
