// A short digest of a file's bytes, to tell whether what a copy was made
// from has changed since: the start of a photo, a logo's whole file. Not
// cryptographic: it tells changes apart, it does not stand up to someone
// who crafts a collision.
#ifndef ARCHIVOS_RESUMEN_H_
#define ARCHIVOS_RESUMEN_H_

#include <cstdint>
#include <string_view>

namespace stamping {

// FNV-1a, 64 bits: offset basis 0xcbf29ce484222325, prime 0x100000001b3.
std::uint64_t fnv1a_64(std::string_view bytes) noexcept;

}  // namespace stamping

#endif  // ARCHIVOS_RESUMEN_H_
