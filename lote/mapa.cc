/*
 * Turns a run's results into KML text and writes it beside the copies. guardar_mapa decides
 * whether there is a map at all, has kml_de_lote build the whole text in memory, and only then
 * opens the output. coordenadas_kml is the one test of whether a photo has a position, so the
 * placemarks written and the count of photos left out agree. File names, output names and results
 * are matched by index alone, so the three lists must keep the same order.
 */
#include "lote/mapa.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "archivos/archivo.h"
#include "archivos/utf8.h"
#include "leyenda/opciones_leyenda.h"

namespace lote {

namespace {

// Decimals of a KML point: about 1 cm, finer than any drone's GPS.
constexpr int kDecimalesKml = 7;
// The width the copy is shown at in a placemark's balloon.
constexpr char kAnchoImagen[] = "640";

// The characters XML 1.0 takes, escaped or not.
bool permitido_en_xml(uint32_t cp) {
  // Surrogates need no test here: the decoder has already reported them as not valid.
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  return cp != 0xFFFE && cp != 0xFFFF;
}

// The folder of the photo `nombre` relative to the source; empty for the
// top folder.
std::string carpeta_de(const std::string& nombre) {
  // Cuts at the last separator, so "DCIM/100MEDIA/a.jpg" gives "DCIM/100MEDIA": a nested folder is
  // one name, not two levels.
  const std::size_t corte = nombre.rfind(stamping::kSeparadorRuta);
  return corte == std::string::npos ? std::string() : nombre.substr(0, corte);
}

// A placemark waiting for its folder to be written. The index reaches the photo's name, its copy
// and its result, so none of them is copied.
struct Marca {
  std::size_t indice;
  std::string coordenadas;
};

// Appends one placemark to `kml`. `r` must be the result at m.indice, or the caption would go with
// another photo's picture.
void escribir_marca(std::string& kml, const Lote& lote, const Resultado& r, const Marca& m,
                    std::string_view sangria) {
  // The balloon's HTML is itself escaped as XML text: its own markup, the
  // caption (escaped once for the HTML) and the link.
  std::string html;
  // A "<b>" in the caption is "&lt;b&gt;" here and "&amp;lt;b&amp;gt;" once the description is
  // escaped, so the balloon shows it as text.
  if (!r.leyenda.empty()) html += "<p>" + texto_xml(r.leyenda) + "</p>";
  html += "<img src=\"" + texto_xml(enlace_de_salida(lote.salidas[m.indice])) + "\" width=\"" +
          kAnchoImagen + "\">";
  const std::string s(sangria);
  kml += s + "<Placemark>\n";
  kml += s + "  <name>" + texto_xml(con_barras(lote.archivos[m.indice])) + "</name>\n";
  kml += s + "  <description>" + texto_xml(html) + "</description>\n";
  kml += s + "  <Point>\n";
  kml += s + "    <altitudeMode>clampToGround</altitudeMode>\n";
  kml += s + "    <coordinates>" + m.coordenadas + "</coordinates>\n";
  kml += s + "  </Point>\n";
  kml += s + "</Placemark>\n";
}

}  // namespace

std::string con_barras(std::string ruta) {
  std::replace(ruta.begin(), ruta.end(), stamping::kSeparadorRuta, '/');
  return ruta;
}

std::string nombre_de_origen(std::string ruta) {
  // Stopping at one character keeps the root "/" from becoming empty. "/tarjeta/DCIM/" loses its
  // last slash and so yields "DCIM".
  while (ruta.size() > 1 && (ruta.back() == stamping::kSeparadorRuta || ruta.back() == '/')) {
    ruta.pop_back();
  }
  const std::string nombre = stamping::separar_ruta(ruta).nombre;
  return nombre.empty() ? ruta : nombre;
}

std::string texto_xml(std::string_view texto) {
  std::string t;
  t.reserve(texto.size() + texto.size() / 8);
  for (std::size_t i = 0; i < texto.size();) {
    // Decodes one character at a time. A bad sequence advances by its own length, so the three
    // bytes of a lone surrogate give three U+FFFD.
    const stamping::PuntoCodigo p = stamping::decodificar_utf8(texto.substr(i));
    if (!p.valido || !permitido_en_xml(p.cp)) {
      stamping::codificar_utf8(0xFFFD, t);
    } else {
      switch (p.cp) {
        case '&': t += "&amp;"; break;
        case '<': t += "&lt;"; break;
        case '>': t += "&gt;"; break;
        case '"': t += "&quot;"; break;
        case '\'': t += "&apos;"; break;
        case '\r': t += "&#13;"; break;
        default: t.append(texto.substr(i, p.largo));
      }
    }
    i += p.largo;
  }
  return t;
}

std::string enlace_de_salida(std::string_view salida) {
  // Neither '&' nor '\'': the link then needs no escaping in its HTML.
  constexpr std::string_view kSinCodificar = "-._~!$()*+,;=@";
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string enlace;
  enlace.reserve(salida.size());
  for (const char c : salida) {
    // Plain char may be signed; without the cast, a byte above 0x7F could index kHex with a
    // negative number. 0xC3 gives 12 and 3, hence "%C3".
    const auto b = static_cast<unsigned char>(c);
    if (c == stamping::kSeparadorRuta) {
      enlace += '/';
    } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
               kSinCodificar.find(c) != std::string_view::npos) {
      enlace += c;
    } else {
      enlace += '%';
      enlace += kHex[b >> 4];
      enlace += kHex[b & 0x0F];
    }
  }
  return enlace;
}

std::optional<std::string> coordenadas_kml(const stamping::MetadatosDji& datos) {
  const std::optional<std::string> lat = stamping::grados_decimales(datos.lat, true, kDecimalesKml);
  const std::optional<std::string> lon = stamping::grados_decimales(datos.lon, false, kDecimalesKml);
  // Half a position is none: one bad value drops the point.
  if (!lat || !lon) return std::nullopt;
  // KML puts longitude first: lat "-0.5" and lon "+113.33481684" become "113.3348168,-0.5000000".
  return *lon + "," + *lat;
}

std::string kml_de_lote(const Lote& lote, const std::vector<std::optional<Resultado>>& resultados) {
  // The placemarks grouped by folder: the top folder's first, then each
  // sub-folder as its first photo comes.
  std::vector<std::pair<std::string, std::vector<Marca>>> grupos{{"", {}}};
  // Stops at the shorter list, so neither is read past its end.
  for (std::size_t i = 0; i < lote.archivos.size() && i < resultados.size(); ++i) {
    const std::optional<Resultado>& r = resultados[i];
    if (!r || !r->hecho) continue;
    std::optional<std::string> coordenadas = coordenadas_kml(r->datos);
    if (!coordenadas) continue;
    const std::string carpeta = carpeta_de(lote.archivos[i]);
    // A linear search over a vector keeps the folders in order of arrival, which a sorted map
    // would lose.
    auto grupo = std::find_if(grupos.begin(), grupos.end(),
                              [&](const auto& g) { return g.first == carpeta; });
    // Takes the iterator insert returns, since growing the vector may invalidate the old ones.
    if (grupo == grupos.end()) grupo = grupos.insert(grupos.end(), {carpeta, {}});
    grupo->second.push_back({i, std::move(*coordenadas)});
  }

  std::string kml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
      "<Document>\n";
  kml += "  <name>" + texto_xml(nombre_de_origen(lote.carpeta_origen)) + "</name>\n";
  for (const auto& [carpeta, marcas] : grupos) {
    const bool en_carpeta = !carpeta.empty();
    // Only the top folder's group can be empty: it exists from the start to hold first place,
    // while the others are created along with a placemark.
    if (marcas.empty()) continue;
    if (en_carpeta) {
      kml += "  <Folder>\n";
      kml += "    <name>" + texto_xml(con_barras(carpeta)) + "</name>\n";
    }
    for (const Marca& m : marcas) {
      // The result is present here, because a mark is made only from a photo that is done.
      escribir_marca(kml, lote, *resultados[m.indice], m, en_carpeta ? "    " : "  ");
    }
    if (en_carpeta) kml += "  </Folder>\n";
  }
  kml += "</Document>\n</kml>\n";
  return kml;
}

MapaDelLote guardar_mapa(const Lote& lote, const std::vector<std::optional<Resultado>>& resultados) {
  MapaDelLote mapa;
  if (!lote.mapa) return mapa;
  std::size_t hechas = 0, sin_posicion = 0;
  for (const std::optional<Resultado>& r : resultados) {
    if (!r || !r->hecho) continue;
    ++hechas;
    // Adds 1 for a photo without a position and 0 otherwise.
    sin_posicion += !coordenadas_kml(r->datos).has_value();
  }
  // Leaves before the output is opened, so an earlier map is not touched.
  if (hechas == 0) return mapa;
  try {
    const std::string kml = kml_de_lote(lote, resultados);
    stamping::SalidaAtomica salida(lote.carpeta_salida, kNombreMapa);
    if (std::fwrite(kml.data(), 1, kml.size(), salida.archivo()) != kml.size()) {
      throw std::runtime_error(
          stamping::con_causa("no se pudo escribir " + salida.ruta_final(), errno));
    }
    // The path and the count are set only after this succeeds; if it throws, both keep their
    // initial values and only the error is filled in.
    salida.confirmar();
    mapa.ruta = salida.ruta_final();
    mapa.sin_posicion = sin_posicion;
  } catch (const std::exception& e) {
    mapa.error = std::string("No se pudo guardar el mapa: ") + e.what();
  }
  return mapa;
}

std::string texto_sin_posicion(std::size_t n) {
  if (n == 0) return {};
  // The verb changes with the number too ("está", "están"), so the singular is a sentence of its
  // own.
  if (n == 1) return "1 foto sin posición no está en el mapa";
  return std::to_string(n) + " fotos sin posición no están en el mapa";
}

}  // namespace lote
