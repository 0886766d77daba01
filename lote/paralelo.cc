#include "lote/paralelo.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "stamping/texto.h"

namespace lote {

Lote preparar_lote(const std::string& origen, const std::string& destino, bool subcarpetas) {
  Lote lote{.carpeta_origen = origen, .archivos = {}, .carpeta_salida = {}, .salidas = {},
            .carpetas_fallidas = {}, .enlaces_omitidos = {}, .copyright = kCopyright};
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

unsigned nucleos() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<std::optional<Resultado>> estampar_en_paralelo(const Lote& lote, unsigned hilos,
                                                                const Seguimiento& seguimiento) {
  const std::size_t total = lote.archivos.size();
  std::vector<std::optional<Resultado>> resultados(total);
  std::atomic<std::size_t> siguiente{0};
  std::mutex cerrojo;  // guards `activos`, the callbacks and the results
  std::condition_variable fin;
  const auto parado = [&] {
    return seguimiento.parar != nullptr && seguimiento.parar->load(std::memory_order_relaxed);
  };

  const auto trabajar = [&](stamping::CatalogoFuentes* fuentes) {
    for (;;) {
      if (parado()) return;
      const std::size_t i = siguiente.fetch_add(1);
      if (i >= total) return;
      if (seguimiento.al_empezar_foto) {
        std::lock_guard<std::mutex> guarda(cerrojo);
        seguimiento.al_empezar_foto(i);
      }
      Resultado r = estampar_foto(lote.carpeta_origen, lote.archivos[i],
                                            lote.copyright, lote.carpeta_salida, *fuentes,
                                            lote.salidas[i]);
      std::lock_guard<std::mutex> guarda(cerrojo);
      if (seguimiento.al_terminar_foto) seguimiento.al_terminar_foto(i, r);
      resultados[i] = std::move(r);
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
      trabajadores.emplace_back([&, fuentes = catalogos[k].get()] {
        trabajar(fuentes);
        std::lock_guard<std::mutex> guarda(cerrojo);
        if (--activos == 0) fin.notify_all();
      });
    } catch (const std::system_error&) {
      // The system gave fewer threads than asked: go on with those, if any.
      if (k == 0) throw;
      std::lock_guard<std::mutex> guarda(cerrojo);
      activos -= n - k;
      break;
    }
  }
  {
    std::unique_lock<std::mutex> espera(cerrojo);
    while (activos > 0) {
      if (fin.wait_for(espera, seguimiento.intervalo, [&] { return activos == 0; })) break;
      if (seguimiento.latido) {
        espera.unlock();
        seguimiento.latido();
        espera.lock();
      }
    }
  }
  for (std::thread& t : trabajadores) t.join();
  return resultados;
}

}  // namespace lote
