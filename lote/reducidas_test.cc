#include "lote/reducidas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pruebas/archivo_prueba.h"

namespace lote {
namespace {

using stamping::prueba::CarpetaTemporal;
using stamping::prueba::nombres_en;

Resultado con_imagen(std::size_t bytes, char relleno) {
  Resultado r;
  r.hecho = true;
  // Storage larger than its bytes, as a coder leaves it.
  r.jpeg_reducido.reserve(2 * bytes);
  r.jpeg_reducido.assign(bytes, relleno);
  return r;
}

// Pictures stay in memory while the room lasts, storage cut to their
// bytes; the rest go to one scratch file in the output folder and give
// back the same bytes, their memory freed; the file goes with the last
// result that names it. A result without a picture is left as it is.
TEST(AlmacenReducidasTest, EnMemoriaHastaSuSitioYLuegoEnDisco) {
  CarpetaTemporal dir;
  {
    std::vector<Resultado> resultados;
    resultados.push_back(con_imagen(100'000, 'a'));
    resultados.push_back(con_imagen(100'000, 'b'));
    resultados.push_back(Resultado{});
    resultados.push_back(con_imagen(30'000, 'c'));
    {
      AlmacenReducidas almacen(dir.ruta(), 120'000);
      for (Resultado& r : resultados) almacen.guardar(r);
    }
    EXPECT_EQ(resultados[0].jpeg_reducido.capacity(), 100'000u);
    EXPECT_FALSE(resultados[0].reducida_en_disco);
    for (const std::size_t i : {1u, 3u}) {
      EXPECT_TRUE(resultados[i].reducida_en_disco) << i;
      EXPECT_LT(resultados[i].jpeg_reducido.capacity(), 100u) << i;
    }
    EXPECT_FALSE(resultados[2].reducida_en_disco);
    EXPECT_EQ(jpeg_reducido_de(resultados[0]), std::string(100'000, 'a'));
    EXPECT_EQ(jpeg_reducido_de(resultados[1]), std::string(100'000, 'b'));
    EXPECT_EQ(jpeg_reducido_de(resultados[2]), "");
    EXPECT_EQ(jpeg_reducido_de(resultados[3]), std::string(30'000, 'c'));
    EXPECT_EQ(nombres_en(dir.ruta()).size(), 1u);
  }
  EXPECT_TRUE(nombres_en(dir.ruta()).empty());
}

// Where no scratch file can be made, a picture past the room is dropped,
// the photo unharmed: the report reduces its copy.
TEST(AlmacenReducidasTest, SinArchivoPosibleSeDescarta) {
  CarpetaTemporal dir;
  AlmacenReducidas almacen(stamping::unir_ruta(dir.ruta(), "no-existe"), 10);
  Resultado r = con_imagen(1000, 'x');
  almacen.guardar(r);
  EXPECT_TRUE(r.hecho);
  EXPECT_FALSE(r.reducida_en_disco);
  EXPECT_EQ(jpeg_reducido_de(r), "");
}

}  // namespace
}  // namespace lote
