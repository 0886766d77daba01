#include "stamping/metadatos_dji.h"

#include <cstring>
#include <optional>

#include "stamping/archivo.h"

namespace stamping {
namespace {

// The value of the first complete `<nombre>="<value>"` in `bytes`, if any.
std::optional<std::string_view> buscar_atributo(std::string_view bytes,
                                                std::string_view nombre) {
  // The name and `="` are one needle: memmem finds it far faster than a
  // byte-by-byte pattern match, which matters for photos without XMP.
  char patron[32];
  const size_t largo = nombre.size() + 2;
  std::memcpy(patron, nombre.data(), nombre.size());
  patron[nombre.size()] = '=';
  patron[nombre.size() + 1] = '"';

  const char* const base = bytes.data();
  size_t desde = 0;
  while (desde < bytes.size()) {
    const void* hallado =
        memmem(base + desde, bytes.size() - desde, patron, largo);
    if (hallado == nullptr) return std::nullopt;
    const size_t inicio = static_cast<const char*>(hallado) - base + largo;
    const void* cierre = std::memchr(base + inicio, '"', bytes.size() - inicio);
    // No closing quote after this opening one means none after any later
    // one either: nothing further can complete.
    if (cierre == nullptr) return std::nullopt;
    const size_t fin = static_cast<const char*>(cierre) - base;
    if (fin > inicio) return bytes.substr(inicio, fin - inicio);
    // An empty value doesn't count; look past this occurrence.
    desde = inicio - largo + 1;
  }
  return std::nullopt;
}

}  // namespace

bool es_utf8_valido(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const fin = p + bytes.size();
  while (p < fin) {
    const unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      continue;
    }
    int resto;
    unsigned char min2 = 0x80, max2 = 0xBF;  // bounds of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      resto = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      resto = 2;
      if (b == 0xE0) min2 = 0xA0;  // overlong
      if (b == 0xED) max2 = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (b >= 0xF0 && b <= 0xF4) {
      resto = 3;
      if (b == 0xF0) min2 = 0x90;  // overlong
      if (b == 0xF4) max2 = 0x8F;  // above U+10FFFF
    } else {
      return false;  // continuation byte, C0/C1 overlong lead, or F5..FF
    }
    if (fin - p <= resto) return false;
    if (p[1] < min2 || p[1] > max2) return false;
    for (int i = 2; i <= resto; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += resto + 1;
  }
  return true;
}

MetadatosDji extraer_metadatos_dji(std::string_view bytes) noexcept {
  MetadatosDji datos;
  struct Campo {
    std::string_view nombre;
    std::string MetadatosDji::*destino;
  };
  // The order matters: an invalid value ends the reading, leaving the
  // fields searched after it at "N/A".
  static constexpr Campo kCampos[] = {
      {"RelativeAltitude", &MetadatosDji::rel_alt},
      {"AbsoluteAltitude", &MetadatosDji::alt_msl},
      {"GpsLatitude", &MetadatosDji::lat},
      {"GpsLongitude", &MetadatosDji::lon},
  };
  try {
    for (const Campo& campo : kCampos) {
      const auto valor = buscar_atributo(bytes, campo.nombre);
      if (!valor) continue;
      if (!es_utf8_valido(*valor)) break;
      datos.*campo.destino = std::string(*valor);
    }
  } catch (...) {
    // Out of memory while copying a value: keep what was stored.
  }
  return datos;
}

MetadatosDji obtener_metadatos_dji(const std::string& ruta) noexcept {
  try {
    const Contenido contenido = leer_archivo_completo(ruta);
    return extraer_metadatos_dji(contenido);
  } catch (...) {
    return MetadatosDji{};
  }
}

}  // namespace stamping
