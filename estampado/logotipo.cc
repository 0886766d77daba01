#include "estampado/logotipo.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "archivos/resumen.h"
#include "estampado/jpeg_io.h"

namespace stamping {
namespace {

constexpr unsigned char kFirmaPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// SOI and the first byte of the next marker: every JPEG starts so.
constexpr unsigned char kFirmaJpeg[3] = {0xFF, 0xD8, 0xFF};

bool empieza_por(std::string_view bytes, const unsigned char* firma, std::size_t largo) {
  return bytes.size() >= largo && std::memcmp(bytes.data(), firma, largo) == 0;
}

[[noreturn]] void rechazar(const std::string& motivo) { throw ErrorLogotipo(motivo); }

constexpr const char* kCortado = "el archivo está cortado: le falta el final de la imagen";

void comprobar_lados(uint64_t ancho, uint64_t alto) {
  if (ancho <= static_cast<uint64_t>(kMaxLadoLogotipo) &&
      alto <= static_cast<uint64_t>(kMaxLadoLogotipo)) {
    return;
  }
  char texto[128];
  std::snprintf(texto, sizeof texto, "mide %llu × %llu px; el máximo es %d px de lado",
                static_cast<unsigned long long>(ancho), static_cast<unsigned long long>(alto),
                kMaxLadoLogotipo);
  rechazar(texto);
}

// Each colour sample times its alpha, rounded: the form every blend and
// average here works in.
void premultiplicar(ImagenRgba& imagen) {
  uint8_t* p = imagen.pixeles.data();
  const std::size_t n = imagen.pixeles.size();
  for (std::size_t i = 0; i < n; i += 4) {
    const unsigned a = p[i + 3];
    for (int c = 0; c < 3; ++c) p[i + c] = static_cast<uint8_t>((p[i + c] * a + 127) / 255);
  }
}

// ------------------------------------------------------------------ PNG

// libpng's view of the file in memory, and what a failure left to say.
struct EstadoPng {
  const unsigned char* datos;
  std::size_t largo;
  std::size_t leido;
  bool cortado;                 // a read ran past the end of the file
  char mensaje[256];
  std::jmp_buf salto;
};

extern "C" void error_png(png_structp png, png_const_charp mensaje) {
  auto* estado = static_cast<EstadoPng*>(png_get_error_ptr(png));
  std::snprintf(estado->mensaje, sizeof estado->mensaje, "%s", mensaje);
  std::longjmp(estado->salto, 1);
}

// A damaged ancillary chunk (dropped) and the like: the pixels are whole,
// and there is no log to write to.
extern "C" void aviso_png(png_structp, png_const_charp) {}

extern "C" void leer_png(png_structp png, png_bytep destino, png_size_t n) {
  auto* estado = static_cast<EstadoPng*>(png_get_io_ptr(png));
  if (n > estado->largo - estado->leido) {
    estado->cortado = true;
    png_error(png, "fin del archivo");
  }
  std::memcpy(destino, estado->datos + estado->leido, n);
  estado->leido += n;
}

// The read and info structs, destroyed together.
class LecturaPng {
 public:
  explicit LecturaPng(EstadoPng& estado) {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &estado, error_png, aviso_png);
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
    if (png_ == nullptr || info_ == nullptr) {
      png_destroy_read_struct(&png_, &info_, nullptr);
      throw std::bad_alloc();
    }
  }
  ~LecturaPng() { png_destroy_read_struct(&png_, &info_, nullptr); }
  LecturaPng(const LecturaPng&) = delete;
  LecturaPng& operator=(const LecturaPng&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The only places that call setjmp for libpng: `accion` runs libpng calls
// and holds nothing that needs a destructor; a longjmp lands here and we
// report false.
template <typename F>
bool protegido(EstadoPng& estado, F&& accion) {
  if (setjmp(estado.salto)) return false;
  accion();
  return true;
}

// The sides the header states, which the format puts first, right after
// the signature: read here, before libpng reads on to the pixels (a file
// may hold megabytes of other chunks before them, or end there). A file
// whose first chunk is not a header is left for libpng to refuse.
void comprobar_lados_png(std::string_view bytes) {
  constexpr std::size_t kCabecera = sizeof kFirmaPng + 8;  // length and "IHDR"
  if (bytes.size() < kCabecera + 8 || bytes.substr(kCabecera - 4, 4) != "IHDR") return;
  auto be32 = [&](std::size_t i) {
    return uint64_t{static_cast<uint8_t>(bytes[i])} << 24 |
           uint64_t{static_cast<uint8_t>(bytes[i + 1])} << 16 |
           uint64_t{static_cast<uint8_t>(bytes[i + 2])} << 8 | static_cast<uint8_t>(bytes[i + 3]);
  };
  comprobar_lados(be32(kCabecera), be32(kCabecera + 4));
}

// Reads up to the first image data: the header, and every chunk before
// the pixels. libpng is held to our limit on the sides too.
void leer_cabecera_png(const LecturaPng& lectura, uint32_t& ancho, uint32_t& alto) {
  png_structp png = lectura.png();
  png_infop info = lectura.info();
  png_set_read_fn(png, png_get_error_ptr(png), leer_png);
  png_set_user_limits(png, kMaxLadoLogotipo, kMaxLadoLogotipo);
  png_read_info(png, info);
  ancho = png_get_image_width(png, info);
  alto = png_get_image_height(png, info);
}

// Whatever the colour type and depth: palette and grey expanded to RGB,
// tRNS made alpha, an opaque alpha added where there is none, 16 bits
// scaled to 8 with rounding; interlaced passes put together by libpng.
// `bytes_fila` is what a row then takes.
void preparar_transformaciones_png(const LecturaPng& lectura, std::size_t& bytes_fila) {
  png_structp png = lectura.png();
  png_infop info = lectura.info();
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  bytes_fila = png_get_rowbytes(png, info);
}

// Every row into `filas`, and the file read to its end, so that a file
// cut after its pixels still fails.
void leer_filas_png(const LecturaPng& lectura, png_bytep* filas) {
  png_read_image(lectura.png(), filas);
  png_read_end(lectura.png(), nullptr);
}

[[noreturn]] void rechazar_png(const EstadoPng& estado) {
  if (estado.cortado) rechazar(kCortado);
  rechazar(std::string("PNG dañado (") + estado.mensaje + ")");
}

ImagenRgba decodificar_png(std::string_view bytes) {
  comprobar_lados_png(bytes);
  EstadoPng estado{};
  estado.datos = reinterpret_cast<const unsigned char*>(bytes.data());
  estado.largo = bytes.size();
  LecturaPng lectura(estado);
  uint32_t ancho = 0, alto = 0;
  if (!protegido(estado, [&] { leer_cabecera_png(lectura, ancho, alto); })) rechazar_png(estado);
  std::size_t bytes_fila = 0;
  if (!protegido(estado, [&] { preparar_transformaciones_png(lectura, bytes_fila); })) {
    rechazar_png(estado);
  }
  ImagenRgba imagen;
  imagen.ancho = static_cast<int>(ancho);
  imagen.alto = static_cast<int>(alto);
  if (bytes_fila != static_cast<std::size_t>(ancho) * 4) {
    rechazar("PNG no admitido (formato de píxel inesperado)");
  }
  imagen.pixeles.resize(bytes_fila * alto);
  std::vector<png_bytep> filas(alto);
  for (uint32_t y = 0; y < alto; ++y) filas[y] = imagen.pixeles.data() + y * bytes_fila;
  if (!protegido(estado, [&] { leer_filas_png(lectura, filas.data()); })) rechazar_png(estado);
  return imagen;
}

// ------------------------------------------------------------------ JPEG

ImagenRgba decodificar_jpeg(std::string_view bytes) {
  try {
    DecodificadorJpeg decodificador(bytes);
    comprobar_lados(static_cast<uint64_t>(decodificador.ancho()),
                    static_cast<uint64_t>(decodificador.alto()));
    decodificador.empezar();
    ImagenRgba imagen;
    imagen.ancho = decodificador.ancho();
    imagen.alto = decodificador.alto();
    const std::size_t ancho = static_cast<std::size_t>(imagen.ancho);
    imagen.pixeles.resize(ancho * 4 * imagen.alto);
    std::vector<uint8_t> rgb(ancho * 3);
    uint8_t* fila = rgb.data();
    for (int y = 0; y < imagen.alto; ++y) {
      decodificador.leer(&fila, 1);
      uint8_t* destino = imagen.pixeles.data() + y * ancho * 4;
      for (std::size_t x = 0; x < ancho; ++x) {
        std::memcpy(destino + x * 4, fila + x * 3, 3);
        destino[x * 4 + 3] = 0xFF;
      }
    }
    decodificador.terminar();
    return imagen;
  } catch (const ErrorJpeg& e) {
    if (e.causa() == Causa::kSinMemoria) throw std::bad_alloc();
    if (e.causa() == Causa::kCortada) rechazar(kCortado);
    rechazar(std::string(e.causa() == Causa::kNoSoportada ? "JPEG no admitido (" : "JPEG dañado (") +
             e.what() + ")");
  }
}

// ------------------------------------------------------------------ scaling

// How the samples of one axis of `origen` pixels make those of `destino`:
// for each new pixel (the first `n` only), the old pixels it takes and
// their weights, which add up to 1.
struct Filtro {
  struct Peso {
    int fuente;
    float peso;
  };
  std::vector<std::size_t> inicio;  // n + 1 offsets into `pesos`
  std::vector<Peso> pesos;
};

Filtro filtro(int origen, int destino, int n) {
  Filtro f;
  f.inicio.reserve(static_cast<std::size_t>(n) + 1);
  const double escala = static_cast<double>(origen) / destino;
  for (int j = 0; j < n; ++j) {
    f.inicio.push_back(f.pesos.size());
    if (destino <= origen) {
      // Area averaging: the new pixel covers [a, b) of the old ones.
      const double a = j * escala, b = (j + 1) * escala;
      const int primero = static_cast<int>(std::floor(a));
      const int ultimo = std::min(origen - 1, static_cast<int>(std::ceil(b)) - 1);
      double suma = 0;
      const std::size_t desde = f.pesos.size();
      for (int i = primero; i <= ultimo; ++i) {
        const double cubierto = std::min(b, i + 1.0) - std::max(a, static_cast<double>(i));
        if (cubierto <= 0) continue;
        f.pesos.push_back({i, static_cast<float>(cubierto)});
        suma += cubierto;
      }
      for (std::size_t k = desde; k < f.pesos.size(); ++k) {
        f.pesos[k].peso = static_cast<float>(f.pesos[k].peso / suma);
      }
    } else {
      // Bilinear: pixel centres aligned, the edges held.
      const double x = std::clamp((j + 0.5) * escala - 0.5, 0.0, origen - 1.0);
      const int i0 = static_cast<int>(std::floor(x));
      const int i1 = std::min(i0 + 1, origen - 1);
      const float t = static_cast<float>(x - i0);
      f.pesos.push_back({i0, 1.0f - t});
      if (i1 != i0 && t > 0) f.pesos.push_back({i1, t});
    }
  }
  f.inicio.push_back(f.pesos.size());
  return f;
}

// One pass over rows: `alto` rows of `ancho_in` RGBA pixels (of type T)
// into rows of f.inicio.size() - 1 pixels.
template <typename T>
void pasada_horizontal(const T* entrada, int ancho_in, int alto, const Filtro& f, float* salida) {
  const int n = static_cast<int>(f.inicio.size()) - 1;
  for (int y = 0; y < alto; ++y) {
    const T* fila = entrada + static_cast<std::size_t>(y) * ancho_in * 4;
    float* destino = salida + static_cast<std::size_t>(y) * n * 4;
    for (int j = 0; j < n; ++j) {
      float s[4] = {0, 0, 0, 0};
      for (std::size_t k = f.inicio[j]; k < f.inicio[j + 1]; ++k) {
        const T* p = fila + static_cast<std::size_t>(f.pesos[k].fuente) * 4;
        const float w = f.pesos[k].peso;
        for (int c = 0; c < 4; ++c) s[c] += w * static_cast<float>(p[c]);
      }
      std::copy(s, s + 4, destino + static_cast<std::size_t>(j) * 4);
    }
  }
}

// One pass over columns: rows of `ancho` RGBA pixels (of type T) into
// f.inicio.size() - 1 rows.
template <typename T>
void pasada_vertical(const T* entrada, int ancho, const Filtro& f, float* salida) {
  const int n = static_cast<int>(f.inicio.size()) - 1;
  const std::size_t muestras = static_cast<std::size_t>(ancho) * 4;
  for (int j = 0; j < n; ++j) {
    float* destino = salida + static_cast<std::size_t>(j) * muestras;
    std::fill(destino, destino + muestras, 0.0f);
    for (std::size_t k = f.inicio[j]; k < f.inicio[j + 1]; ++k) {
      const T* fila = entrada + static_cast<std::size_t>(f.pesos[k].fuente) * muestras;
      const float w = f.pesos[k].peso;
      for (std::size_t i = 0; i < muestras; ++i) destino[i] += w * static_cast<float>(fila[i]);
    }
  }
}

ImagenRgba escalar(const ImagenRgba& original, int alto, int ancho_final, int ancho) {
  const Filtro horizontal = filtro(original.ancho, ancho_final, ancho);
  const Filtro vertical = filtro(original.alto, alto, alto);
  std::vector<float> intermedia, final(static_cast<std::size_t>(ancho) * alto * 4);
  // Whichever order keeps the picture in between the smaller.
  if (static_cast<uint64_t>(original.alto) * ancho <=
      static_cast<uint64_t>(alto) * original.ancho) {
    intermedia.resize(static_cast<std::size_t>(ancho) * original.alto * 4);
    pasada_horizontal(original.pixeles.data(), original.ancho, original.alto, horizontal,
                      intermedia.data());
    pasada_vertical(intermedia.data(), ancho, vertical, final.data());
  } else {
    intermedia.resize(static_cast<std::size_t>(original.ancho) * alto * 4);
    pasada_vertical(original.pixeles.data(), original.ancho, vertical, intermedia.data());
    pasada_horizontal(intermedia.data(), original.ancho, alto, horizontal, final.data());
  }
  ImagenRgba escalada;
  escalada.ancho = ancho;
  escalada.alto = alto;
  escalada.pixeles.resize(final.size());
  auto a_byte = [](float v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  };
  for (std::size_t i = 0; i < final.size(); i += 4) {
    // Weights that add up to 1 keep each colour sample at most its alpha;
    // the min only guards against float rounding.
    const uint8_t a = a_byte(final[i + 3]);
    for (int c = 0; c < 3; ++c) escalada.pixeles[i + c] = std::min(a_byte(final[i + c]), a);
    escalada.pixeles[i + 3] = a;
  }
  return escalada;
}

std::string en_hex(uint64_t valor) {
  char texto[17];
  std::snprintf(texto, sizeof texto, "%016llx", static_cast<unsigned long long>(valor));
  return texto;
}

// The most of a logo file read: a 4096 x 4096 RGBA PNG stored without
// compression is 64 MiB and some.
constexpr std::size_t kMaxBytesLogotipo = std::size_t{80} << 20;

}  // namespace

std::shared_ptr<const Logotipo> Logotipo::de_bytes(std::string_view bytes, std::string ruta) {
  if (bytes.empty()) rechazar("el archivo está vacío");
  const bool png = empieza_por(bytes, kFirmaPng, sizeof kFirmaPng);
  if (!png && !empieza_por(bytes, kFirmaJpeg, sizeof kFirmaJpeg)) {
    rechazar("no es una imagen PNG ni JPEG");
  }
  ImagenRgba imagen;
  try {
    imagen = png ? decodificar_png(bytes) : decodificar_jpeg(bytes);
    premultiplicar(imagen);
  } catch (const std::bad_alloc&) {
    rechazar("no hay memoria suficiente");
  }
  return std::shared_ptr<const Logotipo>(
      new Logotipo(std::move(imagen), en_hex(fnv1a_64(bytes)), std::move(ruta)));
}

std::shared_ptr<const Logotipo> Logotipo::leer(const ArchivoOrigen& archivo) {
  std::string bytes;
  try {
    const ArchivoLeido f(abrir_para_leer(archivo));
    constexpr std::size_t kBloque = 64 * 1024;
    for (;;) {
      // No logo of at most 4096 px a side comes near this; a file that
      // does is not read whole into memory.
      if (bytes.size() >= kMaxBytesLogotipo) rechazar("el archivo es demasiado grande para un logotipo");
      const std::size_t antes = bytes.size();
      bytes.resize(antes + kBloque);
      const std::size_t leidos = leer_hasta(f.get(), bytes.data() + antes, kBloque);
      bytes.resize(antes + leidos);
      if (leidos < kBloque) break;
    }
  } catch (const ErrorFoto& e) {
    rechazar(e.what());
  } catch (const std::bad_alloc&) {
    rechazar("no hay memoria suficiente");
  }
  return de_bytes(bytes, archivo.ruta());
}

int Logotipo::ancho_a_altura(int alto) const {
  const int64_t w = original_.ancho, h = original_.alto;
  return static_cast<int>(std::max<int64_t>(1, (2 * int64_t{alto} * w + h) / (2 * h)));
}

std::shared_ptr<const ImagenRgba> Logotipo::a_altura(int alto, int ancho_maximo) const {
  if (alto < 1 || ancho_maximo < 1) throw std::invalid_argument("altura o anchura del logotipo < 1");
  const int ancho_final = ancho_a_altura(alto);
  const int ancho = std::min(ancho_final, ancho_maximo);
  // Made under the lock: threads asking the same height wait for the one
  // picture rather than each making its own, and a height is made once.
  const std::lock_guard<std::mutex> bloqueo(mutex_);
  std::shared_ptr<const ImagenRgba>& escalada = escalados_[{alto, ancho}];
  if (escalada == nullptr) {
    escalada = std::make_shared<const ImagenRgba>(escalar(original_, alto, ancho_final, ancho));
  }
  return escalada;
}

void mezclar_fila(const uint8_t* logo, int ancho, uint8_t* fila, int ancho_fila, int x0) noexcept {
  int desde = 0, hasta = ancho;
  if (x0 < 0) desde = std::min(ancho, -x0);
  if (static_cast<int64_t>(x0) + hasta > ancho_fila) {
    hasta = static_cast<int>(std::max<int64_t>(desde, static_cast<int64_t>(ancho_fila) - x0));
  }
  if (desde >= hasta) return;
  const uint8_t* s = logo + static_cast<std::size_t>(desde) * 4;
  uint8_t* d = fila + (static_cast<int64_t>(x0) + desde) * 3;
  for (int i = desde; i < hasta; ++i, s += 4, d += 3) {
    // A logo's background is mostly wholly clear and its drawing mostly
    // wholly opaque: both come out of the formula unchanged (a clear
    // premultiplied pixel is all zeros), at the cost of a test.
    if (s[3] == 0) continue;
    if (s[3] == 255) {
      std::memcpy(d, s, 3);
      continue;
    }
    const unsigned resto = 255u - s[3];
    for (int c = 0; c < 3; ++c) {
      // (x + 127) / 255 for x up to 255 * 255, without a division.
      const unsigned x = d[c] * resto + 128u;
      d[c] = static_cast<uint8_t>(s[c] + ((x + (x >> 8)) >> 8));
    }
  }
}

std::string no_se_puede_leer_logotipo(const std::string& ruta, const ErrorLogotipo& e) {
  return "No se puede leer el logotipo: " + ruta + ": " + e.what();
}

}  // namespace stamping
