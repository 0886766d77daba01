/*
 * Turns failure codes into causes, and causes into the Spanish text a user reads. An errno value
 * becomes a Causa in causa_de_errno, or in causa_de_lectura when a read failed, and motivo_legible
 * then words that cause through frase. No function here keeps state, so they can be called in any
 * order and from any thread.
 */
#include "archivos/motivos.h"

#include <cerrno>
#include <system_error>

namespace stamping {

// Returns views of string literals, which stay valid for the whole run. The switch has no default,
// so a compiler that checks enum switches can point out a new Causa without a sentence.
std::string_view frase(Causa causa) noexcept {
  switch (causa) {
    case Causa::kNoEsJpeg:
      return "El archivo no es una foto JPEG.";
    case Causa::kCortada:
      return "El archivo está cortado: le falta el final de la foto.";
    case Causa::kDanada:
      return "El archivo está dañado: los datos de la foto tienen errores.";
    case Causa::kNoSoportada:
      return "Es un tipo de JPEG que este programa no admite (por ejemplo, de 12 bits o sin "
             "pérdida).";
    case Causa::kDemasiadoGrande:
      return "La foto es demasiado grande (más de 300 megapíxeles o de 65500 píxeles por "
             "lado).";
    case Causa::kDemasiadaMemoria:
      return "La foto es demasiado grande: necesita más de la mitad de la memoria de este "
             "equipo.";
    case Causa::kDemasiadosEscaneos:
      return "La foto es un JPEG progresivo con demasiados escaneos (más de 500).";
    case Causa::kDiscoLleno:
      return "El disco de destino está lleno.";
    case Causa::kSinPermiso:
      return "No hay permiso para leer la foto o para escribir en la carpeta de salida.";
    case Causa::kSoloLectura:
      return "El disco de destino es de solo lectura.";
    case Causa::kCarpetaEnMedio:
      return "Hay una carpeta con el nombre de la foto o de su copia.";
    case Causa::kNoExiste:
      return "El archivo o su carpeta ya no existe.";
    case Causa::kErrorLectura:
      return "No se pudo leer la foto: error de lectura del disco.";
    case Causa::kEnUso:
      return "La foto o su copia está abierta en otro programa que no permite usarla.";
    case Causa::kEnlace:
      return "La foto o una de sus carpetas se cambió por un enlace: no se sigue, para no leer "
             "nada fuera de la carpeta de origen.";
    case Causa::kSinMemoria:
      return "No hay memoria suficiente para esta foto.";
    // Leaves the switch for the general sentence below, which also serves a value outside the
    // enum.
    case Causa::kOtra:
      break;
  }
  return "No se pudo procesar la foto.";
}

std::string motivo_legible(Causa causa, std::string_view tecnico) {
  // An empty `tecnico` takes this path even for kOtra, so the text never ends in "()".
  if (causa != Causa::kOtra || tecnico.empty()) return std::string(frase(causa));
  std::string texto = "No se pudo procesar la foto (";
  texto += tecnico;
  texto += ").";
  return texto;
}

Causa causa_de_errno(int numero) noexcept {
  // std::errc enumerators have the values of the errno macros, so the cast lets the cases use
  // portable names. 0 matches none and gives kOtra.
  switch (static_cast<std::errc>(numero)) {
    case std::errc::no_space_on_device:
      return Causa::kDiscoLleno;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
      return Causa::kSinPermiso;
    case std::errc::read_only_file_system:
      return Causa::kSoloLectura;
    case std::errc::is_a_directory:
      return Causa::kCarpetaEnMedio;
    case std::errc::no_such_file_or_directory:
      return Causa::kNoExiste;
    case std::errc::not_enough_memory:
      return Causa::kSinMemoria;
    default:
      return Causa::kOtra;
  }
}

Causa causa_de_lectura(int numero) noexcept {
  // EIO has to be caught first: causa_de_errno cannot tell a read from a write and would give
  // kOtra.
  return numero == EIO ? Causa::kErrorLectura : causa_de_errno(numero);
}

}  // namespace stamping
