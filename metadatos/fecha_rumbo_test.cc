/*
 * Checks the date and offset parsers on plain texts, then the readers on JPEGs built in memory,
 * and last the file reader on files in a temporary folder. The parsers and the order of sources
 * are checked by tables, whose rows print their text or label on failure. Several rows for the
 * readers carry more than one source, so that the expected value and source show which one wins.
 * Zones take part in the comparisons, so an expected date without one is a check too.
 */
#include "metadatos/fecha_rumbo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pruebas/exif_prueba.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

using prueba::Exif;

// Leaving out `z` expects a date without a zone, which differs from passing 0 for UTC.
FechaCaptura fecha(int a, int m, int d, int h, int mi, int s, std::optional<int> z = {}) {
  return FechaCaptura{a, m, d, h, mi, s, z};
}

// The first seven rows are accepted and the others refused. "2024-06-13T15:12-05:30" has no
// seconds, so they stay 0 and the rest is read as the zone, -330. February 29 passes in 2024, a
// leap year, but not in 2023. "2024:06-13" fails because its separators differ, and "+2:00"
// because an offset needs two hour digits.
TEST(InterpretarFechaTest, FormasDeEscribirla) {
  const struct {
    const char* texto;
    std::optional<FechaCaptura> esperada;
  } casos[] = {
      {"2024:06:13 15:12:08", fecha(2024, 6, 13, 15, 12, 8)},
      {"2020-11-22 12:40:37", fecha(2020, 11, 22, 12, 40, 37)},  // some firmware's dashes
      {"2024-06-13T15:12:08.123+02:00", fecha(2024, 6, 13, 15, 12, 8, 120)},
      {"2024-06-13T15:12:08Z", fecha(2024, 6, 13, 15, 12, 8, 0)},
      {"2024-06-13T15:12-05:30", fecha(2024, 6, 13, 15, 12, 0, -330)},
      {"2024:02:29 23:59:60", fecha(2024, 2, 29, 23, 59, 60)},
      {" 2024:06:13 15:12:08 ", fecha(2024, 6, 13, 15, 12, 8)},
      {"    :  :     :  :  ", std::nullopt},  // the camera's "unknown"
      {"0000:00:00 00:00:00", std::nullopt},
      {"2023:02:29 10:00:00", std::nullopt},
      {"2024:13:01 10:00:00", std::nullopt},
      {"2024:06:13 24:00:00", std::nullopt},
      {"2024:06-13 15:12:08", std::nullopt},
      {"2024:06:13", std::nullopt},
      {"2024:06:13 15:12:08 hola", std::nullopt},
      {"2024-06-13T15:12:08.+02:00", std::nullopt},
      {"2024-06-13T15:12:08+2:00", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(interpretar_fecha(c.texto), c.esperada) << c.texto;
  }
}

// Minutes may follow a colon, follow the hours directly or be left out: "+0545" is 5 * 60 + 45 =
// 345. Hour 18 is the highest accepted. The blank "   :  " trims to a lone colon, too short to be
// an offset.
TEST(InterpretarFechaTest, Desfases) {
  const struct {
    const char* texto;
    std::optional<int> minutos;
  } casos[] = {
      {"+02:00", 120}, {"-05:30", -330}, {"+0545", 345}, {"-03", -180}, {"Z", 0},
      {"+00:00", 0},   {"-00:00", 0},    {"+18:00", 1080}, {"+19:00", std::nullopt},
      {"+02:60", std::nullopt}, {"   :  ", std::nullopt}, {"02:00", std::nullopt},
      {"+02:", std::nullopt},   {"+2", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(interpretar_desfase(c.texto), c.minutos) << c.texto;
  }
}

constexpr uint16_t kOriginal = 0x9003, kDigitalizada = 0x9004, kDesfase = 0x9010,
                   kDesfaseOriginal = 0x9011, kDesfaseDigitalizada = 0x9012, kFechaIfd0 = 0x0132;

// GPS date and time stamps: 2024-06-13 at 13:12:08.05 UTC.
Exif con_gps(Exif e) {
  // Seconds are 805/100 = 8.05, so keeping the fraction or rounding it up would fail the GPS row,
  // which expects 8. `e` is a copy, so the caller's object isn't changed.
  e.entrada(Exif::texto(0x001D, "2024:06:13")).dms(0x0007, {{13, 1}, {12, 1}, {805, 100}});
  return e;
}

TEST(LeerFechaTest, CadaFuenteEnSuOrden) {
  // Its fraction must drop out for it to match an EXIF 15:12:08 and lend it 120 minutes; a row at
  // 15:12:07 shows that one second apart lends nothing.
  const std::string xmp_creada = "<x:xmpmeta xmp:CreateDate=\"2024-06-13T15:12:08.120+02:00\"/>";
  const std::string xmp_original =
      "<rdf:li><exif:DateTimeOriginal>2024-06-13T13:12:08Z</exif:DateTimeOriginal></rdf:li>";
  // In the first row, +02:00 beats OffsetTime's +05:00, and second 8 beats the digitized date's 9.
  // Where the original is blank, its own +01:00 is dropped with it and the digitized date takes
  // +00:00. The IFD0 row also has GPS stamps, yet expects 09:00 at +09:00, so IFD0 goes before the
  // GPS.
  const struct {
    const char* que;
    std::string bytes;
    std::optional<FechaCaptura> fecha;
    FuenteFecha fuente;
  } casos[] = {
      {"original con su desfase",
       Exif().en_exif(Exif::texto(kOriginal, "2024:06:13 15:12:08"))
           .en_exif(Exif::texto(kDesfaseOriginal, "+02:00"))
           .en_exif(Exif::texto(kDesfase, "+05:00"))
           .en_exif(Exif::texto(kDigitalizada, "2024:06:13 15:12:09")).jpeg(),
       fecha(2024, 6, 13, 15, 12, 8, 120), FuenteFecha::kExifOriginal},
      {"original con OffsetTime, en Motorola",
       Exif(true).en_exif(Exif::texto(kOriginal, "2024:06:13 15:12:08"))
           .en_exif(Exif::texto(kDesfase, "-05:00")).jpeg(),
       fecha(2024, 6, 13, 15, 12, 8, -300), FuenteFecha::kExifOriginal},
      {"original con guiones y sin desfase",
       Exif().en_exif(Exif::texto(kOriginal, "2020-11-22 12:40:37")).jpeg(),
       fecha(2020, 11, 22, 12, 40, 37), FuenteFecha::kExifOriginal},
      {"original en blanco: la digitalizada",
       Exif().en_exif(Exif::texto(kOriginal, "    :  :     :  :  "))
           .en_exif(Exif::texto(kDigitalizada, "2024:06:13 15:12:09"))
           .en_exif(Exif::texto(kDesfaseOriginal, "+01:00"))
           .en_exif(Exif::texto(kDesfaseDigitalizada, "+00:00")).jpeg(),
       fecha(2024, 6, 13, 15, 12, 9, 0), FuenteFecha::kExifDigitalizada},
      {"digitalizada con OffsetTime",
       Exif().en_exif(Exif::texto(kDigitalizada, "2024:06:13 15:12:09"))
           .en_exif(Exif::texto(kDesfase, "+03:00")).jpeg(),
       fecha(2024, 6, 13, 15, 12, 9, 180), FuenteFecha::kExifDigitalizada},
      {"xmp:CreateDate antes que DateTime de IFD0",
       Exif().en_ifd0(Exif::texto(kFechaIfd0, "2024:06:14 09:00:00")).jpeg_con_xmp(xmp_creada),
       fecha(2024, 6, 13, 15, 12, 8, 120), FuenteFecha::kXmpCreateDate},
      {"xmp:CreateDate entre comillas simples",
       Exif().jpeg_con_xmp("<x:xmpmeta xmp:CreateDate='2024-05-01T10:00:00'/>"),
       fecha(2024, 5, 1, 10, 0, 0), FuenteFecha::kXmpCreateDate},
      {"exif:DateTimeOriginal de XMP, como elemento",
       Exif().jpeg_con_xmp(xmp_original), fecha(2024, 6, 13, 13, 12, 8, 0),
       FuenteFecha::kXmpDateTimeOriginal},
      {"DateTime de IFD0 con OffsetTime",
       con_gps(Exif().en_ifd0(Exif::texto(kFechaIfd0, "2024:06:14 09:00:00"))
                   .en_exif(Exif::texto(kDesfase, "+09:00"))).jpeg(),
       fecha(2024, 6, 14, 9, 0, 0, 540), FuenteFecha::kExifIfd0},
      {"solo el GPS, en UTC, sin la fracción", con_gps(Exif()).jpeg(),
       fecha(2024, 6, 13, 13, 12, 8, 0), FuenteFecha::kGps},
      {"la zona de la XMP para el mismo momento",
       Exif().en_exif(Exif::texto(kOriginal, "2024:06:13 15:12:08")).jpeg_con_xmp(xmp_creada),
       fecha(2024, 6, 13, 15, 12, 8, 120), FuenteFecha::kExifOriginal},
      {"no la de otro momento",
       Exif().en_exif(Exif::texto(kOriginal, "2024:06:13 15:12:07")).jpeg_con_xmp(xmp_creada),
       fecha(2024, 6, 13, 15, 12, 7), FuenteFecha::kExifOriginal},
      {"ninguna", Exif().jpeg_con_xmp("<x:xmpmeta xmp:ModifyDate=\"2024-06-13T15:12:08\"/>"),
       std::nullopt, FuenteFecha::kNinguna},
  };
  for (const auto& c : casos) {
    const FechaRumbo r = leer_fecha_rumbo(c.bytes, true, false);
    EXPECT_EQ(r.fecha, c.fecha) << c.que;
    // Checked apart from the date, since two sources can give equal dates: when the zone comes
    // from the XMP, the result equals xmp:CreateDate, and only this tells that the EXIF won.
    EXPECT_EQ(r.fuente_fecha, c.fuente) << c.que;
  }
}

TEST(LeerRumboTest, CadaFuenteEnSuOrden) {
  // Both headings sit in one packet, and `direccion` adds an EXIF one in the first row, so the
  // gimbal must win over two others.
  const std::string dji =
      "<rdf:Description drone-dji:GimbalYawDegree=\"-90.00\" drone-dji:FlightYawDegree=\"+12.30\"/>";
  Exif direccion;
  direccion.ref(0x0010, 'M').dms(0x0011, {{3596, 10}});
  // In the row with both kinds of quotes, '10' comes first in the bytes but "20" is expected,
  // because double quotes are searched before single ones. The "n/a" row shows that a refused
  // gimbal value gives way to the flight's.
  const struct {
    const char* que;
    std::string bytes;
    // Compared as text: "-90.00" must keep its decimals and "+12.30" its sign.
    std::optional<RumboCamara> rumbo;
    FuenteRumbo fuente;
  } casos[] = {
      {"el gimbal", direccion.jpeg_con_xmp(dji), RumboCamara{"-90.00", false},
       FuenteRumbo::kGimbal},
      {"el gimbal como elemento",
       Exif().jpeg_con_xmp("<drone-dji:GimbalYawDegree>359.6</drone-dji:GimbalYawDegree>"),
       RumboCamara{"359.6", false}, FuenteRumbo::kGimbal},
      {"el vuelo sin gimbal, o con uno que no es un número",
       Exif().jpeg_con_xmp("<d drone-dji:GimbalYawDegree=\"n/a\" drone-dji:FlightYawDegree=\"+12.30\"/>"),
       RumboCamara{"+12.30", false}, FuenteRumbo::kVuelo},
      {"el gimbal entre comillas simples",
       Exif().jpeg_con_xmp("<d drone-dji:GimbalYawDegree='-45.5' drone-dji:FlightYawDegree=\"3\"/>"),
       RumboCamara{"-45.5", false}, FuenteRumbo::kGimbal},
      {"entre comillas dobles antes que simples",
       Exif().jpeg_con_xmp("<d drone-dji:GimbalYawDegree='10'/><d drone-dji:GimbalYawDegree=\"20\"/>"),
       RumboCamara{"20", false}, FuenteRumbo::kGimbal},
      {"GPSImgDirection magnética", direccion.jpeg(), RumboCamara{"+359.600000000", true},
       FuenteRumbo::kExifGps},
      {"GPSImgDirection verdadera",
       Exif(true).ref(0x0010, 'T').dms(0x0011, {{270, 1}}).jpeg(),
       RumboCamara{"+270.000000000", false}, FuenteRumbo::kExifGps},
      {"ninguno", Exif().jpeg_con_xmp("<d drone-dji:GimbalPitchDegree=\"-90\"/>"), std::nullopt,
       FuenteRumbo::kNinguna},
  };
  for (const auto& c : casos) {
    const FechaRumbo r = leer_fecha_rumbo(c.bytes, false, true);
    EXPECT_EQ(r.rumbo, c.rumbo) << c.que;
    EXPECT_EQ(r.fuente_rumbo, c.fuente) << c.que;
  }
}

// Only what the caption asks for is looked for.
TEST(LeerFechaRumboTest, SoloLoPedido) {
  const std::string bytes =
      con_gps(Exif().ref(0x0010, 'T').dms(0x0011, {{90, 1}})).jpeg();
  const FechaRumbo ambos = leer_fecha_rumbo(bytes, true, true);
  // Both must be found here, or the checks below for an empty value would pass without proving
  // anything; ASSERT ends the test in that case.
  ASSERT_TRUE(ambos.fecha && ambos.rumbo);
  EXPECT_EQ(leer_fecha_rumbo(bytes, true, false).rumbo, std::nullopt);
  EXPECT_EQ(leer_fecha_rumbo(bytes, false, true).fecha, std::nullopt);
  // Equality with a default FechaRumbo also checks that both sources stay kNinguna.
  EXPECT_EQ(leer_fecha_rumbo(bytes, false, false), FechaRumbo{});
}

// From a file, its metadata read in pieces: a header past the first piece,
// a file with none, and no file.
TEST(LeerFechaRumboTest, DesdeElArchivo) {
  prueba::CarpetaTemporal carpeta;
  // 65000 bytes fit in one segment, whose two-byte length can state at most 65535.
  const std::string relleno = Exif::segmento(0xE2, std::string(65000, 'x'));
  // Begins with its own two-byte start marker, which substr(2) drops below because the file's
  // start marker goes before the filler segments.
  const std::string con_fecha = Exif().en_exif(Exif::texto(kOriginal, "2024:06:13 15:12:08")).jpeg();
  // Two large segments first, so the EXIF block starts past 128 KiB.
  prueba::escribir(carpeta / "f.jpg", "\xFF\xD8" + relleno + relleno + con_fecha.substr(2) +
                                          std::string(300000, '\0'));
  const FechaRumbo r = leer_fecha_rumbo_foto(carpeta / "f.jpg", true, true);
  EXPECT_EQ(r.fecha, fecha(2024, 6, 13, 15, 12, 8));
  EXPECT_EQ(r.fuente_fecha, FuenteFecha::kExifOriginal);

  // A photo without dates has none: the file's own times are not one.
  prueba::escribir(carpeta / "s.jpg", prueba::codificar_jpeg(prueba::imagen_de_prueba(16, 16)));
  EXPECT_EQ(leer_fecha_rumbo_foto(carpeta / "s.jpg", true, true), FechaRumbo{});
  // The reader is noexcept, so a file that can't be opened must show as an empty result, not as an
  // exception.
  EXPECT_EQ(leer_fecha_rumbo_foto(carpeta / "no-existe.jpg", true, true), FechaRumbo{});
}

}  // namespace
}  // namespace stamping
