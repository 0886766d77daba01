/*
 * Exercises the EXIF readers on JPEGs assembled in memory, mostly from tables of a name, the bytes
 * and the expected result. Position and orientation are checked value by value, then again on cut
 * and altered bytes, where reading must stay within bounds. The tests of the header's end tie the
 * segment walk to its prefix form: an end settled early must hold for the whole file. The last
 * test writes real files, since the reader it covers takes a path and has its own size bound.
 */
#include "metadatos/exif_gps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archivos/motivos.h"
#include "pruebas/exif_prueba.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

using prueba::Exif;
using prueba::exif_completo;

// Expected result of a case. A null pointer leaves its field empty, so nullptr in the table means
// that no value may be given; without the checks a std::string would be built from null, which is
// undefined.
GpsExif gps(const char* lat, const char* lon, const char* alt) {
  GpsExif g;
  if (lat) g.lat = lat;
  if (lon) g.lon = lon;
  if (alt) g.alt = alt;
  return g;
}

// One row of the position table. The whole GpsExif is compared, so a row also checks that the
// fields it leaves empty stay empty.
struct Caso {
  const char* que;
  std::string bytes;
  GpsExif esperado;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Caso.
// Without it a failing parameter would be shown as a dump of the struct's raw bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.que; }

class GpsExifTest : public ::testing::TestWithParam<Caso> {};

TEST_P(GpsExifTest, LeeLaPosicion) {
  EXPECT_EQ(leer_gps_exif(GetParam().bytes), GetParam().esperado) << GetParam().que;
}

// Some rows trace the arithmetic. 33 degrees, 51 minutes and 5437/1000 seconds are 33 + 0.85 +
// 0.0015103, "-33.8515103" with an 'S'. 89 degrees, 59 minutes and 59.999999 seconds pass the
// check against 90 as an exact fraction and only then round up to "+90.0000000".
std::vector<Caso> casos() {
  // In "solo la latitud cero" the longitude is 1/4000000000 of a second: it prints as zero but
  // isn't exactly zero, so the block still counts as a fix, and the 'S' leaves no minus on the
  // zero latitude. Entries given raw are tag, type, count and value bytes, so {5, 1, 1, ...} is
  // GPSAltitudeRef as one BYTE.
  std::vector<Caso> c = {
      {"Intel", exif_completo(false).jpeg(), gps("+46.8427750", "-91.9844297", "+198.61")},
      {"Motorola", exif_completo(true).jpeg(), gps("+46.8427750", "-91.9844297", "+198.61")},
      {"sur y este", exif_completo(false, 'S', 'E').jpeg(),
       gps("-46.8427750", "+91.9844297", "+198.61")},
      {"bajo el nivel del mar",
       Exif(true).entrada({5, 1, 1, std::string(1, '\1')}).dms(6, {{16631, 100}})
           .ref(1, 'N').dms(2, {{1, 1}, {0, 1}, {0, 1}}).jpeg(),
       gps("+1.0000000", nullptr, "-166.31")},
      {"entradas en otro orden, sin referencia de altitud",
       Exif().dms(6, {{12345, 1000}}).dms(4, {{151, 1}, {12, 1}, {3, 1}}).ref(3, 'E')
           .dms(2, {{33, 1}, {51, 1}, {5437, 1000}}).ref(1, 'S').jpeg(),
       gps("-33.8515103", "+151.2008333", "+12.35")},
      {"sin referencia de latitud",
       Exif().dms(2, {{10, 1}, {0, 1}, {0, 1}}).ref(3, 'E').dms(4, {{20, 1}, {0, 1}, {0, 1}})
           .jpeg(),
       gps(nullptr, "+20.0000000", nullptr)},
      {"referencia desconocida",
       Exif().ref(1, 'X').dms(2, {{10, 1}, {0, 1}, {0, 1}}).jpeg(), gps(nullptr, nullptr, nullptr)},
      {"sin señal: latitud y longitud cero",
       Exif().ref(1, 'N').dms(2, {{0, 1}, {0, 1}, {0, 1}}).ref(3, 'E')
           .dms(4, {{0, 1}, {0, 1}, {0, 1}}).dms(6, {{100, 1}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"solo la latitud cero",
       Exif().ref(1, 'S').dms(2, {{0, 1}, {0, 1}, {0, 1}}).ref(3, 'E')
           .dms(4, {{0, 1}, {0, 1}, {1, 4000000000u}}).jpeg(),
       gps("+0.0000000", "+0.0000000", nullptr)},
      {"denominador cero",
       Exif().ref(1, 'N').dms(2, {{10, 1}, {5, 0}, {0, 1}}).dms(6, {{5, 0}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"60 minutos, 60 segundos",
       Exif().ref(1, 'N').dms(2, {{10, 1}, {60, 1}, {0, 1}}).ref(3, 'E')
           .dms(4, {{10, 1}, {0, 1}, {600, 10}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"fuera de rango: latitud 91, longitud 181",
       Exif().ref(1, 'N').dms(2, {{91, 1}, {0, 1}, {0, 1}}).ref(3, 'W')
           .dms(4, {{181, 1}, {0, 1}, {0, 1}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"en el límite: 90 y 180, redondeo hacia arriba",
       Exif().ref(1, 'N').dms(2, {{89, 1}, {59, 1}, {59999999, 1000000}}).ref(3, 'W')
           .dms(4, {{180, 1}, {0, 1}, {0, 1}}).jpeg(),
       gps("+90.0000000", "-180.0000000", nullptr)},
      {"numeradores de 2^31-1 y denominadores de 10^7 y más",
       Exif().ref(1, 'N').dms(2, {{2147483647, 100000000}, {0, 1}, {0, 1}})
           .dms(6, {{4294967295u, 10000000}}).jpeg(),
       gps("+21.4748365", nullptr, "+429.50")},
      {"altitud por encima de 20.000 m",
       Exif().dms(6, {{20001, 1}}).jpeg(), gps(nullptr, nullptr, nullptr)},
      {"altitud por debajo de -1.000 m",
       Exif().entrada({5, 1, 1, std::string(1, '\1')}).dms(6, {{1001, 1}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"-1.000 m y ningún -0.00",
       Exif().entrada({5, 1, 1, std::string(1, '\1')}).dms(6, {{1000, 1}}).jpeg(),
       gps(nullptr, nullptr, "-1000.00")},
      {"-0.001 m se muestra +0.00",
       Exif().entrada({5, 1, 1, std::string(1, '\1')}).dms(6, {{1, 1000}}).jpeg(),
       gps(nullptr, nullptr, "+0.00")},
      {"referencia de altitud desconocida",
       Exif().entrada({5, 1, 1, std::string(1, '\2')}).dms(6, {{10, 1}}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"tipo inesperado: coordenadas como enteros",
       Exif().ref(1, 'N').entrada({2, 4, 3, std::string(12, '\1')}).jpeg(),
       gps(nullptr, nullptr, nullptr)},
      {"el primero de una etiqueta repetida",
       Exif().dms(6, {{7, 1}}).dms(6, {{8, 1}}).jpeg(), gps(nullptr, nullptr, "+7.00")},
      {"puntero GPS fuera del bloque", exif_completo(false).jpeg(100000),
       gps(nullptr, nullptr, nullptr)},
      {"puntero GPS a IFD0 (un bucle)", exif_completo(false).jpeg(8), gps(nullptr, nullptr, nullptr)},
      {"valor por desplazamiento más allá del final",
       Exif().entrada({6, 5, 1, std::string("\xF0\xFF\xFF\x7F", 4)}).jpeg(), gps(nullptr, nullptr, nullptr)},
      {"más entradas de las que caben",
       Exif::envolver(exif_completo(false).tiff().substr(0, 40)), gps(nullptr, nullptr, nullptr)},
      {"no es un JPEG", exif_completo(false).tiff(), gps(nullptr, nullptr, nullptr)},
      {"EXIF tras un segmento XMP",
       "\xFF\xD8" + Exif::segmento(0xE1, "http://ns.adobe.com/xap/1.0/") +
           exif_completo(false).jpeg().substr(2),
       gps("+46.8427750", "-91.9844297", "+198.61")},
      {"EXIF tras el comienzo de la imagen",
       std::string("\xFF\xD8\xFF\xDA\0\2", 6) + exif_completo(false).jpeg(),
       gps(nullptr, nullptr, nullptr)},
  };
  return c;
}

// Each row becomes a test of its own, numbered by its place in the vector, so one failure doesn't
// hide the rest; inserting a row in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Casos, GpsExifTest, ::testing::ValuesIn(casos()));

// Every prefix of a valid file and every byte of it set to 0xFF: the
// bounds checks must hold wherever the bytes stop or go wrong.
TEST(GpsExifHostil, CortesYBytesCambiados) {
  const std::string jpeg = exif_completo(true).jpeg();
  // The results are ignored: these loops fail only by a crash, an exception or a sanitizer's
  // report. substr makes a separate string, so an overrun can't land unnoticed on the rest of the
  // valid file, as it could with a view.
  for (std::size_t n = 0; n <= jpeg.size(); ++n) leer_gps_exif(jpeg.substr(0, n));
  for (std::size_t i = 0; i < jpeg.size(); ++i) {
    // A fresh copy each time keeps exactly one byte altered; 0xFF in a count or an offset makes it
    // large, which is what the bounds checks must catch.
    std::string b = jpeg;
    b[i] = '\xFF';
    leer_gps_exif(b);
  }
  // Shows that the loops started from a file the reader accepts, not one it turns away at the
  // first bytes.
  EXPECT_EQ(leer_gps_exif(jpeg).lat, "+46.8427750");
}

// The orientation as the photo's EXIF block states it; 1, as stored, for
// anything that is not one clear value of 1..8.
TEST(OrientacionExif, SoloUnValorClaroDeIfd0) {
  for (const bool mm : {false, true}) {
    for (uint32_t v = 1; v <= 8; ++v) {
      // cargas_app1 returns views into the JPEG's bytes. The temporary string lives until the end
      // of the full expression, so nesting the calls is fine, but keeping the vector in a variable
      // would leave its views dangling.
      EXPECT_EQ(orientacion_exif(cargas_app1(Exif(mm).orientacion(v).jpeg())), static_cast<int>(v))
          << (mm ? "Motorola " : "Intel ") << v;
    }
  }
  // Only encodes numbers for the rows below. It has the default byte order, as does each Exif()
  // that receives its bytes; mixing orders would change the values.
  const Exif e;
  const std::string xmp = Exif::segmento(0xE1, "http://ns.adobe.com/xap/1.0/");
  // Two rows guard against narrowing: 0x0106 has 6 in its low byte and 0x10006 has 6 in its low 16
  // bits, yet both are out of range and give 1. Where a first EXIF block lacks the tag or has a
  // broken header, the 8 in the second block must not be used.
  const struct {
    const char* que;
    std::string jpeg;
    int esperada;
  } casos[] = {
      {"sin la etiqueta", exif_completo(false).jpeg(), 1},
      {"sin EXIF", "\xFF\xD8" + xmp, 1},
      {"cero", Exif().orientacion(0).jpeg(), 1},
      {"nueve", Exif().orientacion(9).jpeg(), 1},
      {"0x0106 en los bits altos", Exif().orientacion(0x0106).jpeg(), 1},
      {"de tipo LONG, como algunos la escriben", Exif().en_ifd0({0x0112, 4, 1, e.u32(6)}).jpeg(), 6},
      {"de tipo LONG fuera de 1..8", Exif().en_ifd0({0x0112, 4, 1, e.u32(0x10006)}).jpeg(), 1},
      {"de tipo RATIONAL", Exif().en_ifd0({0x0112, 5, 1, e.racionales({{6, 1}})}).jpeg(), 1},
      {"dos valores", Exif().en_ifd0({0x0112, 3, 2, e.u16(6) + e.u16(6)}).jpeg(), 1},
      {"la primera de una etiqueta repetida",
       Exif().orientacion(6).orientacion(3).jpeg(), 6},
      {"tras un segmento XMP", "\xFF\xD8" + xmp + Exif().orientacion(8).jpeg().substr(2), 8},
      {"solo el primer bloque EXIF",
       "\xFF\xD8" + Exif::segmento(0xE1, Exif().app1()) +
           Exif().orientacion(8).jpeg().substr(2),
       1},
      {"cabecera TIFF rota",
       "\xFF\xD8" + Exif::segmento(0xE1, std::string("Exif\0\0XX*\0", 10)) +
           Exif().orientacion(8).jpeg().substr(2),
       1},
      {"IFD0 fuera del bloque",
       "\xFF\xD8" + Exif::segmento(0xE1, std::string("Exif\0\0II*\0\xFF\xFF\0\0", 14)), 1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(orientacion_exif(cargas_app1(c.jpeg)), c.esperada) << c.que;
  }
  // Every prefix and every byte set to 0xFF: never a read outside.
  const std::string jpeg = Exif(true).orientacion(6).jpeg();
  for (std::size_t n = 0; n <= jpeg.size(); ++n) orientacion_exif(cargas_app1(jpeg.substr(0, n)));
  for (std::size_t i = 0; i < jpeg.size(); ++i) {
    std::string b = jpeg;
    b[i] = '\xFF';
    const int o = orientacion_exif(cargas_app1(b));
    // An altered byte may turn the 6 into another valid orientation, so only the range can be
    // asserted.
    EXPECT_TRUE(o >= 1 && o <= 8) << i;
  }
}

TEST(DecimalConSigno, RedondeaLejosDelCero) {
  EXPECT_EQ(decimal_con_signo(12345, 1000, false, 2), "+12.35");
  EXPECT_EQ(decimal_con_signo(12345, 1000, true, 2), "-12.35");
  EXPECT_EQ(decimal_con_signo(12344, 1000, true, 2), "-12.34");
  // The carry case: the digits come out as 9 and 99 with a remainder of exactly half, so 99
  // becomes 100, which resets the fraction and raises the integer part to 10.
  EXPECT_EQ(decimal_con_signo(9995, 1000, false, 2), "+10.00");
  // 0.004 rounds to zero, and the sign is dropped after rounding, not before.
  EXPECT_EQ(decimal_con_signo(4, 1000, true, 2), "+0.00");
  EXPECT_EQ(decimal_con_signo(7, 1, true, 0), "-7");
}

TEST(FinDeCabecera, TerminaEnElPrimerEscaneo) {
  const std::string jpeg = exif_completo(false).jpeg();
  EXPECT_EQ(fin_de_cabecera_jpeg(jpeg), jpeg.size() - 4);
  EXPECT_EQ(fin_de_cabecera_jpeg("no es un JPEG"), 0u);
  // A segment that runs past the bytes given isn't stepped over, so the answer is where it starts,
  // 13, and not the cut at 30.
  EXPECT_EQ(fin_de_cabecera_jpeg(jpeg.substr(0, 30)), 13u);  // cut inside the EXIF segment
}

// Whatever first bytes of a file it settles on, the end it gives is the
// whole file's, and those bytes alone give the whole file's end and EXIF
// position; the whole header and the first scan's marker always settle it.
TEST(FinDeCabecera, FijoSoloCuandoNadaPosteriorLoMueve) {
  const std::string seg = Exif::segmento(0xE2, "icc");
  struct {
    const char* que;
    std::string bytes;
    // False in the rows where the walk runs out of bytes, inside a segment or in fill bytes, since
    // more of the file could move the end.
    bool fijo_al_final;  // settled by the whole of `bytes`
  } casos[] = {
      {"EXIF y datos de imagen", exif_completo(true).jpeg() + "\x12\x34\xFF\x00\x56", true},
      {"XMP, EXIF y vista previa",
       exif_completo(false).jpeg_con_xmp("<x GpsLatitude=\"1\"/>", "datos\xFF\xD9previa"), true},
      {"relleno y marcadores sin longitud",
       "\xFF\xD8\xFF\xFF\xFF" + seg + "\xFF\xD0\xFF\x01" + seg +
           std::string("\xFF\xFF\xDA\x00\x02", 5),
       true},
      {"segmento de longitud imposible", "\xFF\xD8" + seg + std::string("\xFF\xE1\x00\x01", 4) + seg,
       true},
      {"byte que no es marcador", "\xFF\xD8" + seg + "x" + seg, true},
      {"fin de imagen sin escaneo", "\xFF\xD8" + seg + "\xFF\xD9", true},
      {"no es un JPEG", "GIF89a" + seg, true},
      {"segmento cortado", "\xFF\xD8" + seg + seg.substr(0, 5), false},
      {"solo relleno al final", "\xFF\xD8" + seg + "\xFF\xFF\xFF", false},
  };
  for (const auto& c : casos) {
    const std::size_t fin = fin_de_cabecera_jpeg(c.bytes);
    for (std::size_t n = 0; n <= c.bytes.size(); ++n) {
      const std::optional<std::size_t> fijo = fin_de_cabecera_fijo(std::string_view(c.bytes).substr(0, n));
      // An unsettled prefix promises nothing, so there is nothing to compare.
      if (!fijo) continue;
      EXPECT_EQ(*fijo, fin) << c.que << ", " << n << " bytes";
      const std::string cabecera = c.bytes.substr(0, *fijo);
      // The header ends just before whatever stopped the walk, so here the walk runs out of bytes
      // at that same offset. That is why the plain form is asked: the prefix form would give
      // nullopt.
      EXPECT_EQ(fin_de_cabecera_jpeg(cabecera), fin) << c.que << ", " << n << " bytes";
      EXPECT_EQ(leer_gps_exif(cabecera), leer_gps_exif(c.bytes)) << c.que << ", " << n << " bytes";
    }
    // Without this, a function that always returned nullopt would pass the loop above.
    EXPECT_EQ(fin_de_cabecera_fijo(c.bytes).has_value(), c.fijo_al_final) << c.que;
  }
}

// A file's header is read up to the first scan, and never past
// kMaxCabeceraJpeg bytes, whatever the file holds.
TEST(LeerCabeceraJpeg, HastaElEscaneoYAcotada) {
  prueba::CarpetaTemporal dir;
  // The 200,000 bytes of image data exceed one 64 KiB read, so the file is longer than a first
  // piece and none of that data may come back.
  const std::string jpeg = exif_completo(true).jpeg_con_xmp("<x/>", std::string(200000, 'd'));
  // Segments of 64 KiB with no scan, for more than the bound.
  std::string sin_fin = "\xFF\xD8";
  while (sin_fin.size() <= kMaxCabeceraJpeg) sin_fin += Exif::segmento(0xE3, std::string(65533, 'r'));
  // In sin_fin each payload of 65,533 bytes plus the two of the length field makes 65,535, the
  // most that field can state. The walk never settles there, so only the bound ends the reading.
  struct {
    const char* que;
    std::string bytes;
    std::size_t esperado;
  } casos[] = {
      {"hasta el escaneo", jpeg, fin_de_cabecera_jpeg(jpeg)},
      {"sin escaneo, más que el límite", sin_fin, kMaxCabeceraJpeg},
      {"no es un JPEG", "GIF89a", 0},
      {"vacío", "", 0},
  };
  for (const auto& c : casos) {
    const std::string ruta = dir / "f.jpg";
    prueba::escribir(ruta, c.bytes);
    EXPECT_EQ(leer_cabecera_jpeg(ruta), c.bytes.substr(0, c.esperado)) << c.que;
  }
  // A file that can't be opened must throw, to be told apart from an empty or non-JPEG one, which
  // gives an empty header.
  EXPECT_THROW(leer_cabecera_jpeg(dir / "no-existe.jpg"), ErrorFoto);
}

}  // namespace
}  // namespace stamping
