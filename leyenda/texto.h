// Caption layout and rasterisation: one line of UTF-8 text shaped with
// HarfBuzz (kerning on, left to right) and rendered anti-aliased by FreeType.
//
// Faces. A catalogue tries, in order:
//   1. the fixed font file it was built with, at the asked pixel size;
//   2. if allowed, the system's bold face for "Arial" (fuente_sistema.h:
//      fontconfig's pick on Linux, none on Windows), at the asked size;
//   3. the bold sans face compiled into the program, at its own default size
//      of kTamanoIntegrado pixels, whatever size was asked.
// A size below 1 counts as a failed load of 1 and 2. Each face file is looked
// up and opened once per catalogue, not once per caption. FreeType opens
// font files by name through the C runtime, which on Windows reads the name
// in the process code page: UTF-8 in our programs (their manifest asks for
// it), and the fixed path is plain ASCII anyway.
//
// Reuse. A catalogue keeps the ink box of each glyph it measured, by face,
// size and glyph, so that a caption laid out again at a size used before
// (each photo of a batch tries the same few sizes) loads no glyph to
// measure it; the line is the same as a fresh catalogue's. It keeps them
// for the kMaxTamanosMedidos sizes of each face asked for last, at most
// kMaxGlifosPorTamano glyphs each; a glyph beyond that is measured every
// time.
//
// Coordinates. The drawing point of a line is the left end of its ascender
// line: the baseline lies one ascender (of the face at that size) below it.
// `caja()` is the ink box of the shaped text relative to that point; a text
// with no ink has the box (0, 0, 0, 0). Boxes and positions are 64-bit so
// that an absurdly long caption can't overflow them.
//
// Hostile text (megabytes, long runs of combining marks, control and
// bidi-override characters, characters missing from the face) is laid out in
// time linear in its length; missing characters draw as the face's .notdef
// glyph. Rasterising touches only the glyphs that fall inside the clip.
//
// Thread safety: a catalogue and the lines it made are used from one thread
// at a time, and a line must not outlive its catalogue. Distinct catalogues
// share nothing that is not thread-safe (each has its own FreeType library;
// fontconfig is asked once per process), so each thread stamping in parallel
// keeps a catalogue of its own, best built before that thread starts.
#ifndef LEYENDA_TEXTO_H_
#define LEYENDA_TEXTO_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FT_FaceRec_;  // FreeType's face, for a document renderer (cairo) to draw it

namespace stamping {

inline constexpr int kTamanoIntegrado = 11;

inline constexpr size_t kMaxTamanosMedidos = 8;
inline constexpr size_t kMaxGlifosPorTamano = 512;

// Arial Bold where Windows keeps it; on Linux usually absent, and fontconfig
// finds the bold Arial-metric face instead.
inline constexpr const char* kRutaFuente = "C:\\Windows\\Fonts\\arialbd.ttf";

struct Caja {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const Caja&) const = default;
};

enum class OrigenFuente { kRutaFija, kFontconfig, kIntegrada };

// Coverage (0 = none, 255 = full) of a rectangle of the image, row-major.
struct Mascara {
  int x0 = 0, y0 = 0;  // image coordinates of cobertura[0]
  int ancho = 0, alto = 0;
  std::vector<uint8_t> cobertura;  // ancho * alto bytes
};

class CatalogoFuentes;

// A line shaped for a vector document (a PDF) rather than for pixels: the
// glyphs of the face with their unhinted positions in ems of that face (x
// to the right, y up, from the pen's start on the baseline), and the text
// they draw, so that a reader can give it back. The text is the one asked
// for with every byte that is not valid UTF-8 and every control character
// replaced by U+FFFD: valid UTF-8 whatever the input. A character the face
// lacks is its .notdef glyph, still mapped to that character.
struct GlifoDocumento {
  uint32_t glifo = 0;
  double x = 0, y = 0;
};
// So many bytes of the text drawn by so many glyphs, in order: every byte
// and every glyph belongs to exactly one group.
struct GrupoDocumento {
  int bytes = 0, glifos = 0;
};
struct LineaDocumento {
  FT_FaceRec_* cara = nullptr;  // the catalogue's: valid as long as it lives
  std::string texto;
  std::vector<GlifoDocumento> glifos;
  std::vector<GrupoDocumento> grupos;
  double avance = 0;  // the pen's advance over the whole line, in ems
};

// A shaped line, ready to measure and draw. Movable, not copyable.
class LineaTexto {
 public:
  LineaTexto(LineaTexto&&) noexcept;
  LineaTexto& operator=(LineaTexto&&) noexcept;
  LineaTexto(const LineaTexto&) = delete;
  LineaTexto& operator=(const LineaTexto&) = delete;
  ~LineaTexto();

  Caja caja() const;
  OrigenFuente origen() const;
  int tamano_px() const;  // the size actually used

  // Coverage of the line drawn with its drawing point at (x, y), clipped to
  // the image [0, ancho) x [0, alto). The mask covers the clipped ink box
  // (empty when nothing is visible).
  Mascara rasterizar(int64_t x, int64_t y, int ancho, int alto) const;

 private:
  friend class CatalogoFuentes;
  struct Impl;
  explicit LineaTexto(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

class CatalogoFuentes {
 public:
  CatalogoFuentes(std::string ruta_fija, bool usar_fontconfig);
  ~CatalogoFuentes();
  CatalogoFuentes(const CatalogoFuentes&) = delete;
  CatalogoFuentes& operator=(const CatalogoFuentes&) = delete;

  // The system's catalogue: the Windows path of Arial Bold, then
  // fontconfig, then the built-in face. There is no shared one: each thread
  // that stamps makes its own and keeps it for the photos it does.
  static std::unique_ptr<CatalogoFuentes> nuevo_del_sistema();

  // Shapes `texto` (UTF-8; invalid bytes become U+FFFD) at `tamano_px`.
  // Throws std::runtime_error only if even the built-in face fails.
  LineaTexto componer(std::string_view texto, int tamano_px);

  // How many glyph ink boxes the catalogue keeps for reuse, over all its
  // faces and sizes: at most 3 * kMaxTamanosMedidos * kMaxGlifosPorTamano.
  size_t glifos_medidos() const;

  // The first character of `texto` (UTF-8, as above) that the face the
  // caption is drawn with at any size from 1 up has no glyph for, so that
  // a text the user typed can be refused rather than drawn as empty boxes;
  // nullopt when it has them all. With no face at all, the first character.
  std::optional<uint32_t> primer_caracter_sin_glifo(std::string_view texto);

  // `texto` shaped left to right for a document with the face
  // primer_caracter_sin_glifo() judges by (the first that opens, at no
  // particular size). At most 64 KiB of the text are kept. Throws
  // std::runtime_error only if no face opens at all.
  LineaDocumento componer_documento(std::string_view texto);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stamping

#endif  // LEYENDA_TEXTO_H_
