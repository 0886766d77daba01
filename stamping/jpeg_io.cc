/*
 * Decodes JPEG files into rows of RGB bytes and encodes such rows back, turning libjpeg's errors
 * into C++ exceptions. Reading and writing calls run inside protegido(); an error handler stores
 * the message in GestorErroresJpeg and jumps back there, and lanzar() then throws ErrorJpeg clear
 * of libjpeg's C frames. Both classes are used in the same order: construct, move the rows, call
 * terminar(). The destructors release libjpeg's memory but don't close the FILE, which stays the
 * caller's.
 */
#include "stamping/jpeg_io.h"

#include <cstring>
#include <string>

namespace stamping {
namespace {

// libjpeg requires error_exit never to return. The cast from `err` holds only while `pub` is the
// first member of GestorErroresJpeg.
extern "C" void salir_con_error(j_common_ptr cinfo) {
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, g->mensaje);
  std::longjmp(g->salto, 1);
}

extern "C" void emitir_mensaje(j_common_ptr cinfo, int nivel) {
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  // Negative levels are libjpeg's warnings, such as corrupt data. The decoder makes them fatal, so
  // a damaged photo fails instead of coming out partly wrong.
  if (nivel < 0 && g->avisos_fatales) salir_con_error(cinfo);
  // Trace messages and tolerated warnings are dropped: there is no log.
}

// Our own refusals use the same longjmp road as libjpeg's errors.
void fallar(j_common_ptr cinfo, const char* mensaje) {
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  std::snprintf(g->mensaje, sizeof g->mensaje, "%s", mensaje);
  std::longjmp(g->salto, 1);
}

extern "C" void vigilar_escaneos(j_common_ptr cinfo) {
  // The cast below is valid for a decompressor only.
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Each scan of a progressive file re-walks the whole coefficient buffer;
  // thousands of tiny scans would keep us busy for minutes.
  if (d->input_scan_number > kMaxEscaneos) {
    fallar(cinfo, "JPEG progresivo con demasiados escaneos (más de 500)");
  }
}

void preparar(GestorErroresJpeg& g, bool avisos_fatales) {
  // Fills in the whole handler table, so our two replacements must come after it.
  jpeg_std_error(&g.pub);
  g.pub.error_exit = salir_con_error;
  g.pub.emit_message = emitir_mensaje;
  g.mensaje[0] = '\0';
  g.avisos_fatales = avisos_fatales;
}

// The only places that call setjmp. `accion` runs libjpeg calls and holds
// nothing that needs a destructor; a longjmp lands here and we report false.
template <typename F>
bool protegido(GestorErroresJpeg& g, F&& accion) {
  // setjmp() returns 0 when first called and 1 when a handler jumps back.
  if (setjmp(g.salto)) return false;
  accion();
  return true;
}

[[noreturn]] void lanzar(const GestorErroresJpeg& g) {
  throw ErrorJpeg(g.mensaje[0] != '\0' ? g.mensaje : "error de JPEG");
}

// Runs between reading the header and starting to decompress, before the large buffers are
// allocated. A 20000 by 20000 image, 400 megapixels, is refused here.
void comprobar_cabecera(j_decompress_ptr d) {
  const uint64_t pixeles =
      static_cast<uint64_t>(d->image_width) * d->image_height;
  if (pixeles > kMaxPixeles) {
    fallar(reinterpret_cast<j_common_ptr>(d),
           "imagen demasiado grande (más de 300 megapíxeles)");
  }
  if (d->data_precision != 8) {
    fallar(reinterpret_cast<j_common_ptr>(d),
           "JPEG no soportado: precisión distinta de 8 bits");
  }
}

}  // namespace

DecodificadorJpeg::DecodificadorJpeg(FILE* entrada) {
  preparar(errores_, /*avisos_fatales=*/true);
  // Must be set before jpeg_create_decompress(), which may itself report an error.
  cinfo_.err = &errores_.pub;
  progreso_.progress_monitor = vigilar_escaneos;
  bool cmyk = false;
  bool invertido = false;
  const bool ok = protegido(errores_, [&] {
    jpeg_create_decompress(&cinfo_);
    // Only after creation, which clears the structure except for a few fields such as `err`.
    cinfo_.progress = &progreso_;
    jpeg_stdio_src(&cinfo_, entrada);
    jpeg_read_header(&cinfo_, TRUE);
    comprobar_cabecera(&cinfo_);
    // libjpeg converts YCCK to CMYK but not to RGB, so both kinds are taken as CMYK and leer()
    // does the rest.
    if (cinfo_.jpeg_color_space == JCS_CMYK ||
        cinfo_.jpeg_color_space == JCS_YCCK) {
      cinfo_.out_color_space = JCS_CMYK;
      cmyk = true;
      invertido = cinfo_.saw_Adobe_marker;
    } else {
      cinfo_.out_color_space = JCS_RGB;
    }
    jpeg_start_decompress(&cinfo_);
  });
  if (!ok) {
    // A throwing constructor gets no destructor call.
    jpeg_destroy_decompress(&cinfo_);
    lanzar(errores_);
  }
  cmyk_ = cmyk;
  cmyk_invertido_ = invertido;
}

DecodificadorJpeg::~DecodificadorJpeg() { jpeg_destroy_decompress(&cinfo_); }

// Returns the rows actually delivered, which may be fewer than `max_filas`. Each row needs room
// for 3 bytes per pixel. Asking again after the last row is a libjpeg warning, hence an exception
// here.
int DecodificadorJpeg::leer(uint8_t* const* filas, int max_filas) {
  JDIMENSION leidas = 0;
  if (!cmyk_) {
    const bool ok = protegido(errores_, [&] {
      leidas = jpeg_read_scanlines(&cinfo_, const_cast<JSAMPARRAY>(filas),
                                   static_cast<JDIMENSION>(max_filas));
    });
    if (!ok) lanzar(errores_);
    return static_cast<int>(leidas);
  }

  const size_t ancho = cinfo_.output_width;
  // Grown outside protegido(), where a jump can't skip a destructor. resize() may move the buffer,
  // so every row pointer is computed again.
  if (cmyk_filas_.size() < static_cast<size_t>(max_filas)) {
    cmyk_buffer_.resize(ancho * 4 * max_filas);
    cmyk_filas_.resize(max_filas);
    for (int i = 0; i < max_filas; ++i) {
      cmyk_filas_[i] = cmyk_buffer_.data() + ancho * 4 * i;
    }
  }
  JSAMPARRAY destino = cmyk_filas_.data();
  const bool ok = protegido(errores_, [&] {
    leidas = jpeg_read_scanlines(&cinfo_, destino,
                                 static_cast<JDIMENSION>(max_filas));
  });
  if (!ok) lanzar(errores_);
  for (JDIMENSION f = 0; f < leidas; ++f) {
    const uint8_t* in = cmyk_filas_[f];
    uint8_t* out = filas[f];
    for (size_t x = 0; x < ancho; ++x, in += 4, out += 3) {
      // Adobe writes CMYK inverted (255 = no ink), so the stored values
      // are already "how much light"; plain CMYK needs inverting first.
      const unsigned k = cmyk_invertido_ ? in[3] : 255u - in[3];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = cmyk_invertido_ ? in[c] : 255u - in[c];
        // Adding 127 rounds to nearest: v = 200 and k = 200 give 40127 / 255 = 157, where plain
        // division would give 156.
        out[c] = static_cast<uint8_t>((v * k + 127) / 255);
      }
    }
  }
  return static_cast<int>(leidas);
}

// libjpeg reports an error if rows are still unread, so call it after the last one.
void DecodificadorJpeg::terminar() {
  const bool ok =
      protegido(errores_, [&] { jpeg_finish_decompress(&cinfo_); });
  if (!ok) lanzar(errores_);
}

CodificadorJpeg::CodificadorJpeg(FILE* salida, int ancho, int alto,
                                 int calidad) {
  preparar(errores_, /*avisos_fatales=*/false);
  cinfo_.err = &errores_.pub;
  const bool ok = protegido(errores_, [&] {
    jpeg_create_compress(&cinfo_);
    jpeg_stdio_dest(&cinfo_, salida);
    cinfo_.image_width = static_cast<JDIMENSION>(ancho);
    cinfo_.image_height = static_cast<JDIMENSION>(alto);
    cinfo_.input_components = 3;
    cinfo_.in_color_space = JCS_RGB;
    // Reads in_color_space, so that is set first; it also resets the quality, so
    // jpeg_set_quality() comes after.
    jpeg_set_defaults(&cinfo_);
    jpeg_set_quality(&cinfo_, calidad, TRUE);
    jpeg_start_compress(&cinfo_, TRUE);
  });
  if (!ok) {
    jpeg_destroy_compress(&cinfo_);
    lanzar(errores_);
  }
}

CodificadorJpeg::~CodificadorJpeg() { jpeg_destroy_compress(&cinfo_); }

// Takes `n` rows of 3 bytes per pixel. Rows beyond the image's height only raise a warning, which
// the encoder drops.
void CodificadorJpeg::escribir(uint8_t* const* filas, int n) {
  const bool ok = protegido(errores_, [&] {
    jpeg_write_scanlines(&cinfo_, const_cast<JSAMPARRAY>(filas),
                         static_cast<JDIMENSION>(n));
  });
  if (!ok) lanzar(errores_);
}

// Writes out what is still buffered and the end marker, so a full disk may show up only here.
// Missing rows are an error too.
void CodificadorJpeg::terminar() {
  const bool ok = protegido(errores_, [&] { jpeg_finish_compress(&cinfo_); });
  if (!ok) lanzar(errores_);
}

}  // namespace stamping
