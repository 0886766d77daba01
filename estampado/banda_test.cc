#include "estampado/banda.h"

#include <gtest/gtest.h>

namespace stamping {
namespace {

// Each choice's word reads back as that choice; any other word, or the
// word written otherwise, names none.
TEST(PalabrasDeBandaTest, CadaEleccionConSuPalabra) {
  for (const PosicionBanda p : {PosicionBanda::kAbajo, PosicionBanda::kArriba}) {
    EXPECT_EQ(posicion_de_palabra(palabra_posicion(p)), p);
  }
  for (const TamanoBanda t : {TamanoBanda::kNormal, TamanoBanda::kGrande}) {
    EXPECT_EQ(tamano_de_palabra(palabra_tamano(t)), t);
  }
  EXPECT_EQ(palabra_posicion(PosicionBanda::kArriba), "arriba");
  EXPECT_EQ(palabra_tamano(TamanoBanda::kGrande), "grande");
  for (const char* otra : {"", "Arriba", " arriba", "top", "grande"}) {
    EXPECT_EQ(posicion_de_palabra(otra), std::nullopt) << otra;
  }
  for (const char* otra : {"", "GRANDE", "grande ", "large", "arriba"}) {
    EXPECT_EQ(tamano_de_palabra(otra), std::nullopt) << otra;
  }
}

// A fingerprint names a choice only when it is not the default, so that a
// copy made before the choices existed still matches.
TEST(PalabrasDeBandaTest, SoloLoQueNoEsPorDefecto) {
  const struct {
    OpcionesBanda banda;
    const char* palabras;
  } casos[] = {
      {{}, ""},
      {{.posicion = PosicionBanda::kArriba}, "; banda=arriba"},
      {{.tamano = TamanoBanda::kGrande}, "; tamano=grande"},
      {{.posicion = PosicionBanda::kArriba, .tamano = TamanoBanda::kGrande},
       "; banda=arriba; tamano=grande"},
  };
  for (const auto& c : casos) EXPECT_EQ(palabras_de_banda(c.banda), c.palabras);
}

}  // namespace
}  // namespace stamping
