// Writes the fuzzers' seed corpora from generated photos:
//   semillas DIR  ->  DIR/metadatos, DIR/overlay, DIR/texto
#include <filesystem>
#include <string>

#include "pruebas/exif_prueba.h"
#include "pruebas/prueba_util.h"

namespace fs = std::filesystem;
using namespace stamping::prueba;

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const fs::path dir = argv[1];
  for (const char* sub : {"metadatos", "overlay", "texto"}) fs::create_directories(dir / sub);

  const std::string xmp =
      "<rdf:Description drone-dji:GpsLatitude=\"+23.0639912\" "
      "drone-dji:GpsLongitude=\"+113.3348573\" drone-dji:AbsoluteAltitude=\"+133.23\" "
      "drone-dji:RelativeAltitude=\"+120.07\"/>";
  OpcionesJpeg con_xmp;
  con_xmp.app1 = "http://ns.adobe.com/xap/1.0/" + std::string(1, '\0') + xmp;
  OpcionesJpeg progresivo;
  progresivo.progresivo = true;

  const Imagen color = imagen_de_prueba(48, 64);
  const Imagen gris = imagen_de_prueba(40, 30, 1);
  const Imagen cmyk = imagen_de_prueba(24, 24, 4);
  escribir(dir / "overlay/color.jpg", codificar_jpeg(color, con_xmp));
  escribir(dir / "overlay/progresivo.jpg", codificar_jpeg(color, progresivo));
  escribir(dir / "overlay/gris.jpg", codificar_jpeg(gris));
  escribir(dir / "overlay/cmyk.jpg", codificar_jpeg(cmyk));
  // A photo to be turned upright, and one with an ICC profile in two parts.
  OpcionesJpeg girada;
  girada.app1 = Exif().orientacion(6).app1();
  escribir(dir / "overlay/girada.jpg", codificar_jpeg(color, girada));
  OpcionesJpeg con_icc;
  con_icc.app2 = partes_icc(perfil_icc_de_prueba("sRGB", 600), 2);
  escribir(dir / "overlay/icc.jpg", codificar_jpeg(color, con_icc));
  // Photos whose coded data is kept above the band: a byte after the end
  // marker, which decoders never read, asks fuzz_overlay for it (bit 1).
  OpcionesJpeg progresivo_422 = progresivo;
  progresivo_422.luma_h = 2;
  progresivo_422.luma_v = 1;
  escribir(dir / "overlay/calidad_progresivo.jpg", codificar_jpeg(color, progresivo_422) + "\x02");
  escribir(dir / "overlay/calidad_gris.jpg", codificar_jpeg(gris) + "\x03");
  OpcionesJpeg aritmetica;
  aritmetica.aritmetico = true;
  escribir(dir / "overlay/calidad_aritmetica.jpg", codificar_jpeg(color, aritmetica) + "\x02");
  // The metadata fuzzer's inputs start with the header fuzz_metadatos.cc
  // reads: here pieces of 32 KiB, as the file reader's, and no run.
  const auto metadatos = [&](const char* nombre, const std::string& bytes) {
    escribir(dir / "metadatos" / nombre, std::string("\x0F\xFF\x7F\0\0\0\0", 7) + bytes);
  };
  metadatos("xmp.jpg", codificar_jpeg(imagen_de_prueba(16, 16), con_xmp));
  metadatos("solo_xmp.txt", xmp);
  // EXIF GPS in both byte orders, and the XMP forms that photo tools and
  // other makers write.
  metadatos("exif_ii.jpg", exif_completo(false).jpeg());
  metadatos("exif_mm.jpg", exif_completo(true, 'S', 'E').jpeg());
  metadatos("orientacion.jpg", Exif(true).orientacion(8).jpeg());
  metadatos("elementos.jpg",
            Exif().jpeg_con_xmp("<drone-dji:GpsLatitude>+1.5</drone-dji:GpsLatitude>"
                                "<drone-dji:GpsLongtitude>-2</drone-dji:GpsLongtitude> "
                                "Camera:AboveGroundAltitude=\"1234/100\""));
  // A copy's EXIF and XMP to patch: orientation, sizes, a maker note and a
  // thumbnail.
  Exif copia = exif_completo(true);
  copia.en_ifd0({0x0112, 3, 1, copia.u16(6)}).en_ifd0({0x0100, 4, 1, copia.u32(4000)});
  copia.en_exif({0xA002, 3, 1, copia.u16(4000)}).en_exif({0xA003, 4, 1, copia.u32(3000)});
  copia.en_exif({0x927C, 7, 12, "nota de DJI."}).miniatura("\xFF\xD8miniatura\xFF\xD9");
  metadatos("copia.jpg", copia.jpeg_con_xmp("<d tiff:Orientation=\"6\" exif:PixelXDimension='4000'>"
                                            "<tiff:ImageLength>3000</tiff:ImageLength></d>"));
  // Pieces of one byte, and a run of 64 KiB and one '7's put at 13, after
  // the first opening quote: a value one byte too long, then a good one.
  escribir(dir / "metadatos/demasiado_largo.txt",
           std::string("\0\0\0\x81\x0D\0\x37", 7) + "GpsLatitude=\"\" GpsLatitude=\"+1\"");

  const std::string textos[] = {
      std::string("\x14\x00", 2) + "LAT: +23.06 | LON: -79.76 | ALT (MSL): 39.1m | © Peltaron",
      std::string("\x3c\x02", 2) + "LAT: \xE2\x80\xAE\xD9\x85\xD8\xB1 a\xCC\x81\xCC\x81\xCC\x81",
      std::string("\x00\x00", 2) + "N/A",
  };
  int i = 0;
  for (const auto& t : textos) escribir(dir / ("texto/" + std::to_string(i++)), t);
}
