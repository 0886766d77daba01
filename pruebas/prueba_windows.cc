/*
 * Puts real Windows files, locks, pipes, links and permissions in the states the tests need. The
 * Abierto factories hold a file open with a chosen sharing mode, and in one case a locked range,
 * until the object is destroyed; lectura_bloqueada probes such a lock through a second handle.
 * Helpers that make links or deny writing return false when the system won't do it, so a test can
 * tell, while creating, writing and deleting throw through fallar with the system's error code.
 */
#include "pruebas/prueba_windows.h"

#include <windows.h>
#include <sddl.h>
#include <winioctl.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "archivos/archivo.h"
#include "archivos/archivo_windows.h"

namespace stamping::prueba {
namespace {

using windows::ruta_larga;

[[noreturn]] void fallar(const std::string& que, const std::string& ruta) {
  throw std::runtime_error(que + " " + ruta + ": error " + std::to_string(GetLastError()));
}

void* abrir(const std::string& ruta, DWORD acceso, DWORD compartir) {
  return CreateFileW(ruta_larga(ruta).c_str(), acceso, compartir, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Abierto Abierto::sin_compartir(const std::string& ruta) {
  return Abierto(abrir(ruta, GENERIC_READ, 0));
}

// Holding write access while sharing only reading means others can open the file only if they read
// and themselves share writing, as lectura_bloqueada does.
Abierto Abierto::como_visor(const std::string& ruta) {
  return Abierto(abrir(ruta, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ));
}

Abierto Abierto::con_tramo_bloqueado(const std::string& ruta, uint64_t desde) {
  Abierto abierto = como_visor(ruta);
  // A file that can't be opened comes back unopened for the caller to check with abierto(); a lock
  // that can't be taken throws.
  if (!abierto.abierto()) return abierto;
  OVERLAPPED posicion{};
  // The 64-bit offset goes in two halves: 5 GiB, 0x140000000, becomes 0x40000000 and 1.
  posicion.Offset = static_cast<DWORD>(desde);
  posicion.OffsetHigh = static_cast<DWORD>(desde >> 32);
  // A gibibyte from there: past the end of any test photo (a length that
  // runs past 2^64 is refused).
  constexpr DWORD kLargo = 1u << 30;
  // An exclusive lock also refuses reads through other handles, even in this process. Failing
  // immediately keeps a test from hanging on a lock held elsewhere.
  if (!LockFileEx(abierto.h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kLargo, 0,
                  &posicion)) {
    fallar("LockFileEx", ruta);
  }
  return abierto;
}

bool lectura_bloqueada(const std::string& ruta, uint64_t desde) {
  HANDLE h = abrir(ruta, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (h == INVALID_HANDLE_VALUE) fallar("CreateFileW", ruta);
  OVERLAPPED posicion{};
  posicion.Offset = static_cast<DWORD>(desde);
  posicion.OffsetHigh = static_cast<DWORD>(desde >> 32);
  char byte;
  DWORD leidos = 0;
  const bool ok = ReadFile(h, &byte, 1, &leidos, &posicion);
  // Saved before CloseHandle can change it. Other failures, such as reading past the end, count as
  // not blocked.
  const DWORD error = GetLastError();
  CloseHandle(h);
  return !ok && error == ERROR_LOCK_VIOLATION;
}

bool es_archivo(const std::string& ruta) {
  const DWORD atributos = GetFileAttributesW(ruta_larga(ruta).c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);
}

// The moved-from object gives up its handle, so only one destructor closes it.
Abierto::Abierto(Abierto&& otro) noexcept : h_(otro.h_) { otro.h_ = INVALID_HANDLE_VALUE; }

Abierto::~Abierto() {
  if (abierto()) CloseHandle(h_);
}

bool Abierto::abierto() const { return h_ != INVALID_HANDLE_VALUE; }

Tubo::Tubo() : ruta_("\\\\.\\pipe\\overlay-prueba-" + std::to_string(GetCurrentProcessId())) {
  h_ = CreateNamedPipeW(windows::a_utf16(ruta_).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 4,
                        4096, 4096, 0, nullptr);
  if (h_ == INVALID_HANDLE_VALUE) fallar("CreateNamedPipeW", ruta_);
}

Tubo::~Tubo() { CloseHandle(h_); }

void escribir_largo(const std::string& ruta, const std::string& bytes) {
  HANDLE h = CreateFileW(ruta_larga(ruta).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fallar("CreateFileW", ruta);
  DWORD escritos = 0;
  // One WriteFile call takes a DWORD length, so `bytes` has to stay under 4 GiB.
  const bool ok =
      WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
  CloseHandle(h);
  if (!ok || escritos != bytes.size()) fallar("WriteFile", ruta);
}

void crear_carpeta(const std::string& ruta) {
  if (!CreateDirectoryW(ruta_larga(ruta).c_str(), nullptr)) fallar("CreateDirectoryW", ruta);
}

void borrar_archivo(const std::string& ruta) {
  if (!DeleteFileW(ruta_larga(ruta).c_str())) fallar("DeleteFileW", ruta);
}

void borrar_arbol(const std::string& ruta) {
  std::error_code ec;
  // `ec` isn't looked at: if a listing fails and entries remain, RemoveDirectoryW below refuses
  // the folder and that throws.
  for (const EntradaCarpeta& e : listar_carpeta(ruta, ec)) {
    const std::string dentro = unir_ruta(ruta, e.nombre);
    const DWORD atributos = GetFileAttributesW(ruta_larga(dentro).c_str());
    if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY)) {
      borrar_arbol(dentro);
    } else {
      borrar_archivo(dentro);
    }
  }
  if (!RemoveDirectoryW(ruta_larga(ruta).c_str())) fallar("RemoveDirectoryW", ruta);
}

std::string carpeta_de_trabajo() {
  wchar_t actual[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, actual);
  if (n == 0 || n >= MAX_PATH) fallar("GetCurrentDirectoryW", "");
  return windows::a_utf8(std::wstring_view(actual, n));
}

bool crear_enlace(const std::string& destino, const std::string& enlace) {
  // Unprivileged links need Windows 10's developer mode; the flag is
  // ignored where it is not known.
  constexpr DWORD kSinPrivilegios = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  return CreateSymbolicLinkW(ruta_larga(enlace).c_str(), ruta_larga(destino).c_str(),
                             kSinPrivilegios) != 0;
}

bool crear_enlace_carpeta(const std::string& destino, const std::string& enlace) {
  constexpr DWORD kCarpetaSinPrivilegios = 0x1 | 0x2;  // SYMBOLIC_LINK_FLAG_DIRECTORY too
  if (!CreateSymbolicLinkW(ruta_larga(enlace).c_str(), ruta_larga(destino).c_str(),
                           kCarpetaSinPrivilegios)) {
    return false;
  }
  return es_punto_de_reanalisis(enlace);
}

bool es_punto_de_reanalisis(const std::string& ruta) {
  // These are the link's own attributes, not its target's, so a dangling link still counts.
  const DWORD atributos = GetFileAttributesW(ruta_larga(ruta).c_str());
  return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool crear_union(const std::string& destino, const std::string& union_) {
  // The reparse data of a mount point (REPARSE_DATA_BUFFER, a driver kit
  // header's): the target's NT path ("\??\C:\...") and its printed form,
  // each ending in a null.
  const std::wstring larga = ruta_larga(destino);  // "\\?\C:\..."
  const std::wstring nt = L"\\??\\" + larga.substr(4);
  const std::wstring impresa = larga.substr(4);
  struct Cabecera {
    DWORD etiqueta;
    WORD largo_datos, reservado;
    WORD desde_sustituto, largo_sustituto, desde_impreso, largo_impreso;
  };
  const size_t bytes_nombres = (nt.size() + 1 + impresa.size() + 1) * sizeof(wchar_t);
  std::vector<char> datos(sizeof(Cabecera) + bytes_nombres, '\0');
  Cabecera cabecera{};
  cabecera.etiqueta = IO_REPARSE_TAG_MOUNT_POINT;
  // The length leaves out the first 8 bytes (tag, length, reserved) but counts the four name
  // fields, 8 more. For C:\f the names take (8 + 1 + 4 + 1) * 2 = 28 bytes: length 36, printed
  // name at 18, buffer 44.
  cabecera.largo_datos = static_cast<WORD>(8 + bytes_nombres);
  cabecera.largo_sustituto = static_cast<WORD>(nt.size() * sizeof(wchar_t));
  cabecera.desde_impreso = static_cast<WORD>((nt.size() + 1) * sizeof(wchar_t));
  cabecera.largo_impreso = static_cast<WORD>(impresa.size() * sizeof(wchar_t));
  std::memcpy(datos.data(), &cabecera, sizeof cabecera);
  std::memcpy(datos.data() + sizeof cabecera, nt.c_str(), (nt.size() + 1) * sizeof(wchar_t));
  std::memcpy(datos.data() + sizeof cabecera + cabecera.desde_impreso, impresa.c_str(),
              (impresa.size() + 1) * sizeof(wchar_t));

  const std::wstring donde = ruta_larga(union_);
  if (!CreateDirectoryW(donde.c_str(), nullptr)) return false;
  // Opening a directory needs backup semantics, and the other flag acts on the folder itself
  // rather than following a reparse point.
  HANDLE h = CreateFileW(donde.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  DWORD devueltos = 0;
  const bool hecha = h != INVALID_HANDLE_VALUE &&
                     DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, datos.data(),
                                     static_cast<DWORD>(datos.size()), nullptr, 0, &devueltos,
                                     nullptr);
  // Closed before the removal below: this handle shares nothing, so while open it would block
  // RemoveDirectoryW and leave a plain folder behind.
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (hecha && es_punto_de_reanalisis(union_)) return true;
  RemoveDirectoryW(donde.c_str());
  return false;
}

void borrar_enlace_carpeta(const std::string& enlace) {
  // Removes the link alone; the target folder and its files stay.
  if (!RemoveDirectoryW(ruta_larga(enlace).c_str())) fallar("RemoveDirectoryW", enlace);
}

bool denegar_escritura(const std::string& carpeta) {
  // Everyone: denied adding files (0x2) and subfolders (0x4), allowed the rest.
  PSECURITY_DESCRIPTOR sd = nullptr;
  // P shuts out inherited entries. The deny entry stands before the allow entry because they are
  // evaluated in order, and full access first would win.
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;0x6;;;WD)(A;;FA;;;WD)",
                                                            SDDL_REVISION_1, &sd, nullptr)) {
    return false;
  }
  const bool puesto =
      SetFileSecurityW(ruta_larga(carpeta).c_str(), DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  if (!puesto) return false;
  // Setting the list doesn't prove that it binds this process, so a file is tried: if it can be
  // created, it is deleted again and the answer is false.
  const std::wstring sonda = ruta_larga(carpeta) + L"\\sonda";
  HANDLE h = CreateFileW(sonda.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  CloseHandle(h);
  DeleteFileW(sonda.c_str());
  return false;
}

}  // namespace stamping::prueba
