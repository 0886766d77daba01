// What the disk and the folder can do to a photo in flight: special files in
// place of photos, links planted under the output name, a full or read-only
// output disk. Each fails the photo with a reason, quickly, and never leaves
// a partial or temporary file.
#include "stamping/archivo.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "stamping/overlay.h"
#include "stamping/prueba_util.h"

namespace stamping {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;

// Runs one photo through generar_overlay() and turns the outcome into text: empty on success,
// what() on an ErrorOverlay. An exception of another type isn't caught and fails the test.
// `para_el_usuario` is written on failure alone; after a success it keeps its old value.
std::string motivo(const std::string& ruta, const std::string& salida,
                   std::string* para_el_usuario = nullptr) {
  try {
    generar_overlay(ruta, fs::path(ruta).filename(), "x", salida);
    return "";
  } catch (const ErrorOverlay& e) {
    if (para_el_usuario != nullptr) *para_el_usuario = e.motivo();
    return e.what();
  }
}

// Sorted because directory_iterator gives no fixed order. Dot files are listed too, so a leftover
// ".overlay-..." temporary shows up in the comparisons below.
std::vector<std::string> nombres(const std::string& carpeta) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(carpeta)) v.push_back(e.path().filename());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(EntradaEspecialTest, SoloSeLeenArchivosNormales) {
  CarpetaTemporal dir, salida;
  // Nobody opens this FIFO for writing, so a blocking open() would hang the test here instead of
  // failing it.
  ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
  // open() follows links, so fstat() sees the folder behind this one, and the reason is the
  // folder's.
  fs::create_directory_symlink("/dev", dir / "enlace_dev.jpg");
  // A device that never reaches its end: reading it as a photo would grow the buffer without
  // limit.
  fs::create_symlink("/dev/zero", dir / "cero.jpg");
  fs::create_directory(dir / "carpeta.jpg");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un dir_socket{};
  dir_socket.sun_family = AF_UNIX;
  const std::string ruta_socket = dir / "socket.jpg";
  // sun_path is a short fixed array. The strict comparison leaves room for the zero byte that
  // strcpy() adds.
  ASSERT_LT(ruta_socket.size(), sizeof dir_socket.sun_path);
  std::strcpy(dir_socket.sun_path, ruta_socket.c_str());
  // bind() is what creates the socket's entry in the folder; close() further down doesn't remove
  // it.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&dir_socket), sizeof dir_socket), 0);

  // Each `motivo` is a fragment to be found inside the full message, which may go on with the
  // system's reason.
  const struct { const char* nombre; const char* motivo; } casos[] = {
      {"fifo.jpg", "no es un archivo normal"},
      {"cero.jpg", "no es un archivo normal"},
      {"socket.jpg", "no se pudo abrir"},  // open() refuses sockets itself
      {"carpeta.jpg", "es una carpeta"},
      {"enlace_dev.jpg", "es una carpeta"},
  };
  for (const auto& c : casos) {
    // The second call to motivo() runs only when the expectation fails, to show the text actually
    // received.
    EXPECT_NE(motivo(dir / c.nombre, salida.ruta()).find(c.motivo), std::string::npos)
        << c.nombre << ": " << motivo(dir / c.nombre, salida.ruta());
    // The metadata reader meets the same entries but reports no metadata instead of throwing.
    EXPECT_EQ(obtener_metadatos_dji(dir / c.nombre), MetadatosDji{}) << c.nombre;
  }
  close(s);
  EXPECT_TRUE(nombres(salida.ruta()).empty());
}

// Keeps the source photo and the output in separate folders, so a listing of `salida_` shows just
// what the stamping left there.
class SalidaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foto_ = origen_ / "f.jpg";
    prueba::escribir(foto_, prueba::codificar_jpeg(prueba::imagen_de_prueba(640, 480)));
  }
  CarpetaTemporal origen_, salida_;
  std::string foto_;
};

TEST_F(SalidaTest, UnEnlacePlantadoSeReemplazaSinEscribirSuDestino) {
  prueba::escribir(origen_ / "victima", "intacto");
  fs::create_symlink(origen_ / "victima", salida_ / "f_overlay.jpg");
  ASSERT_EQ(motivo(foto_, salida_.ruta()), "");
  EXPECT_EQ(prueba::leer(origen_ / "victima"), "intacto");
  EXPECT_FALSE(fs::is_symlink(salida_ / "f_overlay.jpg"));
  // A picture of the source's width under the final name shows that the link gave way to a real
  // output, not merely that it vanished.
  EXPECT_EQ(prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg")).ancho, 640);
}

// rename() can't put a file over a folder, so the failure comes in confirmar(), after the
// temporary file is complete. The listing then proves that the destructor removed it.
TEST_F(SalidaTest, UnaCarpetaConElNombreDeLaSalida) {
  fs::create_directory(salida_ / "f_overlay.jpg");
  EXPECT_NE(motivo(foto_, salida_.ruta()).find("no se pudo escribir"), std::string::npos);
  EXPECT_EQ(nombres(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
  EXPECT_TRUE(fs::is_directory(salida_ / "f_overlay.jpg"));
}

// The temporary file is created inside the output folder, so a missing folder already fails in
// SalidaAtomica's constructor.
TEST_F(SalidaTest, CarpetaDeSalidaInexistente) {
  EXPECT_NE(motivo(foto_, salida_ / "no-existe").find("no se pudo crear"),
            std::string::npos);
}

// A small tmpfs of our own, so that a full or read-only disk is real.
class DiscoPequenoTest : public SalidaTest {
 protected:
  void SetUp() override {
    SalidaTest::SetUp();
    if (mount("tmpfs", disco_.ruta().c_str(), "tmpfs", 0, "size=256k") != 0) {
      // Skipping in SetUp() keeps the test body from running, but TearDown() still runs;
      // `montado_` tells it whether there is anything to unmount.
      GTEST_SKIP() << "can't mount a tmpfs here (" << std::strerror(errno)
                   << "); needs root";
    }
    montado_ = true;
  }
  void TearDown() override {
    // MNT_DETACH detaches the disk even if something still holds it open. This happens before the
    // members are destroyed, so `disco_` is an ordinary folder again by then.
    if (montado_) umount2(disco_.ruta().c_str(), MNT_DETACH);
  }
  CarpetaTemporal disco_;
  bool montado_ = false;
};

TEST_F(DiscoPequenoTest, DiscoLlenoConservaLoAnteriorYSigue) {
  // An earlier output, then enough filler that the new photo can't fit.
  prueba::escribir(disco_ / "f_overlay.jpg", "anterior");
  // 200 KiB of the 256 leaves at most 56 KiB, less what the earlier output takes.
  std::string relleno(200 * 1024, 'x');
  prueba::escribir(disco_ / "relleno", relleno);
  std::string legible;
  const std::string m = motivo(foto_, disco_.ruta(), &legible);
  // This is the wording of libjpeg's own write error, so the disk fills up while the picture is
  // being encoded, before confirmar() is reached.
  EXPECT_NE(m.find("out of disk space"), std::string::npos) << m;
  // The user's sentence depends on the cause and not on libjpeg's text, so the cause must have
  // been recognised as a full disk.
  EXPECT_EQ(legible, frase(Causa::kDiscoLleno)) << m;
  EXPECT_EQ(prueba::leer(disco_ / "f_overlay.jpg"), "anterior");
  EXPECT_EQ(nombres(disco_.ruta()), (std::vector<std::string>{"f_overlay.jpg", "relleno"}));

  // The next photo, once there is room again, goes through.
  fs::remove(disco_ / "relleno");
  EXPECT_EQ(motivo(foto_, disco_.ruta()), "");
}

TEST_F(DiscoPequenoTest, DiscoDeSoloLectura) {
  prueba::escribir(disco_ / "f_overlay.jpg", "anterior");
  // Remounted only now, because the earlier output had to be written first.
  ASSERT_EQ(mount(nullptr, disco_.ruta().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  std::string legible;
  const std::string m = motivo(foto_, disco_.ruta(), &legible);
  EXPECT_NE(m.find("Read-only file system"), std::string::npos) << m;
  EXPECT_EQ(legible, frase(Causa::kSoloLectura)) << m;
  EXPECT_EQ(prueba::leer(disco_ / "f_overlay.jpg"), "anterior");
}

// Call it after writing the file, since a write sets the time to now again.
void envejecer(const std::string& ruta, std::chrono::minutes edad) {
  fs::last_write_time(ruta, fs::file_time_type::clock::now() - edad);
}

// A run killed mid-photo leaves its temporary file behind; the next run
// sweeps up those over an hour old. Nothing else is ever touched: files of
// another running copy (fresh), and whatever a user named alike.
TEST(TemporalesTest, SoloSeBorranLosNuestrosAbandonados) {
  using namespace std::chrono_literals;
  CarpetaTemporal dir;
  std::string real;  // a name SalidaAtomica itself made
  {
    // Left unconfirmed, so the end of the block deletes the file and frees its name for the copy
    // written below.
    SalidaAtomica salida(dir.ruta(), "x.jpg");
    ASSERT_EQ(nombres(dir.ruta()).size(), 1u);
    real = nombres(dir.ruta())[0];
  }
  ASSERT_TRUE(es_nombre_temporal(real)) << real;

  // 4294967295 is the largest 32-bit unsigned value, so this name has the longest counter
  // accepted, ten digits.
  const std::vector<std::string> abandonados = {real, ".overlay-0123456789abcdef-4294967295.tmp"};
  // Each name but the last breaks one rule of the pattern. With 15 hex digits, "0123456789abcde-1"
  // is 17 characters, under the minimum of 18; with 17 digits, position 16 holds "0" where the
  // dash belongs.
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
    // 61 minutes here and 59 for the fresh file below bracket the one-hour limit.
    envejecer(dir / nombre, 61min);
  }
  for (const std::string& nombre : parecidos) {
    prueba::escribir(dir / nombre, "del usuario");
    // Well past the limit, so the name alone is what spares these.
    envejecer(dir / nombre, 24h);
  }
  const std::string fresco = ".overlay-fedcba9876543210-7.tmp";  // another copy at work
  prueba::escribir(dir / fresco, "en curso");
  envejecer(dir / fresco, 59min);
  const std::string carpeta = ".overlay-00000000000000aa-1.tmp";
  // A valid name and an old date, yet a folder: the file type is what must save it.
  fs::create_directory(dir / carpeta);
  envejecer(dir / carpeta, 24h);
  const std::string enlace = ".overlay-00000000000000bb-2.tmp";
  // Its target is 24 hours old and last_write_time() follows links, so the date would condemn it.
  // The check on symlink_status(), which doesn't follow, keeps it.
  fs::create_symlink(dir / "foto.jpg", dir / enlace);
  fs::create_directory(dir / "sub");
  prueba::escribir(dir / ("sub/" + abandonados[1]), "más abajo");
  // Would be removed if the sweep went into subfolders.
  envejecer(dir / ("sub/" + abandonados[1]), 24h);

  borrar_temporales_viejos(dir.ruta());

  std::vector<std::string> quedan = parecidos;
  quedan.insert(quedan.end(), {fresco, carpeta, enlace, "sub"});
  std::sort(quedan.begin(), quedan.end());
  EXPECT_EQ(nombres(dir.ruta()), quedan);
  EXPECT_EQ(prueba::leer(dir / "foto.jpg"), "del usuario");
  EXPECT_EQ(nombres(dir / "sub"), std::vector<std::string>{abandonados[1]});

  // borrar_temporales_viejos() is noexcept, so an exception escaping from it would end the whole
  // test program.
  borrar_temporales_viejos(dir / "no-existe");  // a missing folder is no error
}

}  // namespace
}  // namespace stamping
