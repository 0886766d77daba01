#include "metadatos/copia_metadatos.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "metadatos/exif_gps.h"
#include "metadatos/tiff.h"

namespace stamping {
namespace {

constexpr std::string_view kIdXmp("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kIdXmpExtendido("http://ns.adobe.com/xmp/extension/\0", 35);

constexpr uint16_t kOrientacion = 0x0112, kAnchoTiff = 0x0100, kAltoTiff = 0x0101,
                   kPunteroExif = 0x8769, kAnchoExif = 0xA002, kAltoExif = 0xA003;

// What the copy's tag `etiqueta` must read, in IFD0 or in an Exif IFD.
std::optional<uint32_t> valor_de_copia(uint16_t etiqueta, bool en_ifd_exif, uint32_t ancho,
                                       uint32_t alto) {
  if (!en_ifd_exif && etiqueta == kOrientacion) return 1;
  if (etiqueta == (en_ifd_exif ? kAnchoExif : kAnchoTiff)) return ancho;
  if (etiqueta == (en_ifd_exif ? kAltoExif : kAltoTiff)) return alto;
  return std::nullopt;
}

// Cameras write one Exif IFD; a few more are still walked, but no more, so
// that a hostile block's walk stays short.
constexpr std::size_t kMaxIfdsExif = 4;

// Opens `tiff` and calls `campo(entrada, valor)` for each entry of IFD0 and
// of the Exif IFDs that valor_de_copia() names. Returns where IFD0's link to
// the next IFD lies (perhaps outside the block); nothing when the header or
// IFD0's count can't be read or IFD0 points to more than kMaxIfdsExif
// distinct Exif IFDs (then no Exif IFD is walked).
template <typename F>
std::optional<uint64_t> recorrer_campos(Tiff& tiff, uint32_t ancho, uint32_t alto, F&& campo) {
  uint32_t ifd0;
  if (!tiff.abrir(ifd0)) return std::nullopt;
  std::vector<uint32_t> ifds_exif;
  const std::optional<uint64_t> enlace = recorrer_ifd(tiff, ifd0, [&](const Entrada& e) {
    if (const auto v = valor_de_copia(e.etiqueta, false, ancho, alto)) campo(e, *v);
    uint32_t ifd;
    if (e.etiqueta == kPunteroExif && sub_ifd(tiff, e, ifd)) ifds_exif.push_back(ifd);
  });
  if (!enlace) return std::nullopt;
  std::sort(ifds_exif.begin(), ifds_exif.end());
  ifds_exif.erase(std::unique(ifds_exif.begin(), ifds_exif.end()), ifds_exif.end());
  if (ifds_exif.size() > kMaxIfdsExif) return std::nullopt;
  for (const uint32_t ifd : ifds_exif) {
    recorrer_ifd(tiff, ifd, [&](const Entrada& e) {
      if (const auto v = valor_de_copia(e.etiqueta, true, ancho, alto)) campo(e, *v);
    });
  }
  return enlace;
}

// The value of a SHORT or LONG entry of count 1, as the patch leaves them.
std::optional<uint32_t> entero(const Tiff& tiff, const Entrada& e) {
  if (e.cuenta != 1) return std::nullopt;
  if (uint16_t v; e.tipo == kTipoShort && tiff.leer16(e.pos + 8, v)) return v;
  if (uint32_t v; e.tipo == kTipoLong && tiff.leer32(e.pos + 8, v)) return v;
  return std::nullopt;
}

// Makes the entry `e` of `bloque` read `v`: in its own type when that is a
// SHORT that holds it or a LONG, both of count 1; else rewritten whole.
// Writes nothing that would leave the block.
void fijar(std::string& bloque, bool motorola, const Entrada& e, uint32_t v) {
  if (e.cuenta == 1 && e.tipo == kTipoShort && v <= 0xFFFF) {
    escribir16(bloque, motorola, e.pos + 8, static_cast<uint16_t>(v));
  } else if (e.cuenta == 1 && e.tipo == kTipoLong) {
    escribir32(bloque, motorola, e.pos + 8, v);
  } else if (e.pos + 12 <= bloque.size()) {
    const bool corto = v <= 0xFFFF;
    escribir16(bloque, motorola, e.pos + 2, corto ? kTipoShort : kTipoLong);
    escribir32(bloque, motorola, e.pos + 4, 1);
    // A SHORT lies in the value field's first two bytes in either order.
    if (corto) {
      escribir16(bloque, motorola, e.pos + 8, static_cast<uint16_t>(v));
      escribir16(bloque, motorola, e.pos + 10, 0);
    } else {
      escribir32(bloque, motorola, e.pos + 8, v);
    }
  }
}

// The TIFF block `tiff` patched for the copy, or why it is left out.
std::optional<std::string> exif_para_copia(std::string_view tiff, uint32_t ancho, uint32_t alto,
                                           std::string& motivo) {
  std::string bloque(tiff);
  Tiff lector(bloque);  // sees each patch as it is made
  const auto enlace = recorrer_campos(lector, ancho, alto, [&](const Entrada& e, uint32_t v) {
    fijar(bloque, lector.motorola(), e, v);
  });
  if (!enlace) {
    motivo = "EXIF ilegible";
    return std::nullopt;
  }
  escribir32(bloque, lector.motorola(), *enlace, 0);  // nothing when outside

  // Read back whatever structure the patches left, header and all.
  bool correcto = true;
  const auto enlace_final = recorrer_campos(lector, ancho, alto, [&](const Entrada& e, uint32_t v) {
    if (entero(lector, e) != v) correcto = false;
  });
  uint32_t siguiente = 0;
  if (!enlace_final || !correcto || (lector.leer32(*enlace_final, siguiente) && siguiente != 0)) {
    motivo = "EXIF dañado: su orientación o su tamaño no se pueden corregir";
    return std::nullopt;
  }
  return bloque;
}

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A byte that may continue an XML name (any byte of a multi-byte character).
bool es_de_nombre(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '.' || c == '-' || c == '_' || c == ':';
}

// The occurrence of `nombre` at `i` in an XMP packet: when it is a value,
// where that lies, [desde, hasta); when it is not, `hasta` is where to look
// on from.
struct Ocurrencia {
  bool es_valor;
  std::size_t desde, hasta;
};

// Nothing when the occurrence looks like a value but can't be patched.
std::optional<Ocurrencia> ocurrencia_xmp(std::string_view xml, std::string_view nombre,
                                         std::size_t i) {
  constexpr auto npos = std::string_view::npos;
  const std::size_t fin = i + nombre.size();
  const Ocurrencia ninguna{false, fin, fin};
  const char antes = i > 0 ? xml[i - 1] : '\0';
  if ((i > 0 && es_de_nombre(antes)) || (fin < xml.size() && es_de_nombre(xml[fin])))
    return ninguna;  // inside a longer name
  if (antes == '<') {
    // The opening tag's end, past any quoted attribute values.
    std::size_t p = fin;
    while (p < xml.size() && xml[p] != '>') {
      if (xml[p] == '<') return std::nullopt;
      if (xml[p] == '"' || xml[p] == '\'') {
        p = xml.find(xml[p], p + 1);
        if (p == npos) return std::nullopt;
      }
      ++p;
    }
    if (p == xml.size()) return std::nullopt;
    if (xml[p - 1] == '/') return Ocurrencia{false, p, p};  // an empty element
    const std::size_t texto = p + 1;
    const std::size_t cierre = xml.find('<', texto);
    if (cierre == npos || !xml.substr(cierre).starts_with("</") ||
        !xml.substr(cierre + 2).starts_with(nombre))
      return std::nullopt;  // not text alone: a child, a comment, CDATA
    return Ocurrencia{true, texto, cierre};
  }
  if (!es_blanco(antes)) return ninguna;  // a closing tag, or running text
  std::size_t p = fin;
  while (p < xml.size() && es_blanco(xml[p])) ++p;
  if (p == xml.size() || xml[p] != '=') return ninguna;  // running text
  ++p;
  while (p < xml.size() && es_blanco(xml[p])) ++p;
  if (p == xml.size() || (xml[p] != '"' && xml[p] != '\'')) return std::nullopt;
  const std::size_t cierre = xml.find(xml[p], p + 1);
  if (cierre == npos) return std::nullopt;
  return Ocurrencia{true, p + 1, cierre};
}

// `xml` with every value of `nombre` replaced by `valor`; nothing when one
// can't be.
std::optional<std::string> reemplazar_xmp(std::string_view xml, std::string_view nombre,
                                          std::string_view valor) {
  std::string r;
  std::size_t copiado = 0;
  for (std::size_t i = xml.find(nombre); i != std::string_view::npos; i = xml.find(nombre, i)) {
    const auto o = ocurrencia_xmp(xml, nombre, i);
    if (!o) return std::nullopt;
    if (o->es_valor) {
      r.append(xml, copiado, o->desde - copiado);
      r += valor;
      copiado = o->hasta;
    }
    i = o->hasta;
  }
  r.append(xml, copiado);
  return r;
}

// The XMP packet `xmp` patched for the copy, or why it is left out.
std::optional<std::string> xmp_para_copia(std::string_view xmp, uint32_t ancho, uint32_t alto,
                                          std::string& motivo) {
  const std::string texto_ancho = std::to_string(ancho), texto_alto = std::to_string(alto);
  const std::pair<std::string_view, std::string_view> propiedades[] = {
      {"tiff:Orientation", "1"},
      {"tiff:ImageWidth", texto_ancho},
      {"tiff:ImageLength", texto_alto},
      {"exif:PixelXDimension", texto_ancho},
      {"exif:PixelYDimension", texto_alto},
  };
  std::string r(xmp);
  for (const auto& [nombre, valor] : propiedades) {
    auto nuevo = reemplazar_xmp(r, nombre, valor);
    if (!nuevo) {
      motivo = "XMP dañado: " + std::string(nombre) + " no se puede corregir";
      return std::nullopt;
    }
    r = std::move(*nuevo);
  }
  return r;
}

}  // namespace

MetadatosCopia metadatos_para_copia(const std::vector<std::string_view>& cargas,
                                    uint32_t ancho, uint32_t alto) {
  // The two kinds carried, in the copy's order.
  struct Clase {
    std::string_view id, nombre;
    std::optional<std::string> (*para_copia)(std::string_view, uint32_t, uint32_t, std::string&);
    bool vista = false;
    std::optional<std::string> segmento;
  } clases[] = {{kFirmaExif, "EXIF", exif_para_copia, false, {}},
                {kIdXmp, "XMP", xmp_para_copia, false, {}}};
  MetadatosCopia copia;
  std::size_t extendidos = 0;
  for (const std::string_view carga : cargas) {
    if (carga.starts_with(kIdXmpExtendido)) ++extendidos;
    for (Clase& c : clases) {
      if (!carga.starts_with(c.id)) continue;
      if (c.vista) {
        copia.omitidos.push_back(std::string(c.nombre) + " repetido: solo se copia el primero");
        break;
      }
      c.vista = true;
      std::string motivo;
      const std::optional<std::string> cuerpo =
          c.para_copia(carga.substr(c.id.size()), ancho, alto, motivo);
      if (!cuerpo) {
        copia.omitidos.push_back(std::move(motivo));
      } else if (c.id.size() + cuerpo->size() > kMaxCargaSegmento) {
        copia.omitidos.push_back(std::string(c.nombre) + " demasiado grande (" +
                                 std::to_string(c.id.size() + cuerpo->size()) + " bytes)");
      } else {
        c.segmento = std::string(c.id) + *cuerpo;
      }
    }
  }
  if (extendidos > 0) {
    copia.omitidos.push_back("XMP extendido: no se copia (" + std::to_string(extendidos) +
                             (extendidos == 1 ? " segmento)" : " segmentos)"));
  }
  for (Clase& c : clases) {
    if (c.segmento) copia.segmentos.push_back(std::move(*c.segmento));
  }
  return copia;
}

MetadatosCopia metadatos_para_copia(std::string_view cabecera, uint32_t ancho, uint32_t alto) {
  return metadatos_para_copia(cargas_app1(cabecera), ancho, alto);
}

}  // namespace stamping
