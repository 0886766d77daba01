#include "metadatos/copia_metadatos.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "metadatos/exif_gps.h"
#include "pruebas/exif_prueba.h"

namespace stamping {
namespace {

using prueba::Exif;
using prueba::exif_completo;

const std::string kIdExif("Exif\0\0", 6);
const std::string kIdXmp("http://ns.adobe.com/xap/1.0/\0", 29);
const std::string kIdXmpExtendido("http://ns.adobe.com/xmp/extension/\0", 35);
const std::string kDanado = "EXIF dañado: su orientación o su tamaño no se pueden corregir";

// A maker note of bytes that look like nothing the copy patches.
const std::string kNotaFabricante("DJI\0nota del fabricante: 0123456789abcdef", 41);
const std::string kMiniatura = "\xFF\xD8 miniatura \xFF\xD9";

// One IFD entry by its numbers: the value written `cuenta` times (once
// when that is more than four), as a SHORT, LONG or RATIONAL (valor/1).
struct Campo {
  uint16_t etiqueta, tipo;
  uint32_t cuenta, valor;
};

std::string valor_de(const Exif& x, const Campo& c) {
  std::string uno = c.tipo == 3 ? x.u16(c.valor) : c.tipo == 5 ? x.u32(c.valor) + x.u32(1)
                                                                : x.u32(c.valor);
  std::string v;
  for (uint32_t i = 0; i < (c.cuenta <= 4 ? c.cuenta : 1); ++i) v += uno;
  return v;
}

Exif::Entrada entrada_de(const Exif& x, const Campo& c) {
  return {c.etiqueta, c.tipo, c.cuenta, valor_de(x, c)};
}

// The entry's 12 bytes as the copy must hold them: a value inline.
std::string bytes_de(const Exif& x, const Campo& c) {
  std::string v = valor_de(x, c);
  return x.u16(c.etiqueta) + x.u16(c.tipo) + x.u32(c.cuenta) + v + std::string(4 - v.size(), '\0');
}

// `bloque` with the entry whose tag, type and count are `antes`'s (found
// once) made `despues`.
void cambiar_entrada(const Exif& x, std::string& bloque, const Campo& antes, const Campo& despues) {
  const std::string inicio = x.u16(antes.etiqueta) + x.u16(antes.tipo) + x.u32(antes.cuenta);
  const std::size_t pos = bloque.find(inicio);
  ASSERT_NE(pos, std::string::npos) << std::hex << antes.etiqueta;
  ASSERT_EQ(bloque.find(inicio, pos + 1), std::string::npos) << std::hex << antes.etiqueta;
  bloque.replace(pos, 12, bytes_de(x, despues));
}

std::vector<std::string_view> cargas(const std::vector<std::string>& segmentos) {
  return {segmentos.begin(), segmentos.end()};
}

struct CasoExif {
  const char* que;
  // Each entry as written, then as the copy must hold it.
  std::vector<std::pair<Campo, Campo>> ifd0, exif;
  uint32_t ancho = 640, alto = 480;
  bool miniatura = true;
};
void PrintTo(const CasoExif& c, std::ostream* os) { *os << c.que; }

class CopiaExifTest : public ::testing::TestWithParam<std::tuple<CasoExif, bool>> {};

// The copy's EXIF is the source's byte for byte but for the patched
// entries and IFD0's link: GPS, maker note and thumbnail bytes stay where
// they were.
TEST_P(CopiaExifTest, CorrigeEnSuSitio) {
  const auto& [c, mm] = GetParam();
  Exif x = exif_completo(mm);
  for (const auto& [antes, despues] : c.ifd0) x.en_ifd0(entrada_de(x, antes));
  for (const auto& [antes, despues] : c.exif) x.en_exif(entrada_de(x, antes));
  x.en_exif({0x927C, 7, static_cast<uint32_t>(kNotaFabricante.size()), kNotaFabricante});
  if (c.miniatura) x.miniatura(kMiniatura);

  std::string esperado = x.tiff();
  for (const auto& [antes, despues] : c.ifd0) cambiar_entrada(x, esperado, antes, despues);
  for (const auto& [antes, despues] : c.exif) cambiar_entrada(x, esperado, antes, despues);
  esperado.replace(x.enlace_ifd0(), 4, x.u32(0));

  const MetadatosCopia copia = metadatos_para_copia(x.jpeg(), c.ancho, c.alto);
  EXPECT_EQ(copia.segmentos, std::vector<std::string>{kIdExif + esperado});
  EXPECT_EQ(copia.omitidos, std::vector<std::string>{});
  // Still the same GPS to a reader of the copy.
  EXPECT_EQ(leer_gps_exif(Exif::envolver(esperado)), leer_gps_exif(x.jpeg()));
}

std::vector<CasoExif> casos_exif() {
  const uint16_t S = 3, L = 4, R = 5;
  return {
      {"orientación 6 y dimensiones SHORT",
       {{{0x0112, S, 1, 6}, {0x0112, S, 1, 1}}},
       {{{0xA002, S, 1, 4000}, {0xA002, S, 1, 640}}, {{0xA003, S, 1, 3000}, {0xA003, S, 1, 480}}}},
      {"dimensiones LONG",
       {},
       {{{0xA002, L, 1, 4000}, {0xA002, L, 1, 640}}, {{0xA003, L, 1, 3000}, {0xA003, L, 1, 480}}}},
      {"ancho y alto de IFD0",
       {{{0x0100, L, 1, 480}, {0x0100, L, 1, 640}}, {{0x0101, S, 1, 640}, {0x0101, S, 1, 480}}},
       {}},
      {"un SHORT que no cabe pasa a LONG",
       {},
       {{{0xA002, S, 1, 4000}, {0xA002, L, 1, 70000}}, {{0xA003, S, 1, 3000}, {0xA003, S, 1, 9}}},
       70000, 9},
      {"orientación LONG conserva su tipo", {{{0x0112, L, 1, 8}, {0x0112, L, 1, 1}}}, {}},
      {"orientación RATIONAL reescrita como SHORT", {{{0x0112, R, 1, 6}, {0x0112, S, 1, 1}}}, {}},
      {"orientación con 2^32-1 valores reescrita",
       {{{0x0112, S, 0xFFFFFFFF, 6}, {0x0112, S, 1, 1}}},
       {}},
      {"dimensión SHORT de tres valores reescrita",
       {},
       {{{0xA002, S, 3, 4000}, {0xA002, S, 1, 640}}}},
      {"cada orientación repetida",
       {{{0x0112, S, 1, 6}, {0x0112, S, 1, 1}}, {{0x0112, L, 1, 3}, {0x0112, L, 1, 1}}},
       {}},
      {"ya derecha y de su tamaño", {{{0x0112, S, 1, 1}, {0x0112, S, 1, 1}}},
       {{{0xA002, L, 1, 640}, {0xA002, L, 1, 640}}}},
      {"sin orientación ni dimensiones", {}, {}},
      {"sin miniatura: idéntico", {{{0x0112, S, 1, 1}, {0x0112, S, 1, 1}}}, {}, 640, 480, false},
  };
}

INSTANTIATE_TEST_SUITE_P(Casos, CopiaExifTest,
                         ::testing::Combine(::testing::ValuesIn(casos_exif()), ::testing::Bool()));

// Hostile blocks: each is carried patched, or left out with its reason.
TEST(CopiaExifHostil, CorrigeLoAlcanzableODejaFuera) {
  for (const bool mm : {false, true}) {
    SCOPED_TRACE(mm ? "Motorola" : "Intel");
    Exif x(mm);
    x.en_ifd0({0x0112, 3, 1, x.u16(6)}).miniatura(kMiniatura);
    const std::string sano = x.tiff();
    std::string orientado = sano;
    cambiar_entrada(x, orientado, {0x0112, 3, 1, 6}, {0x0112, 3, 1, 1});
    std::string derecho = orientado;
    derecho.replace(x.enlace_ifd0(), 4, x.u32(0));

    // IFD0 whose link leads back to itself; and whose Exif pointer does, so
    // that it is read as an Exif IFD too.
    std::string bucle = sano;
    bucle.replace(x.enlace_ifd0(), 4, x.u32(8));
    Exif y(mm);
    y.en_ifd0({0x0112, 3, 1, y.u16(6)}).en_ifd0({0x8769, 4, 1, y.u32(8)});
    y.en_ifd0({0xA002, 3, 1, y.u16(4000)});
    std::string a_si_mismo = y.tiff(), a_si_mismo_derecho = a_si_mismo;
    cambiar_entrada(y, a_si_mismo_derecho, {0x0112, 3, 1, 6}, {0x0112, 3, 1, 1});
    cambiar_entrada(y, a_si_mismo_derecho, {0xA002, 3, 1, 4000}, {0xA002, 3, 1, 640});
    // An Exif pointer past the end: nothing there to patch.
    Exif z(mm);
    z.en_ifd0({0x0112, 3, 1, z.u16(6)}).en_ifd0({0x8769, 4, 1, z.u32(0xFFFFFFF0)});
    std::string fuera = z.tiff(), fuera_derecho = fuera;
    cambiar_entrada(z, fuera_derecho, {0x0112, 3, 1, 6}, {0x0112, 3, 1, 1});
    // Four distinct Exif IFDs are walked; a fifth is too many.
    Exif cuatro(mm), cinco(mm);
    for (uint32_t k = 0; k < 5; ++k) {
      if (k < 4) cuatro.en_ifd0({0x8769, 4, 1, cuatro.u32(0xFFFFFF00 + k)});
      cinco.en_ifd0({0x8769, 4, 1, cinco.u32(0xFFFFFF00 + k)});
    }
    cuatro.en_ifd0({0x0112, 3, 1, cuatro.u16(6)});
    std::string cuatro_derecho = cuatro.tiff();
    cambiar_entrada(cuatro, cuatro_derecho, {0x0112, 3, 1, 6}, {0x0112, 3, 1, 1});
    // IFD0's count far past the end: the entries the block holds count, the
    // bytes where the link was are an entry now, and no link is left.
    std::string de_mas = sano, de_mas_derecho = orientado;
    de_mas.replace(8, 2, x.u16(0xFFFF));
    de_mas_derecho.replace(8, 2, x.u16(0xFFFF));
    // Orientation as the block's last entry, a RATIONAL cut off before its
    // offset: it can't be rewritten.
    const std::string cabecera = (mm ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + x.u32(8);
    const std::string cortada = cabecera + x.u16(1) + x.u16(0x0112) + x.u16(5) + x.u32(1);
    // A made-up Exif IFD whose PixelXDimension value is IFD0's link: the
    // two patches land on the same bytes.
    const std::string solapada = cabecera + x.u16(2) + x.u16(0x8769) + x.u16(4) + x.u32(1) +
                                 x.u32(24) + x.u16(0x9999) + x.u16(1) + x.u16(0xA002) + x.u16(3) +
                                 x.u32(1) + x.u32(38) + std::string(4, '\0');
    std::string fuera_de_ifd0 = sano;
    fuera_de_ifd0.replace(4, 4, x.u32(static_cast<uint32_t>(sano.size())));

    struct {
      const char* que;
      std::string tiff;
      std::optional<std::string> esperado;
      const char* omitido;
    } casos[] = {
        {"enlace de IFD0 a sí mismo", bucle, derecho, nullptr},
        {"puntero Exif a IFD0", a_si_mismo, a_si_mismo_derecho, nullptr},
        {"puntero Exif más allá del final", fuera, fuera_derecho, nullptr},
        {"cuatro IFD Exif", cuatro.tiff(), cuatro_derecho, nullptr},
        {"cinco IFD Exif", cinco.tiff(), std::nullopt, "EXIF ilegible"},
        {"más entradas de las que caben", de_mas, de_mas_derecho, nullptr},
        {"orientación cortada por el final", cortada, std::nullopt, kDanado.c_str()},
        {"un parche sobre otro", solapada, std::nullopt, kDanado.c_str()},
        {"IFD0 más allá del final", fuera_de_ifd0, std::nullopt, "EXIF ilegible"},
        {"IFD0 sin su cuenta", sano.substr(0, 9), std::nullopt, "EXIF ilegible"},
        {"no es TIFF", "XX*\0" + sano.substr(4), std::nullopt, "EXIF ilegible"},
        {"vacío", "", std::nullopt, "EXIF ilegible"},
    };
    for (const auto& c : casos) {
      MetadatosCopia esperada;
      if (c.esperado) esperada.segmentos.push_back(kIdExif + *c.esperado);
      if (c.omitido) esperada.omitidos.push_back(c.omitido);
      EXPECT_EQ(metadatos_para_copia(Exif::envolver(c.tiff), 640, 480), esperada) << c.que;
    }
  }
}

struct CasoXmp {
  const char* que;
  std::string paquete;
  std::optional<std::string> esperado;  // nothing: left out
  const char* omitido = nullptr;
};
void PrintTo(const CasoXmp& c, std::ostream* os) { *os << c.que; }

class CopiaXmpTest : public ::testing::TestWithParam<CasoXmp> {};

TEST_P(CopiaXmpTest, CorrigeOrientacionYTamano) {
  const CasoXmp& c = GetParam();
  MetadatosCopia esperada;
  if (c.esperado) esperada.segmentos.push_back(kIdXmp + *c.esperado);
  if (c.omitido) esperada.omitidos.push_back(c.omitido);
  EXPECT_EQ(metadatos_para_copia(std::vector<std::string_view>{kIdXmp + c.paquete}, 4000, 3000),
            esperada);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CopiaXmpTest,
    ::testing::Values(
        CasoXmp{"atributo", "<rdf:Description tiff:Orientation=\"6\" tiff:Make=\"DJI\"/>",
                "<rdf:Description tiff:Orientation=\"1\" tiff:Make=\"DJI\"/>"},
        CasoXmp{"atributo entre comillas simples, con blancos",
                "<x\n\ttiff:Orientation = '8'/>", "<x\n\ttiff:Orientation = '1'/>"},
        CasoXmp{"elemento", "<tiff:Orientation>6</tiff:Orientation>",
                "<tiff:Orientation>1</tiff:Orientation>"},
        CasoXmp{"elemento con atributos y blancos",
                "<tiff:Orientation a=\"x>y\" b='<'>\n  6\n </tiff:Orientation>",
                "<tiff:Orientation a=\"x>y\" b='<'>1</tiff:Orientation>"},
        CasoXmp{"dimensiones que crecen",
                "<d exif:PixelXDimension=\"64\" exif:PixelYDimension=\"48\"><tiff:ImageWidth>64"
                "</tiff:ImageWidth><tiff:ImageLength>48</tiff:ImageLength></d>",
                "<d exif:PixelXDimension=\"4000\" exif:PixelYDimension=\"3000\"><tiff:ImageWidth>"
                "4000</tiff:ImageWidth><tiff:ImageLength>3000</tiff:ImageLength></d>"},
        CasoXmp{"cada aparición", "<a tiff:Orientation=\"6\"/><tiff:Orientation>3</tiff:Orientation>"
                                  "<b tiff:Orientation=\"8\"/>",
                "<a tiff:Orientation=\"1\"/><tiff:Orientation>1</tiff:Orientation>"
                "<b tiff:Orientation=\"1\"/>"},
        CasoXmp{"lo que no es un valor se queda",
                "<a mytiff:Orientation=\"6\" tiff:OrientationX=\"6\"/><tiff:Orientation/>"
                "<t>tiff:Orientation y tiff:Orientation</t><t>tiff:Orientation='3'</t>"
                "<tiff:Orientation a=\"tiff:Orientation='3'\"/>",
                "<a mytiff:Orientation=\"6\" tiff:OrientationX=\"6\"/><tiff:Orientation/>"
                "<t>tiff:Orientation y tiff:Orientation</t><t>tiff:Orientation='3'</t>"
                "<tiff:Orientation a=\"tiff:Orientation='3'\"/>"},
        CasoXmp{"sin orientación", "<x:xmpmeta drone-dji:GpsLatitude=\"+1\"/>",
                "<x:xmpmeta drone-dji:GpsLatitude=\"+1\"/>"},
        CasoXmp{"comilla sin cerrar", "<a tiff:Orientation=\"6/>", std::nullopt,
                "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"atributo sin comillas", "<a tiff:Orientation=6/>", std::nullopt,
                "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"elemento con un hijo",
                "<tiff:Orientation><rdf:value>6</rdf:value></tiff:Orientation>", std::nullopt,
                "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"elemento con CDATA", "<tiff:Orientation><![CDATA[6]]></tiff:Orientation>",
                std::nullopt, "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"elemento sin cerrar", "<tiff:Orientation>6", std::nullopt,
                "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"etiqueta sin cerrar", "<tiff:Orientation a=\"1\"", std::nullopt,
                "XMP dañado: tiff:Orientation no se puede corregir"},
        CasoXmp{"dimensión dañada", "<a tiff:Orientation=\"6\" exif:PixelXDimension='5/>",
                std::nullopt, "XMP dañado: exif:PixelXDimension no se puede corregir"}));

// Which segments are carried, in which order, and what is reported left out.
TEST(CopiaSegmentos, PrimerEXIFYPrimerXMP) {
  Exif x;
  x.en_ifd0({0x0112, 3, 1, x.u16(6)});
  const std::string exif = kIdExif + x.tiff();
  std::string exif_derecho = exif;
  exif_derecho.replace(exif.find(x.u16(0x0112)) + 8, 2, x.u16(1));
  const std::string xmp = kIdXmp + "<a tiff:Orientation=\"6\"/>";
  const std::string xmp_derecho = kIdXmp + "<a tiff:Orientation=\"1\"/>";
  const std::string otro_xmp = kIdXmp + "<b/>";
  const std::string extendido = kIdXmpExtendido + std::string(32, 'F') + "datos";
  const std::string flir = std::string("FLIR\0", 5) + "lecturas";
  // A valid block padded to 70000 bytes of payload.
  const std::string enorme = exif + std::string(70000 - exif.size(), '\0');

  struct {
    const char* que;
    std::vector<std::string> cargas;
    MetadatosCopia esperada;
  } casos[] = {
      {"EXIF primero aunque el XMP vaya antes", {xmp, exif}, {{exif_derecho, xmp_derecho}, {}}},
      {"un segundo EXIF y un segundo XMP",
       {exif, xmp, otro_xmp, exif},
       {{exif_derecho, xmp_derecho},
        {"XMP repetido: solo se copia el primero", "EXIF repetido: solo se copia el primero"}}},
      {"el primer EXIF ilegible: ninguno",
       {kIdExif + "basura", exif},
       {{}, {"EXIF ilegible", "EXIF repetido: solo se copia el primero"}}},
      {"XMP extendido: se informa una vez",
       {extendido, xmp, extendido},
       {{xmp_derecho}, {"XMP extendido: no se copia (2 segmentos)"}}},
      {"otros APP1 ni se copian ni se informan", {flir, "Exif", "http://ns.adobe.com/xap/1.0/"}, {}},
      {"EXIF demasiado grande", {enorme, xmp}, {{xmp_derecho}, {"EXIF demasiado grande (70000 bytes)"}}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(metadatos_para_copia(cargas(c.cargas), 640, 480), c.esperada) << c.que;
  }
}

// An XMP whose values grow past what a segment holds is left out; one that
// just fits is carried.
TEST(CopiaSegmentos, XmpQueCreceHastaElLimite) {
  const std::string valor = "<a tiff:ImageWidth=\"1\"/>";  // "4000": 3 bytes more
  for (const std::size_t carga : {kMaxCargaSegmento - 3, kMaxCargaSegmento}) {
    const std::string paquete = valor + std::string(carga - kIdXmp.size() - valor.size(), ' ');
    const std::string jpeg = "\xFF\xD8" + Exif::segmento(0xE1, kIdXmp + paquete) + "\xFF\xDA";
    const MetadatosCopia copia = metadatos_para_copia(jpeg, 4000, 3000);
    if (carga + 3 <= kMaxCargaSegmento) {
      ASSERT_EQ(copia.segmentos.size(), 1u);
      EXPECT_EQ(copia.segmentos[0].size(), kMaxCargaSegmento);
      EXPECT_TRUE(copia.omitidos.empty());
    } else {
      EXPECT_TRUE(copia.segmentos.empty());
      EXPECT_EQ(copia.omitidos, std::vector<std::string>{"XMP demasiado grande (65536 bytes)"});
    }
  }
}

// What a copy carries, read again for another copy of the same size, is
// carried as it is and nothing is left out.
void comprobar_estable(const MetadatosCopia& copia, uint32_t ancho, uint32_t alto,
                       const std::string& que) {
  EXPECT_EQ(metadatos_para_copia(cargas(copia.segmentos), ancho, alto),
            (MetadatosCopia{copia.segmentos, {}}))
      << que;
}

// Every prefix of a full file and every byte of it set to 0xFF: no read
// or write outside (the sanitizer build checks), an EXIF carried keeps its
// source's length, and what is carried is stable.
TEST(CopiaHostil, CortesYBytesCambiados) {
  for (const bool mm : {false, true}) {
    Exif x = exif_completo(mm);
    x.en_ifd0({0x0112, 3, 1, x.u16(6)}).en_ifd0({0x0100, 4, 1, x.u32(4000)});
    x.en_exif({0xA002, 3, 1, x.u16(4000)}).en_exif({0xA003, 4, 1, x.u32(3000)});
    x.en_exif({0x927C, 7, static_cast<uint32_t>(kNotaFabricante.size()), kNotaFabricante});
    x.miniatura(kMiniatura);
    const std::string jpeg =
        x.jpeg_con_xmp("<d tiff:Orientation=\"6\"><exif:PixelXDimension>4000"
                       "</exif:PixelXDimension></d>");
    const auto probar = [&](const std::string& b, const std::string& que) {
      const MetadatosCopia copia = metadatos_para_copia(b, 480, 640);
      const std::vector<std::string_view> fuente = cargas_app1(b);
      for (const std::string& s : copia.segmentos) {
        if (!s.starts_with(kIdExif)) continue;
        for (const std::string_view f : fuente) {
          if (f.starts_with(kIdExif)) {
            EXPECT_EQ(s.size(), f.size()) << que;
            break;
          }
        }
      }
      comprobar_estable(copia, 480, 640, que);
    };
    probar(jpeg, "entero");
    ASSERT_EQ(metadatos_para_copia(jpeg, 480, 640).segmentos.size(), 2u);
    for (std::size_t n = 0; n <= jpeg.size(); ++n) probar(jpeg.substr(0, n), std::to_string(n));
    for (std::size_t i = 0; i < jpeg.size(); ++i) {
      std::string b = jpeg;
      b[i] = '\xFF';
      probar(b, "0xFF en " + std::to_string(i));
    }
  }
}

// The real photos' EXIF and XMP are carried whole, of their own length, and
// a reader of the copy finds the same position and dates.
TEST(CopiaFotosReales, SeCopianEnterosYSeLeenIgual) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no sample photos at " << dir;
  for (const char* archivo :
       {"dji_fc300s_phantom3std_4000x2250.jpg", "dji_m2ea_thermal_640x512.jpg",
        "dji_zh20t_thermal_640x512.jpg", "dji_xt2_thermal_640x512.jpg",
        "canon_sx260_survey_exif_only.jpg", "phone_iphone4_no_altitude.jpg"}) {
    const std::string cabecera = leer_cabecera_jpeg(dir + "/" + archivo);
    const MetadatosCopia copia = metadatos_para_copia(cabecera, 300, 200);
    EXPECT_TRUE(copia.omitidos.empty()) << archivo;
    std::string jpeg = "\xFF\xD8";
    std::vector<std::string_view> originales;
    for (const std::string_view c : cargas_app1(cabecera)) {
      if (c.starts_with(kIdExif) || c.starts_with(kIdXmp)) originales.push_back(c);
    }
    ASSERT_EQ(copia.segmentos.size(), originales.size()) << archivo;
    for (std::size_t i = 0; i < originales.size(); ++i) {
      const std::string& s = copia.segmentos[i];
      ASSERT_EQ(s.size(), originales[i].size()) << archivo;
      // At most the values of the five tags and the link changed.
      std::size_t distintos = 0;
      for (std::size_t k = 0; k < s.size(); ++k) distintos += s[k] != originales[i][k];
      EXPECT_LE(distintos, 6u * 4) << archivo;
      if (s.starts_with(kIdExif)) {
        EXPECT_GT(distintos, 0u) << archivo;
      }
      jpeg += Exif::segmento(0xE1, s);
    }
    jpeg += std::string("\xFF\xDA\0\2", 4);
    EXPECT_EQ(leer_gps_exif(jpeg), leer_gps_exif(cabecera)) << archivo;
    EXPECT_EQ(leer_fecha_rumbo_exif(jpeg), leer_fecha_rumbo_exif(cabecera)) << archivo;
    comprobar_estable(copia, 300, 200, archivo);
  }
}

}  // namespace
}  // namespace stamping
