#include "lote/informe_pdf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lote/prueba_util.h"

namespace lote {
namespace {

using namespace lote::prueba;
using stamping::prueba::leer;

// A run over a photo with a date, a heading and a position, one without
// any value and a damaged one, its caption showing neither date nor
// heading, with coordinates in degrees, minutes and seconds and altitudes
// in feet.
class InformeDelLote : public ::testing::Test {
 protected:
  void SetUp() override {
    escribir(origen_ / "a.jpg",
             foto_con_xmp(64, 48, "+46.8427776", "-91.9942994",
                          "xmp:CreateDate=\"2024-06-13T15:12:08+02:00\" "
                          "drone-dji:GimbalYawDegree=\"154.3\""));
    escribir_foto(origen_ / "b.jpg");
    escribir(origen_ / "roto.jpg", "no es una foto");
    lote_ = preparar_lote(origen_.ruta(), destino_.ruta(), false);
    lote_.leyenda.coordenadas = stamping::FormatoCoordenadas::kGms;
    lote_.leyenda.unidades = stamping::UnidadAltitud::kPies;
  }
  std::vector<std::optional<Resultado>> estampar() {
    return estampar_en_paralelo(lote_, 1, Seguimiento{});
  }
  std::size_t indice(const std::string& nombre) const {
    return static_cast<std::size_t>(
        std::find(lote_.archivos.begin(), lote_.archivos.end(), nombre) - lote_.archivos.begin());
  }

  CarpetaTemporal origen_, destino_;
  Lote lote_;
};

TEST_F(InformeDelLote, CadaFotoConSusValoresComoLosEscribeLaLeyenda) {
  std::vector<std::optional<Resultado>> resultados = estampar();
  const std::vector<informe::FotoInforme> fotos = fotos_del_informe(lote_, resultados);
  ASSERT_EQ(fotos.size(), 3u);
  const informe::FotoInforme& a = fotos[indice("a.jpg")];
  EXPECT_FALSE(a.fallida);
  EXPECT_EQ(a.copia, resultados[indice("a.jpg")]->salida);
  // Read for the report though the caption shows neither.
  EXPECT_EQ(a.fecha_texto, "2024-06-13 15:12:08 UTC+02:00");
  EXPECT_EQ(a.fecha, (stamping::FechaCaptura{2024, 6, 13, 15, 12, 8, 120}));
  EXPECT_EQ(a.rumbo, "154° SE");
  EXPECT_EQ(a.latitud, "46°50'34.00\"N");
  EXPECT_EQ(a.longitud, "91°59'39.48\"W");
  ASSERT_TRUE(a.posicion);
  EXPECT_DOUBLE_EQ(a.posicion->lat, 46.8427776);
  EXPECT_DOUBLE_EQ(a.posicion->lon, -91.9942994);
  EXPECT_EQ(a.altitud, "1680.6ft");
  EXPECT_EQ(a.altitud_relativa, "323.2ft");
  EXPECT_EQ(a.texto_propio, "N/A");

  const informe::FotoInforme& b = fotos[indice("b.jpg")];
  EXPECT_FALSE(b.fallida);
  EXPECT_EQ(b.fecha, std::nullopt);
  EXPECT_EQ(b.fecha_texto, "N/A");
  EXPECT_EQ(b.rumbo, "N/A");
  EXPECT_EQ(b.latitud, "N/A");
  EXPECT_EQ(b.posicion, std::nullopt);
  EXPECT_EQ(b.altitud, "N/A");

  const informe::FotoInforme& roto = fotos[indice("roto.jpg")];
  EXPECT_TRUE(roto.fallida);
  EXPECT_EQ(roto.ruta, "roto.jpg");
  EXPECT_EQ(roto.motivo, resultados[indice("roto.jpg")]->motivo);
  EXPECT_FALSE(roto.motivo.empty());

  // A photo never begun is in neither list.
  resultados[indice("b.jpg")].reset();
  EXPECT_EQ(fotos_del_informe(lote_, resultados).size(), 2u);
}

// Asked for a report, each copy stamped brings its reduced picture, which
// the report gets; the front end told of each photo gets none to keep.
TEST_F(InformeDelLote, LasImagenesReducidasSonSoloDelInforme) {
  lote_.informe_pdf = informe::OpcionesInforme{};
  std::vector<std::size_t> con_imagen;
  Seguimiento seguimiento;
  seguimiento.al_terminar_foto = [&](std::size_t i, const Resultado& r) {
    if (!r.jpeg_reducido.empty() || r.reducida_en_disco) con_imagen.push_back(i);
  };
  const std::vector<std::optional<Resultado>> resultados =
      estampar_en_paralelo(lote_, 2, seguimiento);
  EXPECT_TRUE(con_imagen.empty());
  const std::vector<informe::FotoInforme> fotos = fotos_del_informe(lote_, resultados);
  for (const char* nombre : {"a.jpg", "b.jpg"}) {
    SCOPED_TRACE(nombre);
    const informe::FotoInforme& f = fotos[indice(nombre)];
    ASSERT_TRUE(f.jpeg_reducido);
    const std::string jpeg = f.jpeg_reducido();
    EXPECT_EQ(jpeg, resultados[indice(nombre)]->jpeg_reducido);
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  }
  EXPECT_FALSE(fotos[indice("roto.jpg")].jpeg_reducido);
}

TEST_F(InformeDelLote, SoloSiSePideYAlgunaEstaHechaYSinDejarloAMedias) {
  const std::string ruta = unir_ruta(lote_.carpeta_salida, kNombreInformePdf);
  const std::vector<std::optional<Resultado>> resultados = estampar();
  // Not asked for: nothing.
  InformePdfDelLote hecho = guardar_informe_pdf(lote_, resultados);
  EXPECT_EQ(hecho.ruta, std::nullopt);
  EXPECT_EQ(hecho.error, "");
  EXPECT_FALSE(std::filesystem::exists(stamping::prueba::ruta_fs(ruta)));

  // No photo done: an earlier report stays as it was.
  lote_.informe_pdf = informe::OpcionesInforme{};
  escribir(ruta, "el anterior");
  std::vector<std::optional<Resultado>> ninguna = resultados;
  for (std::optional<Resultado>& r : ninguna) {
    if (r && r->hecho) r.reset();
  }
  hecho = guardar_informe_pdf(lote_, ninguna);
  EXPECT_EQ(hecho.ruta, std::nullopt);
  EXPECT_EQ(hecho.error, "");
  EXPECT_EQ(leer(ruta), "el anterior");

  hecho = guardar_informe_pdf(lote_, resultados);
  EXPECT_EQ(hecho.ruta, ruta);
  EXPECT_EQ(hecho.error, "");
  EXPECT_EQ(leer(ruta).substr(0, 5), "%PDF-");
  EXPECT_TRUE(temporales_en(lote_.carpeta_salida).empty());

  // One that can't be written (a folder holds its name) says so and leaves
  // what was there.
  std::filesystem::remove(stamping::prueba::ruta_fs(ruta));
  std::filesystem::create_directories(stamping::prueba::ruta_fs(ruta + "/dentro"));
  hecho = guardar_informe_pdf(lote_, resultados);
  EXPECT_EQ(hecho.ruta, std::nullopt);
  EXPECT_EQ(hecho.error.rfind("No se pudo guardar el informe: ", 0), 0u) << hecho.error;
  EXPECT_NE(hecho.error.find(ruta), std::string::npos) << hecho.error;
  EXPECT_TRUE(std::filesystem::is_directory(stamping::prueba::ruta_fs(ruta + "/dentro")));
  EXPECT_TRUE(temporales_en(lote_.carpeta_salida).empty());
}

}  // namespace
}  // namespace lote
