/*
 * Runs a table of texts through the parser and its yes-or-no form, checking that both accept the
 * same ones and that accepted values come out exact.
 */
#include "metadatos/decimal.h"

#include <gtest/gtest.h>

#include <optional>

namespace stamping {
namespace {

TEST(LeerDecimalTest, SoloDecimalesSencillos) {
  const struct {
    const char* texto;
    std::optional<Decimal> valor;  // nullopt: no number
  } casos[] = {
      {"12", Decimal{false, 12, 1}},
      {" -0.50 ", Decimal{true, 5, 10}},
      {"+46.8427776", Decimal{false, 468427776, 10000000}},
      {"7.", Decimal{false, 7, 1}},
      {".5", Decimal{false, 5, 10}},
      {"000123456789012345678.000", Decimal{false, 123456789012345678, 1}},  // 18 digits
      {"1234567890123456789", std::nullopt},                                  // 19
      {"0.1000000000000000001", std::nullopt},                                // 19 decimals
      {"", std::nullopt},
      {"N/A", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"1e5", std::nullopt},
      {"12,5", std::nullopt},
      {"--5", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const auto& c : casos) {
    const std::optional<Decimal> d = leer_decimal(c.texto);
    EXPECT_EQ(d.has_value(), c.valor.has_value()) << c.texto;
    EXPECT_EQ(es_decimal(c.texto), c.valor.has_value()) << c.texto;
    // EXPECT doesn't stop the test, so a mismatch already reported above must not reach the
    // dereferences below.
    if (!d || !c.valor) continue;
    EXPECT_EQ(d->negativo, c.valor->negativo) << c.texto;
    // The pair is compared unreduced: "-0.50" must give 5 over 10, not 50 over 100. Comparing
    // inside EXPECT_TRUE also spares printing a u128, which standard streams can't do.
    EXPECT_TRUE(d->digitos == c.valor->digitos && d->escala == c.valor->escala) << c.texto;
  }
}

}  // namespace
}  // namespace stamping
