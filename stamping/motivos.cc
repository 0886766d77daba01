/*
 * Sorts failures reported by errno and libjpeg into a Causa, then turns that Causa into the
 * Spanish sentence shown for the photo. Codes from libjpeg enter through causa_de_jpeg, which
 * hands file errors on to the errno functions. The resulting Causa goes to frase, or to
 * motivo_legible when a technical text is at hand. Nothing here keeps state, so calls may come in
 * any order.
 */
#include "stamping/motivos.h"

#include <cerrno>
#include <cstdio>  // jpeglib.h needs FILE
#include <system_error>

#include <jpeglib.h>
#include <jerror.h>

namespace stamping {

// The views point to string literals, so they never dangle. kOtra leaves the switch for the
// general sentence at the end.
std::string_view frase(Causa causa) noexcept {
  switch (causa) {
    case Causa::kNoEsJpeg:
      return "El archivo no es una foto JPEG.";
    case Causa::kCortada:
      return "El archivo está cortado: le falta el final de la foto.";
    case Causa::kDanada:
      return "El archivo está dañado: los datos de la foto tienen errores.";
    case Causa::kNoSoportada:
      return "Es un tipo de JPEG que este programa no admite (por ejemplo, de 12 bits o sin "
             "pérdida).";
    case Causa::kDemasiadoGrande:
      return "La foto es demasiado grande (más de 300 megapíxeles o de 65500 píxeles por "
             "lado).";
    case Causa::kDemasiadaMemoria:
      return "La foto es demasiado grande: necesita más de la mitad de la memoria de este "
             "equipo.";
    case Causa::kDemasiadosEscaneos:
      return "La foto es un JPEG progresivo con demasiados escaneos (más de 500).";
    case Causa::kDiscoLleno:
      return "El disco de destino está lleno.";
    case Causa::kSinPermiso:
      return "No hay permiso para leer la foto o para escribir en la carpeta de salida.";
    case Causa::kSoloLectura:
      return "El disco de destino es de solo lectura.";
    case Causa::kCarpetaEnMedio:
      return "Hay una carpeta con el nombre de la foto o de su copia.";
    case Causa::kNoExiste:
      return "El archivo o su carpeta ya no existe.";
    case Causa::kErrorLectura:
      return "No se pudo leer la foto: error de lectura del disco.";
    case Causa::kEnUso:
      return "La foto o su copia está abierta en otro programa que no permite usarla.";
    case Causa::kSinMemoria:
      return "No hay memoria suficiente para esta foto.";
    case Causa::kOtra:
      break;
  }
  return "No se pudo procesar la foto.";
}

// The technical text appears only for kOtra, where the fixed sentence explains nothing: kOtra with
// "abc" gives "No se pudo procesar la foto (abc).", while kDiscoLleno with "abc" gives just its
// own sentence.
std::string motivo_legible(Causa causa, std::string_view tecnico) {
  if (causa != Causa::kOtra || tecnico.empty()) return std::string(frase(causa));
  std::string texto = "No se pudo procesar la foto (";
  texto += tecnico;
  texto += ").";
  return texto;
}

// std::errc enumerators have the values of the errno macros, so the cast is enough. EIO ends in
// kOtra because the number alone doesn't tell reading from writing.
Causa causa_de_errno(int numero) noexcept {
  switch (static_cast<std::errc>(numero)) {
    case std::errc::no_space_on_device:
      return Causa::kDiscoLleno;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return Causa::kSinPermiso;
    case std::errc::read_only_file_system:
      return Causa::kSoloLectura;
    case std::errc::is_a_directory:
      return Causa::kCarpetaEnMedio;
    case std::errc::no_such_file_or_directory:
      return Causa::kNoExiste;
    case std::errc::not_enough_memory:
      return Causa::kSinMemoria;
    default:
      return Causa::kOtra;
  }
}

// Use it only for an errno from a read: that is what lets EIO be blamed on the photo's disk.
Causa causa_de_lectura(int numero) noexcept {
  return numero == EIO ? Causa::kErrorLectura : causa_de_errno(numero);
}

// `errno_guardado` counts only for the two file codes; it must be captured at the failure, since
// later calls may overwrite errno.
Causa causa_de_jpeg(int codigo, int errno_guardado) noexcept {
  switch (codigo) {
    case JERR_NO_SOI:
      return Causa::kNoEsJpeg;

    // JWRN_JPEG_EOF is just a warning in libjpeg, which can carry on with a made-up end marker. An
    // empty file (JERR_INPUT_EMPTY) also counts as cut short, not as a non-JPEG.
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
    case JERR_INPUT_EMPTY:
      return Causa::kCortada;

    // Corrupt entropy-coded data and headers that contradict themselves.
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_EXTRANEOUS_DATA:
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || \
    defined(D_ARITH_CODING_SUPPORTED)
    // jerror.h declares these two codes conditionally, so naming them unguarded would not compile
    // with some builds of the library.
    case JWRN_ARITH_BAD_CODE:
    case JERR_NO_ARITH_TABLE:
#endif
    case JERR_BAD_COMPONENT_ID:
    case JERR_BAD_DCT_COEF:
    case JERR_BAD_HUFF_TABLE:
    case JERR_BAD_LENGTH:
    case JERR_BAD_MCU_SIZE:
    case JERR_BAD_PROGRESSION:
    case JERR_BAD_SAMPLING:
    case JERR_COMPONENT_COUNT:
    case JERR_DAC_INDEX:
    case JERR_DAC_VALUE:
    case JERR_DHT_INDEX:
    case JERR_DQT_INDEX:
    case JERR_EMPTY_IMAGE:
    case JERR_EOI_EXPECTED:
    case JERR_HUFF_CLEN_OVERFLOW:
    case JERR_NO_HUFF_TABLE:
    case JERR_NO_IMAGE:
    case JERR_NO_QUANT_TABLE:
    case JERR_SOF_DUPLICATE:
    case JERR_SOF_NO_SOS:
    case JERR_SOI_DUPLICATE:
    case JERR_SOS_NO_SOF:
    case JERR_UNKNOWN_MARKER:
      return Causa::kDanada;

    // The file may be sound here; it asks for something the library can't do, such as 12-bit
    // samples.
    case JERR_BAD_PRECISION:
    case JERR_SOF_UNSUPPORTED:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_FRACT_SAMPLE_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
#if JPEG_LIB_VERSION < 70
    case JERR_ARITH_NOTIMPL:
#endif
      return Causa::kNoSoportada;

    // These concern the length of a side, not the total: 20000 x 15001 is 300,020,000 pixels, yet
    // each side is within 65500.
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return Causa::kDemasiadoGrande;

    case JERR_OUT_OF_MEMORY:
      return Causa::kSinMemoria;

    // Reading and writing part ways here: EIO becomes kErrorLectura on a read but kOtra on a
    // write.
    case JERR_FILE_READ:
      return causa_de_lectura(errno_guardado);
    case JERR_FILE_WRITE:
      return causa_de_errno(errno_guardado);

    default:
      return Causa::kOtra;
  }
}

}  // namespace stamping
