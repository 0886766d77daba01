/*
 * Reads and writes 16- and 32-bit numbers in a TIFF block's byte order. abrir takes that order
 * from the header and has to succeed before other reads, which otherwise assume Intel order. The
 * 32-bit forms are built from two 16-bit ones, and sub_ifd uses them to follow a pointer entry.
 */
#include "metadatos/tiff.h"

namespace stamping {

bool Tiff::abrir(uint32_t& ifd0) {
  if (b_.size() < 8) return false;
  if (b_.substr(0, 4) == std::string_view("II*\0", 4)) {
    motorola_ = false;
  } else if (b_.substr(0, 4) == std::string_view("MM\0*", 4)) {
    motorola_ = true;
  } else {
    return false;
  }
  return leer32(4, ifd0);
}

bool Tiff::leer16(uint64_t pos, uint16_t& v) const {
  if (pos + 2 > b_.size()) return false;
  const auto a = static_cast<uint16_t>(static_cast<unsigned char>(b_[pos]));
  const auto c = static_cast<uint16_t>(static_cast<unsigned char>(b_[pos + 1]));
  v = motorola_ ? static_cast<uint16_t>(a << 8 | c) : static_cast<uint16_t>(c << 8 | a);
  return true;
}

bool Tiff::leer32(uint64_t pos, uint32_t& v) const {
  uint16_t a, c;
  if (!leer16(pos, a) || !leer16(pos + 2, c)) return false;
  // Bytes A1 B2 C3 D4 in Intel order give a = 0xB2A1 and c = 0xD4C3, hence 0xD4C3B2A1.
  v = motorola_ ? (uint32_t{a} << 16 | c) : (uint32_t{c} << 16 | a);
  return true;
}

bool escribir16(std::string& bloque, bool motorola, uint64_t pos, uint16_t v) {
  if (pos + 2 > bloque.size()) return false;
  const auto alto = static_cast<char>(v >> 8), bajo = static_cast<char>(v & 0xFF);
  bloque[pos] = motorola ? alto : bajo;
  bloque[pos + 1] = motorola ? bajo : alto;
  return true;
}

bool escribir32(std::string& bloque, bool motorola, uint64_t pos, uint32_t v) {
  // Checked for all four bytes up front; otherwise the first half could be written before the
  // second failed.
  if (pos + 4 > bloque.size()) return false;
  const auto alta = static_cast<uint16_t>(v >> 16), baja = static_cast<uint16_t>(v & 0xFFFF);
  return escribir16(bloque, motorola, pos, motorola ? alta : baja) &&
         escribir16(bloque, motorola, pos + 2, motorola ? baja : alta);
}

uint64_t tamano_tipo(uint16_t tipo) {
  switch (tipo) {
    case kTipoByte: case kTipoAscii: case kTipoIndefinido: case 6: return 1;
    case kTipoShort: case 8: return 2;
    case kTipoLong: case 9: case 11: case kTipoIfd: return 4;
    case kTipoRacional: case 10: case 12: return 8;
    // Size 0 makes recorrer_ifd mark the entry as not legible.
    default: return 0;
  }
}

bool sub_ifd(const Tiff& tiff, const std::optional<Entrada>& puntero, uint32_t& ifd) {
  // valor is where the pointer is stored, so the sub-IFD's offset is read from there; that offset
  // itself is not checked here.
  return puntero && (puntero->tipo == kTipoLong || puntero->tipo == kTipoIfd) &&
         puntero->cuenta == 1 && tiff.leer32(puntero->valor, ifd);
}

}  // namespace stamping
