/*
 * Pins the caption's exact text and the conversions behind it, mostly as tables of input and
 * expected output run in a loop. The first tests compose whole captions, changing the options; the
 * next call the converters directly on boundary, rounding and unreadable values; the last cover
 * the checks on the user's own text and the words for the choices. Expectations are literal
 * strings, so a change of format or rounding shows up as a failed row.
 */
#include "leyenda/opciones_leyenda.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace stamping {
namespace {

constexpr char kCredito[] = "© Peltaron";

// Signs and trailing zeros are there so that decimal output, which copies them, can be told from
// converted output. The 120 is an offset in minutes and shows as UTC+02:00; the false marks the
// heading as not magnetic.
ValoresLeyenda valores_dji() {
  ValoresLeyenda v;
  v.datos = {"+46.842777", "-91.994300", "+198.600", "+50.200"};
  v.fecha = FechaCaptura{2024, 6, 13, 15, 12, 8, 120};
  v.rumbo = RumboCamara{"+154.30", false};
  return v;
}

// Starts from the defaults, so a row states just what it changes. The generic lambdas below get
// their auto& from the parameter type here, OpcionesLeyenda&.
OpcionesLeyenda con(const std::function<void(OpcionesLeyenda&)>& ajustar) {
  OpcionesLeyenda o;
  ajustar(o);
  return o;
}

TEST(ComponerLeyendaTest, PiezasPorFormatos) {
  const struct {
    const char* que;
    OpcionesLeyenda opciones;
    const char* esperada;
  } casos[] = {
      {"por defecto", {},
       "LAT: +46.842777 | LON: -91.994300 | ALT (MSL): +198.600m | RELATIVE ALT: +50.200m | "
       "© Peltaron"},
      {"todas, gms y pies", con([](auto& o) {
         // 50.2 m is 1646.98 tenths of a foot, hence 164.7; longitude 91.9943 is 33117948
         // hundredths of a second, which splits into 91 degrees, 59 minutes and 39.48 seconds.
         o.fecha = o.rumbo = o.texto_propio = true;
         o.texto = "Torre 7 — Cliente";
         o.coordenadas = FormatoCoordenadas::kGms;
         o.unidades = UnidadAltitud::kPies;
       }),
       "LAT: 46°50'34.00\"N | LON: 91°59'39.48\"W | ALT (MSL): 651.6ft | RELATIVE ALT: 164.7ft | "
       "DATE: 2024-06-13 15:12:08 UTC+02:00 | HEADING: 154° SE | Torre 7 — Cliente | © Peltaron"},
      {"gms con metros", con([](auto& o) {
         o.altitud_relativa = o.credito = false;
         o.coordenadas = FormatoCoordenadas::kGms;
       }),
       "LAT: 46°50'34.00\"N | LON: 91°59'39.48\"W | ALT (MSL): +198.600m"},
      {"decimal con pies", con([](auto& o) {
         // Coordinates and altitudes have separate formats, so feet can go with the default
         // decimal choice. With the position off, the line must not open with a separator.
         o.posicion = false;
         o.unidades = UnidadAltitud::kPies;
       }),
       "ALT (MSL): 651.6ft | RELATIVE ALT: 164.7ft | © Peltaron"},
      {"solo la fecha", con([](auto& o) {
         o.posicion = o.altitud = o.altitud_relativa = o.credito = false;
         o.fecha = true;
       }),
       "DATE: 2024-06-13 15:12:08 UTC+02:00"},
      {"texto propio y rumbo", con([](auto& o) {
         o.posicion = o.altitud = o.altitud_relativa = false;
         o.rumbo = o.texto_propio = true;
         o.texto = "Вышка 7";
       }),
       "HEADING: 154° SE | Вышка 7 | © Peltaron"},
      {"texto propio vacío", con([](auto& o) {
         // The piece is on but its text is empty, so it has to vanish along with its separator.
         o.posicion = o.altitud = o.altitud_relativa = false;
         o.texto_propio = true;
       }),
       "© Peltaron"},
      {"texto sin marcar", con([](auto& o) { o.credito = false, o.texto = "no sale"; }),
       "LAT: +46.842777 | LON: -91.994300 | ALT (MSL): +198.600m | RELATIVE ALT: +50.200m"},
      {"ninguna", con([](auto& o) {
         o.posicion = o.altitud = o.altitud_relativa = o.credito = false;
       }),
       ""},
  };
  const ValoresLeyenda valores = valores_dji();
  for (const auto& c : casos) {
    EXPECT_EQ(componer_texto(valores, c.opciones, kCredito), c.esperada) << c.que;
  }
}

// A photo with no value: every piece reads a bare "N/A", with no unit after
// an altitude in either form.
TEST(ComponerLeyendaTest, SinValores) {
  // Date and heading are nullopt here while the texts hold their defaults, so both ways of being
  // absent must read the same.
  const OpcionesLeyenda todas = con([](auto& o) { o.fecha = o.rumbo = true; });
  EXPECT_EQ(componer_texto(ValoresLeyenda{}, todas, kCredito),
            "LAT: N/A | LON: N/A | ALT (MSL): N/A | RELATIVE ALT: N/A | DATE: N/A | "
            "HEADING: N/A | © Peltaron");
  const OpcionesLeyenda convertidas = con([](auto& o) {
    o.coordenadas = FormatoCoordenadas::kGms;
    o.unidades = UnidadAltitud::kPies;
  });
  EXPECT_EQ(componer_texto(ValoresLeyenda{}, convertidas, kCredito),
            "LAT: N/A | LON: N/A | ALT (MSL): N/A | RELATIVE ALT: N/A | © Peltaron");
}

// 0.0000125 is 4.5 hundredths of a second and goes to 5; 10.5166666 is 3785999.976, goes to
// 3786000 and so reads 31 minutes, not 30 minutes and 60 seconds. The range is tested on the value
// as read, so -89.99999999 may round to 90 while 90.0000001 is refused.
TEST(ConversionesTest, GradosMinutosSegundos) {
  const struct {
    const char* valor;
    bool latitud;
    const char* esperado;
  } casos[] = {
      {"+46.842777", true, "46°50'34.00\"N"},
      {"-91.9943", false, "91°59'39.48\"W"},
      {"0", true, "0°00'00.00\"N"},
      {"-0", false, "0°00'00.00\"E"},
      {"-0.000001", true, "0°00'00.00\"N"},  // rounds to zero: no hemisphere below it
      {"-0.000002", true, "0°00'00.01\"S"},
      // Exactly half a hundredth of a second rounds away from zero.
      {"0.0000125", true, "0°00'00.05\"N"},
      {"-0.0000125", false, "0°00'00.05\"W"},
      // The rounding carries into the minutes, and on into the degrees.
      {"10.5166666", true, "10°31'00.00\"N"},
      {"10.9999999", true, "11°00'00.00\"N"},
      {"-89.99999999", true, "90°00'00.00\"S"},
      {"90", true, "90°00'00.00\"N"},
      {"-90.000", true, "90°00'00.00\"S"},
      {"90.0000001", true, "N/A"},
      {"-91", true, "N/A"},
      {"100", false, "100°00'00.00\"E"},
      {"180", false, "180°00'00.00\"E"},
      {"-180", false, "180°00'00.00\"W"},
      {"180.01", false, "N/A"},
      {"-999999", false, "N/A"},
      {" +46.5 ", true, "46°30'00.00\"N"},
      {"+.5", true, "0°30'00.00\"N"},
      {"5.", false, "5°00'00.00\"E"},
      {"0.100000000000000000000000", true, "0°06'00.00\"N"},  // zeros carry nothing
      {"0.1000000000000000001", true, "N/A"},                  // 19 decimals
      {"N/A", true, "N/A"},
      {"", false, "N/A"},
      {"+", true, "N/A"},
      {".", true, "N/A"},
      {"1e1", true, "N/A"},
      {"12,5", true, "N/A"},
      {"--5", true, "N/A"},
      {"46.8 N", true, "N/A"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_coordenada(c.valor, c.latitud, FormatoCoordenadas::kGms), c.esperado)
        << "'" << c.valor << "'";
    // As written, whatever it is.
    EXPECT_EQ(texto_coordenada(c.valor, c.latitud, FormatoCoordenadas::kDecimal), c.valor);
  }
}

// The map's form: a plain decimal with a fixed number of places, read as
// the degrees, minutes and seconds are (the same range, the same "no
// number").
TEST(ConversionesTest, GradosDecimales) {
  // The places asked for are part of the row, since they change both the rounding and the shape:
  // 12.345 at 0 places has no point at all, and 0.00000005 at 7 is half a unit, which goes to
  // 0.0000001.
  const struct {
    const char* valor;
    bool latitud;
    int decimales;
    std::optional<std::string> esperado;
  } casos[] = {
      {"+46.8427776", true, 7, "46.8427776"},
      {"-91.9942994", false, 7, "-91.9942994"},
      {"-91.99", false, 7, "-91.9900000"},
      {" 5 ", false, 7, "5.0000000"},
      {"+.5", true, 2, "0.50"},
      {"12.345", true, 0, "12"},
      // Half away from zero, on the magnitude; no sign for what rounds to 0.
      {"0.00000005", true, 7, "0.0000001"},
      {"-0.00000005", false, 7, "-0.0000001"},
      {"-0.00000004", false, 7, "0.0000000"},
      {"-0", true, 7, "0.0000000"},
      {"89.99999999", true, 7, "90.0000000"},
      {"0.100000000000000000000000", true, 7, "0.1000000"},
      {"-180", false, 9, "-180.000000000"},
      {"90.0000001", true, 7, std::nullopt},
      {"180.01", false, 7, std::nullopt},
      {"N/A", true, 7, std::nullopt},
      {"", false, 7, std::nullopt},
      {"1e1", true, 7, std::nullopt},
      {"12,5", true, 7, std::nullopt},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(grados_decimales(c.valor, c.latitud, c.decimales), c.esperado) << "'" << c.valor << "'";
  }
}

// -0.01 m is 0.33 tenths of a foot, rounds to 0 and loses its minus; 8848.86 m is 290316.9 tenths
// and rounds up to 29031.7.
TEST(ConversionesTest, Pies) {
  const struct {
    const char* valor;
    const char* esperado;
  } casos[] = {
      {"198.6", "651.6ft"},    {"+50.200", "164.7ft"}, {"0", "0.0ft"},
      {"-0.01", "0.0ft"},      {"-10", "-32.8ft"},     {"-0.000", "0.0ft"},
      // 0.01524 m is exactly 0.05 ft: half away from zero.
      {"0.01524", "0.1ft"},    {"-0.01524", "-0.1ft"}, {"0.01523", "0.0ft"},
      {"8848.86", "29031.7ft"}, {"N/A", "N/A"},         {"", "N/A"},
      {"abc", "N/A"},          {"1.5e3", "N/A"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_altitud(c.valor, UnidadAltitud::kPies), c.esperado) << c.valor;
  }
  EXPECT_EQ(texto_altitud("N/A", UnidadAltitud::kMetros), "N/A");
  EXPECT_EQ(texto_altitud("+198.600", UnidadAltitud::kMetros), "+198.600m");
}

TEST(ConversionesTest, Rumbo) {
  const struct {
    const char* grados;
    const char* esperado;
  } casos[] = {
      {"+154.30", "154° SE"}, {"-90", "270° W"},    {"359.6", "0° N"},   {"359.4", "359° N"},
      {"0", "0° N"},          {"-0.4", "0° N"},     {"22.4", "22° N"},   {"22.5", "23° NE"},
      {"67", "67° NE"},       {"68", "68° E"},      {"180", "180° S"},   {"-180", "180° S"},
      {"337.4", "337° NW"},   {"337.5", "338° N"},  {"-90.5", "270° W"}, {"720", "0° N"},
      {"-720.4", "0° N"},     {"1000000", "280° W"}, {"225", "225° SW"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(texto_rumbo(RumboCamara{c.grados, false}), std::string("HEADING: ") + c.esperado)
        << c.grados;
  }
  EXPECT_EQ(texto_rumbo(RumboCamara{"90", true}), "HEADING: 90° E (magnetic)");
  EXPECT_EQ(texto_rumbo(RumboCamara{"N/A", true}), "HEADING: N/A");
  EXPECT_EQ(texto_rumbo(RumboCamara{"nan", false}), "HEADING: N/A");
  EXPECT_EQ(texto_rumbo(std::nullopt), "HEADING: N/A");
}

TEST(ConversionesTest, FechaYZona) {
  const FechaCaptura base{2020, 11, 2, 9, 4, 7, std::nullopt};
  // A missing offset and a zero one differ: the first writes no zone, the second UTC. The offsets
  // off the hour check the minutes, 345 being 5 * 60 + 45, and the sign.
  const struct {
    std::optional<int> desfase;
    const char* esperada;
  } casos[] = {
      {std::nullopt, "DATE: 2020-11-02 09:04:07"},
      {0, "DATE: 2020-11-02 09:04:07 UTC"},
      {120, "DATE: 2020-11-02 09:04:07 UTC+02:00"},
      {-330, "DATE: 2020-11-02 09:04:07 UTC-05:30"},
      {345, "DATE: 2020-11-02 09:04:07 UTC+05:45"},
  };
  for (const auto& c : casos) {
    FechaCaptura f = base;
    f.desfase_min = c.desfase;
    EXPECT_EQ(texto_fecha(f), c.esperada);
  }
  EXPECT_EQ(texto_fecha(std::nullopt), "DATE: N/A");
}

TEST(TextoPropioTest, UnaLineaDeHasta120Caracteres) {
  EXPECT_EQ(problema_texto_propio("Πύργος 7 — Εργοτάξιο"), std::nullopt);
  EXPECT_EQ(problema_texto_propio("Вышка 7, заказчик: ООО «Север»"), std::nullopt);
  EXPECT_EQ(problema_texto_propio(""), std::nullopt);
  std::string largo;
  for (int i = 0; i < 120; ++i) largo += "Ж";  // 240 bytes, 120 characters
  EXPECT_EQ(problema_texto_propio(largo), std::nullopt);
  // One character past the limit: the message must count 121 characters, not the 241 bytes.
  EXPECT_EQ(problema_texto_propio(largo + "x"),
            "El texto propio tiene 121 caracteres; el máximo es 120.");
  EXPECT_EQ(problema_texto_propio("a\nb"), "El texto propio debe ocupar una sola línea.");
  // The bytes are U+2028, the line separator. The letter after them must not be a hex digit, or
  // the compiler would read it as part of the \xA8 escape.
  EXPECT_EQ(problema_texto_propio("a\xE2\x80\xA8z"), "El texto propio debe ocupar una sola línea.");
  EXPECT_EQ(problema_texto_propio("a\tb"), "El texto propio lleva un carácter de control (U+0009).");
  EXPECT_EQ(problema_texto_propio("a\xC2\x85"), "El texto propio lleva un carácter de control (U+0085).");
  // C3 opens a two-byte sequence that the text ends before completing.
  EXPECT_EQ(problema_texto_propio("caf\xC3"), "El texto propio no es UTF-8 válido.");
}

// A right-to-left word would be drawn with its letters backwards: Hebrew,
// Arabic and a text mixing them with Latin words are refused, naming the
// first such letter; digits and marks alone are not letters of either way.
TEST(TextoPropioTest, SinLetrasDeDerechaAIzquierda) {
  const std::string rtl = ", que se escribe de derecha a izquierda: la leyenda solo se escribe de "
                          "izquierda a derecha y lo mostraría al revés.";
  EXPECT_EQ(problema_texto_propio("שם"), "El texto propio lleva «ש» (U+05E9)" + rtl);
  EXPECT_EQ(problema_texto_propio("برج المراقبة"), "El texto propio lleva «ب» (U+0628)" + rtl);
  // The Latin word, the digit and the dash come first, so the scan has to go past them to the
  // letter.
  EXPECT_EQ(problema_texto_propio("Torre 7 — מגדל"), "El texto propio lleva «מ» (U+05DE)" + rtl);
  // U+200F is an invisible right-to-left mark, the kind of character for which the message gives
  // the code as well.
  EXPECT_EQ(problema_texto_propio("a\u200Fb"), "El texto propio lleva «\u200F» (U+200F)" + rtl);
  EXPECT_EQ(problema_texto_propio("Torre ٧"), std::nullopt);  // an Arabic-Indic digit
}

// The words the command, its report and the window's settings share: what
// goes out as words comes back as the same choices.
TEST(PalabrasLeyendaTest, IdaYVuelta) {
  EXPECT_EQ(piezas_de_leyenda(OpcionesLeyenda{}),
            (std::vector<std::string>{"posicion", "altitud", "altitud-relativa", "credito"}));
  // The exact reverse of the default switches, so one wrongly left on or off shows in the
  // comparison.
  const OpcionesLeyenda otras = con([](auto& o) {
    o.posicion = o.altitud = o.altitud_relativa = o.credito = false;
    o.fecha = o.rumbo = o.texto_propio = true;
  });
  EXPECT_EQ(piezas_de_leyenda(otras), (std::vector<std::string>{"fecha", "rumbo", "texto"}));

  // Starts with the defaults on, so the list has to switch off what it doesn't name; order and the
  // repeated word must not matter.
  OpcionesLeyenda leidas;
  EXPECT_EQ(poner_piezas("texto,rumbo,fecha,rumbo", leidas), std::nullopt);
  EXPECT_EQ(leidas, otras);
  // A bad word changes nothing and is named.
  EXPECT_EQ(poner_piezas("credito,altura", leidas), "altura");
  // An empty list counts as one empty word and is refused with it, so it isn't a way to hide every
  // piece.
  EXPECT_EQ(poner_piezas("", leidas), "");
  // credito was valid and came before the bad word, so equality here shows that nothing is applied
  // until the whole list has been read.
  EXPECT_EQ(leidas, otras);

  // The enumerators are listed by hand: a new one must be added here to be checked.
  for (const auto f : {FormatoCoordenadas::kDecimal, FormatoCoordenadas::kGms}) {
    EXPECT_EQ(coordenadas_de_palabra(palabra_coordenadas(f)), f);
  }
  for (const auto u : {UnidadAltitud::kMetros, UnidadAltitud::kPies}) {
    EXPECT_EQ(unidades_de_palabra(palabra_unidades(u)), u);
  }
  EXPECT_EQ(palabra_coordenadas(FormatoCoordenadas::kGms), "gms");
  EXPECT_EQ(palabra_unidades(UnidadAltitud::kPies), "ft");
  // Words match exactly, case included, and a near miss gives no default.
  EXPECT_EQ(coordenadas_de_palabra("GMS"), std::nullopt);
  EXPECT_EQ(unidades_de_palabra("feet"), std::nullopt);
}

}  // namespace
}  // namespace stamping
