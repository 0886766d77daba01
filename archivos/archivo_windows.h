// Windows-only helpers of the file layer, shared with the batch's folder
// work and the Windows tests. Built only on Windows.
//
// Inside the program every path is UTF-8; these turn it into the UTF-16
// long form the wide system calls take, and the system's error codes into
// the causes the rest of the program words for the user.
#ifndef ARCHIVOS_ARCHIVO_WINDOWS_H_
#define ARCHIVOS_ARCHIVO_WINDOWS_H_

#include <string>
#include <string_view>

#include "archivos/motivos.h"

namespace stamping::windows {

// UTF-8 to UTF-16. Throws std::runtime_error if `texto` is not valid UTF-8.
std::wstring a_utf16(std::string_view texto);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string a_utf8(std::wstring_view texto);

// The absolute long form of a UTF-8 path for the wide calls:
//   "C:\\fotos\\a.jpg", "C:/fotos/./b/../a.jpg"  -> "\\\\?\\C:\\fotos\\a.jpg"
//   "\\\\servidor\\fotos\\a.jpg"                  -> "\\\\?\\UNC\\servidor\\fotos\\a.jpg"
//   a relative path                               -> joined to the working folder first
// A path already in the "\\\\?\\" or "\\\\.\\" form is taken as it stands.
// '/' counts as a separator, "." and ".." are resolved here (the long form
// does not resolve them), and no component is read as a device name, so
// "CON.jpg" is a file like any other. Throws like a_utf16().
std::wstring ruta_larga(const std::string& ruta);

// The errno value closest to a Win32 error code (ERROR_DISK_FULL -> ENOSPC,
// ERROR_WRITE_PROTECT -> EROFS, ERROR_ACCESS_DENIED -> EACCES...), so that
// both systems share one wording of causes. EIO when there is none.
int errno_de(unsigned long error);

// "<texto>: <reason of the Win32 error>". A file another program holds open
// without sharing (ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION) has a
// reason of its own, kCausaCompartido.
std::string con_causa_windows(std::string_view texto, unsigned long error);
inline constexpr const char* kCausaCompartido = "está abierto en otro programa, sin compartir";

// The failure of a Win32 call: what() is con_causa_windows(texto, error);
// the cause is Causa::kEnUso for a file held by another program, else the
// cause of errno_de(error).
ErrorFoto error_de_windows(std::string_view texto, unsigned long error);

}  // namespace stamping::windows

#endif  // ARCHIVOS_ARCHIVO_WINDOWS_H_
