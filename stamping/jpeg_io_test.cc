// Hostile and unusual JPEGs: each is refused with a clear reason, quickly
// and before any large allocation, or decoded like any other photo.
#include "stamping/jpeg_io.h"

#include <gtest/gtest.h>

#include <string>

#include "stamping/archivo.h"
#include "stamping/prueba_util.h"

namespace stamping {
namespace {

// Position of the frame header's precision byte (SOF0/SOF2 marker + 4).
size_t posicion_sof(const std::string& jpeg) {
  for (size_t i = 2; i + 1 < jpeg.size(); ++i) {
    const auto b = static_cast<uint8_t>(jpeg[i + 1]);
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && (b == 0xC0 || b == 0xC2)) return i;
  }
  ADD_FAILURE() << "no SOF";
  return 0;
}

std::string con_dimensiones(std::string jpeg, uint16_t ancho, uint16_t alto) {
  const size_t sof = posicion_sof(jpeg);
  jpeg[sof + 5] = static_cast<char>(alto >> 8);
  jpeg[sof + 6] = static_cast<char>(alto & 0xFF);
  jpeg[sof + 7] = static_cast<char>(ancho >> 8);
  jpeg[sof + 8] = static_cast<char>(ancho & 0xFF);
  return jpeg;
}

// A valid greyscale progressive JPEG of 1 + 63 * 11 scans: every AC
// coefficient sent on its own, then refined one bit at a time.
std::string con_muchos_escaneos() {
  prueba::OpcionesJpeg op;
  op.guion.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k <= 63; ++k) {
    op.guion.push_back({1, {0}, k, k, 0, 10});
    for (int al = 9; al >= 0; --al) op.guion.push_back({1, {0}, k, k, al + 1, al});
  }
  return prueba::codificar_jpeg(prueba::imagen_de_prueba(16, 16, 1), op);
}

// Decodes the whole file; returns the error text, empty on success.
std::string decodificar(const std::string& bytes) {
  prueba::CarpetaTemporal tmp;
  prueba::escribir(tmp / "f.jpg", bytes);
  try {
    ArchivoLeido f(abrir_para_leer(tmp / "f.jpg"));
    DecodificadorJpeg d(f.get());
    std::vector<uint8_t> fila(static_cast<size_t>(d.ancho()) * 3);
    uint8_t* filas[] = {fila.data()};
    while (d.fila_actual() < d.alto()) d.leer(filas, 1);
    d.terminar();
    return "";
  } catch (const ErrorJpeg& e) {
    return e.what();
  }
}

TEST(DecodificadorHostilTest, RechazosConMotivo) {
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32));
  std::string doce_bits = base;
  doce_bits[posicion_sof(base) + 4] = 12;
  std::string sin_perdida = base;
  sin_perdida[posicion_sof(base) + 1] = static_cast<char>(0xC3);
  const std::string muchos = con_muchos_escaneos();
  ASSERT_GT(muchos.size(), 0u);

  const struct {
    const char* que;
    std::string bytes;
    const char* motivo;
  } casos[] = {
      {"65500 x 65500 en pocos bytes", con_dimensiones(base, 65500, 65500),
       "demasiado grande"},
      {"20000 x 15001", con_dimensiones(base, 20000, 15001), "demasiado grande"},
      {"precisión de 12 bits", doce_bits, "precision"},
      {"JPEG sin pérdida", sin_perdida, "Unsupported JPEG process"},
      {"más de 500 escaneos", muchos, "demasiados escaneos"},
      {"marcador suelto en los datos",
       base.substr(0, base.size() / 2) + "\xFF\xD3" + base.substr(base.size() / 2),
       "Corrupt JPEG data"},
      {"cortado", base.substr(0, base.size() / 2), "Premature end"},
  };
  for (const auto& c : casos) {
    EXPECT_NE(decodificar(c.bytes).find(c.motivo), std::string::npos)
        << c.que << ": " << decodificar(c.bytes);
  }
}

TEST(DecodificadorHostilTest, AceptaLoQueUnaCamaraEscribe) {
  // Just under the pixel cap in the header; the data then runs out, which
  // fails later as a truncated file, not as an oversized one.
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32));
  const std::string grande = decodificar(con_dimensiones(base, 20000, 14999));
  EXPECT_EQ(grande.find("demasiado grande"), std::string::npos) << grande;
  prueba::OpcionesJpeg progresivo;
  progresivo.progresivo = true;
  EXPECT_EQ(decodificar(prueba::codificar_jpeg(prueba::imagen_de_prueba(50, 40),
                                               progresivo)),
            "");
}

}  // namespace
}  // namespace stamping
