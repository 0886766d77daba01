// The reasons a user reads when a photo fails: each cause met on an ordinary
// day has its Spanish sentence; anything else keeps the technical text.
#include "archivos/motivos.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "estampado/jpeg_io.h"
#include "estampado/overlay.h"
#include "estampado/presupuesto_memoria.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;

// Real failures, made on the spot, and the text the user gets for each.
TEST(MotivosTest, CadaFalloComunTieneSuFrase) {
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32));
  std::string doce_bits = base;
  doce_bits[prueba::posicion_sof(base) + 4] = 12;
  prueba::OpcionesJpeg opciones_progresivo;
  opciones_progresivo.progresivo = true;
  const std::string progresivo =
      prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32), opciones_progresivo);
  std::string sin_perdida = base;
  sin_perdida[prueba::posicion_sof(base) + 1] = static_cast<char>(0xC3);

  CarpetaTemporal origen, salida;
  const std::string foto = origen / "f.jpg";
  // Each case prepares the source at `foto` and may return another output
  // folder; by default the output goes to `salida`.
  const struct {
    const char* que;
    std::function<std::string()> preparar;
    Causa causa;
  } casos[] = {
      {"PNG con nombre de foto",
       [&] { prueba::escribir(foto, "\x89PNG\r\n\x1a\n datos"); return salida.ruta(); },
       Causa::kNoEsJpeg},
      {"copia cortada",
       [&] { prueba::escribir(foto, base.substr(0, base.size() / 2)); return salida.ruta(); },
       Causa::kCortada},
      {"archivo vacío", [&] { prueba::escribir(foto, ""); return salida.ruta(); },
       Causa::kCortada},
      {"datos dañados",
       [&] { prueba::escribir(foto, base.substr(0, base.size() / 2) + "\xFF\xD3" +
                                        base.substr(base.size() / 2));
             return salida.ruta(); },
       Causa::kDanada},
      {"12 bits", [&] { prueba::escribir(foto, doce_bits); return salida.ruta(); },
       Causa::kNoSoportada},
      {"sin pérdida", [&] { prueba::escribir(foto, sin_perdida); return salida.ruta(); },
       Causa::kNoSoportada},
      {"65500 x 65500",
       [&] { prueba::escribir(foto, prueba::con_dimensiones(base, 65500, 65500));
             return salida.ruta(); },
       Causa::kDemasiadoGrande},
      {"progresivo de 20000 x 14000: no cabe en un equipo de 1 GiB",
       [&] { prueba::escribir(foto, prueba::con_dimensiones(progresivo, 20000, 14000));
             return salida.ruta(); },
       Causa::kDemasiadaMemoria},
      {"694 escaneos",
       [&] { prueba::escribir(foto, prueba::con_muchos_escaneos()); return salida.ruta(); },
       Causa::kDemasiadosEscaneos},
      {"la foto es una carpeta", [&] { fs::create_directory(foto); return salida.ruta(); },
       Causa::kCarpetaEnMedio},
      {"una carpeta ocupa el nombre de la copia",
       [&] { prueba::escribir(foto, base); fs::create_directory(salida / "f_overlay.jpg");
             return salida.ruta(); },
       Causa::kCarpetaEnMedio},
      {"la foto ya no está", [&] { return salida.ruta(); }, Causa::kNoExiste},
      {"la carpeta de salida ya no está",
       [&] { prueba::escribir(foto, base); return salida / "borrada"; }, Causa::kNoExiste},
  };
  // The memory a photo may take depends on the machine's: these photos are
  // stamped as on a machine of 1 GiB, where one may take 768 MiB.
  PresupuestoMemoria un_gigabyte(PresupuestoMemoria::kCapacidadDelProceso, uint64_t{1} << 30);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    fs::remove_all(foto);
    fs::remove_all(salida / "f_overlay.jpg");
    const std::string carpeta_salida = c.preparar();
    try {
      generar_overlay_como(foto, "x", carpeta_salida, "f_overlay.jpg",
                           prueba::fuentes_de_prueba(), {.presupuesto = &un_gigabyte});
      ADD_FAILURE() << "no error";
    } catch (const ErrorOverlay& e) {
      EXPECT_EQ(e.causa(), c.causa) << e.what();
      EXPECT_EQ(e.motivo(), frase(c.causa)) << e.what();
    }
  }
}

// The causes no test here can bring about (root ignores permissions, memory
// and a write error other than a full disk are hard to run out of), read
// from the codes the file and JPEG layers hand over.
TEST(MotivosTest, CodigosSinFixture) {
  const struct {
    const char* que;
    Causa obtenida;
    Causa esperada;
  } casos[] = {
      {"EACCES", causa_de_errno(EACCES), Causa::kSinPermiso},
      {"EPERM", causa_de_errno(EPERM), Causa::kSinPermiso},
      {"ENOSPC", causa_de_errno(ENOSPC), Causa::kDiscoLleno},
      {"EROFS", causa_de_errno(EROFS), Causa::kSoloLectura},
      {"ENOMEM", causa_de_errno(ENOMEM), Causa::kSinMemoria},
      {"EIO", causa_de_errno(EIO), Causa::kOtra},
      {"lectura con EIO", causa_de_lectura(EIO), Causa::kErrorLectura},
      {"lectura con EACCES", causa_de_lectura(EACCES), Causa::kSinPermiso},
      {"lectura con ETIMEDOUT", causa_de_lectura(ETIMEDOUT), Causa::kOtra},
      {"lectura de libjpeg con EIO", causa_de_jpeg(JERR_FILE_READ, EIO), Causa::kErrorLectura},
      {"escritura con EIO", causa_de_jpeg(JERR_FILE_WRITE, EIO), Causa::kOtra},
      {"escritura con ENOSPC", causa_de_jpeg(JERR_FILE_WRITE, ENOSPC), Causa::kDiscoLleno},
      {"escritura con EFBIG", causa_de_jpeg(JERR_FILE_WRITE, EFBIG), Causa::kOtra},
      {"sin memoria", causa_de_jpeg(JERR_OUT_OF_MEMORY, 0), Causa::kSinMemoria},
      {"mal uso de la biblioteca", causa_de_jpeg(JERR_BAD_STATE, 0), Causa::kOtra},
      {"código desconocido", causa_de_jpeg(JMSG_LASTMSGCODE + 3, 0), Causa::kOtra},
  };
  for (const auto& c : casos) EXPECT_EQ(c.obtenida, c.esperada) << c.que;

  EXPECT_EQ(motivo_legible(Causa::kDiscoLleno, "Output file write error"),
            "El disco de destino está lleno.");
  EXPECT_EQ(motivo_legible(Causa::kOtra, "Input/output error"),
            "No se pudo procesar la foto (Input/output error).");
}

}  // namespace
}  // namespace stamping
