// The file layer on Windows: wide system calls on the long form of each
// path, and HANDLEs turned into FILE* for libjpeg through the C runtime.
#include "archivos/archivo_windows.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "archivos/archivo.h"
#include "archivos/archivo_plataforma.h"

namespace stamping {

const char kSeparadorRuta = '\\';

namespace windows {
namespace {

constexpr std::wstring_view kPrefijoLargo = L"\\\\?\\";
constexpr std::wstring_view kPrefijoDispositivo = L"\\\\.\\";

bool es_separador_w(wchar_t c) { return c == L'\\' || c == L'/'; }

bool es_letra(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// GetFullPathNameW of a path with no file name in it ("." or "C:."), so no
// device name can be recognised in it.
std::wstring carpeta_completa(const wchar_t* ruta) {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    const DWORD n = GetFullPathNameW(ruta, static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n == 0) throw error_de_windows("no se pudo resolver la ruta", GetLastError());
    if (n < buf.size()) return std::wstring(buf.data(), n);
    buf.resize(n);
  }
}

}  // namespace

std::wstring a_utf16(std::string_view texto) {
  if (texto.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(),
                                    static_cast<int>(texto.size()), nullptr, 0);
  if (n <= 0) throw ErrorFoto(Causa::kOtra, "el nombre no es UTF-8 válido");
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, texto.data(),
                      static_cast<int>(texto.size()), w.data(), n);
  return w;
}

std::string a_utf8(std::wstring_view texto) {
  if (texto.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, texto.data(), static_cast<int>(texto.size()), s.data(), n,
                      nullptr, nullptr);
  return s;
}

std::wstring ruta_larga(const std::string& ruta) {
  std::wstring w = a_utf16(ruta);
  if (w.starts_with(kPrefijoLargo) || w.starts_with(kPrefijoDispositivo)) return w;

  // Make it absolute: the root ("C:\" or "\\servidor\recurso\") and the rest.
  std::wstring raiz;
  std::wstring_view resto;
  if (w.size() >= 2 && es_separador_w(w[0]) && es_separador_w(w[1])) {
    const size_t servidor = w.find_first_of(L"\\/", 2);
    const size_t recurso =
        servidor == std::wstring::npos ? servidor : w.find_first_of(L"\\/", servidor + 1);
    raiz = L"UNC\\" + w.substr(2, servidor == std::wstring::npos ? servidor : servidor - 2);
    if (servidor != std::wstring::npos) {
      raiz += L'\\';
      raiz += w.substr(servidor + 1,
                       recurso == std::wstring::npos ? recurso : recurso - servidor - 1);
    }
    raiz += L'\\';
    if (recurso != std::wstring::npos) resto = std::wstring_view(w).substr(recurso + 1);
  } else if (w.size() >= 3 && es_letra(w[0]) && w[1] == L':' && es_separador_w(w[2])) {
    raiz = w.substr(0, 2) + L"\\";
    resto = std::wstring_view(w).substr(3);
  } else {
    // Relative to the working folder, to the current drive's root ("\x") or
    // to a drive's own working folder ("C:x").
    std::wstring base;
    if (!w.empty() && es_separador_w(w[0])) {
      base = carpeta_completa(L"\\");
      w.erase(0, 1);
    } else if (w.size() >= 2 && es_letra(w[0]) && w[1] == L':') {
      base = carpeta_completa((w.substr(0, 2) + L".").c_str());
      w.erase(0, 2);
    } else {
      base = carpeta_completa(L".");
    }
    if (!base.empty() && !es_separador_w(base.back())) base += L'\\';
    return ruta_larga(a_utf8(base + w));
  }

  // Resolve "." and ".." and drop empty components, as the short form would.
  std::vector<std::wstring_view> partes;
  for (size_t i = 0; i <= resto.size();) {
    size_t fin = i;
    while (fin < resto.size() && !es_separador_w(resto[fin])) ++fin;
    const std::wstring_view parte = resto.substr(i, fin - i);
    if (parte == L"..") {
      if (!partes.empty()) partes.pop_back();
    } else if (!parte.empty() && parte != L".") {
      partes.push_back(parte);
    }
    i = fin + 1;
  }
  std::wstring larga(kPrefijoLargo);
  larga += raiz;
  for (size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) larga += L'\\';
    larga += partes[i];
  }
  return larga;
}

int errno_de(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
    case ERROR_DRIVE_LOCKED:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_BUSY:
      return EBUSY;
    default:
      return EIO;
  }
}

namespace {

bool es_de_otro_programa(unsigned long error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

}  // namespace

std::string con_causa_windows(std::string_view texto, unsigned long error) {
  if (!es_de_otro_programa(error)) return con_causa(texto, errno_de(error));
  std::string s(texto);
  s += ": ";
  s += kCausaCompartido;
  return s;
}

ErrorFoto error_de_windows(std::string_view texto, unsigned long error) {
  return ErrorFoto(es_de_otro_programa(error) ? Causa::kEnUso : causa_de_errno(errno_de(error)),
                   con_causa_windows(texto, error));
}

}  // namespace windows

size_t leer_de(FILE* f, void* destino, size_t n) {
  errno = 0;
  _doserrno = 0;
  const size_t leidos = std::fread(destino, 1, n, f);
  if (!std::ferror(f)) return leidos;
  // The C runtime keeps ReadFile's own code in _doserrno; its errno is a
  // poor guess (EINVAL for a disk's CRC error).
  const unsigned long error = _doserrno;
  const int e = errno != 0 ? errno : EIO;
  std::clearerr(f);
  constexpr std::string_view kContexto = "no se pudo leer";
  if (error == 0) throw ErrorFoto(causa_de_lectura(e), con_causa(kContexto, e));
  const ErrorFoto fallo = windows::error_de_windows(kContexto, error);
  // A range another program locked keeps its own cause; otherwise a read
  // the disk fails is told as such.
  if (fallo.causa() == Causa::kEnUso) throw fallo;
  throw ErrorFoto(causa_de_lectura(windows::errno_de(error)), fallo.what());
}

namespace {

using windows::ruta_larga;

std::error_code error_de(DWORD error) {
  return {windows::errno_de(error), std::generic_category()};
}

bool es_carpeta(const std::wstring& ruta) {
  const DWORD atributos = GetFileAttributesW(ruta.c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY);
}

// A path that is not UTF-8 can't name anything on Windows.
bool a_larga(const std::string& ruta, std::wstring& larga) {
  try {
    larga = ruta_larga(ruta);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Length of the root of a long path, which is never made: "\\?\C:\" or
// "\\?\UNC\servidor\recurso\" (or the first component of other forms).
size_t largo_raiz(const std::wstring& larga) {
  size_t desde = 4;  // after "\\?\"
  int componentes = 1;
  if (larga.compare(4, 4, L"UNC\\") == 0) {
    desde = 8;
    componentes = 2;
  }
  size_t fin = desde;
  for (int i = 0; i < componentes && fin != std::wstring::npos; ++i) {
    fin = larga.find(L'\\', fin);
    if (fin != std::wstring::npos) ++fin;
  }
  return fin == std::wstring::npos ? larga.size() : fin;
}

// Seconds from a FILETIME (100 ns ticks) to now.
std::chrono::seconds edad_desde(const FILETIME& escrito) {
  FILETIME ahora;
  GetSystemTimeAsFileTime(&ahora);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<int64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const int64_t diferencia = ticks(ahora) - ticks(escrito);
  return std::chrono::seconds(diferencia > 0 ? diferencia / 10'000'000 : 0);
}

}  // namespace

bool es_misma_carpeta(const std::string& a, const std::string& b) noexcept {
  // A folder's identity is its volume's serial number and its file index.
  const auto identidad = [](const std::string& ruta, BY_HANDLE_FILE_INFORMATION& info) {
    std::wstring larga;
    if (!a_larga(ruta, larga)) return false;
    const HANDLE h = CreateFileW(larga.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool bien = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return bien && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return identidad(a, ia) && identidad(b, ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::error_code crear_carpetas(const std::string& ruta) {
  std::wstring larga;
  if (!a_larga(ruta, larga)) return {EILSEQ, std::generic_category()};
  // Walk up to the nearest folder that exists, then make the rest downwards.
  // The long form has single backslashes between the components.
  const size_t raiz = largo_raiz(larga);
  std::vector<size_t> cortes;  // ends of the missing prefixes, deepest first
  for (size_t fin = larga.size(); fin > raiz && !es_carpeta(larga.substr(0, fin));) {
    if (GetFileAttributesW(larga.substr(0, fin).c_str()) != INVALID_FILE_ATTRIBUTES) {
      return {ENOTDIR, std::generic_category()};
    }
    cortes.push_back(fin);
    fin = larga.rfind(L'\\', fin - 1);
  }
  for (auto it = cortes.rbegin(); it != cortes.rend(); ++it) {
    const std::wstring parcial = larga.substr(0, *it);
    if (!CreateDirectoryW(parcial.c_str(), nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_ALREADY_EXISTS && es_carpeta(parcial)) continue;
      return error_de(error == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : error);
    }
  }
  return {};
}

namespace {

// Deletion is not shared: Windows then renames or removes neither the folder
// nor, on its own file systems, any folder above it while the handle is
// open, so the path a sub-folder is opened by names the folders that were
// listed.
HANDLE abrir_carpeta_w(const std::string& ruta, DWORD opciones, std::error_code& ec) {
  std::wstring larga;
  if (!a_larga(ruta, larga)) {
    ec = {EILSEQ, std::generic_category()};
    return nullptr;
  }
  const HANDLE h = CreateFileW(larga.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | opciones, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = error_de(GetLastError());
    return nullptr;
  }
  // The handle's own attributes: what was opened, whatever the listing said.
  FILE_ATTRIBUTE_TAG_INFO info;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info)) {
    ec = error_de(GetLastError());
  } else if ((opciones & FILE_FLAG_OPEN_REPARSE_POINT) &&
             (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  } else if (!(info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

}  // namespace

CarpetaAbierta CarpetaAbierta::abrir(const std::string& ruta, std::error_code& ec) {
  ec.clear();
  return {abrir_carpeta_w(ruta, 0, ec), ruta};
}

// Opened by its path, without following a reparse point at its end, and
// refused when the handle is one: a folder swapped for a junction or a link
// after the listing is caught here. The folders above are those listed
// while this one's handle is open (see abrir_carpeta_w).
CarpetaAbierta CarpetaAbierta::abrir_subcarpeta(const std::string& nombre,
                                                std::error_code& ec) const {
  ec.clear();
  std::string ruta = unir_ruta(ruta_, nombre);
  return {abrir_carpeta_w(ruta, FILE_FLAG_OPEN_REPARSE_POINT, ec), std::move(ruta)};
}

// Listed through the handle, not the path, so it is the folder that was
// opened.
std::vector<EntradaCarpeta> CarpetaAbierta::listar(std::error_code& ec) {
  ec.clear();
  std::vector<EntradaCarpeta> entradas;
  const HANDLE h = manejador_;
  std::vector<std::uint64_t> buf(64 * 1024 / sizeof(std::uint64_t));  // aligned for the records
  for (FILE_INFO_BY_HANDLE_CLASS clase = FileIdBothDirectoryRestartInfo;;
       clase = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(h, clase, buf.data(),
                                      static_cast<DWORD>(buf.size() * sizeof buf[0]))) {
      const DWORD error = GetLastError();
      // A drive's empty root has not even "." to list.
      if (error != ERROR_NO_MORE_FILES && error != ERROR_FILE_NOT_FOUND) ec = error_de(error);
      return entradas;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buf.data());
    for (size_t desde = 0;;) {
      const auto* d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + desde);
      const std::wstring_view nombre(d->FileName, d->FileNameLength / sizeof(wchar_t));
      if (nombre != L"." && nombre != L"..") {
        const DWORD atributos = d->FileAttributes;
        // For a reparse point the EA size field holds its tag instead.
        const bool reparse = (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Links (reparse points), folders and devices are not plain files.
        constexpr DWORD kNoNormal =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
        EntradaCarpeta e{.nombre = windows::a_utf8(nombre)};
        e.archivo_normal = (atributos & kNoNormal) == 0;
        e.carpeta = (atributos & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
                    FILE_ATTRIBUTE_DIRECTORY;
        e.enlace = reparse && IsReparseTagNameSurrogate(d->EaSize);
        // A folder's link or junction is itself marked as a folder.
        e.enlace_a_carpeta = e.enlace && (atributos & FILE_ATTRIBUTE_DIRECTORY);
        if (e.archivo_normal) {
          FILETIME escrito;
          escrito.dwLowDateTime = static_cast<DWORD>(d->LastWriteTime.QuadPart);
          escrito.dwHighDateTime = static_cast<DWORD>(d->LastWriteTime.QuadPart >> 32);
          e.edad = edad_desde(escrito);
        }
        entradas.push_back(std::move(e));
      }
      if (d->NextEntryOffset == 0) break;
      desde += d->NextEntryOffset;
    }
  }
}

void CarpetaAbierta::cerrar() noexcept {
  if (manejador_ != nullptr) CloseHandle(manejador_);
  manejador_ = nullptr;
  ruta_.clear();
}

namespace plataforma {
namespace {

using windows::con_causa_windows;
using windows::ruta_larga;

// Larger than the C runtime's 4 KiB, so libjpeg's small reads and writes
// cost few system calls.
constexpr size_t kBufferArchivo = 64 * 1024;

[[noreturn]] void fallar(const std::string& contexto, DWORD error) {
  throw windows::error_de_windows(contexto, error);
}

HANDLE handle_de(FILE* f) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))); }

// Hands `h` over to the C runtime. On failure `h` is closed.
FILE* a_file(HANDLE h, int flags, const char* modo, const std::string& contexto) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY);
  if (fd < 0) {
    const int e = errno;
    CloseHandle(h);
    throw error_de_sistema(contexto, e);
  }
  FILE* f = _fdopen(fd, modo);
  if (f == nullptr) {
    const int e = errno;
    _close(fd);
    throw error_de_sistema(contexto, e);
  }
  std::setvbuf(f, nullptr, _IOFBF, kBufferArchivo);
  return f;
}

// Devices, pipes and consoles are refused before anything is read. Only
// the attributes are asked for: GetFileInformationByHandle also wants the
// volume's serial number, which costs Wine a trip to its mount manager
// (most of a millisecond, twice a photo).
FILE* leer_regular(HANDLE h) {
  FILE_BASIC_INFO info;
  if (GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)) {
    CloseHandle(h);
    throw ErrorFoto(Causa::kOtra, "no es un archivo normal");
  }
  if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    CloseHandle(h);
    throw ErrorFoto(Causa::kCarpetaEnMedio, "es una carpeta, no un archivo");
  }
  return a_file(h, _O_RDONLY, "rb", "no se pudo abrir");
}

// The same file on the same volume.
bool mismo_archivo(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// The file at `larga` itself, never what a link or junction there leads
// to. Backup semantics let a folder there be opened too, so the handle
// itself says what the name holds, with no second look by path that a
// swap could slip between.
FILE* abrir_sin_enlace(const std::wstring& larga) {
  constexpr DWORD kCompartir = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kOpciones = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN |
                              FILE_FLAG_BACKUP_SEMANTICS;
  HANDLE h = CreateFileW(larga.c_str(), GENERIC_READ, kCompartir, nullptr, OPEN_EXISTING,
                         kOpciones | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) fallar("no se pudo abrir", GetLastError());
  FILE_ATTRIBUTE_TAG_INFO etiqueta;
  if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &etiqueta, sizeof etiqueta)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    fallar("no se pudo abrir", error);
  }
  if (etiqueta.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (IsReparseTagNameSurrogate(etiqueta.ReparseTag)) {
      CloseHandle(h);
      throw ErrorFoto(Causa::kEnlace, "no se pudo abrir: es un enlace");
    }
    // A reparse point that holds the file's own data (a OneDrive
    // placeholder, a deduplicated file) is read through its filter: opened
    // again as usual, and taken only if that is the very file.
    HANDLE h2 = CreateFileW(larga.c_str(), GENERIC_READ, kCompartir, nullptr, OPEN_EXISTING,
                            kOpciones, nullptr);
    if (h2 == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      CloseHandle(h);
      fallar("no se pudo abrir", error);
    }
    const bool mismo = mismo_archivo(h, h2);
    CloseHandle(h);
    h = h2;
    if (!mismo) {
      CloseHandle(h);
      throw ErrorFoto(Causa::kEnlace, "no se pudo abrir: cambió mientras se abría");
    }
  }
  return leer_regular(h);
}

}  // namespace

bool es_separador(char c) { return c == '\\' || c == '/'; }

FILE* abrir_regular(const std::string& ruta) {
  const std::wstring larga = ruta_larga(ruta);
  // Sharing everything: a photo open in a viewer, or being renamed, is
  // still read.
  HANDLE h = CreateFileW(larga.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder can't be opened without backup semantics; say what it is.
    const DWORD atributos = GetFileAttributesW(larga.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
      throw ErrorFoto(Causa::kCarpetaEnMedio, "es una carpeta, no un archivo");
    }
    fallar("no se pudo abrir", error);
  }
  return leer_regular(h);
}

FILE* crear_nuevo(const std::string& ruta, const std::string& contexto, bool tambien_leer) {
  const std::wstring larga = ruta_larga(ruta);
  // CREATE_NEW fails on any entry of that name, a link included, so nothing
  // planted there is ever followed.
  HANDLE h = CreateFileW(larga.c_str(), GENERIC_WRITE | (tambien_leer ? GENERIC_READ : 0), 0,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return nullptr;
    fallar(contexto, error);
  }
  try {
    return a_file(h, tambien_leer ? _O_RDWR : _O_WRONLY, tambien_leer ? "w+b" : "wb", contexto);
  } catch (...) {
    DeleteFileW(larga.c_str());
    throw;
  }
}

void ir_a(FILE* f, std::uint64_t posicion, const std::string& contexto) {
  if (_fseeki64(f, static_cast<__int64>(posicion), SEEK_SET) != 0) {
    throw error_de_sistema(contexto, errno);
  }
}

void volcar_y_cerrar(FILE* f, const std::string& contexto) {
  errno = 0;
  int e = 0;
  DWORD error = ERROR_SUCCESS;
  if (std::fflush(f) != 0 || std::ferror(f)) {
    e = errno != 0 ? errno : EIO;
  } else if (!FlushFileBuffers(handle_de(f))) {
    error = GetLastError();
  }
  if (std::fclose(f) != 0 && e == 0 && error == ERROR_SUCCESS) e = errno != 0 ? errno : EIO;
  if (error != ERROR_SUCCESS) fallar(contexto, error);
  if (e != 0) throw error_de_sistema(contexto, e);
}

void reemplazar(const std::string& origen, const std::string& destino,
                const std::string& contexto) {
  const std::wstring larga_origen = ruta_larga(origen);
  const std::wstring larga_destino = ruta_larga(destino);
  // A link under the final name is itself replaced, not written through.
  if (MoveFileExW(larga_origen.c_str(), larga_destino.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return;
  }
  DWORD error = GetLastError();
  if (error == ERROR_ACCESS_DENIED) {
    // Windows says "access denied" for several causes; find the one to tell.
    const DWORD atributos = GetFileAttributesW(larga_destino.c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
      throw error_de_sistema(contexto, EISDIR);
    }
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_READONLY)) {
      throw ErrorFoto(Causa::kSinPermiso, contexto + ": el archivo de salida es de solo lectura");
    }
    HANDLE h = CreateFileW(larga_destino.c_str(), DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_SHARING_VIOLATION) error = ERROR_SHARING_VIOLATION;
    } else {
      CloseHandle(h);
    }
  }
  fallar(contexto, error);
}

// MoveFileExW's MOVEFILE_WRITE_THROUGH returns only once the rename is on
// the disk.
void sincronizar_carpeta(const std::string&, const std::string&) {}

void borrar(const std::string& ruta) noexcept {
  try {
    DeleteFileW(ruta_larga(ruta).c_str());
  } catch (...) {
  }
}

uint64_t memoria_fisica() noexcept {
  MEMORYSTATUSEX estado = {};
  estado.dwLength = sizeof estado;
  if (!GlobalMemoryStatusEx(&estado)) return 0;
  return estado.ullTotalPhys;
}

uint8_t* pedir_bloque(std::size_t bytes) {
  void* bloque = VirtualAlloc(nullptr, bytes > 0 ? bytes : 1, MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE);
  if (bloque == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(bloque);
}

void devolver_bloque(uint8_t* bloque, std::size_t) noexcept {
  if (bloque != nullptr) VirtualFree(bloque, 0, MEM_RELEASE);
}

}  // namespace plataforma

// Opened by its path, without following a reparse point at its end (see
// plataforma::abrir_sin_enlace); the folders above are those this one was
// reached through while its handle is open (see abrir_carpeta_w).
FILE* CarpetaAbierta::abrir_archivo(const std::string& nombre) const {
  return plataforma::abrir_sin_enlace(ruta_larga(unir_ruta(ruta_, nombre)));
}

// Asked for every photo of a run: the two classes of information that
// hold the time and the size, not GetFileInformationByHandle, which also
// wants the volume's serial number (see leer_regular).
EstadoArchivo estado_de(FILE* f) {
  const HANDLE h = plataforma::handle_de(f);
  FILE_BASIC_INFO basica;
  FILE_STANDARD_INFO estandar;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basica, sizeof basica) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &estandar, sizeof estandar)) {
    throw windows::error_de_windows("no se pudo leer la fecha", GetLastError());
  }
  // 100 ns ticks since 1601-01-01, which is 11,644,473,600 s before 1970.
  constexpr int64_t kDe1601a1970 = 116'444'736'000'000'000;
  return {static_cast<uint64_t>(estandar.EndOfFile.QuadPart),
          std::chrono::nanoseconds((basica.LastWriteTime.QuadPart - kDe1601a1970) * 100)};
}

}  // namespace stamping
