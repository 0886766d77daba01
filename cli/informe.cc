/*
 * Turns the results of a run into JSON text and puts that text in a file. informe_json walks the
 * listed names and their results side by side, building one entry per photo and the totals in the
 * same pass, then adds the run's settings, failed folders and map. ArchivoInforme works in two
 * steps: its constructor opens the temporary output, and escribir fills and confirms it. The JSON
 * type keeps insertion order, so the order of the statements is the order of the keys in the
 * report.
 */
#include "cli/informe.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "archivos/archivo.h"
#include "cli/opciones_leyenda.h"
#include "estampado/logotipo.h"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

constexpr char kNoProcesada[] = "no se llegó a procesar: la ejecución se interrumpió";

// The run's caption choices, once.
json eleccion_de_leyenda(const stamping::OpcionesLeyenda& o) {
  // An own text that is set but empty stays a string; null means that none was chosen.
  return {{"piezas", stamping::piezas_de_leyenda(o)},
          {"texto", o.texto_propio ? json(o.texto) : json(nullptr)},
          {"coordenadas", stamping::palabra_coordenadas(o.coordenadas)},
          {"unidades", stamping::palabra_unidades(o.unidades)}};
}

// A photo's caption, and its date and heading as the caption writes them
// (less their labels) with where each came from, when the caption shows
// them; null for a photo never processed.
void leyenda_de_la_foto(const stamping::OpcionesLeyenda& o, const std::optional<lote::Resultado>& r,
                        json& foto, json& procedencia) {
  foto["leyenda"] = r ? json(r->leyenda) : json(nullptr);
  // A photo without a result goes on with a default FechaRumbo, so its keys are still added, with
  // null as their value.
  const stamping::FechaRumbo fr = r ? r->fecha_rumbo : stamping::FechaRumbo{};
  const auto sin_rotulo = [&](const std::string& texto, std::string_view fuente,
                              const char* campo) {
    // Cuts at the first colon and the space after it, so the colons inside a time such as 15:12:08
    // stay. The text must therefore have the form "label: value".
    foto[campo] = r ? json(texto.substr(texto.find(':') + 2)) : json(nullptr);
    procedencia[campo] = fuente.empty() ? json(nullptr) : json(fuente);
  };
  if (o.fecha) {
    sin_rotulo(stamping::texto_fecha(fr.fecha), stamping::nombre_fuente(fr.fuente_fecha), "fecha");
  }
  if (o.rumbo) {
    sin_rotulo(stamping::texto_rumbo(fr.rumbo), stamping::nombre_fuente(fr.fuente_rumbo), "rumbo");
  }
}

}  // namespace

std::string informe_json(const lote::Lote& lote,
                         const std::vector<std::optional<lote::Resultado>>& resultados,
                         const lote::MapaDelLote& mapa) {
  json fotos = json::array();
  std::size_t estampadas = 0, ya_hechas = 0, fallidas = 0;
  bool interrumpido = false;
  for (std::size_t i = 0; i < lote.archivos.size(); ++i) {
    // Matched by index: resultados needs an entry, empty or not, for each listed name.
    const std::optional<lote::Resultado>& r = resultados[i];
    json foto = {{"nombre", lote.archivos[i]}, {"estampada", r && r->hecho}};
    if (!r) {
      interrumpido = true;
      foto["motivo"] = kNoProcesada;
      for (const char* campo : {"lat", "lon", "alt_msl", "rel_alt"}) foto[campo] = nullptr;
    } else {
      if (r->hecho) {
        ++estampadas;
        // The bool adds 0 or 1, so ya_hechas counts a part of estampadas, not a group beside it.
        // Photos without a result are in neither estampadas nor fallidas, so in an interrupted run
        // those two add up to less than the total.
        ya_hechas += r->ya_hecha;
        foto["ya_hecha"] = r->ya_hecha;
        foto["salida"] = r->salida;
      } else {
        ++fallidas;
        foto["motivo"] = r->motivo;
      }
      // Set for failed photos too, with whatever values their result holds.
      foto["lat"] = r->datos.lat;
      foto["lon"] = r->datos.lon;
      foto["alt_msl"] = r->datos.alt_msl;
      foto["rel_alt"] = r->datos.rel_alt;
    }
    json procedencia = json::object();
    const stamping::Procedencias p = r ? r->procedencia : stamping::Procedencias{};
    for (const auto& [campo, origen] : {std::pair{"lat", p.lat}, std::pair{"lon", p.lon},
                                        std::pair{"alt_msl", p.alt_msl},
                                        std::pair{"rel_alt", p.rel_alt}}) {
      procedencia[campo] = origen == stamping::Procedencia::kNinguna
                               ? json(nullptr)
                               : json(stamping::nombre_procedencia(origen));
    }
    leyenda_de_la_foto(lote.leyenda, r, foto, procedencia);
    // A copy already made was not written in this run, so there is nothing to tell about what its
    // writing left out. The next two blocks leave it out for the same reason.
    if (lote.copia.conservar_metadatos && r && r->hecho && !r->ya_hecha) {
      foto["metadatos_omitidos"] = r->metadatos_omitidos;
    }
    if (lote.copia.calidad_original && r && r->hecho && !r->ya_hecha) {
      // An empty reason means that the JPEG data was kept; any text means false, and is given as
      // the motive.
      foto["calidad_original"] = r->calidad_no_conservada.empty();
      if (!r->calidad_no_conservada.empty()) {
        foto["calidad_original_motivo"] = r->calidad_no_conservada;
      }
    }
    if (r && r->hecho && !r->ya_hecha && !r->perfil_omitido.empty()) {
      foto["perfil_omitido"] = r->perfil_omitido;
    }
    // Added last, once leyenda_de_la_foto has put in the date and heading; the move leaves the
    // local object unusable.
    foto["procedencia"] = std::move(procedencia);
    fotos.push_back(std::move(foto));
  }
  json carpetas = json::array();
  for (const lote::ErrorCarpeta& e : lote.carpetas_fallidas) {
    carpetas.push_back({{"carpeta", e.carpeta()}, {"motivo", e.motivo()}});
  }
  const json informe = {
      {"origen", lote.carpeta_origen},   {"salida", lote.carpeta_salida},
      {"total", lote.archivos.size()},   {"estampadas", estampadas},
      {"ya_hechas", ya_hechas},          {"fallidas", fallidas},
      {"interrumpido", interrumpido},
      {"leyenda", eleccion_de_leyenda(lote.leyenda)},
      {"conservar_metadatos", lote.copia.conservar_metadatos},
      {"calidad_original", lote.copia.calidad_original},
      {"banda",
       {{"posicion", stamping::palabra_posicion(lote.copia.banda.posicion)},
        {"tamano", stamping::palabra_tamano(lote.copia.banda.tamano)},
        {"logo", lote.copia.banda.logo ? json(lote.copia.banda.logo->ruta()) : json(nullptr)},
        {"logo_huella",
         lote.copia.banda.logo ? json(lote.copia.banda.logo->huella()) : json(nullptr)}}},
      {"omitir_hechas", lote.omitir_hechas},
      {"fotos", std::move(fotos)},
      {"carpetas_fallidas", std::move(carpetas)},
      {"enlaces_omitidos", lote.enlaces_omitidos},
      {"mapa", mapa.ruta ? json(*mapa.ruta) : json(nullptr)},
      {"sin_posicion_en_mapa", mapa.sin_posicion},
  };
  return informe.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

ArchivoInforme::ArchivoInforme(const std::string& ruta) : ruta_(ruta) {
  const auto [carpeta, nombre] = stamping::separar_ruta(ruta);
  try {
    // Refused here so that the error names the path as the user gave it, by way of the catch
    // below.
    if (nombre.empty() || nombre == "." || nombre == "..")
      throw std::runtime_error("no es un nombre de archivo");
    salida_ = std::make_unique<stamping::SalidaAtomica>(carpeta, nombre);
  } catch (const std::exception& e) {
    throw std::runtime_error(ruta + ": " + e.what());
  }
}

// Defined here because the header only declares SalidaAtomica, and unique_ptr needs the complete
// type to delete it.
ArchivoInforme::~ArchivoInforme() = default;

void ArchivoInforme::escribir(const std::string& texto) {
  try {
    // A short count means a failed write; errno is read at once, before another call can change
    // it.
    if (std::fwrite(texto.data(), 1, texto.size(), salida_->archivo()) != texto.size())
      throw std::runtime_error(stamping::con_causa("no se pudo escribir", errno));
    salida_->confirmar();
  } catch (const std::exception& e) {
    // salida_ is null from here on, so escribir must not be called again after a failure.
    salida_.reset();  // removes the temporary file
    throw std::runtime_error(ruta_ + ": " + e.what());
  }
}

}  // namespace cli
