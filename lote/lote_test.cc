#include "lote/lote.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivos/plegado.h"
#include "archivos/plegado.h"
#include "estampado/overlay.h"
#include "lote/huella.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"
#include "pruebas/exif_prueba.h"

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

  const Resultado bien = estampar_foto(origen.ruta(), "bien.jpg", "© Peltaron", salida.ruta(),
                                       fuentes_de_prueba(), "bien_overlay.jpg");
  EXPECT_TRUE(bien.hecho) << bien.motivo;
  EXPECT_EQ(bien.salida, salida / "bien_overlay.jpg");
  EXPECT_EQ(bien.datos, stamping::MetadatosDji{});  // the fixture carries no XMP
  const Resultado roto = estampar_foto(origen.ruta(), "roto.jpg", "© Peltaron", salida.ruta(),
                                       fuentes_de_prueba(), "roto_overlay.jpg");
  EXPECT_FALSE(roto.hecho);
  EXPECT_EQ(roto.motivo, "El archivo no es una foto JPEG.");
  EXPECT_EQ(roto.salida, "");
  EXPECT_EQ(nombres_en(salida.ruta()), std::vector<std::string>{"bien_overlay.jpg"});
}

// A run's caption options reach every photo's caption: the date and
// heading are read for it, and the copy carries exactly that caption; with
// no choice made, nothing more is read and the caption is the usual one.
TEST(EstamparFoto, TheRunsCaptionOptionsReachEveryPhoto) {
  CarpetaTemporal origen, destino;
  stamping::prueba::Exif exif;
  exif.en_exif(stamping::prueba::Exif::texto(0x9003, "2024:06:13 15:12:08"))
      .en_exif(stamping::prueba::Exif::texto(0x9011, "+02:00"))
      .ref(0x0010, 'T').dms(0x0011, {{1543, 10}});
  stamping::prueba::OpcionesJpeg jpeg;
  jpeg.app1 = std::string("Exif\0\0", 6) + exif.tiff();
  const std::string bytes =
      stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(400, 300), jpeg);
  escribir(origen / "f.jpg", bytes);

  Lote lote = preparar_lote(origen.ruta(), destino.ruta(), false);
  const std::string por_defecto = "LAT: N/A | LON: N/A | ALT (MSL): N/A | RELATIVE ALT: N/A | © Peltaron";
  const auto r0 = estampar_en_paralelo(lote, 1, {});
  ASSERT_TRUE(r0[0] && r0[0]->hecho) << r0[0]->motivo;
  EXPECT_EQ(r0[0]->leyenda, por_defecto);
  EXPECT_EQ(r0[0]->fecha_rumbo, stamping::FechaRumbo{});  // not even looked for

  lote.leyenda.altitud = lote.leyenda.altitud_relativa = false;
  lote.leyenda.fecha = lote.leyenda.rumbo = lote.leyenda.texto_propio = true;
  lote.leyenda.texto = "Torre 7";
  const auto r = estampar_en_paralelo(lote, 2, {});
  ASSERT_TRUE(r[0] && r[0]->hecho) << r[0]->motivo;
  const std::string leyenda =
      "LAT: N/A | LON: N/A | DATE: 2024-06-13 15:12:08 UTC+02:00 | HEADING: 154° SE | Torre 7 | "
      "© Peltaron";
  EXPECT_EQ(r[0]->leyenda, leyenda);
  EXPECT_EQ(r[0]->fecha_rumbo.fuente_fecha, stamping::FuenteFecha::kExifOriginal);
  EXPECT_EQ(r[0]->fecha_rumbo.fuente_rumbo, stamping::FuenteRumbo::kExifGps);
  // The copy also records how it was made, and from what.
  stamping::OpcionesCopia con_huella;
  const std::optional<IdentidadOrigen> identidad = identidad_origen(origen / "f.jpg");
  ASSERT_TRUE(identidad);
  con_huella.comentario = huella_foto(huella_copia(lote.leyenda, lote.copia), *identidad,
                                      {{r[0]->datos, r[0]->procedencia}, r[0]->fecha_rumbo});
  ASSERT_NE(con_huella.comentario.find("\nfecha=exif:DateTimeOriginal 2024-06-13T15:12:08+02:00"
                                       "\nrumbo=exif:GPSImgDirection verdadero +154.300000000"),
            std::string::npos)
      << con_huella.comentario;
  std::string esperada;
  stamping::estampar_en_memoria(bytes, leyenda, fuentes_de_prueba(), esperada, con_huella);
  EXPECT_TRUE(stamping::prueba::leer(r[0]->salida) == esperada);
}

// A run resumed into a destination that holds a copy of another photo
// under this photo's name makes it again: another flight's photo of the
// same name, carrying its capture time as its modification time (older
// than the copy); the same photo geotagged with its time kept; a copy made
// by a version whose fingerprint named no photo. The copy, the values
// reported and the caption are then this photo's, as a run into an empty
// destination gives them, and the next resumed run skips it.
TEST(OmitirHechas, UnaCopiaDeOtraFotoSeEstampaDeNuevo) {
  using namespace std::chrono_literals;
  // Large enough for their captions to differ in the copies' pixels.
  const std::string vuelo_a = foto_con_xmp(400, 300, "+1.5", "-2.5");
  const std::string vuelo_b = foto_con_xmp(400, 300, "+7.5", "-8.5");
  std::string geoetiquetada = vuelo_b;
  geoetiquetada.replace(geoetiquetada.find("+7.5"), 4, "+7.6");
  const auto hace = fs::file_time_type::clock::now() - 1h;
  const struct {
    const char* que;
    std::string antes;  // the photo whose copy is in the destination
    std::string ahora;  // the photo under that name when the run resumes
    fs::file_time_type momento_ahora;
    bool version_anterior;  // the copy's fingerprint is an earlier version's
  } casos[] = {
      {"el vuelo B tras el A, con la hora de su toma", vuelo_a, vuelo_b, hace - 24h, false},
      {"geoetiquetada con su hora", vuelo_b, geoetiquetada, hace, false},
      {"copia de una versión anterior", vuelo_b, vuelo_b, hace, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    CarpetaTemporal origen, destino, vacio;
    const std::string foto = origen / "DJI_0001.JPG";
    escribir(foto, c.antes);
    fs::last_write_time(ruta_fs(foto), hace);
    Lote lote = preparar_lote(origen.ruta(), destino.ruta(), false);
    lote.omitir_hechas = true;
    if (c.version_anterior) {
      // As it wrote them: the run's line alone, the copy newer than its photo.
      stamping::OpcionesCopia anterior;
      anterior.comentario = huella_copia(lote.leyenda, lote.copia);
      stamping::generar_overlay_como(foto, "x", lote.carpeta_salida, lote.salidas[0],
                                     fuentes_de_prueba(), {}, anterior);
    } else {
      const auto r = estampar_en_paralelo(lote, 1, {});
      ASSERT_TRUE(r[0] && r[0]->hecho);
    }
    escribir(foto, c.ahora);
    fs::last_write_time(ruta_fs(foto), c.momento_ahora);

    const auto r = estampar_en_paralelo(lote, 1, {});
    const auto nueva = estampar_en_paralelo(preparar_lote(origen.ruta(), vacio.ruta(), false), 1, {});
    ASSERT_TRUE(r[0] && r[0]->hecho && nueva[0] && nueva[0]->hecho);
    EXPECT_FALSE(r[0]->ya_hecha);
    EXPECT_EQ(r[0]->datos, nueva[0]->datos);
    EXPECT_EQ(r[0]->leyenda, nueva[0]->leyenda);
    EXPECT_TRUE(stamping::prueba::leer(r[0]->salida) == stamping::prueba::leer(nueva[0]->salida));

    const auto otra = estampar_en_paralelo(lote, 1, {});
    ASSERT_TRUE(otra[0] && otra[0]->hecho);
    EXPECT_TRUE(otra[0]->ya_hecha);
    EXPECT_EQ(otra[0]->datos, nueva[0]->datos);
  }
}

// A photo skipped by a resumed run reports what a run into an empty
// destination reports of it: its values and where each came from, its date
// and heading with their sources, its caption; its fingerprint says all of
// it, so its metadata is not read again.
TEST(OmitirHechas, LaOmitidaDaLoQueDariaUnaNueva) {
  CarpetaTemporal origen, destino, vacio;
  stamping::prueba::Exif exif = stamping::prueba::exif_completo(false);
  exif.en_exif(stamping::prueba::Exif::texto(0x9003, "2024:06:13 15:12:08"))
      .en_exif(stamping::prueba::Exif::texto(0x9011, "-05:30"))
      .ref(0x0010, 'M').dms(0x0011, {{1543, 10}});
  stamping::prueba::OpcionesJpeg jpeg;
  jpeg.app1 = exif.app1();
  escribir(origen / "f.jpg",
           stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(96, 64), jpeg));
  const auto preparado = [&](const std::string& carpeta) {
    Lote lote = preparar_lote(origen.ruta(), carpeta, false);
    lote.omitir_hechas = true;
    lote.leyenda.fecha = lote.leyenda.rumbo = lote.leyenda.texto_propio = true;
    lote.leyenda.texto = "Torre 7";
    lote.leyenda.coordenadas = stamping::FormatoCoordenadas::kGms;
    lote.leyenda.unidades = stamping::UnidadAltitud::kPies;
    return lote;
  };
  const Lote lote = preparado(destino.ruta());
  const auto primera = estampar_en_paralelo(lote, 1, {});
  const auto segunda = estampar_en_paralelo(lote, 1, {});
  const auto nueva = estampar_en_paralelo(preparado(vacio.ruta()), 1, {});
  ASSERT_TRUE(primera[0] && segunda[0] && nueva[0]);
  ASSERT_TRUE(segunda[0]->ya_hecha);
  for (const auto* r : {&*primera[0], &*segunda[0]}) {
    EXPECT_EQ(r->datos, nueva[0]->datos);
    EXPECT_EQ(r->procedencia, nueva[0]->procedencia);
    EXPECT_EQ(r->fecha_rumbo, nueva[0]->fecha_rumbo);
    EXPECT_EQ(r->leyenda, nueva[0]->leyenda);
  }
  // Each from its own source, as the photo holds them.
  EXPECT_EQ(segunda[0]->procedencia,
            (stamping::Procedencias{stamping::Procedencia::kExif, stamping::Procedencia::kExif,
                                    stamping::Procedencia::kExif, stamping::Procedencia::kNinguna}));
  EXPECT_EQ(segunda[0]->fecha_rumbo.fuente_fecha, stamping::FuenteFecha::kExifOriginal);
  EXPECT_NE(segunda[0]->leyenda.find("UTC-05:30 | HEADING: 154° SE (magnetic) | Torre 7"),
            std::string::npos)
      << segunda[0]->leyenda;
}

TEST(Lote, DestinationEqualToSourceKeepsOutputsOutOfLaterListings) {
  CarpetaTemporal carpeta;
  escribir_foto(carpeta / "uno.jpg");
  escribir_foto(carpeta / "dos.JPG");

  const std::string salida = crear_carpeta_salida(carpeta.ruta());
  const std::vector<std::string> archivos = listar_jpeg(carpeta.ruta());
  const std::vector<std::string> salidas = nombres_de_salida(carpeta.ruta(), archivos, salida);
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    EXPECT_TRUE(estampar_foto(carpeta.ruta(), archivos[i], "© Peltaron", salida,
                              fuentes_de_prueba(), salidas[i])
                    .hecho);
  }

  EXPECT_EQ(salida, carpeta / "overlay");
  EXPECT_EQ(nombres_en(salida), (std::vector<std::string>{"dos_overlay.jpg", "uno_overlay.jpg"}));
  EXPECT_EQ(listar_jpeg(carpeta.ruta()), archivos);
}

TEST(NombresDeSalida, ChoquesResueltosPorOrdenDeBytesSinDistinguirMayusculas) {
  using V = std::vector<std::string>;
  const std::optional<std::string> aparte;     // the source is not in the output folder
  const std::optional<std::string> misma("");  // the output folder is the source
  const struct {
    const char* que;
    V archivos;
    std::optional<std::string> origen_en_salida;
    V salidas;
  } casos[] = {
      {"sin choques: los nombres de siempre", {"DJI_0002.JPG", "DJI_0001.JPG", ".jpg"}, aparte,
       {"DJI_0002_overlay.jpg", "DJI_0001_overlay.jpg", ".jpg_overlay.jpg"}},
      {"tres extensiones, un nombre", {"a.jpg", "a.JPG", "a.jpeg"}, aparte,
       {"a_overlay (3).jpg", "a_overlay.jpg", "a_overlay (2).jpg"}},
      {"otra letra de caja", {"a.jpg", "A.jpg"}, aparte, {"a_overlay (2).jpg", "A_overlay.jpg"}},
      {"en otra carpeta una fuente no choca", {"x.jpg", "x_overlay.jpg"}, aparte,
       {"x_overlay.jpg", "x_overlay_overlay.jpg"}},
      {"en la misma carpeta no se pisa una fuente", {"x_overlay.jpg", "x.jpg"}, misma,
       {"x_overlay_overlay.jpg", "x_overlay (2).jpg"}},
      {"se salta también un (2) que es fuente", {"b.jpg", "B_OVERLAY (2).JPG", "b.jpeg"}, misma,
       {"b_overlay (3).jpg", "B_OVERLAY (2)_overlay.jpg", "b_overlay.jpg"}},
      // Beyond ASCII, as exFAT and NTFS fold names.
      {"Ñandú y ñandú", {"\xC3\xB1" "and\xC3\xBA.jpg", "\xC3\x91" "and\xC3\xBA.jpg"}, aparte,
       {"\xC3\xB1" "and\xC3\xBA_overlay (2).jpg", "\xC3\x91" "and\xC3\xBA_overlay.jpg"}},
      {"carpetas VUELO_É y vuelo_é: toda la ruta se pliega",
       {"vuelo_\xC3\xA9/a.jpg", "VUELO_\xC3\x89/a.jpg", "VUELO_\xC3\x89/b.jpg"}, aparte,
       {"vuelo_\xC3\xA9/a_overlay (2).jpg", "VUELO_\xC3\x89/a_overlay.jpg",
        "VUELO_\xC3\x89/b_overlay.jpg"}},
      {"griego: ΟΔΟΣ y οδος, la sigma final también",
       {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82.jpg", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3.jpg"},
       aparte,
       {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82_overlay (2).jpg",
        "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3_overlay.jpg"}},
      {"cirílico: Жук y жук", {"\xD0\xB6\xD1\x83\xD0\xBA.jpg", "\xD0\x96\xD1\x83\xD0\xBA.jpg"},
       aparte,
       {"\xD0\xB6\xD1\x83\xD0\xBA_overlay (2).jpg", "\xD0\x96\xD1\x83\xD0\xBA_overlay.jpg"}},
      {"turco: I e i chocan; ı e İ no se pliegan",
       {"\xC4\xB1.jpg", "I.jpg", "i.jpg", "\xC4\xB0.jpg"}, aparte,
       {"\xC4\xB1_overlay.jpg", "I_overlay.jpg", "i_overlay (2).jpg", "\xC4\xB0_overlay.jpg"}},
      {"ß no es ss; ẞ es ß",
       {"stra\xC3\x9F" "e.jpg", "STRASSE.jpg", "strasse.jpg", "STRA\xE1\xBA\x9E" "E.jpg"}, aparte,
       {"stra\xC3\x9F" "e_overlay (2).jpg", "STRASSE_overlay.jpg", "strasse_overlay (2).jpg",
        "STRA\xE1\xBA\x9E" "E_overlay.jpg"}},
      {"bytes que no son UTF-8 se comparan tal cual",
       {"\xF1" "and\xFA.jpg", "\xD1" "and\xFA.jpg", "\xD1" "A.jpg", "\xD1" "a.jpg"}, aparte,
       {"\xF1" "and\xFA_overlay.jpg", "\xD1" "and\xFA_overlay.jpg", "\xD1" "A_overlay.jpg",
        "\xD1" "a_overlay (2).jpg"}},
      {"un nombre que es solo la extensión, en una carpeta", {"sub/.jpg", "sub/.JPG", "sub/x.jpg"},
       aparte, {"sub/.jpg_overlay (2).jpg", "sub/.JPG_overlay.jpg", "sub/x_overlay.jpg"}},
      // The source folder "Fotos" inside the output folder: its photos'
      // paths from the output folder are taken, whatever their case.
      {"origen dentro de la salida", {"A_OVERLAY.JPG", "fotos/a.jpg", "FOTOS/B.JPG"},
       std::optional<std::string>("Fotos"),
       {"A_OVERLAY_overlay.jpg", "fotos/a_overlay (2).jpg", "FOTOS/B_overlay.jpg"}},
  };
  const auto con_separador = [](V v) {
    for (std::string& s : v) s = stamping::prueba::con_separador(s);
    return v;
  };
  for (const auto& c : casos) {
    const V archivos = con_separador(c.archivos);
    const V salidas = con_separador(c.salidas);
    std::optional<std::string> origen_en_salida = c.origen_en_salida;
    if (origen_en_salida) *origen_en_salida = stamping::prueba::con_separador(*origen_en_salida);
    EXPECT_EQ(nombres_de_salida(archivos, origen_en_salida), salidas) << c.que;
    // The same choice whatever the listing's order.
    V al_reves(archivos.rbegin(), archivos.rend());
    V esperado(salidas.rbegin(), salidas.rend());
    EXPECT_EQ(nombres_de_salida(al_reves, origen_en_salida), esperado) << c.que;
  }
  EXPECT_EQ(nota_de_salida("a.jpeg", "a_overlay (2).jpg"), "a.jpeg: guardada como a_overlay (2).jpg");
  EXPECT_EQ(nota_de_salida("a.jpeg", "a_overlay.jpg"), "");
  const std::string punto_jpg = stamping::prueba::con_separador("sub/.jpg");
  EXPECT_EQ(nota_de_salida(punto_jpg, stamping::prueba::con_separador("sub/.jpg_overlay.jpg")), "");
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

// The source two folders down in the output folder: the outputs of its
// photos must steer clear of the photos themselves, however either folder
// is spelt; a source beside the output folder takes nothing.
TEST(NombresDeSalida, OrigenDentroDeLaSalidaAHonduraCualquiera) {
  CarpetaTemporal tmp;
  const std::string salida = tmp / "overlay";
  const std::string origen = unir_ruta(unir_ruta(salida, "S"), "T");
  fs::create_directories(ruta_fs(origen));
  fs::create_directory(ruta_fs(tmp / "aparte"));
  // Source-relative "S/T/a.jpg" goes out as "S/T/a_overlay.jpg", which is
  // the source's own "a_overlay.jpg".
  const std::vector<std::string> archivos = {"a_overlay.jpg",
                                             stamping::prueba::con_separador("S/T/a.jpg")};
  const std::vector<std::string> apartadas = {
      "a_overlay_overlay.jpg", stamping::prueba::con_separador("S/T/a_overlay (2).jpg")};
  const std::string origen_con_vuelta = unir_ruta(unir_ruta(unir_ruta(origen, ".."), ".."),
                                                  stamping::prueba::con_separador("S/T"));
  for (const auto& [o, s] : {std::pair{origen, salida}, std::pair{origen_con_vuelta, salida},
                             std::pair{origen, unir_ruta(unir_ruta(salida, "S"), "..")}}) {
    EXPECT_EQ(nombres_de_salida(o, archivos, s), apartadas) << o << " en " << s;
  }
  EXPECT_EQ(nombres_de_salida(tmp / "aparte", archivos, salida),
            (std::vector<std::string>{"a_overlay_overlay.jpg",
                                      stamping::prueba::con_separador("S/T/a_overlay.jpg")}));
}

// The whole set-up and a real run over a card whose photos, and folders,
// differ only in letter case beyond ASCII: each gets a copy whose name no
// case-insensitive disk takes for another's.
TEST(PrepararLote, NombresQueSoloDifierenEnMayusculasNoAsciiDanCopiasDistintas) {
  CarpetaTemporal origen, destino;
  const std::vector<std::string> fotos = {
      "\xC3\x91" "and\xC3\xBA.jpg", "\xC3\xB1" "and\xC3\xBA.jpg",
      stamping::prueba::con_separador("VUELO_\xC3\x89/a.jpg"),
      stamping::prueba::con_separador("vuelo_\xC3\xA9/a.jpg")};
  for (const std::string& f : fotos) {
    fs::create_directories(ruta_fs(origen / f).parent_path());
    escribir_foto(origen / f);
  }
  if (nombres_en(origen.ruta()).size() != 4) {
    // Windows' disks (and Wine's view of this one) fold case themselves:
    // the four sources can't be made side by side there.
    GTEST_SKIP() << "this disk folds letter case: the sources themselves are one";
  }
  const Lote lote = preparar_lote(origen.ruta(), destino.ruta(), true);
  ASSERT_EQ(lote.archivos.size(), fotos.size());
  std::set<std::string> plegadas;
  for (const auto& r : estampar_en_paralelo(lote, 2, {})) {
    ASSERT_TRUE(r && r->hecho) << (r ? r->motivo : "sin tomar");
    EXPECT_TRUE(fs::is_regular_file(ruta_fs(r->salida))) << r->salida;
    plegadas.insert(stamping::plegar_caso(r->salida));
  }
  EXPECT_EQ(plegadas.size(), fotos.size());
  EXPECT_EQ(nombres_en(lote.carpeta_salida),
            (std::vector<std::string>{"VUELO_\xC3\x89", "vuelo_\xC3\xA9",
                                      "\xC3\x91" "and\xC3\xBA_overlay.jpg",
                                      "\xC3\xB1" "and\xC3\xBA_overlay (2).jpg"}));
  EXPECT_EQ(nombres_en(unir_ruta(lote.carpeta_salida, "vuelo_\xC3\xA9")),
            std::vector<std::string>{"a_overlay (2).jpg"});
}

// A source folder inside this run's output folder, sub-folders on: one of
// its photos sits where another's copy would go. The run stamps every photo
// and leaves every source's bytes as they were.
TEST(PrepararLote, UnOrigenDentroDeLaSalidaNoPierdeNingunaFoto) {
  CarpetaTemporal x;
  const std::string origen = unir_ruta(x / "overlay", "s");
  const std::vector<std::string> fotos = {"a_overlay.jpg", stamping::prueba::con_separador("s/a.jpg"),
                                          stamping::prueba::con_separador("t/b.jpg")};
  std::map<std::string, std::string> antes;
  for (std::size_t i = 0; i < fotos.size(); ++i) {
    const std::string ruta = unir_ruta(origen, fotos[i]);
    fs::create_directories(ruta_fs(ruta).parent_path());
    escribir(ruta, foto_con_xmp(64 + static_cast<int>(i), 48, std::to_string(i), "0"));
    antes[ruta] = stamping::prueba::leer(ruta);
  }
  const Lote lote = preparar_lote(origen, x.ruta(), true);
  ASSERT_EQ(lote.carpeta_salida, x / "overlay");
  ASSERT_EQ(lote.archivos.size(), fotos.size());
  for (const auto& r : estampar_en_paralelo(lote, 2, {})) {
    ASSERT_TRUE(r && r->hecho) << (r ? r->motivo : "sin tomar");
    EXPECT_FALSE(antes.contains(r->salida)) << r->salida;
  }
  for (const auto& [ruta, bytes] : antes) {
    EXPECT_TRUE(stamping::prueba::leer(ruta) == bytes) << ruta << " was written over";
  }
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
