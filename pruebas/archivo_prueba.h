// Fixture shared by the file layer's tests on every system: a photo ready in
// a source folder and an empty output folder.
#ifndef PRUEBAS_ARCHIVO_PRUEBA_H_
#define PRUEBAS_ARCHIVO_PRUEBA_H_

#include <gtest/gtest.h>

#include <string>

#include "pruebas/prueba_util.h"

namespace stamping::prueba {

class SalidaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foto_ = origen_ / "f.jpg";
    escribir(foto_, codificar_jpeg(imagen_de_prueba(640, 480)));
  }
  // Stamps foto_ into `carpeta`; the failure's reasons (see
  // motivo_de_fallo), or empty.
  std::string estampar_en(const std::string& carpeta,
                          std::string* para_el_usuario = nullptr) const {
    return motivo_de_fallo(foto_, carpeta, para_el_usuario);
  }
  CarpetaTemporal origen_, salida_;
  std::string foto_;
};

}  // namespace stamping::prueba

#endif  // PRUEBAS_ARCHIVO_PRUEBA_H_
