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

// What a scan for N names has found so far. Values are views when all the
// bytes stay in memory, and copies when they are a file's pieces, which
// don't outlive their turn.
template <size_t N, class Valor>
struct Busqueda {
  std::array<std::string_view, N> nombres;
  std::array<std::optional<Valor>, N> hallados{};
  size_t pendientes = N;
  bool acabada = false;  // nothing further in the file can complete a value

  bool terminada() const { return pendientes == 0 || acabada; }
};

using BusquedaDji = Busqueda<kNumCampos, std::string>;

BusquedaDji busqueda_dji() {
  BusquedaDji b;
  for (size_t i = 0; i < kNumCampos; ++i) b.nombres[i] = kCampos[i].nombre;
  return b;
}

// Finds the first complete occurrence of every name in one forward pass
// over `buf` from `desde`. Every `="` is an occurrence's possible opening,
// so the pass visits each double quote once (memchr runs far ahead of any
// pattern matcher on photo data) and checks which name, if any, ends just
// before it. Visiting each quote, rather than skipping over values, keeps
// the result that of independent searches, one per name.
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
        static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(final - p)));
    if (comilla == nullptr) return buf.size();
    if (!fin && static_cast<size_t>(final - comilla) <= kMaxValorDji + 1)
      return static_cast<size_t>(comilla - base);
    p = comilla + 1;
    if (comilla == base || comilla[-1] != '=') continue;
    const std::string_view antes(base, static_cast<size_t>(comilla - 1 - base));
    for (size_t i = 0; i < N; ++i) {
      if (b.hallados[i] || !antes.ends_with(b.nombres[i])) continue;
      const size_t alcance = std::min(static_cast<size_t>(final - p), kMaxValorDji + 1);
      const auto* cierre = static_cast<const char*>(std::memchr(p, '"', alcance));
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

// The reading's last step: the values in their fixed order, up to the
// first that is not valid UTF-8.
MetadatosDji con_los_hallados(BusquedaDji& b) {
  MetadatosDji datos;
  try {
    for (size_t i = 0; i < kNumCampos; ++i) {
      if (!b.hallados[i]) continue;
      if (!es_utf8_valido(*b.hallados[i])) break;
      datos.*kCampos[i].destino = std::move(*b.hallados[i]);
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
  BusquedaDji b = busqueda_dji();
  // The bytes still to scan, and the few before them. Sized once for the
  // most it holds, so that no photo reallocates it.
  std::string buf;
  buf.reserve(pieza + kMaxValorDji + kLargoNombreMax + 2);
  size_t desde = 0;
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
  for (bool fin = false; !fin && !b.terminada();) {
    const size_t previo = buf.size();
    buf.resize(previo + pieza);
    const size_t n = leer(buf.data() + previo, pieza);
    buf.resize(previo + n);
    fin = n < pieza;
    anadir_al_inicio(std::string_view(buf).substr(previo));
    desde = buscar_atributos(buf, desde, fin, b);
    const size_t guardar = desde > kLargoNombreMax + 1 ? desde - kLargoNombreMax - 1 : 0;
    buf.erase(0, guardar);
    desde -= guardar;
  }
  MetadatosDji datos = con_los_hallados(b);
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
  Busqueda<1, std::string_view> b{{nombre}};
  buscar_atributos(bytes, 0, /*fin=*/true, b);
  return b.hallados[0];
}

MetadatosDji extraer_metadatos_dji(std::string_view bytes) noexcept {
  try {
    BusquedaDji b = busqueda_dji();
    buscar_atributos(bytes, 0, /*fin=*/true, b);
    return con_los_hallados(b);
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
