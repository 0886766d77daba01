#include "lote/paralelo.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "informe/pagina_informe.h"
#include "leyenda/texto.h"
#include "lote/huella.h"
#include "lote/reducidas.h"

namespace lote {

Lote preparar_lote(const std::string& origen, const std::string& destino, bool subcarpetas) {
  Lote lote{.carpeta_origen = origen, .archivos = {}, .carpeta_salida = {}, .salidas = {},
            .carpetas_fallidas = {}, .enlaces_omitidos = {}, .copyright = kCopyright,
            .leyenda = {}, .copia = {}, .omitir_hechas = false, .mapa = false};
  try {
    lote.carpeta_salida = crear_carpeta_salida(destino);
  } catch (ErrorCarpeta& e) {
    e.poner_paso(kFalloCarpetaSalida);
    throw;
  }
  try {
    if (subcarpetas) {
      ListadoArbol arbol = listar_jpeg_arbol(origen, lote.carpeta_salida);
      lote.archivos = std::move(arbol.archivos);
      lote.carpetas_fallidas = std::move(arbol.carpetas_fallidas);
      lote.enlaces_omitidos = std::move(arbol.enlaces_omitidos);
    } else {
      lote.archivos = listar_jpeg(origen, lote.enlaces_omitidos);
    }
  } catch (ErrorCarpeta& e) {
    e.poner_paso(kFalloCarpetaOrigen);
    throw;
  }
  lote.salidas = nombres_de_salida(origen, lote.archivos, lote.carpeta_salida);
  return lote;
}

namespace {

std::thread arrancar_con_std(std::function<void()> cuerpo) { return std::thread(std::move(cuerpo)); }

std::atomic<ArrancadorHilos> arrancador{arrancar_con_std};

}  // namespace

ErrorEjecucion::ErrorEjecucion(const std::string& motivo)
    : std::runtime_error("La ejecución se detuvo: " + motivo + ".") {}

ErrorEjecucion ErrorEjecucion::de(std::exception_ptr fallo) {
  try {
    std::rethrow_exception(fallo);
  } catch (const ErrorEjecucion& e) {
    return e;
  } catch (const std::bad_alloc&) {
    return ErrorEjecucion("no hay memoria suficiente");
  } catch (const std::exception& e) {
    return ErrorEjecucion(std::string("error inesperado (") + e.what() + ")");
  } catch (...) {
    return ErrorEjecucion("error inesperado");
  }
}

std::thread arrancar_hilo(std::function<void()> cuerpo) {
  try {
    return arrancador.load()(std::move(cuerpo));
  } catch (const std::system_error& e) {
    throw ErrorEjecucion(std::string("el sistema no dejó crear un hilo de trabajo (") + e.what() +
                         ")");
  }
}

ArrancadorHilos poner_arrancador_de_hilos(ArrancadorHilos nuevo) { return arrancador.exchange(nuevo); }

unsigned nucleos() { return std::max(1u, std::thread::hardware_concurrency()); }

void pedir_parada(std::atomic<bool>& parar, stamping::PresupuestoMemoria& presupuesto) {
  parar.store(true);
  presupuesto.despertar();
}

namespace {

// Photo `i`'s result when its copy is already the one `lote` would write,
// whose fingerprint starts with `huella`: done, without stamping, with the
// values the fingerprint records; nothing otherwise. Should its caption fail
// to be composed (no memory), the stamper is left to say why.
std::optional<Resultado> ya_hecha(const Lote& lote, std::size_t i, std::string_view huella) {
  const stamping::ArchivoOrigen origen(lote.carpeta_origen, lote.archivos[i]);
  std::string copia = unir_ruta(lote.carpeta_salida, lote.salidas[i]);
  std::optional<ValoresCopia> valores = copia_ya_hecha(origen, copia, huella);
  if (!valores) return std::nullopt;
  Resultado r;
  try {
    poner_valores(std::move(valores->metadatos), std::move(valores->fecha_rumbo), lote.leyenda,
                  lote.copyright, r);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  r.hecho = r.ya_hecha = true;
  r.salida = std::move(copia);
  return r;
}

// estampar_en_paralelo, whose failures are not yet worded as a run's.
std::vector<std::optional<Resultado>> estampar_todas(const Lote& lote, unsigned hilos,
                                                     const Seguimiento& seguimiento) {
  const std::size_t total = lote.archivos.size();
  std::vector<std::optional<Resultado>> resultados(total);
  const std::string huella = lote.omitir_hechas ? huella_copia(lote.leyenda, lote.copia) : "";
  // A report's pictures are made as the copies are written.
  stamping::OpcionesCopia copia = lote.copia;
  if (lote.informe_pdf) {
    copia.lado_reducida = informe::lado_maximo_px(lote.informe_pdf->fotos_por_pagina);
  }
  AlmacenReducidas reducidas(lote.carpeta_salida);
  std::atomic<std::size_t> siguiente{0};
  std::mutex cerrojo;  // guards `activos`, `error`, the callbacks and the results
  std::condition_variable fin;
  // The run's first failure, kept until every worker is joined; once there
  // is one, no worker takes another photo.
  std::exception_ptr error;
  std::atomic<bool> fallida{false};
  const auto fallar = [&](std::exception_ptr e) {  // with cerrojo held
    if (!error) error = std::move(e);
    fallida.store(true, std::memory_order_relaxed);
  };
  const auto parado = [&] {
    return fallida.load(std::memory_order_relaxed) ||
           (seguimiento.parar != nullptr && seguimiento.parar->load(std::memory_order_relaxed));
  };
  // Runs `paso` with the lock held; false if it threw. The failure is kept
  // before the lock is let go, so that a worker reporting after it sees it
  // and takes no new photo.
  const auto en_exclusiva = [&](const auto& paso) {
    std::lock_guard<std::mutex> guarda(cerrojo);
    try {
      paso();
      return true;
    } catch (...) {
      fallar(std::current_exception());
      return false;
    }
  };

  const auto trabajar = [&](stamping::CatalogoFuentes* fuentes) {
    // The block the photos to be turned upright work in, kept from one
    // photo to the next, and given back (memory and share) when the worker
    // takes no more.
    stamping::BloqueGuardado bloque;
    for (;;) {
      if (parado()) return;
      const std::size_t i = siguiente.fetch_add(1);
      if (i >= total) return;
      if (seguimiento.al_empezar_foto &&
          !en_exclusiva([&] { seguimiento.al_empezar_foto(i); })) {
        return;
      }
      std::optional<Resultado> r;
      if (lote.omitir_hechas) r = ya_hecha(lote, i, huella);
      if (!r) {
        stamping::EsperaMemoria espera{seguimiento.presupuesto, seguimiento.parar, &bloque};
        if (seguimiento.al_tener_memoria) {
          espera.al_reservar = [&seguimiento, i] { seguimiento.al_tener_memoria(i); };
        }
        try {
          r = estampar_foto(lote.carpeta_origen, lote.archivos[i], lote.copyright,
                            lote.carpeta_salida, *fuentes, lote.salidas[i], espera, lote.leyenda,
                            copia);
        } catch (const stamping::EsperaAbandonada&) {
          return;  // stopped while waiting for memory: not begun, its result stays empty
        }
      }
      reducidas.guardar(*r);
      const bool dicho = en_exclusiva([&] {
        if (seguimiento.al_terminar_foto) {
          std::string jpeg = std::exchange(r->jpeg_reducido, std::string());
          std::optional<ReducidaEnDisco> disco = std::exchange(r->reducida_en_disco, std::nullopt);
          seguimiento.al_terminar_foto(i, *r);
          r->jpeg_reducido = std::move(jpeg);
          r->reducida_en_disco = std::move(disco);
        }
        resultados[i] = std::move(r);
      });
      if (!dicho) return;
    }
  };

  const std::size_t n = std::clamp<std::size_t>(hilos, 1, std::max<std::size_t>(total, 1));
  // Each worker's own faces, made here before any worker starts: a catalogue
  // is used by one thread only, and what the libraries set up on first use
  // is then set up once, in this thread.
  std::vector<std::unique_ptr<stamping::CatalogoFuentes>> catalogos(n);
  for (auto& c : catalogos) c = stamping::CatalogoFuentes::nuevo_del_sistema();
  std::size_t activos = n;
  std::vector<std::thread> trabajadores;
  trabajadores.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    try {
      trabajadores.push_back(arrancar_hilo([&, fuentes = catalogos[k].get()] {
        // Nothing may leave a thread (that would end the program): a
        // failure stops the others and waits for the caller.
        std::exception_ptr fallo;
        try {
          trabajar(fuentes);
        } catch (...) {
          fallo = std::current_exception();
        }
        std::lock_guard<std::mutex> guarda(cerrojo);
        if (fallo) fallar(fallo);
        if (--activos == 0) fin.notify_all();
      }));
    } catch (...) {
      // The system gave fewer threads than asked: go on with those, if any.
      std::lock_guard<std::mutex> guarda(cerrojo);
      if (k == 0) fallar(std::current_exception());
      activos -= n - k;
      break;
    }
  }
  {
    std::unique_lock<std::mutex> espera(cerrojo);
    while (activos > 0) {
      if (fin.wait_for(espera, seguimiento.intervalo, [&] { return activos == 0; })) break;
      if (parado()) seguimiento.presupuesto->despertar();  // in case no one woke the waits
      if (seguimiento.latido) {
        espera.unlock();
        std::exception_ptr fallo;
        try {
          seguimiento.latido();
        } catch (...) {
          fallo = std::current_exception();
        }
        espera.lock();
        if (fallo) fallar(fallo);
      }
    }
  }
  for (std::thread& t : trabajadores) t.join();
  if (error) std::rethrow_exception(error);
  return resultados;
}

}  // namespace

std::vector<std::optional<Resultado>> estampar_en_paralelo(const Lote& lote, unsigned hilos,
                                                                const Seguimiento& seguimiento) {
  try {
    return estampar_todas(lote, hilos, seguimiento);
  } catch (...) {
    throw ErrorEjecucion::de(std::current_exception());
  }
}

}  // namespace lote
