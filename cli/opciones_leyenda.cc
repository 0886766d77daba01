#include "cli/opciones_leyenda.h"

#include <cstdio>

#include "leyenda/texto.h"
#include "archivos/utf8.h"

namespace cli {
namespace {

using stamping::FormatoCoordenadas;
using stamping::OpcionesLeyenda;
using stamping::UnidadAltitud;

struct Pieza {
  std::string_view palabra;
  bool OpcionesLeyenda::*encendida;
};

// In the caption's order.
constexpr Pieza kPiezas[] = {
    {"posicion", &OpcionesLeyenda::posicion},
    {"altitud", &OpcionesLeyenda::altitud},
    {"altitud-relativa", &OpcionesLeyenda::altitud_relativa},
    {"fecha", &OpcionesLeyenda::fecha},
    {"rumbo", &OpcionesLeyenda::rumbo},
    {"texto", &OpcionesLeyenda::texto_propio},
    {"credito", &OpcionesLeyenda::credito},
};

constexpr std::pair<std::string_view, FormatoCoordenadas> kCoordenadas[] = {
    {"decimal", FormatoCoordenadas::kDecimal}, {"gms", FormatoCoordenadas::kGms}};
constexpr std::pair<std::string_view, UnidadAltitud> kUnidades[] = {
    {"m", UnidadAltitud::kMetros}, {"ft", UnidadAltitud::kPies}};

// Calls `palabra` for each comma-separated word of `lista`; stops at the
// first for which it returns false, and returns false then.
template <typename F>
bool cada_palabra(std::string_view lista, F&& palabra) {
  for (std::size_t inicio = 0;;) {
    const std::size_t coma = lista.find(',', inicio);
    if (!palabra(lista.substr(inicio, coma - inicio))) return false;
    if (coma == std::string_view::npos) return true;
    inicio = coma + 1;
  }
}

const Pieza* pieza(std::string_view palabra) {
  for (const Pieza& p : kPiezas) {
    if (p.palabra == palabra) return &p;
  }
  return nullptr;
}

template <typename T, std::size_t N>
std::optional<T> valor_de(const std::pair<std::string_view, T> (&tabla)[N], std::string_view palabra) {
  for (const auto& [p, v] : tabla) {
    if (p == palabra) return v;
  }
  return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view palabra_de(const std::pair<std::string_view, T> (&tabla)[N], T valor) {
  for (const auto& [p, v] : tabla) {
    if (v == valor) return p;
  }
  return {};
}

}  // namespace

std::string validar_lista_leyenda(const std::string& texto) {
  std::string mala;
  const bool bien = cada_palabra(texto, [&](std::string_view palabra) {
    if (pieza(palabra)) return true;
    mala = palabra;
    return false;
  });
  if (bien) return {};
  std::string permitidas;
  for (const Pieza& p : kPiezas) permitidas += (permitidas.empty() ? "" : ", ") + std::string(p.palabra);
  return "debe ser una lista separada por comas de " + permitidas + "; no «" + mala + "»";
}

std::string validar_coordenadas(const std::string& texto) {
  if (valor_de(kCoordenadas, texto)) return {};
  return "debe ser «decimal» o «gms», no «" + texto + "»";
}

std::string validar_unidades(const std::string& texto) {
  if (valor_de(kUnidades, texto)) return {};
  return "debe ser «m» o «ft», no «" + texto + "»";
}

std::string validar_texto_propio(const std::string& texto) {
  return stamping::problema_texto_propio(texto).value_or("");
}

LeyendaPedida leyenda_de(const std::optional<std::string>& lista,
                         const std::optional<std::string>& texto,
                         const std::string& coordenadas, const std::string& unidades) {
  LeyendaPedida r;
  OpcionesLeyenda& o = r.opciones;
  if (lista) {
    for (const Pieza& p : kPiezas) o.*p.encendida = false;
    cada_palabra(*lista, [&](std::string_view palabra) {
      if (const Pieza* p = pieza(palabra)) o.*p->encendida = true;
      return true;
    });
  }
  const bool con_texto = texto && !texto->empty();
  if (con_texto) {
    o.texto = *texto;
    if (!lista) o.texto_propio = true;
  }
  if (o.texto_propio && !con_texto) {
    r.error = "La pieza «texto» de --leyenda necesita --texto TEXTO.";
  } else if (con_texto && !o.texto_propio) {
    r.error = "--texto no se mostraría: añade «texto» a --leyenda.";
  }
  o.coordenadas = valor_de(kCoordenadas, coordenadas).value_or(FormatoCoordenadas::kDecimal);
  o.unidades = valor_de(kUnidades, unidades).value_or(UnidadAltitud::kMetros);
  return r;
}

std::string falta_de_glifos(const std::string& texto, stamping::CatalogoFuentes& fuentes) {
  const std::optional<uint32_t> cp = fuentes.primer_caracter_sin_glifo(texto);
  if (!cp) return {};
  std::string caracter;
  stamping::codificar_utf8(*cp, caracter);
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(*cp));
  return "El texto propio lleva «" + caracter + "» (" + codigo +
         "), que la letra de la leyenda no tiene: se vería como un recuadro vacío.";
}

std::vector<std::string> piezas_de_leyenda(const OpcionesLeyenda& opciones) {
  std::vector<std::string> v;
  for (const Pieza& p : kPiezas) {
    if (opciones.*p.encendida) v.emplace_back(p.palabra);
  }
  return v;
}

std::string_view palabra_coordenadas(FormatoCoordenadas f) { return palabra_de(kCoordenadas, f); }
std::string_view palabra_unidades(UnidadAltitud u) { return palabra_de(kUnidades, u); }

}  // namespace cli
