// The caption's options on the command line: what each spelling asks for,
// and the Spanish errors (exit status 2) of the wrong ones.
#include "cli/opciones_leyenda.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/opciones.h"

namespace cli {
namespace {

using stamping::FormatoCoordenadas;
using stamping::OpcionesLeyenda;
using stamping::UnidadAltitud;

// analizar_argumentos() on `argumentos` followed by two folders.
struct Analizado {
  // `opciones` inside is empty when the arguments were refused; `salida` then holds the exit
  // status.
  Analisis analisis;
  std::string err;
};
// Takes its arguments by value, because it adds the program's name in front and the two folders
// behind.
Analizado analizar(std::vector<std::string> argumentos) {
  argumentos.insert(argumentos.begin(), "generador-overlay-cli");
  argumentos.push_back("origen");
  argumentos.push_back("destino");
  std::vector<const char*> argv;
  // These pointers reach into the strings of `argumentos`, so they are taken only after the last
  // insertion: a growing vector moves its strings and would leave them dangling.
  for (const std::string& a : argumentos) argv.push_back(a.c_str());
  std::ostringstream out, err;
  // The 1 is the number of threads used when -j is absent. The error text is filled in afterwards,
  // once the parser has finished writing to the stream.
  Analizado r{analizar_argumentos(static_cast<int>(argv.size()), argv.data(), 1, out, err), ""};
  r.err = err.str();
  return r;
}

// `argumentos` refused as a usage error, with `en_err` in the message.
void esperar_rechazo(const std::vector<std::string>& argumentos, const std::string& en_err) {
  const Analizado a = analizar(argumentos);
  EXPECT_FALSE(a.analisis.opciones) << en_err;
  EXPECT_EQ(a.analisis.salida, kSalidaUso) << en_err;
  // A substring is enough, so a case can give only the telling part of a message, such as the
  // refused word in its quotes. On failure the whole error text is printed.
  EXPECT_NE(a.err.find(en_err), std::string::npos) << a.err;
}

// Sets every piece explicitly, so an expectation built here does not depend on which pieces are on
// by default. Coordinates and units keep their defaults. For example, con(1, 0, 0, 1, 0, 0, 1)
// shows the position, the date and the credit, and has no own text.
OpcionesLeyenda con(bool posicion, bool altitud, bool relativa, bool fecha, bool rumbo,
                    bool texto, bool credito, std::string propio = "") {
  OpcionesLeyenda o;
  o.posicion = posicion, o.altitud = altitud, o.altitud_relativa = relativa;
  o.fecha = fecha, o.rumbo = rumbo, o.texto_propio = texto, o.credito = credito;
  o.texto = std::move(propio);
  return o;
}

// Compares the options that come out of the full parser with expected ones, from no arguments at
// all up to every piece with a text. A piece named twice, as in "rumbo,rumbo,altitud-relativa", is
// simply on.
TEST(OpcionesLeyendaCli, CadaOpcionPideSuLeyenda) {
  // The usual pieces with only the coordinate format and the altitude unit changed, so the case
  // also shows that those two options leave the pieces alone.
  OpcionesLeyenda convertida;
  convertida.coordenadas = FormatoCoordenadas::kGms;
  convertida.unidades = UnidadAltitud::kPies;
  const struct {
    std::vector<std::string> argumentos;
    OpcionesLeyenda esperada;
  } casos[] = {
      {{}, OpcionesLeyenda{}},
      {{"--coordenadas", "decimal", "--unidades", "m"}, OpcionesLeyenda{}},
      {{"--coordenadas", "gms", "--unidades=ft"}, convertida},
      // The caption's own order, whatever the list's.
      {{"--leyenda", "credito,fecha,posicion"}, con(1, 0, 0, 1, 0, 0, 1)},
      {{"--leyenda", "rumbo,rumbo,altitud-relativa"}, con(0, 0, 1, 0, 1, 0, 0)},
      {{"--leyenda", "posicion,altitud,altitud-relativa,fecha,rumbo,texto,credito", "--texto",
        "Torre 7"},
       con(1, 1, 1, 1, 1, 1, 1, "Torre 7")},
      // A text alone joins the usual pieces.
      {{"--texto", "Πύργος 7 — Вышка «Север»"},
       con(1, 1, 1, 0, 0, 1, 1, "Πύργος 7 — Вышка «Север»")},
  };
  for (const auto& c : casos) {
    const Analizado a = analizar(c.argumentos);
    ASSERT_TRUE(a.analisis.opciones) << c.argumentos.front() << ": " << a.err;
    // The argument count printed on failure is just a label that helps to find the case in the
    // table.
    EXPECT_EQ(a.analisis.opciones->leyenda, c.esperada) << c.argumentos.size();
  }
}

// Words must match exactly: "Posicion" is refused for its capital, and an empty item, as between
// the commas of "posicion,,credito", is reported as «». The two clashes between --leyenda and
// --texto involve values that are valid on their own, so they are found only when both are
// combined in leyenda_de. The text of 121 characters is one over the limit.
TEST(OpcionesLeyendaCli, LosErroresDicenLoPermitido) {
  const struct {
    std::vector<std::string> argumentos;
    std::string en_err;
  } casos[] = {
      {{"--leyenda", "posicion,hora"},
       "Valor no válido para --leyenda: debe ser una lista separada por comas de posicion, "
       "altitud, altitud-relativa, fecha, rumbo, texto, credito; no «hora»"},
      {{"--leyenda", ""}, "no «»"},
      {{"--leyenda", "posicion,,credito"}, "no «»"},
      {{"--leyenda", "Posicion"}, "no «Posicion»"},
      {{"--coordenadas", "utm"}, "Valor no válido para --coordenadas: debe ser «decimal» o «gms», no «utm»"},
      {{"--unidades", "km"}, "Valor no válido para --unidades: debe ser «m» o «ft», no «km»"},
      {{"--leyenda", "posicion,texto"}, "La pieza «texto» de --leyenda necesita --texto TEXTO."},
      {{"--leyenda", "posicion", "--texto", "Torre"}, "--texto no se mostraría: añade «texto» a --leyenda."},
      {{"--texto", "una\nsegunda"}, "El texto propio debe ocupar una sola línea."},
      {{"--texto", std::string(121, 'x')}, "El texto propio tiene 121 caracteres; el máximo es 120."},
      // U+0378 is assigned to no character: no face has it.
      {{"--texto", "Torre \xCD\xB8"},
       "El texto propio lleva «\xCD\xB8» (U+0378), que la letra de la leyenda no tiene"},
  };
  for (const auto& c : casos) esperar_rechazo(c.argumentos, c.en_err);
}

// The report's options: any of them asks for the report; each one's
// default otherwise.
TEST(OpcionesPdfCli, CadaOpcionPideSuInforme) {
  using informe::Papel;
  const struct {
    std::vector<std::string> argumentos;
    // nullopt when the arguments must not ask for a report.
    std::optional<informe::OpcionesInforme> esperadas;
  } casos[] = {
      {{}, std::nullopt},
      {{"--pdf"}, informe::OpcionesInforme{"", "", Papel::kA4, 2, false}},
      {{"--pdf", "--pdf-titulo", "Línea Ñ", "--pdf-autor", "Peltaron", "--pdf-papel", "carta",
        "--pdf-fotos-por-pagina", "4"},
       informe::OpcionesInforme{"Línea Ñ", "Peltaron", Papel::kCarta, 4, false}},
      {{"--pdf-fotos-por-pagina=1"}, informe::OpcionesInforme{"", "", Papel::kA4, 1, false}},
      {{"--pdf-papel", "a4", "--pdf-titulo", ""}, informe::OpcionesInforme{"", "", Papel::kA4, 2, false}},
  };
  // The last case gives the default paper and an empty title and still expects a report: it is the
  // presence of a --pdf-* option that asks for one, not a value that differs from the default.
  for (const auto& c : casos) {
    const Analizado a = analizar(c.argumentos);
    ASSERT_TRUE(a.analisis.opciones) << a.err;
    // A reference into `a`, valid until the end of this iteration.
    const std::optional<informe::OpcionesInforme>& pdf = a.analisis.opciones->pdf;
    // Must stop the test on a mismatch: past the `continue` below, both optionals are
    // dereferenced, and only this check guarantees that the expected one holds a value too.
    ASSERT_EQ(pdf.has_value(), c.esperadas.has_value()) << c.argumentos.size();
    if (!pdf) continue;
    EXPECT_EQ(pdf->titulo, c.esperadas->titulo);
    EXPECT_EQ(pdf->autor, c.esperadas->autor);
    EXPECT_EQ(pdf->papel, c.esperadas->papel);
    EXPECT_EQ(pdf->fotos_por_pagina, c.esperadas->fotos_por_pagina);
  }
}

// The values are matched by spelling: "A4" is refused although "a4" is accepted, and "02" is
// refused although it equals the allowed 2. An empty value is an error as well, not a request for
// the default.
TEST(OpcionesPdfCli, LosErroresDicenLoPermitido) {
  const struct {
    std::vector<std::string> argumentos;
    std::string en_err;
  } casos[] = {
      {{"--pdf", "--pdf-papel", "letter"},
       "Valor no válido para --pdf-papel: debe ser «a4» o «carta», no «letter»"},
      {{"--pdf-papel", "A4"}, "no «A4»"},
      {{"--pdf-fotos-por-pagina", "3"},
       "Valor no válido para --pdf-fotos-por-pagina: debe ser 1, 2 o 4, no «3»"},
      {{"--pdf-fotos-por-pagina", "02"}, "no «02»"},
      {{"--pdf-fotos-por-pagina", ""}, "no «»"},
  };
  for (const auto& c : casos) esperar_rechazo(c.argumentos, c.en_err);
}

// The band's options: each word its choice, the default band without
// them; a wrong word is refused in Spanish, naming the allowed ones.
TEST(OpcionesBandaCli, CadaPalabraSuBanda) {
  using stamping::PosicionBanda;
  using stamping::TamanoBanda;
  // An expected `{}` is the default band, so the second case shows that spelling out "abajo" and
  // "normal" gives the same as leaving both options out. The cases with one option check that the
  // other keeps its default.
  const struct {
    std::vector<std::string> argumentos;
    stamping::OpcionesBanda esperada;
  } casos[] = {
      {{}, {}},
      {{"--banda", "abajo", "--tamano", "normal"}, {}},
      {{"--banda", "arriba"}, {.posicion = PosicionBanda::kArriba}},
      {{"--tamano=grande"}, {.tamano = TamanoBanda::kGrande}},
      {{"--banda=arriba", "--tamano", "grande"}, {PosicionBanda::kArriba, TamanoBanda::kGrande}},
  };
  for (const auto& c : casos) {
    const Analizado a = analizar(c.argumentos);
    ASSERT_TRUE(a.analisis.opciones) << a.err;
    EXPECT_EQ(a.analisis.opciones->copia.banda, c.esperada) << c.argumentos.size();
  }
  // Each option accepts only its own words: "arriba" is valid for --banda and refused for
  // --tamano.
  const struct {
    std::vector<std::string> argumentos;
    std::string en_err;
  } errores[] = {
      {{"--banda", "izquierda"},
       "Valor no válido para --banda: debe ser «abajo» o «arriba», no «izquierda»"},
      {{"--banda", "Arriba"}, "no «Arriba»"},
      {{"--banda", ""}, "no «»"},
      {{"--tamano", "enorme"},
       "Valor no válido para --tamano: debe ser «normal» o «grande», no «enorme»"},
      {{"--tamano", "arriba"}, "no «arriba»"},
  };
  for (const auto& c : errores) esperar_rechazo(c.argumentos, c.en_err);
}

}  // namespace
}  // namespace cli
