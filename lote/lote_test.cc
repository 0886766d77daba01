#include "lote/lote.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lote/prueba_util.h"

namespace lote {
namespace {

namespace fs = std::filesystem;
using namespace prueba;  // fixtures: folders and photos made on the fly
using stamping::prueba::ruta_fs;
using stamping::prueba::texto_de;

TEST(EsNombreJpeg, KeepsOnlyJpgAndJpegEndingsInAnyCase) {
  const struct {
    const char* nombre;
    bool se_queda;
  } casos[] = {
      {"a.jpg", true},    {"a.JPG", true},    {"a.Jpeg", true},   {"a.jpeg", true},
      {"a.jPeG", true},   {".jpg", true},     {"x.png.jpg", true}, {"a.jpe", false},
      {"a.jfif", false},  {"a.png", false},   {"jpg", false},     {"jpeg", false},
      {"ajpg", false},    {"a.jpg.png", false}, {"a.jpg ", false}, {"", false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(es_nombre_jpeg(caso.nombre), caso.se_queda) << '"' << caso.nombre << '"';
  }
}

TEST(ListarJpeg, OneLevelInListingOrderFoldersIncluded) {
  CarpetaTemporal origen;
  for (const char* nombre : {"c.JPG", "b.jpeg", "a.Jpeg", "notas.txt", "d.png"}) {
    escribir(origen / nombre, "x");
  }
  fs::create_directory(origen / "carpeta.jpg");
  fs::create_directory(origen / "sub");
  escribir(origen / "sub/dentro.jpg", "x");

  std::vector<std::string> esperado;  // what the file system lists, in its order
  for (const auto& entrada : fs::directory_iterator(ruta_fs(origen.ruta()))) {
    const std::string nombre = texto_de(entrada.path().filename());
    if (nombre != "notas.txt" && nombre != "d.png" && nombre != "sub") esperado.push_back(nombre);
  }

  const std::vector<std::string> archivos = listar_jpeg(origen.ruta());
  EXPECT_EQ(archivos, esperado);
  EXPECT_EQ(archivos.size(), 4u);
}

TEST(CrearCarpetaSalida, MakesOverlayWithParentsAndToleratesExisting) {
  CarpetaTemporal tmp;
  const std::string destino = tmp / "nuevo/mas/hondo";
  const std::string salida = crear_carpeta_salida(destino);
  EXPECT_EQ(salida, unir_ruta(destino, "overlay"));
  EXPECT_TRUE(fs::is_directory(salida));
  EXPECT_EQ(crear_carpeta_salida(destino), salida);
}

// A run killed mid-photo left a temporary file; the next run's set-up
// removes it once it is over an hour old, and leaves a fresh one alone.
TEST(CrearCarpetaSalida, SweepsTemporaryFilesLeftByAKilledRun) {
  using namespace std::chrono_literals;
  CarpetaTemporal tmp;
  const std::string salida = crear_carpeta_salida(tmp.ruta());
  const std::string viejo = ".overlay-00112233445566ff-3.tmp";
  const std::string fresco = ".overlay-8899aabbccddeeff-4.tmp";
  for (const std::string& nombre : {viejo, fresco}) escribir(unir_ruta(salida, nombre), "x");
  fs::last_write_time(unir_ruta(salida, viejo), fs::file_time_type::clock::now() - 2h);

  crear_carpeta_salida(tmp.ruta());

  EXPECT_EQ(nombres_en(salida), std::vector<std::string>{fresco});
}

TEST(ErrorCarpeta, SetUpFailuresNameTheFolderAndTheReason) {
  CarpetaTemporal tmp;
  escribir(tmp / "archivo", "x");
  const struct {
    std::string carpeta_esperada;
    void (*paso)(const std::string&);
    std::string argumento;
    std::string motivo;
  } casos[] = {
      {unir_ruta(tmp / "archivo/dest", "overlay"),
       [](const std::string& r) { crear_carpeta_salida(r); }, tmp / "archivo/dest",
       "no es una carpeta (o una de su ruta es un archivo)"},
      {tmp / "no-existe", [](const std::string& r) { listar_jpeg(r); }, tmp / "no-existe",
       "no existe"},
      {tmp / "archivo", [](const std::string& r) { listar_jpeg(r); }, tmp / "archivo",
       "no es una carpeta (o una de su ruta es un archivo)"},
  };
  for (const auto& caso : casos) {
    try {
      caso.paso(caso.argumento);
      ADD_FAILURE() << "no error for " << caso.argumento;
    } catch (const ErrorCarpeta& e) {
      EXPECT_EQ(e.carpeta(), caso.carpeta_esperada);
      EXPECT_EQ(e.motivo(), caso.motivo);
      EXPECT_EQ(std::string(e.what()), e.carpeta() + ": " + e.motivo());
    }
  }
  EXPECT_FALSE(fs::exists(tmp / "no-existe"));
}

TEST(EstamparFoto, WritesTheCopyOrReportsWhy) {
  CarpetaTemporal origen;
  CarpetaTemporal salida;
  escribir_foto(origen / "bien.jpg");
  escribir(origen / "roto.jpg", "\x01\x02 no es una foto");

  const Resultado bien = estampar_foto(origen.ruta(), "bien.jpg", "© Peltaron", salida.ruta(), fuentes_de_prueba());
  EXPECT_TRUE(bien.hecho) << bien.motivo;
  EXPECT_EQ(bien.salida, salida / "bien_overlay.jpg");
  EXPECT_EQ(bien.datos, stamping::MetadatosDji{});  // the fixture carries no XMP
  const Resultado roto = estampar_foto(origen.ruta(), "roto.jpg", "© Peltaron", salida.ruta(), fuentes_de_prueba());
  EXPECT_FALSE(roto.hecho);
  EXPECT_EQ(roto.motivo, "El archivo no es una foto JPEG.");
  EXPECT_EQ(roto.salida, "");
  EXPECT_EQ(nombres_en(salida.ruta()), std::vector<std::string>{"bien_overlay.jpg"});
}

TEST(Lote, DestinationEqualToSourceKeepsOutputsOutOfLaterListings) {
  CarpetaTemporal carpeta;
  escribir_foto(carpeta / "uno.jpg");
  escribir_foto(carpeta / "dos.JPG");

  const std::string salida = crear_carpeta_salida(carpeta.ruta());
  const std::vector<std::string> archivos = listar_jpeg(carpeta.ruta());
  for (const std::string& nombre : archivos) {
    EXPECT_TRUE(estampar_foto(carpeta.ruta(), nombre, "© Peltaron", salida, fuentes_de_prueba()).hecho);
  }

  EXPECT_EQ(salida, carpeta / "overlay");
  EXPECT_EQ(nombres_en(salida), (std::vector<std::string>{"dos_overlay.jpg", "uno_overlay.jpg"}));
  EXPECT_EQ(listar_jpeg(carpeta.ruta()), archivos);
}

TEST(NombresDeSalida, ChoquesResueltosPorOrdenDeBytesSinDistinguirMayusculas) {
  using V = std::vector<std::string>;
  const struct {
    const char* que;
    V archivos;
    bool salida_es_origen;
    V salidas;
  } casos[] = {
      {"sin choques: los nombres de siempre", {"DJI_0002.JPG", "DJI_0001.JPG", ".jpg"}, false,
       {"DJI_0002_overlay.jpg", "DJI_0001_overlay.jpg", ".jpg_overlay.jpg"}},
      {"tres extensiones, un nombre", {"a.jpg", "a.JPG", "a.jpeg"}, false,
       {"a_overlay (3).jpg", "a_overlay.jpg", "a_overlay (2).jpg"}},
      {"otra letra de caja", {"a.jpg", "A.jpg"}, false, {"a_overlay (2).jpg", "A_overlay.jpg"}},
      {"en otra carpeta una fuente no choca", {"x.jpg", "x_overlay.jpg"}, false,
       {"x_overlay.jpg", "x_overlay_overlay.jpg"}},
      {"en la misma carpeta no se pisa una fuente", {"x_overlay.jpg", "x.jpg"}, true,
       {"x_overlay_overlay.jpg", "x_overlay (2).jpg"}},
      {"se salta también un (2) que es fuente", {"b.jpg", "B_OVERLAY (2).JPG", "b.jpeg"}, true,
       {"b_overlay (3).jpg", "B_OVERLAY (2)_overlay.jpg", "b_overlay.jpg"}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(nombres_de_salida(c.archivos, c.salida_es_origen), c.salidas) << c.que;
    // The same choice whatever the listing's order.
    V al_reves(c.archivos.rbegin(), c.archivos.rend());
    V esperado(c.salidas.rbegin(), c.salidas.rend());
    EXPECT_EQ(nombres_de_salida(al_reves, c.salida_es_origen), esperado) << c.que;
  }
  EXPECT_EQ(nota_de_salida("a.jpeg", "a_overlay (2).jpg"), "a.jpeg: guardada como a_overlay (2).jpg");
  EXPECT_EQ(nota_de_salida("a.jpeg", "a_overlay.jpg"), "");
}

TEST(NombresDeSalida, ReconoceLaMismaCarpetaAunqueSeEscribaDistinto) {
  CarpetaTemporal carpeta;
  fs::create_directory(ruta_fs(carpeta / "sub"));
  const std::vector<std::string> archivos = {"x.jpg", "x_overlay.jpg"};
  const std::vector<std::string> separadas = {"x_overlay.jpg", "x_overlay_overlay.jpg"};
  EXPECT_EQ(nombres_de_salida(carpeta.ruta(), archivos, carpeta / "sub"), separadas);
  EXPECT_EQ(nombres_de_salida(carpeta / "no-existe", archivos, carpeta.ruta()), separadas);
  EXPECT_EQ(nombres_de_salida(carpeta.ruta(), archivos, unir_ruta(carpeta / "sub", "..")),
            (std::vector<std::string>{"x_overlay (2).jpg", "x_overlay_overlay.jpg"}));
}

TEST(TextoCierre, CountsAndListsTheFailures) {
  const std::vector<std::string> doce = {"1.jpg", "2.jpg", "3.jpg",  "4.jpg",  "5.jpg",  "6.jpg",
                                         "7.jpg", "8.jpg", "9.jpg", "10.jpg", "11.jpg", "12.jpg"};
  const struct {
    std::size_t total;
    std::vector<std::string> fallidas;
    std::string texto;
  } casos[] = {
      {3, {}, "Se han procesado 3 imágenes."},
      {1, {}, "Se han procesado 1 imágenes."},
      {3, {"roto.jpg"}, "Se han procesado 2 de 3 imágenes.\nNo se pudieron procesar: roto.jpg"},
      {4, {"b.jpg", "a.JPEG"}, "Se han procesado 2 de 4 imágenes.\n"
                               "No se pudieron procesar: b.jpg, a.JPEG"},
      {12, doce, "Se han procesado 0 de 12 imágenes.\nNo se pudieron procesar: 1.jpg, 2.jpg, "
                 "3.jpg, 4.jpg, 5.jpg, 6.jpg, 7.jpg, 8.jpg, 9.jpg, 10.jpg, …"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(texto_cierre(caso.total, caso.fallidas), caso.texto);
  }
}

TEST(TextoCierre, ARunStoppedEarlyCountsWhatWasStamped) {
  EXPECT_EQ(texto_cierre(40, 200, {}), "Se han procesado 40 de 200 imágenes.");
  EXPECT_EQ(texto_cierre(0, 5, {}), "Se han procesado 0 de 5 imágenes.");
  EXPECT_EQ(texto_cierre(39, 200, {"roto.jpg"}),
            "Se han procesado 39 de 200 imágenes.\nNo se pudieron procesar: roto.jpg");
}

}  // namespace
}  // namespace lote
