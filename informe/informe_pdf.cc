#include "informe/informe_pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <tuple>

#include "archivos/archivo.h"
#include "estampado/jpeg_io.h"
#include "informe/imagen_reducida.h"
#include "leyenda/texto.h"

namespace informe {

namespace {

// Owning handles for cairo's objects.
struct BorrarSuperficie {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct BorrarContexto {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct BorrarCaraCairo {
  void operator()(cairo_font_face_t* c) const { cairo_font_face_destroy(c); }
};
using Superficie = std::unique_ptr<cairo_surface_t, BorrarSuperficie>;
using Contexto = std::unique_ptr<cairo_t, BorrarContexto>;
using CaraCairo = std::unique_ptr<cairo_font_face_t, BorrarCaraCairo>;

constexpr char kNoDisponible[] = "N/A";

// The faces every report is drawn with, for the whole process: cairo keeps
// what it learnt of a FreeType face by its address beyond the document, so
// the face must never be freed and another opened at that address. One
// report is written at a time.
stamping::CatalogoFuentes& catalogo_del_proceso() {
  static stamping::CatalogoFuentes* catalogo =
      stamping::CatalogoFuentes::nuevo_del_sistema().release();
  return *catalogo;
}
std::mutex& cerrojo_del_proceso() {
  static std::mutex cerrojo;
  return cerrojo;
}

// Where cairo's bytes go: the temporary file, with the first write error's
// errno kept for the message.
struct Flujo {
  std::FILE* archivo = nullptr;
  int error = 0;
};
cairo_status_t escribir_flujo(void* cierre, const unsigned char* datos, unsigned int largo) {
  auto* flujo = static_cast<Flujo*>(cierre);
  if (flujo->error != 0) return CAIRO_STATUS_WRITE_ERROR;
  if (std::fwrite(datos, 1, largo, flujo->archivo) != largo) {
    flujo->error = errno != 0 ? errno : EIO;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Seconds since 1970 of a capture time: the instant when its zone is known,
// the time as written (as if UTC) when not.
long long segundos(const stamping::FechaCaptura& f) {
  // Days from civil (Howard Hinnant's algorithm).
  const int y = f.anio - (f.mes <= 2);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned mp = static_cast<unsigned>(f.mes + (f.mes > 2 ? -3 : 9));
  const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(f.dia) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long dias = static_cast<long long>(era) * 146097 + doe - 719468;
  long long s = dias * 86400 + f.hora * 3600LL + f.minuto * 60LL + f.segundo;
  if (f.desfase_min) s -= *f.desfase_min * 60LL;
  return s;
}

// Draws texts and pictures on a page.
class Lienzo {
 public:
  Lienzo(cairo_t* cr, stamping::CatalogoFuentes& catalogo) : cr_(cr), catalogo_(catalogo) {}

  enum class Alinear { kIzquierda, kCentro, kDerecha };

  // `texto` at `tamano` points with its baseline at `y`, starting at `x`
  // (or centred on it, or ending at it). When `max_ancho` is given and the
  // text is wider, it is drawn smaller, down to 60 % of `tamano`, and cut
  // at that width. Returns the width drawn.
  double texto(std::string_view texto, double x, double y, double tamano, double max_ancho = 0,
               Alinear alinear = Alinear::kIzquierda) {
    const stamping::LineaDocumento linea = catalogo_.componer_documento(texto);
    if (linea.glifos.empty()) return 0;
    double ancho = linea.avance * tamano;
    bool recortar = false;
    if (max_ancho > 0 && ancho > max_ancho) {
      tamano = std::max(tamano * max_ancho / ancho, tamano * 0.6);
      ancho = linea.avance * tamano;
      recortar = ancho > max_ancho;
    }
    if (alinear == Alinear::kCentro) x -= ancho / 2;
    if (alinear == Alinear::kDerecha) x -= ancho;
    cairo_font_face_t* cara = cara_de(linea.cara);
    if (!cara) return 0;
    glifos_.clear();
    for (const stamping::GlifoDocumento& g : linea.glifos) {
      glifos_.push_back({g.glifo, x + g.x * tamano, y - g.y * tamano});
    }
    grupos_.clear();
    for (const stamping::GrupoDocumento& g : linea.grupos) grupos_.push_back({g.bytes, g.glifos});
    cairo_save(cr_);
    if (recortar) {
      cairo_rectangle(cr_, x, y - tamano * 2, max_ancho, tamano * 3);
      cairo_clip(cr_);
    }
    cairo_set_font_face(cr_, cara);
    cairo_set_font_size(cr_, tamano);
    cairo_show_text_glyphs(cr_, linea.texto.data(), static_cast<int>(linea.texto.size()),
                           glifos_.data(), static_cast<int>(glifos_.size()), grupos_.data(),
                           static_cast<int>(grupos_.size()), cairo_text_cluster_flags_t{});
    cairo_restore(cr_);
    return recortar ? max_ancho : ancho;
  }

  // The width `texto` takes at `tamano` points.
  double ancho(std::string_view texto, double tamano) {
    return catalogo_.componer_documento(texto).avance * tamano;
  }

  cairo_t* cr() const { return cr_; }

 private:
  // cairo's face for the FreeType face `cara`, made once per document.
  cairo_font_face_t* cara_de(FT_FaceRec_* cara) {
    if (cara != cara_ft_) {
      cara_.reset(cairo_ft_font_face_create_for_ft_face(cara, 0));
      cara_ft_ = cara;
    }
    return cara_.get();
  }

  cairo_t* cr_;
  stamping::CatalogoFuentes& catalogo_;
  FT_FaceRec_* cara_ft_ = nullptr;
  CaraCairo cara_;
  std::vector<cairo_glyph_t> glifos_;
  std::vector<cairo_text_cluster_t> grupos_;
};

// Each photo's place in the document is a named destination, "foto-N" by
// its number, which the index's rows and the overview's points link to:
// a name, unlike a page number, can be linked to before its page is drawn.
std::string destino_de_foto(std::size_t numero) { return "foto-" + std::to_string(numero); }

// A point of this page as a tag's attribute: a point before the decimals,
// whatever the process's locale.
std::string numero_tag(double v) { return fijo(v, 2); }

// Marks (x, y) of this page as photo `numero`'s place.
void marcar_destino(cairo_t* cr, std::size_t numero, double x, double y) {
  const std::string atributos = "name='" + destino_de_foto(numero) + "' x=" + numero_tag(x) +
                                " y=" + numero_tag(y);
  cairo_tag_begin(cr, CAIRO_TAG_DEST, atributos.c_str());
  cairo_tag_end(cr, CAIRO_TAG_DEST);
}

// While it lives, `zona` of this page is a link to photo `numero`'s place,
// and what is drawn meanwhile is the link's content.
class Enlace {
 public:
  Enlace(cairo_t* cr, std::size_t numero, const Rectangulo& zona) : cr_(cr) {
    const std::string atributos = "dest='" + destino_de_foto(numero) + "' rect=[" +
                                  numero_tag(zona.x) + " " + numero_tag(zona.y) + " " +
                                  numero_tag(zona.ancho) + " " + numero_tag(zona.alto) + "]";
    cairo_tag_begin(cr_, CAIRO_TAG_LINK, atributos.c_str());
  }
  ~Enlace() { cairo_tag_end(cr_, CAIRO_TAG_LINK); }
  Enlace(const Enlace&) = delete;
  Enlace& operator=(const Enlace&) = delete;

 private:
  cairo_t* cr_;
};

constexpr double kTamanoCabecera = 8;
constexpr double kTamanoIndice = 6.5;
constexpr double kInterlineaIndice = 9;

// The heading line of a page: the title at the left, the page's number at
// the right, and a rule under them.
void cabecera(Lienzo& lienzo, const OpcionesInforme& opciones, std::size_t pagina) {
  const TamanoPapel t = tamano_papel(opciones.papel);
  const double base = kMargen + kTamanoCabecera;
  const std::string numero = "Página " + std::to_string(pagina);
  const double ancho_numero = lienzo.ancho(numero, kTamanoCabecera);
  lienzo.texto(opciones.titulo, kMargen, base, kTamanoCabecera,
               t.ancho - 2 * kMargen - ancho_numero - 12);
  lienzo.texto(numero, t.ancho - kMargen, base, kTamanoCabecera, 0, Lienzo::Alinear::kDerecha);
  cairo_t* cr = lienzo.cr();
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.5);
  cairo_move_to(cr, kMargen, base + 5);
  cairo_line_to(cr, t.ancho - kMargen, base + 5);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
}

// The overview of `fotos` (indices into them in capture order, numbered from
// 1) in `marco`.
void vista_del_vuelo(Lienzo& lienzo, const std::vector<FotoInforme>& fotos,
                     const std::vector<std::size_t>& orden, const Rectangulo& marco, bool pies) {
  cairo_t* cr = lienzo.cr();
  cairo_set_line_width(cr, 0.75);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_rectangle(cr, marco.x, marco.y, marco.ancho, marco.alto);
  cairo_stroke(cr);

  std::vector<PuntoGeo> geo;
  std::vector<std::size_t> numeros;
  for (std::size_t i = 0; i < orden.size(); ++i) {
    if (const auto& p = fotos[orden[i]].posicion) {
      geo.push_back(*p);
      numeros.push_back(i + 1);
    }
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (geo.empty()) {
    lienzo.texto("Ninguna foto tiene posición: no hay vista del vuelo.", marco.x + marco.ancho / 2,
                 marco.y + marco.alto / 2, 10, marco.ancho - 20, Lienzo::Alinear::kCentro);
    return;
  }
  constexpr double kMargenVista = 30;
  const VistaVuelo vista = ajustar_vista(geo, marco, kMargenVista);

  // The track, in capture order.
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.8);
  cairo_set_line_width(cr, 0.6);
  for (std::size_t i = 0; i < vista.puntos.size(); ++i) {
    if (i == 0) {
      cairo_move_to(cr, vista.puntos[i].x, vista.puntos[i].y);
    } else {
      cairo_line_to(cr, vista.puntos[i].x, vista.puntos[i].y);
    }
  }
  cairo_stroke(cr);
  // Every point, then the numbers that find room; each point, with its
  // number when drawn, links to its photo.
  constexpr double kRadio = 2.2;
  cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
  for (const PuntoPagina& p : vista.puntos) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, p.x, p.y, kRadio, 0, 2 * std::numbers::pi);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  constexpr double kTamanoNumero = 6;
  std::vector<Rectangulo> ocupados;
  for (std::size_t i = 0; i < vista.puntos.size(); ++i) {
    const std::string n = std::to_string(numeros[i]);
    const Rectangulo caja{vista.puntos[i].x + kRadio + 1, vista.puntos[i].y - kTamanoNumero,
                          lienzo.ancho(n, kTamanoNumero), kTamanoNumero};
    const bool libre = std::none_of(ocupados.begin(), ocupados.end(), [&](const Rectangulo& o) {
      return caja.x < o.x + o.ancho && o.x < caja.x + caja.ancho && caja.y < o.y + o.alto &&
             o.y < caja.y + caja.alto;
    });
    const Rectangulo punto{vista.puntos[i].x - kRadio, vista.puntos[i].y - kRadio, 2 * kRadio,
                           2 * kRadio};
    const Enlace enlace(cr, numeros[i],
                        libre ? Rectangulo{punto.x, caja.y, caja.x + caja.ancho - punto.x,
                                           std::max(caja.alto, punto.y + punto.alto - caja.y)}
                              : punto);
    if (!libre) continue;
    ocupados.push_back(caja);
    lienzo.texto(n, caja.x, caja.y + kTamanoNumero * 0.8, kTamanoNumero);
  }

  // Scale bar at the bottom left.
  const BarraEscala barra = barra_escala(vista.metros_por_punto, marco.ancho / 4, pies);
  const double bx = marco.x + 12, by = marco.y + marco.alto - 12;
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, bx, by - 3);
  cairo_line_to(cr, bx, by);
  cairo_line_to(cr, bx + barra.largo_puntos, by);
  cairo_line_to(cr, bx + barra.largo_puntos, by - 3);
  cairo_stroke(cr);
  lienzo.texto(barra.texto, bx + barra.largo_puntos / 2, by - 5, 7, 0, Lienzo::Alinear::kCentro);

  // North arrow at the top right.
  const double nx = marco.x + marco.ancho - 18, ny = marco.y + 12;
  cairo_move_to(cr, nx, ny);
  cairo_line_to(cr, nx + 5, ny + 16);
  cairo_line_to(cr, nx, ny + 12);
  cairo_line_to(cr, nx - 5, ny + 16);
  cairo_close_path(cr);
  cairo_fill(cr);
  lienzo.texto("N", nx, ny + 26, 8, 0, Lienzo::Alinear::kCentro);

  // The corners' coordinates, outside the frame.
  lienzo.texto(texto_grados(vista.noroeste.lat, true) + ", " + texto_grados(vista.noroeste.lon, false),
               marco.x, marco.y - 3, 6.5);
  lienzo.texto(texto_grados(vista.sureste.lat, true) + ", " + texto_grados(vista.sureste.lon, false),
               marco.x + marco.ancho, marco.y + marco.alto + 8, 6.5, 0, Lienzo::Alinear::kDerecha);
}

void portada(Lienzo& lienzo, const std::vector<FotoInforme>& fotos,
             const std::vector<std::size_t>& orden, const OpcionesInforme& opciones,
             std::string_view programa) {
  const TamanoPapel t = tamano_papel(opciones.papel);
  const double ancho = t.ancho - 2 * kMargen;
  double y = kMargen + 24;
  lienzo.texto(opciones.titulo, kMargen, y, 22, ancho);
  y += 20;
  if (!opciones.autor.empty()) {
    lienzo.texto(opciones.autor, kMargen, y, 12, ancho);
    y += 16;
  }
  y += 8;
  // First and last dates in capture order: those with a date come first.
  std::optional<std::size_t> primera, ultima;
  for (const std::size_t i : orden) {
    if (!fotos[i].fecha) continue;
    if (!primera) primera = i;
    ultima = i;
  }
  std::string fechas = "Fecha de captura desconocida";
  if (primera) {
    fechas = fotos[*primera].fecha_texto == fotos[*ultima].fecha_texto
                 ? "Fecha de captura: " + fotos[*primera].fecha_texto
                 : "Fechas de captura: " + fotos[*primera].fecha_texto + " a " +
                       fotos[*ultima].fecha_texto;
  }
  const std::size_t fallidas = fotos.size() - orden.size();
  const std::size_t sin_posicion = static_cast<std::size_t>(std::count_if(
      orden.begin(), orden.end(), [&](std::size_t i) { return !fotos[i].posicion; }));
  const std::string lineas[] = {
      fechas,
      "Fotos: " + std::to_string(orden.size()),
      "Sin posición: " + std::to_string(sin_posicion),
      "Fallidas: " + std::to_string(fallidas),
      opciones.banda.empty() ? std::string() : "Banda: " + opciones.banda,
      "Generado con " + std::string(programa),
  };
  for (const std::string& l : lineas) {
    if (l.empty()) continue;
    lienzo.texto(l, kMargen, y, 10, ancho);
    y += 14;
  }
  y += 6;
  lienzo.texto("Vista del vuelo", kMargen, y, 11);
  y += 14;
  const Rectangulo marco{kMargen, y, ancho, t.alto - kMargen - 12 - y};
  vista_del_vuelo(lienzo, fotos, orden, marco, opciones.pies);
}

// The picture of `foto` in `caja`; returns where it went.
Rectangulo dibujar_imagen(Lienzo& lienzo, const FotoInforme& foto, const Rectangulo& caja,
                          int lado_max) {
  cairo_t* cr = lienzo.cr();
  ImagenReducida imagen;
  std::string problema;
  try {
    std::string reducida;
    if (foto.jpeg_reducido) {
      try {
        reducida = foto.jpeg_reducido();
      } catch (const std::exception&) {
        // Lost with the run's scratch file: the copy still gives it.
      }
    }
    if (reducida.empty()) {
      imagen = reducir_copia(stamping::ArchivoOrigen(foto.copia), lado_max);
    } else {
      int ancho = 0, alto = 0;
      {
        const stamping::DecodificadorJpeg jpeg(reducida);
        ancho = jpeg.ancho();
        alto = jpeg.alto();
      }
      imagen = {std::move(reducida), ancho, alto};
    }
  } catch (const stamping::ErrorOverlay& e) {
    problema = e.motivo();
  } catch (const std::exception& e) {
    problema = e.what();
  }
  if (!problema.empty()) {
    const Rectangulo r{caja.x, caja.y, caja.ancho, std::min(caja.alto, caja.ancho * 0.75)};
    cairo_set_source_rgb(cr, 0.92, 0.92, 0.92);
    cairo_rectangle(cr, r.x, r.y, r.ancho, r.alto);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    lienzo.texto("Imagen no disponible: " + problema, r.x + r.ancho / 2, r.y + r.alto / 2, 8,
                 r.ancho - 10, Lienzo::Alinear::kCentro);
    return r;
  }
  const Rectangulo r = ajustar_imagen(caja, imagen.ancho, imagen.alto);
  // The picture's pixels are never drawn from: the document carries the
  // JPEG data itself, which cairo passes through. The surface only gives
  // its size.
  Superficie superficie(cairo_image_surface_create(CAIRO_FORMAT_RGB24, imagen.ancho, imagen.alto));
  auto* datos = new std::string(std::move(imagen.jpeg));
  const cairo_status_t estado = cairo_surface_set_mime_data(
      superficie.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(datos->data()),
      datos->size(), [](void* d) { delete static_cast<std::string*>(d); }, datos);
  if (estado != CAIRO_STATUS_SUCCESS) {
    delete datos;
    throw std::runtime_error(cairo_status_to_string(estado));
  }
  cairo_save(cr);
  cairo_translate(cr, r.x, r.y);
  cairo_scale(cr, r.ancho / imagen.ancho, r.alto / imagen.alto);
  cairo_set_source_surface(cr, superficie.get(), 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return r;
}

// The values of a photo as "label: value" lines, as many as kCamposFoto.
std::vector<std::string> campos(const FotoInforme& foto) {
  const auto o_nd = [](const std::string& v) { return v.empty() ? std::string(kNoDisponible) : v; };
  // In pairs that read across two columns as well as down one.
  return {
      "Fecha y hora: " + o_nd(foto.fecha_texto),
      "Rumbo: " + o_nd(foto.rumbo),
      "Latitud: " + o_nd(foto.latitud) + " (" + grados_decimales_texto(foto.posicion, true) + ")",
      "Longitud: " + o_nd(foto.longitud) + " (" + grados_decimales_texto(foto.posicion, false) + ")",
      "Altitud: " + o_nd(foto.altitud),
      "Altitud relativa: " + o_nd(foto.altitud_relativa),
      "Texto: " + o_nd(foto.texto_propio),
  };
}

void pagina_de_fotos(Lienzo& lienzo, const std::vector<FotoInforme>& fotos,
                     const std::vector<std::size_t>& orden, std::size_t primera,
                     const OpcionesInforme& opciones, std::size_t pagina) {
  cabecera(lienzo, opciones, pagina);
  const std::vector<Hueco> lista = huecos(opciones.papel, opciones.fotos_por_pagina);
  const int lado_max = lado_maximo_px(opciones.fotos_por_pagina);
  for (std::size_t k = 0; k < lista.size() && primera + k < orden.size(); ++k) {
    const Hueco& h = lista[k];
    const FotoInforme& foto = fotos[orden[primera + k]];
    marcar_destino(lienzo.cr(), primera + k + 1, h.caja.x, h.caja.y);
    const Rectangulo imagen = dibujar_imagen(lienzo, foto, h.imagen, lado_max);
    double y = imagen.y + imagen.alto + 4 + h.tamano_letra;
    lienzo.texto(std::to_string(primera + k + 1) + " · " + foto.ruta, h.caja.x, y,
                 h.tamano_letra + 1, h.caja.ancho);
    y += h.interlinea;
    const double columna = h.caja.ancho / h.columnas;
    const std::vector<std::string> lineas = campos(foto);
    for (std::size_t i = 0; i < lineas.size(); ++i) {
      const auto c = static_cast<int>(i) % h.columnas;
      lienzo.texto(lineas[i], h.caja.x + c * columna, y, h.tamano_letra, columna - 6);
      if (c == h.columnas - 1 || i + 1 == lineas.size()) y += h.interlinea;
    }
  }
}

// The index's columns: heading and width as a share of the page's.
struct Columna {
  const char* titulo;
  double parte;
};
constexpr Columna kColumnas[] = {
    {"N.º", 0.045},   {"Ruta", 0.245},      {"Fecha y hora", 0.2}, {"Latitud", 0.125},
    {"Longitud", 0.125}, {"Altitud", 0.08}, {"Alt. relativa", 0.1}, {"Página", 0.08},
};

class Indice {
 public:
  Indice(Lienzo& lienzo, const OpcionesInforme& opciones, std::size_t pagina)
      : lienzo_(lienzo), opciones_(opciones), pagina_(pagina), caja_(contenido(opciones.papel)) {}

  // One row of cells, on a new page when this one is full; with `foto`,
  // the whole row links to that photo's place.
  void fila(const std::vector<std::string>& celdas,
            std::optional<std::size_t> foto = std::nullopt) {
    sitio();
    std::optional<Enlace> enlace;
    if (foto) {
      enlace.emplace(lienzo_.cr(), *foto,
                     Rectangulo{caja_.x, y_ - kTamanoIndice, caja_.ancho, kInterlineaIndice});
    }
    double x = caja_.x;
    for (std::size_t i = 0; i < celdas.size() && i < std::size(kColumnas); ++i) {
      const double ancho = kColumnas[i].parte * caja_.ancho;
      lienzo_.texto(celdas[i], x, y_, kTamanoIndice, ancho - 4);
      x += ancho;
    }
    y_ += kInterlineaIndice;
  }

  // A line across the whole width.
  void linea(const std::string& texto, double tamano) {
    sitio();
    lienzo_.texto(texto, caja_.x, y_, tamano, caja_.ancho);
    y_ += kInterlineaIndice;
  }

  void titulo(const std::string& texto) {
    if (y_ > 0) y_ += kInterlineaIndice;
    linea(texto, 10);
    y_ += 4;
  }

  void encabezado() {
    std::vector<std::string> titulos;
    for (const Columna& c : kColumnas) titulos.emplace_back(c.titulo);
    fila(titulos);
  }

  void terminar() {
    if (y_ > 0) cairo_show_page(lienzo_.cr());
  }

 private:
  void sitio() {
    if (y_ > 0 && y_ <= caja_.y + caja_.alto) return;
    if (y_ > 0) cairo_show_page(lienzo_.cr());
    cabecera(lienzo_, opciones_, pagina_++);
    y_ = caja_.y + kInterlineaIndice;
  }

  Lienzo& lienzo_;
  const OpcionesInforme& opciones_;
  std::size_t pagina_;
  Rectangulo caja_;
  double y_ = 0;
};

void indice(Lienzo& lienzo, const std::vector<FotoInforme>& fotos,
            const std::vector<std::size_t>& orden, const OpcionesInforme& opciones,
            std::size_t pagina) {
  Indice indice(lienzo, opciones, pagina);
  indice.titulo("Índice");
  indice.encabezado();
  const std::size_t por_pagina =
      static_cast<std::size_t>(fotos_por_pagina_valido(opciones.fotos_por_pagina)
                                   ? opciones.fotos_por_pagina
                                   : 2);
  const auto o_nd = [](const std::string& v) { return v.empty() ? std::string(kNoDisponible) : v; };
  for (std::size_t n = 0; n < orden.size(); ++n) {
    const FotoInforme& f = fotos[orden[n]];
    indice.fila({std::to_string(n + 1), f.ruta, o_nd(f.fecha_texto), o_nd(f.latitud),
                 o_nd(f.longitud), o_nd(f.altitud), o_nd(f.altitud_relativa),
                 std::to_string(2 + n / por_pagina)},
                n + 1);
  }
  if (orden.size() < fotos.size()) {
    indice.titulo("Fotos que no se pudieron procesar");
    for (const FotoInforme& f : fotos) {
      if (f.fallida) indice.linea(f.ruta + ": " + f.motivo, kTamanoIndice + 0.5);
    }
  }
  indice.terminar();
}

std::string texto_cairo(cairo_status_t estado) { return cairo_status_to_string(estado); }

}  // namespace

std::vector<std::size_t> orden_de_captura(const std::vector<FotoInforme>& fotos) {
  std::vector<std::size_t> orden;
  for (std::size_t i = 0; i < fotos.size(); ++i) {
    if (!fotos[i].fallida) orden.push_back(i);
  }
  const auto clave = [&](std::size_t i) {
    const FotoInforme& f = fotos[i];
    return std::make_tuple(!f.fecha.has_value(), f.fecha ? segundos(*f.fecha) : 0LL,
                           std::string_view(f.ruta), i);
  };
  std::sort(orden.begin(), orden.end(),
            [&](std::size_t a, std::size_t b) { return clave(a) < clave(b); });
  return orden;
}

std::string grados_decimales_texto(const std::optional<PuntoGeo>& posicion, bool es_latitud) {
  if (!posicion) return kNoDisponible;
  return fijo(es_latitud ? posicion->lat : posicion->lon, 7) + "°";
}

void escribir_informe(const std::vector<FotoInforme>& fotos, const OpcionesInforme& opciones,
                      std::string_view programa, const std::string& carpeta,
                      const std::string& nombre) {
  const std::lock_guard<std::mutex> cerrojo(cerrojo_del_proceso());
  stamping::CatalogoFuentes& catalogo = catalogo_del_proceso();
  stamping::SalidaAtomica salida(carpeta, nombre);
  Flujo flujo{salida.archivo()};
  const TamanoPapel papel = tamano_papel(opciones.papel);
  Superficie pdf(
      cairo_pdf_surface_create_for_stream(escribir_flujo, &flujo, papel.ancho, papel.alto));
  const auto comprobar = [&](cairo_status_t estado) {
    if (estado == CAIRO_STATUS_SUCCESS) return;
    if (flujo.error != 0) {
      throw std::runtime_error(stamping::con_causa("no se pudo escribir " + salida.ruta_final(), flujo.error));
    }
    throw std::runtime_error("no se pudo escribir " + salida.ruta_final() + ": " + texto_cairo(estado));
  };
  comprobar(cairo_surface_status(pdf.get()));
  // Title and author as the document's own, valid UTF-8 whatever was given.
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_TITLE,
                                 catalogo.componer_documento(opciones.titulo).texto.c_str());
  if (!opciones.autor.empty()) {
    cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_AUTHOR,
                                   catalogo.componer_documento(opciones.autor).texto.c_str());
  }
  cairo_pdf_surface_set_metadata(pdf.get(), CAIRO_PDF_METADATA_CREATOR,
                                 catalogo.componer_documento(programa).texto.c_str());
  {
    Contexto cr(cairo_create(pdf.get()));
    // The whole document is one "Document" element: cairo 1.16 writes the
    // links' structure only under such a root, and without one the file
    // refers to objects it never writes.
    cairo_tag_begin(cr.get(), "Document", "");
    Lienzo lienzo(cr.get(), catalogo);
    const std::vector<std::size_t> orden = orden_de_captura(fotos);
    portada(lienzo, fotos, orden, opciones, programa);
    cairo_show_page(cr.get());
    comprobar(cairo_status(cr.get()));
    const std::size_t por_pagina = huecos(opciones.papel, opciones.fotos_por_pagina).size();
    std::size_t pagina = 2;
    for (std::size_t primera = 0; primera < orden.size(); primera += por_pagina) {
      pagina_de_fotos(lienzo, fotos, orden, primera, opciones, pagina++);
      cairo_show_page(cr.get());
      // Stops at the first write error, not after the whole document.
      comprobar(cairo_status(cr.get()));
    }
    indice(lienzo, fotos, orden, opciones, pagina);
    cairo_tag_end(cr.get(), "Document");
    comprobar(cairo_status(cr.get()));
  }
  cairo_surface_finish(pdf.get());
  comprobar(cairo_surface_status(pdf.get()));
  salida.confirmar();
}

}  // namespace informe
