// Row-streaming JPEG decoding and encoding over libjpeg-turbo.
//
// libjpeg reports fatal errors through error_exit, which here formats the
// message and longjmps back into a small guard function; the guard's caller
// then throws ErrorJpeg. Nothing is thrown through libjpeg's C frames and
// exit() is never called. Every setjmp lives in a leaf with only trivially
// destructible locals, and the destructors always call jpeg_destroy_*.
//
// Reading goes through the file layer, so a read the disk fails is an error
// with the system's reason (see causa_de_lectura), never a cut-off file.
//
// The decoder fails a photo on the libjpeg warnings that mean pixels were
// lost or made up (the data ends early, a segment is cut short, a bad
// Huffman code, a resynchronisation): a picture with a grey bottom half is
// not a photo to stamp. Warnings about headers and markers that leave every
// pixel as stored (an unknown JFIF revision or Adobe transform code, padding
// before the end marker) let it through; see aviso_tolerable(). It also
// refuses, before any large allocation, pictures of more than kMaxPixeles
// pixels, progressive files of more than kMaxEscaneos scans, and precisions
// other than 8 bits; libjpeg-turbo itself refuses lossless and arithmetic-
// less oddities it can't decode.
#ifndef ESTAMPADO_JPEG_IO_H_
#define ESTAMPADO_JPEG_IO_H_

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "archivos/motivos.h"

namespace stamping {

// Larger than any camera's photo (the biggest are under 200 MP) and small
// enough that a few kilobytes can't make us allocate gigabytes.
inline constexpr uint64_t kMaxPixeles = 300'000'000;
inline constexpr int kMaxEscaneos = 500;

// what() is libjpeg's own message (or ours, for our own refusals); causa()
// says what it means for the user.
class ErrorJpeg : public ErrorFoto {
 public:
  using ErrorFoto::ErrorFoto;
};

struct GestorErroresJpeg {
  jpeg_error_mgr pub;  // must stay first: libjpeg sees only this part
  std::jmp_buf salto;
  char mensaje[JMSG_LENGTH_MAX + 128];
  Causa causa;
  bool avisos_fatales;
};

// libjpeg's source over the file layer (leer_de). libjpeg's own stdio
// source takes a failed read for the end of the file and calls a good photo
// on a failing disk cut off; this one stops the decoder with the system's
// reason instead.
struct FuenteJpeg {
  jpeg_source_mgr pub;  // must stay first: libjpeg sees only this part
  FILE* archivo;
  JOCTET* buffer;       // from libjpeg's permanent pool
  bool empezada;        // some byte of the file was read
};

// libjpeg's progress monitor, which sees every scan as it starts: it
// counts the scans, and while the coefficients are read whole it checks
// that each scan's components keep the quantization tables of their first
// scans.
struct ProgresoJpeg {
  jpeg_progress_mgr pub;  // must stay first: libjpeg sees only this part
  bool vigilar_tablas;
  int escaneo_visto;      // the last scan whose tables were checked
};

// Whether the decoder may go on after the warning in `aviso` (its msg_code
// and msg_parm) with every pixel as the file stores it. Codes this build
// does not know are not tolerated.
bool aviso_tolerable(const jpeg_error_mgr& aviso) noexcept;

// The payload of the first APP1 segment that holds EXIF, as libjpeg reads
// the header (in its image pool); no bytes when there is none yet.
struct CargaExif {
  const JOCTET* datos;
  size_t largo;
};

// Decodes a JPEG from a file opened by abrir_para_leer() (any FILE* open for
// binary reading serves) into 8-bit RGB rows, whatever the stored
// colour space: greyscale is spread over three channels, Adobe (inverted)
// CMYK and YCCK go through C*K/255 per channel. No orientation is applied
// to the rows; the EXIF block that states it is kept for the caller.
//
// Of the header's segments, the first APP1 segment that holds EXIF and
// every APP2 segment are kept in memory while the decoder lives (each at
// most 64 KiB; the APP2 segments as many as the file holds before its first
// scan; memoria_necesaria() counts them), and from the APP2 segments the
// embedded ICC profile is put together, if any. Other APP1 segments (XMP, a
// thermal camera's readings) are skipped unread.
class DecodificadorJpeg {
 public:
  // Reads the header, up to the first scan. Throws ErrorJpeg.
  explicit DecodificadorJpeg(FILE* entrada);
  // The same from a whole file's bytes in memory, which must outlive the
  // decoder.
  explicit DecodificadorJpeg(std::string_view bytes);
  ~DecodificadorJpeg();
  DecodificadorJpeg(const DecodificadorJpeg&) = delete;
  DecodificadorJpeg& operator=(const DecodificadorJpeg&) = delete;

  int ancho() const { return static_cast<int>(cinfo_.output_width); }
  int alto() const { return static_cast<int>(cinfo_.output_height); }
  int fila_actual() const { return static_cast<int>(cinfo_.output_scanline); }

  // The payload of the first APP1 segment before the first scan that starts
  // with kFirmaExif (metadatos/exif_gps.h); empty when there is none, and
  // once terminar() was called.
  std::string_view carga_exif() const {
    return {reinterpret_cast<const char*>(exif_.datos), exif_.largo};
  }

  // The ICC profile of the file's "ICC_PROFILE" APP2 segments, its parts
  // joined in their sequence's order; empty when there is none, or when it
  // is damaged: parts missing, repeated or numbered against their count (as
  // libjpeg's jpeg_read_icc_profile finds), shorter than an ICC header, fewer
  // bytes than that header declares, or without its "acsp" signature.
  std::span<const uint8_t> perfil_icc() const { return {perfil_icc_.get(), largo_icc_}; }

  // What decoding will allocate, in bytes, known from the header alone: the
  // whole picture's coefficients for a progressive (or any multi-scan) file,
  // about 2 bytes a sample, plus the row buffers. An upper estimate.
  uint64_t memoria_necesaria() const;

  // Decodes at the smallest of libjpeg's scales (1/8, 2/8, ... 8/8) at which
  // the picture still fills a box `ancho` x `alto` when scaled to fit it: a
  // preview needs no more, and a reduced decode skips most of the work.
  // The whole picture when it is no larger than the box. Before empezar();
  // ancho(), alto() and memoria_necesaria() then give the reduced decode's.
  // Throws ErrorJpeg.
  void reducir(int ancho, int alto);

  // Starts decompression, allocating what memoria_necesaria() says; leer()
  // starts it if it was not. Throws ErrorJpeg.
  void empezar();

  // Decodes up to `max_filas` next rows (ancho()*3 bytes each) into `filas`;
  // returns how many, at least one while rows remain. Throws ErrorJpeg.
  int leer(uint8_t* const* filas, int max_filas);

  // Reads to the end of the image, so a truncated tail still fails.
  void terminar();

  // --- The photo's coded data kept as it is ---
  //
  // In place of empezar() and leer(), a decoder may read the photo's
  // quantized DCT coefficients whole (leer_coeficientes), have some of the
  // block rows replaced by those of another JPEG of the same form
  // (reemplazar_desde), and hand them to a CodificadorJpeg that
  // writes them unchanged. Rows are counted in iMCU rows: alto_fila_bloques()
  // pixel rows each (8, or 16 when a component is subsampled vertically),
  // the unit in which every component's blocks line up.

  // Why this photo's coefficients can't be kept, in Spanish ("codificación
  // aritmética", "color CMYK", ...); empty when they can: an 8-bit
  // baseline or progressive Huffman-coded photo in YCbCr (three components)
  // or greyscale (one) whose quantization tables hold no zero. Sampling
  // ratios other than whole ones pass here and fail when the band is
  // decoded, as they fail an ordinary copy. Asked again after
  // leer_coeficientes(), it judges the tables each component's scans were
  // quantized with, which a table defined again between scans makes other
  // than the header's, and whether every coefficient read can be coded
  // again (values no 8-bit encoder makes, which a hostile file can hold,
  // can't).
  std::string sin_coeficientes() const;
  int alto_fila_bloques() const { return cinfo_.max_v_samp_factor * DCTSIZE; }
  // Whether the file holds one component: a greyscale photo.
  bool gris() const { return cinfo_.num_components == 1; }
  bool progresivo() const { return cinfo_.progressive_mode != 0; }

  // What leer_coeficientes() allocates, in bytes, from the header alone:
  // every component's blocks padded to whole MCUs, and the header's
  // segments kept. An upper estimate.
  uint64_t memoria_coeficientes() const;

  // Reads every coefficient of the photo, and the file to its end: a
  // damaged or cut-off photo fails here as leer() would fail it. Only when
  // sin_coeficientes() is empty, before empezar(). Throws ErrorJpeg.
  //
  // A table slot may be defined again between scans for the components
  // whose first scan comes later (each component keeps the table it was
  // first scanned with); the coders below write each component's own
  // table into a slot of its own. A component whose table changes between
  // two of its own scans is refused as damaged (Causa::kDanada): its
  // later scans were quantized with a table libjpeg never applies.
  void leer_coeficientes();

  // The iMCU rows [desde, hasta), coded again as a baseline JPEG of the
  // same width, components, sampling and quantization tables, their
  // coefficients unchanged: decoded, it gives exactly those rows of this
  // photo's decode, except where the upsampling of its first row wants the
  // row above it, or that of its last the row below it. Its height is that
  // of those rows in the picture: whole iMCU rows but for the last one of
  // the photo. After leer_coeficientes(); 0 <= desde < hasta <= the
  // number of iMCU rows. Throws ErrorJpeg.
  std::string recorte_filas(int desde, int hasta) const;

  // One component's blocks in one iMCU row, as recorrer_bloques() lends
  // them: only those inside the picture (not the padding to whole MCUs),
  // with the table they were quantized with.
  struct BloquesComponente {
    const JBLOCKROW* filas = nullptr;  // `n_filas` rows of `ancho` blocks
    int n_filas = 0;
    int ancho = 0;
    int h = 1, v = 1;                     // its sampling factors
    const UINT16* cuantizacion = nullptr;  // 64 values, in natural order
  };
  int max_h() const { return cinfo_.max_h_samp_factor; }
  int max_v() const { return cinfo_.max_v_samp_factor; }

  // Lends every iMCU row's blocks, top to bottom, to `visitar`: one entry
  // a component, valid during the call. After leer_coeficientes() (and
  // reemplazar_desde(), whose rows it then gives). Throws ErrorJpeg, and
  // what `visitar` throws.
  void recorrer_bloques(
      const std::function<void(std::span<const BloquesComponente>)>& visitar);

  // Puts the coefficients of `otro`, read with leer_coeficientes(), in
  // place of those of as many of this photo's iMCU rows, from `fila` down.
  // `otro` must be of the same width, components, sampling and
  // quantization tables, and exactly as tall as those rows are in this
  // picture (whole iMCU rows, but for the photo's last): a JPEG that
  // CodificadorJpeg coded after this one's form. Throws ErrorJpeg.
  void reemplazar_desde(int fila, const DecodificadorJpeg& otro);

 private:
  friend class CodificadorJpeg;
  jvirt_barray_ptr* coeficientes_ = nullptr;
  bool codificables_ = true;  // judged by leer_coeficientes()
  jpeg_decompress_struct cinfo_{};
  GestorErroresJpeg errores_{};
  FuenteJpeg fuente_{};
  ProgresoJpeg progreso_{};
  bool empezado_ = false;
  CargaExif exif_{};
  // libjpeg's jpeg_read_icc_profile hands its result over from malloc().
  struct LiberarC {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, LiberarC> perfil_icc_;
  size_t largo_icc_ = 0;
  bool cmyk_ = false;
  bool cmyk_invertido_ = false;
  std::vector<uint8_t> cmyk_buffer_;
  std::vector<uint8_t*> cmyk_filas_;

  // Every component's coefficients, padded to whole MCUs as libjpeg keeps
  // them; and the header's segments kept, with the profile put together
  // from them.
  uint64_t bytes_coeficientes() const;
  uint64_t bytes_cabecera() const;

  // Both constructors: the header read from the source `fuente` sets up.
  template <typename Fuente>
  void abrir(Fuente&& fuente);
};

// Where an encoder's bytes go: a FILE* open for binary writing, or a
// string they are appended to, which must outlive the encoder and holds
// the whole file once terminar() returns. The string's spare capacity is
// used before it grows, so a string kept from photo to photo costs no new
// memory.
class DestinoJpeg {
 public:
  DestinoJpeg(FILE* archivo) : archivo_(archivo) {}          // NOLINT: implicit on purpose
  DestinoJpeg(std::string& cadena) : cadena_(&cadena) {}     // NOLINT: implicit on purpose

 private:
  friend class CodificadorJpeg;
  FILE* archivo_ = nullptr;
  std::string* cadena_ = nullptr;
};

// Encodes 8-bit RGB rows into a JPEG, and no other markers than those
// written before the first row.
class CodificadorJpeg {
 public:
  friend class DecodificadorJpeg;
  // At the given quality with libjpeg's defaults otherwise (4:2:0,
  // baseline, JFIF header).
  CodificadorJpeg(DestinoJpeg salida, int ancho, int alto, int calidad);
  // `alto` rows as wide as `modelo`'s photo, coded as that photo is: its
  // colour space, components, sampling factors and quantization tables
  // (each component's own, once its coefficients were read), baseline with
  // libjpeg's standard Huffman tables. The rows are RGB
  // whatever the colour space; greyscale keeps their luma.
  CodificadorJpeg(DestinoJpeg salida, const DecodificadorJpeg& modelo, int alto);
  // Writes the coefficients `fuente` read with leer_coeficientes(), as they
  // are, with its quantization tables and sampling: as a baseline JPEG
  // with the standard Huffman tables when it was baseline, as a
  // progressive one with tables made for each scan when it was
  // progressive. No rows are written, only the markers, before
  // terminar(). `fuente` must outlive the encoder.
  CodificadorJpeg(DestinoJpeg salida, DecodificadorJpeg& fuente);
  ~CodificadorJpeg();
  CodificadorJpeg(const CodificadorJpeg&) = delete;
  CodificadorJpeg& operator=(const CodificadorJpeg&) = delete;

  // Writes a marker segment (`marcador` JPEG_APP0 + n, say) holding
  // `datos`, at most 65,533 bytes, after the JFIF header: before the first
  // row. Throws ErrorJpeg.
  void escribir_marcador(int marcador, std::string_view datos);
  // Writes the ICC profile `icc` as APP2 "ICC_PROFILE" segments, cut by
  // libjpeg's jpeg_write_icc_profile (at most 65,519 bytes a part, at most
  // 255 parts); nothing when it is empty. Before the first row. Throws
  // ErrorJpeg.
  void escribir_perfil_icc(std::span<const uint8_t> icc);
  void escribir(uint8_t* const* filas, int n);
  void terminar();

 private:
  // Libjpeg's destination manager over a std::string; `pub` stays first.
  struct DestinoMemoria {
    jpeg_destination_mgr pub;
    std::string* salida;
  };

  // Points libjpeg at `salida`, then `parametros` sets the picture up and
  // starts it; inside the error guard.
  template <typename Parametros>
  void abrir(DestinoJpeg salida, Parametros&& parametros);
  // Points the compressor `cinfo` at `salida`. Inside the error guard: a
  // memory destination's manager is allocated from libjpeg's pool.
  static void poner_destino_en(j_compress_ptr cinfo, DestinoJpeg salida);
  // Resizes the string of the memory destination of `cinfo`, all of it
  // written, to `tamano` bytes and lends libjpeg the new part.
  static void crecer(j_compress_ptr cinfo, size_t tamano);

  jpeg_compress_struct cinfo_{};
  GestorErroresJpeg errores_{};
};

// A libjpeg message code (J_MESSAGE_CODE: JERR_* or JWRN_*) as a cause;
// kOtra for codes that name no cause a user could act on (library misuse,
// codes unknown to this build). JERR_FILE_READ gives causa_de_lectura and
// JERR_FILE_WRITE causa_de_errno of `errno_guardado`, the errno left by the
// failed read or write.
Causa causa_de_jpeg(int codigo, int errno_guardado) noexcept;

}  // namespace stamping

#endif  // ESTAMPADO_JPEG_IO_H_
