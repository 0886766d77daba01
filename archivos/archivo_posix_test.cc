// What a Linux disk and folder can do to a photo in flight: special files in
// place of photos, a disk that fails a read, links planted under the output
// name, a file-size limit, a full or read-only output disk, a folder that
// can't be synced. Each fails the photo with a reason, quickly, and never
// leaves a partial or temporary file.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archivos/archivo.h"
#include "estampado/jpeg_io.h"
#include "estampado/overlay.h"
#include "metadatos/metadatos_dji.h"
#include "pruebas/archivo_prueba.h"

// fsync as the file layer calls it: the test program is linked with
// --wrap=fsync, so every call lands here first. While `espiando`, each call
// is noted (a folder with the names it held at that moment), and a folder's
// sync fails with `fallo_de_carpeta` when it is not 0.
namespace {
struct Sincronia {
  bool carpeta = false;
  std::vector<std::string> nombres;
};
bool espiando = false;
int fallo_de_carpeta = 0;
std::vector<Sincronia> sincronias;
}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  struct stat st;
  if (!espiando || ::fstat(fd, &st) != 0) return __real_fsync(fd);
  Sincronia s{.carpeta = S_ISDIR(st.st_mode), .nombres = {}};
  if (s.carpeta) {
    char ruta[4096];
    const std::string enlace = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(enlace.c_str(), ruta, sizeof ruta);
    if (n > 0) s.nombres = stamping::prueba::nombres_en(std::string(ruta, static_cast<size_t>(n)));
  }
  sincronias.push_back(std::move(s));
  if (sincronias.back().carpeta && fallo_de_carpeta != 0) {
    errno = fallo_de_carpeta;
    return -1;
  }
  return __real_fsync(fd);
}

namespace stamping {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::motivo_de_fallo;
using prueba::nombres_en;
using prueba::SalidaTest;

// A huge file (a video renamed .jpg) is read with bounded memory: under an
// address-space cap far below its size the reader still finds a value at
// its very end, where a whole-file read would fail for lack of memory.
// The sanitizers reserve terabytes of address space, so the cap can't be
// set under them.
TEST(ArchivoEnormeTest, LosMetadatosSeLeenConMemoriaAcotada) {
  if (prueba::kConSanitizador) {
    GTEST_SKIP() << "address-space cap not possible under a sanitizer";
  }
  CarpetaTemporal dir;
  const std::string ruta = dir / "video.jpg";
  const off_t tamano = off_t{1} << 29;
  const std::string cola = "drone-dji:GpsLatitude=\"+1.25\"";
  {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, tamano), 0);  // sparse: takes no disk
    ASSERT_EQ(::pwrite(fd, cola.data(), cola.size(), tamano - static_cast<off_t>(cola.size())),
              static_cast<ssize_t>(cola.size()));
    ::close(fd);
  }
  const pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    long paginas = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &paginas) != 1) paginas = 0;
      std::fclose(f);
    }
    const rlim_t tope = static_cast<rlim_t>(paginas) * sysconf(_SC_PAGESIZE) + (128u << 20);
    const rlimit limite{tope, tope};
    if (paginas == 0 || setrlimit(RLIMIT_AS, &limite) != 0) _exit(3);
    _exit(obtener_metadatos_dji(ruta).lat == "+1.25" ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

// Each entry's kind is the listing's own: a link is a link, whatever it
// leads to, and is told apart from a real folder or file.
TEST(CarpetaAbiertaTest, CadaEntradaDiceSiEsEnlaceYAQue) {
  CarpetaTemporal dir;
  prueba::escribir(dir / "foto.jpg", "x");
  fs::create_directory(dir / "carpeta");
  fs::create_symlink(dir / "foto.jpg", dir / "a_foto");
  fs::create_directory_symlink(dir / "carpeta", dir / "a_carpeta");
  fs::create_symlink(dir / "no_existe", dir / "rota");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::error_code ec;
  std::vector<EntradaCarpeta> entradas = listar_carpeta(dir.ruta(), ec);
  ASSERT_FALSE(ec) << ec.message();
  std::sort(entradas.begin(), entradas.end(),
            [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
  const struct { const char* nombre; bool normal, carpeta, enlace, enlace_a_carpeta; } casos[] = {
      {"a_carpeta", false, false, true, true}, {"a_foto", false, false, true, false},
      {"carpeta", false, true, false, false},  {"fifo", false, false, false, false},
      {"foto.jpg", true, false, false, false}, {"rota", false, false, true, false},
  };
  ASSERT_EQ(entradas.size(), std::size(casos));
  for (std::size_t i = 0; i < entradas.size(); ++i) {
    const EntradaCarpeta& e = entradas[i];
    EXPECT_EQ(e.nombre, casos[i].nombre);
    EXPECT_EQ(e.archivo_normal, casos[i].normal) << e.nombre;
    EXPECT_EQ(e.carpeta, casos[i].carpeta) << e.nombre;
    EXPECT_EQ(e.enlace, casos[i].enlace) << e.nombre;
    EXPECT_EQ(e.enlace_a_carpeta, casos[i].enlace_a_carpeta) << e.nombre;
  }
}

// A sub-folder is opened from its parent's descriptor, never through a link
// (which is told as such), and a folder once open is listed through its
// descriptor: renamed, or its name taken by a link, it is still the one that
// was opened.
TEST(CarpetaAbiertaTest, SeAbreDesdeSuPadreSinSeguirEnlaces) {
  CarpetaTemporal raiz, fuera;
  fs::create_directory(raiz / "vuelo");
  prueba::escribir(raiz / "vuelo/propia.jpg", "x");
  prueba::escribir(fuera / "ajena.jpg", "x");
  fs::create_directory_symlink(fuera.ruta(), raiz / "enlace");
  std::error_code ec;
  CarpetaAbierta padre = CarpetaAbierta::abrir(raiz.ruta(), ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_FALSE(padre.abrir_subcarpeta("enlace", ec).abierta());
  EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
  EXPECT_FALSE(padre.abrir_subcarpeta("no_existe", ec).abierta());
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);

  CarpetaAbierta vuelo = padre.abrir_subcarpeta("vuelo", ec);
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(vuelo.ruta(), raiz / "vuelo");
  fs::rename(raiz / "vuelo", raiz / "apartada");
  fs::create_directory_symlink(fuera.ruta(), raiz / "vuelo");
  const std::vector<EntradaCarpeta> entradas = vuelo.listar(ec);
  EXPECT_FALSE(ec) << ec.message();
  ASSERT_EQ(entradas.size(), 1u);
  EXPECT_EQ(entradas[0].nombre, "propia.jpg");
  EXPECT_FALSE(padre.abrir_subcarpeta("vuelo", ec).abierta());
  EXPECT_EQ(ec, std::errc::too_many_symbolic_link_levels);
}

// A photo below a source is reached from it one folder at a time: a link
// anywhere on its way, to a file or folder outside or even inside, is
// refused with a reason of its own and nothing is read through it; a part
// that would climb out or start from a root is refused too. Only a path
// of the caller's own is opened as it stands, links followed.
TEST(ArchivoOrigenTest, SeAbreDesdeElOrigenSinSeguirEnlaces) {
  CarpetaTemporal raiz, fuera;
  prueba::escribir(raiz / "a.jpg", "propia");
  fs::create_directories(raiz / "sub/vuelo");
  prueba::escribir(raiz / "sub/vuelo/b.jpg", "honda");
  prueba::escribir(fuera / "ajena.jpg", "ajena");
  fs::create_symlink(fuera / "ajena.jpg", raiz / "fuera.jpg");
  fs::create_symlink(raiz / "a.jpg", raiz / "dentro.jpg");
  fs::create_directory_symlink(fuera.ruta(), raiz / "sub/enlace");
  const auto leer_todo = [](const ArchivoOrigen& archivo) {
    ArchivoLeido f(abrir_para_leer(archivo));
    char buf[16];
    return std::string(buf, leer_hasta(f.get(), buf, sizeof buf));
  };
  const struct {
    const char* relativa;
    std::string leido;  // what is read, or empty
    Causa causa;        // when nothing is
  } casos[] = {
      {"a.jpg", "propia", Causa::kOtra},
      {"sub/vuelo/b.jpg", "honda", Causa::kOtra},
      {"fuera.jpg", "", Causa::kEnlace},
      {"dentro.jpg", "", Causa::kEnlace},
      {"sub/enlace/ajena.jpg", "", Causa::kEnlace},
      {"no_existe.jpg", "", Causa::kNoExiste},
      {"sub/no_existe/b.jpg", "", Causa::kNoExiste},
      {"sub", "", Causa::kCarpetaEnMedio},
      {"sub/../a.jpg", "", Causa::kOtra},
      {"./a.jpg", "", Causa::kOtra},
      {"sub//vuelo/b.jpg", "", Causa::kOtra},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.relativa);
    const ArchivoOrigen archivo(raiz.ruta(), c.relativa);
    EXPECT_EQ(archivo.ruta(), raiz / c.relativa);
    if (!c.leido.empty()) {
      EXPECT_EQ(leer_todo(archivo), c.leido);
      continue;
    }
    try {
      leer_todo(archivo);
      ADD_FAILURE() << "opened";
    } catch (const ErrorFoto& e) {
      EXPECT_EQ(e.causa(), c.causa) << e.what();
    }
  }
  EXPECT_THROW(leer_todo(ArchivoOrigen(raiz.ruta(), fuera / "ajena.jpg")), ErrorFoto);
  EXPECT_EQ(leer_todo(raiz / "fuera.jpg"), "ajena");  // the caller's own path
}

// However deep the photo, its folders are let go as it is reached: only
// the photo's own descriptor stays open.
TEST(ArchivoOrigenTest, UnaFotoHondaNoDejaCarpetasAbiertas) {
  CarpetaTemporal raiz;
  std::string camino;
  for (int i = 0; i < 40; ++i) camino += "n/";
  fs::create_directories(raiz / camino);
  prueba::escribir(raiz / (camino + "fondo.jpg"), "fondo");
  const std::size_t antes = prueba::descriptores_abiertos();
  ArchivoLeido f(abrir_para_leer(ArchivoOrigen(raiz.ruta(), camino + "fondo.jpg")));
  EXPECT_EQ(prueba::descriptores_abiertos(), antes + 1);
}

TEST(EntradaEspecialTest, SoloSeLeenArchivosNormales) {
  CarpetaTemporal dir, salida;
  ASSERT_EQ(mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
  fs::create_directory_symlink("/dev", dir / "enlace_dev.jpg");
  fs::create_symlink("/dev/zero", dir / "cero.jpg");
  fs::create_directory(dir / "carpeta.jpg");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un dir_socket{};
  dir_socket.sun_family = AF_UNIX;
  const std::string ruta_socket = dir / "socket.jpg";
  ASSERT_LT(ruta_socket.size(), sizeof dir_socket.sun_path);
  std::strcpy(dir_socket.sun_path, ruta_socket.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&dir_socket), sizeof dir_socket), 0);

  const struct { const char* nombre; const char* motivo; } casos[] = {
      {"fifo.jpg", "no es un archivo normal"},
      {"cero.jpg", "no es un archivo normal"},
      {"socket.jpg", "no se pudo abrir"},  // open() refuses sockets itself
      {"carpeta.jpg", "es una carpeta"},
      {"enlace_dev.jpg", "es una carpeta"},
  };
  for (const auto& c : casos) {
    EXPECT_NE(motivo_de_fallo(dir / c.nombre, salida.ruta()).find(c.motivo), std::string::npos)
        << c.nombre << ": " << motivo_de_fallo(dir / c.nombre, salida.ruta());
    EXPECT_EQ(obtener_metadatos_dji(dir / c.nombre), MetadatosDji{}) << c.nombre;
  }
  close(s);
  EXPECT_TRUE(nombres_en(salida.ruta()).empty());
}

TEST_F(SalidaTest, UnEnlacePlantadoSeReemplazaSinEscribirSuDestino) {
  prueba::escribir(origen_ / "victima", "intacto");
  fs::create_symlink(origen_ / "victima", salida_ / "f_overlay.jpg");
  ASSERT_EQ(estampar_en(salida_.ruta()), "");
  EXPECT_EQ(prueba::leer(origen_ / "victima"), "intacto");
  EXPECT_FALSE(fs::is_symlink(salida_ / "f_overlay.jpg"));
  EXPECT_EQ(prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg")).ancho, 640);
}

TEST_F(SalidaTest, UnaEscrituraFallidaConservaLaSalidaAnterior) {
  prueba::escribir(salida_ / "f_overlay.jpg", "anterior");
  // A file-size limit makes the encoder's writes fail as a full disk would.
  rlimit antes;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
  rlimit limite = antes;
  limite.rlim_cur = 4096;
  const auto senal = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const std::string motivo = estampar_en(salida_.ruta());
  setrlimit(RLIMIT_FSIZE, &antes);
  std::signal(SIGXFSZ, senal);
  EXPECT_NE(motivo, "");
  EXPECT_EQ(prueba::leer(salida_ / "f_overlay.jpg"), "anterior");
  EXPECT_EQ(nombres_en(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
}

// Notes the program's fsync calls while alive.
class EspiaFsync {
 public:
  explicit EspiaFsync(int fallo_de_carpeta_ = 0) {
    sincronias.clear();
    fallo_de_carpeta = fallo_de_carpeta_;
    espiando = true;
  }
  ~EspiaFsync() {
    espiando = false;
    fallo_de_carpeta = 0;
  }
};

// The rename that publishes an output lives in the folder, which syncing the
// file does not write: the folder is synced after the rename, or a power cut
// could take back a photo reported done.
TEST_F(SalidaTest, LaCarpetaSeSincronizaTrasElRenombre) {
  prueba::escribir(salida_ / "f_overlay.jpg", "anterior");
  std::vector<Sincronia> vistas;
  {
    EspiaFsync espia;
    ASSERT_EQ(estampar_en(salida_.ruta()), "");
    vistas = sincronias;
  }
  ASSERT_EQ(vistas.size(), 2u);
  EXPECT_FALSE(vistas[0].carpeta);  // the data, before it gets its name
  EXPECT_TRUE(vistas[1].carpeta);
  EXPECT_EQ(vistas[1].nombres, std::vector<std::string>{"f_overlay.jpg"});  // renamed by then
  EXPECT_EQ(prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg")).ancho, 640);
}

// A folder's sync that fails: the disk is in trouble and the photo may not
// survive, so it is reported failed with the system's words, the complete new
// file left in place. A file system that can't sync folders at all is no
// failure.
TEST_F(SalidaTest, SiLaCarpetaNoSePuedeSincronizar) {
  const struct {
    const char* que;
    int error;
    const char* motivo;  // empty: stamped
  } casos[] = {
      {"error del disco", EIO, "Input/output error"},
      {"sin sincronía de carpetas", EINVAL, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::string motivo;
    {
      EspiaFsync espia(c.error);
      motivo = estampar_en(salida_.ruta());
    }
    if (*c.motivo == '\0') {
      EXPECT_EQ(motivo, "");
    } else {
      EXPECT_NE(motivo.find(c.motivo), std::string::npos) << motivo;
    }
    EXPECT_EQ(nombres_en(salida_.ruta()), std::vector<std::string>{"f_overlay.jpg"});
    EXPECT_EQ(prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg")).ancho, 640);
  }
}

// A small tmpfs of our own, so that a full or read-only disk is real.
class DiscoPequenoTest : public SalidaTest {
 protected:
  void SetUp() override {
    SalidaTest::SetUp();
    if (mount("tmpfs", disco_.ruta().c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "can't mount a tmpfs here (" << std::strerror(errno)
                   << "); needs root";
    }
    montado_ = true;
  }
  void TearDown() override {
    if (montado_) umount2(disco_.ruta().c_str(), MNT_DETACH);
  }
  CarpetaTemporal disco_;
  bool montado_ = false;
};

TEST_F(DiscoPequenoTest, DiscoLlenoConservaLoAnteriorYSigue) {
  // An earlier output, then enough filler that the new photo can't fit.
  prueba::escribir(disco_ / "f_overlay.jpg", "anterior");
  std::string relleno(200 * 1024, 'x');
  prueba::escribir(disco_ / "relleno", relleno);
  std::string legible;
  const std::string m = estampar_en(disco_.ruta(), &legible);
  EXPECT_NE(m.find("out of disk space"), std::string::npos) << m;
  EXPECT_EQ(legible, frase(Causa::kDiscoLleno)) << m;
  EXPECT_EQ(prueba::leer(disco_ / "f_overlay.jpg"), "anterior");
  EXPECT_EQ(nombres_en(disco_.ruta()), (std::vector<std::string>{"f_overlay.jpg", "relleno"}));

  // The next photo, once there is room again, goes through.
  fs::remove(disco_ / "relleno");
  EXPECT_EQ(estampar_en(disco_.ruta()), "");
}

TEST_F(DiscoPequenoTest, DiscoDeSoloLectura) {
  prueba::escribir(disco_ / "f_overlay.jpg", "anterior");
  ASSERT_EQ(mount(nullptr, disco_.ruta().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  std::string legible;
  const std::string m = estampar_en(disco_.ruta(), &legible);
  EXPECT_NE(m.find("Read-only file system"), std::string::npos) << m;
  EXPECT_EQ(legible, frase(Causa::kSoloLectura)) << m;
  EXPECT_EQ(prueba::leer(disco_ / "f_overlay.jpg"), "anterior");
}

// A source whose disk gives `corte` bytes of `bytes` and then fails every
// read with `error`; error 0 is a file that simply ends there, and EINTR
// fails one read only, as a signal does.
struct DiscoAveriado {
  std::string bytes;
  size_t corte = 0;
  int error = 0;
  size_t posicion = 0;
  bool interrumpido = false;
};

extern "C" ssize_t leer_averiado(void* cookie, char* destino, size_t n) {
  auto* disco = static_cast<DiscoAveriado*>(cookie);
  const bool superado = disco->error == EINTR && disco->interrumpido;
  const size_t limite = superado ? disco->bytes.size() : disco->corte;
  if (disco->posicion == limite && disco->error != 0 && !superado) {
    disco->interrumpido = true;
    errno = disco->error;
    return -1;
  }
  const size_t leidos = std::min(n, limite - disco->posicion);
  std::memcpy(destino, disco->bytes.data() + disco->posicion, leidos);
  disco->posicion += leidos;
  return static_cast<ssize_t>(leidos);
}

// What the decoder makes of the photo on that disk: empty when it decodes,
// else the reason the user reads; `causa` gets the cause.
std::string decodificar_desde(DiscoAveriado& disco, Causa& causa) {
  ArchivoLeido f(fopencookie(&disco, "rb", {leer_averiado, nullptr, nullptr, nullptr}));
  try {
    DecodificadorJpeg d(f.get());
    std::vector<uint8_t> fila(static_cast<size_t>(d.ancho()) * 3);
    uint8_t* filas[] = {fila.data()};
    while (d.fila_actual() < d.alto()) d.leer(filas, 1);
    d.terminar();
    return "";
  } catch (const ErrorJpeg& e) {
    causa = e.causa();
    return motivo_legible(e.causa(), e.what());
  }
}

// A failing card, a stick pulled out or a dropped share fail a read: the
// photo fails with that reason, never as a cut-off file that a user might
// throw away. Only the real end of the data is a cut-off file.
TEST(DiscoAveriadoTest, UnaLecturaFallidaNoEsUnArchivoCortado) {
  const std::string foto = prueba::codificar_jpeg(prueba::imagen_de_prueba(640, 480));
  const size_t mitad = foto.size() / 2;
  const std::string lectura = std::string(frase(Causa::kErrorLectura));
  const struct {
    const char* que;
    size_t corte;
    int error;
    Causa causa;
    std::string motivo;
  } casos[] = {
      {"falla la primera lectura", 0, EIO, Causa::kErrorLectura, lectura},
      {"falla en la cabecera", 100, EIO, Causa::kErrorLectura, lectura},
      {"falla a mitad de los datos", mitad, EIO, Causa::kErrorLectura, lectura},
      {"falla antes del último byte", foto.size() - 1, EIO, Causa::kErrorLectura, lectura},
      {"permiso retirado a medias", mitad, EACCES, Causa::kSinPermiso,
       std::string(frase(Causa::kSinPermiso))},
      {"recurso de red que no responde", mitad, ETIMEDOUT, Causa::kOtra,
       "No se pudo procesar la foto (no se pudo leer: Connection timed out)."},
      {"archivo que acaba a medias", mitad, 0, Causa::kCortada,
       std::string(frase(Causa::kCortada))},
      {"archivo vacío", 0, 0, Causa::kCortada, std::string(frase(Causa::kCortada))},
      {"lectura interrumpida por una señal", mitad, EINTR, Causa::kOtra, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    DiscoAveriado disco{.bytes = foto, .corte = c.corte, .error = c.error};
    Causa causa = Causa::kOtra;
    EXPECT_EQ(decodificar_desde(disco, causa), c.motivo);
    EXPECT_EQ(causa, c.causa);
  }
}

// The same through the whole stamper, on a file whose reads the system
// fails with an input/output error (/proc/self/mem is unreadable at its
// start): the photo fails with that reason and nothing is written.
TEST(DiscoAveriadoTest, LaFotoFallaConElMotivoDeLaLectura) {
  CarpetaTemporal salida;
  std::string legible;
  const std::string m = motivo_de_fallo("/proc/self/mem", salida.ruta(), &legible);
  EXPECT_EQ(legible, frase(Causa::kErrorLectura)) << m;
  EXPECT_NE(m.find("Input/output error"), std::string::npos) << m;
  EXPECT_TRUE(nombres_en(salida.ruta()).empty());
}

// A failure without a sentence of its own: the general sentence, then the
// system's own words (here an output name over Linux's 255 bytes).
TEST(MotivosTest, OtroFalloLlevaLasPalabrasDelSistema) {
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32));
  CarpetaTemporal origen, salida;
  const std::string largo = std::string(250, 'b') + ".jpg";
  prueba::escribir(origen / largo, base);
  try {
    generar_overlay(origen / largo, largo, "x", salida.ruta(), prueba::fuentes_de_prueba());
    ADD_FAILURE() << "no error";
  } catch (const ErrorOverlay& e) {
    EXPECT_EQ(e.causa(), Causa::kOtra);
    EXPECT_TRUE(e.motivo().starts_with("No se pudo procesar la foto (")) << e.motivo();
    EXPECT_TRUE(e.motivo().ends_with(": File name too long).")) << e.motivo();
  }
}

}  // namespace
}  // namespace stamping
