/*
 * Finds a photo's capture time and camera heading by trying sources in a fixed order and keeping
 * the first valid value with a record of where it came from. leer_fecha_rumbo splits the bytes
 * into XMP segments and EXIF values, then hands both to leer_fecha and leer_rumbo, which fill one
 * shared FechaRumbo. Date texts from EXIF, XMP and GPS all go through interpretar_fecha, so the
 * same calendar checks hold for each. Exceptions stop at the two noexcept readers.
 */
#include "metadatos/fecha_rumbo.h"

#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "metadatos/decimal.h"
#include "metadatos/exif_gps.h"
#include "metadatos/metadatos_dji.h"
#include "metadatos/posicion.h"

namespace stamping {
namespace {

// Also drops NULs, which can pad a fixed-length text field. The result is a view into the caller's
// bytes and lives no longer than they do.
std::string_view recortar(std::string_view t) {
  const auto blanco = [](char c) { return c == ' ' || c == '\0'; };
  while (!t.empty() && blanco(t.front())) t.remove_prefix(1);
  while (!t.empty() && blanco(t.back())) t.remove_suffix(1);
  return t;
}

// `n` decimal digits at `pos`.
bool cifras(std::string_view t, std::size_t pos, std::size_t n, int& v) {
  // Checked before any read, so a text that is too short fails here and callers may ask for
  // positions past its end. On failure `v` may hold a partial number and must not be used.
  if (pos + n > t.size()) return false;
  v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    v = v * 10 + (t[i] - '0');
  }
  return true;
}

// `mes` must be 1 to 12, since it indexes the table; interpretar_fecha checks that first. For
// February, 2024 and 2000 give 29, while 1900 and 2023 give 28.
int dias_del_mes(int anio, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bisiesto = (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0;
  return mes == 2 && bisiesto ? 29 : kDias[mes - 1];
}

using Busqueda = std::optional<std::string_view> (*)(std::string_view, std::string_view) noexcept;
constexpr Busqueda kFormasXmp[] = {primer_atributo_dji, primer_elemento_xmp};

// The XMP's segments: a search reads them alone.
using Xmp = std::vector<std::string_view>;

// The first attribute or element `nombre` of `xmp` that `valido` takes: in
// each segment, an attribute before an element.
template <typename T, typename F>
std::optional<T> en_xmp(const Xmp& xmp, std::string_view nombre, F&& valido) {
  for (const std::string_view segmento : xmp) {
    for (const Busqueda buscar : kFormasXmp) {
      // Each search gives at most one candidate. When `valido` refuses it, the next form or
      // segment is tried, not a later occurrence of the same form in this segment.
      if (const auto v = buscar(segmento, nombre)) {
        if (std::optional<T> t = valido(*v)) return t;
      }
    }
  }
  return std::nullopt;
}

std::optional<FechaCaptura> fecha_xmp(const Xmp& xmp, std::string_view nombre) {
  return en_xmp<FechaCaptura>(xmp, nombre, interpretar_fecha);
}

// The offset of the first of the tags that gives a valid one.
std::optional<int> desfase_de(std::initializer_list<const std::optional<std::string>*> tags) {
  for (const auto* texto : tags) {
    if (*texto) {
      if (auto d = interpretar_desfase(**texto)) return d;
    }
  }
  return std::nullopt;
}

void leer_fecha(const Xmp& xmp, const FechaRumboExif& exif, FechaRumbo& r) {
  // Both XMP dates are read up front, even when an EXIF date wins, because they may supply its
  // missing zone.
  const std::optional<FechaCaptura> xmp_creada = fecha_xmp(xmp, "xmp:CreateDate");
  const std::optional<FechaCaptura> xmp_original = fecha_xmp(xmp, "exif:DateTimeOriginal");
  const struct {
    const std::optional<std::string>& fecha;
    std::optional<int> desfase;
    FuenteFecha fuente;
  } de_exif[] = {
      {exif.fecha_original, desfase_de({&exif.desfase_original, &exif.desfase}),
       FuenteFecha::kExifOriginal},
      {exif.fecha_digitalizada, desfase_de({&exif.desfase_digitalizada, &exif.desfase}),
       FuenteFecha::kExifDigitalizada},
      {exif.fecha_ifd0, desfase_de({&exif.desfase}), FuenteFecha::kExifIfd0},
  };
  const auto de_la_exif = [&](int i) {
    std::optional<FechaCaptura> f = de_exif[i].fecha ? interpretar_fecha(*de_exif[i].fecha)
                                                     : std::nullopt;
    if (!f) return false;
    // An offset tag overrides a zone written in the date text itself.
    if (de_exif[i].desfase) f->desfase_min = de_exif[i].desfase;
    // The same moment in the XMP, with the zone the EXIF left out.
    for (const auto& x : {xmp_creada, xmp_original}) {
      if (f->desfase_min || !x || !x->desfase_min) continue;
      // Equality covers the zone too, so it is cleared before comparing. EXIF 15:12:08 and XMP
      // 15:12:08.120+02:00 match once the fraction is dropped, and the date takes 120 minutes.
      FechaCaptura sin_zona = *x;
      sin_zona.desfase_min.reset();
      if (sin_zona == *f) f->desfase_min = x->desfase_min;
    }
    r.fecha = f;
    r.fuente_fecha = de_exif[i].fuente;
    return true;
  };
  if (de_la_exif(0) || de_la_exif(1)) return;
  if (xmp_creada || xmp_original) {
    r.fecha = xmp_creada ? xmp_creada : xmp_original;
    r.fuente_fecha = xmp_creada ? FuenteFecha::kXmpCreateDate : FuenteFecha::kXmpDateTimeOriginal;
    return;
  }
  if (de_la_exif(2)) return;
  if (exif.gps_fecha && exif.gps_hora) {
    const auto& h = *exif.gps_hora;
    // Keeps each part to two digits, so the text is nine characters and fits `hora`. Real limits,
    // such as hour 23, are left to interpretar_fecha.
    if (h[0] < 100 && h[1] < 100 && h[2] < 100) {
      char hora[16];
      std::snprintf(hora, sizeof hora, " %02u:%02u:%02u", h[0], h[1], h[2]);
      std::optional<FechaCaptura> f = interpretar_fecha(*exif.gps_fecha + hora);
      if (f && !f->desfase_min) {
        // Zero states UTC; leaving it empty would mean an unknown zone.
        f->desfase_min = 0;
        r.fecha = f;
        r.fuente_fecha = FuenteFecha::kGps;
      }
    }
  }
}

void leer_rumbo(const Xmp& xmp, const FechaRumboExif& exif, FechaRumbo& r) {
  const auto numero = [](std::string_view v) -> std::optional<std::string> {
    if (!es_decimal(v)) return std::nullopt;
    return std::string(v);
  };
  for (const auto& [nombre, fuente] : {std::pair{"GimbalYawDegree", FuenteRumbo::kGimbal},
                                       std::pair{"FlightYawDegree", FuenteRumbo::kVuelo}}) {
    // Searches all the segments for one name before trying the next, so a gimbal value in a later
    // segment still wins over a flight value in an earlier one.
    if (auto grados = en_xmp<std::string>(xmp, nombre, numero)) {
      r.rumbo = RumboCamara{std::move(*grados), false};
      r.fuente_rumbo = fuente;
      return;
    }
  }
  if (exif.rumbo) {
    // Any reference other than 'M' counts as true north.
    r.rumbo = RumboCamara{*exif.rumbo, exif.rumbo_ref == 'M'};
    r.fuente_rumbo = FuenteRumbo::kExifGps;
  }
}

}  // namespace

std::string_view nombre_fuente(FuenteFecha f) noexcept {
  switch (f) {
    case FuenteFecha::kExifOriginal: return "exif:DateTimeOriginal";
    case FuenteFecha::kExifDigitalizada: return "exif:CreateDate";
    case FuenteFecha::kXmpCreateDate: return "xmp:CreateDate";
    case FuenteFecha::kXmpDateTimeOriginal: return "xmp:DateTimeOriginal";
    case FuenteFecha::kExifIfd0: return "exif:DateTime";
    case FuenteFecha::kGps: return "gps";
    case FuenteFecha::kNinguna: break;
  }
  return "";
}

std::string_view nombre_fuente(FuenteRumbo f) noexcept {
  switch (f) {
    case FuenteRumbo::kGimbal: return "xmp:GimbalYawDegree";
    case FuenteRumbo::kVuelo: return "xmp:FlightYawDegree";
    case FuenteRumbo::kExifGps: return "exif:GPSImgDirection";
    case FuenteRumbo::kNinguna: break;
  }
  return "";
}

std::optional<int> interpretar_desfase(std::string_view texto) noexcept {
  const std::string_view t = recortar(texto);
  if (t == "Z") return 0;
  int horas = 0, minutos = 0;
  if (t.size() < 3 || (t[0] != '+' && t[0] != '-') || !cifras(t, 1, 2, horas)) return std::nullopt;
  std::string_view resto = t.substr(3);
  // The colon goes only when two characters follow it: "+02:" keeps its colon and is refused by
  // the next check.
  if (resto.size() == 3 && resto[0] == ':') resto.remove_prefix(1);
  if (!resto.empty() && (resto.size() != 2 || !cifras(resto, 0, 2, minutos))) return std::nullopt;
  if (horas > 18 || minutos > 59) return std::nullopt;
  // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
  const int total = horas * 60 + minutos;
  return t[0] == '-' ? -total : total;
}

std::optional<FechaCaptura> interpretar_fecha(std::string_view texto) noexcept {
  const std::string_view t = recortar(texto);
  FechaCaptura f;
  // YYYY?MM?DD?hh:mm, the date's two separators alike.
  if (!cifras(t, 0, 4, f.anio) || t.size() < 16 || (t[4] != ':' && t[4] != '-') ||
      t[7] != t[4] || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' ||
      !cifras(t, 5, 2, f.mes) || !cifras(t, 8, 2, f.dia) || !cifras(t, 11, 2, f.hora) ||
      !cifras(t, 14, 2, f.minuto))
    return std::nullopt;
  // Just past the minutes. Seconds and zone are optional from here, and a fraction needs seconds
  // before it.
  std::size_t p = 16;
  if (p < t.size() && t[p] == ':') {
    if (!cifras(t, p + 1, 2, f.segundo)) return std::nullopt;
    p += 3;
    if (p < t.size() && t[p] == '.') {
      const std::size_t cifras_desde = ++p;
      while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
      if (p == cifras_desde) return std::nullopt;
    }
  }
  if (p < t.size()) {
    // What is left must be a whole offset, blanks around it allowed; other trailing text refuses
    // the date rather than being ignored.
    f.desfase_min = interpretar_desfase(t.substr(p));
    if (!f.desfase_min) return std::nullopt;
  }
  if (f.anio < 1 || f.mes < 1 || f.mes > 12 || f.dia < 1 || f.dia > dias_del_mes(f.anio, f.mes) ||
      f.hora > 23 || f.minuto > 59 || f.segundo > 60)
    return std::nullopt;
  return f;
}

FechaRumbo leer_fecha_rumbo(std::string_view bytes, bool fecha, bool rumbo) noexcept {
  FechaRumbo r;
  if (!fecha && !rumbo) return r;
  try {
    Xmp xmp = cargas_app1(bytes);
    // XMP packets, standard and extended, name Adobe's namespace first;
    // EXIF and a thermal camera's readings (FLIR's, hundreds of kilobytes
    // in APP1 too) need no search.
    std::erase_if(xmp, [](std::string_view c) { return !c.starts_with("http://ns.adobe.com/"); });
    const FechaRumboExif exif = leer_fecha_rumbo_exif(bytes);
    if (fecha) leer_fecha(xmp, exif, r);
    if (rumbo) leer_rumbo(xmp, exif, r);
  } catch (...) {
    // Out of memory: what was found so far stands.
  }
  return r;
}

FechaRumbo leer_fecha_rumbo_foto(const ArchivoOrigen& archivo, bool fecha, bool rumbo) noexcept {
  if (!fecha && !rumbo) return {};
  try {
    // The result owns its heading text, so it stays valid after the header's bytes are gone.
    return leer_fecha_rumbo(leer_cabecera_jpeg(archivo), fecha, rumbo);
  } catch (...) {
    return {};
  }
}

}  // namespace stamping
