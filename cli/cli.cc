/*
 * Runs one batch from the command line and turns its outcome into an exit code. The arguments
 * become options, the options a prepared batch, and the batch a vector of results in the order of
 * its files, from which the map, the PDF, the report and the closing line are made. An
 * interruption travels through one shared atomic flag, which the signal watcher raises and the
 * stamping run looks at. Problems with the folders, the report's creation or the run itself end
 * early with kSalidaUso, while failed photos or outputs let the rest go on and give 1.
 */
#include "cli/cli.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/consola.h"
#include "cli/informe.h"
#include "cli/opciones.h"
#include "cli/plataforma.h"
#include "lote/informe_pdf.h"
#include "lote/lote.h"
#include "lote/mapa.h"
#include "lote/paralelo.h"

namespace cli {
namespace {

constexpr char kAvisoInterrupcion[] =
    "Interrumpido: se terminan las fotos en curso y no se empieza ninguna más "
    "(otra vez para salir ya).";

// The closing box's text on one line, for a terminal or a log.
std::string en_una_linea(std::string texto) {
  std::replace(texto.begin(), texto.end(), '\n', ' ');
  return texto;
}

// Writes the report, if one was asked for; false if that failed (said on
// stderr).
bool escribir_informe(std::optional<ArchivoInforme>& informe, const lote::Lote& lote,
                      const std::vector<std::optional<lote::Resultado>>& resultados,
                      const lote::MapaDelLote& mapa = {}) {
  // No report asked for counts as success, so callers can use the result directly for the exit
  // code.
  if (!informe) return true;
  try {
    informe->escribir(informe_json(lote, resultados, mapa));
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "No se pudo escribir el informe: %s\n", e.what());
    return false;
  }
}

}  // namespace

int ejecutar(int argc, const char* const* argv,
             const std::function<void(std::size_t indice, const std::atomic<bool>& parar)>&
                 al_tener_memoria) {
  const Analisis analisis = analizar_argumentos(argc, argv, lote::nucleos(), std::cout, std::cerr);
  if (!analisis.opciones) return analisis.salida;
  const Opciones& opciones = *analisis.opciones;

  // The console, the flag and the exit code are declared ahead of the watcher because its callback
  // holds references to them: locals are destroyed in reverse order, so they outlive it.
  Consola consola(stderr, es_terminal(stderr), opciones.silencioso);
  std::atomic<bool> parar{false};
  std::atomic<int> salida_interrumpida{0};
  // Before any worker exists, so that they never receive the signals.
  VigiaInterrupciones vigia([&](int salida) {
    // Stored before the stop is requested, so that whoever finds the flag raised at the end also
    // finds the code to return.
    salida_interrumpida.store(salida);
    lote::pedir_parada(parar);  // photos still waiting for memory give up now
    consola.aviso(kAvisoInterrupcion);
  });

  lote::Lote lote;
  try {
    lote = lote::preparar_lote(opciones.origen, opciones.destino, opciones.subcarpetas);
    lote.leyenda = opciones.leyenda;
    lote.copia = opciones.copia;
    lote.omitir_hechas = opciones.omitir_hechas;
    lote.mapa = opciones.mapa;
    lote.informe_pdf = opciones.pdf;
  } catch (const lote::ErrorCarpeta& e) {
    std::fprintf(stderr, "%s %s\n", std::string(e.paso()).c_str(), e.what());
    return kSalidaUso;
  }
  std::optional<ArchivoInforme> informe;
  // Created before the first photo is stamped, so that a path that cannot be used ends the run
  // here and not after the work is done.
  if (!opciones.informe.empty()) {
    try {
      informe.emplace(opciones.informe);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "No se pudo crear el informe: %s\n", e.what());
      return kSalidaUso;
    }
  }
  // An empty batch is no failure: the report is still written if asked for, and the exit code is 1
  // only when that fails.
  if (lote.archivos.empty()) {
    consola.aviso(lote::kSinArchivos);
    return escribir_informe(informe, lote, {}) ? 0 : 1;
  }

  // Sub-folders that could not be read are failures too, said before the
  // photos' progress starts, silent or not.
  std::vector<std::string> carpetas_fallidas;
  for (const lote::ErrorCarpeta& e : lote.carpetas_fallidas) {
    std::fprintf(stderr, "%s\n", lote::linea_carpeta_fallida(e).c_str());
    carpetas_fallidas.push_back(e.carpeta());
  }
  std::fflush(stderr);
  consola.empezar(lote.archivos.size());
  lote::Seguimiento seguimiento;
  seguimiento.al_terminar_foto = [&](std::size_t i, const lote::Resultado& r) {
    consola.foto_terminada(lote.archivos[i], r.hecho, r.motivo, r.ya_hecha);
    if (r.hecho) {
      if (const std::string nota = lote::nota_de_salida(lote.archivos[i], lote.salidas[i]);
          !nota.empty())
        consola.aviso(nota);
    }
  };
  seguimiento.latido = [&] { consola.latido(); };
  seguimiento.parar = &parar;
  if (al_tener_memoria) {
    // The caller's hook also gets the stop flag, read-only; without a hook the member stays unset.
    seguimiento.al_tener_memoria = [&](std::size_t i) { al_tener_memoria(i, parar); };
  }
  std::vector<std::optional<lote::Resultado>> resultados;
  try {
    resultados = lote::estampar_en_paralelo(lote, opciones.hilos, seguimiento);
  } catch (const lote::ErrorEjecucion& e) {
    // The photos in hand were finished; the report is not written, as it
    // could not tell what became of the rest.
    consola.terminar();
    std::fprintf(stderr, "%s\n", e.what());
    return kSalidaUso;
  }
  consola.terminar();

  std::size_t hechas = 0;
  std::vector<std::string> fallidas;
  for (std::size_t i = 0; i < resultados.size(); ++i) {
    // A photo without a result counts neither as done nor as failed. With 10 photos, 6 done, 1
    // failed and 3 without a result, the closing text gets 6 of 10 and one failed name.
    if (!resultados[i]) continue;
    if (resultados[i]->hecho) {
      ++hechas;
    } else {
      fallidas.push_back(lote.archivos[i]);
    }
  }
  // Made before the report, which takes the map's outcome as input.
  const lote::MapaDelLote mapa = lote::guardar_mapa(lote, resultados);
  if (!mapa.error.empty()) std::fprintf(stderr, "%s\n", mapa.error.c_str());
  const lote::InformePdfDelLote pdf = lote::guardar_informe_pdf(lote, resultados);
  if (!pdf.error.empty()) std::fprintf(stderr, "%s\n", pdf.error.c_str());
  const bool informe_escrito = escribir_informe(informe, lote, resultados, mapa);
  if (!opciones.silencioso) {
    std::string cierre = lote::texto_cierre(hechas, lote.archivos.size(), fallidas,
                                            carpetas_fallidas, lote.enlaces_omitidos);
    if (const std::string sin_posicion = lote::texto_sin_posicion(mapa.sin_posicion);
        !sin_posicion.empty())
      cierre += "\n" + sin_posicion;
    std::printf("%s\n", en_una_linea(cierre).c_str());
    std::fflush(stdout);
  }
  // An interruption takes precedence over failures, even if the signal came after the last photo.
  if (parar.load()) return salida_interrumpida.load();
  return fallidas.empty() && carpetas_fallidas.empty() && informe_escrito && mapa.error.empty() &&
                 pdf.error.empty()
             ? 0
             : 1;
}

}  // namespace cli
