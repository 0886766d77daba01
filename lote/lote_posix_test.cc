// The batch over what a Linux file system allows and Windows does not: names
// that are not UTF-8 and names at the 255-byte limit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "leyenda/texto.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"
#include "lote/vista_previa.h"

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
  // The links to folders were left out, and said.
  EXPECT_EQ(listado.enlaces_omitidos, (std::vector<std::string>{"bucle", "enlace_fuera"}));
}

// Links of every kind in a tree: to a folder outside, to a photo outside,
// to a photo inside, to nothing. None is followed, whatever its name, and
// each that could have been a photo or a folder of them is named, in the
// walk's order; the flat listing does the same for its one level.
TEST(ListarArbol, NingunEnlaceSeSigueYCadaUnoSeNombra) {
  CarpetaTemporal fuera;
  CarpetaTemporal raiz;
  escribir_foto(fuera / "ajena.jpg");
  escribir(fuera / "ajena.txt", "texto");
  fs::create_directories(raiz / "dentro");
  escribir_foto(raiz / "dentro/propia.jpg");
  fs::create_directory_symlink(fuera.ruta(), raiz / "a_carpeta_fuera");
  fs::create_symlink(fuera / "ajena.jpg", raiz / "dentro/a_foto_fuera.jpg");
  fs::create_symlink(raiz / "dentro/propia.jpg", raiz / "b_foto_dentro.JPG");
  fs::create_symlink(raiz / "no_existe", raiz / "c_rota.jpeg");
  fs::create_symlink(fuera / "ajena.txt", raiz / "d_texto.txt");  // no photo: unnamed

  const ListadoArbol listado = listar_jpeg_arbol(raiz.ruta(), raiz / "overlay");
  EXPECT_EQ(listado.archivos, std::vector<std::string>{"dentro/propia.jpg"});
  EXPECT_EQ(listado.enlaces_omitidos,
            (std::vector<std::string>{"a_carpeta_fuera", "b_foto_dentro.JPG", "c_rota.jpeg",
                                      "dentro/a_foto_fuera.jpg"}));
  EXPECT_TRUE(listado.carpetas_fallidas.empty());

  std::vector<std::string> enlaces;
  EXPECT_EQ(listar_jpeg(raiz / "dentro", enlaces), std::vector<std::string>{"propia.jpg"});
  EXPECT_EQ(enlaces, std::vector<std::string>{"a_foto_fuera.jpg"});
  enlaces.clear();
  EXPECT_EQ(listar_jpeg(raiz.ruta(), enlaces), std::vector<std::string>{});
  std::sort(enlaces.begin(), enlaces.end());  // the flat listing keeps the system's order
  EXPECT_EQ(enlaces, (std::vector<std::string>{"b_foto_dentro.JPG", "c_rota.jpeg"}));

  // A run says so in its closing text and stamps only the photo of its own.
  CarpetaTemporal destino;
  const Lote lote = preparar_lote(raiz.ruta(), destino.ruta(), true);
  EXPECT_EQ(lote.archivos, listado.archivos);
  EXPECT_EQ(lote.enlaces_omitidos, listado.enlaces_omitidos);
  EXPECT_EQ(texto_cierre(1, 1, {}, {}, lote.enlaces_omitidos),
            "Se han procesado 1 imágenes.\nSe omitieron los enlaces: a_carpeta_fuera, "
            "b_foto_dentro.JPG, c_rota.jpeg, dentro/a_foto_fuera.jpg");
}

// The race the walk must win: a folder, real when its parent was listed, is
// swapped for a link to a folder outside just before it is opened. Whether
// the folder is near the top, where its parent is still open, or deep below
// where the walk holds no folder open and goes down again from the deepest
// one it holds, the link is not entered, and it is named like any link.
TEST(ListarArbol, UnaCarpetaCambiadaPorUnEnlaceTrasListarNoSeRecorre) {
  for (const int profundidad : {1, 45}) {
    SCOPED_TRACE(profundidad);
    CarpetaTemporal fuera;
    CarpetaTemporal raiz;
    escribir_foto(fuera / "ajena.jpg");
    std::string camino;  // "n/n/.../n", profundidad - 1 levels
    for (int i = 1; i < profundidad; ++i) camino += (camino.empty() ? "" : "/") + std::string("n");
    const std::string base = camino.empty() ? "" : camino + "/";
    fs::create_directories(raiz / (base + "vuelo"));
    escribir_foto(raiz / (base + "vuelo/propia.jpg"));
    escribir_foto(raiz / (base + "zeta.jpg"));

    std::vector<std::string> abiertas;
    const ListadoArbol listado =
        listar_jpeg_arbol(raiz.ruta(), raiz / "overlay", [&](const std::string& relativa) {
          abiertas.push_back(relativa);
          if (relativa != base + "vuelo") return;
          fs::rename(raiz / relativa, raiz / (base + "apartada"));
          fs::create_directory_symlink(fuera.ruta(), raiz / relativa);
        });
    ASSERT_EQ(abiertas.size(), static_cast<std::size_t>(profundidad));
    EXPECT_EQ(listado.archivos, std::vector<std::string>{base + "zeta.jpg"});
    EXPECT_EQ(listado.enlaces_omitidos, std::vector<std::string>{base + "vuelo"});
    EXPECT_TRUE(listado.carpetas_fallidas.empty());
  }
}

// An ancestor swapped for a link while the walk is deep below it, where it
// holds no folder open: going down again from the deepest folder it holds,
// the walk meets the link and goes no further. The link leads to a copy of
// the same names outside, so following it would list that copy's photo.
// (Where the sub-folder goes is the walk's business: not entered, or found
// in the real folder moved aside; never outside.)
TEST(ListarArbol, UnAntepasadoCambiadoPorUnEnlaceNoSeSigueAlBajarDeNuevo) {
  CarpetaTemporal fuera;
  CarpetaTemporal raiz;
  std::string camino;
  for (int i = 0; i < 40; ++i) camino += (camino.empty() ? "" : "/") + std::string("n");
  fs::create_directories(raiz / (camino + "/a"));
  fs::create_directories(raiz / (camino + "/b"));
  escribir_foto(raiz / (camino + "/a/propia.jpg"));
  escribir_foto(raiz / (camino + "/b/propia.jpg"));
  // The copy outside stands for the part of the chain below level 35.
  const std::string tramo_alto = camino.substr(0, 35 * 2 - 1);  // 35 levels
  const std::string tramo_bajo = camino.substr(35 * 2);         // the other 5
  fs::create_directories(fuera / (tramo_bajo + "/b"));
  escribir_foto(fuera / (tramo_bajo + "/b/ajena.jpg"));

  const ListadoArbol listado =
      listar_jpeg_arbol(raiz.ruta(), raiz / "overlay", [&](const std::string& relativa) {
        if (relativa != camino + "/b") return;
        fs::rename(raiz / tramo_alto, raiz / (tramo_alto + "_apartada"));
        fs::create_directory_symlink(fuera.ruta(), raiz / tramo_alto);
      });
  ASSERT_FALSE(listado.archivos.empty());
  EXPECT_EQ(listado.archivos[0], camino + "/a/propia.jpg");
  for (const std::string& archivo : listado.archivos) {
    EXPECT_EQ(archivo.find("ajena"), std::string::npos) << archivo;
  }
}

// The race a run must win after its listing: a photo not yet begun, or a
// folder on its way, swapped for a link to a photo outside with values of
// its own. The photo fails with the link's reason, nothing of the outside
// photo reaches the run (no value, no copy, not its age: a copy already
// done is not taken for done through it), and the others are stamped.
TEST(LoteEnlaces, UnaFotoOSuCarpetaCambiadaPorUnEnlaceTrasListarFallaSinLeerLaDeFuera) {
  const struct {
    const char* que;
    bool subcarpetas;
    const char* foto;       // the photo swapped, as the run names it
    const char* cambiada;   // what is swapped for a link: the photo or a folder of it
    bool omitir_hechas;     // after a first run made its copy
  } casos[] = {
      {"la foto", false, "a.jpg", "a.jpg", false},
      {"la foto, con su copia ya hecha", false, "a.jpg", "a.jpg", true},
      {"la foto de una subcarpeta", true, "vuelo/a.jpg", "vuelo/a.jpg", false},
      {"su carpeta, tras el recorrido", true, "vuelo/a.jpg", "vuelo", false},
      {"una carpeta más arriba", true, "n/vuelo/a.jpg", "n", false},
      {"su carpeta, con su copia ya hecha", true, "vuelo/a.jpg", "vuelo", true},
  };
  const std::string ajena = foto_con_xmp(64, 48, "+11.1111111", "+22.2222222");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    CarpetaTemporal fuera, raiz, destino;
    // The outside holds the same names, so that a link followed anywhere
    // on the way finds a photo.
    fs::create_directories(fs::path(fuera / c.foto).parent_path());
    escribir(fuera / c.foto, ajena);
    escribir(fuera / fs::path(c.foto).filename().string(), ajena);
    fs::create_directories(fs::path(raiz / c.foto).parent_path());
    escribir(raiz / c.foto, foto_con_xmp(64, 48, "+1.5", "-2.5"));
    escribir(raiz / "b.jpg", foto_con_xmp(64, 48, "+3.5", "-4.5"));

    Lote lote = preparar_lote(raiz.ruta(), destino.ruta(), c.subcarpetas);
    ASSERT_EQ(lote.archivos.size(), 2u);
    // The flat listing keeps the system's order.
    const std::size_t i = lote.archivos[0] == c.foto ? 0 : 1;
    ASSERT_EQ(lote.archivos[i], c.foto);
    const std::string copia = unir_ruta(lote.carpeta_salida, lote.salidas[i]);
    std::string copia_antes;
    if (c.omitir_hechas) {
      ASSERT_TRUE(estampar_en_paralelo(lote, 1, {})[i]->hecho);
      copia_antes = stamping::prueba::leer(copia);
      lote.omitir_hechas = true;
    }
    const std::string cambiada = raiz / c.cambiada;
    fs::rename(cambiada, cambiada + "_apartada");
    const std::string destino_enlace = fuera / fs::path(c.cambiada).filename().string();
    if (fs::is_directory(destino_enlace)) {
      fs::create_directory_symlink(destino_enlace, cambiada);
    } else {
      fs::create_symlink(destino_enlace, cambiada);
    }

    const std::vector<std::optional<Resultado>> resultados = estampar_en_paralelo(lote, 1, {});
    ASSERT_EQ(resultados.size(), 2u);
    EXPECT_TRUE(resultados[1 - i]->hecho) << resultados[1 - i]->motivo;
    const Resultado& r = *resultados[i];
    EXPECT_FALSE(r.hecho);
    EXPECT_FALSE(r.ya_hecha);
    EXPECT_EQ(r.motivo, stamping::frase(stamping::Causa::kEnlace));
    EXPECT_EQ(r.datos, stamping::MetadatosDji{});
    EXPECT_EQ(r.leyenda.find("11.111"), std::string::npos) << r.leyenda;
    if (c.omitir_hechas) {
      EXPECT_EQ(stamping::prueba::leer(copia), copia_antes);
    } else {
      EXPECT_FALSE(fs::exists(copia));
    }
    EXPECT_TRUE(temporales_en(lote.carpeta_salida).empty());
  }
}

// The caption's preview reads its photo as a run does: one swapped for a
// link after the listing shows neither the outside photo nor its values.
TEST(LoteEnlaces, LaVistaPreviaNoLeeUnaFotoCambiadaPorUnEnlace) {
  CarpetaTemporal fuera, raiz;
  escribir(fuera / "a.jpg", foto_con_xmp(64, 48, "+11.1111111", "+22.2222222"));
  escribir(raiz / "a.jpg", foto_con_xmp(64, 48, "+1.5", "-2.5"));
  const std::optional<std::string> primera = primera_foto(raiz.ruta(), "", false);
  ASSERT_EQ(primera, "a.jpg");
  fs::remove(raiz / "a.jpg");
  fs::create_symlink(fuera / "a.jpg", raiz / "a.jpg");
  FotoReducida reducida;
  const VistaPrevia vista = vista_previa_de_foto(raiz.ruta(), *primera, {}, kCopyright,
                                                 fuentes_de_prueba(), 64, 48, reducida);
  EXPECT_EQ(vista.problema, "a.jpg: " + std::string(stamping::frase(stamping::Causa::kEnlace)));
  EXPECT_TRUE(vista.imagen.pixeles.empty());
  EXPECT_EQ(vista.leyenda.find("11.111"), std::string::npos) << vista.leyenda;
}

// However deep the tree, the walk holds only a few folders open at once (a
// card's worth of levels would otherwise exhaust the descriptors), and it
// still finds the photo at the bottom.
TEST(ListarArbol, UnArbolHondoNoAgotaLosDescriptores) {
  CarpetaTemporal raiz;
  std::string camino;
  for (int i = 0; i < 120; ++i) camino += (camino.empty() ? "" : "/") + std::string("n");
  fs::create_directories(raiz / camino);
  escribir_foto(raiz / (camino + "/fondo.jpg"));
  const std::size_t antes = stamping::prueba::descriptores_abiertos();
  std::size_t mas_abiertos = antes;
  const ListadoArbol listado = listar_jpeg_arbol(
      raiz.ruta(), raiz / "overlay",
      [&](const std::string&) {
        mas_abiertos = std::max(mas_abiertos, stamping::prueba::descriptores_abiertos());
      });
  EXPECT_EQ(listado.archivos, std::vector<std::string>{camino + "/fondo.jpg"});
  EXPECT_LE(mas_abiertos - antes, 40u);
}

}  // namespace
}  // namespace lote

namespace lote {
namespace {

// The bytes this process has read so far, as the system counts them.
std::uint64_t bytes_leidos() {
  std::ifstream io("/proc/self/io");
  std::string clave;
  std::uint64_t valor = 0;
  while (io >> clave >> valor) {
    if (clave == "rchar:") return valor;
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// A photo skipped by a resumed run is not read whole, whatever its size and
// whatever its metadata lacks (without them, the reader of the four values
// would scan it to its end): 8 MiB more of a photo add less than 256 KiB to
// what the run reads.
TEST(OmitirHechas, UnaFotoOmitidaNoSeLeeEntera) {
  const auto leidos_al_reanudar = [](std::size_t relleno) -> std::uint64_t {
    CarpetaTemporal origen, destino;
    // No XMP; the filler after the image's end, which decoders don't read.
    escribir(origen / "a.jpg", stamping::prueba::codificar_jpeg(
                                   stamping::prueba::imagen_de_prueba(64, 48)) +
                                   std::string(relleno, 'x'));
    Lote lote = preparar_lote(origen.ruta(), destino.ruta(), false);
    lote.omitir_hechas = true;
    const auto primera = estampar_en_paralelo(lote, 1, {});
    EXPECT_TRUE(primera[0] && primera[0]->hecho);
    const std::uint64_t antes = bytes_leidos();
    const auto r = estampar_en_paralelo(lote, 1, {});
    const std::uint64_t leidos = bytes_leidos() - antes;
    EXPECT_TRUE(r[0] && r[0]->ya_hecha);
    return leidos;
  };
  const std::uint64_t pequena = leidos_al_reanudar(0);
  const std::uint64_t grande = leidos_al_reanudar(8 << 20);
  EXPECT_LT(grande, pequena + (256u << 10)) << pequena << " bytes leídos sin el relleno";
}

}  // namespace
}  // namespace lote
