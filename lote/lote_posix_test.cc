// The batch over what a Linux file system allows and Windows does not: names
// that are not UTF-8 and names at the 255-byte limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lote/lote.h"
#include "lote/prueba_util.h"
#include "stamping/texto.h"

namespace lote {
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

  const std::vector<std::string> salidas = nombres_de_salida(archivos, std::nullopt);
  std::vector<std::string> motivos;
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    motivos.push_back(estampar_foto(origen.ruta(), archivos[i], "© Peltaron", salida.ruta(),
                                    fuentes_de_prueba(), salidas[i])
                          .motivo);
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
}  // namespace lote

namespace lote {
namespace {

// A memory card's tree: flights in folders of their own, equal names in two
// of them, links that would loop or leave the tree, the output folder inside
// the source, and a folder that can't be read.
TEST(ListarArbol, RecorreLaTarjetaEnOrdenDeBytesSinSalirNiRepetir) {
  CarpetaTemporal fuera;
  CarpetaTemporal dcim;
  for (const char* nombre : {"101MEDIA/DJI_0001.JPG", "100MEDIA/DJI_0001.JPG", "a.jpg",
                             "DJI_202406131512_001/sub/profundo.jpeg", "100MEDIA/notas.txt",
                             "vacia/.keep"}) {
    fs::create_directories(fs::path(dcim / nombre).parent_path());
    escribir_foto(dcim / nombre);
  }
  escribir_foto(fuera / "ajena.jpg");
  fs::create_directory_symlink(dcim.ruta(), dcim / "bucle");
  fs::create_directory_symlink(fuera.ruta(), dcim / "enlace_fuera");
  const std::string ilegible = cadena_ilegible(dcim.ruta(), "zona_larga");
  const std::string salida = crear_carpeta_salida(dcim.ruta());  // DCIM/overlay
  escribir_foto(unir_ruta(salida, "vieja_overlay.jpg"));

  const ListadoArbol listado = listar_jpeg_arbol(dcim.ruta(), salida);
  EXPECT_EQ(listado.archivos,
            (std::vector<std::string>{"100MEDIA/DJI_0001.JPG", "101MEDIA/DJI_0001.JPG",
                                      "DJI_202406131512_001/sub/profundo.jpeg", "a.jpg"}));
  ASSERT_EQ(listado.carpetas_fallidas.size(), 1u);
  EXPECT_TRUE(ilegible.starts_with(listado.carpetas_fallidas[0].carpeta()));
  EXPECT_EQ(listado.carpetas_fallidas[0].motivo(), "la ruta es demasiado larga");
  EXPECT_TRUE(linea_carpeta_fallida(listado.carpetas_fallidas[0])
                  .ends_with(": no se pudo leer la carpeta (la ruta es demasiado larga)"));

  // Each output goes under the output folder in its own relative folder.
  const std::vector<std::string> salidas = nombres_de_salida(dcim.ruta(), listado.archivos, salida);
  EXPECT_EQ(salidas, (std::vector<std::string>{"100MEDIA/DJI_0001_overlay.jpg",
                                               "101MEDIA/DJI_0001_overlay.jpg",
                                               "DJI_202406131512_001/sub/profundo_overlay.jpg",
                                               "a_overlay.jpg"}));
  const auto fuentes = stamping::CatalogoFuentes::nuevo_del_sistema();
  for (std::size_t i = 0; i < salidas.size(); ++i) {
    const Resultado r = estampar_foto(dcim.ruta(), listado.archivos[i], kCopyright, salida,
                                      *fuentes, salidas[i]);
    EXPECT_TRUE(r.hecho) << r.motivo;
    EXPECT_EQ(r.salida, unir_ruta(salida, salidas[i]));
    EXPECT_TRUE(fs::is_regular_file(r.salida)) << r.salida;
  }
  // A second run over the same card finds the same photos: the copies made
  // inside it are not listed.
  EXPECT_EQ(listar_jpeg_arbol(dcim.ruta(), salida).archivos, listado.archivos);
}

}  // namespace
}  // namespace lote
