#include "stamping/metadatos_dji.h"

#include <array>
#include <cstring>
#include <iterator>
#include <optional>

#include "stamping/archivo.h"
#include "stamping/utf8.h"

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

// Finds the first complete occurrence of every attribute in one forward
// pass. Every `="` of the buffer is an occurrence's possible opening, so the
// pass visits each double quote once (memchr runs far ahead of any pattern
// matcher on photo data) and checks which name, if any, ends just before it.
// Visiting each quote, rather than skipping over values, keeps the result
// that of four independent searches.
std::array<std::optional<std::string_view>, kNumCampos> buscar_atributos(
    std::string_view bytes) {
  std::array<std::optional<std::string_view>, kNumCampos> hallados;
  size_t pendientes = kNumCampos;
  const char* const base = bytes.data();
  const char* const fin = base + bytes.size();
  const char* p = base;
  while (pendientes > 0) {
    const auto* comilla =
        static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(fin - p)));
    if (comilla == nullptr) break;
    p = comilla + 1;
    if (comilla == base || comilla[-1] != '=') continue;
    const std::string_view antes(base, static_cast<size_t>(comilla - 1 - base));
    for (size_t i = 0; i < kNumCampos; ++i) {
      if (hallados[i] || !antes.ends_with(kCampos[i].nombre)) continue;
      const auto* cierre =
          static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(fin - p)));
      // No closing quote after this opening one means none after any later
      // one either: nothing further can complete.
      if (cierre == nullptr) return hallados;
      // An empty value doesn't count; a later occurrence may.
      if (cierre > p) {
        hallados[i] = std::string_view(p, static_cast<size_t>(cierre - p));
        --pendientes;
      }
      break;  // no two of the names end alike
    }
  }
  return hallados;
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

MetadatosDji extraer_metadatos_dji(std::string_view bytes) noexcept {
  MetadatosDji datos;
  try {
    const auto hallados = buscar_atributos(bytes);
    for (size_t i = 0; i < kNumCampos; ++i) {
      if (!hallados[i]) continue;
      if (!es_utf8_valido(*hallados[i])) break;
      datos.*kCampos[i].destino = std::string(*hallados[i]);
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
