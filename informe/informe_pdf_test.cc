/*
 * Checks the report's photo order, the text of its coordinates and the writing of the PDF to disk.
 * The order is tested on photos built in memory that carry just a path, a date and the failed
 * flag. The writing test uses a temporary folder and runs in sequence: the report from its first
 * half is what the second half, a write that must fail, has to leave untouched.
 */
#include "informe/informe_pdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pruebas/prueba_util.h"

namespace informe {
namespace {

using stamping::FechaCaptura;
using stamping::prueba::CarpetaTemporal;

FotoInforme foto(std::string ruta, std::optional<FechaCaptura> fecha, bool fallida = false) {
  FotoInforme f;
  f.ruta = std::move(ruta);
  f.fecha = fecha;
  f.fallida = fallida;
  return f;
}

TEST(OrdenDeCaptura, ByInstantThenTimeAsWrittenThenPath) {
  const FechaCaptura diez_utc{2024, 6, 13, 10, 0, 0, 0};
  // 11:30 at UTC+02:00 is 09:30 UTC: before 10:00 UTC.
  const FechaCaptura once_y_media_mas2{2024, 6, 13, 11, 30, 0, 120};
  // No zone: 09:45 as written, between the two.
  const FechaCaptura nueve_45{2024, 6, 13, 9, 45, 0, std::nullopt};
  // Without a zone it counts as UTC, so it falls 10 hours and 1 second before diez_utc.
  const FechaCaptura dia_antes{2024, 6, 12, 23, 59, 59, std::nullopt};
  struct Caso {
    const char* nombre;
    std::vector<FotoInforme> fotos;
    std::vector<std::size_t> esperado;
  };
  // esperado holds indices into fotos, not paths: {1, 0} means the second photo goes first. Apart
  // from the empty case, the input order is never the expected answer, so returning it unchanged
  // fails. In the bytes case 'B' (0x42) sorts before 'b' (0x62).
  const Caso casos[] = {
      {"instante", {foto("a", diez_utc), foto("b", once_y_media_mas2)}, {1, 0}},
      {"sin zona entre dos con zona",
       {foto("a", diez_utc), foto("b", nueve_45), foto("c", once_y_media_mas2)},
       {2, 1, 0}},
      {"cambio de día", {foto("a", diez_utc), foto("b", dia_antes)}, {1, 0}},
      {"misma hora: por ruta", {foto("b", diez_utc), foto("a", diez_utc)}, {1, 0}},
      {"sin fecha al final, por ruta",
       {foto("z", std::nullopt), foto("y", std::nullopt), foto("x", diez_utc)},
       {2, 1, 0}},
      {"las fallidas fuera", {foto("a", std::nullopt, true), foto("b", diez_utc)}, {1}},
      {"rutas por sus bytes", {foto("b/1.jpg", std::nullopt), foto("B/1.jpg", std::nullopt)}, {1, 0}},
      {"nada", {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(orden_de_captura(c.fotos), c.esperado);
  }
}

TEST(OrdenDeCaptura, DecimalDegrees) {
  EXPECT_EQ(grados_decimales_texto(PuntoGeo{46.8427776, -91.9942994}, true), "46.8427776°");
  EXPECT_EQ(grados_decimales_texto(PuntoGeo{46.8427776, -91.9942994}, false), "-91.9942994°");
  EXPECT_EQ(grados_decimales_texto(std::nullopt, true), "N/A");
}

// The file appears whole or not at all: an unwritable folder leaves no
// report and no temporary file, and says which file and why.
TEST(InformePdf, WritesAWholeFileOrNone) {
  CarpetaTemporal carpeta;
  FotoInforme f = foto("a.jpg", std::nullopt);
  f.copia = carpeta / "no-esta.jpg";  // its picture can't be made: a box says why
  const OpcionesInforme opciones{"Título", "Autor", Papel::kCarta, 4, false};
  escribir_informe({f}, opciones, "programa 1.0", carpeta.ruta(), "informe.pdf");
  const std::string pdf = stamping::prueba::leer(carpeta / "informe.pdf");
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  // A temporary file left behind would show up as a second name here.
  EXPECT_EQ(stamping::prueba::nombres_en(carpeta.ruta()), std::vector<std::string>{"informe.pdf"});

  // A path below a regular file can't be a folder, so the write fails whatever permissions the
  // test runs with.
  const std::string no_carpeta = carpeta / "informe.pdf/dentro";
  try {
    escribir_informe({f}, opciones, "programa 1.0", no_carpeta, "informe.pdf");
    ADD_FAILURE() << "written into a file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(no_carpeta), std::string::npos) << e.what();
  }
  // The failed write must leave the earlier report the same, byte for byte.
  EXPECT_EQ(stamping::prueba::leer(carpeta / "informe.pdf"), pdf);
}

}  // namespace
}  // namespace informe
