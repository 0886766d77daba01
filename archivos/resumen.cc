/*
 * Hashes bytes in order, XOR before multiply, wrapping modulo 2^64.
 */
#include "archivos/resumen.h"

namespace stamping {

std::uint64_t fnv1a_64(std::string_view bytes) noexcept {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    // Without the cast, a negative char would sign-extend into the upper bits.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  return h;
}

}  // namespace stamping
