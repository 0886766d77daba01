#include "estampado/overlay.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "archivos/archivo.h"
#include "estampado/giro.h"
#include "estampado/jpeg_io.h"
#include "estampado/logotipo.h"
#include "estampado/presupuesto_memoria.h"
#include "estampado/reduccion_coeficientes.h"
#include "leyenda/opciones_leyenda.h"
#include "metadatos/copia_metadatos.h"
#include "metadatos/exif_gps.h"

namespace stamping {
namespace {

// Rows handed to libjpeg at a time: enough to amortise the calls, small
// enough that the working set stays in cache.
constexpr int kFilasPorLote = 16;

// Source-over of black at alpha 170 keeps 85/255 of every channel,
// rounded: (v * 85 + 127) / 255, which is (v + 1) / 3 for every byte. The
// second form is arithmetic the compiler can do 16 samples at a time, where
// a table is one load per byte (the band is several per cent of a photo's
// rows, and a larger band more).
constexpr uint8_t oscurecer(unsigned v) { return static_cast<uint8_t>((v + 1) / 3); }
static_assert([] {
  for (unsigned v = 0; v < 256; ++v) {
    if (oscurecer(v) != (v * 85 + 127) / 255) return false;
  }
  return true;
}());

// In whole chunks of a fixed size, which -O2's cheap vectoriser takes on
// (a loop of unknown length it leaves scalar), then the rest.
void oscurecer_fila(uint8_t* fila, size_t n) {
  constexpr size_t kTramo = 32;
  size_t b = 0;
  for (; b + kTramo <= n; b += kTramo) {
    for (size_t i = 0; i < kTramo; ++i) fila[b + i] = oscurecer(fila[b + i]);
  }
  for (; b < n; ++b) fila[b] = oscurecer(fila[b]);
}

int64_t dividir_abajo(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Blends opaque white over one RGB row by the caption's coverage.
void pintar_texto(uint8_t* fila, const uint8_t* cobertura, int x0, int ancho) {
  uint8_t* p = fila + static_cast<size_t>(x0) * 3;
  for (int x = 0; x < ancho; ++x, p += 3) {
    const unsigned a = cobertura[x];
    if (a == 0) continue;
    for (int c = 0; c < 3; ++c) {
      p[c] = static_cast<uint8_t>((p[c] * (255 - a) + 255 * a + 127) / 255);
    }
  }
}

// A band's logo as a photo shows it: scaled to the band, its top-left
// pixel at (x0, y0); the caption's ink starts at column fin_texto or
// after. No logo when `imagen` is null.
struct LogoColocado {
  std::shared_ptr<const ImagenRgba> imagen;
  int x0 = 0, y0 = 0;
  int fin_texto = 0;
};

// The caption laid out and placed for a picture `w` x `h`, and the rows it
// touches: the band's [inicio_banda, fin_banda), and all that is stamped
// [primera_fila, fin_filas), which holds them (the built-in face may stand
// taller than a tiny band).
struct Colocacion {
  LineaTexto linea;
  Posicion pos;
  int inicio_banda = 0, fin_banda = 0;
  int primera_fila = 0, fin_filas = 0;
  LogoColocado logo;
};

// A band's logo scaled and placed (overlay.h's geometry), or none.
LogoColocado colocar_logo(const OpcionesBanda& banda, int w, int64_t banner_h,
                          int64_t inicio_banda) {
  LogoColocado l;
  const int64_t margen = banner_h / 10;
  const int64_t alto = banner_h - 2 * margen;
  const int64_t x0 = banner_h / 2;
  if (!banda.logo || alto < 1 || x0 >= w) return l;
  l.imagen = banda.logo->a_altura(static_cast<int>(alto), static_cast<int>(w - x0));
  l.x0 = static_cast<int>(x0);
  l.y0 = static_cast<int>(inicio_banda + margen);
  // The caption keeps banner_h / 2 clear of it: columns before this one,
  // rounded up, are never inked.
  l.fin_texto = static_cast<int>(x0 + l.imagen->ancho + (banner_h + 1) / 2);
  return l;
}

Colocacion colocar(int w, int h, const std::string& texto, CatalogoFuentes& fuentes,
                   const OpcionesBanda& banda) {
  const int64_t banner_h = calcular_banner_h(h, banda.tamano);
  const int64_t inicio_banda = calcular_inicio_banda(h, banner_h, banda.posicion);
  LogoColocado logo = colocar_logo(banda, w, banner_h, inicio_banda);
  LineaTexto linea = componer_leyenda(fuentes, texto, w, banner_h,
                                      logo.imagen ? logo.x0 + logo.imagen->ancho : 0);
  const Caja caja = linea.caja();
  const Posicion pos = colocar_texto(w, h, banner_h, caja, banda.posicion);
  const int64_t fin_banda = inicio_banda + banner_h;
  int64_t primera = inicio_banda, fin = fin_banda;
  if (caja.right > caja.left && caja.bottom > caja.top) {
    primera = std::clamp<int64_t>(pos.ty + caja.top, 0, primera);
    fin = std::clamp<int64_t>(pos.ty + caja.bottom, fin, h);
  }
  return {std::move(linea),
          pos,
          static_cast<int>(inicio_banda),
          static_cast<int>(fin_banda),
          static_cast<int>(primera),
          static_cast<int>(fin),
          std::move(logo)};
}

// What the rows need once the header is known: the photo's share of the
// memory allowance, held while they are stamped, the turn that shows it
// upright, and the caption's mask. `w` and `h` are the size as seen. A
// photo to be turned keeps its stored picture in `cuadro`: its worker's
// block (EsperaMemoria::bloque), or else `bloque_propio`.
struct Preparado {
  PresupuestoMemoria::Reserva reserva;
  Giro giro{1, 0, 0};
  int w = 0, h = 0;
  int inicio_banda = 0, fin_banda = 0;  // the band's rows
  Mascara mascara;
  LogoColocado logo;
  BloqueGuardado bloque_propio;
  uint8_t* cuadro = nullptr;
  std::optional<ReductorFilas> reductor;  // when a reduced picture is asked for
};

// The caption's mask as `colocacion` places it on the picture p.w x p.h.
void dibujar(Preparado& p, const Colocacion& colocacion) {
  p.mascara = colocacion.linea.rasterizar(colocacion.pos.tx, colocacion.pos.ty, p.w, p.h);
  p.inicio_banda = colocacion.inicio_banda;
  p.fin_banda = colocacion.fin_banda;
  p.logo = colocacion.logo;
  // Where the caption still meets the logo, the logo keeps its place.
  Mascara& m = p.mascara;
  const int cortadas = std::clamp(p.logo.fin_texto - m.x0, 0, m.ancho);
  if (p.logo.imagen && cortadas > 0) {
    for (int y = 0; y < m.alto; ++y) {
      std::fill_n(m.cobertura.begin() + static_cast<std::ptrdiff_t>(y) * m.ancho, cortadas, 0);
    }
  }
}

// Row buffers of the decoder and encoder, and the caption's mask, for a
// picture `w` wide with a band of `banner_h`.
uint64_t memoria_de_filas(uint64_t w, uint64_t banner_h) {
  return w * 3 * (kFilasPorLote + 2 * DCTSIZE * 3) + w * banner_h;
}

Preparado preparar(DecodificadorJpeg& decodificador, const std::string& texto,
                   CatalogoFuentes& fuentes, const EsperaMemoria& espera,
                   const OpcionesCopia& copia) {
  const int lado_reducida = copia.lado_reducida;
  Preparado p;
  p.giro = Giro(orientacion_exif({decodificador.carga_exif()}), decodificador.ancho(),
                decodificador.alto());
  p.w = p.giro.ancho();
  p.h = p.giro.alto();
  const int64_t banner_h = calcular_banner_h(p.h, copia.banda.tamano);
  // Nothing large is allocated before the photo's share of the allowance
  // is granted: big progressive photos wait their turn instead of
  // running side by side, one that alone needs more than the allowance
  // waits to be alone, one the machine can't hold fails here, and one whose
  // run is stopped while it waits gives up before anything is written.
  const uint64_t para_filas =
      decodificador.memoria_necesaria() +
      memoria_de_filas(static_cast<uint64_t>(p.w), static_cast<uint64_t>(banner_h)) +
      (lado_reducida > 0 ? ReductorFilas::memoria(p.w, p.h, lado_reducida) : 0);
  if (p.giro.ninguno()) {
    p.reserva = espera.reservar(para_filas);
  } else {
    // A photo to be turned holds its whole stored picture besides, in a
    // block (its worker's, when it keeps one), and its larger batch.
    static_assert(BloqueGuardado::kAlineacionBloque % kAlineacionCuadro == 0);
    BloqueGuardado& bloque = espera.bloque != nullptr ? *espera.bloque : p.bloque_propio;
    const uint64_t lote = static_cast<uint64_t>(p.w) * 3 * kFilasPorLoteGiro;
    p.reserva = espera.reservar_en(bloque, p.giro.bytes_cuadro(), para_filas + lote);
    p.cuadro = bloque.datos();
  }
  decodificador.empezar();
  dibujar(p, colocar(p.w, p.h, texto, fuentes, copia.banda));
  if (lado_reducida > 0) p.reductor.emplace(p.w, p.h, lado_reducida);
  return p;
}

// Band and caption onto one row `y` of the picture `p` prepares.
void estampar_fila(const Preparado& p, uint8_t* fila, int y) {
  const Mascara& mascara = p.mascara;
  if (y >= p.inicio_banda && y < p.fin_banda) {
    oscurecer_fila(fila, static_cast<size_t>(p.w) * 3);
    const ImagenRgba* logo = p.logo.imagen.get();
    if (logo != nullptr && y >= p.logo.y0 && y < p.logo.y0 + logo->alto) {
      mezclar_fila(logo->fila(y - p.logo.y0), logo->ancho, fila, p.w, p.logo.x0);
    }
  }
  if (y >= mascara.y0 && y < mascara.y0 + mascara.alto) {
    pintar_texto(fila,
                 mascara.cobertura.data() + static_cast<size_t>(y - mascara.y0) * mascara.ancho,
                 mascara.x0, mascara.ancho);
  }
}

// `N` rows of `bytes_fila` bytes to stamp at a time. A block per row rather
// than one for the batch (190 KB for a 12 MP photo): Wine's heap maps every
// block of more than about 110 KB afresh, for each photo, where a row's is
// reused from the heap.
template <int N>
struct Lote {
  explicit Lote(size_t bytes_fila) {
    for (int i = 0; i < N; ++i) {
      bloques[i].resize(bytes_fila);
      filas[i] = bloques[i].data();
    }
  }
  std::array<std::vector<uint8_t>, N> bloques;
  std::array<uint8_t*, N> filas;
};

// Every row of the picture `decodificador` gives, decoded to where
// `fila(y)` says row y goes (3 bytes a pixel); the decoder is finished
// after the last, its own memory given back.
template <typename Fila>
void decodificar_entera(DecodificadorJpeg& decodificador, Fila&& fila) {
  const int alto = decodificador.alto();
  std::array<uint8_t*, kFilasPorLote> filas;
  while (decodificador.fila_actual() < alto) {
    const int y0 = decodificador.fila_actual();
    const int n = std::min(kFilasPorLote, alto - y0);
    for (int i = 0; i < n; ++i) filas[i] = fila(y0 + i);
    decodificador.leer(filas.data(), n);
  }
  decodificador.terminar();
}

// The stored picture `decodificador` gives, whole, into the cuadro
// `cuadro` that `giro` lays out.
void decodificar_cuadro(DecodificadorJpeg& decodificador, const Giro& giro, uint8_t* cuadro) {
  decodificar_entera(decodificador, [&](int y) { return giro.fila_guardada(cuadro, y); });
}

// A photo turned upright: every stored row decoded into its cuadro, and
// then each batch of seen rows gathered from it, stamped and encoded.
void pasar_filas_giradas(DecodificadorJpeg& decodificador, Preparado& p,
                         CodificadorJpeg& codificador) {
  decodificar_cuadro(decodificador, p.giro, p.cuadro);
  Lote<kFilasPorLoteGiro> lote(static_cast<size_t>(p.w) * 3);
  for (int y0 = 0; y0 < p.h; y0 += kFilasPorLoteGiro) {
    const int n = std::min(kFilasPorLoteGiro, p.h - y0);
    p.giro.copiar_filas(p.cuadro, lote.filas.data(), y0, n);
    for (int i = 0; i < n; ++i) estampar_fila(p, lote.filas[i], y0 + i);
    codificador.escribir(lote.filas.data(), n);
    if (p.reductor) p.reductor->anadir(lote.filas.data(), n);
  }
}

// Every row from the decoder to the encoder, band and caption drawn on the
// way, and on to the reducer when there is one; both coders are finished
// after the last. Rows of a photo not to be turned pass as they are
// decoded, a batch at a time.
void pasar_filas(DecodificadorJpeg& decodificador, Preparado& p,
                 CodificadorJpeg& codificador) {
  if (!p.giro.ninguno()) {
    pasar_filas_giradas(decodificador, p, codificador);
  } else {
    Lote<kFilasPorLote> lote(static_cast<size_t>(p.w) * 3);
    while (decodificador.fila_actual() < p.h) {
      const int y0 = decodificador.fila_actual();
      const int n = decodificador.leer(lote.filas.data(), kFilasPorLote);
      for (int i = 0; i < n; ++i) estampar_fila(p, lote.filas[i], y0 + i);
      codificador.escribir(lote.filas.data(), n);
      if (p.reductor) p.reductor->anadir(lote.filas.data(), n);
    }
    decodificador.terminar();
  }
  codificador.terminar();
}

// The source's metadata for a copy p.w x p.h as `copia` asks, from the
// source's first bytes that `cabecera` reads (only when asked).
template <typename Cabecera>
MetadatosCopia metadatos_de(const OpcionesCopia& copia, const Preparado& p, Cabecera&& cabecera) {
  if (!copia.conservar_metadatos) return {};
  return metadatos_para_copia(cabecera(), static_cast<uint32_t>(p.w), static_cast<uint32_t>(p.h));
}

// The ICC profile `icc` of the source, when the copy may carry it: a
// profile describes one colour space (bytes 16..19 of its header), and a
// colour-managed reader refuses a file whose pixels are in another (a grey
// or CMYK photo's profile on its copy, which comes out RGB). The copy's
// space is "RGB " for a colour copy and "GRAY" for a greyscale photo whose
// data is kept as it is. Otherwise nothing is carried and `omitido` says
// why, in Spanish.
std::span<const uint8_t> perfil_para_copia(std::span<const uint8_t> icc, bool copia_gris,
                                           std::string& omitido) {
  if (icc.empty()) return {};
  const std::string_view espacio_copia = copia_gris ? "GRAY" : "RGB ";
  std::string espacio;
  for (size_t i = 16; i < 20; ++i) {
    espacio += icc[i] >= 0x20 && icc[i] < 0x7F ? static_cast<char>(icc[i]) : '?';
  }
  if (espacio == espacio_copia) return icc;
  while (!espacio.empty() && espacio.back() == ' ') espacio.pop_back();
  omitido = "perfil de color para " + espacio + ", y la copia es " +
            std::string(copia_gris ? "en gris" : "RGB");
  return {};
}

// The segments the copy carries before its pixels: the comment, the
// source's EXIF and XMP as `metadatos` holds them (none unless asked), then
// the source's ICC profile `icc` where it fits the copy (grey when
// `copia_gris`, RGB otherwise). Returns what the copy left out, and why.
InformeCopia escribir_segmentos(CodificadorJpeg& codificador, const OpcionesCopia& copia,
                                MetadatosCopia metadatos, std::span<const uint8_t> icc,
                                bool copia_gris) {
  InformeCopia informe;
  informe.metadatos_omitidos = std::move(metadatos.omitidos);
  if (!copia.comentario.empty()) codificador.escribir_marcador(JPEG_COM, copia.comentario);
  for (const std::string& segmento : metadatos.segmentos) {
    codificador.escribir_marcador(JPEG_APP0 + 1, segmento);
  }
  codificador.escribir_perfil_icc(perfil_para_copia(icc, copia_gris, informe.perfil_omitido));
  return informe;
}

// Why the photo `decodificador` reads is stamped the ordinary way though
// its own coded data was asked to be kept; empty when it can be kept.
std::string sin_calidad_original(const DecodificadorJpeg& decodificador) {
  const Giro giro(orientacion_exif({decodificador.carga_exif()}), decodificador.ancho(),
                  decodificador.alto());
  // Turning moves every block: there is no coded data left to keep.
  if (!giro.ninguno()) return "la foto se gira para verse derecha";
  return decodificador.sin_coeficientes();
}

// What the band's rows cost beyond the photo's coefficients, a byte a
// pixel of them: the rows cut out and those coded again, each as a JPEG in
// memory (at most about 4 bytes a pixel at any quality) and as
// coefficients (2 bytes a sample, 3 samples a pixel at most).
constexpr uint64_t kBytesPorPixelBanda = 2 * (4 + 6);

// The iMCU rows [desde, hasta), `alto_fila` pixel rows each, that hold
// the pixel rows [primera, fin).
struct FilasBloques {
  int desde = 0, hasta = 0;
};
FilasBloques filas_de_bloques(int primera, int fin, int alto_fila) {
  return {primera / alto_fila, (fin + alto_fila - 1) / alto_fila};
}

// The iMCU rows `banda` of a picture `h` tall with the row on either side
// that it has: what is cut out to code them again.
FilasBloques con_contexto(FilasBloques banda, int h, int alto_fila) {
  const int total = filas_de_bloques(0, h, alto_fila).hasta;
  return {std::max(banda.desde - 1, 0), std::min(banda.hasta + 1, total)};
}

// The iMCU rows `banda` of the photo `d` (those that hold the rows stamped
// in `p`) decoded, stamped and coded again in the photo's own form, in
// place of its own. The rows next to them, above and below, decoded with
// them and then dropped, give the chroma of their first and last pixel
// rows its upsampling's context, so the rows stamped are exactly those an
// ordinary decode gives.
void recodificar_banda(DecodificadorJpeg& d, const Preparado& p, FilasBloques banda) {
  const int alto_fila = d.alto_fila_bloques();
  const FilasBloques contexto = con_contexto(banda, p.h, alto_fila);
  const std::string recorte = d.recorte_filas(contexto.desde, contexto.hasta);
  DecodificadorJpeg filas(recorte);
  const int y_recorte = contexto.desde * alto_fila;
  const int y_banda = banda.desde * alto_fila;
  const int fin_banda = std::min(banda.hasta * alto_fila, p.h);
  std::string recodificada;
  CodificadorJpeg codificador(recodificada, d, fin_banda - y_banda);
  Lote<kFilasPorLote> lote(static_cast<size_t>(p.w) * 3);
  while (filas.fila_actual() < filas.alto()) {
    const int y0 = y_recorte + filas.fila_actual();
    const int n = filas.leer(lote.filas.data(), kFilasPorLote);
    // The batch's rows of the band, between those of context.
    const int i0 = std::clamp(y_banda - y0, 0, n);
    const int i1 = std::clamp(fin_banda - y0, i0, n);
    for (int i = i0; i < i1; ++i) estampar_fila(p, lote.filas[i], y0 + i);
    if (i1 > i0) codificador.escribir(lote.filas.data() + i0, i1 - i0);
  }
  filas.terminar();
  codificador.terminar();
  DecodificadorJpeg nueva(recodificada);
  nueva.leer_coeficientes();
  d.reemplazar_desde(banda.desde, nueva);
}

// The copy that keeps the photo's coded data above the band: its
// coefficients read whole (counted in the allowance first), the band's
// iMCU rows coded again, and all of it written as it stands. When the
// coefficients read show that they can't be kept after all (a table
// defined again between scans, with a zero), nothing is written and the
// reason is returned: the photo's memory is given back, and the caller
// stamps it the ordinary way.
template <typename Cabecera, typename Destino>
std::optional<InformeCopia> estampar_conservando(DecodificadorJpeg& d, const std::string& texto,
                                                 CatalogoFuentes& fuentes,
                                                 const EsperaMemoria& espera,
                                                 const OpcionesCopia& copia, Cabecera&& cabecera,
                                                 Destino&& destino, std::string& no_conservada) {
  Preparado p;
  p.w = d.ancho();
  p.h = d.alto();
  Colocacion colocacion = colocar(p.w, p.h, texto, fuentes, copia.banda);
  const int alto_fila = d.alto_fila_bloques();
  const FilasBloques banda =
      filas_de_bloques(colocacion.primera_fila, colocacion.fin_filas, alto_fila);
  const bool hay_banda = colocacion.primera_fila < colocacion.fin_filas;
  const FilasBloques recorte = con_contexto(banda, p.h, alto_fila);
  const uint64_t filas_banda =
      hay_banda ? static_cast<uint64_t>(std::min(recorte.hasta * alto_fila, p.h) -
                                        recorte.desde * alto_fila)
                : 0;
  p.reserva = espera.reservar(
      d.memoria_coeficientes() + filas_banda * static_cast<uint64_t>(p.w) * kBytesPorPixelBanda +
      memoria_de_filas(static_cast<uint64_t>(p.w),
                       static_cast<uint64_t>(calcular_banner_h(p.h, copia.banda.tamano))) +
      (copia.lado_reducida > 0 ? memoria_reducir_coeficientes(p.w, p.h, copia.lado_reducida) : 0));
  d.leer_coeficientes();
  no_conservada = d.sin_coeficientes();
  if (!no_conservada.empty()) return std::nullopt;
  dibujar(p, colocacion);
  if (hay_banda) recodificar_banda(d, p, banda);
  MetadatosCopia metadatos = metadatos_de(copia, p, cabecera);
  CodificadorJpeg codificador(destino(), d);
  InformeCopia informe =
      escribir_segmentos(codificador, copia, std::move(metadatos), d.perfil_icc(), d.gris());
  codificador.terminar();
  // The copy's own coefficients, band included, are still in hand: its
  // picture comes from them with no decoding.
  if (copia.lado_reducida > 0) {
    informe.reducida = codificar_reducida(reducir_coeficientes(d, copia.lado_reducida));
  }
  d.terminar();
  return informe;
}

// The copy of the photo whose decoder `abrir` makes (reading it from its
// start each time), written to what `destino` opens once the photo's
// memory is granted; `cabecera` gives the source's first bytes when its
// metadata is to be carried.
template <typename Abrir, typename Cabecera, typename Destino>
InformeCopia estampar_con(Abrir&& abrir, const std::string& texto, CatalogoFuentes& fuentes,
                          const EsperaMemoria& espera, const OpcionesCopia& copia,
                          Cabecera&& cabecera, Destino&& destino) {
  std::unique_ptr<DecodificadorJpeg> decodificador = abrir();
  std::string no_conservada;
  if (copia.calidad_original) {
    no_conservada = sin_calidad_original(*decodificador);
    if (no_conservada.empty()) {
      std::optional<InformeCopia> informe = estampar_conservando(
          *decodificador, texto, fuentes, espera, copia, cabecera, destino, no_conservada);
      if (informe) return *std::move(informe);
      // Found only in the photo's scans: it is read again from its start,
      // its coefficients freed first.
      decodificador.reset();
      decodificador = abrir();
    }
  }
  DecodificadorJpeg& d = *decodificador;
  Preparado p = preparar(d, texto, fuentes, espera, copia);
  MetadatosCopia metadatos = metadatos_de(copia, p, cabecera);
  CodificadorJpeg codificador(destino(), p.w, p.h, kCalidadJpeg);
  InformeCopia informe =
      escribir_segmentos(codificador, copia, std::move(metadatos), d.perfil_icc(), false);
  informe.calidad_no_conservada = std::move(no_conservada);
  pasar_filas(d, p, codificador);
  if (p.reductor) informe.reducida = codificar_reducida(p.reductor->terminar());
  return informe;
}

InformeCopia estampar(const ArchivoOrigen& origen, const std::string& texto,
                      const std::string& carpeta_salida, const std::string& archivo_salida,
                      CatalogoFuentes& fuentes, const EsperaMemoria& espera,
                      const OpcionesCopia& copia) {
  ArchivoLeido entrada;
  std::optional<SalidaAtomica> salida;
  InformeCopia informe = estampar_con(
      [&] {
        entrada.reset();
        entrada.reset(abrir_para_leer(origen));
        return std::make_unique<DecodificadorJpeg>(entrada.get());
      },
      texto, fuentes, espera, copia,
      [&] { return leer_cabecera_jpeg(origen); },
      [&] {
        salida.emplace(carpeta_salida, archivo_salida);
        return DestinoJpeg(salida->archivo());
      });
  salida->confirmar();
  return informe;
}

// The ErrorOverlay of a failure of `paso` on the photo `ruta`. A wait given
// up is no failure, and passes as it is.
template <typename Paso>
auto con_errores_de_overlay(const std::string& ruta, Paso&& paso) {
  try {
    return paso();
  } catch (const EsperaAbandonada&) {
    throw;
  } catch (const ErrorFoto& e) {
    throw ErrorOverlay(ruta, e.causa(), e.what());
  } catch (const std::bad_alloc&) {
    throw ErrorOverlay(ruta, Causa::kSinMemoria, "memoria insuficiente");
  } catch (const std::exception& e) {
    throw ErrorOverlay(ruta, Causa::kOtra, e.what());
  }
}

}  // namespace

std::string nombre_salida(std::string_view nombre) {
  // Only the last part of a relative path: a dot in a folder's name, or a
  // last part that is only an extension, must not cut into the folders.
  const size_t corte = nombre.rfind(kSeparadorRuta);
  const size_t inicio = corte == std::string_view::npos ? 0 : corte + 1;
  const std::string_view ultima = nombre.substr(inicio);
  std::string_view tallo = nombre;
  const size_t punto = ultima.rfind('.');
  // A name that is only dots before its last dot (".jpg", "..jpg") has no
  // extension to drop.
  if (punto != std::string_view::npos && ultima.find_first_not_of('.') < punto) {
    tallo = nombre.substr(0, inicio + punto);
  }
  std::string salida(tallo);
  salida += kSufijoSalida;
  return salida;
}

std::string palabras_de_copia(const OpcionesCopia& copia) {
  // Naming every field: one added later fails to compile here until its
  // word is written, so no choice that changes a copy escapes its
  // fingerprint.
  const auto& [conservar_metadatos, comentario, calidad_original, lado_reducida, banda] = copia;
  static_cast<void>(comentario);     // records the words, is none of them
  static_cast<void>(lado_reducida);  // changes no byte of the copy
  std::string palabras = std::string("metadatos=") + (conservar_metadatos ? "1" : "0");
  if (calidad_original) palabras += "; calidad=original";
  return palabras + palabras_de_banda(banda);
}

int64_t calcular_banner_h(int64_t h, TamanoBanda tamano) {
  return tamano == TamanoBanda::kGrande ? h * 8 / 100 : h / 20;
}

int64_t calcular_inicio_banda(int64_t h, int64_t banner_h, PosicionBanda posicion) {
  return posicion == PosicionBanda::kArriba ? 0 : h - banner_h;
}

int64_t calcular_font_size(int64_t banner_h) { return 2 * banner_h / 5; }

Posicion colocar_texto(int64_t w, int64_t h, int64_t banner_h, const Caja& caja,
                       PosicionBanda posicion) {
  Posicion p;
  p.tx = dividir_abajo(w - (caja.right - caja.left), 2);
  p.ty = calcular_inicio_banda(h, banner_h, posicion) + dividir_abajo(banner_h - (caja.bottom - caja.top), 2) - caja.top;
  return p;
}

bool deja_margen(int64_t w, int64_t banner_h, const Caja& caja, int64_t ocupado) {
  if (caja.right <= caja.left) return true;
  const int64_t tx = colocar_texto(w, 0, 0, caja).tx;
  // Twice each margin against banner_h: a half pixel counts.
  return 2 * (tx + caja.left - ocupado) >= banner_h && 2 * (w - (tx + caja.right)) >= banner_h;
}

LineaTexto componer_leyenda(CatalogoFuentes& fuentes, std::string_view texto, int64_t w,
                            int64_t banner_h, int64_t ocupado) {
  const int hoy = static_cast<int>(calcular_font_size(banner_h));
  LineaTexto linea = fuentes.componer(texto, hoy);
  const auto cabe = [&](const LineaTexto& l) {
    return l.origen() == OrigenFuente::kIntegrada || deja_margen(w, banner_h, l.caja(), ocupado);
  };
  if (hoy <= kTamanoMinimoLeyenda || cabe(linea)) return linea;
  // Widths grow about in proportion to the size, so the ratio of the room
  // to the width lands on or next to the answer: a shaping or two, not one
  // per size.
  const Caja caja = linea.caja();
  // The caption is centred: a logo takes its width off both sides' room.
  const int64_t estimado =
      hoy * std::max<int64_t>(w - banner_h - 2 * ocupado, 0) / (caja.right - caja.left);
  int tamano = static_cast<int>(std::clamp<int64_t>(estimado, kTamanoMinimoLeyenda, hoy - 1));
  linea = fuentes.componer(texto, tamano);
  if (cabe(linea)) {
    while (tamano + 1 < hoy) {
      LineaTexto mayor = fuentes.componer(texto, tamano + 1);
      if (!cabe(mayor)) break;
      linea = std::move(mayor);
      ++tamano;
    }
  } else {
    while (tamano > kTamanoMinimoLeyenda) {
      linea = fuentes.componer(texto, --tamano);
      if (cabe(linea)) break;
    }
  }
  return linea;
}

void generar_overlay(const std::string& ruta_origen, const std::string& nombre,
                     const std::string& texto, const std::string& carpeta_salida,
                     CatalogoFuentes& fuentes) {
  generar_overlay_como(ruta_origen, texto, carpeta_salida, nombre_salida(nombre), fuentes);
}

InformeCopia generar_overlay_como(const ArchivoOrigen& origen, const std::string& texto,
                                  const std::string& carpeta_salida,
                                  const std::string& archivo_salida, CatalogoFuentes& fuentes,
                                  const EsperaMemoria& espera, const OpcionesCopia& copia) {
  return con_errores_de_overlay(origen.ruta(), [&] {
    return estampar(origen, texto, carpeta_salida, archivo_salida, fuentes, espera, copia);
  });
}

InformeCopia estampar_en_memoria(std::string_view jpeg, const std::string& texto,
                                 CatalogoFuentes& fuentes, std::string& salida,
                                 const OpcionesCopia& copia) {
  return con_errores_de_overlay("(en memoria)", [&] {
    return estampar_con([&] { return std::make_unique<DecodificadorJpeg>(jpeg); }, texto,
                        fuentes, EsperaMemoria{}, copia,
                        [&] { return jpeg; },
                        [&] {
                          salida.clear();
                          return DestinoJpeg(salida);
                        });
  });
}

ImagenRgb decodificar_reducida(const ArchivoOrigen& origen, int ancho, int alto,
                              const EsperaMemoria& espera) {
  return con_errores_de_overlay(origen.ruta(), [&] {
    ArchivoLeido entrada(abrir_para_leer(origen));
    DecodificadorJpeg decodificador(entrada.get());
    // The box is the seen picture's: a photo seen on its side fills it
    // stored the other way round.
    const int orientacion = orientacion_exif({decodificador.carga_exif()});
    if (de_lado(orientacion)) {
      decodificador.reducir(alto, ancho);
    } else {
      decodificador.reducir(ancho, alto);
    }
    const Giro giro(orientacion, decodificador.ancho(), decodificador.alto());
    const size_t bytes =
        size_t{3} * static_cast<size_t>(giro.ancho()) * static_cast<size_t>(giro.alto());
    // A picture to be turned is decoded into a cuadro of its own first.
    const size_t para_girar = giro.ninguno() ? 0 : giro.bytes_cuadro();
    const auto reserva =
        espera.reservar(decodificador.memoria_necesaria() + bytes + para_girar);
    ImagenRgb imagen{
        .ancho = giro.ancho(), .alto = giro.alto(), .pixeles = std::vector<uint8_t>(bytes)};
    if (giro.ninguno()) {
      const size_t bytes_fila = size_t{3} * static_cast<size_t>(giro.ancho());
      decodificar_entera(decodificador, [&](int y) {
        return imagen.pixeles.data() + bytes_fila * static_cast<size_t>(y);
      });
    } else {
      const auto cuadro = std::make_unique_for_overwrite<uint8_t[]>(para_girar);
      decodificar_cuadro(decodificador, giro, cuadro.get());
      giro.copiar(cuadro.get(), imagen.pixeles.data());
    }
    return imagen;
  });
}

void estampar_imagen(ImagenRgb& imagen, const std::string& texto, CatalogoFuentes& fuentes,
                     const OpcionesBanda& banda) {
  Preparado p;
  p.w = imagen.ancho;
  p.h = imagen.alto;
  const Colocacion colocacion = colocar(p.w, p.h, texto, fuentes, banda);
  dibujar(p, colocacion);
  const size_t bytes_fila = size_t{3} * static_cast<size_t>(p.w);
  for (int y = colocacion.primera_fila; y < colocacion.fin_filas; ++y) {
    estampar_fila(p, imagen.pixeles.data() + bytes_fila * static_cast<size_t>(y), y);
  }
}

}  // namespace stamping
