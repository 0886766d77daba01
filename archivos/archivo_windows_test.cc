// What a Windows disk and folder can do to a photo in flight: photos open in
// other programs, reads that fail half-way, outputs held open without
// sharing, read-only folders, paths past the old 260-character limit, names
// Windows once reserved for devices, and pipes or devices in place of photos.
//
// These executables carry no UTF-8 manifest, so the process code page stays
// the ANSI one: any path squeezed through it would lose its "ñ" or "北" and
// show up here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "archivos/archivo.h"
#include "pruebas/archivo_prueba.h"
#include "archivos/archivo_windows.h"
#include "metadatos/metadatos_dji.h"
#include "estampado/overlay.h"
#include "pruebas/prueba_windows.h"

namespace stamping {
namespace {

using prueba::Abierto;
using prueba::CarpetaTemporal;
using prueba::motivo_de_fallo;
using prueba::nombres_en;
using prueba::SalidaTest;
using windows::ruta_larga;

TEST(RutaLargaTest, FormasDeRuta) {
  const struct {
    std::string ruta;
    std::wstring larga;
  } casos[] = {
      {"C:\\fotos\\a.jpg", L"\\\\?\\C:\\fotos\\a.jpg"},
      {"C:/fotos/./vuelo/../a.jpg", L"\\\\?\\C:\\fotos\\a.jpg"},
      {"C:\\fotos\\\\sub\\", L"\\\\?\\C:\\fotos\\sub"},
      {"C:\\..\\a.jpg", L"\\\\?\\C:\\a.jpg"},
      {"C:\\", L"\\\\?\\C:\\"},
      {"\\\\servidor\\fotos\\a.jpg", L"\\\\?\\UNC\\servidor\\fotos\\a.jpg"},
      {"\\\\?\\C:\\x\\..\\CON.jpg", L"\\\\?\\C:\\x\\..\\CON.jpg"},  // taken as it is
      {"\\\\.\\pipe\\p", L"\\\\.\\pipe\\p"},
      {"C:\\fotos\\CON.jpg", L"\\\\?\\C:\\fotos\\CON.jpg"},
      {"C:\\\xC3\xB1" "and\xC3\xBA\\\xE5\x8C\x97\\\xF0\x9F\x9A\x81.jpg",
       L"\\\\?\\C:\\\u00F1and\u00FA\\\u5317\\\U0001F681.jpg"},
  };
  for (const auto& c : casos) EXPECT_EQ(ruta_larga(c.ruta), c.larga) << c.ruta;

  // Relative paths hang from the working folder.
  EXPECT_EQ(ruta_larga("a\\b.jpg"), ruta_larga(prueba::carpeta_de_trabajo() + "\\a\\b.jpg"));
  EXPECT_THROW(ruta_larga("C:\\\xF1.jpg"), std::runtime_error);  // not UTF-8
}

// The system's error codes reach the user as the same sentences as on
// Linux. (Numbers from winerror.h, which this file can't include beside
// libjpeg's headers.)
TEST(ErrorDeWindowsTest, CadaCodigoConSuCausa) {
  const struct {
    const char* nombre;
    unsigned long codigo;
    Causa causa;
  } casos[] = {
      {"ERROR_FILE_NOT_FOUND", 2, Causa::kNoExiste},
      {"ERROR_PATH_NOT_FOUND", 3, Causa::kNoExiste},
      {"ERROR_ACCESS_DENIED", 5, Causa::kSinPermiso},
      {"ERROR_NOT_ENOUGH_MEMORY", 8, Causa::kSinMemoria},
      {"ERROR_WRITE_PROTECT", 19, Causa::kSoloLectura},
      {"ERROR_SHARING_VIOLATION", 32, Causa::kEnUso},
      {"ERROR_LOCK_VIOLATION", 33, Causa::kEnUso},
      {"ERROR_HANDLE_DISK_FULL", 39, Causa::kDiscoLleno},
      {"ERROR_DISK_FULL", 112, Causa::kDiscoLleno},
      {"ERROR_INVALID_NAME", 123, Causa::kOtra},
      {"ERROR_FILENAME_EXCED_RANGE", 206, Causa::kOtra},
  };
  for (const auto& c : casos) {
    const ErrorFoto e = windows::error_de_windows("no se pudo escribir x", c.codigo);
    EXPECT_EQ(e.causa(), c.causa) << c.nombre;
    EXPECT_TRUE(std::string(e.what()).starts_with("no se pudo escribir x: ")) << e.what();
  }
  EXPECT_EQ(std::string(windows::error_de_windows("x", 32).what()),
            std::string("x: ") + windows::kCausaCompartido);
}

TEST(EntradaEspecialTest, SoloSeLeenArchivosNormales) {
  CarpetaTemporal salida;
  CarpetaTemporal dir;
  prueba::crear_carpeta(dir / "carpeta.jpg");
  const prueba::Tubo tubo;
  const struct {
    std::string ruta;
    const char* motivo;
  } casos[] = {
      {dir / "carpeta.jpg", "es una carpeta"},
      {tubo.ruta(), "no es un archivo normal"},   // would block a reader forever
      {"\\\\.\\NUL", "no es un archivo normal"},  // a device
  };
  for (const auto& c : casos) {
    const std::string m = motivo_de_fallo(c.ruta, salida.ruta());
    EXPECT_NE(m.find(c.motivo), std::string::npos) << c.ruta << ": " << m;
    EXPECT_EQ(obtener_metadatos_dji(c.ruta), MetadatosDji{}) << c.ruta;
  }
  EXPECT_TRUE(nombres_en(salida.ruta()).empty());
}

// A photo below a source is reached without following a reparse point: a
// junction or a link at its name or on its way, leading outside or even
// inside, is refused by the handle's own attributes with a reason of its
// own, and nothing is read through it. Junctions need no privilege; links
// are tried where the system lets the test make them.
TEST(ArchivoOrigenTest, NingunPuntoDeReanalisisSeSigue) {
  CarpetaTemporal raiz, fuera;
  prueba::escribir(raiz / "a.jpg", "propia");
  prueba::crear_carpeta(raiz / "sub");
  prueba::escribir(raiz / prueba::con_separador("sub/b.jpg"), "honda");
  prueba::escribir(fuera / "ajena.jpg", "ajena");
  const struct {
    const char* que;
    bool disponible;
    const char* enlace;  // left in the way and removed by the test
    const char* relativa;
  } casos[] = {
      {"unión en el camino", prueba::crear_union(fuera.ruta(), raiz / "union"), "union",
       "union/ajena.jpg"},
      {"unión con nombre de foto", prueba::crear_union(fuera.ruta(), raiz / "union.jpg"),
       "union.jpg", "union.jpg"},
      {"enlace a una carpeta en el camino",
       prueba::crear_enlace_carpeta(fuera.ruta(), raiz / "enlace"), "enlace", "enlace/ajena.jpg"},
      {"enlace a la foto de fuera",
       prueba::crear_enlace(fuera / "ajena.jpg", raiz / "fuera.jpg") &&
           prueba::es_punto_de_reanalisis(raiz / "fuera.jpg"),
       nullptr, "fuera.jpg"},
      {"enlace a una foto de dentro",
       prueba::crear_enlace(raiz / "a.jpg", raiz / "dentro.jpg") &&
           prueba::es_punto_de_reanalisis(raiz / "dentro.jpg"),
       nullptr, "dentro.jpg"},
  };
  const auto leer_todo = [](const ArchivoOrigen& archivo) {
    ArchivoLeido f(abrir_para_leer(archivo));
    char buf[16];
    return std::string(buf, leer_hasta(f.get(), buf, sizeof buf));
  };
  EXPECT_EQ(leer_todo(ArchivoOrigen(raiz.ruta(), prueba::con_separador("sub/b.jpg"))), "honda");
  int probados = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    if (!c.disponible) continue;
    ++probados;
    try {
      leer_todo(ArchivoOrigen(raiz.ruta(), prueba::con_separador(c.relativa)));
      ADD_FAILURE() << "opened";
    } catch (const ErrorFoto& e) {
      EXPECT_EQ(e.causa(), Causa::kEnlace) << e.what();
    }
  }
  for (const auto& c : casos) {
    if (c.disponible && c.enlace != nullptr) prueba::borrar_enlace_carpeta(raiz / c.enlace);
  }
  if (probados == 0) {
    GTEST_SKIP() << "this system makes neither junctions nor links it shows as such (Wine)";
  }
}

// A photo open in a viewer (even one that may write it) is still stamped.
TEST_F(SalidaTest, UnaFotoAbiertaEnOtroProgramaSeEstampa) {
  const Abierto visor = Abierto::como_visor(foto_);
  ASSERT_TRUE(visor.abierto());
  EXPECT_EQ(estampar_en(salida_.ruta()), "");
  EXPECT_EQ(nombres_en(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
}

// A read the system fails gets its own reason, never that of a cut-off file
// a user might throw away; nothing is written. Two sources of such reads,
// each where this system has it: a range another program locked (Windows
// enforces the lock on reads), and a file of the host whose reads fail with
// an input/output error (Wine shows the host's /proc/self/mem, unreadable at
// its start, as Z:\proc\self\mem).
TEST_F(SalidaTest, UnaLecturaFallidaNoEsUnArchivoCortado) {
  const uint64_t mitad = prueba::leer(foto_).size() / 2;
  const Abierto otro = Abierto::con_tramo_bloqueado(foto_, mitad);
  ASSERT_TRUE(otro.abierto());
  const std::string memoria = "Z:\\proc\\self\\mem";
  const struct {
    const char* que;
    std::string ruta;
    bool disponible;
    Causa causa;
  } casos[] = {
      {"tramo bloqueado", foto_, prueba::lectura_bloqueada(foto_, mitad), Causa::kEnUso},
      {"error de entrada/salida", memoria, prueba::es_archivo(memoria), Causa::kErrorLectura},
  };
  int probados = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    if (!c.disponible) continue;
    ++probados;
    std::string legible;
    const std::string m = motivo_de_fallo(c.ruta, salida_.ruta(), &legible);
    EXPECT_EQ(legible, frase(c.causa)) << m;
    EXPECT_NE(m.find("no se pudo leer"), std::string::npos) << m;
    EXPECT_TRUE(nombres_en(salida_.ruta()).empty());
  }
  if (probados == 0) GTEST_SKIP() << "no read this system fails on purpose";
}

TEST_F(SalidaTest, UnEnlacePlantadoSeReemplazaSinEscribirSuDestino) {
  prueba::escribir(origen_ / "victima", "intacto");
  if (!prueba::crear_enlace(origen_ / "victima", salida_ / "f_overlay.jpg")) {
    GTEST_SKIP() << "this system does not let the test make a link";
  }
  ASSERT_EQ(estampar_en(salida_.ruta()), "");
  EXPECT_EQ(prueba::leer(origen_ / "victima"), "intacto");
  EXPECT_FALSE(std::filesystem::is_symlink(prueba::ruta_fs(salida_ / "f_overlay.jpg")));
  EXPECT_EQ(prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg")).ancho, 640);
}

TEST_F(SalidaTest, UnaSalidaAbiertaSinCompartirFallaConSuMotivo) {
  prueba::escribir(salida_ / "f_overlay.jpg", "anterior");
  {
    const Abierto otro = Abierto::sin_compartir(salida_ / "f_overlay.jpg");
    ASSERT_TRUE(otro.abierto());
    std::string legible;
    const std::string m = estampar_en(salida_.ruta(), &legible);
    EXPECT_NE(m.find(windows::kCausaCompartido), std::string::npos) << m;
    EXPECT_NE(m.find("f_overlay.jpg"), std::string::npos) << m;
    EXPECT_EQ(legible, frase(Causa::kEnUso)) << m;
  }
  EXPECT_EQ(prueba::leer(salida_ / "f_overlay.jpg"), "anterior");
  EXPECT_EQ(nombres_en(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
  // Once the other program lets go, the photo goes through.
  EXPECT_EQ(estampar_en(salida_.ruta()), "");
}

// A folder the program may not write to. Windows ignores the read-only
// attribute on folders, so a real one is either a read-only medium, given
// by the test runner in OVERLAY_CARPETA_SOLO_LECTURA (holding an earlier
// "f_overlay.jpg"), or a folder whose access list denies adding files.
// Where neither holds (Wine, running as root, does not apply access lists)
// the case is skipped.
TEST_F(SalidaTest, CarpetaDeSalidaDeSoloLectura) {
  if (const char* medio = std::getenv("OVERLAY_CARPETA_SOLO_LECTURA")) {
    const std::string anterior = prueba::leer(unir_ruta(medio, "f_overlay.jpg"));
    std::string legible;
    const std::string m = estampar_en(medio, &legible);
    EXPECT_NE(m.find("no se pudo crear un archivo en"), std::string::npos) << m;
    // A write-protected medium says so; a folder the system keeps us out
    // of (Wine reports a read-only mount that way too) is a permission.
    EXPECT_TRUE(legible == frase(Causa::kSoloLectura) || legible == frase(Causa::kSinPermiso))
        << legible;
    EXPECT_EQ(prueba::leer(unir_ruta(medio, "f_overlay.jpg")), anterior);
    EXPECT_EQ(nombres_en(medio), std::vector<std::string>{"f_overlay.jpg"});
    return;
  }
  if (!prueba::denegar_escritura(salida_.ruta())) {
    GTEST_SKIP() << "this system lets us write into a folder that denies it; set "
                    "OVERLAY_CARPETA_SOLO_LECTURA to a read-only folder";
  }
  std::string legible;
  const std::string m = estampar_en(salida_.ruta(), &legible);
  EXPECT_NE(m.find("no se pudo crear un archivo en"), std::string::npos) << m;
  EXPECT_EQ(legible, frase(Causa::kSinPermiso)) << m;
  EXPECT_TRUE(nombres_en(salida_.ruta()).empty());
}

// Beyond 260 characters, given as a drive-letter path or already in the
// "\\?\" form. (Listed and removed through the long form: the C runtime
// behind std::filesystem can't reach that deep.)
TEST_F(SalidaTest, RutasLargas) {
  const std::string primera = salida_ / std::string(50, 'a');
  std::string honda = primera;
  prueba::crear_carpeta(honda);
  for (int i = 1; i < 6; ++i) {
    honda = unir_ruta(honda, std::string(50, static_cast<char>('a' + i)));
    prueba::crear_carpeta(honda);
  }
  ASSERT_GT(honda.size(), 300u);
  prueba::escribir_largo(unir_ruta(honda, "foto.jpg"), prueba::leer(foto_));
  const std::string larga = windows::a_utf8(ruta_larga(honda));
  ASSERT_TRUE(larga.starts_with("\\\\?\\"));
  for (const std::string& carpeta : {honda, larga}) {
    SCOPED_TRACE(carpeta);
    EXPECT_EQ(motivo_de_fallo(unir_ruta(carpeta, "foto.jpg"), carpeta), "");
    std::error_code ec;
    std::vector<std::string> nombres;
    for (const EntradaCarpeta& e : listar_carpeta(carpeta, ec)) nombres.push_back(e.nombre);
    std::sort(nombres.begin(), nombres.end());
    EXPECT_FALSE(ec) << ec.message();
    EXPECT_EQ(nombres, (std::vector<std::string>{"foto.jpg", "foto_overlay.jpg"}));
    prueba::borrar_archivo(unir_ruta(carpeta, "foto_overlay.jpg"));
  }
  prueba::borrar_arbol(primera);
}

// Names Windows reserves for devices only in its short path forms: a photo
// named "CON.jpg" on a card is a file, and it is read as one.
TEST(NombresDeDispositivoTest, SonArchivos) {
  CarpetaTemporal origen, salida;
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(320, 240));
  for (const char* nombre : {"CON.jpg", "nul.JPG", "Aux.jpeg", "COM1.jpg", "lpt1.jpg"}) {
    SCOPED_TRACE(nombre);
    prueba::escribir_largo(origen / nombre, jpeg);
    EXPECT_EQ(motivo_de_fallo(origen / nombre, salida.ruta()), "");
    const std::string out = prueba::leer(salida / nombre_salida(nombre));
    EXPECT_EQ(prueba::decodificar_jpeg(out).ancho, 320);
    // Only the long form reaches it again, so it is removed here.
    prueba::borrar_archivo(origen / nombre);
  }
}

// A failure without a sentence of its own: the general sentence, then the
// system's own words (here an output folder whose name Windows refuses).
TEST_F(SalidaTest, OtroFalloLlevaLasPalabrasDelSistema) {
  std::string legible;
  const std::string m = estampar_en(salida_ / "sal<ida", &legible);
  EXPECT_TRUE(legible.starts_with("No se pudo procesar la foto (")) << legible;
  EXPECT_TRUE(legible.ends_with(": Invalid argument).")) << legible;
}

}  // namespace
}  // namespace stamping
