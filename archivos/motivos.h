// Why a photo could not be stamped, worded for the person at the window.
//
// The causes a user meets on an ordinary day (a file that is not a JPEG, a
// copy cut off half-way, a full disk, a missing permission...) each have a
// Spanish sentence of their own. Every other cause is told by a general
// sentence followed by the technical text in parentheses, so that a bug
// report still carries the library's or the system's own words.
//
// The mapping takes a portable Causa: each file layer turns its system's
// error codes into one (causa_de_errno for errno values; a layer over
// another system maps its own codes the same way), and the JPEG layer turns
// libjpeg's message codes into one (causa_de_jpeg, beside the codec, which
// alone knows libjpeg). The sentences then live here only.
#ifndef ARCHIVOS_MOTIVOS_H_
#define ARCHIVOS_MOTIVOS_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace stamping {

enum class Causa {
  kNoEsJpeg,            // the file does not start like a JPEG
  kCortada,             // the data ends before the picture does
  kDanada,              // the picture's data is corrupt
  kNoSoportada,         // a kind of JPEG we don't decode (12 bits, lossless...)
  kDemasiadoGrande,     // over our pixel cap or libjpeg's dimension limit
  kDemasiadaMemoria,    // would need more memory than one photo may take (PresupuestoMemoria)
  kDemasiadosEscaneos,  // a progressive file with more scans than we allow
  kDiscoLleno,
  kSinPermiso,
  kSoloLectura,
  kCarpetaEnMedio,      // a folder where a file was expected (source or copy)
  kNoExiste,            // the file or its folder is gone
  kErrorLectura,        // the disk failed to give the photo's bytes (not its end)
  kEnUso,               // another program holds the photo or its copy open, unshared
  kEnlace,              // the photo or a folder on its way is a link now (ArchivoOrigen)
  kSinMemoria,
  kOtra,                // anything else: told with its technical text
};

// The sentence for `causa`, UTF-8, ending in a full stop. For kOtra it is
// the general sentence, without the technical text.
std::string_view frase(Causa causa) noexcept;

// The text shown for a failure: frase(causa) for the named causes, and for
// kOtra the general sentence with `tecnico` in parentheses
// ("No se pudo procesar la foto (File name too long).").
std::string motivo_legible(Causa causa, std::string_view tecnico);

// An errno value (from any system call) as a cause; kOtra when it is not one
// of the named causes.
Causa causa_de_errno(int numero) noexcept;

// The errno value of a read that failed as a cause: an input/output error
// (a failing card, a stick pulled out, a dropped network share) is
// kErrorLectura, never a cut-off file; any other value is causa_de_errno's.
Causa causa_de_lectura(int numero) noexcept;

// A failure that knows its cause. what() is the technical text.
class ErrorFoto : public std::runtime_error {
 public:
  ErrorFoto(Causa causa, const std::string& tecnico)
      : std::runtime_error(tecnico), causa_(causa) {}
  Causa causa() const noexcept { return causa_; }

 private:
  Causa causa_;
};

}  // namespace stamping

#endif  // ARCHIVOS_MOTIVOS_H_
