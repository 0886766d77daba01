// What the output folder can do to a photo in flight, on every system: the
// output name taken by a folder, the output folder missing, temporary files
// left by a killed run. Each fails the photo with a reason and never leaves
// a partial or temporary file. The system's own faults are in
// archivo_posix_test.cc and archivo_windows_test.cc.
#include "archivos/archivo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "estampado/overlay.h"
#include "pruebas/archivo_prueba.h"

namespace stamping {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::nombres_en;
using prueba::SalidaTest;

TEST_F(SalidaTest, UnaCarpetaConElNombreDeLaSalida) {
  fs::create_directory(prueba::ruta_fs(salida_ / "f_overlay.jpg"));
  EXPECT_NE(estampar_en(salida_.ruta()).find("no se pudo escribir"), std::string::npos);
  EXPECT_EQ(nombres_en(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
  EXPECT_TRUE(fs::is_directory(prueba::ruta_fs(salida_ / "f_overlay.jpg")));
}

TEST_F(SalidaTest, CarpetaDeSalidaInexistente) {
  EXPECT_NE(estampar_en(salida_ / "no-existe").find("no se pudo crear"), std::string::npos);
}

TEST(SepararRuta, CarpetaYNombre) {
  const std::string sep(1, kSeparadorRuta);
  const struct {
    std::string ruta, carpeta, nombre;
  } casos[] = {
      {"fotos" + sep + "a.jpg", "fotos", "a.jpg"},
      {"a.jpg", ".", "a.jpg"},
      {sep + "a.jpg", sep, "a.jpg"},
      {"fotos" + sep, "fotos", ""},
      {"x" + sep + "fotos" + sep + "informe.json", "x" + sep + "fotos", "informe.json"},
  };
  for (const auto& c : casos) {
    const PartesRuta p = separar_ruta(c.ruta);
    EXPECT_EQ(p.carpeta, c.carpeta) << c.ruta;
    EXPECT_EQ(p.nombre, c.nombre) << c.ruta;
    if (!p.nombre.empty() && c.carpeta != ".") {
      EXPECT_EQ(unir_ruta(p.carpeta, p.nombre), c.ruta);
    }
  }
}

TEST(UnirRuta, UsaElSeparadorDelSistemaUnaSolaVez) {
  const std::string sep(1, kSeparadorRuta);
  const struct {
    std::string carpeta, nombre, ruta;
  } casos[] = {
      {"fotos", "a.jpg", "fotos" + sep + "a.jpg"},
      {"fotos" + sep, "a.jpg", "fotos" + sep + "a.jpg"},
      {"", "a.jpg", "a.jpg"},
      {sep, "a.jpg", sep + "a.jpg"},
  };
  for (const auto& c : casos) EXPECT_EQ(unir_ruta(c.carpeta, c.nombre), c.ruta) << c.carpeta;
}

void envejecer(const std::string& ruta, std::chrono::minutes edad) {
  fs::last_write_time(prueba::ruta_fs(ruta), fs::file_time_type::clock::now() - edad);
}

// A run killed mid-photo leaves its temporary file behind; the next run
// sweeps up those over an hour old. Nothing else is ever touched: files of
// another running copy (fresh), and whatever a user named alike.
TEST(TemporalesTest, SoloSeBorranLosNuestrosAbandonados) {
  using namespace std::chrono_literals;
  CarpetaTemporal dir;
  std::string real;  // a name SalidaAtomica itself made
  {
    SalidaAtomica salida(dir.ruta(), "x.jpg");
    ASSERT_EQ(nombres_en(dir.ruta()).size(), 1u);
    real = nombres_en(dir.ruta())[0];
  }
  ASSERT_TRUE(es_nombre_temporal(real)) << real;

  const std::vector<std::string> abandonados = {real, ".overlay-0123456789abcdef-4294967295.tmp"};
  const std::vector<std::string> parecidos = {
      ".overlay-0123456789ABCDEF-1.tmp",  ".overlay-0123456789abcde-1.tmp",
      ".overlay-0123456789abcdef0-1.tmp", ".overlay-0123456789abcdef-.tmp",
      ".overlay-0123456789abcdef-1x.tmp", ".overlay-0123456789abcdef-12345678901.tmp",
      ".overlay-0123456789abcdef-1.tmp.jpg", "overlay-0123456789abcdef-1.tmp",
      ".overlay-0123456789abcdef_1.tmp",  ".Overlay-0123456789abcdef-1.tmp",
      "foto.jpg",
  };
  for (const std::string& nombre : abandonados) {
    prueba::escribir(dir / nombre, "a medias");
    envejecer(dir / nombre, 61min);
  }
  for (const std::string& nombre : parecidos) {
    prueba::escribir(dir / nombre, "del usuario");
    envejecer(dir / nombre, 24h);
  }
  const std::string fresco = ".overlay-fedcba9876543210-7.tmp";  // another copy at work
  prueba::escribir(dir / fresco, "en curso");
  envejecer(dir / fresco, 59min);
  const std::string carpeta = ".overlay-00000000000000aa-1.tmp";
  fs::create_directory(prueba::ruta_fs(dir / carpeta));
  std::error_code sin_fecha;  // Windows may refuse to date a folder; it is kept either way
  fs::last_write_time(prueba::ruta_fs(dir / carpeta), fs::file_time_type::clock::now() - 24h,
                      sin_fecha);
  // Windows lets only privileged programs make links: there the case goes.
  const std::string enlace = ".overlay-00000000000000bb-2.tmp";
  std::error_code sin_enlace;
  fs::create_symlink(prueba::ruta_fs(dir / "foto.jpg"), prueba::ruta_fs(dir / enlace), sin_enlace);
  fs::create_directory(prueba::ruta_fs(dir / "sub"));
  const std::string abajo = unir_ruta(dir / "sub", abandonados[1]);
  prueba::escribir(abajo, "más abajo");
  envejecer(abajo, 24h);

  // What is there before the sweep, less the abandoned files. (A system
  // that ignores case keeps one file for names that differ only by case.)
  std::vector<std::string> quedan;
  for (const std::string& nombre : nombres_en(dir.ruta())) {
    if (std::find(abandonados.begin(), abandonados.end(), nombre) == abandonados.end()) {
      quedan.push_back(nombre);
    }
  }
  ASSERT_EQ(quedan.size() + abandonados.size(), nombres_en(dir.ruta()).size());
  ASSERT_GE(quedan.size(), parecidos.size());

  borrar_temporales_viejos(dir.ruta());

  EXPECT_EQ(nombres_en(dir.ruta()), quedan);
  EXPECT_EQ(prueba::leer(dir / "foto.jpg"), "del usuario");
  EXPECT_EQ(nombres_en(dir / "sub"), std::vector<std::string>{abandonados[1]});

  borrar_temporales_viejos(dir / "no-existe");  // a missing folder is no error
}

// The scratch file gives back each piece written, in any order, from
// several threads; a piece never written is an error, not made-up bytes;
// it lives under a temporary name, and is gone once dropped.
TEST(ArchivoTemporalTest, DevuelveLoEscritoYSeBorraAlAcabar) {
  CarpetaTemporal dir;
  {
    ArchivoTemporal archivo(dir.ruta());
    ASSERT_EQ(nombres_en(dir.ruta()).size(), 1u);
    EXPECT_TRUE(es_nombre_temporal(nombres_en(dir.ruta())[0]));
    constexpr int kHilos = 4, kPiezas = 50;
    std::vector<std::vector<std::pair<std::uint64_t, std::string>>> piezas(kHilos);
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h) {
      hilos.emplace_back([&, h] {
        for (int i = 0; i < kPiezas; ++i) {
          std::string bytes(static_cast<std::size_t>(1 + (h * 7919 + i * 104729) % 70000),
                            static_cast<char>('a' + h));
          bytes[0] = static_cast<char>(i);
          const std::uint64_t desde = archivo.anadir(bytes);
          EXPECT_EQ(archivo.leer(desde, bytes.size()), bytes);
          piezas[static_cast<std::size_t>(h)].emplace_back(desde, std::move(bytes));
        }
      });
    }
    for (std::thread& t : hilos) t.join();
    std::uint64_t total = 0;
    for (int h = kHilos - 1; h >= 0; --h) {
      for (const auto& [desde, bytes] : piezas[static_cast<std::size_t>(h)]) {
        EXPECT_EQ(archivo.leer(desde, bytes.size()), bytes);
        total += bytes.size();
      }
    }
    EXPECT_EQ(archivo.leer(total, 0), "");
    EXPECT_THROW(archivo.leer(total, 1), ErrorFoto);
    EXPECT_THROW(archivo.leer(total - 1, 2), ErrorFoto);
  }
  EXPECT_TRUE(nombres_en(dir.ruta()).empty());
}

}  // namespace
}  // namespace stamping
