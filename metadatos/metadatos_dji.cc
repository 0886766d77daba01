#include "metadatos/metadatos_dji.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>

#include "archivos/archivo.h"
#include "archivos/utf8.h"

namespace stamping {
namespace {

struct Campo {
  std::string_view nombre;
  std::string MetadatosDji::*destino;
};

// The order matters: an invalid value ends the reading, leaving the fields
// searched after it at "N/A".
constexpr Campo kCampos[] = {
    {"RelativeAltitude", &MetadatosDji::rel_alt},
    {"AbsoluteAltitude", &MetadatosDji::alt_msl},
    {"GpsLatitude", &MetadatosDji::lat},
    {"GpsLongitude", &MetadatosDji::lon},
};
constexpr size_t kNumCampos = std::size(kCampos);

constexpr size_t kLargoNombreMax = 16;  // "RelativeAltitude", "AbsoluteAltitude"

// XML quotes an attribute's value either way. Drones write double quotes,
// which are tried first: a name's value in single quotes counts only when
// the file has none in double quotes, so that every value read before
// single quotes were is read the same.
constexpr char kComillas[] = {'"', '\''};
constexpr size_t kNumComillas = std::size(kComillas);

// What a scan for N names, in values quoted by `comilla`, has found so far.
// Values are views when all the bytes stay in memory, and copies when they
// are a file's pieces, which don't outlive their turn.
template <size_t N, class Valor>
struct Busqueda {
  std::array<std::string_view, N> nombres;
  char comilla = '"';
  std::array<std::optional<Valor>, N> hallados{};
  size_t pendientes = N;
  bool acabada = false;  // nothing further in the file can complete a value

  bool terminada() const { return pendientes == 0 || acabada; }
};

// The four values' scans, one for each quote, in the order of kComillas.
using BusquedasDji = std::array<Busqueda<kNumCampos, std::string>, kNumComillas>;

BusquedasDji busquedas_dji() {
  BusquedasDji bs;
  for (size_t k = 0; k < kNumComillas; ++k) {
    for (size_t i = 0; i < kNumCampos; ++i) bs[k].nombres[i] = kCampos[i].nombre;
    bs[k].comilla = kComillas[k];
  }
  return bs;
}

// Whether no more bytes can change any name's value: each has one in the
// first quote that gave one, every scan before it being unable to find any.
bool terminadas(const BusquedasDji& bs) {
  for (size_t i = 0; i < kNumCampos; ++i) {
    for (const auto& b : bs) {
      if (b.hallados[i]) break;
      if (!b.acabada) return false;
    }
  }
  return true;
}

// Each name's value, from the first quote that gave one.
std::array<std::optional<std::string>, kNumCampos> hallados(BusquedasDji& bs) {
  std::array<std::optional<std::string>, kNumCampos> r;
  for (size_t i = 0; i < kNumCampos; ++i) {
    for (auto& b : bs) {
      if (b.hallados[i]) {
        r[i] = std::move(b.hallados[i]);
        break;
      }
    }
  }
  return r;
}

// Finds the first complete occurrence of every name, quoted by b.comilla,
// in one forward pass over `buf` from `desde`. Every `="` is an
// occurrence's possible opening, so the pass visits each quote once (memchr
// runs far ahead of any pattern matcher on photo data) and checks which
// name, if any, ends just before it. Visiting each quote, rather than
// skipping over values, keeps the result that of independent searches, one
// per name.
//
// `buf` may be one piece of a longer file (`fin` false): a quote is only
// looked at once the kMaxValorDji + 1 bytes after it are in `buf`, so that
// its value is known complete or too long. Returns where to go on from with
// more bytes: the first quote not looked at, or the end of `buf`. The
// caller keeps the kLargoNombreMax + 1 bytes before that point, for the
// name and the equals sign.
template <size_t N, class Valor>
size_t buscar_atributos(std::string_view buf, size_t desde, bool fin, Busqueda<N, Valor>& b) {
  const char* const base = buf.data();
  const char* const final = base + buf.size();
  const char* p = base + desde;
  while (!b.terminada()) {
    const auto* comilla =
        static_cast<const char*>(std::memchr(p, b.comilla, static_cast<size_t>(final - p)));
    if (comilla == nullptr) return buf.size();
    if (!fin && static_cast<size_t>(final - comilla) <= kMaxValorDji + 1)
      return static_cast<size_t>(comilla - base);
    p = comilla + 1;
    if (comilla == base || comilla[-1] != '=') continue;
    const std::string_view antes(base, static_cast<size_t>(comilla - 1 - base));
    for (size_t i = 0; i < N; ++i) {
      if (b.hallados[i] || !antes.ends_with(b.nombres[i])) continue;
      const size_t alcance = std::min(static_cast<size_t>(final - p), kMaxValorDji + 1);
      const auto* cierre = static_cast<const char*>(std::memchr(p, b.comilla, alcance));
      if (cierre == nullptr) {
        // No closing quote before the end of the file means none after
        // any later opening either: nothing further can complete. Only
        // the last piece (`fin`) holds that end: in any other, the
        // kMaxValorDji + 1 bytes searched may end just where the piece
        // does, and such a value is only too long. A value longer than
        // any a drone writes is passed over.
        if (fin && alcance == static_cast<size_t>(final - p)) b.acabada = true;
      } else if (cierre > p) {  // an empty value doesn't count; a later one may
        b.hallados[i] = Valor(p, static_cast<size_t>(cierre - p));
        --b.pendientes;
      }
      break;  // no two of the names end alike
    }
  }
  return static_cast<size_t>(p - base);
}

// Each scan of `bs` over `buf` from its own place in `desde`, in order,
// until the values are settled: a file whose four values are in double
// quotes is not searched for single ones.
void buscar_con_cada_comilla(std::string_view buf, std::array<size_t, kNumComillas>& desde,
                             bool fin, BusquedasDji& bs) {
  for (size_t k = 0; k < kNumComillas && !terminadas(bs); ++k) {
    desde[k] = buscar_atributos(buf, desde[k], fin, bs[k]);
  }
}

// The reading's last step: the values in their fixed order, up to the
// first that is not valid UTF-8.
MetadatosDji con_los_hallados(BusquedasDji& bs) {
  MetadatosDji datos;
  try {
    auto valores = hallados(bs);
    for (size_t i = 0; i < kNumCampos; ++i) {
      if (!valores[i]) continue;
      if (!es_utf8_valido(*valores[i])) break;
      datos.*kCampos[i].destino = std::move(*valores[i]);
    }
  } catch (...) {
    // Out of memory while storing a value: keep what was stored.
  }
  return datos;
}

// A file is read in pieces of this size, so that the memory a photo takes
// doesn't grow with its file (a video renamed .jpg, say). Small enough that
// the scan buffer (a piece and the longest value before it) stays under
// 100 KB: Wine's heap maps every block of more than about 110 KB afresh and
// unmaps it when freed, which costs it 1.5 ms a photo for a buffer of
// 320 KB (page faults included), while a smaller one is reused from the heap.
constexpr size_t kPieza = 32 * 1024;

// Reads the pieces `leer(destino, n)` hands over (fewer than `n` bytes only
// at the end), `pieza` bytes at a time, and scrapes their four values;
// `inicio`, `largo_inicio` and `corte` as obtener_metadatos_dji() says.
// Throws what `leer` throws, and for lack of memory.
template <class Leer>
MetadatosDji leer_por_piezas(Leer&& leer, size_t pieza, std::string& inicio, size_t largo_inicio,
                             std::optional<size_t> (*corte)(std::string_view)) {
  BusquedasDji bs = busquedas_dji();
  // The bytes still to scan, and the few before them. Sized once for the
  // most it holds, so that no photo reallocates it.
  std::string buf;
  buf.reserve(pieza + kMaxValorDji + kLargoNombreMax + 2);
  std::array<size_t, kNumComillas> desde{};
  bool cortado = false;  // `inicio` holds all the later steps need
  const auto anadir_al_inicio = [&](std::string_view bytes) {
    if (cortado || inicio.size() >= largo_inicio) return;
    inicio.append(bytes.substr(0, largo_inicio - inicio.size()));
    if (corte == nullptr) return;
    if (const std::optional<size_t> basta = corte(inicio)) {
      inicio.resize(std::min(*basta, inicio.size()));
      cortado = true;
    }
  };
  for (bool fin = false; !fin && !terminadas(bs);) {
    const size_t previo = buf.size();
    buf.resize(previo + pieza);
    const size_t n = leer(buf.data() + previo, pieza);
    buf.resize(previo + n);
    fin = n < pieza;
    anadir_al_inicio(std::string_view(buf).substr(previo));
    buscar_con_cada_comilla(buf, desde, fin, bs);
    // Kept: from a little before the first place a scan still going must
    // look on from. One that is done is never resumed.
    size_t seguir = buf.size();
    for (size_t k = 0; k < kNumComillas; ++k) {
      if (!bs[k].terminada()) seguir = std::min(seguir, desde[k]);
    }
    const size_t guardar = seguir > kLargoNombreMax + 1 ? seguir - kLargoNombreMax - 1 : 0;
    buf.erase(0, guardar);
    for (size_t& d : desde) d -= std::min(d, guardar);
  }
  MetadatosDji datos = con_los_hallados(bs);
  // The steps after this one look at the head only for values still
  // missing; a reading that stopped early must then read it whole.
  const bool falta_alguno = datos.lat == kNoDisponible || datos.lon == kNoDisponible ||
                            datos.alt_msl == kNoDisponible || datos.rel_alt == kNoDisponible;
  while (falta_alguno && !cortado && inicio.size() < largo_inicio) {
    buf.resize(pieza);
    const size_t n = leer(buf.data(), pieza);
    if (n == 0) break;
    anadir_al_inicio(std::string_view(buf).substr(0, n));
  }
  return datos;
}

}  // namespace

bool es_utf8_valido(std::string_view bytes) noexcept {
  for (size_t i = 0; i < bytes.size();) {
    const PuntoCodigo p = decodificar_utf8(bytes.substr(i));
    if (!p.valido) return false;
    i += p.largo;
  }
  return true;
}

std::optional<std::string_view> primer_atributo_dji(std::string_view bytes,
                                                    std::string_view nombre) noexcept {
  for (const char comilla : kComillas) {
    Busqueda<1, std::string_view> b{{nombre}, comilla};
    buscar_atributos(bytes, 0, /*fin=*/true, b);
    if (b.hallados[0]) return b.hallados[0];
  }
  return std::nullopt;
}

MetadatosDji extraer_metadatos_dji(std::string_view bytes) noexcept {
  try {
    BusquedasDji bs = busquedas_dji();
    std::array<size_t, kNumComillas> desde{};
    buscar_con_cada_comilla(bytes, desde, /*fin=*/true, bs);
    return con_los_hallados(bs);
  } catch (...) {
    return MetadatosDji{};  // out of memory while copying a value
  }
}

MetadatosDji obtener_metadatos_dji(const ArchivoOrigen& archivo, std::string& inicio,
                                   size_t largo_inicio,
                                   std::optional<size_t> (*corte)(std::string_view)) noexcept {
  inicio.clear();
  try {
    ArchivoLeido f(abrir_para_leer(archivo));
    return leer_por_piezas([&](char* destino, size_t n) { return leer_hasta(f.get(), destino, n); },
                           kPieza, inicio, largo_inicio, corte);
  } catch (...) {
    inicio.clear();
    return MetadatosDji{};
  }
}

MetadatosDji obtener_metadatos_dji(const ArchivoOrigen& archivo) noexcept {
  std::string nada;
  return obtener_metadatos_dji(archivo, nada, 0);
}

MetadatosDji extraer_metadatos_dji_por_piezas(std::string_view bytes, size_t pieza) noexcept {
  try {
    std::string nada;
    return leer_por_piezas(
        [&](char* destino, size_t n) {
          const size_t copiados = bytes.copy(destino, n);
          bytes.remove_prefix(copiados);
          return copiados;
        },
        std::max<size_t>(pieza, 1), nada, 0, nullptr);
  } catch (...) {
    return MetadatosDji{};
  }
}

}  // namespace stamping
