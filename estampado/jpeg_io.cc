#include "estampado/jpeg_io.h"

#include <jerror.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "archivos/archivo.h"
#include "metadatos/exif_gps.h"

namespace stamping {
namespace {

// What a decoder warning says about the pixels libjpeg hands back.
enum class Efecto {
  kIntacta,        // a header or marker oddity: every pixel is as stored
  kIntactaAnteFin, // bytes skipped before the end-of-image marker are mere
                   // padding; before any other marker they were part of the
                   // picture's data
  kAlterada,       // pixels were lost or made up
};

struct ClaseAviso {
  int codigo;
  Efecto efecto;
};

// Every warning libjpeg-turbo raises (its JWRN_* codes), each classified on
// purpose. A code missing here is treated as kAlterada.
constexpr ClaseAviso kAvisos[] = {
    // The JFIF header names a revision this library doesn't know; it is
    // decoded as JFIF 1.x, which every later revision still is.
    {JWRN_JFIF_MAJOR, Efecto::kIntacta},
    // An unknown Adobe transform code: decoded as YCbCr (YCCK for four
    // channels), what every encoder that writes the marker means.
    {JWRN_ADOBE_XFORM, Efecto::kIntacta},
    // A damaged ICC profile: left out of the copy, the pixels are as stored.
    {JWRN_BOGUS_ICC, Efecto::kIntacta},
    {JWRN_EXTRANEOUS_DATA, Efecto::kIntactaAnteFin},
    // The data ended early and libjpeg filled the rest in grey.
    {JWRN_JPEG_EOF, Efecto::kAlterada},
    // A data segment stopped short of its blocks; the rest are made up.
    {JWRN_HIT_MARKER, Efecto::kAlterada},
    {JWRN_HUFF_BAD_CODE, Efecto::kAlterada},
#if JPEG_LIB_VERSION >= 70 || defined(C_ARITH_CODING_SUPPORTED) || \
    defined(D_ARITH_CODING_SUPPORTED)
    {JWRN_ARITH_BAD_CODE, Efecto::kAlterada},
#endif
    // A restart marker out of place: blocks were skipped or repeated.
    {JWRN_MUST_RESYNC, Efecto::kAlterada},
    // Progressive scans that refine what was never sent: the coefficients,
    // and so the pixels, are not what the encoder meant.
    {JWRN_BOGUS_PROGRESSION, Efecto::kAlterada},
    // A scan whose parameters contradict a sequential frame is read as if
    // they were right, which they may not be.
    {JWRN_NOT_SEQUENTIAL, Efecto::kAlterada},
    // Our own misuse (more rows asked for than exist); never expected, so
    // never waved through.
    {JWRN_TOO_MUCH_DATA, Efecto::kAlterada},
};

constexpr int kMarcadorFinDeImagen = 0xD9;

// libjpeg pads each component's blocks to whole MCUs.
uint64_t redondear(uint64_t n, uint64_t m) { return (n + m - 1) / m * m; }

// What a memory destination lends libjpeg first, and at least adds after.
constexpr size_t kPrimerBloque = 64 * 1024;

// Appends ": <the system's reason>" to the message. Its string is gone
// before the caller longjmps.
void anotar_razon_del_sistema(GestorErroresJpeg* g, int errno_guardado) {
  const std::string razon = std::generic_category().message(errno_guardado);
  const size_t usado = std::strlen(g->mensaje);
  std::snprintf(g->mensaje + usado, sizeof g->mensaje - usado, ": %s", razon.c_str());
}

// Libjpeg's error_exit, and the road of every fatal warning. errno is read
// first: a failed read or write left it there.
extern "C" void salir_con_error(j_common_ptr cinfo) {
  const int errno_guardado = errno;
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, g->mensaje);
  const int codigo = cinfo->err->msg_code;
  g->causa = causa_de_jpeg(codigo, errno_guardado);
  if ((codigo == JERR_FILE_READ || codigo == JERR_FILE_WRITE) && errno_guardado != 0) {
    // libjpeg's text only guesses ("out of disk space?"); say what it was.
    anotar_razon_del_sistema(g, errno_guardado);
  }
  std::longjmp(g->salto, 1);
}

extern "C" void emitir_mensaje(j_common_ptr cinfo, int nivel) {
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  if (nivel < 0 && g->avisos_fatales && !aviso_tolerable(*cinfo->err)) {
    salir_con_error(cinfo);
  }
  // Trace messages and tolerated warnings are dropped: there is no log.
}

// Our own refusals use the same longjmp road as libjpeg's errors.
void fallar(j_common_ptr cinfo, Causa causa, const char* mensaje) {
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  std::snprintf(g->mensaje, sizeof g->mensaje, "%s", mensaje);
  g->causa = causa;
  std::longjmp(g->salto, 1);
}

// Whether tables `a` and `b` hold the same 64 values.
bool misma_tabla(const JQUANT_TBL& a, const JQUANT_TBL& b) {
  return std::equal(std::begin(a.quantval), std::end(a.quantval), std::begin(b.quantval));
}

extern "C" void vigilar_escaneos(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  // Each scan of a progressive file re-walks the whole coefficient buffer;
  // thousands of tiny scans would keep us busy for minutes.
  if (d->input_scan_number > kMaxEscaneos) {
    fallar(cinfo, Causa::kDemasiadosEscaneos,
           "JPEG progresivo con demasiados escaneos (más de 500)");
  }
  auto* progreso = reinterpret_cast<ProgresoJpeg*>(cinfo->progress);
  if (!progreso->vigilar_tablas || progreso->escaneo_visto == d->input_scan_number) return;
  progreso->escaneo_visto = d->input_scan_number;
  // Called once a scan's header is read: libjpeg has latched the table of
  // each of its components at that component's first scan, and the slots
  // hold the tables defined so far. A slot that differs from its
  // component's latched table was defined again after that first scan.
  for (int i = 0; i < d->comps_in_scan; ++i) {
    const jpeg_component_info* comp = d->cur_comp_info[i];
    const int n = comp->quant_tbl_no;
    if (comp->quant_table != nullptr && n >= 0 && n < NUM_QUANT_TBLS &&
        d->quant_tbl_ptrs[n] != nullptr &&
        !misma_tabla(*comp->quant_table, *d->quant_tbl_ptrs[n])) {
      fallar(cinfo, Causa::kDanada,
             "tabla de cuantización cambiada entre escaneos de un mismo componente");
    }
  }
}

// Bytes asked of the file layer at a time: libjpeg's own source reads 4 KiB,
// a system call each where the C library's buffer is as small.
constexpr size_t kBufferFuente = 64 * 1024;

// Fills the source's buffer from its file; returns how many bytes, 0 at the
// end of the file. A read the system fails leaves its reason in the error
// manager and returns false. Nothing made here outlives it, so the caller
// may longjmp right after.
bool leer_bloque(j_decompress_ptr cinfo, size_t& leidos) noexcept {
  auto* fuente = reinterpret_cast<FuenteJpeg*>(cinfo->src);
  auto* g = reinterpret_cast<GestorErroresJpeg*>(cinfo->err);
  try {
    leidos = leer_de(fuente->archivo, fuente->buffer, kBufferFuente);
    return true;
  } catch (const ErrorFoto& e) {
    std::snprintf(g->mensaje, sizeof g->mensaje, "%s", e.what());
    g->causa = e.causa();
  } catch (const std::bad_alloc&) {
    std::snprintf(g->mensaje, sizeof g->mensaje, "memoria insuficiente");
    g->causa = Causa::kSinMemoria;
  } catch (const std::exception& e) {
    std::snprintf(g->mensaje, sizeof g->mensaje, "%s", e.what());
    g->causa = Causa::kOtra;
  }
  return false;
}

extern "C" void iniciar_fuente(j_decompress_ptr cinfo) {
  reinterpret_cast<FuenteJpeg*>(cinfo->src)->empezada = false;
}

extern "C" boolean llenar_entrada(j_decompress_ptr cinfo) {
  auto* fuente = reinterpret_cast<FuenteJpeg*>(cinfo->src);
  size_t leidos = 0;
  if (!leer_bloque(cinfo, leidos)) {
    std::longjmp(reinterpret_cast<GestorErroresJpeg*>(cinfo->err)->salto, 1);
  }
  if (leidos == 0) {
    // The real end of the file, as libjpeg's own source treats it: nothing
    // at all is an error; a file that stops early gets the warning (fatal
    // here) and a made-up end marker.
    if (!fuente->empezada) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    fuente->buffer[0] = 0xFF;
    fuente->buffer[1] = JPEG_EOI;
    leidos = 2;
  }
  fuente->pub.next_input_byte = fuente->buffer;
  fuente->pub.bytes_in_buffer = leidos;
  fuente->empezada = true;
  return TRUE;
}

extern "C" void saltar_entrada(j_decompress_ptr cinfo, long bytes) {
  if (bytes <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  size_t resto = static_cast<size_t>(bytes);
  while (resto > src->bytes_in_buffer) {
    resto -= src->bytes_in_buffer;
    llenar_entrada(cinfo);
  }
  src->next_input_byte += resto;
  src->bytes_in_buffer -= resto;
}

extern "C" void terminar_fuente(j_decompress_ptr) {}

// Points `cinfo` at `fuente`, reading `archivo`. Inside protegido(): the
// buffer's allocation may fail through libjpeg's error road.
void preparar_fuente(j_decompress_ptr cinfo, FuenteJpeg& fuente, FILE* archivo) {
  fuente.archivo = archivo;
  fuente.buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_large)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kBufferFuente));
  fuente.empezada = false;
  fuente.pub.init_source = iniciar_fuente;
  fuente.pub.fill_input_buffer = llenar_entrada;
  fuente.pub.skip_input_data = saltar_entrada;
  fuente.pub.resync_to_restart = jpeg_resync_to_restart;
  fuente.pub.term_source = terminar_fuente;
  fuente.pub.bytes_in_buffer = 0;
  fuente.pub.next_input_byte = nullptr;
  cinfo->src = &fuente.pub;
}

void preparar(GestorErroresJpeg& g, bool avisos_fatales) {
  jpeg_std_error(&g.pub);
  g.pub.error_exit = salir_con_error;
  g.pub.emit_message = emitir_mensaje;
  g.mensaje[0] = '\0';
  g.causa = Causa::kOtra;
  g.avisos_fatales = avisos_fatales;
}

// The only places that call setjmp. `accion` runs libjpeg calls and holds
// nothing that needs a destructor; a longjmp lands here and we report false.
template <typename F>
bool protegido(GestorErroresJpeg& g, F&& accion) {
  if (setjmp(g.salto)) return false;
  accion();
  return true;
}

[[noreturn]] void lanzar(const GestorErroresJpeg& g) {
  throw ErrorJpeg(g.causa, g.mensaje[0] != '\0' ? g.mensaje : "error de JPEG");
}

// The ICC profile's parts (APP2) are kept from the header, each whole.
constexpr unsigned kLargoMaximoMarcador = 0xFFFF;

// The next `n` bytes of the source into `destino`. Our sources never
// suspend (they fill their buffer or stop the decoder), so one that can't
// give a byte now is misuse.
void leer_bytes(j_decompress_ptr cinfo, JOCTET* destino, size_t n) {
  jpeg_source_mgr* src = cinfo->src;
  while (n > 0) {
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) {
      ERREXIT(cinfo, JERR_CANT_SUSPEND);
    }
    const size_t trozo = std::min(n, src->bytes_in_buffer);
    std::memcpy(destino, src->next_input_byte, trozo);
    src->next_input_byte += trozo;
    src->bytes_in_buffer -= trozo;
    destino += trozo;
    n -= trozo;
  }
}

// libjpeg's reader of APP1 segments: keeps the payload of the first that
// holds EXIF, where the orientation is, and skips every other unread, as
// libjpeg skips any segment it is not asked to keep: a thermal camera's
// readings and the XMP packets, often hundreds of kilobytes, cost neither
// a copy nor memory. A length under 2 is an empty segment, as libjpeg
// takes it.
extern "C" boolean leer_app1(j_decompress_ptr cinfo) {
  auto* exif = static_cast<CargaExif*>(cinfo->client_data);
  JOCTET largo_bytes[2];
  leer_bytes(cinfo, largo_bytes, 2);
  const long largo = ((long{largo_bytes[0]} << 8) | largo_bytes[1]) - 2;
  long leidos = 0;
  JOCTET firma[kFirmaExif.size()];
  if (exif->datos == nullptr && largo >= static_cast<long>(sizeof firma)) {
    leer_bytes(cinfo, firma, sizeof firma);
    leidos = sizeof firma;
    if (std::memcmp(firma, kFirmaExif.data(), sizeof firma) == 0) {
      auto* datos = static_cast<JOCTET*>((*cinfo->mem->alloc_large)(
          reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, static_cast<size_t>(largo)));
      std::memcpy(datos, firma, sizeof firma);
      leer_bytes(cinfo, datos + leidos, static_cast<size_t>(largo - leidos));
      *exif = {datos, static_cast<size_t>(largo)};
      return TRUE;
    }
  }
  if (largo > leidos) (*cinfo->src->skip_input_data)(cinfo, largo - leidos);
  return TRUE;
}

// What an ICC profile's own header says of it: at least the header's 128
// bytes, no fewer bytes than its size field (big-endian, bytes 0..3) gives,
// and the "acsp" signature at byte 36. A profile that fails this lost a part
// or was never one.
constexpr size_t kCabeceraIcc = 128;
bool perfil_icc_entero(const uint8_t* p, size_t largo) {
  if (largo < kCabeceraIcc) return false;
  const uint64_t declarado =
      uint64_t{p[0]} << 24 | uint64_t{p[1]} << 16 | uint64_t{p[2]} << 8 | p[3];
  return declarado <= largo && std::memcmp(p + 36, "acsp", 4) == 0;
}

void comprobar_cabecera(j_decompress_ptr d) {
  const uint64_t pixeles =
      static_cast<uint64_t>(d->image_width) * d->image_height;
  if (pixeles > kMaxPixeles) {
    fallar(reinterpret_cast<j_common_ptr>(d), Causa::kDemasiadoGrande,
           "imagen demasiado grande (más de 300 megapíxeles)");
  }
  if (d->data_precision != 8) {
    fallar(reinterpret_cast<j_common_ptr>(d), Causa::kNoSoportada,
           "JPEG no soportado: precisión distinta de 8 bits");
  }
}

}  // namespace

bool aviso_tolerable(const jpeg_error_mgr& aviso) noexcept {
  for (const ClaseAviso& clase : kAvisos) {
    if (clase.codigo != aviso.msg_code) continue;
    switch (clase.efecto) {
      case Efecto::kIntacta:
        return true;
      case Efecto::kIntactaAnteFin:
        return aviso.msg_parm.i[1] == kMarcadorFinDeImagen;
      case Efecto::kAlterada:
        return false;
    }
  }
  return false;
}

DecodificadorJpeg::DecodificadorJpeg(FILE* entrada) {
  abrir([&] { preparar_fuente(&cinfo_, fuente_, entrada); });
}

DecodificadorJpeg::DecodificadorJpeg(std::string_view bytes) {
  abrir([&] {
    jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
  });
}

template <typename Fuente>
void DecodificadorJpeg::abrir(Fuente&& fuente) {
  preparar(errores_, /*avisos_fatales=*/true);
  cinfo_.err = &errores_.pub;
  progreso_.pub.progress_monitor = vigilar_escaneos;
  bool cmyk = false;
  bool invertido = false;
  JOCTET* icc = nullptr;
  unsigned largo_icc = 0;
  const bool ok = protegido(errores_, [&] {
    jpeg_create_decompress(&cinfo_);
    cinfo_.progress = &progreso_.pub;
    fuente();
    cinfo_.client_data = &exif_;
    jpeg_set_marker_processor(&cinfo_, JPEG_APP0 + 1, leer_app1);
    jpeg_save_markers(&cinfo_, JPEG_APP0 + 2, kLargoMaximoMarcador);
    jpeg_read_header(&cinfo_, TRUE);
    comprobar_cabecera(&cinfo_);
    // A damaged profile warns (tolerated) and gives none; only a lack of
    // memory fails the photo here.
    jpeg_read_icc_profile(&cinfo_, &icc, &largo_icc);
    if (cinfo_.jpeg_color_space == JCS_CMYK ||
        cinfo_.jpeg_color_space == JCS_YCCK) {
      cinfo_.out_color_space = JCS_CMYK;
      cmyk = true;
      invertido = cinfo_.saw_Adobe_marker;
    } else {
      cinfo_.out_color_space = JCS_RGB;
    }
    jpeg_calc_output_dimensions(&cinfo_);
  });
  // Owned before anything can throw: the profile is malloc()'s.
  perfil_icc_.reset(icc);
  if (!ok) {
    // A throwing constructor gets no destructor call.
    jpeg_destroy_decompress(&cinfo_);
    lanzar(errores_);
  }
  if (perfil_icc_entero(perfil_icc_.get(), largo_icc)) {
    largo_icc_ = largo_icc;
  } else {
    perfil_icc_.reset();
  }
  cmyk_ = cmyk;
  cmyk_invertido_ = invertido;
}



DecodificadorJpeg::~DecodificadorJpeg() { jpeg_destroy_decompress(&cinfo_); }

uint64_t DecodificadorJpeg::bytes_coeficientes() const {
  uint64_t bytes = 0;
  for (int c = 0; c < cinfo_.num_components; ++c) {
    const jpeg_component_info& comp = cinfo_.comp_info[c];
    bytes += redondear(comp.width_in_blocks, comp.h_samp_factor) *
             redondear(comp.height_in_blocks, comp.v_samp_factor) * sizeof(JBLOCK);
  }
  return bytes;
}

uint64_t DecodificadorJpeg::bytes_cabecera() const {
  uint64_t bytes = exif_.largo + largo_icc_;
  for (jpeg_saved_marker_ptr m = cinfo_.marker_list; m != nullptr; m = m->next) {
    bytes += m->data_length;
  }
  return bytes;
}

uint64_t DecodificadorJpeg::memoria_necesaria() const {
  int max_v = 1;
  for (int c = 0; c < cinfo_.num_components; ++c) {
    max_v = std::max(max_v, cinfo_.comp_info[c].v_samp_factor);
  }
  // libjpeg takes a non-const pointer but only reads the header here.
  const bool entera = jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo_));
  const uint64_t bytes = (entera ? bytes_coeficientes() : 0) + bytes_cabecera();
  // Row buffers: an MCU row of every component, its upsampled and colour-
  // converted rows, and our CMYK rows; counted generously.
  const uint64_t fila = uint64_t{cinfo_.output_width} * 4;
  return bytes + fila * DCTSIZE * max_v * (cinfo_.num_components + 4) + (uint64_t{1} << 20);
}

void DecodificadorJpeg::reducir(int ancho, int alto) {
  const bool ok = protegido(errores_, [&] {
    for (unsigned octavos = 1; octavos <= 8; ++octavos) {
      cinfo_.scale_num = octavos;
      cinfo_.scale_denom = 8;
      jpeg_calc_output_dimensions(&cinfo_);
      if (cinfo_.output_width >= static_cast<JDIMENSION>(std::max(ancho, 1)) ||
          cinfo_.output_height >= static_cast<JDIMENSION>(std::max(alto, 1))) {
        break;
      }
    }
  });
  if (!ok) lanzar(errores_);
}

void DecodificadorJpeg::empezar() {
  if (empezado_) return;
  const bool ok = protegido(errores_, [&] { jpeg_start_decompress(&cinfo_); });
  if (!ok) lanzar(errores_);
  empezado_ = true;
}

int DecodificadorJpeg::leer(uint8_t* const* filas, int max_filas) {
  empezar();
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
        out[c] = static_cast<uint8_t>((v * k + 127) / 255);
      }
    }
  }
  return static_cast<int>(leidas);
}

void DecodificadorJpeg::terminar() {
  if (coeficientes_ == nullptr) empezar();
  const bool ok =
      protegido(errores_, [&] { jpeg_finish_decompress(&cinfo_); });
  exif_ = {};  // its bytes went with libjpeg's image pool
  if (!ok) lanzar(errores_);
}

namespace {

// Whether `tabla` is there and every value of it can divide.
bool tabla_sin_ceros(const JQUANT_TBL* tabla) {
  return tabla != nullptr &&
         std::find(std::begin(tabla->quantval), std::end(tabla->quantval), 0) ==
             std::end(tabla->quantval);
}

// The table the component `comp` of `d` is quantized with: the one libjpeg
// latched at its first scan, or before any scan its slot's; null when the
// slot is empty or out of range.
JQUANT_TBL* tabla_de(const jpeg_decompress_struct& d, const jpeg_component_info& comp) {
  if (comp.quant_table != nullptr) return comp.quant_table;
  const int n = comp.quant_tbl_no;
  return n >= 0 && n < NUM_QUANT_TBLS ? d.quant_tbl_ptrs[n] : nullptr;
}

// Sets the compressor `c` up in the form of the photo `d` reads, as
// jpeg_copy_critical_parameters does, with each component's own table.
// That function takes the tables as the slots hold them once the photo is
// read, and refuses a photo whose slot was defined again between scans
// for the components scanned later (allowed, and written so by some
// encoders). So it is shown a copy of `d` whose slots hold each
// component's own table: in the component's own slot unless a table of
// other values claimed it first, then in a slot holding the same values,
// else in a free one. A photo that defines no slot again keeps exactly its
// slots. Inside the error guard.
void copiar_forma(j_decompress_ptr d, j_compress_ptr c) {
  jpeg_decompress_struct vista = *d;
  jpeg_component_info componentes[MAX_COMPONENTS];
  const int n = std::min(d->num_components, MAX_COMPONENTS);
  std::copy_n(d->comp_info, n, componentes);
  std::fill(std::begin(vista.quant_tbl_ptrs), std::end(vista.quant_tbl_ptrs), nullptr);
  for (int k = 0; k < n; ++k) {
    jpeg_component_info& comp = componentes[k];
    JQUANT_TBL* propia = tabla_de(*d, comp);
    // No table at all: jpeg_copy_critical_parameters refuses it below.
    if (propia == nullptr) continue;
    const auto libre = [&](int r) { return vista.quant_tbl_ptrs[r] == nullptr; };
    const auto igual = [&](int r) {
      return !libre(r) && misma_tabla(*vista.quant_tbl_ptrs[r], *propia);
    };
    const auto primera = [](auto&& cumple) {
      for (int r = 0; r < NUM_QUANT_TBLS; ++r) {
        if (cumple(r)) return r;
      }
      return -1;
    };
    int ranura = comp.quant_tbl_no;
    if (!libre(ranura) && !igual(ranura)) {
      ranura = primera(igual);
      if (ranura < 0) ranura = primera(libre);
      // Not with the three components at most that are kept.
      if (ranura < 0) ERREXIT1(c, JERR_MISMATCHED_QUANT_TABLE, comp.quant_tbl_no);
    }
    vista.quant_tbl_ptrs[ranura] = propia;
    comp.quant_tbl_no = ranura;
    comp.quant_table = propia;
  }
  vista.comp_info = componentes;
  jpeg_copy_critical_parameters(&vista, c);
}

}  // namespace

std::string DecodificadorJpeg::sin_coeficientes() const {
  if (cinfo_.arith_code) return "codificación aritmética";
  if (cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK) {
    return "color CMYK";
  }
  const bool ycbcr = cinfo_.jpeg_color_space == JCS_YCbCr && cinfo_.num_components == 3;
  const bool gris = cinfo_.jpeg_color_space == JCS_GRAYSCALE && cinfo_.num_components == 1;
  if (!ycbcr && !gris) return "espacio de color distinto de YCbCr y gris";
  // The band is coded again with the photo's own tables, and a coder
  // divides by each value: a zero, which no encoder writes but libjpeg
  // decodes all the same, can't code anything.
  for (int c = 0; c < cinfo_.num_components; ++c) {
    if (!tabla_sin_ceros(tabla_de(cinfo_, cinfo_.comp_info[c]))) {
      return "tabla de cuantización con ceros";
    }
  }
  if (!codificables_) return "coeficientes fuera del rango de JPEG de 8 bits";
  return {};
}

namespace {

// Every block row of each component from iMCU row `desde` of `origen` to
// the same rows, from iMCU row `hacia`, of `destino`; both arrays as wide,
// and `destino` tall enough. One iMCU row at a time: the most either array
// lends at once.
void copiar_bloques(j_common_ptr info_origen, jvirt_barray_ptr* origen, int desde,
                    j_common_ptr info_destino, jvirt_barray_ptr* destino, int hacia,
                    const jpeg_component_info* componentes, int n_componentes,
                    JDIMENSION filas_imcu) {
  for (int c = 0; c < n_componentes; ++c) {
    const jpeg_component_info& comp = componentes[c];
    const auto v = static_cast<JDIMENSION>(comp.v_samp_factor);
    const size_t ancho = redondear(comp.width_in_blocks, comp.h_samp_factor);
    for (JDIMENSION f = 0; f < filas_imcu; ++f) {
      JBLOCKARRAY de = (*info_origen->mem->access_virt_barray)(
          info_origen, origen[c], (desde + f) * v, v, FALSE);
      JBLOCKARRAY a = (*info_destino->mem->access_virt_barray)(
          info_destino, destino[c], (hacia + f) * v, v, TRUE);
      for (JDIMENSION r = 0; r < v; ++r) std::memcpy(a[r], de[r], ancho * sizeof(JBLOCK));
    }
  }
}

// Whether every coefficient of the real blocks (not the padding, which a
// coder makes up itself) can be coded again with an 8-bit JPEG's Huffman
// tables, in the photo's own order or beside the band's new blocks: an AC
// value in 10 bits, and a DC value in [-1024, 1023], so that its
// difference from any other DC an 8-bit encoder makes fits in 11. A
// hostile file can define tables with longer codes, or let its DC values
// drift by lawful steps; libjpeg-turbo's coder then writes codes its
// tables lack, and the copy is corrupt.
bool coeficientes_codificables(j_common_ptr info, jvirt_barray_ptr* arrays,
                               const jpeg_component_info* componentes, int n_componentes,
                               JDIMENSION filas_imcu) {
  // A block within ±1023 is fine as it is; only a row holding a value
  // past that is looked at block by block, where a DC of -1024 (a black
  // block at quality 100) is still lawful. The fixed count of 64 lets the
  // compiler take the common case with vector minimums and maximums.
  const auto bloque_codificable = [](const JCOEF* b) {
    if (b[0] < -1024 || b[0] > 1023) return false;
    return std::all_of(b + 1, b + DCTSIZE2, [](JCOEF v) { return v >= -1023 && v <= 1023; });
  };
  for (int c = 0; c < n_componentes; ++c) {
    const jpeg_component_info& comp = componentes[c];
    const auto v = static_cast<JDIMENSION>(comp.v_samp_factor);
    for (JDIMENSION f = 0; f < filas_imcu; ++f) {
      JBLOCKARRAY filas = (*info->mem->access_virt_barray)(info, arrays[c], f * v, v, FALSE);
      for (JDIMENSION r = 0; r < v && f * v + r < comp.height_in_blocks; ++r) {
        const JBLOCKROW fila = filas[r];
        // Eight lanes kept across the row: one vector each, no reduction
        // a block.
        std::array<JCOEF, 8> menor{}, mayor{};
        for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b) {
          for (int k = 0; k < DCTSIZE2; k += 8) {
            for (int l = 0; l < 8; ++l) {
              menor[l] = std::min(menor[l], fila[b][k + l]);
              mayor[l] = std::max(mayor[l], fila[b][k + l]);
            }
          }
        }
        if (*std::min_element(menor.begin(), menor.end()) >= -1023 &&
            *std::max_element(mayor.begin(), mayor.end()) <= 1023) {
          continue;
        }
        for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b) {
          if (!bloque_codificable(fila[b])) return false;
        }
      }
    }
  }
  return true;
}

// How a progressive photo's kept data is written again: the DC of every
// component first, then each component's AC coefficients, the
// luminance's in four bands where its values thin out (the chrominance's,
// mostly empty, whole), with no successive approximation. Its runs of
// empty bands code in a few bits: the data comes out a little smaller
// than in the photo's own progression (up to 2 % on cameras' and
// generated photos), where one baseline scan grew it by 2 to 5 %. Each
// scan is walked twice, its Huffman tables counted first: the photo is
// coded again in about a fifth more time than in that baseline scan (two
// bands of the luminance instead of four take no less); libjpeg's own
// progression, refining bit by bit, walks far more scans and cost over
// twice an ordinary stamp.
constexpr jpeg_scan_info kGuionColor[] = {
    {3, {0, 1, 2}, 0, 0, 0, 0}, {1, {0}, 1, 1, 0, 0},   {1, {0}, 2, 5, 0, 0},
    {1, {1}, 1, 63, 0, 0},      {1, {2}, 1, 63, 0, 0},  {1, {0}, 6, 14, 0, 0},
    {1, {0}, 15, 63, 0, 0},
};
constexpr jpeg_scan_info kGuionGris[] = {
    {1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 1, 0, 0},   {1, {0}, 2, 5, 0, 0},
    {1, {0}, 6, 14, 0, 0}, {1, {0}, 15, 63, 0, 0},
};

// The number of iMCU rows of the photo `d` is coded in.
JDIMENSION filas_imcu(j_decompress_ptr d) {
  const JDIMENSION alto = static_cast<JDIMENSION>(d->max_v_samp_factor) * DCTSIZE;
  return (d->image_height + alto - 1) / alto;
}

// How many pixel rows of the photo `d` its iMCU rows [desde, hasta) hold:
// whole rows, but for the picture's last.
JDIMENSION alto_de_filas(j_decompress_ptr d, JDIMENSION desde, JDIMENSION hasta) {
  const JDIMENSION alto = static_cast<JDIMENSION>(d->max_v_samp_factor) * DCTSIZE;
  return std::min(hasta * alto, d->image_height) - desde * alto;
}

}  // namespace

uint64_t DecodificadorJpeg::memoria_coeficientes() const {
  return bytes_coeficientes() + bytes_cabecera() + (uint64_t{1} << 20);
}

void DecodificadorJpeg::leer_coeficientes() {
  jvirt_barray_ptr* coeficientes = nullptr;
  progreso_.vigilar_tablas = true;
  const bool ok =
      protegido(errores_, [&] {
        coeficientes = jpeg_read_coefficients(&cinfo_);
        codificables_ = coeficientes_codificables(reinterpret_cast<j_common_ptr>(&cinfo_),
                                                  coeficientes, cinfo_.comp_info,
                                                  cinfo_.num_components, filas_imcu(&cinfo_));
      });
  if (!ok) lanzar(errores_);
  coeficientes_ = coeficientes;
}

std::string DecodificadorJpeg::recorte_filas(int desde, int hasta) const {
  std::string salida;
  // The source lends its blocks to a compressor of the same form, cut to
  // the rows wanted; their coefficients pass as they are.
  jpeg_compress_struct c{};
  GestorErroresJpeg errores{};
  preparar(errores, /*avisos_fatales=*/false);
  c.err = &errores.pub;
  DestinoJpeg destino(salida);
  auto* fuente = const_cast<j_decompress_ptr>(&cinfo_);
  const bool ok = protegido(errores, [&] {
    jpeg_create_compress(&c);
    CodificadorJpeg::poner_destino_en(&c, destino);
    const JDIMENSION total = filas_imcu(fuente);
    if (desde < 0 || hasta <= desde || static_cast<JDIMENSION>(hasta) > total) {
      ERREXIT(&c, JERR_BAD_VIRTUAL_ACCESS);
    }
    copiar_forma(fuente, &c);
    c.image_height = alto_de_filas(fuente, static_cast<JDIMENSION>(desde),
                                   static_cast<JDIMENSION>(hasta));
    jvirt_barray_ptr arrays[MAX_COMPONENTS];
    const JDIMENSION filas = static_cast<JDIMENSION>(hasta - desde);
    for (int k = 0; k < cinfo_.num_components; ++k) {
      const jpeg_component_info& comp = cinfo_.comp_info[k];
      arrays[k] = (*c.mem->request_virt_barray)(
          reinterpret_cast<j_common_ptr>(&c), JPOOL_IMAGE, TRUE,
          static_cast<JDIMENSION>(redondear(comp.width_in_blocks, comp.h_samp_factor)),
          filas * static_cast<JDIMENSION>(comp.v_samp_factor),
          static_cast<JDIMENSION>(comp.v_samp_factor));
    }
    jpeg_write_coefficients(&c, arrays);  // realizes the arrays; no data yet
    copiar_bloques(reinterpret_cast<j_common_ptr>(fuente), coeficientes_, desde,
                   reinterpret_cast<j_common_ptr>(&c), arrays, 0, cinfo_.comp_info,
                   cinfo_.num_components, filas);
    jpeg_finish_compress(&c);
  });
  jpeg_destroy_compress(&c);
  if (!ok) lanzar(errores);
  return salida;
}

void DecodificadorJpeg::recorrer_bloques(
    const std::function<void(std::span<const BloquesComponente>)>& visitar) {
  if (coeficientes_ == nullptr) throw ErrorJpeg(Causa::kOtra, "coeficientes sin leer");
  const int n = std::min(cinfo_.num_components, MAX_COMPONENTS);
  BloquesComponente bloques[MAX_COMPONENTS];
  const JDIMENSION total = filas_imcu(&cinfo_);
  for (JDIMENSION f = 0; f < total; ++f) {
    const bool ok = protegido(errores_, [&] {
      for (int c = 0; c < n; ++c) {
        const jpeg_component_info& comp = cinfo_.comp_info[c];
        const auto v = static_cast<JDIMENSION>(comp.v_samp_factor);
        const JQUANT_TBL* tabla = tabla_de(cinfo_, comp);
        if (tabla == nullptr) ERREXIT1(&cinfo_, JERR_NO_QUANT_TABLE, comp.quant_tbl_no);
        BloquesComponente& b = bloques[c];
        b.filas = (*cinfo_.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo_),
                                                     coeficientes_[c], f * v, v, FALSE);
        b.n_filas = static_cast<int>(
            std::min<JDIMENSION>(v, comp.height_in_blocks - std::min(comp.height_in_blocks, f * v)));
        b.ancho = static_cast<int>(comp.width_in_blocks);
        b.h = comp.h_samp_factor;
        b.v = comp.v_samp_factor;
        b.cuantizacion = tabla->quantval;
      }
    });
    if (!ok) lanzar(errores_);
    visitar(std::span<const BloquesComponente>(bloques, static_cast<size_t>(n)));
  }
}

void DecodificadorJpeg::reemplazar_desde(int fila, const DecodificadorJpeg& otro) {
  auto* fuente = const_cast<j_decompress_ptr>(&otro.cinfo_);
  const bool ok = protegido(errores_, [&] {
    const JDIMENSION total = filas_imcu(&cinfo_);
    const JDIMENSION filas = filas_imcu(fuente);
    bool igual = fila >= 0 && static_cast<JDIMENSION>(fila) < total &&
                 filas <= total - static_cast<JDIMENSION>(fila) &&
                 otro.coeficientes_ != nullptr && coeficientes_ != nullptr &&
                 fuente->num_components == cinfo_.num_components &&
                 fuente->image_width == cinfo_.image_width &&
                 fuente->max_v_samp_factor == cinfo_.max_v_samp_factor &&
                 fuente->image_height ==
                     alto_de_filas(&cinfo_, static_cast<JDIMENSION>(fila),
                                   static_cast<JDIMENSION>(fila) + filas);
    for (int k = 0; igual && k < cinfo_.num_components; ++k) {
      const jpeg_component_info& a = cinfo_.comp_info[k];
      const jpeg_component_info& b = fuente->comp_info[k];
      igual = a.h_samp_factor == b.h_samp_factor && a.v_samp_factor == b.v_samp_factor &&
              a.width_in_blocks == b.width_in_blocks && a.quant_table != nullptr &&
              b.quant_table != nullptr &&
              std::memcmp(a.quant_table->quantval, b.quant_table->quantval,
                          sizeof a.quant_table->quantval) == 0;
    }
    if (!igual) {
      fallar(reinterpret_cast<j_common_ptr>(&cinfo_), Causa::kOtra,
             "la banda recodificada no encaja en la foto");
    }
    copiar_bloques(reinterpret_cast<j_common_ptr>(fuente), otro.coeficientes_, 0,
                   reinterpret_cast<j_common_ptr>(&cinfo_), coeficientes_, fila,
                   cinfo_.comp_info, cinfo_.num_components, filas);
  });
  if (!ok) lanzar(errores_);
}

CodificadorJpeg::CodificadorJpeg(DestinoJpeg salida, int ancho, int alto, int calidad) {
  abrir(salida, [&] {
    cinfo_.image_width = static_cast<JDIMENSION>(ancho);
    cinfo_.image_height = static_cast<JDIMENSION>(alto);
    cinfo_.input_components = 3;
    cinfo_.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo_);
    jpeg_set_quality(&cinfo_, calidad, TRUE);
    jpeg_start_compress(&cinfo_, TRUE);
  });
}

CodificadorJpeg::CodificadorJpeg(DestinoJpeg salida, const DecodificadorJpeg& modelo, int alto) {
  abrir(salida, [&] {
    // libjpeg takes a non-const pointer but only reads the model here.
    copiar_forma(const_cast<j_decompress_ptr>(&modelo.cinfo_), &cinfo_);
    // A table redefined with a zero after the header: libjpeg's coder would
    // divide by it.
    for (const JQUANT_TBL* tabla : cinfo_.quant_tbl_ptrs) {
      if (tabla != nullptr && !tabla_sin_ceros(tabla)) {
        fallar(reinterpret_cast<j_common_ptr>(&cinfo_), Causa::kDanada,
               "tabla de cuantización con ceros");
      }
    }
    cinfo_.image_height = static_cast<JDIMENSION>(alto);
    cinfo_.input_components = 3;
    cinfo_.in_color_space = JCS_RGB;
    jpeg_start_compress(&cinfo_, TRUE);
  });
}

CodificadorJpeg::CodificadorJpeg(DestinoJpeg salida, DecodificadorJpeg& fuente) {
  abrir(salida, [&] {
    copiar_forma(&fuente.cinfo_, &cinfo_);
    // A baseline photo's data takes the standard tables as most cameras
    // write it, at no extra pass. A progressive photo's is written
    // progressive again, with Huffman tables made for each scan.
    if (fuente.progresivo()) {
      cinfo_.optimize_coding = TRUE;
      const bool gris = cinfo_.num_components == 1;
      cinfo_.scan_info = gris ? kGuionGris : kGuionColor;
      cinfo_.num_scans = static_cast<int>(gris ? std::size(kGuionGris) : std::size(kGuionColor));
    }
    jpeg_write_coefficients(&cinfo_, fuente.coeficientes_);
  });
}

void CodificadorJpeg::poner_destino_en(j_compress_ptr cinfo, DestinoJpeg salida) {
  if (salida.archivo_ != nullptr) {
    jpeg_stdio_dest(cinfo, salida.archivo_);
    return;
  }
  // The string grows by doubling; libjpeg fills what it is lent and asks
  // again. The manager lives in libjpeg's permanent pool, with the
  // compressor.
  auto* memoria = static_cast<DestinoMemoria*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(DestinoMemoria)));
  *memoria = {};
  memoria->salida = salida.cadena_;
  memoria->pub.init_destination = [](j_compress_ptr c) {
    auto* d = reinterpret_cast<DestinoMemoria*>(c->dest);
    crecer(c, std::max(d->salida->capacity(), d->salida->size() + kPrimerBloque));
  };
  memoria->pub.empty_output_buffer = [](j_compress_ptr c) -> boolean {
    auto* d = reinterpret_cast<DestinoMemoria*>(c->dest);
    crecer(c, std::max(d->salida->size() * 2, d->salida->size() + kPrimerBloque));
    return TRUE;
  };
  memoria->pub.term_destination = [](j_compress_ptr c) {
    auto* d = reinterpret_cast<DestinoMemoria*>(c->dest);
    d->salida->resize(d->salida->size() - d->pub.free_in_buffer);
  };
  cinfo->dest = &memoria->pub;
}

void CodificadorJpeg::crecer(j_compress_ptr cinfo, size_t tamano) {
  auto* d = reinterpret_cast<DestinoMemoria*>(cinfo->dest);
  // Whenever libjpeg asks, it has filled all it was lent (and its count of
  // what is free may be stale): the whole string is written.
  const size_t escrito = d->salida->size();
  // A throw must not cross libjpeg's C frames: it becomes libjpeg's own
  // out-of-memory error, raised once the exception is gone.
  bool cabe = true;
  try {
    d->salida->resize(tamano);
  } catch (const std::exception&) {
    cabe = false;
  }
  if (!cabe) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  d->pub.next_output_byte = reinterpret_cast<JOCTET*>(d->salida->data()) + escrito;
  d->pub.free_in_buffer = tamano - escrito;
}

template <typename Parametros>
void CodificadorJpeg::abrir(DestinoJpeg salida, Parametros&& parametros) {
  preparar(errores_, /*avisos_fatales=*/false);
  cinfo_.err = &errores_.pub;
  const bool ok = protegido(errores_, [&] {
    jpeg_create_compress(&cinfo_);
    poner_destino_en(&cinfo_, salida);
    parametros();
  });
  if (!ok) {
    jpeg_destroy_compress(&cinfo_);
    lanzar(errores_);
  }
}

CodificadorJpeg::~CodificadorJpeg() { jpeg_destroy_compress(&cinfo_); }

void CodificadorJpeg::escribir_marcador(int marcador, std::string_view datos) {
  const bool ok = protegido(errores_, [&] {
    jpeg_write_marker(&cinfo_, marcador, reinterpret_cast<const JOCTET*>(datos.data()),
                      static_cast<unsigned>(datos.size()));
  });
  if (!ok) lanzar(errores_);
}

void CodificadorJpeg::escribir_perfil_icc(std::span<const uint8_t> icc) {
  if (icc.empty()) return;
  const bool ok = protegido(errores_, [&] {
    jpeg_write_icc_profile(&cinfo_, icc.data(), static_cast<unsigned>(icc.size()));
  });
  if (!ok) lanzar(errores_);
}

void CodificadorJpeg::escribir(uint8_t* const* filas, int n) {
  const bool ok = protegido(errores_, [&] {
    jpeg_write_scanlines(&cinfo_, const_cast<JSAMPARRAY>(filas),
                         static_cast<JDIMENSION>(n));
  });
  if (!ok) lanzar(errores_);
}

void CodificadorJpeg::terminar() {
  const bool ok = protegido(errores_, [&] { jpeg_finish_compress(&cinfo_); });
  if (!ok) lanzar(errores_);
}

Causa causa_de_jpeg(int codigo, int errno_guardado) noexcept {
  switch (codigo) {
    case JERR_NO_SOI:
      return Causa::kNoEsJpeg;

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

    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      return Causa::kDemasiadoGrande;

    case JERR_OUT_OF_MEMORY:
      return Causa::kSinMemoria;

    case JERR_FILE_READ:
      return causa_de_lectura(errno_guardado);
    case JERR_FILE_WRITE:
      return causa_de_errno(errno_guardado);

    default:
      return Causa::kOtra;
  }
}

}  // namespace stamping
