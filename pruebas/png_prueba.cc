/*
 * Builds PNG files in memory. png_liso fills a description with identical RGBA pixels and hands it
 * to escribir_png, which has libpng write it out. The output callback appends each run of bytes to
 * the string passed as the I/O pointer, so nothing touches the disk.
 */
#include "pruebas/png_prueba.h"

namespace stamping::prueba {
namespace {

extern "C" void escribir_en_cadena(png_structp png, png_bytep datos, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(datos), n);
}
extern "C" void sin_vaciado(png_structp) {}

}  // namespace

std::string escribir_png(const Png& p) {
  std::string salida;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &salida, escribir_en_cadena, sin_vaciado);
  png_set_IHDR(png, info, p.ancho, p.alto, p.bits, p.tipo,
               p.entrelazado ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!p.paleta.empty()) png_set_PLTE(png, info, p.paleta.data(), static_cast<int>(p.paleta.size()));
  if (!p.trns.empty() || p.trns_color != nullptr) {
    png_set_tRNS(png, info, p.trns.empty() ? nullptr : p.trns.data(),
                 static_cast<int>(p.trns.size()), p.trns_color);
  }
  png_write_info(png, info);
  std::vector<png_bytep> filas;
  // libpng takes one pointer per row and reads `alto` of them, so `filas` must hold that many
  // rows; png_write_image goes through them once per pass when Adam7 is on.
  for (const auto& f : p.filas) filas.push_back(const_cast<png_bytep>(f.data()));
  png_write_image(png, filas.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return salida;
}

std::string png_liso(int ancho, int alto, std::array<uint8_t, 4> color) {
  Png p{.ancho = ancho, .alto = alto, .tipo = PNG_COLOR_TYPE_RGB_ALPHA};
  for (int y = 0; y < alto; ++y) {
    p.filas.emplace_back();
    for (int x = 0; x < ancho; ++x) p.filas.back().insert(p.filas.back().end(), color.begin(), color.end());
  }
  return escribir_png(p);
}

}  // namespace stamping::prueba
