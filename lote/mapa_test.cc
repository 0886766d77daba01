#include "lote/mapa.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivos/archivo.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"

namespace lote {
namespace {

using prueba::CarpetaTemporal;
using stamping::prueba::con_separador;

std::size_t veces(const std::string& texto, const std::string& trozo) {
  std::size_t n = 0;
  for (auto p = texto.find(trozo); p != std::string::npos; p = texto.find(trozo, p + 1)) ++n;
  return n;
}

Resultado hecha(const std::string& lat, const std::string& lon, const std::string& leyenda) {
  Resultado r;
  r.hecho = true;
  r.datos.lat = lat;
  r.datos.lon = lon;
  r.leyenda = leyenda;
  return r;
}

TEST(MapaTest, TextoXmlEscapaYSustituyeLoQueXmlNoAdmite) {
  const struct {
    std::string entrada, esperado;
  } casos[] = {
      {"DJI_0042.JPG", "DJI_0042.JPG"},
      {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&apos;e"},
      {"x]]>y", "x]]&gt;y"},
      {"Вышка 北京 ñandú", "Вышка 北京 ñandú"},
      {"tab\tlf\ncr\r", "tab\tlf\ncr&#13;"},
      {"nul\x01" "bel\x07" "esc\x1b", "nul\uFFFDbel\uFFFDesc\uFFFD"},
      {std::string("cero\0fin", 8), "cero\uFFFDfin"},
      {"C1 \xC2\x85 se queda", "C1 \xC2\x85 se queda"},  // allowed, if discouraged
      {"no\xFFutf8\xC3", "no\uFFFDutf8\uFFFD"},
      {"largo \xC0\xAF", "largo \uFFFD\uFFFD"},          // overlong '/'
      {"mitad \xED\xA0\x80", "mitad \uFFFD\uFFFD\uFFFD"},  // a lone surrogate
      {"\xEF\xBF\xBE y \xEF\xBF\xBF", "\uFFFD y \uFFFD"},  // U+FFFE, U+FFFF
      {"\xF0\x9F\x9A\x81", "\xF0\x9F\x9A\x81"},            // beyond the BMP
  };
  for (const auto& c : casos) EXPECT_EQ(texto_xml(c.entrada), c.esperado) << c.entrada;
}

TEST(MapaTest, EnlaceConBarrasYCodificadoPorPartes) {
  const struct {
    std::string salida, esperado;
  } casos[] = {
      {"DJI_0042_overlay.jpg", "DJI_0042_overlay.jpg"},
      {"100MEDIA/DJI_0042_overlay.jpg", "100MEDIA/DJI_0042_overlay.jpg"},
      {"vuelo 1/DJI 0042_overlay (2).jpg", "vuelo%201/DJI%200042_overlay%20(2).jpg"},
      {"#1/50%_overlay.jpg", "%231/50%25_overlay.jpg"},
      {"¿qué?_overlay.jpg", "%C2%BFqu%C3%A9%3F_overlay.jpg"},
      {"C:x_overlay.jpg", "C%3Ax_overlay.jpg"},  // not a scheme
      {"a&b=c+d'e@f~g!$(*),;_overlay.jpg", "a%26b=c+d%27e@f~g!$(*),;_overlay.jpg"},
      {"<\"`^{|}>_overlay.jpg", "%3C%22%60%5E%7B%7C%7D%3E_overlay.jpg"},
      {"Вы/北_overlay.jpg", "%D0%92%D1%8B/%E5%8C%97_overlay.jpg"},
      {"mal\xFF\x01_overlay.jpg", "mal%FF%01_overlay.jpg"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(enlace_de_salida(con_separador(c.salida)), c.esperado) << c.salida;
  }
  // A backslash separates folders on Windows only; elsewhere it is a
  // name's own character.
  EXPECT_EQ(enlace_de_salida("a\\b_overlay.jpg"),
            stamping::kSeparadorRuta == '\\' ? "a/b_overlay.jpg" : "a%5Cb_overlay.jpg");
}

// A small run, whole: a photo of the top folder, two of a sub-folder (one
// skipped as already made), one without a position, one failed and one
// never begun.
TEST(MapaTest, KmlDeUnLote) {
  Lote lote;
  lote.carpeta_origen = con_separador("/tarjeta/DCIM/");
  lote.archivos = {con_separador("100MEDIA/b & c.jpg"), "a.jpg", "sin.jpg", "mal.jpg",
                   con_separador("100MEDIA/d.JPG"), "nunca.jpg"};
  lote.salidas = nombres_de_salida(lote.archivos, std::nullopt);
  std::vector<std::optional<Resultado>> resultados(lote.archivos.size());
  resultados[0] = hecha("+46.8427776", "-91.9942994", "LAT: +46.8427776 | <b>");
  resultados[1] = hecha("-0.5", "+113.33481684", "");
  resultados[2] = hecha("N/A", "+2", "LAT: N/A");
  resultados[3] = hecha("+1", "+2", "");
  resultados[3]->hecho = false;
  resultados[4] = hecha("10", "20.00000004", "d");
  resultados[4]->ya_hecha = true;

  EXPECT_EQ(kml_de_lote(lote, resultados),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n"
            "<Document>\n"
            "  <name>DCIM</name>\n"
            "  <Placemark>\n"
            "    <name>a.jpg</name>\n"
            "    <description>&lt;img src=&quot;a_overlay.jpg&quot; width=&quot;640&quot;&gt;"
            "</description>\n"
            "    <Point>\n"
            "      <altitudeMode>clampToGround</altitudeMode>\n"
            "      <coordinates>113.3348168,-0.5000000</coordinates>\n"
            "    </Point>\n"
            "  </Placemark>\n"
            "  <Folder>\n"
            "    <name>100MEDIA</name>\n"
            "    <Placemark>\n"
            "      <name>100MEDIA/b &amp; c.jpg</name>\n"
            "      <description>&lt;p&gt;LAT: +46.8427776 | &amp;lt;b&amp;gt;&lt;/p&gt;"
            "&lt;img src=&quot;100MEDIA/b%20%26%20c_overlay.jpg&quot; width=&quot;640&quot;&gt;"
            "</description>\n"
            "      <Point>\n"
            "        <altitudeMode>clampToGround</altitudeMode>\n"
            "        <coordinates>-91.9942994,46.8427776</coordinates>\n"
            "      </Point>\n"
            "    </Placemark>\n"
            "    <Placemark>\n"
            "      <name>100MEDIA/d.JPG</name>\n"
            "      <description>&lt;p&gt;d&lt;/p&gt;&lt;img src=&quot;100MEDIA/d_overlay.jpg&quot; "
            "width=&quot;640&quot;&gt;</description>\n"
            "      <Point>\n"
            "        <altitudeMode>clampToGround</altitudeMode>\n"
            "        <coordinates>20.0000000,10.0000000</coordinates>\n"
            "      </Point>\n"
            "    </Placemark>\n"
            "  </Folder>\n"
            "</Document>\n"
            "</kml>\n");

  // Nothing with a position done: a map with no placemark.
  const std::string vacio = kml_de_lote(lote, std::vector<std::optional<Resultado>>(6));
  EXPECT_EQ(veces(vacio, "<Placemark>"), 0u);
  EXPECT_EQ(veces(vacio, "<Folder>"), 0u);
}

TEST(MapaTest, SinPosicionEnSingularYPlural) {
  EXPECT_EQ(texto_sin_posicion(0), "");
  EXPECT_EQ(texto_sin_posicion(1), "1 foto sin posición no está en el mapa");
  EXPECT_EQ(texto_sin_posicion(2), "2 fotos sin posición no están en el mapa");
  EXPECT_EQ(texto_sin_posicion(31), "31 fotos sin posición no están en el mapa");
}

// The real batch: photos with and without a position, in the top folder
// and a sub-folder, stamped; the map is asked for or not; a stopped run
// maps what it did, a resumed one keeps every pin, a run that did nothing
// writes no map and leaves an earlier one alone.
TEST(MapaTest, GuardarMapaAlTerminarUnLote) {
  CarpetaTemporal origen, destino;
  std::filesystem::create_directory(stamping::prueba::ruta_fs(origen / "vuelo 1"));
  const std::string fotos[] = {"a.jpg", con_separador("vuelo 1/b.jpg"), "c.jpg"};
  prueba::escribir(origen / fotos[0], prueba::foto_con_xmp(64, 48, "+10", "-20"));
  prueba::escribir(origen / fotos[1], prueba::foto_con_xmp(64, 48, "+11", "-21"));
  prueba::escribir_foto(origen / fotos[2]);  // no position

  // Older than any copy, so that a copy made is taken for done.
  for (const std::string& f : fotos) {
    std::filesystem::last_write_time(stamping::prueba::ruta_fs(origen / f),
                                     std::filesystem::file_time_type::clock::now() -
                                         std::chrono::hours(1));
  }

  Lote lote = preparar_lote(origen.ruta(), destino.ruta(), true);
  ASSERT_EQ(lote.archivos.size(), 3u);
  const std::string ruta_mapa = unir_ruta(lote.carpeta_salida, kNombreMapa);
  std::vector<std::optional<Resultado>> resultados;
  const auto correr = [&](const Seguimiento& seguimiento) {
    resultados = estampar_en_paralelo(lote, 1, seguimiento);
    return guardar_mapa(lote, resultados);
  };

  // Not asked: nothing written, nothing counted.
  MapaDelLote mapa = correr({});
  EXPECT_EQ(mapa.ruta, std::nullopt);
  EXPECT_EQ(mapa.sin_posicion, 0u);
  EXPECT_EQ(prueba::nombres_en(lote.carpeta_salida),
            (std::vector<std::string>{"a_overlay.jpg", "c_overlay.jpg", "vuelo 1"}));

  // Stopped after its first photo: the map holds that one.
  lote.mapa = true;
  std::atomic<bool> parar{false};
  Seguimiento una;
  una.parar = &parar;
  una.al_terminar_foto = [&](std::size_t, const Resultado&) { parar = true; };
  std::filesystem::remove_all(stamping::prueba::ruta_fs(lote.carpeta_salida));
  std::filesystem::create_directory(stamping::prueba::ruta_fs(lote.carpeta_salida));
  mapa = correr(una);
  ASSERT_EQ(mapa.ruta, ruta_mapa) << mapa.error;
  EXPECT_EQ(mapa.error, "");
  EXPECT_EQ(mapa.sin_posicion, 0u);
  std::string kml = stamping::prueba::leer(ruta_mapa);
  EXPECT_EQ(veces(kml, "<Placemark>"), 1u);
  EXPECT_EQ(veces(kml, "<coordinates>-20.0000000,10.0000000</coordinates>"), 1u);
  EXPECT_TRUE(prueba::temporales_en(lote.carpeta_salida).empty());

  // Resumed, skipping what is done: every pin, the skipped one too.
  lote.omitir_hechas = true;
  mapa = correr({});
  ASSERT_EQ(mapa.ruta, ruta_mapa) << mapa.error;
  EXPECT_TRUE(resultados[0] && resultados[0]->ya_hecha);
  EXPECT_EQ(mapa.sin_posicion, 1u);
  kml = stamping::prueba::leer(ruta_mapa);
  EXPECT_EQ(veces(kml, "<Placemark>"), 2u);
  EXPECT_EQ(veces(kml, "<name>vuelo 1</name>"), 1u);
  EXPECT_EQ(veces(kml, "<coordinates>-21.0000000,11.0000000</coordinates>"), 1u);
  EXPECT_EQ(veces(kml, "src=&quot;vuelo%201/b_overlay.jpg&quot;"), 1u);

  // Stopped before any photo: no map, the earlier one stays as it was.
  parar = true;
  mapa = correr(una);
  EXPECT_EQ(mapa.ruta, std::nullopt);
  EXPECT_EQ(mapa.error, "");
  EXPECT_EQ(stamping::prueba::leer(ruta_mapa), kml);

  // A map that can't be put in place (a folder holds its name): said, no
  // temporary file left, sin_posicion not counted.
  std::filesystem::remove(stamping::prueba::ruta_fs(ruta_mapa));
  std::filesystem::create_directory(stamping::prueba::ruta_fs(ruta_mapa));
  parar = false;
  mapa = correr({});
  EXPECT_EQ(mapa.ruta, std::nullopt);
  EXPECT_TRUE(mapa.error.starts_with("No se pudo guardar el mapa: ")) << mapa.error;
  EXPECT_NE(mapa.error.find(kNombreMapa), std::string::npos) << mapa.error;
  EXPECT_EQ(mapa.sin_posicion, 0u);
  EXPECT_TRUE(prueba::temporales_en(lote.carpeta_salida).empty());
}

}  // namespace
}  // namespace lote
