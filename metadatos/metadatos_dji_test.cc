#include "metadatos/metadatos_dji.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

MetadatosDji md(std::string lat, std::string lon, std::string alt,
                std::string rel) {
  return {std::move(lat), std::move(lon), std::move(alt), std::move(rel)};
}
const std::string NA = "N/A";

struct CasoLectura {
  const char* que;
  std::string bytes;
  MetadatosDji esperado;
};

void PrintTo(const CasoLectura& c, std::ostream* os) { *os << c.que; }

class LecturaTest : public ::testing::TestWithParam<CasoLectura> {};

TEST_P(LecturaTest, ExtraeLosCuatroValores) {
  EXPECT_EQ(extraer_metadatos_dji(GetParam().bytes), GetParam().esperado)
      << GetParam().que;
}

const std::string kXmpCompleto =
    "\xFF\xD8<x:xmpmeta><rdf:Description drone-dji:GpsLatitude=\"+23.0639912\" "
    "drone-dji:GpsLongitude=\"+113.3348573\" "
    "drone-dji:AbsoluteAltitude=\"+133.23\" "
    "drone-dji:RelativeAltitude=\"+120.07\"/></x:xmpmeta>";

INSTANTIATE_TEST_SUITE_P(
    Casos, LecturaTest,
    ::testing::Values(
        CasoLectura{"sin atributos", std::string("\xFF\xD8\xFF\xE0 JFIF\0\0", 12),
                    md(NA, NA, NA, NA)},
        CasoLectura{"completo, signo + conservado", kXmpCompleto,
                    md("+23.0639912", "+113.3348573", "+133.23", "+120.07")},
        CasoLectura{"gana la primera aparición",
                    "GpsLatitude=\"1\" GpsLatitude=\"2\"", md("1", NA, NA, NA)},
        CasoLectura{"valor vacío y luego uno válido",
                    "RelativeAltitude=\"\" RelativeAltitude=\"7.5\"",
                    md(NA, NA, NA, "7.5")},
        CasoLectura{"prefijo de espacio de nombres y nombre más largo",
                    "a:xGpsLongitude=\"-79.1\"", md(NA, "-79.1", NA, NA)},
        CasoLectura{"salto de línea dentro del valor",
                    "AbsoluteAltitude=\"12\n3\"", md(NA, NA, "12\n3", NA)},
        CasoLectura{"UTF-8 válido conservado", "GpsLatitude=\"40°N ñ\"",
                    md("40°N ñ", NA, NA, NA)},
        CasoLectura{"sin comillas de cierre", "GpsLatitude=\"12.5",
                    md(NA, NA, NA, NA)},
        CasoLectura{"elemento en lugar de atributo",
                    "<drone-dji:GpsLatitude>1.0</drone-dji:GpsLatitude>",
                    md(NA, NA, NA, NA)},
        // XML quotes either way; double quotes, the drones' own, come first.
        CasoLectura{"comillas simples", "GpsLatitude='1.0'", md("1.0", NA, NA, NA)},
        CasoLectura{"los cuatro entre comillas simples",
                    "<rdf:Description drone-dji:GpsLatitude='+23.06' drone-dji:GpsLongitude='+113.33'"
                    " drone-dji:AbsoluteAltitude='+133.23' drone-dji:RelativeAltitude='+120.07'/>",
                    md("+23.06", "+113.33", "+133.23", "+120.07")},
        CasoLectura{"las dobles ganan aunque las simples vayan antes",
                    "GpsLatitude='1' GpsLongitude='2' GpsLatitude=\"3\"", md("3", "2", NA, NA)},
        CasoLectura{"la otra comilla dentro del valor",
                    "GpsLatitude='4\"5' GpsLongitude=\"it's\"", md("4\"5", "it's", NA, NA)},
        CasoLectura{"simple vacía y luego una válida", "RelativeAltitude='' RelativeAltitude='7'",
                    md(NA, NA, NA, "7")},
        CasoLectura{"simple sin cerrar", "GpsLatitude='12.5", md(NA, NA, NA, NA)},
        CasoLectura{"comillas distintas no se cierran", "GpsLatitude=\"12.5'", md(NA, NA, NA, NA)},
        CasoLectura{"simple inválida detiene como la doble",
                    "RelativeAltitude='\xFF' AbsoluteAltitude=\"1\"", md(NA, NA, NA, NA)},
        CasoLectura{"espacios alrededor del igual", "GpsLatitude = \"1.0\"",
                    md(NA, NA, NA, NA)},
        CasoLectura{"otra capitalización", "gpslatitude=\"1.0\"",
                    md(NA, NA, NA, NA)},
        CasoLectura{"bytes NUL alrededor",
                    std::string("\0\0RelativeAltitude=\"3\"\0", 23),
                    md(NA, NA, NA, "3")},
        // An invalid value stops the searches that come after it.
        CasoLectura{"alt_msl inválido: rel_alt queda, lat y lon no",
                    "RelativeAltitude=\"5\" AbsoluteAltitude=\"\xC3\" "
                    "GpsLatitude=\"1\" GpsLongitude=\"2\"",
                    md(NA, NA, NA, "5")},
        CasoLectura{"rel_alt inválido: los cuatro N/A",
                    "RelativeAltitude=\"\xFF\" AbsoluteAltitude=\"1\" "
                    "GpsLatitude=\"1\" GpsLongitude=\"2\"",
                    md(NA, NA, NA, NA)},
        CasoLectura{"lat inválido deja lon aunque sea válido",
                    "GpsLongitude=\"2\" GpsLatitude=\"\xED\xA0\x80\"",
                    md(NA, NA, NA, NA)}),
    [](const ::testing::TestParamInfo<CasoLectura>& info) {
      std::string nombre = std::to_string(info.index) + "_" + info.param.que;
      for (char& c : nombre) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return nombre;
    });

TEST(Utf8Test, ReglasEstrictas) {
  struct {
    std::string bytes;
    bool valido;
  } casos[] = {
      {"", true},
      {"abc", true},
      {"\xC3\xB1", true},              // ñ
      {"\xE2\x82\xAC", true},          // €
      {"\xF0\x9F\x9A\x81", true},      // U+1F681
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC3", false},                 // truncated
      {"\xE2\x82", false},             // truncated
      {"\x80", false},                 // stray continuation
      {"a\xBF", false},                // stray continuation
      {"\xC0\xAF", false},             // overlong '/'
      {"\xE0\x80\xAF", false},         // overlong
      {"\xF0\x80\x80\xAF", false},     // overlong
      {"\xED\xA0\x80", false},         // U+D800
      {"\xED\xBF\xBF", false},         // U+DFFF
      {"\xF4\x90\x80\x80", false},     // U+110000
      {"\xF5\x80\x80\x80", false},     // beyond the range
      {"\xE2\x28\xA1", false},         // bad continuation
  };
  for (const auto& c : casos) {
    EXPECT_EQ(es_utf8_valido(c.bytes), c.valido)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(ObtenerMetadatosTest, LeeArchivoYNoFallaNunca) {
  prueba::CarpetaTemporal tmp;
  prueba::escribir(tmp / "a.jpg", kXmpCompleto);
  EXPECT_EQ(obtener_metadatos_dji(tmp / "a.jpg"),
            md("+23.0639912", "+113.3348573", "+133.23", "+120.07"));
  const MetadatosDji vacio;
  EXPECT_EQ(obtener_metadatos_dji(tmp.ruta()), vacio);  // a folder
  EXPECT_EQ(obtener_metadatos_dji(tmp / "no-existe.jpg"), vacio);
  EXPECT_EQ(obtener_metadatos_dji(""), vacio);
}

// `n` letters of no meaning, a file's filler between its values.
std::string relleno(size_t n) {
  std::string r(n, '\0');
  uint32_t x = static_cast<uint32_t>(n) | 1;
  for (char& c : r) c = static_cast<char>('a' + (x = x * 1103515245u + 12345u) % 26);
  return r;
}

// What the reader reads at a time.
constexpr size_t kPieza = 32 * 1024;

// A file read in pieces gives what a scan of its bytes in memory gives,
// wherever the names, quotes and values fall against the pieces' edges,
// and its first bytes are handed back whole.
TEST(ObtenerMetadatosTest, PorPiezasComoEnMemoria) {
  prueba::CarpetaTemporal tmp;
  const std::string largo(kMaxValorDji, '7'), demasiado(kMaxValorDji + 1, '8');
  const struct {
    const char* que;
    std::string bytes;
    MetadatosDji esperado;
  } casos[] = {
      {"nombre partido entre dos piezas",
       relleno(kPieza - 7) + "GpsLatitude=\"+1.5\" ", md("+1.5", NA, NA, NA)},
      {"comilla de apertura al final de una pieza",
       relleno(kPieza - 18) + "RelativeAltitude=\"12\"", md(NA, NA, NA, "12")},
      {"valor que cruza dos piezas",
       relleno(kPieza - 40) + "AbsoluteAltitude=\"" + relleno(100) + "\"",
       md(NA, NA, relleno(100), NA)},
      {"valor de 64 KiB justos", relleno(kPieza - 1000) + "GpsLongitude=\"" + largo + "\"",
       md(NA, largo, NA, NA)},
      {"valor de más de 64 KiB: se pasa al siguiente",
       "GpsLongitude=\"" + demasiado + "\" GpsLongitude=\"-3\"", md(NA, "-3", NA, NA)},
      {"comilla sin cerrar al final", relleno(3 * kPieza) + "GpsLatitude=\"12", md(NA, NA, NA, NA)},
      {"valor hasta el último byte", relleno(2 * kPieza - 20) + "GpsLatitude=\"9\"",
       md("9", NA, NA, NA)},
      {"simples pronto, una doble tres piezas después: la doble",
       "GpsLatitude='1' GpsLongitude='2' " + relleno(3 * kPieza) + "GpsLatitude=\"3\"",
       md("3", "2", NA, NA)},
      {"simple que cruza dos piezas",
       relleno(kPieza - 40) + "AbsoluteAltitude='" + relleno(100) + "'",
       md(NA, NA, relleno(100), NA)},
  };
  for (const auto& c : casos) {
    prueba::escribir(tmp / "f.jpg", c.bytes);
    std::string inicio;
    EXPECT_EQ(obtener_metadatos_dji(tmp / "f.jpg", inicio, 1000), c.esperado) << c.que;
    EXPECT_EQ(extraer_metadatos_dji(c.bytes), c.esperado) << c.que;
    EXPECT_EQ(inicio, c.bytes.substr(0, 1000)) << c.que;
  }
}

// Wherever a value starts against the first two pieces' edges, whatever its
// length around the limit, the file read in pieces gives the scan in memory:
// a value too long is passed over, and the values after it are still found.
// Every offset is tried, because the pieces' arithmetic goes wrong at one
// offset only, not at its neighbours.
TEST(ObtenerMetadatosTest, PorPiezasEnCadaPosicionDelBorde) {
  prueba::CarpetaTemporal tmp;
  const std::string nombre = "RelativeAltitude=\"";  // the longest name
  const std::string despues =
      "\" RelativeAltitude=\"1\" AbsoluteAltitude=\"2\" GpsLatitude=\"3\" GpsLongitude=\"4\"";
  const std::string valores[] = {std::string(kMaxValorDji, '7'),
                                 std::string(kMaxValorDji + 1, '8'),
                                 std::string(kMaxValorDji + 2, '9'), "-1.5", ""};
  for (const size_t borde : {kPieza, 2 * kPieza}) {
    for (size_t inicio = borde - nombre.size() - 4; inicio <= borde + 4; ++inicio) {
      for (const std::string& valor : valores) {
        const std::string bytes = relleno(inicio) + nombre + valor + despues;
        const bool vale = !valor.empty() && valor.size() <= kMaxValorDji;
        const MetadatosDji esperado = md("3", "4", "2", vale ? valor : "1");
        prueba::escribir(tmp / "f.jpg", bytes);
        const std::string que = "comilla en " + std::to_string(inicio + nombre.size() - 1) +
                                ", valor de " + std::to_string(valor.size());
        EXPECT_EQ(extraer_metadatos_dji(bytes), esperado) << que;
        EXPECT_EQ(obtener_metadatos_dji(tmp / "f.jpg"), esperado) << que;
      }
    }
  }
}

// At any piece size the piecewise scan is the scan in memory. With pieces of
// one byte every quote is looked at just when the kMaxValorDji + 1 bytes
// after it end a piece.
TEST(ObtenerMetadatosTest, PorPiezasDeCualquierTamano) {
  const std::string despues = "\" GpsLatitude=\"3\" AbsoluteAltitude=\"2\" GpsLongitude=\"4\"";
  const std::string casos[] = {
      kXmpCompleto,
      "RelativeAltitude=\"" + std::string(kMaxValorDji + 1, '8') + despues,
      relleno(kPieza - 5) + "GpsLatitude=\"" + std::string(kMaxValorDji, '7') + despues,
      relleno(100) + "GpsLatitude=\"" + relleno(kMaxValorDji + 2),
      "RelativeAltitude='" + std::string(kMaxValorDji + 1, '8') +
          "' GpsLatitude='3' AbsoluteAltitude=\"2\" GpsLongitude='4' GpsLatitude=\"5\"",
      "GpsLatitude='" + relleno(kMaxValorDji + 2) + " GpsLatitude=\"" + relleno(kPieza),
  };
  const size_t piezas[] = {0, 1, 2, 17, 4096, kPieza - 1, kPieza, 3 * kPieza};
  for (const std::string& bytes : casos) {
    for (const size_t pieza : piezas) {
      EXPECT_EQ(extraer_metadatos_dji_por_piezas(bytes, pieza), extraer_metadatos_dji(bytes))
          << "pieza de " << pieza << ", " << bytes.size() << " bytes";
    }
  }
}

// Asked after each piece, a cut keeps of the file's start what it says and
// no more, and changes nothing of the values read; one that never answers
// leaves the start whole.
TEST(ObtenerMetadatosTest, CorteDelInicio) {
  prueba::CarpetaTemporal tmp;
  const std::string bytes = relleno(3 * kPieza) + "AbsoluteAltitude=\"7\"";
  prueba::escribir(tmp / "f.jpg", bytes);
  const MetadatosDji esperado = md(NA, NA, "7", NA);
  struct {
    const char* que;
    std::optional<size_t> (*corte)(std::string_view);
    size_t largo_inicio;
    size_t queda;
  } casos[] = {
      {"tras la segunda pieza",
       [](std::string_view v) { return v.size() > kPieza ? std::optional<size_t>(1234) : std::nullopt; },
       2 * kPieza + 10, 1234},
      {"más de lo leído", [](std::string_view v) { return std::optional<size_t>(v.size() + 5); },
       kPieza + 10, kPieza},
      {"nunca", [](std::string_view) { return std::optional<size_t>(); }, 2 * kPieza + 10,
       2 * kPieza + 10},
  };
  for (const auto& c : casos) {
    std::string inicio;
    EXPECT_EQ(obtener_metadatos_dji(tmp / "f.jpg", inicio, c.largo_inicio, c.corte), esperado) << c.que;
    EXPECT_EQ(inicio, bytes.substr(0, c.queda)) << c.que;
  }
  // A file whose four values are all found early still stops reading there,
  // short of the start it was asked for.
  std::string inicio;
  const std::string pronto = kXmpCompleto + relleno(kMaxValorDji + 8 * kPieza);
  prueba::escribir(tmp / "g.jpg", pronto);
  obtener_metadatos_dji(tmp / "g.jpg", inicio, pronto.size(), casos[2].corte);
  EXPECT_LT(inicio.size(), pronto.size());
  EXPECT_EQ(inicio, pronto.substr(0, inicio.size()));
}

// The drones' own files, with their quirks (no position on the Phantom 3,
// unsigned six-decimal altitudes on the XT2).
TEST(ObtenerMetadatosTest, FotosReales) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  struct {
    const char* archivo;
    MetadatosDji esperado;
  } casos[] = {
      {"dji_fc300s_phantom3std_4000x2250.jpg", md(NA, NA, "+198.61", "+40.10")},
      {"dji_m2ea_thermal_640x512.jpg",
       md("+23.0639912", "+113.3348573", "+133.23", "+120.07")},
      {"dji_zh20t_thermal_640x512.jpg",
       md("+40.5637811", "-79.7649628", "+221.404", "+16.508")},
      {"dji_xt2_thermal_640x512.jpg", md(NA, NA, "39.156853", "1.900000")},
  };
  for (const auto& c : casos) {
    const std::string ruta = dir + "/" + c.archivo;
    if (FILE* f = std::fopen(ruta.c_str(), "rb")) {
      std::fclose(f);
    } else {
      GTEST_SKIP() << "no sample photos at " << dir;
    }
    EXPECT_EQ(obtener_metadatos_dji(ruta), c.esperado) << c.archivo;
  }
}

}  // namespace
}  // namespace stamping
