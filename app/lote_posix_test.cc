// The batch over what a Linux file system allows and Windows does not: names
// that are not UTF-8 and names at the 255-byte limit.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/lote.h"
#include "app/prueba_util.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace prueba;  // fixtures: folders and photos made on the fly

// Whatever a card holds: names that are not UTF-8, names at the file
// system's length limit, a photo that vanishes after the listing. Each is
// listed and stamped or given its own reason, byte for byte, and the rest of
// the batch goes on.
TEST(Lote, HostileNamesAndVanishingPhotos) {
  CarpetaTemporal origen;
  CarpetaTemporal salida;
  const std::string latin1 = "vuelo_\xF1" "and\xFA.jpg";        // not UTF-8
  const std::string largo = std::string(239, 'a') + ".jpg";   // output: 251 bytes
  const std::string demasiado = std::string(250, 'b') + ".JPG";  // output: 262 bytes
  for (const std::string& nombre : {latin1, largo, demasiado, std::string("se_va.jpg")}) {
    escribir_foto(origen / nombre);
  }
  std::vector<std::string> archivos = listar_jpeg(origen.ruta());
  std::sort(archivos.begin(), archivos.end());
  ASSERT_EQ(archivos, (std::vector<std::string>{largo, demasiado, "se_va.jpg", latin1}));
  fs::remove(origen / "se_va.jpg");

  std::vector<std::string> motivos;
  for (const std::string& nombre : archivos) {
    motivos.push_back(estampar_foto(origen.ruta(), nombre, "© Peltaron", salida.ruta()).motivo);
  }
  EXPECT_EQ(motivos[0], "");
  // No sentence of its own: the system's words are kept for a bug report.
  EXPECT_TRUE(motivos[1].starts_with("No se pudo procesar la foto (")) << motivos[1];
  EXPECT_NE(motivos[1].find("File name too long"), std::string::npos) << motivos[1];
  EXPECT_EQ(motivos[2], "El archivo o su carpeta ya no existe.");
  EXPECT_EQ(motivos[3], "");
  EXPECT_EQ(nombres_en(salida.ruta()),
            (std::vector<std::string>{std::string(239, 'a') + "_overlay.jpg",
                                      "vuelo_\xF1" "and\xFA_overlay.jpg"}));
}

}  // namespace
}  // namespace app
