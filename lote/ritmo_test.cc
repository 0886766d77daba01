#include "lote/ritmo.h"

#include <chrono>

#include <gtest/gtest.h>

namespace lote {
namespace {

using std::chrono::seconds;

// A clock the test moves by hand.
struct RelojFalso {
  std::chrono::steady_clock::time_point ahora{};
  Ritmo::Reloj reloj() {
    return [this] { return ahora; };
  }
};

// No estimate before 5 photos and 3 s; then the pace of the photos worked
// on, times the photos left.
TEST(RitmoTest, EstimaTrasCincoFotosYTresSegundos) {
  RelojFalso r;
  Ritmo ritmo(105, r.reloj());
  for (int i = 0; i < 4; ++i) ritmo.foto_hecha();
  r.ahora += seconds(8);
  EXPECT_EQ(ritmo.restante(), std::nullopt);  // 4 photos
  ritmo.foto_hecha();
  EXPECT_EQ(ritmo.restante(), seconds(160));  // 2 s a photo, 100 left

  Ritmo deprisa(105, r.reloj());
  for (int i = 0; i < 10; ++i) deprisa.foto_hecha();
  r.ahora += seconds(2);
  EXPECT_EQ(deprisa.restante(), std::nullopt);  // 2 s
  r.ahora += seconds(1);
  EXPECT_EQ(deprisa.restante(), seconds(28));  // 0.3 s a photo, 95 left
}

// Photos passed over count as done, not in the pace: 5 worked on in 10 s
// and 45 passed over leave 50 at 2 s each.
TEST(RitmoTest, LasPasadasNoCuentanEnElRitmo) {
  RelojFalso r;
  Ritmo ritmo(100, r.reloj());
  for (int i = 0; i < 45; ++i) ritmo.foto_hecha(false);
  r.ahora += seconds(10);
  EXPECT_EQ(ritmo.restante(), std::nullopt);  // nothing worked on yet
  for (int i = 0; i < 5; ++i) ritmo.foto_hecha();
  EXPECT_EQ(ritmo.restante(), seconds(100));
  for (int i = 0; i < 50; ++i) ritmo.foto_hecha();
  EXPECT_EQ(ritmo.restante(), std::nullopt);  // nothing left
}

TEST(RitmoTest, TextoEnMinutosEnteros) {
  const struct {
    int segundos;
    const char* texto;
  } casos[] = {
      {0, "quedan menos de 1 min"},  {59, "quedan menos de 1 min"}, {60, "quedan unos 1 min"},
      {89, "quedan unos 1 min"},     {90, "quedan unos 2 min"},     {240, "quedan unos 4 min"},
      {7260, "quedan unos 121 min"},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_restante(seconds(c.segundos)), c.texto) << c.segundos;
}

}  // namespace
}  // namespace lote
