#include "leyenda/texto.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "archivos/utf8.h"
#include "leyenda/fuente_integrada.h"
#include "leyenda/fuente_sistema.h"

namespace stamping {
namespace {

// Owning handles for the C libraries' objects.
struct BorrarBiblioteca {
  void operator()(FT_Library b) const { FT_Done_FreeType(b); }
};
struct BorrarCara {
  void operator()(FT_Face c) const { FT_Done_Face(c); }
};
struct BorrarFuenteHb {
  void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct BorrarBufferHb {
  void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
using Biblioteca = std::unique_ptr<FT_LibraryRec_, BorrarBiblioteca>;
using Cara = std::unique_ptr<FT_FaceRec_, BorrarCara>;
using FuenteHb = std::unique_ptr<hb_font_t, BorrarFuenteHb>;
using BufferHb = std::unique_ptr<hb_buffer_t, BorrarBufferHb>;

// Hinted outlines only: embedded bitmaps would not scale to every size and
// would not match the box measured from the outline.
constexpr FT_Int32 kCarga = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

// Glyphs up to this many pixels are rendered whole once per rasterisation
// and reused; larger ones (absurd sizes) are rendered only where visible, so
// no bitmap is ever much larger than the image.
constexpr int64_t kAreaGlifoEntero = int64_t{1} << 22;

// Drawing points beyond this are clamped: a line is at most about 2^57 px
// long, so a clamped point still puts every glyph outside any image, and
// the sums below cannot overflow.
constexpr int64_t kLimiteCoordenada = int64_t{1} << 60;

// HarfBuzz takes at most INT_MAX / 8 bytes of text at a time and silently
// drops anything longer, so a longer caption is cut to this instead.
constexpr size_t kMaxBytesTexto = INT_MAX / 8;

constexpr uint32_t kSinTinta = UINT32_MAX;
constexpr uint32_t kSinMedir = kSinTinta - 1;

// 26.6 fixed point to whole pixels; halves round up.
int64_t redondear_26_6(int64_t v) { return (v + 32) >> 6; }
int64_t suelo_26_6(int64_t v) { return v >> 6; }
int64_t techo_26_6(int64_t v) { return (v + 63) >> 6; }

bool vacia(const Caja& c) { return c.left >= c.right || c.top >= c.bottom; }

Caja desplazada(const Caja& c, int64_t x, int64_t y) {
  return {c.left + x, c.top + y, c.right + x, c.bottom + y};
}

Caja interseccion(const Caja& a, const Caja& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top),
          std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

Caja union_de(const Caja& a, const Caja& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top),
          std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The ink of the glyph in the face's current size, relative to its origin
// with y growing downwards; the same pixel box FreeType's smooth renderer
// gives the hinted outline. Empty when the glyph has no outline to draw.
Caja medir_glifo(FT_Face cara, uint32_t glifo) {
  if (FT_Load_Glyph(cara, glifo, kCarga) != 0) return {};
  FT_GlyphSlot ranura = cara->glyph;
  if (ranura->format != FT_GLYPH_FORMAT_OUTLINE || ranura->outline.n_points <= 0)
    return {};
  FT_BBox cb;
  FT_Outline_Get_CBox(&ranura->outline, &cb);
  Caja c{suelo_26_6(cb.xMin), -techo_26_6(cb.yMax), techo_26_6(cb.xMax),
         -suelo_26_6(cb.yMin)};
  return vacia(c) ? Caja{} : c;
}

// Coverage of some of a glyph's pixels, placed relative to its origin.
struct Bitmap {
  Caja rect;
  std::vector<uint8_t> px;  // rows of rect width, top row first
};

// Renders the whole glyph the way FreeType draws it on its own.
Bitmap renderizar_entero(FT_Face cara, uint32_t glifo) {
  Bitmap b;
  if (FT_Load_Glyph(cara, glifo, kCarga) != 0 ||
      FT_Render_Glyph(cara->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return b;
  const FT_GlyphSlot ranura = cara->glyph;
  const FT_Bitmap& bm = ranura->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
    return b;
  const int64_t ancho = bm.width, alto = bm.rows;
  b.rect = {ranura->bitmap_left, -int64_t{ranura->bitmap_top},
            ranura->bitmap_left + ancho, alto - ranura->bitmap_top};
  b.px.resize(static_cast<size_t>(ancho * alto));
  // A negative pitch means the rows are stored bottom first.
  const unsigned char* fila_superior =
      bm.pitch >= 0 ? bm.buffer : bm.buffer - int64_t{bm.pitch} * (alto - 1);
  for (int64_t f = 0; f < alto; ++f) {
    const unsigned char* origen = fila_superior + f * bm.pitch;
    std::copy(origen, origen + ancho, b.px.begin() + f * ancho);
  }
  return b;
}

// Renders only `region` of the glyph (origin-relative, within its ink), by
// shifting the outline so that the region's corner lands on the bitmap's.
Bitmap renderizar_region(FT_Library biblioteca, FT_Face cara, uint32_t glifo,
                         const Caja& region) {
  Bitmap b;
  if (FT_Load_Glyph(cara, glifo, kCarga) != 0 ||
      cara->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return b;
  b.rect = region;
  const int64_t ancho = region.right - region.left;
  const int64_t alto = region.bottom - region.top;
  b.px.assign(static_cast<size_t>(ancho * alto), 0);
  FT_Bitmap bm{};
  bm.rows = static_cast<unsigned>(alto);
  bm.width = static_cast<unsigned>(ancho);
  bm.pitch = static_cast<int>(ancho);
  bm.buffer = b.px.data();
  bm.num_grays = 256;
  bm.pixel_mode = FT_PIXEL_MODE_GRAY;
  FT_Outline_Translate(&cara->glyph->outline, -region.left * 64, region.bottom * 64);
  if (FT_Outline_Get_Bitmap(biblioteca, &cara->glyph->outline, &bm) != 0) return {};
  return b;
}

// Merges the bitmap of a glyph with origin (x, y) into the mask, keeping the
// stronger coverage where glyphs overlap.
void fundir(const Bitmap& b, int64_t x, int64_t y, Mascara& m) {
  const Caja lienzo{m.x0, m.y0, int64_t{m.x0} + m.ancho, int64_t{m.y0} + m.alto};
  const Caja colocado = desplazada(b.rect, x, y);
  const Caja v = interseccion(colocado, lienzo);
  if (vacia(v)) return;
  const int64_t ancho_b = b.rect.right - b.rect.left;
  const int64_t ancho_v = v.right - v.left;
  for (int64_t fy = v.top; fy < v.bottom; ++fy) {
    const uint8_t* src =
        b.px.data() + (fy - colocado.top) * ancho_b + (v.left - colocado.left);
    uint8_t* dst = m.cobertura.data() + (fy - m.y0) * m.ancho + (v.left - m.x0);
    for (int64_t i = 0; i < ancho_v; ++i) dst[i] = std::max(dst[i], src[i]);
  }
}

// The system face's lookup, made once per process however many catalogues
// (one per stamping thread) want it: the lookup costs tens of milliseconds,
// and the static's initialisation serialises the one call, so fontconfig is
// never entered from two threads at once.
const std::optional<FuenteSistema>& arial_negrita_del_proceso() {
  static const std::optional<FuenteSistema> hallada = buscar_arial_negrita();
  return hallada;
}

// Longest run of combining marks and format characters shaped in one go.
// Far above any real text (Unicode's stream-safe limit is 30); beyond it
// HarfBuzz's mark attachment, which walks back over the whole run for each
// mark, would make a hostile run quadratic.
constexpr size_t kMaxMarcasSeguidas = 64;

// Where to cut the text for shaping (the end offset of each piece): inside
// runs of more than kMaxMarcasSeguidas marks or format characters, and at
// its end. Cuts fall before a valid sequence, so they are code point
// boundaries for HarfBuzz too.
std::vector<size_t> tramos(std::string_view texto) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<size_t> fines;
  size_t seguidas = 0;
  for (size_t i = 0; i < texto.size();) {
    const PuntoCodigo punto = decodificar_utf8(texto.substr(i));
    switch (hb_unicode_general_category(unicode, punto.cp)) {
      case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        if (++seguidas > kMaxMarcasSeguidas) {
          fines.push_back(i);
          seguidas = 1;
        }
        break;
      default:
        seguidas = 0;
    }
    i += punto.largo;
  }
  if (!texto.empty()) fines.push_back(texto.size());
  return fines;
}

struct Tinta {
  uint32_t glifo;
  Caja rect;  // relative to the glyph's origin
};

struct GlifoColocado {
  int64_t x, y;    // origin, relative to the drawing point
  uint32_t tinta;  // index into the line's distinct inked glyphs
  bool operator==(const GlifoColocado&) const = default;
};

struct HashGlifo {
  size_t operator()(const GlifoColocado& g) const {
    const auto mezcla = static_cast<uint64_t>(g.x) * 0x9E3779B97F4A7C15u ^
                        static_cast<uint64_t>(g.y) * 0xC2B2AE3D27D4EB4Fu ^ g.tinta;
    return static_cast<size_t>(mezcla ^ (mezcla >> 29));
  }
};

// The ink boxes of the glyphs a catalogue measured at one size of one face,
// kept so that laying out again at that size (every photo of a batch, at
// the same few sizes) loads no glyph. A glyph's hinted box depends only on
// the face, the size and the glyph, so a kept box is the one a fresh load
// would give.
struct MedidasTamano {
  int tamano = 0;
  uint64_t uso = 0;  // when it was last asked for, for evicting the oldest
  std::unordered_map<uint32_t, Caja> tintas;  // at most kMaxGlifosPorTamano

  // The ink of `glifo`, kept or else measured in `cara`, set to this size.
  Caja tinta(FT_Face cara, uint32_t glifo) {
    if (const auto it = tintas.find(glifo); it != tintas.end()) return it->second;
    const Caja rect = medir_glifo(cara, glifo);
    if (tintas.size() < kMaxGlifosPorTamano) tintas.emplace(glifo, rect);
    return rect;
  }
};

}  // namespace

struct CatalogoFuentes::Impl {
  struct Ranura {
    bool intentada = false;
    Cara cara;
    FuenteHb fuente;  // holds a reference to `cara`: declared after it, freed before
    // The same face unhinted and unscaled, in font units, for documents;
    // made on first use.
    FuenteHb documento;
    std::vector<MedidasTamano> tamanos;  // at most kMaxTamanosMedidos

    // The kept boxes of `tamano`, made room for if it is new by dropping
    // the size least recently asked for.
    MedidasTamano& medidas(int tamano, uint64_t ahora) {
      auto it = std::find_if(tamanos.begin(), tamanos.end(),
                             [&](const MedidasTamano& m) { return m.tamano == tamano; });
      if (it == tamanos.end()) {
        if (tamanos.size() < kMaxTamanosMedidos) {
          it = tamanos.emplace(tamanos.end());
        } else {
          it = std::min_element(tamanos.begin(), tamanos.end(),
                                [](const MedidasTamano& a, const MedidasTamano& b) {
                                  return a.uso < b.uso;
                                });
          it->tintas.clear();
        }
        it->tamano = tamano;
      }
      it->uso = ahora;
      return *it;
    }
  };

  Impl(std::string ruta, bool fc) : ruta_fija(std::move(ruta)), usar_fontconfig(fc) {
    FT_Library b = nullptr;
    if (FT_Init_FreeType(&b) == 0) biblioteca.reset(b);
    // HarfBuzz makes its process-wide default language on first use, when
    // shaping. Making it here means that catalogues built before the threads
    // that use them start leave no first use for those threads to race on.
    hb_language_get_default();
  }

  // The face of `origen`, opened on first use; a failure is remembered so a
  // missing font costs one lookup per catalogue, not one per caption.
  Ranura& abrir(OrigenFuente origen) {
    Ranura& r = ranuras[static_cast<size_t>(origen)];
    if (r.intentada) return r;
    r.intentada = true;
    if (!biblioteca) return r;
    FT_Face cara = nullptr;
    FT_Error error = FT_Err_Cannot_Open_Resource;
    switch (origen) {
      case OrigenFuente::kRutaFija:
        if (!ruta_fija.empty()) error = FT_New_Face(biblioteca.get(), ruta_fija.c_str(), 0, &cara);
        break;
      case OrigenFuente::kFontconfig:
        if (usar_fontconfig) {
          if (const auto& hallada = arial_negrita_del_proceso())
            error = FT_New_Face(biblioteca.get(), hallada->ruta.c_str(), hallada->indice, &cara);
        }
        break;
      case OrigenFuente::kIntegrada: {
        const auto datos = fuente_integrada();
        error = FT_New_Memory_Face(biblioteca.get(), datos.data(),
                                   static_cast<FT_Long>(datos.size()), 0, &cara);
        break;
      }
    }
    if (error != 0) return r;
    r.cara.reset(cara);
    // Bitmap-only faces can't be scaled to an arbitrary caption size.
    if (!FT_IS_SCALABLE(cara)) {
      r.cara.reset();
      return r;
    }
    r.fuente.reset(hb_ft_font_create_referenced(cara));
    return r;
  }

  // The first face that opens, in the catalogue's order, at whatever size
  // it was left; nullptr when none does.
  Ranura* primera() {
    for (OrigenFuente o : {OrigenFuente::kRutaFija, OrigenFuente::kFontconfig, OrigenFuente::kIntegrada}) {
      if (Ranura& r = abrir(o); r.cara) return &r;
    }
    return nullptr;
  }

  Biblioteca biblioteca;  // declared first: outlives every face
  std::string ruta_fija;
  bool usar_fontconfig;
  std::array<Ranura, 3> ranuras;  // indexed by OrigenFuente
  uint64_t composiciones = 0;  // lines laid out so far: the sizes' clock
  // While a line is laid out, each glyph id's index into its inks (kSinMedir
  // until met), and the ids set: kept from line to line, and put back as
  // each line ends, so that a caption neither allocates nor fills an entry
  // for every glyph of the face.
  std::vector<uint32_t> tinta_de;
  std::vector<uint32_t> tocados;
};

struct LineaTexto::Impl {
  FT_Library biblioteca;  // both owned by the catalogue
  FT_Face cara;
  OrigenFuente origen;
  int tamano;
  Caja caja;
  std::vector<Tinta> tintas;  // each inked glyph id once
  std::vector<GlifoColocado> glifos;  // only glyphs with ink
};

LineaTexto::LineaTexto(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LineaTexto::LineaTexto(LineaTexto&&) noexcept = default;
LineaTexto& LineaTexto::operator=(LineaTexto&&) noexcept = default;
LineaTexto::~LineaTexto() = default;

Caja LineaTexto::caja() const { return impl_ ? impl_->caja : Caja{}; }
OrigenFuente LineaTexto::origen() const {
  return impl_ ? impl_->origen : OrigenFuente::kIntegrada;
}
int LineaTexto::tamano_px() const { return impl_ ? impl_->tamano : 0; }

Mascara LineaTexto::rasterizar(int64_t x, int64_t y, int ancho, int alto) const {
  Mascara m;
  if (!impl_ || ancho <= 0 || alto <= 0 || vacia(impl_->caja)) return m;
  x = std::clamp(x, -kLimiteCoordenada, kLimiteCoordenada);
  y = std::clamp(y, -kLimiteCoordenada, kLimiteCoordenada);
  const Caja visible =
      interseccion(desplazada(impl_->caja, x, y), Caja{0, 0, ancho, alto});
  if (vacia(visible)) return m;
  m.x0 = static_cast<int>(visible.left);
  m.y0 = static_cast<int>(visible.top);
  m.ancho = static_cast<int>(visible.right - visible.left);
  m.alto = static_cast<int>(visible.bottom - visible.top);
  m.cobertura.assign(static_cast<size_t>(m.ancho) * static_cast<size_t>(m.alto), 0);

  // The face is shared with every other line of the catalogue, which may
  // have left it at another size.
  FT_Face cara = impl_->cara;
  if (FT_Set_Pixel_Sizes(cara, 0, static_cast<FT_UInt>(impl_->tamano)) != 0) return m;

  std::unordered_map<uint32_t, Bitmap> enteros;  // by index into tintas
  // Coverage merges by maximum, so a glyph drawn again at the same spot adds
  // nothing; skipping it keeps a pile of stacked marks from costing a blit
  // each.
  std::unordered_set<GlifoColocado, HashGlifo> dibujados;
  for (const GlifoColocado& g : impl_->glifos) {
    const Tinta& t = impl_->tintas[g.tinta];
    const int64_t ox = x + g.x, oy = y + g.y;
    const Caja region = interseccion(desplazada(t.rect, ox, oy), visible);
    if (vacia(region) || !dibujados.insert(g).second) continue;
    const int64_t area = (t.rect.right - t.rect.left) * (t.rect.bottom - t.rect.top);
    if (area <= kAreaGlifoEntero) {
      auto it = enteros.find(g.tinta);
      if (it == enteros.end())
        it = enteros.emplace(g.tinta, renderizar_entero(cara, t.glifo)).first;
      fundir(it->second, ox, oy, m);
    } else {
      fundir(renderizar_region(impl_->biblioteca, cara, t.glifo,
                               desplazada(region, -ox, -oy)),
             ox, oy, m);
    }
  }
  return m;
}

CatalogoFuentes::CatalogoFuentes(std::string ruta_fija, bool usar_fontconfig)
    : impl_(std::make_unique<Impl>(std::move(ruta_fija), usar_fontconfig)) {}
CatalogoFuentes::~CatalogoFuentes() = default;

std::unique_ptr<CatalogoFuentes> CatalogoFuentes::nuevo_del_sistema() {
  return std::make_unique<CatalogoFuentes>(kRutaFuente, true);
}

size_t CatalogoFuentes::glifos_medidos() const {
  size_t n = 0;
  for (const Impl::Ranura& r : impl_->ranuras)
    for (const MedidasTamano& m : r.tamanos) n += m.tintas.size();
  return n;
}

std::optional<uint32_t> CatalogoFuentes::primer_caracter_sin_glifo(std::string_view texto) {
  const Impl::Ranura* ranura = impl_->primera();
  FT_Face cara = ranura ? ranura->cara.get() : nullptr;
  for (size_t i = 0; i < texto.size();) {
    const PuntoCodigo p = decodificar_utf8(texto.substr(i));
    if (!cara || FT_Get_Char_Index(cara, p.cp) == 0) return p.cp;
    i += p.largo;
  }
  return std::nullopt;
}

LineaTexto CatalogoFuentes::componer(std::string_view texto, int tamano_px) {
  Impl::Ranura* ranura = nullptr;
  OrigenFuente origen = OrigenFuente::kIntegrada;
  int tamano = kTamanoIntegrado;
  if (tamano_px >= 1) {
    for (OrigenFuente o : {OrigenFuente::kRutaFija, OrigenFuente::kFontconfig}) {
      Impl::Ranura& r = impl_->abrir(o);
      if (r.cara && FT_Set_Pixel_Sizes(r.cara.get(), 0, static_cast<FT_UInt>(tamano_px)) == 0) {
        ranura = &r;
        origen = o;
        tamano = tamano_px;
        break;
      }
    }
  }
  if (!ranura) {
    Impl::Ranura& r = impl_->abrir(OrigenFuente::kIntegrada);
    if (!r.cara || FT_Set_Pixel_Sizes(r.cara.get(), 0, kTamanoIntegrado) != 0)
      throw std::runtime_error("no se pudo cargar la letra integrada del texto");
    ranura = &r;
  }
  FT_Face cara = ranura->cara.get();
  hb_ft_font_changed(ranura->fuente.get());
  MedidasTamano& medidas = ranura->medidas(tamano, ++impl_->composiciones);

  auto linea = std::make_unique<LineaTexto::Impl>();
  linea->biblioteca = impl_->biblioteca.get();
  linea->cara = cara;
  linea->origen = origen;
  linea->tamano = tamano;
  const int64_t base = redondear_26_6(cara->size->metrics.ascender);

  // Each distinct glyph is measured once, so measuring is linear in the text
  // and bounded by the face's glyph count in FreeType work; a glyph
  // measured before at this size is not loaded at all.
  const auto glifos_cara = static_cast<size_t>(std::max<FT_Long>(cara->num_glyphs, 0));
  std::vector<uint32_t>& tinta_de = impl_->tinta_de;
  std::vector<uint32_t>& tocados = impl_->tocados;
  if (tinta_de.size() < glifos_cara) tinta_de.resize(glifos_cara, kSinMedir);
  struct Reponer {
    std::vector<uint32_t>& tinta_de;
    std::vector<uint32_t>& tocados;
    ~Reponer() {
      for (const uint32_t glifo : tocados) tinta_de[glifo] = kSinMedir;
      tocados.clear();
    }
  } reponer{tinta_de, tocados};
  int64_t pluma_x = 0, pluma_y = 0;
  bool con_tinta = false;

  const std::string_view recortado = texto.substr(0, kMaxBytesTexto);
  BufferHb buffer(hb_buffer_create());
  size_t inicio = 0;
  for (const size_t fin : tramos(recortado)) {
    const auto tramo = static_cast<int>(fin - inicio);
    hb_buffer_clear_contents(buffer.get());
    // Room for one code point per byte up front: growing a huge buffer step
    // by step costs more than the shaping.
    hb_buffer_pre_allocate(buffer.get(), static_cast<unsigned>(tramo));
    // The whole text goes in as context so each piece shapes as it would in
    // place; invalid bytes come out as U+FFFD.
    hb_buffer_add_utf8(buffer.get(), recortado.data(), static_cast<int>(recortado.size()),
                       static_cast<unsigned>(inicio), tramo);
    inicio = fin;
    // Captions read left to right whatever they contain: the direction is
    // set before guessing so no right-to-left script or override flips it.
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(ranura->fuente.get(), buffer.get(), nullptr, 0);

    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    if (!pos) n = 0;
    for (unsigned i = 0; i < n; ++i) {
      const uint32_t glifo = info[i].codepoint;
      uint32_t tinta = kSinTinta;
      if (glifo < glifos_cara) {
        if (tinta_de[glifo] == kSinMedir) {
          const Caja rect = medidas.tinta(cara, glifo);
          tocados.push_back(glifo);
          tinta_de[glifo] =
              vacia(rect) ? kSinTinta : static_cast<uint32_t>(linea->tintas.size());
          if (!vacia(rect)) linea->tintas.push_back({glifo, rect});
        }
        tinta = tinta_de[glifo];
      }
      if (tinta != kSinTinta) {
        const GlifoColocado g{redondear_26_6(pluma_x + pos[i].x_offset),
                              base - redondear_26_6(pluma_y + pos[i].y_offset), tinta};
        const Caja rect = desplazada(linea->tintas[g.tinta].rect, g.x, g.y);
        linea->caja = con_tinta ? union_de(linea->caja, rect) : rect;
        con_tinta = true;
        linea->glifos.push_back(g);
      }
      pluma_x += pos[i].x_advance;
      pluma_y += pos[i].y_advance;
    }
  }
  return LineaTexto(std::move(linea));
}

LineaDocumento CatalogoFuentes::componer_documento(std::string_view texto) {
  Impl::Ranura* ranura = impl_->primera();
  if (!ranura) throw std::runtime_error("no se pudo cargar ninguna letra del texto");
  if (!ranura->documento) {
    hb_face_t* cara_hb = hb_ft_face_create_referenced(ranura->cara.get());
    ranura->documento.reset(hb_font_create(cara_hb));
    hb_face_destroy(cara_hb);  // the font holds its own reference
    hb_ot_font_set_funcs(ranura->documento.get());
  }
  hb_font_t* fuente = ranura->documento.get();
  int escala_x = 0, escala_y = 0;
  hb_font_get_scale(fuente, &escala_x, &escala_y);
  const double em_x = escala_x > 0 ? escala_x : 1, em_y = escala_y > 0 ? escala_y : 1;

  LineaDocumento linea;
  linea.cara = ranura->cara.get();
  constexpr size_t kMaxBytesDocumento = 64 * 1024;
  const std::string_view recortado = texto.substr(0, kMaxBytesDocumento);
  linea.texto.reserve(recortado.size());
  for (size_t i = 0; i < recortado.size();) {
    const PuntoCodigo p = decodificar_utf8(recortado.substr(i));
    const bool control = p.cp < 0x20 || (p.cp >= 0x7F && p.cp < 0xA0);
    if (!p.valido || control) {
      codificar_utf8(0xFFFD, linea.texto);
    } else {
      linea.texto.append(recortado.substr(i, p.largo));
    }
    i += p.largo;
  }

  // Shaped in the caption's pieces, so hostile runs of marks stay linear;
  // HarfBuzz's clusters are byte offsets into the whole text.
  struct Colocado {
    uint32_t glifo, grupo;
    double x, y;
  };
  std::vector<Colocado> colocados;
  double pluma_x = 0, pluma_y = 0;
  BufferHb buffer(hb_buffer_create());
  size_t inicio = 0;
  for (const size_t fin : tramos(linea.texto)) {
    const auto tramo = static_cast<int>(fin - inicio);
    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf8(buffer.get(), linea.texto.data(), static_cast<int>(linea.texto.size()),
                       static_cast<unsigned>(inicio), tramo);
    inicio = fin;
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(fuente, buffer.get(), nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), nullptr);
    if (!pos) n = 0;
    for (unsigned i = 0; i < n; ++i) {
      colocados.push_back({info[i].codepoint, info[i].cluster,
                           (pluma_x + pos[i].x_offset) / em_x, (pluma_y + pos[i].y_offset) / em_y});
      pluma_x += pos[i].x_advance;
      pluma_y += pos[i].y_advance;
    }
  }
  linea.avance = pluma_x / em_x;

  // Left to right, clusters never decrease: each run of glyphs with one
  // cluster is a group, its bytes up to the next group's start. Bytes
  // before the first cluster (none in practice) join the first group.
  linea.glifos.reserve(colocados.size());
  for (size_t i = 0; i < colocados.size();) {
    size_t j = i;
    while (j < colocados.size() && colocados[j].grupo == colocados[i].grupo) {
      linea.glifos.push_back({colocados[j].glifo, colocados[j].x, colocados[j].y});
      ++j;
    }
    const size_t desde = linea.grupos.empty() ? 0 : colocados[i].grupo;
    const size_t hasta = j < colocados.size() ? colocados[j].grupo : linea.texto.size();
    linea.grupos.push_back({static_cast<int>(hasta - desde), static_cast<int>(j - i)});
    i = j;
  }
  return linea;
}

}  // namespace stamping
