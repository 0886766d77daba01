#include "estampado/banda.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "estampado/logotipo.h"
#include "pruebas/prueba_util.h"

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
  const std::shared_ptr<const Logotipo> logo =
      Logotipo::de_bytes(prueba::codificar_jpeg(prueba::imagen_de_prueba(8, 4)));
  const auto banda = [](PosicionBanda p, TamanoBanda t, std::shared_ptr<const Logotipo> l) {
    OpcionesBanda b;
    b.posicion = p;
    b.tamano = t;
    b.logo = std::move(l);
    return b;
  };
  constexpr auto kAbajo = PosicionBanda::kAbajo, kArriba = PosicionBanda::kArriba;
  constexpr auto kNormal = TamanoBanda::kNormal, kGrande = TamanoBanda::kGrande;
  const struct {
    OpcionesBanda banda;
    std::string palabras;
  } casos[] = {
      {{}, ""},
      {banda(kArriba, kNormal, nullptr), "; banda=arriba"},
      {banda(kAbajo, kGrande, nullptr), "; tamano=grande"},
      {banda(kArriba, kGrande, nullptr), "; banda=arriba; tamano=grande"},
      {banda(kAbajo, kNormal, logo), "; logo=" + logo->huella()},
      {banda(kArriba, kGrande, logo), "; banda=arriba; tamano=grande; logo=" + logo->huella()},
  };
  ASSERT_EQ(logo->huella().size(), 16u);
  for (const auto& c : casos) EXPECT_EQ(palabras_de_banda(c.banda), c.palabras);
}

}  // namespace
}  // namespace stamping
