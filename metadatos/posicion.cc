#include "metadatos/posicion.h"

#include <cstdint>
#include <functional>
#include <optional>

#include "metadatos/exif_gps.h"

namespace stamping {
namespace {

using Valor = std::optional<std::string_view>;

bool es_espacio(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first complete `<prefix:nombre>value<` in `xmp`: an opening tag (not a
// closing one) whose name ends in `nombre`, and a value that is more than
// white space.
Valor elemento(std::string_view xmp, std::string_view nombre) {
  const std::string patron = std::string(nombre) + ">";
  for (std::size_t p = xmp.find(patron); p != std::string_view::npos;
       p = xmp.find(patron, p + 1)) {
    std::size_t q = p;  // back over the prefix to the tag's '<'
    while (q > 0 && xmp[q - 1] != '<' && xmp[q - 1] != '>' && xmp[q - 1] != '/' &&
           xmp[q - 1] != '"' && xmp[q - 1] != '=' && !es_espacio(xmp[q - 1]))
      --q;
    if (q == 0 || xmp[q - 1] != '<') continue;
    const std::size_t inicio = p + patron.size();
    const std::size_t cierre = xmp.find('<', inicio);
    if (cierre == std::string_view::npos) return {};
    const std::string_view valor = xmp.substr(inicio, cierre - inicio);
    for (char c : valor) {
      if (!es_espacio(c)) return valor;
    }
  }
  return {};
}

// Digits only, at least one, at most 18 so that they fit in 64 bits.
std::optional<uint64_t> entero(std::string_view s) {
  if (s.empty() || s.size() > 18) return {};
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return {};
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  return v;
}

// Parrot writes its height above the take-off point as a decimal or as a
// fraction; a fraction becomes a decimal with 2 places.
std::optional<std::string> altura_sobre_suelo(std::string_view v) {
  std::string_view cifras = v;
  const bool negativo = cifras.starts_with('-');
  if (negativo || cifras.starts_with('+')) cifras.remove_prefix(1);
  if (const std::size_t barra = cifras.find('/'); barra != std::string_view::npos) {
    const auto n = entero(cifras.substr(0, barra));
    const auto d = entero(cifras.substr(barra + 1));
    if (!n || !d || *d == 0) return {};
    return decimal_con_signo(*n, *d, negativo, 2);
  }
  const std::size_t punto = cifras.find('.');
  if (!entero(cifras.substr(0, punto))) return {};
  if (punto != std::string_view::npos && !entero(cifras.substr(punto + 1))) return {};
  return std::string(v);
}

// The first form of one field that yields a value, strictly valid UTF-8.
struct Forma {
  Valor (*buscar)(std::string_view, std::string_view);
  std::string_view nombre;
};

template <std::size_t N>
std::optional<std::string> primera_forma(std::string_view xmp, const Forma (&formas)[N]) {
  for (const Forma& f : formas) {
    if (const Valor v = f.buscar(xmp, f.nombre)) {
      if (es_utf8_valido(*v)) return std::string(*v);
    }
  }
  return {};
}

constexpr Forma kFormasLat[] = {{elemento, "GpsLatitude"}};
constexpr Forma kFormasLon[] = {
    {primer_atributo_dji, "GpsLongtitude"},
    {elemento, "GpsLongitude"},
    {elemento, "GpsLongtitude"}};
constexpr Forma kFormasAlt[] = {{elemento, "AbsoluteAltitude"}};
constexpr Forma kFormasRel[] = {{elemento, "RelativeAltitude"}};
constexpr Forma kFormasParrot[] = {
    {primer_atributo_dji, "AboveGroundAltitude"}, {elemento, "AboveGroundAltitude"}};

// Fills `campo` from the first source that has it, unless it has a value.
void completar(std::string& campo, Procedencia& procedencia,
               const std::function<std::optional<std::string>()>& xmp,
               const std::optional<std::string>& exif) {
  if (campo != kNoDisponible) {
    procedencia = Procedencia::kXmp;
  } else if (auto v = xmp()) {
    campo = std::move(*v);
    procedencia = Procedencia::kXmp;
  } else if (exif) {
    campo = *exif;
    procedencia = Procedencia::kExif;
  }
}

}  // namespace

std::optional<std::string_view> primer_elemento_xmp(std::string_view xmp,
                                                    std::string_view nombre) noexcept {
  try {
    return elemento(xmp, nombre);
  } catch (...) {
    return {};  // out of memory for the pattern
  }
}

std::string_view nombre_procedencia(Procedencia p) noexcept {
  switch (p) {
    case Procedencia::kXmp: return "xmp";
    case Procedencia::kExif: return "exif";
    case Procedencia::kNinguna: break;
  }
  return "";
}

MetadatosFoto completar_metadatos(MetadatosDji datos, std::string_view bytes) noexcept {
  MetadatosFoto foto{std::move(datos), {}};
  try {
    MetadatosDji& d = foto.datos;
    Procedencias& p = foto.procedencia;
    // The other forms are looked for only where XMP lives, the segments
    // before the image data, so a large photo costs no more than a small one.
    const std::string_view xmp = bytes.substr(0, fin_de_cabecera_jpeg(bytes));
    const GpsExif gps = d.lat == kNoDisponible || d.lon == kNoDisponible ||
                                d.alt_msl == kNoDisponible
                            ? leer_gps_exif(bytes)
                            : GpsExif{};
    completar(d.lat, p.lat, [&] { return primera_forma(xmp, kFormasLat); }, gps.lat);
    completar(d.lon, p.lon, [&] { return primera_forma(xmp, kFormasLon); }, gps.lon);
    completar(d.alt_msl, p.alt_msl, [&] { return primera_forma(xmp, kFormasAlt); }, gps.alt);
    completar(d.rel_alt, p.rel_alt, [&]() -> std::optional<std::string> {
      if (auto v = primera_forma(xmp, kFormasRel)) return v;
      if (auto v = primera_forma(xmp, kFormasParrot)) return altura_sobre_suelo(*v);
      return {};
    }, std::nullopt);
  } catch (...) {
    // Out of memory: keep what was filled so far.
  }
  return foto;
}

MetadatosFoto leer_metadatos_foto(const ArchivoOrigen& archivo) noexcept {
  try {
    std::string inicio;
    // Only the segments before the image data are looked at: the head is
    // kept up to their end, not a whole 2 MiB per photo.
    MetadatosDji datos =
        obtener_metadatos_dji(archivo, inicio, kMaxCabeceraJpeg, fin_de_cabecera_fijo);
    return completar_metadatos(std::move(datos), inicio);
  } catch (...) {
    return MetadatosFoto{};
  }
}

}  // namespace stamping
