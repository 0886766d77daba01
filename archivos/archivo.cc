#include "archivos/archivo.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <tuple>
#include <utility>

#include "archivos/archivo_plataforma.h"
#include "archivos/temporales.h"

namespace stamping {
namespace {

std::string nombre_temporal() {
  // Unpredictable enough that a name can't be planted in advance; the
  // exclusive creation makes a clash fail rather than follow anything.
  // Photos may be stamped on several threads at once.
  static std::mutex cerrojo;
  static std::mt19937_64 generador{std::random_device{}()};
  static std::atomic<unsigned> contador{0};
  unsigned long long azar;
  {
    std::lock_guard<std::mutex> guarda(cerrojo);
    azar = generador();
  }
  char nombre[64];
  std::snprintf(nombre, sizeof nombre, ".overlay-%016llx-%u.tmp", azar,
                contador.fetch_add(1));
  return nombre;
}

}  // namespace

std::string con_causa(std::string_view texto, int errno_guardado) {
  std::string s(texto);
  s += ": ";
  // strerror() may share one buffer between threads; this does not.
  s += std::generic_category().message(errno_guardado);
  return s;
}

ErrorFoto error_de_sistema(std::string_view texto, int errno_guardado) {
  return ErrorFoto(causa_de_errno(errno_guardado), con_causa(texto, errno_guardado));
}

std::string unir_ruta(const std::string& carpeta, const std::string& nombre) {
  if (carpeta.empty() || plataforma::es_separador(carpeta.back())) return carpeta + nombre;
  std::string ruta;
  ruta.reserve(carpeta.size() + 1 + nombre.size());
  ruta += carpeta;
  ruta += kSeparadorRuta;
  ruta += nombre;
  return ruta;
}

PartesRuta separar_ruta(const std::string& ruta) {
  size_t corte = ruta.size();
  while (corte > 0 && !plataforma::es_separador(ruta[corte - 1])) --corte;
  if (corte == 0) return {".", ruta};
  std::string carpeta = ruta.substr(0, corte - 1);
  // The root itself ("/", "C:\\") is a folder only with its separator.
  if (carpeta.empty() || carpeta.back() == ':') carpeta = ruta.substr(0, corte);
  return {std::move(carpeta), ruta.substr(corte)};
}

bool es_nombre_temporal(std::string_view nombre) noexcept {
  // Exactly what nombre_temporal() writes: ".overlay-", 16 lower-case hex
  // digits, "-", the decimal counter (an unsigned, so 1 to 10 digits), ".tmp".
  constexpr std::string_view kPrefijo = ".overlay-";
  constexpr std::string_view kSufijo = ".tmp";
  constexpr size_t kHex = 16;
  if (!nombre.starts_with(kPrefijo) || !nombre.ends_with(kSufijo)) return false;
  nombre.remove_prefix(kPrefijo.size());
  nombre.remove_suffix(kSufijo.size());
  if (nombre.size() < kHex + 2 || nombre[kHex] != '-') return false;
  for (size_t i = 0; i < kHex; ++i) {
    const char c = nombre[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  const std::string_view contador = nombre.substr(kHex + 1);
  if (contador.size() > 10) return false;
  for (const char c : contador) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

void borrar_temporales_viejos(const std::string& carpeta) noexcept {
  try {
    std::error_code ec;
    for (const EntradaCarpeta& e : listar_carpeta(carpeta, ec)) {
      // Only regular files of our own naming: never a link, a folder or
      // anything a user could have made under a name that merely looks alike.
      if (e.archivo_normal && es_nombre_temporal(e.nombre) && e.edad > kEdadTemporalAbandonado) {
        plataforma::borrar(unir_ruta(carpeta, e.nombre));
      }
    }
  } catch (...) {
    // Best effort: out of memory while listing leaves the files for later.
  }
}

CarpetaAbierta::CarpetaAbierta(void* manejador, std::string ruta) noexcept
    : manejador_(manejador), ruta_(manejador != nullptr ? std::move(ruta) : std::string()) {}

CarpetaAbierta::CarpetaAbierta(CarpetaAbierta&& otra) noexcept
    : manejador_(std::exchange(otra.manejador_, nullptr)), ruta_(std::move(otra.ruta_)) {}

CarpetaAbierta& CarpetaAbierta::operator=(CarpetaAbierta&& otra) noexcept {
  if (this != &otra) {
    cerrar();
    manejador_ = std::exchange(otra.manejador_, nullptr);
    ruta_ = std::move(otra.ruta_);
  }
  return *this;
}

CarpetaAbierta::~CarpetaAbierta() { cerrar(); }

std::vector<EntradaCarpeta> listar_carpeta(const std::string& carpeta, std::error_code& ec) {
  CarpetaAbierta abierta = CarpetaAbierta::abrir(carpeta, ec);
  if (ec) return {};
  return abierta.listar(ec);
}

ArchivoOrigen::ArchivoOrigen(std::string carpeta, std::string relativa)
    : ruta_(unir_ruta(carpeta, relativa)),
      carpeta_(std::move(carpeta)),
      relativa_(std::move(relativa)),
      bajo_origen_(true) {}

ArchivoOrigen::ArchivoOrigen(std::string ruta) : ruta_(std::move(ruta)) {}

FILE* abrir_para_leer(const ArchivoOrigen& archivo) {
  if (!archivo.bajo_origen()) return plataforma::abrir_regular(archivo.ruta());
  // The parts of the relative path. None may climb out of the source or
  // start again from a root: the listing never names such a part, so one
  // is refused rather than opened.
  const std::string& relativa = archivo.relativa();
  std::vector<std::string> partes(1);
  for (const char c : relativa) {
    if (plataforma::es_separador(c)) {
      partes.emplace_back();
    } else {
      partes.back() += c;
    }
  }
  for (const std::string& parte : partes) {
    if (parte.empty() || parte == "." || parte == "..") {
      throw ErrorFoto(Causa::kOtra, "ruta relativa no válida: " + relativa);
    }
  }
  std::error_code ec;
  CarpetaAbierta carpeta = CarpetaAbierta::abrir(archivo.carpeta(), ec);
  if (ec) throw error_de_sistema("no se pudo abrir la carpeta de origen", ec.value());
  // Each folder is opened from the one before, which is closed once its
  // child is open: two handles at most, whatever the depth.
  for (std::size_t i = 0; i + 1 < partes.size(); ++i) {
    carpeta = carpeta.abrir_subcarpeta(partes[i], ec);
    if (ec == std::errc::too_many_symbolic_link_levels) {
      throw ErrorFoto(Causa::kEnlace, "la carpeta " + partes[i] + " es un enlace");
    }
    if (ec) throw error_de_sistema("no se pudo abrir la carpeta " + partes[i], ec.value());
  }
  return carpeta.abrir_archivo(partes.back());
}

size_t leer_hasta(FILE* f, char* destino, size_t n) {
  size_t leidos = 0;
  while (leidos < n) {
    const size_t k = leer_de(f, destino + leidos, n - leidos);
    if (k == 0) break;
    leidos += k;
  }
  return leidos;
}

namespace {

// A new temporary file in `carpeta`, noted in the registry before it
// exists: its path, and the file open for writing (and reading, when
// `tambien_leer`). Throws ErrorFoto with `contexto`.
std::pair<std::string, FILE*> crear_temporal(const std::string& carpeta,
                                             const std::string& contexto, bool tambien_leer) {
  for (int intento = 0; intento < 100; ++intento) {
    std::string ruta = unir_ruta(carpeta, nombre_temporal());
    // Noted before it exists, so whoever holds the registry sees it.
    RegistroTemporales registro;
    registro.anotar(ruta);
    FILE* archivo = nullptr;
    try {
      archivo = plataforma::crear_nuevo(ruta, contexto, tambien_leer);
    } catch (...) {
      registro.olvidar(ruta);
      throw;
    }
    if (archivo != nullptr) return {std::move(ruta), archivo};
    registro.olvidar(ruta);
  }
  throw ErrorFoto(Causa::kOtra, "no se pudo crear un archivo temporal en " + carpeta);
}

// Closes `archivo` (if any) and removes the temporary file `ruta`.
void borrar_temporal(FILE* archivo, const std::string& ruta) noexcept {
  if (archivo != nullptr) std::fclose(archivo);
  RegistroTemporales registro;
  plataforma::borrar(ruta);
  registro.olvidar(ruta);
}

}  // namespace

SalidaAtomica::SalidaAtomica(const std::string& carpeta, const std::string& nombre)
    : carpeta_(carpeta), ruta_final_(unir_ruta(carpeta, nombre)) {
  std::tie(ruta_temporal_, archivo_) =
      crear_temporal(carpeta, "no se pudo crear un archivo en " + carpeta, false);
}

SalidaAtomica::~SalidaAtomica() {
  if (!confirmada_) {
    borrar_temporal(archivo_, ruta_temporal_);
  } else if (archivo_ != nullptr) {
    std::fclose(archivo_);
  }
}

void SalidaAtomica::confirmar() {
  const std::string contexto = "no se pudo escribir " + ruta_final_;
  // The rename must never publish a name whose data could still be lost.
  FILE* f = archivo_;
  archivo_ = nullptr;
  plataforma::volcar_y_cerrar(f, contexto);
  {
    RegistroTemporales registro;
    plataforma::reemplazar(ruta_temporal_, ruta_final_, contexto);
    registro.olvidar(ruta_temporal_);
    confirmada_ = true;
  }
  // Outside the registry: other threads' photos need not wait for the disk.
  plataforma::sincronizar_carpeta(carpeta_, contexto);
}

ArchivoTemporal::ArchivoTemporal(const std::string& carpeta) {
  std::tie(ruta_, archivo_) =
      crear_temporal(carpeta, "no se pudo crear un archivo en " + carpeta, true);
}

ArchivoTemporal::~ArchivoTemporal() { borrar_temporal(archivo_, ruta_); }

std::uint64_t ArchivoTemporal::anadir(std::string_view bytes) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  const std::string contexto = "no se pudo escribir " + ruta_;
  plataforma::ir_a(archivo_, fin_, contexto);
  if (std::fwrite(bytes.data(), 1, bytes.size(), archivo_) != bytes.size()) {
    const int e = errno != 0 ? errno : EIO;
    throw error_de_sistema(contexto, e);
  }
  const std::uint64_t desde = fin_;
  fin_ += bytes.size();
  return desde;
}

std::string ArchivoTemporal::leer(std::uint64_t desde, std::size_t largo) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  const std::string contexto = "no se pudo leer " + ruta_;
  if (desde > fin_ || largo > fin_ - desde) throw ErrorFoto(Causa::kOtra, contexto + ": fuera del archivo");
  // A read after a write must pass through a seek (or a flush).
  plataforma::ir_a(archivo_, desde, contexto);
  std::string bytes(largo, '\0');
  if (leer_hasta(archivo_, bytes.data(), largo) != largo) {
    throw ErrorFoto(Causa::kOtra, contexto + ": el archivo es más corto");
  }
  return bytes;
}

}  // namespace stamping
