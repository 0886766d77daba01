// The TIFF structure inside an EXIF segment, for the EXIF readers of this
// room (metadatos/exif_gps.h) and for the copy that patches it in place
// (metadatos/copia_metadatos.h).
//
// A block starts "II*\0" (Intel, little-endian) or "MM\0*" (Motorola,
// big-endian) and the offset of IFD0. An IFD is a 16-bit count, that many
// 12-byte entries (tag, type, count, then the value itself when it fits in
// four bytes or else its offset), and the offset of the next IFD.
//
// Every read is checked against the block: a read that would leave it
// fails, so hostile offsets and counts give nothing, never a read outside.
// Offsets are taken as 64-bit values, so no sum of them wraps. Nothing here
// follows a chain of IFDs: callers name each IFD they read.
#ifndef METADATOS_TIFF_H_
#define METADATOS_TIFF_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stamping {

// Bounds-checked reads from one TIFF block in its byte order.
class Tiff {
 public:
  explicit Tiff(std::string_view bytes) : b_(bytes) {}

  // Reads the header: false when it is neither byte order's or is cut off;
  // else `ifd0` is IFD0's offset (unchecked).
  bool abrir(uint32_t& ifd0);

  bool leer16(uint64_t pos, uint16_t& v) const;
  bool leer32(uint64_t pos, uint32_t& v) const;

  std::size_t tamano() const { return b_.size(); }
  // The byte at `pos`, which must lie in the block.
  unsigned char byte(uint64_t pos) const { return static_cast<unsigned char>(b_[pos]); }
  bool motorola() const { return motorola_; }

 private:
  std::string_view b_;
  bool motorola_ = false;
};

// Writes `v` at `pos` of `bloque` in the byte order of `motorola`; false,
// writing nothing, when it would not lie wholly inside.
bool escribir16(std::string& bloque, bool motorola, uint64_t pos, uint16_t v);
bool escribir32(std::string& bloque, bool motorola, uint64_t pos, uint32_t v);

inline constexpr uint16_t kTipoByte = 1, kTipoAscii = 2, kTipoShort = 3, kTipoLong = 4,
                          kTipoRacional = 5, kTipoIndefinido = 7, kTipoIfd = 13;

// Bytes of one value of TIFF type `tipo`; 0 for a type TIFF doesn't define.
uint64_t tamano_tipo(uint16_t tipo);

// One 12-byte IFD entry with its value's place resolved.
struct Entrada {
  uint16_t etiqueta = 0;
  uint16_t tipo = 0;
  uint32_t cuenta = 0;
  uint64_t pos = 0;    // offset of the entry's first byte in the block
  uint64_t valor = 0;  // offset of the value's first byte in the block
  // The value has a known size (a defined type, a count above 0) and lies
  // wholly in the block, at `valor`.
  bool legible = false;
};

// Calls `f(entrada)` for each entry of the IFD at `pos`, in order, whose
// tag, type and count lie in the block (those after the first cut off by the
// block's end are not there for any reader). Returns where that IFD's link to
// the next one is, which may lie outside the block; nothing when even the
// count can't be read.
template <typename F>
std::optional<uint64_t> recorrer_ifd(const Tiff& tiff, uint64_t pos, F&& f) {
  uint16_t n;
  if (!tiff.leer16(pos, n)) return std::nullopt;
  for (uint64_t i = 0; i < n; ++i) {
    Entrada e;
    e.pos = pos + 2 + 12 * i;
    if (!tiff.leer16(e.pos, e.etiqueta) || !tiff.leer16(e.pos + 2, e.tipo) ||
        !tiff.leer32(e.pos + 4, e.cuenta))
      break;
    const uint64_t bytes = tamano_tipo(e.tipo) * e.cuenta;
    bool situado = true;
    if (bytes <= 4) {
      e.valor = e.pos + 8;
    } else {
      uint32_t desplazamiento;
      situado = tiff.leer32(e.pos + 8, desplazamiento);
      e.valor = situado ? desplazamiento : 0;
    }
    e.legible = bytes > 0 && situado && e.valor + bytes <= tiff.tamano();
    f(e);
  }
  return pos + 2 + 12 * uint64_t{n};
}

// The entries of the IFD at `pos` whose tags are 0..N-1 of `buscadas`: the
// first legible one of each.
template <std::size_t N>
std::array<std::optional<Entrada>, N> leer_ifd(const Tiff& tiff, uint64_t pos,
                                               const std::array<uint16_t, N>& buscadas) {
  std::array<std::optional<Entrada>, N> halladas;
  recorrer_ifd(tiff, pos, [&](const Entrada& e) {
    std::size_t k = 0;
    while (k < N && buscadas[k] != e.etiqueta) ++k;
    if (k < N && !halladas[k] && e.legible) halladas[k] = e;
  });
  return halladas;
}

// Where the sub-IFD that `puntero` (IFD0's 0x8825 GPS or 0x8769 Exif
// pointer) leads to starts: a LONG or IFD entry of count 1.
bool sub_ifd(const Tiff& tiff, const std::optional<Entrada>& puntero, uint32_t& ifd);

}  // namespace stamping

#endif  // METADATOS_TIFF_H_
