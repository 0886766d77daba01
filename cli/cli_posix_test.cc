// The real program, run as a child process: its exit statuses, what it
// writes where, its outputs against the window's, its report, and how it
// ends when interrupted. POSIX only: it forks, sends signals and opens a
// pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/prueba_cli.h"
#include "estampado/logotipo.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"
#include "pruebas/exif_prueba.h"
#include "pruebas/png_prueba.h"
#include "pruebas/prueba_util.h"

namespace cli {
namespace {

namespace fs = std::filesystem;
using lote::prueba::CarpetaTemporal;
using lote::prueba::escribir;
using lote::prueba::escribir_foto;
using lote::prueba::nombres_en;
using stamping::prueba::leer;
using namespace cli::prueba;
using namespace lote::prueba;

bool contiene(const std::string& texto, const std::string& trozo) {
  return texto.find(trozo) != std::string::npos;
}

// Replaces every "{clave}" of `texto` with its value.
std::string sustituir(std::string texto, const std::map<std::string, std::string>& valores) {
  for (const auto& [clave, valor] : valores) {
    const std::string marca = "{" + clave + "}";
    for (auto p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p))
      texto.replace(p, marca.size(), valor), p += valor.size();
  }
  return texto;
}

TEST(Argumentos, CadaCasoTerminaConSuEstadoYSuMensaje) {
  CarpetaTemporal origen, vacia, destino;
  escribir_foto(origen / "uno.jpg");
  escribir_foto(origen / "dos.JPEG");
  escribir(destino / "archivo", "no es una carpeta");
  escribir(destino / "logo.png", stamping::prueba::png_liso(4, 2, {0, 0, 255, 200}));
  std::string danado = stamping::prueba::png_liso(4, 2, {0, 0, 255, 200});
  danado.resize(danado.size() - 20);
  escribir(destino / "cortado.png", danado);
  const std::map<std::string, std::string> rutas = {
      {"origen", origen.ruta()}, {"vacia", vacia.ruta()}, {"destino", destino.ruta()}};

  const struct {
    std::vector<std::string> argumentos;
    int estado;
    std::string en_out, en_err;  // fragments expected ("" for none)
  } casos[] = {
      {{}, 2, "", "Faltan carpetas. Por favor, indica las rutas de origen y destino."},
      {{"{origen}"}, 2, "", "Faltan carpetas"},
      {{"", "{destino}/d"}, 2, "", "Faltan carpetas"},
      {{"{origen}", ""}, 2, "", "Faltan carpetas"},
      {{"{origen}", "{destino}/d", "{destino}/e"}, 2, "", "Argumento no reconocido: {destino}/e"},
      {{"--desconocida", "{origen}", "{destino}/d"}, 2, "", "Argumento no reconocido: --desconocida"},
      {{"-j", "0", "{origen}", "{destino}/d"}, 2, "", "Valor no válido para"},
      {{"-j", "dos", "{origen}", "{destino}/d"}, 2, "", "debe ser un número entero de 1 a 256"},
      {{"--hilos", "257", "{origen}", "{destino}/d"}, 2, "", "Valor no válido para"},
      {{"{origen}", "{destino}/d", "-j"}, 2, "", "Falta un valor válido para"},
      {{"--help"}, 0, "Uso: generador-overlay-cli", ""},
      {{"-h"}, 0, "--informe ARCHIVO.json", ""},
      {{"--version"}, 0, "generador-overlay-cli " OVERLAY_VERSION "\n", ""},
      {{"{destino}/no-existe", "{destino}/d"}, 2, "",
       "No se pudo leer la carpeta de origen: {destino}/no-existe: no existe"},
      {{"{destino}/archivo", "{destino}/d"}, 2, "",
       "No se pudo leer la carpeta de origen: {destino}/archivo: no es una carpeta"},
      {{"{origen}", "{destino}/archivo/d"}, 2, "",
       "No se pudo crear la carpeta de salida: {destino}/archivo/d/overlay: no es una carpeta"},
      {{"--informe", "{destino}/no-existe/i.json", "{origen}", "{destino}/d"}, 2, "",
       "No se pudo crear el informe: {destino}/no-existe/i.json"},
      {{"--banda", "izquierda", "{origen}", "{destino}/b"}, 2, "",
       "Valor no válido para --banda: debe ser «abajo» o «arriba», no «izquierda»"},
      {{"{origen}", "{destino}/b", "--tamano", "enorme"}, 2, "",
       "Valor no válido para --tamano: debe ser «normal» o «grande», no «enorme»"},
      {{"--logo", "{destino}/archivo", "{origen}", "{destino}/b"}, 2, "",
       "No se puede leer el logotipo: {destino}/archivo: no es una imagen PNG ni JPEG"},
      {{"--logo", "{destino}/cortado.png", "{origen}", "{destino}/b"}, 2, "",
       "No se puede leer el logotipo: {destino}/cortado.png: el archivo está cortado"},
      {{"--logo", "{destino}/no-existe.png", "{origen}", "{destino}/b"}, 2, "",
       "No se puede leer el logotipo: {destino}/no-existe.png: no se pudo abrir"},
      {{"--logo", "{destino}/logo.png", "{origen}", "{destino}/l"}, 0,
       "Se han procesado 2 imágenes.\n", ""},
      {{"{vacia}", "{destino}/d"}, 0, "", "No hay imágenes en la carpeta seleccionada."},
      {{"--banda", "arriba", "--tamano", "grande", "{origen}", "{destino}/g"}, 0,
       "Se han procesado 2 imágenes.\n", ""},
      {{"{origen}", "{destino}/d"}, 0, "Se han procesado 2 imágenes.\n", ""},
      {{"-j", "1", "{origen}", "{destino}/d"}, 0, "Se han procesado 2 imágenes.\n", ""},
      {{"--hilos=3", "{origen}", "{destino}/d"}, 0, "Se han procesado 2 imágenes.\n", ""},
  };
  for (const auto& caso : casos) {
    std::vector<std::string> argumentos;
    for (const std::string& a : caso.argumentos) argumentos.push_back(sustituir(a, rutas));
    const Salida s = correr(argumentos);
    std::string descripcion;
    for (const std::string& a : argumentos) descripcion += " «" + a + "»";
    SCOPED_TRACE(descripcion + "\nstdout: " + s.out + "\nstderr: " + s.err);
    EXPECT_EQ(s.estado, caso.estado);
    EXPECT_TRUE(contiene(s.out, sustituir(caso.en_out, rutas)));
    EXPECT_TRUE(contiene(s.err, sustituir(caso.en_err, rutas)));
    if (caso.en_out.empty()) {
      EXPECT_EQ(s.out, "");
    }
    // Without a terminal nothing is redrawn, ever.
    EXPECT_FALSE(contiene(s.err, "\r"));
  }
  // A band or logo refused stamps nothing; one chosen is recorded in each
  // copy, the logo by its file's hash.
  EXPECT_FALSE(fs::exists(destino / "b"));
  EXPECT_TRUE(contiene(leer(destino / "g/overlay/uno_overlay.jpg"),
                       "; metadatos=0; banda=arriba; tamano=grande\n"));
  EXPECT_TRUE(contiene(
      leer(destino / "l/overlay/uno_overlay.jpg"),
      "; metadatos=0; logo=" + stamping::Logotipo::de_bytes(leer(destino / "logo.png"))->huella() +
          "\n"));
}

TEST(Argumentos, SilenciosoSoloDiceLoQueFalla) {
  CarpetaTemporal origen, destino;
  escribir_foto(origen / "bien.jpg");
  escribir(origen / "roto.jpg", "no es una foto");
  const Salida s = correr({"-q", origen.ruta(), destino.ruta()});
  EXPECT_EQ(s.estado, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_TRUE(s.err.starts_with("roto.jpg: ")) << s.err;
  EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << s.err;

  CarpetaTemporal vacia;
  const Salida sin_fotos = correr({"-q", vacia.ruta(), destino.ruta()});
  EXPECT_EQ(sin_fotos.estado, 0);
  EXPECT_EQ(sin_fotos.out + sin_fotos.err, "");
}

TEST(Salidas, IgualesConUnoODosHilosEIgualesALasDeLaVentana) {
  CarpetaTemporal origen, con_uno, con_dos, ventana;
  const int tamanos[][2] = {{640, 480}, {333, 500}, {1200, 40}, {97, 61}};
  for (int i = 0; i < 12; ++i) {
    const auto& t = tamanos[i % 4];
    escribir(origen / ("foto" + std::to_string(i) + ".jpg"),
             foto_con_xmp(t[0], t[1], "+4" + std::to_string(i) + ".123456",
                          "-3.98765" + std::to_string(i)));
  }
  escribir_foto(origen / "sin_xmp.JPG");
  escribir_foto(origen / "Sin_xmp.jpeg");  // the same copy name but for case

  const Salida uno = correr({"-j", "1", origen.ruta(), con_uno.ruta()});
  const Salida dos = correr({"-j", "2", origen.ruta(), con_dos.ruta()});
  ASSERT_EQ(uno.estado, 0) << uno.err;
  ASSERT_EQ(dos.estado, 0) << dos.err;
  // The window's run: the same set-up and runner, its thread count aside.
  const lote::Lote trabajo = lote::preparar_lote(origen.ruta(), ventana.ruta(), false);
  for (const auto& r : lote::estampar_en_paralelo(trabajo, 1, {})) {
    ASSERT_TRUE(r && r->hecho);
  }
  const std::string& salida_ventana = trabajo.carpeta_salida;

  const auto esperado = contenido(salida_ventana);
  EXPECT_EQ(esperado.size(), 14u);
  EXPECT_TRUE(esperado.contains("sin_xmp_overlay (2).jpg"));
  EXPECT_TRUE(contenido(con_uno / "overlay") == esperado);
  EXPECT_TRUE(contenido(con_dos / "overlay") == esperado);
}

TEST(Fallos, UnaFotoRotaEntreBuenasFallaSolaYSeInforma) {
  CarpetaTemporal origen, destino, informes;
  for (int i = 0; i < 4; ++i) {
    escribir(origen / ("bien" + std::to_string(i) + ".jpg"),
             foto_con_xmp(320, 240, "+1" + std::to_string(i), "-2" + std::to_string(i)));
  }
  escribir(origen / "roto.jpg", foto_con_xmp(320, 240, "+5", "-6").substr(0, 2000));
  fs::create_directory(origen / "carpeta.jpeg");
  escribir(origen / "notas.txt", "no es una foto");
  const std::string ruta_informe = informes / "informe.json";

  const Salida s = correr({"-j", "2", "--informe", ruta_informe, origen.ruta(), destino.ruta()});
  EXPECT_EQ(s.estado, 1);
  // One line per failure, each as it happened; nothing else on a pipe.
  std::vector<std::string> lineas;
  for (std::size_t p = 0, q; (q = s.err.find('\n', p)) != std::string::npos; p = q + 1)
    lineas.push_back(s.err.substr(p, q - p));
  std::sort(lineas.begin(), lineas.end());
  ASSERT_EQ(lineas.size(), 2u) << s.err;
  EXPECT_TRUE(lineas[0].starts_with("carpeta.jpeg: ")) << lineas[0];
  EXPECT_TRUE(lineas[1].starts_with("roto.jpg: ")) << lineas[1];
  EXPECT_TRUE(s.out.starts_with("Se han procesado 4 de 6 imágenes. No se pudieron procesar: "))
      << s.out;
  EXPECT_EQ(std::count(s.out.begin(), s.out.end(), '\n'), 1) << s.out;
  EXPECT_EQ(nombres_en(destino / "overlay"),
            (std::vector<std::string>{"bien0_overlay.jpg", "bien1_overlay.jpg",
                                      "bien2_overlay.jpg", "bien3_overlay.jpg"}));

  // The report lists every listed name, in the listing's order.
  EXPECT_TRUE(temporales_en(informes.ruta()).empty());
  const nlohmann::json informe = nlohmann::json::parse(leer(ruta_informe));
  const std::vector<std::string> listados = lote::listar_jpeg(origen.ruta());
  ASSERT_EQ(informe["fotos"].size(), listados.size());
  EXPECT_EQ(informe["total"], 6);
  EXPECT_EQ(informe["estampadas"], 4);
  EXPECT_EQ(informe["fallidas"], 2);
  EXPECT_EQ(informe["interrumpido"], false);
  EXPECT_EQ(informe["salida"], destino / "overlay");
  for (std::size_t i = 0; i < listados.size(); ++i) {
    const nlohmann::json& foto = informe["fotos"][i];
    const std::string& nombre = listados[i];
    SCOPED_TRACE(foto.dump());
    EXPECT_EQ(foto["nombre"], nombre);
    if (nombre.starts_with("bien")) {
      EXPECT_EQ(foto["estampada"], true);
      EXPECT_EQ(foto["salida"], destino / ("overlay/" + nombre.substr(0, 5) + "_overlay.jpg"));
      EXPECT_TRUE(fs::exists(foto["salida"].get<std::string>()));
      EXPECT_EQ(foto["lat"], "+1" + nombre.substr(4, 1));
      EXPECT_EQ(foto["lon"], "-2" + nombre.substr(4, 1));
      EXPECT_EQ(foto["alt_msl"], "+512.25");
      EXPECT_EQ(foto["rel_alt"], "+98.50");
      EXPECT_EQ(foto["procedencia"], nlohmann::json::parse(R"({"lat": "xmp", "lon": "xmp",
                "alt_msl": "xmp", "rel_alt": "xmp"})"));
      EXPECT_FALSE(foto.contains("motivo"));
    } else {
      EXPECT_EQ(foto["estampada"], false);
      EXPECT_FALSE(foto["motivo"].get<std::string>().empty());
      EXPECT_FALSE(foto.contains("salida"));
      EXPECT_TRUE(contiene(s.err, nombre + ": " + foto["motivo"].get<std::string>()));
    }
  }
  // The truncated photo's values were still read from its intact header.
  for (const auto& foto : informe["fotos"]) {
    if (foto["nombre"] == "roto.jpg") {
      EXPECT_EQ(foto["lat"], "+5");
    }
    if (foto["nombre"] == "carpeta.jpeg") {
      EXPECT_EQ(foto["lat"], "N/A");
      EXPECT_EQ(foto["procedencia"], nlohmann::json::parse(R"({"lat": null, "lon": null,
                "alt_msl": null, "rel_alt": null})"));
    }
  }
}

// The run itself failing (here the system gives no thread to its workers)
// ends the program with status 2 and the reason on stderr, not in a crash;
// neither a temporary file nor the report is left behind.
TEST(Fallos, LaEjecucionQueNoPuedeSeguirTerminaConEstado2YElMotivo) {
  CarpetaTemporal origen, destino;
  escribir_foto(origen / "a.jpg");
  escribir_foto(origen / "b.jpg");
  Salida s;
  {
    const lote::prueba::HilosLimitados sin_hilos(0);
    s = correr_aqui({"-j", "2", "--informe", destino / "informe.json", origen.ruta(),
                     destino.ruta()});
  }
  EXPECT_EQ(s.estado, 2);
  EXPECT_TRUE(contiene(s.err, "La ejecución se detuvo: el sistema no dejó crear un hilo de trabajo"))
      << s.err;
  EXPECT_EQ(nombres_en(destino.ruta()), std::vector<std::string>{"overlay"});
  EXPECT_TRUE(nombres_en(destino / "overlay").empty());
}

// Names that meet after case folding each get an output of their own, the
// same whatever the number of workers; a source in the output folder is
// never written over.
TEST(Salidas, NombresQueChocanNoSePisan) {
  CarpetaTemporal origen, destino, informes;
  // Told apart by their widths; "a.JPG" sorts first by bytes.
  const std::pair<const char*, int> fotos[] = {{"a.jpg", 120}, {"a.JPG", 100}, {"a.jpeg", 110}};
  for (const auto& [nombre, ancho] : fotos) escribir(origen / nombre, foto_con_xmp(ancho, 40, "1", "2"));
  for (const char* hilos : {"1", "2"}) {
    const std::string ruta_informe = informes / (std::string("informe") + hilos + ".json");
    const Salida s = correr({"-j", hilos, "--informe", ruta_informe, origen.ruta(), destino.ruta()});
    ASSERT_EQ(s.estado, 0) << s.err;
    EXPECT_TRUE(contiene(s.err, "a.jpeg: guardada como a_overlay (2).jpg\n")) << s.err;
    EXPECT_TRUE(contiene(s.err, "a.jpg: guardada como a_overlay (3).jpg\n")) << s.err;
    EXPECT_EQ(nombres_en(destino / "overlay"),
              (std::vector<std::string>{"a_overlay (2).jpg", "a_overlay (3).jpg", "a_overlay.jpg"}));
    const std::map<std::string, int> anchos = {
        {"a_overlay.jpg", 100}, {"a_overlay (2).jpg", 110}, {"a_overlay (3).jpg", 120}};
    for (const auto& [salida, ancho] : anchos) {
      EXPECT_EQ(stamping::prueba::decodificar_jpeg(leer(destino / ("overlay/" + salida))).ancho,
                ancho) << salida;
    }
    const nlohmann::json informe = nlohmann::json::parse(leer(ruta_informe));
    std::set<std::string> rutas;
    for (const auto& foto : informe["fotos"]) rutas.insert(foto["salida"].get<std::string>());
    EXPECT_EQ(rutas.size(), 3u);
    EXPECT_TRUE(rutas.contains(destino / "overlay/a_overlay (2).jpg"));
  }

  // The output folder as the source: "x_overlay.jpg" is a photo of the run.
  const std::string carpeta = destino / "overlay";
  escribir(lote::unir_ruta(carpeta, "x.jpg"), foto_con_xmp(64, 40, "3", "4"));
  const std::string original = foto_con_xmp(50, 40, "5", "6");
  escribir(lote::unir_ruta(carpeta, "x_overlay.jpg"), original);
  const Salida s = correr({"-q", carpeta, destino.ruta()});
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(leer(lote::unir_ruta(carpeta, "x_overlay.jpg")), original);
  EXPECT_TRUE(fs::exists(lote::unir_ruta(carpeta, "x_overlay (2).jpg")));
  EXPECT_TRUE(fs::exists(lote::unir_ruta(carpeta, "x_overlay_overlay.jpg")));
}

// With -r every flight folder of a card is stamped into its own folder under
// "overlay", the report names photos relative to ORIGEN, and a sub-folder
// that can't be read is a failure of its own while the rest goes on.
TEST(Subcarpetas, CadaVueloEnSuCarpetaYLaIlegibleSeDice) {
  CarpetaTemporal dcim, destino, informes;
  for (const char* nombre : {"100MEDIA/DJI_0001.JPG", "101MEDIA/DJI_0001.JPG", "suelta.jpg"}) {
    fs::create_directories(fs::path(dcim / nombre).parent_path());
    escribir(dcim / nombre, foto_con_xmp(64, 40, "1", "2"));
  }
  fs::create_directory_symlink(dcim.ruta(), dcim / "bucle");
  // A photo elsewhere, linked in: not read, with -r or without.
  escribir(informes / "ajena.jpg", foto_con_xmp(64, 40, "1", "2"));
  fs::create_symlink(informes / "ajena.jpg", dcim / "fuera.jpg");
  const std::string ruta_informe = informes / "informe.json";
  const Salida sin_r = correr({"-q", dcim.ruta(), destino.ruta()});
  EXPECT_EQ(nombres_en(destino / "overlay"), std::vector<std::string>{"suelta_overlay.jpg"});

  const Salida s = correr({"-r", "--informe", ruta_informe, dcim.ruta(), destino.ruta()});
  ASSERT_EQ(s.estado, 0) << s.err;
  for (const char* copia : {"100MEDIA/DJI_0001_overlay.jpg", "101MEDIA/DJI_0001_overlay.jpg"}) {
    EXPECT_TRUE(fs::is_regular_file(destino / (std::string("overlay/") + copia))) << copia;
  }
  const nlohmann::json informe = nlohmann::json::parse(leer(ruta_informe));
  EXPECT_EQ(informe["total"], 3);
  EXPECT_EQ(informe["fotos"][0]["nombre"], "100MEDIA/DJI_0001.JPG");
  EXPECT_EQ(informe["fotos"][1]["salida"], destino / "overlay/101MEDIA/DJI_0001_overlay.jpg");
  EXPECT_EQ(informe["carpetas_fallidas"], nlohmann::json::array());
  EXPECT_EQ(informe["enlaces_omitidos"], (nlohmann::json{"bucle", "fuera.jpg"}));
  EXPECT_TRUE(contiene(s.out, "Se han procesado 3 imágenes. Se omitieron los enlaces: bucle, fuera.jpg\n"))
      << s.out;

  // A folder the walk can't read: its path is longer than the system allows.
  lote::prueba::cadena_ilegible(dcim.ruta(), "zona_larga");
  const Salida mal = correr({"-r", dcim.ruta(), destino.ruta()});
  EXPECT_EQ(mal.estado, 1);
  EXPECT_TRUE(contiene(mal.err, ": no se pudo leer la carpeta (la ruta es demasiado larga)\n"))
      << mal.err;
  EXPECT_TRUE(contiene(mal.out, "Se han procesado 3 imágenes. No se pudieron leer las carpetas: zona_larga/"))
      << mal.out;
}

// A photo that keeps its position only in EXIF GPS: the report says so for
// each value, and that the relative altitude was found nowhere.
TEST(Informe, DiceDeDondeVieneCadaValor) {
  CarpetaTemporal origen, destino, informes;
  stamping::prueba::OpcionesJpeg opciones;
  opciones.app1 = std::string("Exif\0\0", 6) + stamping::prueba::exif_completo(false).tiff();
  escribir(origen / "gps.jpg",
           stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 48), opciones));
  const std::string ruta_informe = informes / "informe.json";
  ASSERT_EQ(correr({"--informe", ruta_informe, origen.ruta(), destino.ruta()}).estado, 0);
  const nlohmann::json foto = nlohmann::json::parse(leer(ruta_informe))["fotos"][0];
  EXPECT_EQ(foto["lat"], "+46.8427750");
  EXPECT_EQ(foto["lon"], "-91.9844297");
  EXPECT_EQ(foto["alt_msl"], "+198.61");
  EXPECT_EQ(foto["rel_alt"], "N/A");
  EXPECT_EQ(foto["procedencia"], nlohmann::json::parse(R"({"lat": "exif", "lon": "exif",
            "alt_msl": "exif", "rel_alt": null})"));
}

// The caption's choices: the report records them once and, for each
// photo, its caption with the date and heading and where they came from; a
// text the face can't draw stops the run before anything is made.
TEST(Informe, RecogeLaLeyendaElegida) {
  CarpetaTemporal origen, destino, informes;
  stamping::prueba::Exif exif;
  exif.en_exif(stamping::prueba::Exif::texto(0x9003, "2020-11-22 12:40:37"));
  stamping::prueba::OpcionesJpeg opciones;
  opciones.app1 = std::string("Exif\0\0", 6) + exif.tiff();
  escribir(origen / "f.jpg",
           stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 48), opciones));
  const std::string ruta_informe = informes / "informe.json";
  const Salida s = correr({"--leyenda", "fecha,rumbo,texto", "--texto", "Вышка 7", "--unidades",
                           "ft", "--informe", ruta_informe, origen.ruta(), destino.ruta()});
  ASSERT_EQ(s.estado, 0) << s.err;
  const nlohmann::json informe = nlohmann::json::parse(leer(ruta_informe));
  EXPECT_EQ(informe["leyenda"], nlohmann::json::parse(R"({"piezas": ["fecha", "rumbo", "texto"],
            "texto": "Вышка 7", "coordenadas": "decimal", "unidades": "ft"})"));
  const nlohmann::json& foto = informe["fotos"][0];
  EXPECT_EQ(foto["leyenda"], "DATE: 2020-11-22 12:40:37 | HEADING: N/A | Вышка 7");
  EXPECT_EQ(foto["fecha"], "2020-11-22 12:40:37");
  EXPECT_EQ(foto["rumbo"], "N/A");
  EXPECT_EQ(foto["procedencia"]["fecha"], "exif:DateTimeOriginal");
  EXPECT_EQ(foto["procedencia"]["rumbo"], nullptr);

  const Salida sin_glifo = correr({"--texto", "Torre \xCD\xB8", origen.ruta(), destino / "otra"});
  EXPECT_EQ(sin_glifo.estado, 2);
  EXPECT_TRUE(contiene(sin_glifo.err, "(U+0378)")) << sin_glifo.err;
  EXPECT_FALSE(fs::exists(destino / "otra"));
}

// --omitir-hechas: a second run stamps nothing new (every copy's bytes and
// time stay), says the same as the first, and its report counts the copies
// already made as done; another caption makes them all again.
TEST(OmitirHechas, LaSegundaEjecucionNoEstampaNadaNuevo) {
  CarpetaTemporal origen, destino, informes;
  for (int i = 0; i < 3; ++i) {
    const std::string foto = origen / ("f" + std::to_string(i) + ".jpg");
    escribir(foto, foto_con_xmp(64, 48, "+1" + std::to_string(i), "-2"));
    fs::last_write_time(foto, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  escribir(origen / "roto.jpg", "no es una foto");
  const Salida primera = correr({"--omitir-hechas", origen.ruta(), destino.ruta()});
  ASSERT_EQ(primera.estado, 1) << primera.err;
  const auto copias = [&] {
    std::map<std::string, std::pair<fs::file_time_type, std::string>> c;
    for (const auto& e : fs::directory_iterator(destino / "overlay")) {
      c[e.path().filename()] = {fs::last_write_time(e.path()), leer(e.path())};
    }
    return c;
  };
  const auto antes = copias();
  ASSERT_EQ(antes.size(), 3u);

  const std::string ruta_informe = informes / "informe.json";
  const Salida segunda =
      correr({"--omitir-hechas", "--informe", ruta_informe, origen.ruta(), destino.ruta()});
  EXPECT_EQ(segunda.estado, 1);
  EXPECT_EQ(segunda.out, primera.out);
  EXPECT_EQ(segunda.err, primera.err);
  EXPECT_TRUE(copias() == antes);
  const nlohmann::json informe = nlohmann::json::parse(leer(ruta_informe));
  EXPECT_EQ(informe["omitir_hechas"], true);
  EXPECT_EQ(informe["estampadas"], 3);
  EXPECT_EQ(informe["ya_hechas"], 3);
  EXPECT_EQ(informe["fallidas"], 1);
  for (const auto& foto : informe["fotos"]) {
    SCOPED_TRACE(foto.dump());
    if (foto["nombre"] == "roto.jpg") {
      EXPECT_FALSE(foto.contains("ya_hecha"));
      continue;
    }
    EXPECT_EQ(foto["estampada"], true);
    EXPECT_EQ(foto["ya_hecha"], true);
    EXPECT_EQ(foto["lat"], "+1" + foto["nombre"].get<std::string>().substr(1, 1));
    EXPECT_TRUE(antes.contains(fs::path(foto["salida"].get<std::string>()).filename()));
  }

  const Salida en_pies = correr({"--omitir-hechas", "--unidades", "ft", "--informe", ruta_informe,
                                 origen.ruta(), destino.ruta()});
  EXPECT_EQ(en_pies.estado, 1);
  const auto despues = copias();
  ASSERT_EQ(despues.size(), 3u);
  for (const auto& [nombre, copia] : despues) {
    EXPECT_GT(copia.first, antes.at(nombre).first) << nombre;
    EXPECT_NE(copia.second, antes.at(nombre).second) << nombre;
  }
  EXPECT_EQ(nlohmann::json::parse(leer(ruta_informe))["ya_hechas"], 0);
}

// Stderr on a pseudo-terminal: the progress line is drawn and redrawn there.
TEST(Progreso, EnUnTerminalSeRedibujaUnaLinea) {
  CarpetaTemporal origen, destino;
  for (int i = 0; i < 3; ++i) escribir_foto(origen / ("f" + std::to_string(i) + ".jpg"));
  escribir(origen / "roto.jpg", "no es una foto");

  const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(maestro, 0);
  ASSERT_EQ(grantpt(maestro), 0);
  ASSERT_EQ(unlockpt(maestro), 0);
  const std::string esclavo = ptsname(maestro);
  std::string programa = OVERLAY_CLI, a1 = origen.ruta(), a2 = destino.ruta();
  char* argv[] = {programa.data(), a1.data(), a2.data(), nullptr};
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int fd = open(esclavo.c_str(), O_RDWR);
    const int nulo = open("/dev/null", O_WRONLY);
    if (fd < 0 || nulo < 0 || dup2(fd, 2) < 0 || dup2(nulo, 1) < 0) _exit(120);
    close(fd);
    close(maestro);
    execv(argv[0], argv);
    _exit(121);
  }
  // Read until the child's end of the terminal closes (EIO).
  std::string pantalla;
  char bloque[4096];
  for (ssize_t n; (n = read(maestro, bloque, sizeof bloque)) > 0;) pantalla.append(bloque, n);
  close(maestro);
  EXPECT_EQ(esperar(pid), 1);
  EXPECT_TRUE(contiene(pantalla, "\r[")) << pantalla;
  EXPECT_TRUE(contiene(pantalla, "] 4/4  fallos: 1")) << pantalla;
  EXPECT_TRUE(contiene(pantalla, "roto.jpg: ")) << pantalla;
  // The failure got a line of its own: the bar was wiped before it.
  EXPECT_FALSE(contiene(pantalla, "-]roto.jpg")) << pantalla;
}

// A run interrupted in the middle: its photos are held in hand at a known
// point until the signals come, whatever the machine's speed.
class Interrupcion : public ::testing::Test {
 protected:
  static constexpr int kFotos = 12;
  void escribir_fotos() {
    const std::string foto = foto_con_xmp(640, 480, "+1", "+2");
    for (int i = 0; i < kFotos; ++i) escribir(origen_ / ("f" + std::to_string(i) + ".jpg"), foto);
  }
  // The run on 2 workers, with a report, in a fork of this test: every
  // photo from the `desde`-th on is held in hand until the run is stopped
  // or, when `siempre`, for good. Returns once `retenidas` are held.
  pid_t lanzar_lote(std::size_t desde, bool siempre, std::size_t retenidas) {
    int aviso[2];
    if (pipe(aviso) != 0) throw std::runtime_error("pipe");
    const pid_t pid = lanzar_aqui(
        {"-j", "2", "--informe", capturas_ / "informe.json", origen_.ruta(), destino_.ruta()},
        capturas_ / "out", capturas_ / "err",
        [desde, siempre, avisar = aviso[1]](std::size_t i, const std::atomic<bool>& parar) {
          if (i < desde) return;
          const char byte = 1;
          if (write(avisar, &byte, 1) != 1) _exit(122);
          const std::atomic<bool> nunca{false};
          lote::prueba::esperar_bandera(siempre ? nunca : parar);
        });
    close(aviso[1]);
    std::size_t leidos = 0;
    char bytes[8];
    while (leidos < retenidas) {
      const ssize_t n = read(aviso[0], bytes, std::min(sizeof bytes, retenidas - leidos));
      if (n <= 0) break;  // the child is gone
      leidos += static_cast<std::size_t>(n);
    }
    close(aviso[0]);
    EXPECT_EQ(leidos, retenidas) << "the run ended before holding its photos";
    return pid;
  }
  // Waits (without a deadline: ctest's timeout is the bound) until `hecho`.
  template <typename F>
  static void esperar_a(F hecho) {
    while (!hecho()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::size_t salidas() const {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(destino_ / "overlay", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      n += it->path().filename().native().ends_with("_overlay.jpg");
    return n;
  }
  CarpetaTemporal origen_, destino_, capturas_;
};

// The signal comes with 3 photos done and one in hand on each worker: those
// two are finished, no other is begun.
TEST_F(Interrupcion, LaPrimeraSenalTerminaLoEmpezadoYResume) {
  escribir_fotos();
  const struct { int senal; int estado; } casos[] = {{SIGINT, 130}, {SIGTERM, 143}};
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.senal);
    fs::remove_all(destino_ / "overlay");
    const pid_t pid = lanzar_lote(3, false, 2);
    ASSERT_EQ(kill(pid, caso.senal), 0);
    EXPECT_EQ(esperar(pid), caso.estado);
    const std::size_t hechas = salidas();
    EXPECT_EQ(hechas, 5u);
    EXPECT_TRUE(temporales_en(destino_ / "overlay").empty());
    EXPECT_EQ(leer(capturas_ / "out"), "Se han procesado " + std::to_string(hechas) + " de " +
                                           std::to_string(kFotos) + " imágenes.\n");
    EXPECT_TRUE(contiene(leer(capturas_ / "err"), "Interrumpido"));
    // The report still names every listed photo, those never started too.
    const nlohmann::json informe = nlohmann::json::parse(leer(capturas_ / "informe.json"));
    EXPECT_EQ(informe["interrumpido"], true);
    EXPECT_EQ(informe["estampadas"], hechas);
    ASSERT_EQ(informe["fotos"].size(), static_cast<std::size_t>(kFotos));
    std::size_t sin_empezar = 0;
    for (const auto& foto : informe["fotos"]) sin_empezar += foto["lat"].is_null();
    EXPECT_EQ(sin_empezar, kFotos - hechas);
  }
}

// The second signal comes while the run can't end (every photo after the
// first is held for good) and the report's temporary file is being kept:
// the program ends at once and removes it. Large photos: the first is
// usually still being written too, its temporary file half done.
TEST_F(Interrupcion, LaSegundaSenalSaleYaSinDejarTemporales) {
  for (int i = 0; i < 4; ++i)
    escribir_foto_grande(origen_ / ("grande" + std::to_string(i) + ".jpg"), 8000, 6000);
  const pid_t pid = lanzar_lote(1, true, 1);
  ASSERT_FALSE(temporales_en(capturas_.ruta()).empty());  // the report's
  ASSERT_EQ(kill(pid, SIGINT), 0);
  // The second must arrive after the first was taken: two pending SIGINTs
  // are one.
  esperar_a([&] { return contiene(leer(capturas_ / "err"), "Interrumpido"); });
  ASSERT_EQ(kill(pid, SIGINT), 0);
  EXPECT_EQ(esperar(pid), 130);
  EXPECT_LE(salidas(), 1u);
  EXPECT_TRUE(temporales_en(destino_ / "overlay").empty());
  EXPECT_TRUE(temporales_en(capturas_.ruta()).empty());
  EXPECT_FALSE(fs::exists(capturas_ / "informe.json"));
  EXPECT_EQ(leer(capturas_ / "out"), "");  // no summary: it ended at once
}

// A drone photo's EXIF as cameras write it, in either byte order: GPS,
// make, model, capture date, pixel sizes that are not the copy's, and a
// thumbnail the copy must not show.
std::string foto_con_exif(bool motorola) {
  using stamping::prueba::Exif;
  Exif e = stamping::prueba::exif_completo(motorola);
  e.en_ifd0(Exif::texto(0x010F, "DJI"))
      .en_ifd0(Exif::texto(0x0110, "FC300S"))
      .en_ifd0({0x0112, 3, 1, e.u16(1)})
      .en_exif(Exif::texto(0x9003, "2024:06:13 15:12:08"))
      .en_exif({0xA002, 4, 1, e.u32(4000)})
      .en_exif({0xA003, 3, 1, e.u16(3000)})
      .miniatura(stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(16, 12)));
  stamping::prueba::OpcionesJpeg o;
  o.app1 = std::string("Exif\0\0", 6) + e.tiff();
  return stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(203, 97), o);
}

// With --conservar-metadatos the copy keeps the original's position, date,
// make and model, upright and with its own size and no thumbnail, as two
// readers we did not write read it: exiftool and GDAL. Without it, the copy
// carries none. A photo whose EXIF is broken still gets a valid copy, and
// the report says what was left out.
TEST(LectoresExternos, ConservarMetadatos) {
  ASSERT_TRUE(leer_orden("exiftool -ver").bien) << "falta exiftool (libimage-exiftool-perl)";
  ASSERT_TRUE(leer_orden("gdalinfo --version").bien) << "falta gdalinfo (gdal-bin)";
  CarpetaTemporal origen, con, sin;
  escribir(origen / "intel.jpg", foto_con_exif(false));
  escribir(origen / "motorola.jpg", foto_con_exif(true));
  // An EXIF whose first IFD lies past its end.
  stamping::prueba::OpcionesJpeg roto;
  roto.app1 = std::string("Exif\0\0II*\0\xFF\xFF\xFF\0", 14) + std::string(40, '\x01');
  escribir(origen / "roto.jpg",
           stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 48), roto));
  const std::string informe = con / "informe.json";
  ASSERT_EQ(correr({"--conservar-metadatos", "--informe", informe, origen.ruta(), con.ruta()}).estado, 0);
  ASSERT_EQ(correr({origen.ruta(), sin.ruta()}).estado, 0);

  for (const char* nombre : {"intel", "motorola"}) {
    SCOPED_TRACE(nombre);
    const std::string copia = con / ("overlay/" + std::string(nombre) + "_overlay.jpg");
    const Lectura e = leer_orden(
        "exiftool -j -n -GPSLatitude -GPSLongitude -DateTimeOriginal -Make -Model -Orientation "
        "-ExifImageWidth -ExifImageHeight -ThumbnailLength '" + copia + "'");
    ASSERT_TRUE(e.bien);
    const auto leida = nlohmann::json::parse(e.texto)[0];
    EXPECT_NEAR(leida["GPSLatitude"].get<double>(), 46.842775, 1e-6);
    EXPECT_NEAR(leida["GPSLongitude"].get<double>(), -91.984430, 1e-6);
    EXPECT_EQ(leida["DateTimeOriginal"], "2024:06:13 15:12:08");
    EXPECT_EQ(leida["Make"], "DJI");
    EXPECT_EQ(leida["Model"], "FC300S");
    EXPECT_EQ(leida["Orientation"], 1);
    EXPECT_EQ(leida["ExifImageWidth"], 203);
    EXPECT_EQ(leida["ExifImageHeight"], 97);
    EXPECT_FALSE(leida.contains("ThumbnailLength"));
    EXPECT_TRUE(leer_orden("djpeg '" + copia + "' > /dev/null").bien);

    const Lectura g = leer_orden("gdalinfo -json '" + copia + "'");
    ASSERT_TRUE(g.bien);
    const auto exif = nlohmann::json::parse(g.texto)["metadata"][""];
    EXPECT_EQ(exif["EXIF_GPSLatitudeRef"], "N");
    EXPECT_EQ(exif["EXIF_GPSLatitude"], "(46) (50) (33.99)");
    EXPECT_EQ(exif["EXIF_GPSLongitudeRef"], "W");

    const Lectura sin_nada = leer_orden("exiftool -j -EXIF:all '" +
                                        sin / ("overlay/" + std::string(nombre) + "_overlay.jpg") + "'");
    ASSERT_TRUE(sin_nada.bien);
    EXPECT_FALSE(contiene(sin_nada.texto, "GPS")) << sin_nada.texto;
  }

  EXPECT_TRUE(leer_orden("djpeg '" + con / "overlay/roto_overlay.jpg" + "' > /dev/null").bien);
  const auto json = nlohmann::json::parse(leer(informe));
  EXPECT_EQ(json["conservar_metadatos"], true);
  for (const auto& foto : json["fotos"]) {
    if (foto["nombre"] == "roto.jpg") {
      EXPECT_EQ(foto["metadatos_omitidos"], nlohmann::json::array({"EXIF ilegible"})) << foto;
    } else {
      EXPECT_EQ(foto["metadatos_omitidos"], nlohmann::json::array()) << foto;
    }
  }
}

// With --calidad-original a progressive 4:2:2 photo's copy keeps its
// source's form as exiftool reads it (progressive, 4:2:2, its profile, its
// EXIF when asked) and djpeg decodes it; photos that can't keep
// their data get the ordinary copy, and the report says which and why.
TEST(LectoresExternos, CalidadOriginal) {
  ASSERT_TRUE(leer_orden("exiftool -ver").bien) << "falta exiftool (libimage-exiftool-perl)";
  CarpetaTemporal origen, destino;
  const stamping::prueba::Imagen im = stamping::prueba::imagen_de_prueba(403, 301);
  stamping::prueba::OpcionesJpeg o;
  o.progresivo = true;
  o.luma_h = 2;
  o.luma_v = 1;
  o.app1 = std::string("Exif\0\0", 6) + stamping::prueba::exif_completo(false).tiff();
  o.app2 = stamping::prueba::partes_icc(stamping::prueba::perfil_icc_de_prueba("Perfil", 3000), 2);
  const std::string fuente = stamping::prueba::codificar_jpeg(im, o);
  escribir(origen / "a.jpg", fuente);
  stamping::prueba::OpcionesJpeg aritmetica;
  aritmetica.aritmetico = true;
  escribir(origen / "b.jpg", stamping::prueba::codificar_jpeg(im, aritmetica));
  stamping::prueba::OpcionesJpeg girada;
  girada.app1 = stamping::prueba::Exif().orientacion(6).app1();
  escribir(origen / "c.jpg", stamping::prueba::codificar_jpeg(im, girada));
  const std::string informe = destino / "informe.json";
  ASSERT_EQ(correr({"--calidad-original", "--conservar-metadatos", "--informe", informe,
                    origen.ruta(), destino.ruta()})
                .estado,
            0);

  const std::string copia = destino / "overlay/a_overlay.jpg";
  const Lectura e = leer_orden(
      "exiftool -j -n -EncodingProcess -YCbCrSubSampling -ProfileDescription -GPSLatitude "
      "-ImageWidth -ImageHeight '" + copia + "'");
  ASSERT_TRUE(e.bien);
  const auto leida = nlohmann::json::parse(e.texto)[0];
  EXPECT_EQ(leida["EncodingProcess"], 2) << leida;  // progressive DCT, Huffman coding
  EXPECT_EQ(leida["YCbCrSubSampling"], "2 1") << leida;
  EXPECT_EQ(leida["ProfileDescription"], "Perfil") << leida;
  EXPECT_NEAR(leida["GPSLatitude"].get<double>(), 46.842775, 1e-6);
  EXPECT_EQ(leida["ImageWidth"], 403);
  EXPECT_EQ(leida["ImageHeight"], 301);
  EXPECT_LT(static_cast<double>(leer(copia).size()), 1.10 * static_cast<double>(fuente.size()));
  for (const char* nombre : {"a", "b", "c"}) {
    EXPECT_TRUE(leer_orden("djpeg '" + destino / ("overlay/" + std::string(nombre) +
                                                  "_overlay.jpg") + "' > /dev/null")
                    .bien)
        << nombre;
  }

  const auto json = nlohmann::json::parse(leer(informe));
  EXPECT_EQ(json["calidad_original"], true);
  const std::map<std::string, std::string> motivos = {
      {"a.jpg", ""}, {"b.jpg", "codificación aritmética"}, {"c.jpg", "la foto se gira para verse derecha"}};
  for (const auto& foto : json["fotos"]) {
    const std::string& motivo = motivos.at(foto["nombre"].get<std::string>());
    EXPECT_EQ(foto["calidad_original"], motivo.empty()) << foto;
    EXPECT_EQ(foto.value("calidad_original_motivo", ""), motivo) << foto;
  }
}

// What another program reads of a copy of a photo stored on its side with
// an ICC profile in three parts: exiftool finds the seen size, the same
// profile and, with its source's EXIF carried, an orientation of 1; and
// libjpeg's djpeg decodes it.
TEST(LectoresExternos, LaFotoDerechaYSuPerfil) {
  ASSERT_TRUE(leer_orden("exiftool -ver").bien) << "falta exiftool (libimage-exiftool-perl)";
  CarpetaTemporal origen, sin, con;
  stamping::prueba::OpcionesJpeg opciones;
  opciones.app1 = stamping::prueba::Exif().orientacion(8).app1();
  opciones.app2 = stamping::prueba::partes_icc(
      stamping::prueba::perfil_icc_de_prueba("Perfil de prueba", 3000), 3);
  escribir(origen / "f.jpg", stamping::prueba::codificar_jpeg(
                                 stamping::prueba::imagen_de_prueba(300, 200), opciones));
  ASSERT_EQ(correr({origen.ruta(), sin.ruta()}).estado, 0);
  ASSERT_EQ(correr({"--conservar-metadatos", origen.ruta(), con.ruta()}).estado, 0);
  for (const std::string& destino : {sin.ruta(), con.ruta()}) {
    const bool conservados = destino == con.ruta();
    SCOPED_TRACE(conservados ? "con sus metadatos" : "sin ellos");
    const std::string copia = lote::unir_ruta(destino, "overlay/f_overlay.jpg");
    const Lectura e = leer_orden("exiftool -j -n -ProfileDescription -ProfileClass -ImageWidth "
                                 "-ImageHeight -Orientation '" + copia + "'");
    ASSERT_TRUE(e.bien);
    const auto leida = nlohmann::json::parse(e.texto)[0];
    EXPECT_EQ(leida["ProfileDescription"], "Perfil de prueba");
    EXPECT_EQ(leida["ProfileClass"], "mntr");
    EXPECT_EQ(leida["ImageWidth"], 200);
    EXPECT_EQ(leida["ImageHeight"], 300);
    if (conservados) {
      EXPECT_EQ(leida["Orientation"], 1);
    } else {
      EXPECT_FALSE(leida.contains("Orientation"));
    }
    EXPECT_TRUE(leer_orden("djpeg '" + copia + "' > /dev/null").bien);
  }
}

// A grey and a CMYK photo, each with the profile of its own space: their
// RGB copies go without (exiftool finds no profile space on them), and the
// report says why; kept as it is, the grey photo stays grey and keeps its
// GRAY profile, which then fits.
TEST(LectoresExternos, PerfilDeOtroEspacioDeColor) {
  ASSERT_TRUE(leer_orden("exiftool -ver").bien) << "falta exiftool (libimage-exiftool-perl)";
  CarpetaTemporal origen, normal, conservada;
  const auto con_perfil = [](int canales, const char (&espacio)[5]) {
    stamping::prueba::OpcionesJpeg o;
    o.app2 = stamping::prueba::partes_icc(
        stamping::prueba::perfil_icc_de_prueba("Perfil", 2000, espacio), 1);
    return stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(300, 200, canales), o);
  };
  escribir(origen / "gris.jpg", con_perfil(1, "GRAY"));
  escribir(origen / "cmyk.jpg", con_perfil(4, "CMYK"));
  const struct {
    const std::string destino;
    std::vector<std::string> opciones;
    std::map<std::string, std::pair<std::string, std::string>> esperado;  // space, report
  } casos[] = {
      {normal.ruta(), {}, {{"gris", {"", "perfil de color para GRAY, y la copia es RGB"}},
                           {"cmyk", {"", "perfil de color para CMYK, y la copia es RGB"}}}},
      {conservada.ruta(), {"--calidad-original"},
       {{"gris", {"GRAY", ""}}, {"cmyk", {"", "perfil de color para CMYK, y la copia es RGB"}}}},
  };
  for (const auto& c : casos) {
    const std::string informe = lote::unir_ruta(c.destino, "informe.json");
    std::vector<std::string> argumentos = c.opciones;
    for (const std::string& a : {std::string("--informe"), informe, origen.ruta(), c.destino}) {
      argumentos.push_back(a);
    }
    ASSERT_EQ(correr(argumentos).estado, 0);
    const auto json = nlohmann::json::parse(leer(informe));
    for (const auto& foto : json["fotos"]) {
      const std::string nombre = foto["nombre"].get<std::string>();
      const std::string base = nombre.substr(0, nombre.size() - 4);
      SCOPED_TRACE(base + (c.opciones.empty() ? "" : " conservada"));
      const auto& [espacio, motivo] = c.esperado.at(base);
      EXPECT_EQ(foto.value("perfil_omitido", ""), motivo) << foto;
      const std::string copia = lote::unir_ruta(c.destino, "overlay/" + base + "_overlay.jpg");
      const Lectura e = leer_orden("exiftool -j -ColorSpaceData '" + copia + "'");
      ASSERT_TRUE(e.bien);
      EXPECT_EQ(nlohmann::json::parse(e.texto)[0].value("ColorSpaceData", ""), espacio);
    }
  }
}

// One feature of a map as GDAL's ogrinfo lists it.
struct Rasgo {
  std::string nombre, descripcion;
  double x = 0, y = 0;
};

// The features `ogrinfo -al` lists in the map at `ruta`, every layer (one
// per KML folder) in turn; nullopt when it can't read it.
std::optional<std::vector<Rasgo>> rasgos_de_ogrinfo(const std::string& ruta) {
  const Lectura l = leer_orden("ogrinfo -ro -al '" + ruta + "'");
  if (!l.bien) return std::nullopt;
  std::vector<Rasgo> rasgos;
  std::size_t p = 0;
  for (std::size_t q; (q = l.texto.find('\n', p)) != std::string::npos; p = q + 1) {
    const std::string linea = l.texto.substr(p, q - p);
    const auto valor = [&](const std::string& campo) -> std::optional<std::string> {
      // The KML driver says "Description", LIBKML "description".
      std::string minusculas = linea;
      std::transform(minusculas.begin(), minusculas.end(), minusculas.begin(),
                     [](unsigned char c) { return std::tolower(c); });
      const std::string prefijo = "  " + campo + " (string) = ";
      if (!minusculas.starts_with(prefijo)) return std::nullopt;
      return linea.substr(prefijo.size());
    };
    if (linea.starts_with("OGRFeature(")) {
      rasgos.emplace_back();
    } else if (rasgos.empty()) {
      continue;
    } else if (const auto nombre = valor("name")) {
      rasgos.back().nombre = *nombre;
    } else if (const auto descripcion = valor("description")) {
      rasgos.back().descripcion = *descripcion;
    } else if (linea.starts_with("  POINT (")) {
      std::sscanf(linea.c_str(), "  POINT (%lf %lf)", &rasgos.back().x, &rasgos.back().y);
    }
  }
  return rasgos;
}

// --mapa through the real program, read by GDAL: a pin for each photo done
// with a position (sub-folders, odd names), at its coordinates, linking to
// its copy; none for a photo without a position or failed; the summary and
// the report count them. A resumed run maps the same; a run that does
// nothing writes no map.
TEST(LectoresExternos, MapaLeidoPorOgrinfo) {
  ASSERT_TRUE(leer_orden("ogrinfo --version").bien) << "falta ogrinfo (gdal-bin)";
  CarpetaTemporal dcim, destino, informes;
  const struct {
    std::string nombre, lat, lon;
  } fotos[] = {
      {"suelta 1.jpg", "+46.8427776", "-91.9942994"},
      {"vuelo #1/DJI 100%.jpg", "+23.0639912", "+113.3348573"},
      {"vuelo #1/Вышка?.jpg", "-40.5", "-79.7649628"},
  };
  for (const auto& f : fotos) {
    fs::create_directories(fs::path(dcim / f.nombre).parent_path());
    escribir(dcim / f.nombre, foto_con_xmp(64, 40, f.lat, f.lon));
  }
  escribir_foto(dcim / "vuelo #1/sin.jpg");  // no position
  escribir(dcim / "roto.jpg", foto_con_xmp(64, 40, "+1", "+2").substr(0, 600));
  for (const auto& e : fs::recursive_directory_iterator(dcim.ruta())) {
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  const std::string informe = informes / "informe.json";
  const std::string mapa = destino / "overlay/mapa.kml";

  const Salida s = correr({"-r", "--mapa", "--omitir-hechas", "--informe", informe, dcim.ruta(),
                           destino.ruta()});
  EXPECT_EQ(s.estado, 1) << s.err;  // roto.jpg
  EXPECT_TRUE(contiene(s.out, "No se pudieron procesar: roto.jpg 1 foto sin posición no está en "
                              "el mapa\n")) << s.out;
  const nlohmann::json json = nlohmann::json::parse(leer(informe));
  EXPECT_EQ(json["mapa"], mapa);
  EXPECT_EQ(json["sin_posicion_en_mapa"], 1);

  const std::optional<std::vector<Rasgo>> rasgos = rasgos_de_ogrinfo(mapa);
  ASSERT_TRUE(rasgos) << leer(mapa);
  ASSERT_EQ(rasgos->size(), std::size(fotos)) << leer(mapa);
  for (const auto& f : fotos) {
    SCOPED_TRACE(f.nombre);
    const auto r = std::find_if(rasgos->begin(), rasgos->end(),
                                [&](const Rasgo& r) { return r.nombre == f.nombre; });
    ASSERT_NE(r, rasgos->end());
    EXPECT_NEAR(r->y, std::stod(f.lat), 1e-9);
    EXPECT_NEAR(r->x, std::stod(f.lon), 1e-9);
    // The link, relative to the map, leads to the photo's copy.
    const std::string enlace = enlace_de_imagen(r->descripcion);
    EXPECT_EQ(fs::path(enlace).filename().string(),
              fs::path(f.nombre).stem().string() + "_overlay.jpg");
    EXPECT_TRUE(fs::is_regular_file(destino / ("overlay/" + enlace))) << r->descripcion;
    EXPECT_TRUE(contiene(r->descripcion, "LAT: " + f.lat + " | LON: " + f.lon)) << r->descripcion;
  }

  // Resumed: every photo already done, the same map.
  const std::string primero = leer(mapa);
  const Salida otra = correr({"-r", "--mapa", "--omitir-hechas", "--informe", informe,
                              dcim.ruta(), destino.ruta()});
  EXPECT_EQ(otra.out, s.out);
  EXPECT_EQ(nlohmann::json::parse(leer(informe))["ya_hechas"], 4);  // sin.jpg too
  EXPECT_EQ(leer(mapa), primero);

  // Without --mapa, or with no photo done: no map.
  CarpetaTemporal solo_roto;
  escribir(solo_roto / "roto.jpg", "no es una foto");
  const struct {
    std::vector<std::string> argumentos;
  } sin_mapa[] = {{{"-r", dcim.ruta()}}, {{"--mapa", solo_roto.ruta()}}};
  for (const auto& caso : sin_mapa) {
    CarpetaTemporal otro_destino;
    std::vector<std::string> argumentos = caso.argumentos;
    argumentos.insert(argumentos.begin(), {"--informe", informe});
    argumentos.push_back(otro_destino.ruta());
    const Salida sin = correr(argumentos);
    EXPECT_FALSE(fs::exists(otro_destino / "overlay/mapa.kml"));
    EXPECT_FALSE(contiene(sin.out, "sin posición"));
    const nlohmann::json j = nlohmann::json::parse(leer(informe));
    EXPECT_EQ(j["mapa"], nullptr);
    EXPECT_EQ(j["sin_posicion_en_mapa"], 0);
  }
}

// What a reader we did not write prints, and what it says on stderr, where
// poppler's tools warn about what they find amiss.
struct Lector {
  Lectura salida;
  std::string avisos;
};
Lector leer_con_avisos(const std::string& orden, const CarpetaTemporal& trabajo) {
  const std::string avisos = trabajo / "avisos";
  Lector l{leer_orden("{ " + orden + " 2>'" + avisos + "'; }"), ""};
  l.avisos = leer(avisos);
  return l;
}

// The centres of the red dots of an 8-bit RGB PPM (P6): the overview's
// points, as pdftoppm renders them.
std::vector<std::pair<double, double>> puntos_rojos(const std::string& ppm) {
  int ancho = 0, alto = 0, maximo = 0, leidos = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &ancho, &alto, &maximo, &leidos) != 3) return {};
  const auto* px = reinterpret_cast<const unsigned char*>(ppm.data()) + leidos + 1;
  struct Grupo {
    double x = 0, y = 0, n = 0;
  };
  std::vector<Grupo> grupos;
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      const unsigned char* p = px + (static_cast<std::size_t>(y) * ancho + x) * 3;
      if (p[0] < 150 || p[1] > 100 || p[2] > 100) continue;
      auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& g) {
        return std::abs(g.x / g.n - x) < 6 && std::abs(g.y / g.n - y) < 6;
      });
      if (g == grupos.end()) g = grupos.insert(grupos.end(), Grupo{});
      g->x += x, g->y += y, g->n += 1;
    }
  }
  std::vector<std::pair<double, double>> centros;
  for (const Grupo& g : grupos) centros.emplace_back(g.x / g.n, g.y / g.n);
  return centros;
}

// --pdf through the real program, read back by poppler and qpdf: the paper,
// title and author asked for, one JPEG per photo within its place's size,
// every value of every photo and the failed one's reason as text (odd names
// and accents included), the overview's points where the photos were taken
// with their numbers in capture order; a resumed run's report is the same;
// one that can't be written fails the run, the copies kept.
TEST(LectoresExternos, InformePdf) {
  for (const char* herramienta : {"pdfinfo -v", "pdftotext -v", "pdfimages -v", "pdftoppm -v"}) {
    ASSERT_TRUE(leer_orden(std::string("{ ") + herramienta + " 2>&1; }").bien)
        << "falta " << herramienta << " (poppler-utils)";
  }
  ASSERT_TRUE(leer_orden("qpdf --version").bien) << "falta qpdf";
  CarpetaTemporal dcim, destino, trabajo;
  // North-west, east and south of one another, taken in that order.
  const struct {
    std::string nombre, lat, lon, hora;
  } fotos[] = {
      {"Ñandú #1.jpg", "+46.8430000", "-91.9940000", "10:00:00"},
      {"vuelo/b.jpg", "+46.8430000", "-91.9900000", "10:01:00"},
      {"c.jpg", "+46.8400000", "-91.9920000", "10:02:00"},
  };
  for (const auto& f : fotos) {
    fs::create_directories(fs::path(dcim / f.nombre).parent_path());
    escribir(dcim / f.nombre, foto_con_xmp(1200, 900, f.lat, f.lon,
                                           "xmp:CreateDate=\"2024-06-13T" + f.hora + "Z\""));
  }
  escribir_foto(dcim / "sin.jpg");  // no value at all
  escribir(dcim / "roto.jpg", "no es una foto");
  const std::string titulo = "Inspección año 2024 — línea Ñ";
  const std::string pdf = destino / "overlay/informe.pdf";
  const std::string json = trabajo / "informe.json";
  const std::string logo = trabajo / "logo empresa.png";
  escribir(logo, stamping::prueba::png_liso(8, 4, {250, 120, 0, 180}));
  const std::vector<std::string> argumentos = {
      "-r", "--pdf", "--pdf-titulo", titulo, "--pdf-autor", "Peltaron Topografía",
      "--pdf-papel", "carta", "--pdf-fotos-por-pagina", "4", "--informe", json,
      "--banda", "arriba", "--logo", logo,
      "--omitir-hechas", dcim.ruta(), destino.ruta()};
  const Salida s = correr(argumentos);
  EXPECT_EQ(s.estado, 1) << s.err;  // roto.jpg

  const Lector info = leer_con_avisos("pdfinfo '" + pdf + "'", trabajo);
  ASSERT_TRUE(info.salida.bien) << info.avisos;
  EXPECT_EQ(info.avisos, "");
  EXPECT_TRUE(contiene(info.salida.texto, "Title:           " + titulo + "\n")) << info.salida.texto;
  EXPECT_TRUE(contiene(info.salida.texto, "Author:          Peltaron Topografía\n"));
  // The cover, one page of four photos, the index.
  EXPECT_TRUE(contiene(info.salida.texto, "Pages:           3\n")) << info.salida.texto;
  EXPECT_TRUE(contiene(info.salida.texto, "Page size:       612 x 792 pts (letter)"));

  const Lector texto = leer_con_avisos("pdftotext '" + pdf + "' -", trabajo);
  ASSERT_TRUE(texto.salida.bien);
  EXPECT_EQ(texto.avisos, "");
  const nlohmann::json valores = nlohmann::json::parse(leer(json));
  // Both reports name the band's choices.
  EXPECT_EQ(valores["banda"],
            nlohmann::json::parse(R"({"posicion": "arriba", "tamano": "normal", "logo": ")" + logo +
                                  R"(", "logo_huella": ")" +
                                  stamping::Logotipo::de_bytes(leer(logo))->huella() + "\"}"));
  std::vector<std::string> esperados = {titulo, "Peltaron Topografía", "2024-06-13 10:00:00 UTC",
                                        "2024-06-13 10:02:00 UTC", "46.8430000°", "-91.9900000°",
                                        "Banda: arriba, tamaño normal, logotipo logo empresa.png"};
  for (const auto& foto : valores["fotos"]) {
    esperados.push_back(foto["nombre"]);
    if (!foto["estampada"]) {
      esperados.push_back(foto["nombre"].get<std::string>() + ": " + foto["motivo"].get<std::string>());
      continue;
    }
    esperados.push_back(foto["lat"]);
    esperados.push_back(foto["lon"]);
    for (const char* altitud : {"alt_msl", "rel_alt"}) {
      const std::string a = foto[altitud];
      esperados.push_back(a == "N/A" ? a : a + "m");
    }
  }
  for (const std::string& e : esperados) {
    EXPECT_TRUE(contiene(texto.salida.texto, e)) << e << " not in:\n" << texto.salida.texto;
  }

  const Lector imagenes = leer_con_avisos("pdfimages -list '" + pdf + "'", trabajo);
  ASSERT_TRUE(imagenes.salida.bien);
  EXPECT_EQ(imagenes.avisos, "");
  std::istringstream lineas(imagenes.salida.texto);
  std::string linea;
  int jpeg = 0;
  for (int i = 0; std::getline(lineas, linea); ++i) {
    if (i < 2) continue;  // the heading and its rule
    std::istringstream campos(linea);
    std::string pagina, numero, tipo, color, componentes, bits, codificacion;
    int ancho = 0, alto = 0;
    campos >> pagina >> numero >> tipo >> ancho >> alto >> color >> componentes >> bits >> codificacion;
    EXPECT_EQ(tipo, "image") << linea;
    EXPECT_EQ(codificacion, "jpeg") << linea;
    EXPECT_LE(std::max(ancho, alto), 800) << linea;
    EXPECT_GT(std::max(ancho, alto), 0) << linea;
    jpeg += codificacion == "jpeg";
  }
  EXPECT_EQ(jpeg, 4) << imagenes.salida.texto;

  const Lector qpdf = leer_con_avisos("qpdf --check '" + pdf + "'", trabajo);
  EXPECT_TRUE(qpdf.salida.bien) << qpdf.salida.texto << qpdf.avisos;
  EXPECT_TRUE(contiene(qpdf.salida.texto, "No syntax or stream encoding errors found"));

  // The overview at 72 dpi, so pixels are points: a red dot where each photo
  // was taken, and its number just right of it.
  const Lector imagen =
      leer_con_avisos("pdftoppm -f 1 -l 1 -r 72 '" + pdf + "' '" + trabajo / "portada" + "'", trabajo);
  ASSERT_TRUE(imagen.salida.bien);
  EXPECT_EQ(imagen.avisos, "");
  std::vector<std::pair<double, double>> puntos = puntos_rojos(leer(trabajo / "portada-1.ppm"));
  ASSERT_EQ(puntos.size(), 3u);
  std::sort(puntos.begin(), puntos.end());  // west to east: the first, the third, the second
  const auto [a, c, b] = std::tuple(puntos[0], puntos[1], puntos[2]);
  EXPECT_NEAR(a.second, b.second, 1.5);  // the same latitude
  EXPECT_GT(c.second, a.second + 20);    // south is down
  // East-west and north-south at the same scale: 0.004° of longitude at
  // this latitude is 305 m, 0.003° of latitude 334 m.
  EXPECT_NEAR((b.first - a.first) / (c.second - a.second), 305.0 / 334.0, 0.05);
  const Lector cajas = leer_con_avisos("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -", trabajo);
  ASSERT_TRUE(cajas.salida.bien);
  EXPECT_EQ(cajas.avisos, "");
  const auto numero_junto_a = [&](const std::pair<double, double>& punto, const std::string& n) {
    double x0, y0, x1, y1;
    char palabra[64];
    for (std::size_t p = cajas.salida.texto.find("<word "); p != std::string::npos;
         p = cajas.salida.texto.find("<word ", p + 1)) {
      if (std::sscanf(cajas.salida.texto.c_str() + p,
                      "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &x0, &y0,
                      &x1, &y1, palabra) == 5 &&
          palabra == n && x0 > punto.first && x0 < punto.first + 10 &&
          std::abs((y0 + y1) / 2 - punto.second) < 6)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(numero_junto_a(a, "1")) << cajas.salida.texto;
  EXPECT_TRUE(numero_junto_a(b, "2"));
  EXPECT_TRUE(numero_junto_a(c, "3"));

  // Resumed: every photo skipped as made, the same report.
  const Salida otra = correr(argumentos);
  EXPECT_EQ(otra.estado, 1) << otra.err;
  EXPECT_EQ(nlohmann::json::parse(leer(json))["ya_hechas"], 4);
  EXPECT_EQ(leer_orden("pdftotext '" + pdf + "' -").texto, texto.salida.texto);

  // One that can't be written: said, the run fails, the copies stay.
  fs::remove(pdf);
  fs::create_directories(pdf + "/dentro");
  const Salida sin = correr(argumentos);
  EXPECT_EQ(sin.estado, 1);
  EXPECT_TRUE(contiene(sin.err, "No se pudo guardar el informe: ")) << sin.err;
  EXPECT_TRUE(fs::exists(destino / "overlay/c_overlay.jpg"));
  EXPECT_TRUE(temporales_en(destino / "overlay").empty());
}

// The report's links through the real program, as poppler reads them: each
// photo's place is a named destination on its page, and the index's rows
// and the overview's numbered points link to it.
TEST(LectoresExternos, InformePdfEnlazaCadaFotoConSuPagina) {
  for (const char* herramienta : {"pdfinfo -v", "pdftohtml -v"}) {
    ASSERT_TRUE(leer_orden(std::string("{ ") + herramienta + " 2>&1; }").bien)
        << "falta " << herramienta << " (poppler-utils)";
  }
  CarpetaTemporal origen, destino, trabajo;
  // Five photos along a line 200 m apart, in capture order: two a page, so
  // pages 2, 2, 3, 3 and 4, and the index on page 5.
  const std::map<std::string, int> pagina_de = {
      {"1", 2}, {"2", 2}, {"3", 3}, {"4", 3}, {"5", 4}};
  for (const auto& [n, pagina] : pagina_de) {
    const double lon = -91.99 + 0.0025 * std::stoi(n);
    escribir(origen / ("f" + n + ".jpg"),
             foto_con_xmp(300, 200, "+46.8400000", std::to_string(lon),
                          "xmp:CreateDate=\"2024-06-13T10:0" + n + ":00Z\""));
  }
  const std::string pdf = destino / "overlay/informe.pdf";
  const Salida s = correr({"--pdf", origen.ruta(), destino.ruta()});
  ASSERT_EQ(s.estado, 0) << s.err;

  // "   2 [ XYZ   36  742 null      ] "foto-1"" for each destination.
  const Lector destinos = leer_con_avisos("pdfinfo -dests '" + pdf + "'", trabajo);
  ASSERT_TRUE(destinos.salida.bien) << destinos.avisos;
  EXPECT_EQ(destinos.avisos, "");
  std::map<std::string, int> destino_en;
  const std::regex linea_destino(R"re(\n\s*(\d+) \[[^\]]*\] "foto-(\d+)")re");
  for (std::sregex_iterator m(destinos.salida.texto.begin(), destinos.salida.texto.end(),
                              linea_destino), fin;
       m != fin; ++m) {
    destino_en[(*m)[2]] = std::stoi((*m)[1]);
  }
  EXPECT_EQ(destino_en, pagina_de) << destinos.salida.texto;

  // Each link's text and the page it leads to, by the page it is on.
  const Lector html = leer_con_avisos("pdftohtml -xml -i -q -stdout '" + pdf + "'", trabajo);
  ASSERT_TRUE(html.salida.bien) << html.avisos;
  EXPECT_EQ(html.avisos, "");
  std::map<int, std::map<std::string, int>> enlaces;
  const std::regex pagina_o_enlace(
      R"re(<page number="(\d+)"|<a href="[^"#]*#(\d+)">(?:<[^>]*>)*([^<]*))re");
  int pagina = 0;
  for (std::sregex_iterator m(html.salida.texto.begin(), html.salida.texto.end(), pagina_o_enlace),
       fin;
       m != fin; ++m) {
    if ((*m)[1].matched) {
      pagina = std::stoi((*m)[1]);
    } else {
      enlaces[pagina][(*m)[3]] = std::stoi((*m)[2]);
    }
  }
  for (const auto& [n, p] : pagina_de) {
    SCOPED_TRACE(n);
    EXPECT_EQ(enlaces[1][n], p) << "overview";
    // A row's path, which no other cell repeats.
    EXPECT_EQ(enlaces[5]["f" + n + ".jpg"], p) << "index";
  }
  EXPECT_EQ(enlaces.size(), 2u) << html.salida.texto;  // no link on a photo page

  const Lector qpdf = leer_con_avisos("qpdf --check '" + pdf + "'", trabajo);
  EXPECT_TRUE(qpdf.salida.bien) << qpdf.salida.texto << qpdf.avisos;
}

}  // namespace
}  // namespace cli
