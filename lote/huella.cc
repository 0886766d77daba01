#include "lote/huella.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <system_error>
#include <utility>
#include <vector>

#include "archivos/archivo.h"
#include "archivos/resumen.h"
#include "archivos/utf8.h"
#include "estampado/jpeg_io.h"
#include "metadatos/exif_gps.h"

namespace lote {

namespace {

constexpr char kPrograma[] = "generador-overlay";

// Appends `valor` to `destino` as a fingerprint writes a value.
void escapar(std::string_view valor, std::string& destino) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < valor.size();) {
    const stamping::PuntoCodigo p = stamping::decodificar_utf8(valor.substr(i));
    const auto b = static_cast<unsigned char>(valor[i]);
    if (p.valido && b >= 0x20 && b != 0x7F && b != '%') {
      destino.append(valor, i, p.largo);
      i += p.largo;
    } else {
      destino += '%';
      destino += kHex[b >> 4];
      destino += kHex[b & 0xF];
      ++i;
    }
  }
}

// The bytes `texto` stands for, each "%XX" one byte; nothing when a '%' is
// not followed by two hex digits. Whether `texto` is how escapar() writes
// them is for the caller to check.
std::optional<std::string> desescapar(std::string_view texto) {
  std::string r;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != '%') {
      r += texto[i];
      continue;
    }
    unsigned b = 0;
    if (i + 3 > texto.size() ||
        std::from_chars(texto.data() + i + 1, texto.data() + i + 3, b, 16).ptr !=
            texto.data() + i + 3)
      return std::nullopt;
    r += static_cast<char>(b);
    i += 2;
  }
  return r;
}

std::string_view palabra_procedencia(stamping::Procedencia p) {
  return p == stamping::Procedencia::kNinguna ? "ninguna" : stamping::nombre_procedencia(p);
}

// "2024-06-13T15:12:08", then "+02:00" when the offset is known.
std::string fecha_iso(const stamping::FechaCaptura& f) {
  char b[128];  // room for any int, so that nothing is cut
  int n = std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", f.anio, f.mes, f.dia,
                        f.hora, f.minuto, f.segundo);
  if (f.desfase_min) {
    const int m = *f.desfase_min;
    const int a = m < 0 ? -m : m;
    n += std::snprintf(b + n, sizeof b - static_cast<std::size_t>(n), "%c%02d:%02d",
                       m < 0 ? '-' : '+', a / 60, a % 60);
  }
  return std::string(b, static_cast<std::size_t>(n));
}

// The source named `nombre` among those `nombre_fuente` names, kNinguna
// left out.
template <typename Fuente>
std::optional<Fuente> fuente_de(std::string_view nombre, std::initializer_list<Fuente> fuentes) {
  for (const Fuente f : fuentes) {
    if (stamping::nombre_fuente(f) == nombre) return f;
  }
  return std::nullopt;
}

// `texto` cut at its first space: what is before and what is after.
std::optional<std::pair<std::string_view, std::string_view>> partir(std::string_view texto) {
  const std::size_t espacio = texto.find(' ');
  if (espacio == std::string_view::npos) return std::nullopt;
  return std::pair{texto.substr(0, espacio), texto.substr(espacio + 1)};
}

template <typename T>
std::optional<T> numero(std::string_view texto, int base = 10) {
  T v{};
  const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), v, base);
  if (error != std::errc() || fin != texto.data() + texto.size()) return std::nullopt;
  return v;
}

// The caption's four values as a fingerprint carries them, in its order:
// each under its key, with the word for where it was found.
struct CampoValor {
  const char* clave;
  std::string stamping::MetadatosDji::*valor;
  stamping::Procedencia stamping::Procedencias::*procedencia;
};
constexpr CampoValor kCampos[] = {
    {"lat", &stamping::MetadatosDji::lat, &stamping::Procedencias::lat},
    {"lon", &stamping::MetadatosDji::lon, &stamping::Procedencias::lon},
    {"alt_msl", &stamping::MetadatosDji::alt_msl, &stamping::Procedencias::alt_msl},
    {"rel_alt", &stamping::MetadatosDji::rel_alt, &stamping::Procedencias::rel_alt},
};

// The photo's lines of a fingerprint, read as huella_foto() writes them;
// whether they are written exactly so is checked by writing them again.
std::optional<HuellaFoto> leer_lineas(const std::vector<std::string_view>& lineas) {
  HuellaFoto h;
  std::size_t n = 0;
  // The value of line `n` when it is "<clave>=...".
  const auto linea = [&](std::string_view clave) -> std::optional<std::string_view> {
    if (n == lineas.size() || !lineas[n].starts_with(clave) ||
        lineas[n].substr(clave.size()).substr(0, 1) != "=")
      return std::nullopt;
    return lineas[n++].substr(clave.size() + 1);
  };

  const auto origen = linea("origen");
  if (!origen) return std::nullopt;
  const auto tamano = partir(*origen);
  const auto resto = tamano ? partir(tamano->second) : std::nullopt;
  if (!resto) return std::nullopt;
  const auto bytes = numero<std::uint64_t>(tamano->first);
  const auto segundos = numero<std::int64_t>(resto->first);
  const auto resumen = numero<std::uint64_t>(resto->second, 16);
  if (!bytes || !segundos || !resumen) return std::nullopt;
  h.origen = {*bytes, *segundos, *resumen};

  stamping::MetadatosDji& d = h.valores.metadatos.datos;
  stamping::Procedencias& p = h.valores.metadatos.procedencia;
  for (const CampoValor& campo : kCampos) {
    std::string* valor = &(d.*campo.valor);
    stamping::Procedencia* procedencia = &(p.*campo.procedencia);
    const auto texto = linea(campo.clave);
    const auto partes = texto ? partir(*texto) : std::nullopt;
    if (!partes) return std::nullopt;
    bool conocida = false;
    for (const auto q : {stamping::Procedencia::kNinguna, stamping::Procedencia::kXmp,
                         stamping::Procedencia::kExif}) {
      if (palabra_procedencia(q) == partes->first) *procedencia = q, conocida = true;
    }
    auto v = desescapar(partes->second);
    if (!conocida || !v) return std::nullopt;
    *valor = std::move(*v);
  }

  stamping::FechaRumbo& fr = h.valores.fecha_rumbo;
  if (const auto texto = linea("fecha")) {
    const auto partes = partir(*texto);
    if (!partes) return std::nullopt;
    using F = stamping::FuenteFecha;
    const auto fuente =
        fuente_de(partes->first, {F::kExifOriginal, F::kExifDigitalizada, F::kXmpCreateDate,
                                  F::kXmpDateTimeOriginal, F::kExifIfd0, F::kGps});
    fr.fecha = stamping::interpretar_fecha(partes->second);
    if (!fuente || !fr.fecha) return std::nullopt;
    fr.fuente_fecha = *fuente;
  }
  if (const auto texto = linea("rumbo")) {
    const auto fuente = partir(*texto);
    const auto norte = fuente ? partir(fuente->second) : std::nullopt;
    if (!norte) return std::nullopt;
    using F = stamping::FuenteRumbo;
    const auto cual = fuente_de(fuente->first, {F::kGimbal, F::kVuelo, F::kExifGps});
    auto grados = desescapar(norte->second);
    if (!cual || !grados || (norte->first != "verdadero" && norte->first != "magnetico"))
      return std::nullopt;
    fr.rumbo = stamping::RumboCamara{std::move(*grados), norte->first == "magnetico"};
    fr.fuente_rumbo = *cual;
  }
  if (n != lineas.size()) return std::nullopt;
  return h;
}

// The big-endian segment length at `p`.
std::size_t largo_en(const unsigned char* p) { return std::size_t{p[0]} << 8 | p[1]; }

// How much of a copy is read at a time for its header: a batch's copy's
// header fits in one piece (one that carries its photo's EXIF and XMP takes
// a few more), so a copy costs the system a few KiB, not the decoder's
// 64 KiB blocks.
constexpr std::size_t kPiezaCabecera = 8 * 1024;

// The first bytes of the copy `f` up to the end of its first scan's header
// (the SOS segment's end), read a piece at a time; nothing when it is not
// there within the first stamping::kMaxCabeceraJpeg bytes.
std::optional<std::string> leer_cabecera(FILE* f) {
  std::string b;
  while (b.size() < stamping::kMaxCabeceraJpeg) {
    const std::size_t previo = b.size();
    b.resize(previo + kPiezaCabecera);
    b.resize(previo + stamping::leer_hasta(f, b.data() + previo, kPiezaCabecera));
    const std::optional<std::size_t> sos = stamping::fin_de_cabecera_fijo(b);
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    if (sos && *sos + 4 <= b.size()) {
      if (u[*sos] != 0xFF || u[*sos + 1] != 0xDA) return std::nullopt;
      const std::size_t fin = *sos + 2 + largo_en(u + *sos + 2);
      if (fin <= b.size()) {
        b.resize(fin);
        return b;
      }
    }
    if (b.size() == previo) return std::nullopt;  // the file ended first
  }
  return std::nullopt;
}

// The text of the comment that follows SOI and a JFIF APP0 at the start of
// `cabecera`, as a batch writes it; nothing when there is none, or it is
// longer than any fingerprint.
std::optional<std::string_view> comentario_inicial(std::string_view cabecera) {
  const auto* u = reinterpret_cast<const unsigned char*>(cabecera.data());
  if (cabecera.size() < 6 || u[0] != 0xFF || u[1] != 0xD8 || u[2] != 0xFF || u[3] != 0xE0)
    return std::nullopt;
  const std::size_t com = 4 + largo_en(u + 4);  // past APP0
  if (com + 4 > cabecera.size() || u[com] != 0xFF || u[com + 1] != 0xFE) return std::nullopt;
  const std::size_t largo = largo_en(u + com + 2);
  if (largo < 2 || largo - 2 > kMaxHuella || com + 2 + largo > cabecera.size())
    return std::nullopt;
  return cabecera.substr(com + 4, largo - 2);
}

// Whether `f` ends with the end-of-image marker.
bool termina_entera(FILE* f) {
  unsigned char cola[2];
  return std::fseek(f, -2, SEEK_END) == 0 &&
         stamping::leer_hasta(f, reinterpret_cast<char*>(cola), 2) == 2 && cola[0] == 0xFF &&
         cola[1] == 0xD9;
}

// Whether `cabecera`, a JPEG's header up to its first scan, decodes.
bool cabecera_legible(std::string_view cabecera) {
  const stamping::DecodificadorJpeg decodificador(cabecera);
  return decodificador.ancho() > 0 && decodificador.alto() > 0;
}

}  // namespace

std::string_view version_programa() { return OVERLAY_VERSION; }

std::string huella_copia(const stamping::OpcionesLeyenda& leyenda,
                         const stamping::OpcionesCopia& copia, std::string_view version) {
  // Naming every field: one added later fails to compile here until it is
  // recorded, so no choice that changes a caption escapes the fingerprint.
  [[maybe_unused]] const auto& [posicion, altitud, altitud_relativa, fecha, rumbo, texto_propio,
                                credito, texto, coordenadas, unidades] = leyenda;
  std::string huella = std::string(kPrograma) + " " + std::string(version) + "; leyenda=";
  const auto piezas = stamping::piezas_de_leyenda(leyenda);  // the seven flags above
  for (std::size_t i = 0; i < piezas.size(); ++i) huella += (i > 0 ? "," : "") + piezas[i];
  huella += "; coordenadas=" + std::string(stamping::palabra_coordenadas(coordenadas));
  huella += "; unidades=" + std::string(stamping::palabra_unidades(unidades));
  huella += "; " + stamping::palabras_de_copia(copia);
  if (texto_propio) {
    huella += "; texto=";
    escapar(texto, huella);
  }
  if (huella.size() > kMaxHuella) return {};
  return huella;
}

std::optional<IdentidadOrigen> identidad_origen(const stamping::ArchivoOrigen& origen) noexcept {
  try {
    const stamping::ArchivoLeido f(stamping::abrir_para_leer(origen));
    const stamping::EstadoArchivo estado = stamping::estado_de(f.get());
    std::string inicio(kBytesResumen, '\0');
    inicio.resize(stamping::leer_hasta(f.get(), inicio.data(), inicio.size()));
    return IdentidadOrigen{
        estado.tamano,
        std::chrono::floor<std::chrono::seconds>(estado.escrito).count(),
        stamping::fnv1a_64(inicio)};
  } catch (...) {
    return std::nullopt;
  }
}

std::string huella_foto(std::string_view huella_lote, const IdentidadOrigen& origen,
                        const ValoresCopia& valores) {
  if (huella_lote.empty()) return {};
  std::string h(huella_lote);
  char linea[96];
  std::snprintf(linea, sizeof linea, "\norigen=%llu %lld %016llx",
                static_cast<unsigned long long>(origen.tamano),
                static_cast<long long>(origen.segundos),
                static_cast<unsigned long long>(origen.resumen));
  h += linea;
  const stamping::MetadatosDji& d = valores.metadatos.datos;
  const stamping::Procedencias& p = valores.metadatos.procedencia;
  for (const CampoValor& campo : kCampos) {
    h += '\n';
    h += campo.clave;
    h += '=';
    h += palabra_procedencia(p.*campo.procedencia);
    h += ' ';
    escapar(d.*campo.valor, h);
  }
  const stamping::FechaRumbo& fr = valores.fecha_rumbo;
  if (fr.fecha) {
    h += "\nfecha=";
    h += stamping::nombre_fuente(fr.fuente_fecha);
    h += ' ';
    h += fecha_iso(*fr.fecha);
  }
  if (fr.rumbo) {
    h += "\nrumbo=";
    h += stamping::nombre_fuente(fr.fuente_rumbo);
    h += fr.rumbo->magnetico ? " magnetico " : " verdadero ";
    escapar(fr.rumbo->grados, h);
  }
  if (h.size() > kMaxHuella) return {};
  return h;
}

std::optional<HuellaFoto> leer_huella_foto(std::string_view comentario,
                                           std::string_view huella_lote) {
  if (huella_lote.empty() || comentario.size() > kMaxHuella ||
      !comentario.starts_with(huella_lote) ||
      comentario.substr(huella_lote.size()).substr(0, 1) != "\n")
    return std::nullopt;
  std::vector<std::string_view> lineas;
  std::string_view resto = comentario.substr(huella_lote.size() + 1);
  for (std::size_t fin; (fin = resto.find('\n')) != std::string_view::npos;) {
    lineas.push_back(resto.substr(0, fin));
    resto.remove_prefix(fin + 1);
  }
  lineas.push_back(resto);
  std::optional<HuellaFoto> h = leer_lineas(lineas);
  // Only a fingerprint written exactly as this program writes it: another
  // spelling of the same values (a lowercase escape, a zero more) is none.
  if (!h || huella_foto(huella_lote, h->origen, h->valores) != comentario) return std::nullopt;
  return h;
}

std::optional<ValoresCopia> copia_ya_hecha(const stamping::ArchivoOrigen& origen,
                                           const std::string& ruta_copia,
                                           std::string_view huella_lote) noexcept {
  if (huella_lote.empty()) return std::nullopt;
  try {
    const stamping::ArchivoLeido copia(stamping::abrir_para_leer(ruta_copia));
    // Every read here is sized as needed: no block of the C library's more.
    std::setvbuf(copia.get(), nullptr, _IONBF, 0);
    const std::optional<std::string> cabecera = leer_cabecera(copia.get());
    const std::optional<std::string_view> comentario =
        cabecera ? comentario_inicial(*cabecera) : std::nullopt;
    std::optional<HuellaFoto> huella =
        comentario ? leer_huella_foto(*comentario, huella_lote) : std::nullopt;
    if (!huella || identidad_origen(origen) != huella->origen ||
        !termina_entera(copia.get()) || !cabecera_legible(*cabecera)) {
      return std::nullopt;
    }
    return std::move(huella->valores);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace lote
