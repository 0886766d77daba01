/*
 * Checks how a photo's four caption values are filled and which source each is credited to. The
 * table cases build JPEG bytes in memory, run the DJI reader on them and hand its result with the
 * same bytes to completar_metadatos. The sample cases go through leer_metadatos_foto and on to the
 * caption text. Values and sources are compared separately, so a right value from the wrong source
 * still fails.
 */
#include "metadatos/posicion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "pruebas/exif_prueba.h"

namespace stamping {
namespace {

using prueba::Exif;
using prueba::exif_completo;

// One-letter forms keep the expected sources readable as a row, in the order latitude, longitude,
// altitude above sea level, relative altitude.
constexpr Procedencia X = Procedencia::kXmp, E = Procedencia::kExif, N = Procedencia::kNinguna;
const std::string NA = "N/A";

// One row of the table: the input bytes, then the values and sources expected after filling, both
// in the order of the caption.
struct Caso {
  const char* que;
  std::string bytes;
  MetadatosDji datos;
  Procedencias procedencia;
};
// GoogleTest finds this by argument lookup and prints the case's name; otherwise a failure would
// dump the raw object.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.que; }

class CompletarTest : public ::testing::TestWithParam<Caso> {};

TEST_P(CompletarTest, RellenaSoloLoQueFalta) {
  const Caso& c = GetParam();
  // The reader runs first on the same bytes, because completar_metadatos credits to XMP whatever
  // field already holds a value.
  const MetadatosFoto foto = completar_metadatos(extraer_metadatos_dji(c.bytes), c.bytes);
  EXPECT_EQ(foto.datos, c.datos) << c.que;
  EXPECT_EQ(foto.procedencia, c.procedencia) << c.que;
}

// An XMP packet with `cuerpo` inside its description.
std::string xmp(const std::string& cuerpo) {
  // Some cases put name="value" here as plain text rather than inside a tag. That is enough, since
  // attributes are found by scanning bytes and not by parsing XML.
  return "<x:xmpmeta><rdf:RDF><rdf:Description rdf:about=\"\">" + cuerpo +
         "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Used where EXIF must not supply a value, so that a field the XMP lacks is expected as "N/A".
const Exif kSinGps;  // an EXIF block whose GPS IFD is empty

// The attribute `nombre` with a value longer than kMaxValorDji, then again
// with `siguiente`. A segment holds less than 64 KiB, so the long value runs
// over two, their marker and length inside it: the scan reads raw bytes.
// The payloads are of round sizes, so that no length byte reads as a quote.
std::string atributo_demasiado_largo(const std::string& nombre, const std::string& siguiente) {
  // The length 29 is explicit because the identifier ends in a NUL, at which a plain literal would
  // be cut.
  std::string uno = std::string("http://ns.adobe.com/xap/1.0/\0", 29) + nombre + "=\"";
  // For drone-dji:GpsLongtitude, 49,098 ones fit here after the opening quote. With the 4 bytes of
  // the next segment's marker and length and the 16,640 ones that follow, the value has 65,742
  // bytes, over 64 KiB (65,536).
  uno.resize(0xC000, '1');
  // The quote after the ones closes the long value, so the second occurrence starts cleanly and is
  // the one to be found.
  std::string dos = std::string(0x4100, '1') + "\" " + nombre + "=\"" + siguiente + "\"";
  dos.resize(0x4200, ' ');
  // The last block loses its first two bytes, its own start-of-image marker, since one is already
  // written in front.
  return "\xFF\xD8" + Exif::segmento(0xE1, uno) + Exif::segmento(0xE1, dos) +
         kSinGps.jpeg().substr(2);
}

std::vector<Caso> casos() {
  // Its latitude is 46° 50' 33.99", that is 46 + 50/60 + 33.99/3600 = 46.8427750; the longitude,
  // 91° 59' 3.947" west, gives -91.9844297, and the altitude 19861/100 gives +198.61. These are
  // the figures expected wherever a row says E.
  const Exif gps = exif_completo(false);
  // Rows worth knowing before a change: -5/8 is -0.625 and must round away from zero to -0.63,
  // while 1/0 is no value at all. The bytes C0 AF are an overlong form that strict UTF-8 rejects,
  // so the latitude falls to EXIF. In the last row the reader's scan finds the attribute even
  // without a JPEG around it, but the element is not taken, as there are no metadata segments to
  // search.
  return {
      {"elementos de las cuatro",
       kSinGps.jpeg_con_xmp(xmp("<drone-dji:GpsLatitude>+1.5</drone-dji:GpsLatitude>"
                                "<drone-dji:GpsLongitude>-2.5</drone-dji:GpsLongitude>\n"
                                "<drone-dji:AbsoluteAltitude>+3</drone-dji:AbsoluteAltitude>"
                                "<drone-dji:RelativeAltitude>4 m</drone-dji:RelativeAltitude>")),
       {"+1.5", "-2.5", "+3", "4 m"}, {X, X, X, X}},
      {"GpsLongtitude como atributo",
       kSinGps.jpeg_con_xmp(xmp("<rdf:Description drone-dji:GpsLongtitude=\"+113.33\"/>")),
       {NA, "+113.33", NA, NA}, {N, X, N, N}},
      {"GpsLongtitude como elemento, sin prefijo",
       kSinGps.jpeg_con_xmp(xmp("<GpsLongtitude>-7.25</GpsLongtitude>")),
       {NA, "-7.25", NA, NA}, {N, X, N, N}},
      {"lo que halla el lector no cambia, aunque haya EXIF",
       gps.jpeg_con_xmp(xmp("drone-dji:GpsLatitude=\"+1\" "
                            "<drone-dji:GpsLatitude>+2</drone-dji:GpsLatitude>")),
       {"+1", "-91.9844297", "+198.61", NA}, {X, E, E, N}},
      {"elementos antes que EXIF",
       gps.jpeg_con_xmp(xmp("<drone-dji:AbsoluteAltitude>+5.5</drone-dji:AbsoluteAltitude>")),
       {"+46.8427750", "-91.9844297", "+5.5", NA}, {E, E, X, N}},
      {"etiquetas de cierre y valores vacíos no cuentan",
       gps.jpeg_con_xmp(xmp("<a>x</drone-dji:GpsLatitude>y<b/>"
                            "<drone-dji:GpsLongitude>\n  </drone-dji:GpsLongitude>"
                            "<drone-dji:AbsoluteAltitude></drone-dji:AbsoluteAltitude>")),
       {"+46.8427750", "-91.9844297", "+198.61", NA}, {E, E, E, N}},
      {"otro caso de letra no cuenta",
       kSinGps.jpeg_con_xmp(xmp("<drone-dji:gpslatitude>1</drone-dji:gpslatitude>")),
       {NA, NA, NA, NA}, {N, N, N, N}},
      {"atributos entre comillas simples, las dobles antes",
       kSinGps.jpeg_con_xmp(xmp("drone-dji:GpsLongtitude='2' Camera:AboveGroundAltitude='3' "
                                "Camera:AboveGroundAltitude=\"4\"")),
       {NA, "2", NA, "4"}, {N, X, N, X}},
      {"UTF-8 no válido: se pasa a EXIF",
       gps.jpeg_con_xmp(xmp("<drone-dji:GpsLatitude>4\xC0\xAF</drone-dji:GpsLatitude>")),
       {"+46.8427750", "-91.9844297", "+198.61", NA}, {E, E, E, N}},
      {"solo en la cabecera: nada tras el primer escaneo",
       kSinGps.jpeg_con_xmp("", xmp("<drone-dji:GpsLatitude>1</drone-dji:GpsLatitude>"
                                    "Camera:AboveGroundAltitude=\"5\"")),
       {NA, NA, NA, NA}, {N, N, N, N}},
      {"Parrot: decimal tal cual",
       kSinGps.jpeg_con_xmp(xmp("Camera:AboveGroundAltitude=\"12.5\"")), {NA, NA, NA, "12.5"},
       {N, N, N, X}},
      {"atributo de más de 64 KiB: se pasa al siguiente, como en el lector",
       atributo_demasiado_largo("drone-dji:GpsLongtitude", "+5"), {NA, "+5", NA, NA},
       {N, X, N, N}},
      {"Parrot: atributo de más de 64 KiB, se pasa al siguiente",
       atributo_demasiado_largo("Camera:AboveGroundAltitude", "7"), {NA, NA, NA, "7"},
       {N, N, N, X}},
      {"Parrot: fracción como decimal con signo",
       kSinGps.jpeg_con_xmp(xmp("<Camera:AboveGroundAltitude>1234/100</Camera:AboveGroundAltitude>")),
       {NA, NA, NA, "+12.34"}, {N, N, N, X}},
      {"Parrot: fracción negativa, redondeada",
       kSinGps.jpeg_con_xmp(xmp("Camera:AboveGroundAltitude=\"-5/8\"")), {NA, NA, NA, "-0.63"},
       {N, N, N, X}},
      {"Parrot: lo que no es un número",
       kSinGps.jpeg_con_xmp(xmp("Camera:AboveGroundAltitude=\"1/0\" ")), {NA, NA, NA, NA},
       {N, N, N, N}},
      {"Parrot: texto",
       kSinGps.jpeg_con_xmp(xmp("Camera:AboveGroundAltitude=\"12 m\"")), {NA, NA, NA, NA},
       {N, N, N, N}},
      {"DJI antes que Parrot",
       kSinGps.jpeg_con_xmp(xmp("Camera:AboveGroundAltitude=\"1\" "
                                "<drone-dji:RelativeAltitude>2</drone-dji:RelativeAltitude>")),
       {NA, NA, NA, "2"}, {N, N, N, X}},
      {"solo EXIF, en orden Motorola", exif_completo(true).jpeg(),
       {"+46.8427750", "-91.9844297", "+198.61", NA}, {E, E, E, N}},
      {"no es un JPEG", "GpsLatitude=\"9\" <x:GpsLongitude>8</x:GpsLongitude>",
       {"9", NA, NA, NA}, {X, N, N, N}},
  };
}

// casos() reads NA and kSinGps, which are built at run time; both are defined further up, so they
// exist by the time it is called.
INSTANTIATE_TEST_SUITE_P(Casos, CompletarTest, ::testing::ValuesIn(casos()));

// The real photos give the values their makers' tools show, in the caption's
// forms, each from where it is kept.
TEST(MetadatosFotoReal, LeyendaDeCadaMuestra) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  // Only a missing folder skips the test. If the folder exists but one photo is absent, that photo
  // reads as "N/A" and its row fails.
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no sample photos at " << dir;
  struct Muestra {
    const char* archivo;
    const char* leyenda;
    Procedencias procedencia;
  };
  // Altitudes from XMP keep the digits and sign as stored, such as 39.156853 without a plus, while
  // EXIF ones come signed with two places, such as +318.90. One photo may mix both sources, as the
  // first row does.
  const Muestra muestras[] = {
      {"dji_fc300s_phantom3std_4000x2250.jpg",
       "LAT: +46.8427776 | LON: -91.9942994 | ALT (MSL): +198.61m | RELATIVE ALT: +40.10m",
       {E, E, X, X}},
      {"dji_m2ea_thermal_640x512.jpg",
       "LAT: +23.0639912 | LON: +113.3348573 | ALT (MSL): +133.23m | RELATIVE ALT: +120.07m",
       {X, X, X, X}},
      {"dji_zh20t_thermal_640x512.jpg",
       "LAT: +40.5637811 | LON: -79.7649628 | ALT (MSL): +221.404m | RELATIVE ALT: +16.508m",
       {X, X, X, X}},
      {"dji_xt2_thermal_640x512.jpg",
       "LAT: +9.9721574 | LON: +76.3777859 | ALT (MSL): 39.156853m | RELATIVE ALT: 1.900000m",
       {E, E, X, X}},
      {"canon_sx260_survey_exif_only.jpg",
       "LAT: +30.1711500 | LON: -98.0898683 | ALT (MSL): +318.90m | RELATIVE ALT: N/A",
       {E, E, E, N}},
      {"phone_iphone4_no_altitude.jpg",
       "LAT: +41.8530000 | LON: +12.4888333 | ALT (MSL): N/A | RELATIVE ALT: N/A",
       {E, E, N, N}},
  };
  for (const Muestra& m : muestras) {
    const MetadatosFoto foto = leer_metadatos_foto(dir + "/" + m.archivo);
    const std::string leyenda = componer_texto(foto.datos, "");
    // Cuts the caption at its last separator, so that just the four values are compared and not
    // the part that follows them.
    EXPECT_EQ(leyenda.substr(0, leyenda.rfind(" | ")), m.leyenda) << m.archivo;
    EXPECT_EQ(foto.procedencia, m.procedencia) << m.archivo;
  }
}

// A failed read must look the same as a photo without metadata: no exception, and no source named
// for a field.
TEST(MetadatosFotoReal, ArchivoIlegibleDaNA) {
  EXPECT_EQ(leer_metadatos_foto("/no/existe.jpg"), MetadatosFoto{});
}

}  // namespace
}  // namespace stamping
