// The band's own choices, apart from its caption: where along the photo it
// runs and how tall it is. The defaults are the band every copy had before
// there was a choice, and a copy made with them is that very copy.
//
// Each choice has one word, the same in the command's options (--banda,
// --tamano) and in a copy's fingerprint: the place "abajo" (default) or
// "arriba", the size "normal" (default) or "grande". The geometry each
// gives is stated with the rest of the band's in estampado/overlay.h.
#ifndef ESTAMPADO_BANDA_H_
#define ESTAMPADO_BANDA_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace stamping {

class Logotipo;

// Along the bottom of the photo as seen, or along its top.
enum class PosicionBanda { kAbajo, kArriba };
// A twentieth of the photo's seen height, or 1.6 times that.
enum class TamanoBanda { kNormal, kGrande };

// How a copy's band is drawn. One value for a whole run, carried with the
// copy's other options (OpcionesCopia::banda); each field's default is
// today's band, and a field added later must default to "as before" too.
struct OpcionesBanda {
  PosicionBanda posicion = PosicionBanda::kAbajo;
  TamanoBanda tamano = TamanoBanda::kNormal;
  // A company logo at the band's left (estampado/logotipo.h), read once
  // for the run; none by default. Two options are equal when they name the
  // same Logotipo object.
  std::shared_ptr<const Logotipo> logo = nullptr;
  bool operator==(const OpcionesBanda&) const = default;
};

std::string_view palabra_posicion(PosicionBanda posicion);
std::string_view palabra_tamano(TamanoBanda tamano);
// The choice a word names; nullopt for any other word (no letter case
// folded, no spaces trimmed).
std::optional<PosicionBanda> posicion_de_palabra(std::string_view palabra);
std::optional<TamanoBanda> tamano_de_palabra(std::string_view palabra);

// `banda` in words, for a report: "abajo, tamaño normal, sin logotipo",
// "arriba, tamaño grande, logotipo empresa.png" (the logo file's name,
// without its folders).
std::string descripcion_banda(const OpcionesBanda& banda);

// What a copy's fingerprint records of `banda`: "; banda=arriba",
// "; tamano=grande" and "; logo=<Logotipo::huella()>" (a hash of the
// logo file's bytes, so that a changed logo is stamped again), each only
// when its choice differs from the default, in that order; empty for the
// default band, so that copies made before
// the choices existed still match a run that leaves them as they were. A
// field added to OpcionesBanda stops this from compiling until it is given
// its word here or said to be none.
std::string palabras_de_banda(const OpcionesBanda& banda);

}  // namespace stamping

#endif  // ESTAMPADO_BANDA_H_
