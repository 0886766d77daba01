#include "lote/huella.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "estampado/overlay.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"
#include "metadatos/metadatos_dji.h"

namespace lote {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace prueba;
using stamping::prueba::con_separador;
using stamping::prueba::leer;
using stamping::prueba::ruta_fs;

constexpr char kPorDefecto[] =
    "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,credito; "
    "coordenadas=decimal; unidades=m; metadatos=0";

// Every choice that changes a copy changes its fingerprint, and no two
// choices meet; an own text that is not shown changes nothing, and one too
// long for the bound gives none.
TEST(HuellaCopia, CadaEleccionQueCambiaLaCopiaLaCambia) {
  using stamping::OpcionesCopia;
  using stamping::OpcionesLeyenda;
  EXPECT_EQ(huella_copia({}, {}, "1.0.0"), kPorDefecto);
  EXPECT_EQ(huella_copia({}, {}), huella_copia({}, {}, version_programa()));

  const auto con = [](const std::function<void(OpcionesLeyenda&, OpcionesCopia&)>& cambio) {
    OpcionesLeyenda l;
    OpcionesCopia c;
    cambio(l, c);
    return huella_copia(l, c, "1.0.0");
  };
  const auto con_texto = [&](const std::string& texto) {
    return con([&](OpcionesLeyenda& l, OpcionesCopia&) { l.texto_propio = true, l.texto = texto; });
  };
  const std::vector<std::string> huellas = {
      kPorDefecto,
      huella_copia({}, {}, "1.0.1"),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.posicion = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.altitud = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.altitud_relativa = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.fecha = true; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.rumbo = true; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.credito = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.coordenadas = stamping::FormatoCoordenadas::kGms; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.unidades = stamping::UnidadAltitud::kPies; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.conservar_metadatos = true; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = true; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = c.conservar_metadatos = true; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.banda.posicion = stamping::PosicionBanda::kArriba; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.banda.tamano = stamping::TamanoBanda::kGrande; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) {
        c.banda = {stamping::PosicionBanda::kArriba, stamping::TamanoBanda::kGrande};
      }),
      con_texto(""),
      con_texto("Torre 7"),
      con_texto("Torre 8"),
      // A text that reads like the choices after it.
      con_texto("Torre 7; metadatos=1"),
      con_texto("Torre 7; calidad=original"),
      con_texto("Вышка 7"),
      // Escaped: a line break or a '%' can't start another line or pass for
      // an escape.
      con_texto("Torre\n7"),
      con_texto("Torre%0A7"),
  };
  EXPECT_EQ(std::set<std::string>(huellas.begin(), huellas.end()).size(), huellas.size());
  EXPECT_EQ(con_texto("Torre 7"),
            "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,texto,credito; "
            "coordenadas=decimal; unidades=m; metadatos=0; texto=Torre 7");

  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = true; }),
            std::string(kPorDefecto) + "; calidad=original");
  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) {
              c.calidad_original = true;
              c.banda = {stamping::PosicionBanda::kArriba, stamping::TamanoBanda::kGrande};
            }),
            std::string(kPorDefecto) + "; calidad=original; banda=arriba; tamano=grande");
  // The default band, chosen or not, adds nothing: earlier copies still
  // count as done.
  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) {
              c.banda = {stamping::PosicionBanda::kAbajo, stamping::TamanoBanda::kNormal};
            }),
            kPorDefecto);
  EXPECT_EQ(con([](OpcionesLeyenda& l, OpcionesCopia&) { l.texto = "oculto"; }), kPorDefecto);
  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) { c.comentario = "otro"; }), kPorDefecto);
  EXPECT_EQ(con_texto("Torre\n7"),
            "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,texto,credito; "
            "coordenadas=decimal; unidades=m; metadatos=0; texto=Torre%0A7");
  EXPECT_EQ(con_texto(std::string(kMaxHuella, 'x')), "");
}

using stamping::FechaCaptura;
using stamping::FuenteFecha;
using stamping::FuenteRumbo;
using stamping::Procedencia;
using stamping::RumboCamara;

constexpr Procedencia X = Procedencia::kXmp, E = Procedencia::kExif, N = Procedencia::kNinguna;

ValoresCopia valores(std::string lat, std::string lon, std::string alt, std::string rel,
                     stamping::Procedencias p = {X, X, X, X}, stamping::FechaRumbo fr = {}) {
  return {{{std::move(lat), std::move(lon), std::move(alt), std::move(rel)}, p}, std::move(fr)};
}

// A photo's values, whatever bytes they hold, read back from its copy's
// fingerprint exactly as they were written; a fingerprint stays UTF-8 text,
// one line a field. One too long for kMaxHuella is not written.
TEST(HuellaFoto, LosValoresVuelvenExactos) {
  const std::string lote = huella_copia({}, {}, "1.0.0");
  const IdentidadOrigen origen{3707069, 1718284328, 0x0123456789abcdefu};
  const stamping::FechaRumbo con_todo{FechaCaptura{2024, 6, 13, 15, 12, 8, 120},
                                      FuenteFecha::kExifOriginal,
                                      RumboCamara{"-90.00", true}, FuenteRumbo::kExifGps};
  const stamping::FechaRumbo sin_zona{FechaCaptura{2020, 11, 22, 12, 40, 60, std::nullopt},
                                      FuenteFecha::kXmpCreateDate,
                                      RumboCamara{"359.6", false}, FuenteRumbo::kGimbal};
  const stamping::FechaRumbo al_oeste{FechaCaptura{1, 1, 1, 0, 0, 0, -330}, FuenteFecha::kGps,
                                      std::nullopt, FuenteRumbo::kNinguna};
  const struct {
    const char* que;
    IdentidadOrigen origen;
    ValoresCopia valores;
    bool cabe;
  } casos[] = {
      {"los de siempre", origen, valores("+46.8427776", "-91.9844297", "+198.61", "+40.10"), true},
      {"de cada procedencia, sin valor",
       origen, valores("+46.8427750", "N/A", "+5.5", "N/A", {E, N, X, N}), true},
      {"con fecha y rumbo", origen, valores("1", "2", "3", "4", {X, X, X, X}, con_todo), true},
      {"fecha sin zona y rumbo verdadero", origen, valores("1", "2", "3", "4", {}, sin_zona), true},
      {"fecha al oeste, sin rumbo", origen, valores("1", "2", "3", "4", {}, al_oeste), true},
      {"identidad en sus extremos",
       IdentidadOrigen{UINT64_MAX, INT64_MIN, UINT64_MAX}, valores("1", "2", "3", "4"), true},
      {"separadores y líneas", origen,
       valores("1; lat=xmp 2", "a\nlon=xmp 3", "\r\n", " = ", {X, X, X, X},
               {std::nullopt, FuenteFecha::kNinguna, RumboCamara{"\nrumbo=x", false},
                FuenteRumbo::kVuelo}),
       true},
      {"lo que parece un escape", origen, valores("%", "%0A", "%%41", "100%"), true},
      {"bytes de control y vacíos", origen,
       valores(std::string("\0\x01\x7F", 3), "", "\t", std::string(1, '\0')), true},
      {"UTF-8 no válido, y válido", origen,
       valores("\xC3", "\xFF\xFE", "\xED\xA0\x80", "Вышка °"), true},
      {"largo pero dentro del límite", origen,
       valores(std::string(3000, '7'), "2", "3", "4"), true},
      {"demasiado largo", origen, valores(std::string(kMaxHuella, '7'), "2", "3", "4"), false},
      {"demasiado largo una vez escapado", origen,
       valores(std::string(kMaxHuella / 3, '\n'), "2", "3", "4"), false},
      {"tan largo como un valor puede ser", origen,
       valores(std::string(stamping::kMaxValorDji, '7'), "2", "3", "4"), false},
  };
  for (const auto& c : casos) {
    const std::string huella = huella_foto(lote, c.origen, c.valores);
    if (!c.cabe) {
      EXPECT_EQ(huella, "") << c.que;
      continue;
    }
    ASSERT_NE(huella, "") << c.que;
    EXPECT_LE(huella.size(), kMaxHuella) << c.que;
    EXPECT_TRUE(huella.starts_with(lote + "\norigen=")) << c.que;
    EXPECT_TRUE(stamping::es_utf8_valido(huella)) << c.que;
    const auto lineas = std::count(huella.begin(), huella.end(), '\n');
    EXPECT_EQ(lineas, 5 + c.valores.fecha_rumbo.fecha.has_value() +
                          c.valores.fecha_rumbo.rumbo.has_value())
        << c.que;
    for (const char ch : huella) {
      EXPECT_TRUE(ch == '\n' || (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F)) << c.que;
    }
    const std::optional<HuellaFoto> leida = leer_huella_foto(huella, lote);
    ASSERT_TRUE(leida) << c.que << ":\n" << huella;
    EXPECT_EQ(leida->origen, c.origen) << c.que;
    EXPECT_EQ(leida->valores, c.valores) << c.que;
  }
  EXPECT_EQ(huella_foto("", origen, valores("1", "2", "3", "4")), "");
  EXPECT_EQ(huella_foto(lote, origen, valores("1", "2", "3", "4")),
            lote + "\norigen=3707069 1718284328 0123456789abcdef\nlat=xmp 1\nlon=xmp 2"
                   "\nalt_msl=xmp 3\nrel_alt=xmp 4");
  EXPECT_EQ(huella_foto(lote, origen, valores("1", "2", "3", "4", {}, con_todo)),
            lote + "\norigen=3707069 1718284328 0123456789abcdef\nlat=ninguna 1\nlon=ninguna 2"
                   "\nalt_msl=ninguna 3\nrel_alt=ninguna 4"
                   "\nfecha=exif:DateTimeOriginal 2024-06-13T15:12:08+02:00"
                   "\nrumbo=exif:GPSImgDirection magnetico -90.00");
}

// Only a fingerprint written exactly as this run writes one is read: any
// other spelling, a line more or less, another run's first line or an
// earlier version's fingerprint (its first line alone) is none.
TEST(HuellaFoto, SoloLaQueEstaEjecucionEscribiria) {
  const std::string lote = huella_copia({}, {}, "1.0.0");
  const std::string buena =
      lote + "\norigen=10 -5 00000000000000ff\nlat=xmp +1.5\nlon=exif -2.5\nalt_msl=xmp a%0Ab"
             "\nrel_alt=ninguna N/A\nfecha=gps 2024-06-13T13:12:08+00:00"
             "\nrumbo=xmp:FlightYawDegree verdadero +12.30";
  ASSERT_TRUE(leer_huella_foto(buena, lote));
  const auto cambiada = [&](std::string_view de, std::string_view a) {
    std::string h = buena;
    return h.replace(h.find(de), de.size(), a);
  };
  const struct {
    const char* que;
    std::string comentario;
  } casos[] = {
      {"de una versión anterior: la línea de la ejecución sola", lote},
      {"de otra ejecución", huella_copia({}, {}, "1.0.1") + buena.substr(lote.size())},
      {"sin una línea", cambiada("\nrel_alt=ninguna N/A", "")},
      {"con una línea más", buena + "\nrumbo=xmp:FlightYawDegree verdadero 1"},
      {"con un salto de línea al final", buena + "\n"},
      {"con las líneas en otro orden", cambiada("\nlat=xmp +1.5\nlon=exif -2.5",
                                                "\nlon=exif -2.5\nlat=xmp +1.5")},
      {"un escape en minúsculas", cambiada("a%0Ab", "a%0ab")},
      {"un escape de más", cambiada("+1.5", "%2B1.5")},
      {"un escape cortado", cambiada("a%0Ab", "a%0")},
      {"otra procedencia", cambiada("exif -2.5", "gps -2.5")},
      {"otra fuente de la fecha", cambiada("fecha=gps", "fecha=exif:GPSDateStamp")},
      {"una fecha que no es", cambiada("2024-06-13T13", "2024-06-31T13")},
      {"una fecha escrita de otro modo", cambiada("2024-06-13T13:12:08", "2024:06:13 13:12:08")},
      {"otro norte", cambiada("verdadero", "geografico")},
      {"un tamaño con signo", cambiada("origen=10", "origen=+10")},
      {"un tamaño con un cero de más", cambiada("origen=10", "origen=010")},
      {"un resumen en mayúsculas", cambiada("00000000000000ff", "00000000000000FF")},
      {"un resumen corto", cambiada("00000000000000ff", "ff")},
      {"sin procedencia", cambiada("lat=xmp +1.5", "lat=+1.5")},
      {"demasiado larga", buena + std::string(kMaxHuella, 'x')},
      {"vacía", ""},
  };
  for (const auto& c : casos) {
    EXPECT_FALSE(leer_huella_foto(c.comentario, lote)) << c.que;
  }
  EXPECT_FALSE(leer_huella_foto(buena, "")) << "sin huella pedida";
}


// Whether a copy on disk is the one this run would write, case by case:
// only a complete copy that carries exactly this run's fingerprint is,
// whatever name and folder the run gave it and whatever its own times.
TEST(CopiaYaHecha, SoloLaEnteraYConEstaHuella) {
  CarpetaTemporal origen, salida;
  const std::string foto = origen / "a.jpg";
  escribir_foto(foto);
  const auto momento_foto = fs::file_time_type::clock::now() - 1h;
  fs::last_write_time(ruta_fs(foto), momento_foto);
  const std::string huella = huella_copia({}, {});

  // The copy a run with `leyenda` and `copia` writes, named `nombre`.
  const auto estampada = [&](const std::string& nombre,
                             const stamping::OpcionesLeyenda& leyenda = {},
                             const stamping::OpcionesCopia& copia = {}) {
    const Resultado r = estampar_foto(origen.ruta(), "a.jpg", kCopyright, salida.ruta(),
                                      fuentes_de_prueba(), nombre, {}, leyenda, copia);
    EXPECT_TRUE(r.hecho) << r.motivo;
    return r.salida;
  };
  // A good copy named `nombre`, then changed by `cambio`.
  const auto cambiada = [&](const std::string& nombre,
                            const std::function<void(const std::string&)>& cambio) {
    const std::string ruta = estampada(nombre);
    cambio(ruta);
    return ruta;
  };
  const auto bytes_cambiados = [&](const std::string& nombre,
                                   const std::function<std::string(std::string)>& cambio) {
    return cambiada(nombre, [&](const std::string& r) { escribir(r, cambio(leer(r))); });
  };
  stamping::OpcionesLeyenda gms;
  gms.coordenadas = stamping::FormatoCoordenadas::kGms;
  stamping::OpcionesCopia con_metadatos;
  con_metadatos.conservar_metadatos = true;
  std::string otra_version(version_programa());
  otra_version[0] = otra_version[0] == '9' ? '8' : '9';

  const struct {
    const char* que;
    std::function<std::string()> copia;  // makes it, returns its path
    bool hecha;
  } casos[] = {
      {"entera", [&] { return estampada("a_overlay.jpg"); }, true},
      {"renombrada por un choque", [&] { return estampada("a_overlay (2).jpg"); }, true},
      {"en una subcarpeta", [&] { return estampada(con_separador("vuelo/a_overlay.jpg")); }, true},
      {"cortada",
       [&] { return bytes_cambiados("cortada.jpg", [](std::string b) { return b.substr(0, b.size() / 2); }); },
       false},
      {"sin su último byte",
       [&] { return bytes_cambiados("sin_fin.jpg", [](std::string b) { return b.substr(0, b.size() - 1); }); },
       false},
      {"cabecera ilegible con su fin",
       [&] { return bytes_cambiados("cero.jpg", [](std::string b) {
           return stamping::prueba::con_dimensiones(std::move(b), 0, 0); }); },
       false},
      // Its own times don't name its photo: a folder copied without them
      // keeps its copies.
      {"más vieja que la foto",
       [&] { return cambiada("vieja.jpg", [&](const std::string& r) {
           fs::last_write_time(ruta_fs(r), momento_foto - 1min); }); },
       true},
      {"de la misma hora que la foto",
       [&] { return cambiada("misma.jpg", [&](const std::string& r) {
           fs::last_write_time(ruta_fs(r), momento_foto); }); },
       true},
      {"no es un JPEG",
       [&] { escribir(salida / "texto.jpg", "no es una foto"); return salida / "texto.jpg"; }, false},
      {"otra leyenda", [&] { return estampada("gms.jpg", gms); }, false},
      {"otra elección de metadatos", [&] { return estampada("meta.jpg", {}, con_metadatos); }, false},
      {"de otra versión",
       [&] { return bytes_cambiados("version.jpg", [&](std::string b) {
           const std::size_t p = b.find(std::string(version_programa()) + "; leyenda=");
           return p == std::string::npos ? b : b.replace(p, otra_version.size(), otra_version); }); },
       false},
      {"de una versión que solo anotaba la ejecución",
       [&] {
         stamping::OpcionesCopia anterior;
         anterior.comentario = huella;
         stamping::generar_overlay_como(foto, "x", salida.ruta(), "anterior.jpg",
                                        fuentes_de_prueba(), {}, anterior);
         return salida / "anterior.jpg";
       },
       false},
      {"sin huella",
       [&] {
         stamping::generar_overlay_como(foto, "x", salida.ruta(), "sin.jpg", fuentes_de_prueba());
         return salida / "sin.jpg";
       },
       false},
      {"no existe", [&] { return salida / "nunca.jpg"; }, false},
      {"una carpeta con su nombre",
       [&] { fs::create_directory(ruta_fs(salida / "carpeta.jpg")); return salida / "carpeta.jpg"; },
       false},
  };
  for (const auto& caso : casos) {
    const std::string copia = caso.copia();
    EXPECT_EQ(copia_ya_hecha(foto, copia, huella).has_value(), caso.hecha) << caso.que;
  }
  EXPECT_FALSE(copia_ya_hecha(foto, salida / "a_overlay.jpg", "")) << "sin huella pedida";
  EXPECT_FALSE(copia_ya_hecha(origen / "no-existe.jpg", salida / "a_overlay.jpg", huella))
      << "sin foto";
}

// A copy made with one band is done for a run with that band only: at
// the top or large, it is not the copy a run with the default band
// writes, nor the other way round.
TEST(CopiaYaHecha, SoloConLaMismaBanda) {
  CarpetaTemporal origen, salida;
  escribir_foto(origen / "a.jpg");
  const stamping::OpcionesBanda bandas[] = {
      {},
      {.posicion = stamping::PosicionBanda::kArriba},
      {.tamano = stamping::TamanoBanda::kGrande},
      {stamping::PosicionBanda::kArriba, stamping::TamanoBanda::kGrande},
  };
  for (size_t hecha = 0; hecha < std::size(bandas); ++hecha) {
    stamping::OpcionesCopia copia;
    copia.banda = bandas[hecha];
    const std::string nombre = "a" + std::to_string(hecha) + ".jpg";
    const Resultado r = estampar_foto(origen.ruta(), "a.jpg", kCopyright, salida.ruta(),
                                      fuentes_de_prueba(), nombre, {}, {}, copia);
    ASSERT_TRUE(r.hecho) << r.motivo;
    for (size_t pedida = 0; pedida < std::size(bandas); ++pedida) {
      stamping::OpcionesCopia otra;
      otra.banda = bandas[pedida];
      EXPECT_EQ(copia_ya_hecha(origen / "a.jpg", r.salida, huella_copia({}, otra)).has_value(),
                hecha == pedida)
          << hecha << " " << pedida;
    }
  }
}

// A copy is done only for the very photo it was made from: one put in its
// place (another flight's photo of the same name, older than the copy),
// one changed with its time kept, one whose time moved by a second is
// stamped again; a time that differs within its second (a card copied
// onto a disk that keeps it less finely) is the same photo's.
TEST(CopiaYaHecha, SoloParaLaMismaFoto) {
  CarpetaTemporal origen, salida;
  const std::string foto = origen / "DJI_0001.JPG";
  const std::string bytes = foto_con_xmp(64, 48, "+1.5", "-2.5");
  // A moment at 0.3 s into its second.
  const auto momento =
      std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - 1h) + 300ms;
  const std::string huella = huella_copia({}, {});
  const auto con_bytes = [&](const std::string& b, fs::file_time_type t) {
    escribir(foto, b);
    fs::last_write_time(ruta_fs(foto), t);
  };
  // The same number of bytes, another value: what a geotagger does.
  std::string geoetiquetada = bytes;
  geoetiquetada.replace(geoetiquetada.find("+1.5"), 4, "+1.6");
  const struct {
    const char* que;
    std::function<void()> cambio;
    bool hecha;
  } casos[] = {
      {"la misma", [] {}, true},
      {"otra foto del mismo nombre, más vieja",
       [&] { con_bytes(foto_con_xmp(64, 48, "+7.5", "-8.5"), momento - 24h); }, false},
      {"geoetiquetada con su hora", [&] { con_bytes(geoetiquetada, momento); }, false},
      {"con un byte más y su hora", [&] { con_bytes(bytes + "x", momento); }, false},
      {"un segundo después", [&] { fs::last_write_time(ruta_fs(foto), momento + 1s); }, false},
      {"en el mismo segundo", [&] { fs::last_write_time(ruta_fs(foto), momento + 600ms); }, true},
      {"al comienzo del segundo", [&] { fs::last_write_time(ruta_fs(foto), momento - 300ms); },
       true},
  };
  for (const auto& c : casos) {
    con_bytes(bytes, momento);
    const Resultado r = estampar_foto(origen.ruta(), "DJI_0001.JPG", kCopyright, salida.ruta(),
                                      fuentes_de_prueba(), "DJI_0001_overlay.jpg");
    ASSERT_TRUE(r.hecho) << r.motivo;
    c.cambio();
    EXPECT_EQ(copia_ya_hecha(foto, r.salida, huella).has_value(), c.hecha) << c.que;
  }
}

// A run asked to skip what is done stamps nothing already made this way:
// each such photo is done, ya_hecha, its copy untouched, its values read
// and its progress told; another caption makes them all again.
TEST(OmitirHechas, UnaSegundaEjecucionNoVuelveAEstamparLoHecho) {
  CarpetaTemporal origen, destino;
  escribir(origen / "a.jpg", foto_con_xmp(64, 48, "+1.5", "-2.5"));
  escribir(origen / "b.jpg", foto_con_xmp(80, 48, "+3.5", "-4.5"));
  escribir(origen / "roto.jpg", "no es una foto");
  for (const char* nombre : {"a.jpg", "b.jpg", "roto.jpg"}) {
    fs::last_write_time(ruta_fs(origen / nombre), fs::file_time_type::clock::now() - 1h);
  }
  Lote lote = preparar_lote(origen.ruta(), destino.ruta(), false);
  lote.omitir_hechas = true;
  const auto primera = estampar_en_paralelo(lote, 2, {});
  std::map<std::string, fs::file_time_type> momentos;
  for (const auto& r : primera) {
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ya_hecha);
    if (r->hecho) momentos[r->salida] = fs::last_write_time(ruta_fs(r->salida));
  }
  ASSERT_EQ(momentos.size(), 2u);

  std::size_t contadas = 0;
  Seguimiento seguimiento;
  seguimiento.al_terminar_foto = [&](std::size_t, const Resultado&) { ++contadas; };
  const auto segunda = estampar_en_paralelo(lote, 2, seguimiento);
  EXPECT_EQ(contadas, 3u);
  for (std::size_t i = 0; i < lote.archivos.size(); ++i) {
    const std::optional<Resultado>& r = segunda[i];
    ASSERT_TRUE(r);
    SCOPED_TRACE(lote.archivos[i]);
    if (lote.archivos[i] == "roto.jpg") {
      EXPECT_FALSE(r->hecho || r->ya_hecha);
      continue;
    }
    EXPECT_TRUE(r->hecho && r->ya_hecha);
    EXPECT_EQ(r->salida, primera[i]->salida);
    EXPECT_EQ(r->datos, primera[i]->datos);
    EXPECT_EQ(r->procedencia, primera[i]->procedencia);
    EXPECT_EQ(r->fecha_rumbo, primera[i]->fecha_rumbo);
    EXPECT_EQ(r->leyenda, primera[i]->leyenda);
    EXPECT_EQ(fs::last_write_time(ruta_fs(r->salida)), momentos[r->salida]);
  }

  lote.leyenda.unidades = stamping::UnidadAltitud::kPies;
  for (const auto& r : estampar_en_paralelo(lote, 2, {})) {
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ya_hecha);
  }
}

}  // namespace
}  // namespace lote
