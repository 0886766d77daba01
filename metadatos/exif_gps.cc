#include "metadatos/exif_gps.h"

#include <algorithm>
#include <array>

#include "archivos/archivo.h"
#include "metadatos/tiff.h"

namespace stamping {
namespace {

// Sums of three rationals over a common denominator need about 110 bits;
// GCC and Clang give 128-bit integers on every 64-bit target we build for.
__extension__ typedef unsigned __int128 u128;

// Where a segment walk ended (see fin_de_cabecera_jpeg), and whether that is
// settled by the bytes walked: false when the walk ran out of bytes, so that
// more of the file could have taken it further.
struct Recorrido {
  std::size_t fin;
  bool fijo;
};

// Calls `segmento(marcador, carga)` for each marker segment with a length
// before the first scan, and returns where the walk ended. Stops early when
// `segmento` returns false.
template <typename F>
Recorrido recorrer_segmentos(std::string_view jpeg, F&& segmento) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  // Each stop says whether more bytes could have taken the walk further.
  const auto fijo = [](std::size_t p) { return Recorrido{p, true}; };
  const auto abierto = [](std::size_t p) { return Recorrido{p, false}; };
  if (jpeg.size() < 2) return abierto(0);
  if (byte(0) != 0xFF || byte(1) != 0xD8) return fijo(0);
  std::size_t p = 2;
  while (p + 1 < jpeg.size()) {
    if (byte(p) != 0xFF) return fijo(p);
    std::size_t m = p + 1;
    while (m < jpeg.size() && byte(m) == 0xFF) ++m;  // fill bytes
    if (m >= jpeg.size()) return abierto(p);
    const unsigned marcador = byte(m);
    if (marcador == 0xDA || marcador == 0xD9 || marcador == 0x00) return fijo(p);
    if (marcador == 0x01 || (marcador >= 0xD0 && marcador <= 0xD7)) {  // no length
      p = m + 1;
      continue;
    }
    if (m + 2 >= jpeg.size()) return abierto(p);
    const std::size_t largo = (std::size_t{byte(m + 1)} << 8) | byte(m + 2);
    if (largo < 2) return fijo(p);
    if (m + 1 + largo > jpeg.size()) return abierto(p);
    if (!segmento(marcador, jpeg.substr(m + 3, largo - 2))) return fijo(p);
    p = m + 1 + largo;
  }
  return abierto(p);
}

struct Racional {
  uint32_t n, d;
};

bool leer_racionales(const Tiff& tiff, const std::optional<Entrada>& e, uint32_t cuenta,
                     Racional* r) {
  if (!e || e->tipo != kTipoRacional || e->cuenta != cuenta) return false;
  for (uint32_t i = 0; i < cuenta; ++i) {
    if (!tiff.leer32(e->valor + 8 * i, r[i].n) || !tiff.leer32(e->valor + 8 * i + 4, r[i].d))
      return false;
    if (r[i].d == 0) return false;
  }
  return true;
}

// The first byte of a text or byte tag, or -1.
int primer_byte(const Tiff& tiff, const std::optional<Entrada>& e) {
  if (!e) return -1;
  if (e->tipo == kTipoShort) {
    uint16_t v;
    return tiff.leer16(e->valor, v) && v <= 0xFF ? v : -1;
  }
  if (e->tipo != kTipoAscii && e->tipo != kTipoByte && e->tipo != kTipoIndefinido) return -1;
  return tiff.byte(e->valor);
}

std::string formatear(u128 num, u128 den, bool negativo, int decimales) {
  u128 entero = num / den, resto = num % den;
  uint64_t fraccion = 0, escala = 1;
  for (int i = 0; i < decimales; ++i) {
    resto *= 10;
    fraccion = fraccion * 10 + static_cast<uint64_t>(resto / den);
    resto %= den;
    escala *= 10;
  }
  if (2 * resto >= den) {  // half away from zero, on the magnitude
    if (++fraccion == escala) {
      fraccion = 0;
      ++entero;
    }
  }
  if (entero == 0 && fraccion == 0) negativo = false;
  // The callers bound the value far below 2^64 before formatting.
  std::string texto = (negativo ? "-" : "+") + std::to_string(static_cast<uint64_t>(entero));
  if (decimales > 0) {
    std::string digitos = std::to_string(fraccion);
    texto += '.' + std::string(static_cast<std::size_t>(decimales) - digitos.size(), '0') + digitos;
  }
  return texto;
}

// Degrees, minutes and seconds as text, or nothing when out of range.
std::optional<std::string> coordenada(const Tiff& tiff, const std::optional<Entrada>& ref,
                                      const std::optional<Entrada>& valor, char positivo,
                                      char negativo, unsigned maximo, bool& es_cero) {
  const int r = primer_byte(tiff, ref);
  Racional g[3];
  if ((r != positivo && r != negativo) || !leer_racionales(tiff, valor, 3, g)) return {};
  if (uint64_t{g[1].n} >= 60 * uint64_t{g[1].d} || uint64_t{g[2].n} >= 60 * uint64_t{g[2].d})
    return {};
  const u128 den = u128{g[0].d} * g[1].d * g[2].d * 3600;
  const u128 num = u128{g[0].n} * g[1].d * g[2].d * 3600 + u128{g[1].n} * g[0].d * g[2].d * 60 +
                   u128{g[2].n} * g[0].d * g[1].d;
  if (num > den * maximo) return {};
  es_cero = num == 0;
  return formatear(num, den, r == negativo, 7);
}

// The TIFF block of an APP1 segment's payload that holds EXIF; nullopt for
// any other payload.
std::optional<std::string_view> tiff_de_app1(std::string_view carga) {
  if (!carga.starts_with(kFirmaExif)) return std::nullopt;
  return carga.substr(kFirmaExif.size());
}

// The TIFF block of the first APP1 segment that holds EXIF; empty if none.
std::string_view bloque_exif(std::string_view jpeg) {
  std::string_view exif;
  recorrer_segmentos(jpeg, [&](unsigned marcador, std::string_view carga) {
    if (marcador != 0xE1) return true;
    const std::optional<std::string_view> tiff = tiff_de_app1(carga);
    if (tiff) exif = *tiff;
    return !tiff;
  });
  return exif;
}

// An ASCII tag's text up to its first NUL, at most kMaxTextoExif bytes: the
// dates and offsets are 20 and 7 bytes, and more would only be garbage.
constexpr uint32_t kMaxTextoExif = 64;
std::optional<std::string> texto_ascii(const Tiff& tiff, const std::optional<Entrada>& e) {
  if (!e || e->tipo != kTipoAscii) return {};
  std::string t;
  for (uint32_t i = 0; i < e->cuenta && i < kMaxTextoExif && tiff.byte(e->valor + i) != 0; ++i)
    t += static_cast<char>(tiff.byte(e->valor + i));
  return t;
}

}  // namespace

std::string decimal_con_signo(uint64_t numerador, uint64_t denominador, bool negativo,
                              int decimales) {
  return formatear(numerador, denominador, negativo, decimales);
}

std::size_t fin_de_cabecera_jpeg(std::string_view jpeg) noexcept {
  return recorrer_segmentos(jpeg, [](unsigned, std::string_view) { return true; }).fin;
}

std::optional<std::size_t> fin_de_cabecera_fijo(std::string_view inicio) noexcept {
  const Recorrido r = recorrer_segmentos(inicio, [](unsigned, std::string_view) { return true; });
  if (!r.fijo) return std::nullopt;
  return r.fin;
}

std::string leer_cabecera_jpeg(const ArchivoOrigen& archivo) {
  // The room for them all is taken at once: grown piece by piece, a thermal
  // photo's 700 KB of readings cost more in page faults than in reading.
  constexpr std::size_t kPieza = 64 * 1024;
  ArchivoLeido leido(abrir_para_leer(archivo));
  std::string b;
  b.reserve(kMaxCabeceraJpeg);
  std::string pieza(kPieza, '\0');
  while (b.size() < kMaxCabeceraJpeg) {
    const std::size_t n = leer_hasta(leido.get(), pieza.data(),
                                     std::min(kPieza, kMaxCabeceraJpeg - b.size()));
    b.append(pieza, 0, n);
    if (const auto fin = fin_de_cabecera_fijo(b)) {
      b.resize(*fin);
      break;
    }
    if (n == 0) break;
  }
  return b;
}

GpsExif leer_gps_exif(std::string_view jpeg) {
  GpsExif gps;
  Tiff tiff(bloque_exif(jpeg));
  uint32_t ifd0, ifd_gps;
  if (!tiff.abrir(ifd0) || !sub_ifd(tiff, leer_ifd<1>(tiff, ifd0, {0x8825})[0], ifd_gps))
    return gps;
  const auto e = leer_ifd<6>(tiff, ifd_gps, {1, 2, 3, 4, 5, 6});

  bool lat_cero = false, lon_cero = false;
  gps.lat = coordenada(tiff, e[0], e[1], 'N', 'S', 90, lat_cero);
  gps.lon = coordenada(tiff, e[2], e[3], 'E', 'W', 180, lon_cero);
  if (gps.lat && gps.lon && lat_cero && lon_cero) return GpsExif{};  // no fix

  const int ref = e[4] ? primer_byte(tiff, e[4]) : 0;
  Racional alt;
  if ((ref == 0 || ref == 1) && leer_racionales(tiff, e[5], 1, &alt)) {
    const bool bajo_el_mar = ref == 1;
    if (uint64_t{alt.n} <= uint64_t{alt.d} * (bajo_el_mar ? 1000 : 20000))
      gps.alt = formatear(alt.n, alt.d, bajo_el_mar, 2);
  }
  return gps;
}

std::vector<std::string_view> cargas_app1(std::string_view jpeg) {
  std::vector<std::string_view> cargas;
  recorrer_segmentos(jpeg, [&](unsigned marcador, std::string_view carga) {
    if (marcador == 0xE1) cargas.push_back(carga);
    return true;
  });
  return cargas;
}

FechaRumboExif leer_fecha_rumbo_exif(std::string_view jpeg) {
  FechaRumboExif r;
  Tiff tiff(bloque_exif(jpeg));
  uint32_t ifd0;
  if (!tiff.abrir(ifd0)) return r;
  const auto e0 = leer_ifd<3>(tiff, ifd0, {0x0132, 0x8769, 0x8825});
  r.fecha_ifd0 = texto_ascii(tiff, e0[0]);
  if (uint32_t ifd_exif; sub_ifd(tiff, e0[1], ifd_exif)) {
    const auto e = leer_ifd<5>(tiff, ifd_exif, {0x9003, 0x9004, 0x9010, 0x9011, 0x9012});
    r.fecha_original = texto_ascii(tiff, e[0]);
    r.fecha_digitalizada = texto_ascii(tiff, e[1]);
    r.desfase = texto_ascii(tiff, e[2]);
    r.desfase_original = texto_ascii(tiff, e[3]);
    r.desfase_digitalizada = texto_ascii(tiff, e[4]);
  }
  if (uint32_t ifd_gps; sub_ifd(tiff, e0[2], ifd_gps)) {
    const auto e = leer_ifd<4>(tiff, ifd_gps, {0x0007, 0x0010, 0x0011, 0x001D});
    if (Racional h[3]; leer_racionales(tiff, e[0], 3, h)) {
      r.gps_hora = {{h[0].n / h[0].d, h[1].n / h[1].d, h[2].n / h[2].d}};
    }
    r.gps_fecha = texto_ascii(tiff, e[3]);
    if (Racional rumbo; leer_racionales(tiff, e[2], 1, &rumbo)) {
      r.rumbo = formatear(rumbo.n, rumbo.d, false, 9);
      r.rumbo_ref = primer_byte(tiff, e[1]);
    }
  }
  return r;
}

int orientacion_exif(const std::vector<std::string_view>& cargas) {
  for (const std::string_view carga : cargas) {
    const std::optional<std::string_view> bloque = tiff_de_app1(carga);
    if (!bloque) continue;
    Tiff tiff(*bloque);
    uint32_t ifd0;
    if (!tiff.abrir(ifd0)) return 1;
    const std::optional<Entrada> e = leer_ifd<1>(tiff, ifd0, {0x0112})[0];
    if (!e || e->cuenta != 1) return 1;
    // The standard says SHORT; a few writers use LONG, which viewers honour
    // too, and which a copy carrying the metadata rewrites to 1 as well.
    uint32_t valor = 0;
    uint16_t corto;
    if (e->tipo == kTipoShort) {
      if (!tiff.leer16(e->valor, corto)) return 1;
      valor = corto;
    } else if (e->tipo != kTipoLong || !tiff.leer32(e->valor, valor)) {
      return 1;
    }
    return valor >= 1 && valor <= 8 ? static_cast<int>(valor) : 1;
  }
  return 1;
}

}  // namespace stamping
