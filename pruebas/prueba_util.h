// Test helpers: JPEG fixtures made on the fly, decoding of outputs, and a
// scratch folder that removes itself.
#ifndef PRUEBAS_PRUEBA_UTIL_H_
#define PRUEBAS_PRUEBA_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace stamping {
class CatalogoFuentes;
}

namespace stamping::prueba {

// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose
// allocators stand in for the system's (ASan keeps freed blocks in
// quarantine; both map their own) and which reserve terabytes of address
// space: tests of what the process holds or may map don't hold under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kConSanitizador = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kConSanitizador = true;
#else
inline constexpr bool kConSanitizador = false;
#endif
#else
inline constexpr bool kConSanitizador = false;
#endif

struct Imagen {
  int ancho = 0, alto = 0, canales = 3;
  std::vector<uint8_t> pixeles;  // row-major, `canales` bytes a pixel

  uint8_t en(int x, int y, int c = 0) const {
    return pixeles[(static_cast<size_t>(y) * ancho + x) * canales + c];
  }
};

// A photo-like picture: smooth gradients, hard edges and fine texture, so
// JPEG behaves as it does on real photos.
Imagen imagen_de_prueba(int ancho, int alto, int canales = 3);

struct OpcionesJpeg {
  int calidad = 92;
  bool progresivo = false;
  bool submuestreo_420 = true;  // else 4:4:4
  J_COLOR_SPACE espacio = JCS_UNKNOWN;  // default from the channel count
  std::string app1;  // APP1 payload written after the header, if not empty
  std::vector<std::string> app2;  // APP2 payloads written after it, in order
  std::vector<jpeg_scan_info> guion;  // a progressive scan script of our own
  int reinicio_filas = 0;  // a restart marker every this many MCU rows (0: none)
  // The first component's sampling factors (2 x 1 is 4:2:2); 0 leaves
  // them as submuestreo_420 says.
  int luma_h = 0, luma_v = 0;
  bool aritmetico = false;  // arithmetic coding in place of Huffman
  J_COLOR_SPACE guardado = JCS_UNKNOWN;  // the colour space coded; libjpeg's choice if unknown
  // Every component quantized with slot 0, holding the table libjpeg puts
  // in this slot (0 luminance, 1 chrominance) at `calidad`; -1 leaves each
  // component on its own slot.
  int tabla_en_ranura_0 = -1;
};

// A JPEG's coded data as libjpeg's coefficient API reads it: per
// component, its sampling, its quantization table and its blocks, padded
// to whole MCUs as libjpeg keeps them, block rows top to bottom.
struct ComponenteJpeg {
  int h = 0, v = 0;
  int ancho_bloques = 0, alto_bloques = 0;  // as padded
  std::vector<uint16_t> cuantizacion;       // 64 values, natural order
  std::vector<JCOEF> bloques;               // ancho_bloques * alto_bloques * 64
  const JCOEF* bloque(int fila, int columna) const {
    return bloques.data() + (static_cast<size_t>(fila) * ancho_bloques + columna) * DCTSIZE2;
  }
};
struct CoeficientesJpeg {
  int max_v = 1;
  bool progresivo = false;
  std::vector<ComponenteJpeg> componentes;
};
CoeficientesJpeg leer_coeficientes(const std::string& jpeg);

std::string codificar_jpeg(const Imagen& imagen, const OpcionesJpeg& opciones = {});

// Position of the `n`-th (from 0) marker 0xFF `codigo` in `jpeg`, or npos.
// Inside entropy-coded data only restart markers can match.
size_t posicion_marcador(const std::string& jpeg, int codigo, int n = 0);

// Position of the frame header (SOF0 or SOF2); throws without one.
size_t posicion_sof(const std::string& jpeg);

// `jpeg` with the frame header claiming `ancho` x `alto`.
std::string con_dimensiones(std::string jpeg, uint16_t ancho, uint16_t alto);

// A valid greyscale progressive JPEG of 1 + 63 * 11 scans: every AC
// coefficient sent on its own, then refined one bit at a time.
std::string con_muchos_escaneos();

// Decodes to RGB (greyscale spread over three channels).
Imagen decodificar_jpeg(const std::string& bytes);

// A small well-formed ICC profile (display class, of the colour space
// `espacio` as its header names it, a 'desc' tag reading `descripcion`)
// padded with zeros to `largo` bytes, its size field saying so (at least the
// header, tag table and tag).
std::string perfil_icc_de_prueba(const std::string& descripcion, size_t largo,
                                 const char (&espacio)[5] = "RGB ");

// `perfil` cut into `partes` APP2 "ICC_PROFILE" payloads of about equal
// size, numbered 1..partes of `partes` as an encoder writes them.
std::vector<std::string> partes_icc(const std::string& perfil, int partes);

// The ICC profile of `jpeg` as libjpeg's own reader puts it together
// (jpeg_read_icc_profile); empty when it finds none or a damaged one.
std::string perfil_icc(const std::string& jpeg);

// The JPEG marker codes (0xE1 for APP1...) found before the first scan.
std::vector<int> marcadores(const std::string& bytes);

// A font catalogue of the system's faces for the tests, which stamp from
// one thread: made on first use and kept.
CatalogoFuentes& fuentes_de_prueba();

// Paths in tests are the program's own: raw bytes on Linux, UTF-8 on
// Windows. These cross to and from std::filesystem without the ANSI code
// page that std::filesystem::path(std::string) means on Windows.
std::filesystem::path ruta_fs(const std::string& ruta);
std::string texto_de(const std::filesystem::path& ruta);

// `ruta` with every '/' made the platform's separator: a relative path as the
// batch joins its parts (kSeparadorRuta), written once for both systems.
std::string con_separador(std::string ruta);

std::string leer(const std::string& ruta);
void escribir(const std::string& ruta, const std::string& bytes);

// The names of the entries of `carpeta`, sorted; empty if it can't be listed.
std::vector<std::string> nombres_en(const std::string& carpeta);

// The technical reason (what()) generar_overlay() gives for the photo at
// `ruta` (caption "x") into `carpeta_salida`, and in `para_el_usuario` the
// sentence the user reads; empty when it is stamped.
std::string motivo_de_fallo(const std::string& ruta, const std::string& carpeta_salida,
                            std::string* para_el_usuario = nullptr);

// How many descriptors the process holds open now. Linux only
// (prueba_posix.cc).
std::size_t descriptores_abiertos();

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class CarpetaTemporal {
 public:
  CarpetaTemporal();
  ~CarpetaTemporal();
  CarpetaTemporal(const CarpetaTemporal&) = delete;
  CarpetaTemporal& operator=(const CarpetaTemporal&) = delete;
  const std::string& ruta() const { return ruta_; }
  // Joined with the platform's separator.
  std::string operator/(const std::string& nombre) const;

 private:
  std::string ruta_;
};

}  // namespace stamping::prueba

#endif  // PRUEBAS_PRUEBA_UTIL_H_
