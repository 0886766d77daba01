// The threaded run in process, where the sanitizers see its threads: each
// photo taken once, results in the listing's order, reports never
// overlapping, a stop that lets the photos in hand finish and leaves those
// still waiting for memory not begun, and a failure that ends the run with
// its reason instead of ending the program.
#include "lote/paralelo.h"

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "lote/prueba_util.h"
#include "pruebas/exif_prueba.h"

namespace lote {
namespace {

using prueba::CarpetaTemporal;
using prueba::escribir;
using prueba::nombres_en;

Lote lote_de(const CarpetaTemporal& origen, const CarpetaTemporal& salida, int fotos) {
  Lote lote{.carpeta_origen = origen.ruta(), .archivos = {}, .carpeta_salida = salida.ruta(), .salidas = {}, .carpetas_fallidas = {}, .enlaces_omitidos = {},
            .copyright = kCopyright, .leyenda = {}, .copia = {}};
  for (int i = 0; i < fotos; ++i) {
    const std::string nombre = "f" + std::to_string(i) + ".jpg";
    escribir(origen / nombre, prueba::foto_con_xmp(160 + i, 120, std::to_string(i), "0"));
    lote.archivos.push_back(nombre);
  }
  lote.archivos.push_back("falta.jpg");  // listed, then gone
  lote.salidas = nombres_de_salida(lote.archivos, std::nullopt);
  return lote;
}

TEST(EstamparEnParalelo, CadaFotoUnaVezYEnSuSitio) {
  CarpetaTemporal origen, salida;
  const Lote lote = lote_de(origen, salida, 24);
  for (unsigned hilos : {1u, 3u, 64u}) {
    SCOPED_TRACE(hilos);
    std::vector<int> avisos(lote.archivos.size(), 0);
    std::atomic<int> dentro{0};
    bool solapados = false;
    Seguimiento seguimiento;
    seguimiento.al_terminar_foto = [&](std::size_t i, const Resultado&) {
      solapados |= dentro.fetch_add(1) != 0;
      ++avisos[i];
      dentro.fetch_sub(1);
    };
    const auto resultados = estampar_en_paralelo(lote, hilos, seguimiento);
    EXPECT_FALSE(solapados);
    EXPECT_EQ(avisos, std::vector<int>(lote.archivos.size(), 1));
    ASSERT_EQ(resultados.size(), lote.archivos.size());
    for (std::size_t i = 0; i + 1 < resultados.size(); ++i) {
      ASSERT_TRUE(resultados[i] && resultados[i]->hecho) << lote.archivos[i];
      EXPECT_EQ(resultados[i]->datos.lat, std::to_string(i));
    }
    ASSERT_TRUE(resultados.back());
    EXPECT_FALSE(resultados.back()->hecho);
    EXPECT_EQ(nombres_en(salida.ruta()).size(), 24u);
  }
}

TEST(EstamparEnParalelo, ParadoNoTomaNingunaFotoMas) {
  CarpetaTemporal origen, salida;
  const Lote lote = lote_de(origen, salida, 30);
  std::atomic<bool> parar{false};
  std::size_t avisadas = 0;
  Seguimiento seguimiento;
  seguimiento.parar = &parar;
  seguimiento.al_terminar_foto = [&](std::size_t, const Resultado&) {
    if (++avisadas == 5) parar.store(true);
  };
  const auto resultados = estampar_en_paralelo(lote, 2, seguimiento);
  std::size_t hechas = 0, sin_tomar = 0;
  for (const auto& r : resultados) (r ? hechas : sin_tomar) += 1;
  // The other worker may finish the photo it had in hand.
  EXPECT_GE(hechas, 5u);
  EXPECT_LE(hechas, 6u);
  EXPECT_EQ(hechas + sin_tomar, lote.archivos.size());
  EXPECT_EQ(nombres_en(salida.ruta()).size(), hechas);  // no temporary file left

  parar.store(true);
  for (const auto& r : estampar_en_paralelo(lote, 2, seguimiento)) EXPECT_FALSE(r);
}

// Whatever fails (no thread to be had, memory running out in a report, the
// caller's heartbeat), the run ends with ErrorEjecucion and its reason, never
// with std::terminate; it reaches the caller once every photo taken is
// finished (no worker is left running, no temporary file is left), no
// photo is taken after the failure, and the copies already made stay.
TEST(EstamparEnParalelo, UnFalloTerminaLaEjecucionConSuMotivo) {
  enum class Fallo { kNingunHilo, kAlEmpezar, kAlTerminar, kLatido };
  constexpr unsigned kHilos = 3;
  const struct {
    const char* nombre;
    Fallo fallo;
    const char* motivo;
    std::size_t min_hechas, max_hechas;
  } casos[] = {
      {"ningún hilo", Fallo::kNingunHilo,
       "La ejecución se detuvo: el sistema no dejó crear un hilo de trabajo", 0, 0},
      // The third photo is not taken; the others in hand are finished.
      {"memoria al empezar", Fallo::kAlEmpezar,
       "La ejecución se detuvo: no hay memoria suficiente.", 2, 2 + kHilos - 1},
      // The third photo is made, its report fails.
      {"memoria al terminar", Fallo::kAlTerminar,
       "La ejecución se detuvo: no hay memoria suficiente.", 3, 3 + kHilos - 1},
      // The first photo, once taken, is held in hand until the heartbeat
      // has come: the run can't be over before it.
      {"latido", Fallo::kLatido, "La ejecución se detuvo: error inesperado (latido roto).", 0, 25},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    CarpetaTemporal origen, salida;
    const Lote lote = lote_de(origen, salida, 24);
    std::optional<prueba::HilosLimitados> sin_hilos;
    if (caso.fallo == Fallo::kNingunHilo) sin_hilos.emplace(0);
    int empezadas = 0, en_mano = 0, terminadas = 0;
    Seguimiento seguimiento;
    seguimiento.al_empezar_foto = [&](std::size_t) {
      if (++empezadas == 3 && caso.fallo == Fallo::kAlEmpezar) throw std::bad_alloc();
      ++en_mano;
    };
    seguimiento.al_terminar_foto = [&](std::size_t, const Resultado&) {
      --en_mano;
      if (++terminadas == 3 && caso.fallo == Fallo::kAlTerminar) throw std::bad_alloc();
    };
    std::atomic<bool> latido_dado{false};
    prueba::RetenerEnMano primera([](std::size_t i) { return i == 0; });
    if (caso.fallo == Fallo::kLatido) {
      seguimiento.al_tener_memoria = [&](std::size_t i) { primera.en_mano(i, latido_dado); };
    }
    seguimiento.intervalo = std::chrono::milliseconds(0);
    seguimiento.latido = [&] {
      if (caso.fallo != Fallo::kLatido) return;
      latido_dado = true;
      throw std::runtime_error("latido roto");
    };

    std::string motivo;
    try {
      estampar_en_paralelo(lote, kHilos, seguimiento);
    } catch (const ErrorEjecucion& e) {
      motivo = e.what();
      EXPECT_EQ(en_mano, 0);  // every photo taken was finished first
    }
    sin_hilos.reset();

    EXPECT_TRUE(motivo.starts_with(caso.motivo)) << motivo;
    const std::size_t hechas = nombres_en(salida.ruta()).size();
    EXPECT_GE(hechas, caso.min_hechas);
    EXPECT_LE(hechas, caso.max_hechas);
    EXPECT_TRUE(prueba::temporales_en(salida.ruta()).empty());
  }
}

// The system giving fewer threads than asked is no failure: the run goes on
// with those it has.
TEST(EstamparEnParalelo, ConMenosHilosDeLosPedidosSigue) {
  CarpetaTemporal origen, salida;
  const Lote lote = lote_de(origen, salida, 6);
  prueba::HilosLimitados uno(1);
  const auto resultados = estampar_en_paralelo(lote, 4, Seguimiento{});
  EXPECT_EQ(nombres_en(salida.ruta()).size(), 6u);
  for (std::size_t i = 0; i + 1 < resultados.size(); ++i) EXPECT_TRUE(resultados[i] && resultados[i]->hecho);
}

// Photos to be turned upright among ones that aren't, of sizes that let a
// worker's block serve the next or not: every copy is the one the photo
// stamped alone gets, and each worker gives its block back as it ends.
TEST(EstamparEnParalelo, LasFotosGiradasDevuelvenSuBloqueAlAcabar) {
  constexpr uint64_t kCapacidad = uint64_t{64} << 20;
  CarpetaTemporal origen, salida, solas;
  const int orientaciones[] = {6, 6, 1, 8, 3, 6, 1, 5};
  const int anchos[] = {160, 161, 200, 300, 90, 161, 120, 160};
  for (int i = 0; i < 8; ++i) {
    stamping::prueba::OpcionesJpeg opciones;
    opciones.app1 = stamping::prueba::Exif().orientacion(orientaciones[i]).app1();
    escribir(origen / ("g" + std::to_string(i) + ".jpg"),
             stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(anchos[i], 120),
                                              opciones));
  }
  const Lote lote = preparar_lote(origen.ruta(), salida.ruta(), false);
  ASSERT_EQ(lote.archivos.size(), 8u);
  const auto fuentes = stamping::CatalogoFuentes::nuevo_del_sistema();
  for (std::size_t i = 0; i < lote.archivos.size(); ++i) {
    ASSERT_TRUE(estampar_foto(origen.ruta(), lote.archivos[i], lote.copyright, solas.ruta(),
                              *fuentes, lote.salidas[i])
                    .hecho);
  }
  for (unsigned hilos : {1u, 2u}) {
    SCOPED_TRACE(hilos);
    stamping::PresupuestoMemoria presupuesto(kCapacidad, 0);
    Seguimiento seguimiento;
    seguimiento.presupuesto = &presupuesto;
    for (const auto& r : estampar_en_paralelo(lote, hilos, seguimiento)) {
      EXPECT_TRUE(r && r->hecho);
    }
    EXPECT_EQ(presupuesto.libre(), kCapacidad);
    EXPECT_EQ(prueba::contenido(lote.carpeta_salida), prueba::contenido(solas.ruta()));
  }
}

// Photos queued for memory when the run is stopped are not begun: no
// report, an empty result, nothing written, and the run returns while the
// memory they waited for is still held elsewhere. The stop's own wake ends
// the waits (the heartbeat is an hour away); a flag set without it is
// caught by the heartbeat.
TEST(EstamparEnParalelo, ParadoConFotosEsperandoMemoriaNoLasEmpieza) {
  constexpr uint64_t kCapacidad = uint64_t{64} << 20;
  const struct {
    const char* que;
    bool con_pedir_parada;
    std::chrono::milliseconds intervalo;
  } casos[] = {
      {"pedir_parada despierta a los que esperan", true, std::chrono::hours(1)},
      {"solo la bandera: despierta el latido", false, std::chrono::milliseconds(1)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    CarpetaTemporal origen, salida;
    const Lote lote = lote_de(origen, salida, 6);
    stamping::PresupuestoMemoria presupuesto(kCapacidad, 0);
    // Held by someone else all along: every photo taken waits for memory.
    std::optional<stamping::PresupuestoMemoria::Reserva> ajena = presupuesto.reservar(kCapacidad);
    std::atomic<bool> parar{false};
    std::atomic<int> avisadas{0};
    Seguimiento seguimiento;
    seguimiento.parar = &parar;
    seguimiento.presupuesto = &presupuesto;
    seguimiento.intervalo = c.intervalo;
    seguimiento.al_terminar_foto = [&](std::size_t, const Resultado&) { ++avisadas; };
    auto ejecucion = std::async(std::launch::async,
                                [&] { return estampar_en_paralelo(lote, 3, seguimiento); });
    while (presupuesto.en_espera() != 3) std::this_thread::yield();

    if (c.con_pedir_parada) {
      pedir_parada(parar, presupuesto);
    } else {
      parar.store(true);
    }
    // Only a missed wake could keep the run going: a minute turns that hang
    // into a failure, and the memory given back lets the run end; it
    // decides nothing else.
    if (ejecucion.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
      ADD_FAILURE() << "the stop did not end the waits for memory";
      ajena.reset();
      presupuesto.despertar();
    }
    const auto resultados = ejecucion.get();
    EXPECT_EQ(presupuesto.libre(), 0u) << "the run ended while its memory was still held elsewhere";
    ASSERT_EQ(resultados.size(), lote.archivos.size());
    for (const auto& r : resultados) EXPECT_FALSE(r) << "a photo counted as done or failed";
    EXPECT_EQ(avisadas.load(), 0);
    EXPECT_TRUE(nombres_en(salida.ruta()).empty()) << "no copy, no temporary file";
    EXPECT_EQ(presupuesto.en_espera(), 0u);
    ajena.reset();
    EXPECT_EQ(presupuesto.libre(), kCapacidad);
  }
}

}  // namespace
}  // namespace lote
