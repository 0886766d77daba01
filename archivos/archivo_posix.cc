// The file layer on Linux: file descriptors turned into FILE* for libjpeg,
// folders listed through their descriptors, and std::filesystem on the
// paths' bytes as they are for making folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <new>

#include "archivos/archivo.h"
#include "archivos/archivo_plataforma.h"

namespace stamping {

const char kSeparadorRuta = '/';

namespace {

// The DIR* of a folder's descriptor `fd` (the result of an open()), which it
// takes over; null with `ec` set on failure.
DIR* a_dir(int fd, std::error_code& ec) {
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (dir == nullptr) {
    ec = {errno, std::generic_category()};
    if (fd >= 0) ::close(fd);
  }
  return dir;
}

}  // namespace

CarpetaAbierta CarpetaAbierta::abrir(const std::string& ruta, std::error_code& ec) {
  ec.clear();
  return {a_dir(::open(ruta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), ec), ruta};
}

CarpetaAbierta CarpetaAbierta::abrir_subcarpeta(const std::string& nombre,
                                                std::error_code& ec) const {
  ec.clear();
  std::string ruta = unir_ruta(ruta_, nombre);
  // A run names its photos, and writes their copies, by paths: a folder no
  // path can name is one the run can't do, as it was when folders were
  // listed by their paths.
  if (ruta.size() >= PATH_MAX) {
    ec = std::make_error_code(std::errc::filename_too_long);
    return {};
  }
  const int padre = ::dirfd(static_cast<DIR*>(manejador_));
  DIR* dir = a_dir(
      ::openat(padre, nombre.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC), ec);
  // Linux says "not a folder" for a link refused by O_NOFOLLOW |
  // O_DIRECTORY; say what it is. Nothing was entered either way.
  struct stat st;
  if (ec == std::errc::not_a_directory &&
      ::fstatat(padre, nombre.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  }
  return {dir, std::move(ruta)};
}

std::vector<EntradaCarpeta> CarpetaAbierta::listar(std::error_code& ec) {
  ec.clear();
  std::vector<EntradaCarpeta> entradas;
  DIR* dir = static_cast<DIR*>(manejador_);
  const int fd = ::dirfd(dir);
  ::rewinddir(dir);
  const auto ahora = std::chrono::system_clock::now();
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) ec = {errno, std::generic_category()};
      break;
    }
    const std::string_view nombre = d->d_name;
    if (nombre == "." || nombre == "..") continue;
    EntradaCarpeta e{.nombre = std::string(nombre)};
    // The listing's own type where the file system gives one: a stat only
    // for regular files (their age), links (where they lead) and file
    // systems that give no type.
    unsigned char tipo = d->d_type;
    struct stat st;
    bool con_st = false;
    if (tipo == DT_UNKNOWN || tipo == DT_REG) {
      con_st = ::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (con_st) tipo = IFTODT(st.st_mode);
    }
    e.archivo_normal = tipo == DT_REG;
    e.carpeta = tipo == DT_DIR;
    e.enlace = tipo == DT_LNK;
    if (e.enlace) {
      struct stat destino;
      e.enlace_a_carpeta = ::fstatat(fd, d->d_name, &destino, 0) == 0 && S_ISDIR(destino.st_mode);
    }
    if (e.archivo_normal && con_st) {
      const auto escrito = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
      e.edad = std::chrono::duration_cast<std::chrono::seconds>(ahora - escrito);
    }
    entradas.push_back(std::move(e));
  }
  return entradas;
}

void CarpetaAbierta::cerrar() noexcept {
  if (manejador_ != nullptr) ::closedir(static_cast<DIR*>(manejador_));
  manejador_ = nullptr;
  ruta_.clear();
}

size_t leer_de(FILE* f, void* destino, size_t n) {
  for (;;) {
    errno = 0;
    const size_t leidos = std::fread(destino, 1, n, f);
    if (!std::ferror(f)) return leidos;
    const int e = errno != 0 ? errno : EIO;
    std::clearerr(f);
    if (e != EINTR) {
      throw ErrorFoto(causa_de_lectura(e), con_causa("no se pudo leer", e));
    }
    if (leidos > 0) return leidos;
  }
}

EstadoArchivo estado_de(FILE* f) {
  struct stat st;
  if (::fstat(::fileno(f), &st) != 0) throw error_de_sistema("no se pudo leer la fecha", errno);
  return {static_cast<std::uint64_t>(st.st_size),
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)};
}

std::error_code crear_carpetas(const std::string& ruta) {
  std::error_code ec;
  std::filesystem::create_directories(ruta, ec);
  return ec;
}

bool es_misma_carpeta(const std::string& a, const std::string& b) noexcept {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && S_ISDIR(sa.st_mode) &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace plataforma {
namespace {

[[noreturn]] void fallar(const std::string& contexto, int e) {
  throw error_de_sistema(contexto, e);
}

FILE* a_file(int fd, const char* modo, const std::string& contexto) {
  FILE* f = ::fdopen(fd, modo);
  if (f == nullptr) {
    const int e = errno;
    ::close(fd);
    fallar(contexto, e);
  }
  return f;
}

// The open descriptor `fd` (opened with O_NONBLOCK) as a FILE* for reading,
// when it is a regular file; anything else is closed and refused.
FILE* leer_regular(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    fallar("no se pudo leer", e);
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
    fallar("no se pudo abrir", e);
  }
  return a_file(fd, "rb", "no se pudo abrir");
}

}  // namespace

bool es_separador(char c) { return c == '/'; }

// O_NONBLOCK keeps open() itself from waiting for a writer on a FIFO; it is
// cleared again before any read.
FILE* abrir_regular(const std::string& ruta) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fallar("no se pudo abrir", errno);
  return leer_regular(fd);
}

FILE* crear_nuevo(const std::string& ruta, const std::string& contexto, bool tambien_leer) {
  const int fd = ::open(ruta.c_str(),
                        (tambien_leer ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666);
  if (fd < 0) {
    if (errno == EEXIST) return nullptr;
    fallar(contexto, errno);
  }
  try {
    return a_file(fd, tambien_leer ? "w+b" : "wb", contexto);
  } catch (...) {
    ::unlink(ruta.c_str());
    throw;
  }
}

void ir_a(FILE* f, std::uint64_t posicion, const std::string& contexto) {
  if (::fseeko(f, static_cast<off_t>(posicion), SEEK_SET) != 0) fallar(contexto, errno);
}

void volcar_y_cerrar(FILE* f, const std::string& contexto) {
  errno = 0;
  bool fallo = std::fflush(f) != 0 || std::ferror(f) || ::fsync(::fileno(f)) != 0;
  int e = errno;
  if (std::fclose(f) != 0 && !fallo) {
    fallo = true;
    e = errno;
  }
  if (fallo) fallar(contexto, e != 0 ? e : EIO);
}

// rename() replaces a link planted under the final name rather than writing
// through it.
void reemplazar(const std::string& origen, const std::string& destino,
                const std::string& contexto) {
  if (::rename(origen.c_str(), destino.c_str()) != 0) fallar(contexto, errno);
}

// A rename lives in the folder's own data, which syncing the file does not
// write: until the folder is synced a power cut may bring back the earlier
// file, or none, under a name the program reported done.
void sincronizar_carpeta(const std::string& carpeta, const std::string& contexto) {
  const int fd = ::open(carpeta.empty() ? "." : carpeta.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return;  // writable but not readable
    fallar(contexto, errno);
  }
  const int resultado = ::fsync(fd);
  const int e = errno;
  ::close(fd);
  // Some file systems (and some network ones) can't sync a folder at all.
  if (resultado != 0 && e != EINVAL && e != ENOTSUP && e != EOPNOTSUPP) fallar(contexto, e);
}

void borrar(const std::string& ruta) noexcept { ::unlink(ruta.c_str()); }

uint64_t memoria_fisica() noexcept {
  const long paginas = ::sysconf(_SC_PHYS_PAGES);
  const long tamano = ::sysconf(_SC_PAGESIZE);
  if (paginas <= 0 || tamano <= 0) return 0;
  return static_cast<uint64_t>(paginas) * static_cast<uint64_t>(tamano);
}

uint8_t* pedir_bloque(std::size_t bytes) {
  void* bloque = ::mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (bloque == MAP_FAILED) throw std::bad_alloc();
  // A refusal (a kernel without transparent huge pages) changes nothing.
  ::madvise(bloque, std::max<std::size_t>(bytes, 1), MADV_HUGEPAGE);
  return static_cast<uint8_t*>(bloque);
}

void devolver_bloque(uint8_t* bloque, std::size_t bytes) noexcept {
  if (bloque != nullptr) ::munmap(bloque, std::max<std::size_t>(bytes, 1));
}

}  // namespace plataforma

FILE* CarpetaAbierta::abrir_archivo(const std::string& nombre) const {
  // O_NOFOLLOW refuses a link at the name itself with ELOOP; the folders
  // above were reached the same way, so nothing here leads outside.
  const int fd = ::openat(::dirfd(static_cast<DIR*>(manejador_)), nombre.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) throw ErrorFoto(Causa::kEnlace, "no se pudo abrir: es un enlace");
    throw error_de_sistema("no se pudo abrir", errno);
  }
  return plataforma::leer_regular(fd);
}

}  // namespace stamping
