#include "stamping/archivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace stamping {
namespace {

// Opens `ruta` read-only and checks that it is a regular file. O_NONBLOCK
// keeps open() itself from waiting for a writer on a FIFO; it is cleared
// again before any read.
int abrir_regular(const std::string& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw error_de_sistema("no se pudo abrir", errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw error_de_sistema("no se pudo leer", e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) {
      throw ErrorFoto(Causa::kCarpetaEnMedio, "es una carpeta, no un archivo");
    }
    throw ErrorFoto(Causa::kOtra, "no es un archivo normal");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int e = errno;
    ::close(fd);
    throw error_de_sistema("no se pudo abrir", e);
  }
  return fd;
}

struct CerrarDescriptor {
  int fd;
  ~CerrarDescriptor() { ::close(fd); }
};

std::string nombre_temporal() {
  // Unpredictable enough that a name can't be planted in advance; O_EXCL
  // makes a clash fail rather than follow anything.
  static std::mt19937_64 generador{std::random_device{}()};
  static std::atomic<unsigned> contador{0};
  char nombre[64];
  std::snprintf(nombre, sizeof nombre, ".overlay-%016llx-%u.tmp",
                static_cast<unsigned long long>(generador()),
                contador.fetch_add(1));
  return nombre;
}

}  // namespace

std::string con_causa(std::string_view texto, int errno_guardado) {
  std::string s(texto);
  s += ": ";
  s += std::strerror(errno_guardado);
  return s;
}

ErrorFoto error_de_sistema(std::string_view texto, int errno_guardado) {
  return ErrorFoto(causa_de_errno(errno_guardado), con_causa(texto, errno_guardado));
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
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto limite = fs::file_time_type::clock::now() - kEdadTemporalAbandonado;
  for (fs::directory_iterator it(carpeta, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code ec_entrada;
    // Only regular files of our own naming: never a link, a folder or
    // anything a user could have made under a name that merely looks alike.
    if (!es_nombre_temporal(it->path().filename().native()) ||
        !fs::is_regular_file(it->symlink_status(ec_entrada))) {
      continue;
    }
    const auto escrito = fs::last_write_time(it->path(), ec_entrada);
    if (!ec_entrada && escrito < limite) fs::remove(it->path(), ec_entrada);
  }
}

Contenido leer_archivo_completo(const std::string& ruta) {
  const int fd = abrir_regular(ruta);
  CerrarDescriptor cerrar{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    throw error_de_sistema("no se pudo leer", errno);
  }
  // The size is a hint: the file may change while it is read, so read to
  // the end and grow when needed.
  size_t capacidad = static_cast<size_t>(st.st_size) + 1;
  auto datos = std::make_unique_for_overwrite<char[]>(capacidad);
  size_t tamano = 0;
  for (;;) {
    if (tamano == capacidad) {
      const size_t nueva = capacidad * 2;
      auto mayor = std::make_unique_for_overwrite<char[]>(nueva);
      std::memcpy(mayor.get(), datos.get(), tamano);
      datos = std::move(mayor);
      capacidad = nueva;
    }
    const ssize_t n = ::read(fd, datos.get() + tamano, capacidad - tamano);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw error_de_sistema("no se pudo leer", errno);
    }
    if (n == 0) break;
    tamano += static_cast<size_t>(n);
  }
  return Contenido(std::move(datos), tamano);
}

FILE* abrir_para_leer(const std::string& ruta) {
  const int fd = abrir_regular(ruta);
  FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int e = errno;
    ::close(fd);
    throw error_de_sistema("no se pudo abrir", e);
  }
  return f;
}

SalidaAtomica::SalidaAtomica(const std::string& carpeta,
                             const std::string& nombre)
    : ruta_final_(carpeta + "/" + nombre) {
  for (int intento = 0; intento < 100; ++intento) {
    ruta_temporal_ = carpeta + "/" + nombre_temporal();
    const int fd = ::open(ruta_temporal_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      ruta_temporal_.clear();
      throw error_de_sistema("no se pudo crear un archivo en " + carpeta, errno);
    }
    archivo_ = ::fdopen(fd, "wb");
    if (archivo_ == nullptr) {
      const int e = errno;
      ::close(fd);
      ::unlink(ruta_temporal_.c_str());
      ruta_temporal_.clear();
      throw error_de_sistema("no se pudo escribir", e);
    }
    return;
  }
  ruta_temporal_.clear();
  throw ErrorFoto(Causa::kOtra, "no se pudo crear un archivo temporal en " + carpeta);
}

SalidaAtomica::~SalidaAtomica() {
  if (archivo_ != nullptr) std::fclose(archivo_);
  if (!confirmada_ && !ruta_temporal_.empty()) {
    ::unlink(ruta_temporal_.c_str());
  }
}

void SalidaAtomica::confirmar() {
  const std::string error = "no se pudo escribir " + ruta_final_;
  if (std::fflush(archivo_) != 0 || std::ferror(archivo_)) {
    throw error_de_sistema(error, errno);
  }
  // The rename must never publish a name whose data could still be lost.
  if (::fsync(::fileno(archivo_)) != 0) {
    throw error_de_sistema(error, errno);
  }
  FILE* f = archivo_;
  archivo_ = nullptr;
  if (std::fclose(f) != 0) throw error_de_sistema(error, errno);
  // rename() replaces a link planted under the final name rather than
  // writing through it.
  if (::rename(ruta_temporal_.c_str(), ruta_final_.c_str()) != 0) {
    throw error_de_sistema(error, errno);
  }
  confirmada_ = true;
}

}  // namespace stamping
