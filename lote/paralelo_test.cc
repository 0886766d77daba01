// The threaded run in process, where the sanitizers see its threads: each
// photo taken once, results in the listing's order, reports never
// overlapping, and a stop that lets the photos in hand finish.
#include "lote/paralelo.h"

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lote/prueba_util.h"

namespace lote {
namespace {

using prueba::CarpetaTemporal;
using prueba::escribir;
using prueba::nombres_en;

Lote lote_de(const CarpetaTemporal& origen, const CarpetaTemporal& salida, int fotos) {
  Lote lote{.carpeta_origen = origen.ruta(), .archivos = {}, .carpeta_salida = salida.ruta(), .salidas = {}, .carpetas_fallidas = {}, .enlaces_omitidos = {},
            .copyright = kCopyright};
  for (int i = 0; i < fotos; ++i) {
    const std::string nombre = "f" + std::to_string(i) + ".jpg";
    escribir(origen / nombre, prueba::foto_con_xmp(160 + i, 120, std::to_string(i), "0"));
    lote.archivos.push_back(nombre);
  }
  lote.archivos.push_back("falta.jpg");  // listed, then gone
  lote.salidas = nombres_de_salida(lote.archivos, false);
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

}  // namespace
}  // namespace lote
