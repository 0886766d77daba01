// Hostile and unusual JPEGs: each is refused with a clear reason, quickly
// and before any large allocation, or decoded like any other photo.
#include "estampado/jpeg_io.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <csetjmp>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archivos/archivo.h"
#include "estampado/overlay.h"
#include "pruebas/exif_prueba.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

using prueba::con_dimensiones;
using prueba::con_muchos_escaneos;
using prueba::posicion_marcador;
using prueba::posicion_sof;

// What our decoder makes of a file: its pixels, or the error.
struct Decodificada {
  std::vector<uint8_t> pixeles;
  std::string error;  // empty on success
  Causa causa = Causa::kOtra;
};

Decodificada decodificar_con_causa(const std::string& bytes) {
  prueba::CarpetaTemporal tmp;
  prueba::escribir(tmp / "f.jpg", bytes);
  Decodificada r;
  try {
    ArchivoLeido f(abrir_para_leer(tmp / "f.jpg"));
    DecodificadorJpeg d(f.get());
    const size_t bytes_fila = static_cast<size_t>(d.ancho()) * 3;
    r.pixeles.resize(bytes_fila * d.alto());
    while (d.fila_actual() < d.alto()) {
      uint8_t* filas[] = {r.pixeles.data() + bytes_fila * d.fila_actual()};
      d.leer(filas, 1);
    }
    d.terminar();
  } catch (const ErrorJpeg& e) {
    r.error = e.what();
    r.causa = e.causa();
  }
  return r;
}

// Decodes the whole file; returns the error text, empty on success.
std::string decodificar(const std::string& bytes) { return decodificar_con_causa(bytes).error; }

// The warnings plain libjpeg raises over the whole file: (code, second
// parameter), the latter being the marker for extraneous data.
struct Recolector {
  jpeg_error_mgr pub;
  std::jmp_buf salto;
  std::vector<std::pair<int, int>> avisos;
};

extern "C" void recoger_aviso(j_common_ptr cinfo, int nivel) {
  auto* r = reinterpret_cast<Recolector*>(cinfo->err);
  if (nivel < 0) r->avisos.emplace_back(cinfo->err->msg_code, cinfo->err->msg_parm.i[1]);
}

extern "C" void abandonar(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Recolector*>(cinfo->err)->salto, 1);
}

void recorrer(jpeg_decompress_struct* cinfo, Recolector* r, const std::string& bytes,
              JSAMPROW fila) {
  if (setjmp(r->salto)) return;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(cinfo, TRUE);
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) jpeg_read_scanlines(cinfo, &fila, 1);
  jpeg_finish_decompress(cinfo);
}

std::vector<std::pair<int, int>> avisos_de(const std::string& bytes) {
  Recolector r;
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&r.pub);
  r.pub.emit_message = recoger_aviso;
  r.pub.error_exit = abandonar;
  jpeg_create_decompress(&cinfo);
  std::vector<uint8_t> fila(1 << 20);
  recorrer(&cinfo, &r, bytes, fila.data());
  jpeg_destroy_decompress(&cinfo);
  return r.avisos;
}

std::string insertar(const std::string& bytes, size_t en, const std::string& que) {
  return bytes.substr(0, en) + que + bytes.substr(en);
}

// Offset of the last byte (Ah/Al) of the `n`-th scan header; Se is just before.
size_t posicion_ah_al(const std::string& jpeg, int n) {
  const size_t sos = posicion_marcador(jpeg, 0xDA, n);
  const size_t largo = (static_cast<uint8_t>(jpeg[sos + 2]) << 8) | static_cast<uint8_t>(jpeg[sos + 3]);
  return sos + 1 + largo;
}

TEST(DecodificadorHostilTest, RechazosConMotivo) {
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(32, 32));
  std::string doce_bits = base;
  doce_bits[posicion_sof(base) + 4] = 12;  // the precision byte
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

// The header's first EXIF block and its ICC segments are kept for the
// stamper, and the memory they hold, with the profile put together from
// them, is counted in what the photo asks of the allowance; the other APP1
// segments, however large, are not kept.
TEST(DecodificadorJpegTest, GuardaLosSegmentosDeLaCabeceraYLosCuenta) {
  const prueba::Imagen im = prueba::imagen_de_prueba(64, 48);
  const std::string perfil = prueba::perfil_icc_de_prueba("P", 150000);
  const std::string exif = "Exif" + std::string(2, '\0') + "cualquier cosa";
  const std::string lecturas(60000, 'T');  // a thermal camera's, say
  prueba::OpcionesJpeg op;
  op.app2 = prueba::partes_icc(perfil, 3);
  const std::string limpia = prueba::codificar_jpeg(im);
  const size_t tras_jfif = 2 + 18;
  ASSERT_EQ(limpia.substr(2, 2), "\xFF\xE0");
  const auto app1 = [](const std::string& carga) { return prueba::Exif::segmento(0xE1, carga); };
  // Around the EXIF block: other APP1 segments, a second EXIF block, one
  // that only starts like one, one too short to say.
  std::string con = prueba::codificar_jpeg(im, op);
  con.insert(tras_jfif, app1(lecturas) + app1("Exif") + std::string("\xFF\xE1\0\1", 4) +
                            app1(exif) + app1(lecturas) + app1(exif + "otro"));
  DecodificadorJpeg d(con);
  const DecodificadorJpeg limpio(limpia);
  EXPECT_EQ(d.carga_exif(), exif);
  EXPECT_TRUE(std::string(d.perfil_icc().begin(), d.perfil_icc().end()) == perfil);
  {  // The same from a file, read a buffer at a time.
    prueba::CarpetaTemporal tmp;
    prueba::escribir(tmp / "f.jpg", con);
    ArchivoLeido f(abrir_para_leer(tmp / "f.jpg"));
    const DecodificadorJpeg de_archivo(f.get());
    EXPECT_EQ(de_archivo.carga_exif(), exif);
    EXPECT_TRUE(std::string(de_archivo.perfil_icc().begin(), de_archivo.perfil_icc().end()) ==
                perfil);
  }
  EXPECT_TRUE(limpio.carga_exif().empty());
  EXPECT_TRUE(limpio.perfil_icc().empty());
  const uint64_t guardado = d.memoria_necesaria() - limpio.memoria_necesaria();
  EXPECT_GE(guardado, 2 * perfil.size() + exif.size());
  EXPECT_LT(guardado, 2 * perfil.size() + exif.size() + lecturas.size());
  // The profile outlives the segments it came from.
  std::vector<uint8_t> filas(64 * 3 * 48);
  while (d.fila_actual() < d.alto()) {
    uint8_t* fila = filas.data() + 64 * 3 * d.fila_actual();
    d.leer(&fila, 1);
  }
  d.terminar();
  EXPECT_TRUE(std::string(d.perfil_icc().begin(), d.perfil_icc().end()) == perfil);
  EXPECT_TRUE(d.carga_exif().empty());
}

// A warning fails the photo only when pixels were lost or made up. One
// fixture per kind of warning, each checked to raise that very warning in
// plain libjpeg first. The harmless ones decode to exactly the pixels of the
// clean file and get stamped; the others are refused as damaged or cut off.
TEST(AvisosDelDecodificadorTest, SoloFallanLosQuePierdenPixeles) {
  const std::string base = prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 48));
  ASSERT_EQ(base.substr(6, 5), std::string("JFIF\0", 5));
  const std::string ceros(16, '\0');

  std::string jfif_201 = base;
  jfif_201[11] = 2;  // major, then minor revision of the JFIF header
  jfif_201[12] = 1;
  // Without the JFIF header only the Adobe marker tells the colour space.
  const std::string sin_jfif = base.substr(0, 2) + base.substr(2 + 2 + 16);
  const std::string adobe_7 = insertar(
      sin_jfif, 2, std::string("\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x07", 16));
  const std::string marcadores_raros =
      insertar(base, 2, std::string("\xFF\xEF\x00\x06rar\x00" "\xFF\xFE\x00\x04?!", 14));

  prueba::OpcionesJpeg con_reinicios;
  con_reinicios.reinicio_filas = 1;
  const std::string reinicios = prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 48), con_reinicios);
  const size_t rst0 = posicion_marcador(reinicios, 0xD0);
  ASSERT_NE(rst0, std::string::npos);
  std::string resincronizar = reinicios;
  resincronizar[rst0 + 1] = static_cast<char>(0xD5);

  const size_t datos = posicion_ah_al(base, 0) + 1;
  std::string huffman_malo = base;
  for (size_t i = datos + 20; i < datos + 52; i += 2) {  // 128 one-bits: no such code
    huffman_malo[i] = static_cast<char>(0xFF);
    huffman_malo[i + 1] = 0;
  }
  std::string no_secuencial = base;
  --no_secuencial[posicion_ah_al(base, 0) - 1];  // Se 63 -> 62

  // Greyscale: DC at half precision, all AC, then the DC's last bit. Sending
  // the first DC scan at full precision makes the refinement refine nothing.
  prueba::OpcionesJpeg guion;
  guion.guion = {{1, {0}, 0, 0, 0, 1}, {1, {0}, 1, 63, 0, 0}, {1, {0}, 0, 0, 1, 0}};
  std::string progresion_falsa = prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 48, 1), guion);
  progresion_falsa[posicion_ah_al(progresion_falsa, 0)] = 0;

  const struct {
    const char* que;
    std::string bytes;
    int aviso;     // the first warning plain libjpeg raises; 0 for none
    bool pasa;
    std::string referencia;  // a clean file with the same pixels, when it passes
  } casos[] = {
      {"JFIF 2.01", jfif_201, JWRN_JFIF_MAJOR, true, base},
      {"transformación Adobe desconocida", adobe_7, JWRN_ADOBE_XFORM, true, base},
      {"relleno ante el fin de imagen", insertar(base, base.size() - 2, ceros),
       JWRN_EXTRANEOUS_DATA, true, base},
      {"marcadores desconocidos y comentario", marcadores_raros, 0, true, base},
      {"relleno ante un marcador de reinicio", insertar(reinicios, rst0, ceros),
       JWRN_EXTRANEOUS_DATA, false, {}},
      {"cortado", base.substr(0, base.size() / 2), JWRN_JPEG_EOF, false, {}},
      {"segmento cortado por un marcador", insertar(base, datos + 40, "\xFF\xD3"),
       JWRN_HIT_MARKER, false, {}},
      {"código Huffman imposible", huffman_malo, JWRN_HUFF_BAD_CODE, false, {}},
      {"reinicio fuera de orden", resincronizar, JWRN_MUST_RESYNC, false, {}},
      {"progresión incoherente", progresion_falsa, JWRN_BOGUS_PROGRESSION, false, {}},
      {"escaneo no secuencial", no_secuencial, JWRN_NOT_SEQUENTIAL, false, {}},
  };
  prueba::CarpetaTemporal origen, salida;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const auto avisos = avisos_de(c.bytes);
    if (c.aviso == 0) {
      EXPECT_TRUE(avisos.empty());
    } else {
      ASSERT_FALSE(avisos.empty());
      EXPECT_EQ(avisos.front().first, c.aviso);
    }

    const Decodificada d = decodificar_con_causa(c.bytes);
    prueba::escribir(origen / "f.jpg", c.bytes);
    std::error_code ec;
    std::filesystem::remove(salida / "f_overlay.jpg", ec);
    bool estampada = true;
    try {
      generar_overlay(origen / "f.jpg", "f.jpg", "x", salida.ruta(), prueba::fuentes_de_prueba());
    } catch (const ErrorOverlay&) {
      estampada = false;
    }
    if (c.pasa) {
      EXPECT_EQ(d.error, "");
      EXPECT_TRUE(d.pixeles == decodificar_con_causa(c.referencia).pixeles);
      EXPECT_TRUE(estampada);
    } else {
      EXPECT_NE(d.error, "");
      EXPECT_EQ(d.causa, c.aviso == JWRN_JPEG_EOF ? Causa::kCortada : Causa::kDanada) << d.error;
      EXPECT_FALSE(estampada);
    }
  }
}

// The warnings no generated file can raise here: the ICC one needs the
// profile to be asked for, the scanline one our own misuse, and codes this
// build doesn't know stay on the safe side.
TEST(AvisosDelDecodificadorTest, LosQueNingunArchivoProvoca) {
  const struct {
    int codigo;
    int marcador;
    bool tolerable;
  } casos[] = {
      {JWRN_BOGUS_ICC, 0, true},
      {JWRN_TOO_MUCH_DATA, 0, false},
      {JWRN_ARITH_BAD_CODE, 0, false},
      {JWRN_EXTRANEOUS_DATA, 0xD9, true},
      {JWRN_EXTRANEOUS_DATA, 0xDA, false},
      {JMSG_LASTMSGCODE, 0, false},
      {JMSG_LASTMSGCODE + 7, 0, false},
  };
  for (const auto& c : casos) {
    jpeg_error_mgr aviso{};
    aviso.msg_code = c.codigo;
    aviso.msg_parm.i[1] = c.marcador;
    EXPECT_EQ(aviso_tolerable(aviso), c.tolerable) << c.codigo << " " << c.marcador;
  }
}

// A photo's coefficients cut out from some iMCU rows (to its bottom, from
// its top, between) and put back unchanged write a copy that decodes to
// the very pixels of the photo; a band of another form (sampling,
// quantization, height) is refused, never copied over the photo's blocks,
// and so are rows the photo doesn't have.
TEST(CoeficientesJpegTest, RecortarYReponerSoloConLaMismaForma) {
  const prueba::Imagen im = prueba::imagen_de_prueba(70, 50);
  const std::string jpeg = prueba::codificar_jpeg(im);  // 4:2:0: iMCU rows of 16
  DecodificadorJpeg foto(jpeg);
  ASSERT_EQ(foto.sin_coeficientes(), "");
  ASSERT_EQ(foto.alto_fila_bloques(), 16);
  foto.leer_coeficientes();
  const struct {
    int desde, hasta, alto;
  } recortes[] = {{1, 4, 50 - 16}, {0, 2, 32}, {1, 3, 32}, {3, 4, 2}};
  for (const auto& r : recortes) {
    SCOPED_TRACE(std::to_string(r.desde) + ".." + std::to_string(r.hasta));
    const std::string recorte = foto.recorte_filas(r.desde, r.hasta);
    EXPECT_EQ(prueba::decodificar_jpeg(recorte).alto, r.alto);
    DecodificadorJpeg misma(recorte);
    misma.leer_coeficientes();
    foto.reemplazar_desde(r.desde, misma);
    std::string copia;
    {
      CodificadorJpeg codificador(copia, foto);
      codificador.terminar();
    }
    EXPECT_EQ(prueba::decodificar_jpeg(copia).pixeles, prueba::decodificar_jpeg(jpeg).pixeles);
  }

  const auto alto = [&](int h) {
    prueba::Imagen parte = im;
    parte.alto = h;
    parte.pixeles.resize(size_t{3} * 70 * h);
    return parte;
  };
  const struct {
    const char* que;
    std::string banda;
  } ajenas[] = {
      {"4:4:4", prueba::codificar_jpeg(alto(34), [] {
         prueba::OpcionesJpeg o;
         o.submuestreo_420 = false;
         return o;
       }())},
      {"otra calidad", prueba::codificar_jpeg(alto(34), [] {
         prueba::OpcionesJpeg o;
         o.calidad = 50;
         return o;
       }())},
      {"una fila de menos", prueba::codificar_jpeg(alto(18))},
  };
  for (const auto& a : ajenas) {
    SCOPED_TRACE(a.que);
    DecodificadorJpeg banda(a.banda);
    banda.leer_coeficientes();
    EXPECT_THROW(foto.reemplazar_desde(1, banda), ErrorJpeg);
  }
  // The first two rows put at the last two, where the picture holds 18
  // pixel rows of them, not 32.
  const std::string primeras = foto.recorte_filas(0, 2);
  DecodificadorJpeg arriba(primeras);
  arriba.leer_coeficientes();
  EXPECT_THROW(foto.reemplazar_desde(2, arriba), ErrorJpeg);
  EXPECT_THROW(foto.reemplazar_desde(3, arriba), ErrorJpeg);
  for (const auto& [desde, hasta] : {std::pair{4, 5}, {2, 2}, {-1, 1}, {3, 5}}) {
    EXPECT_THROW(foto.recorte_filas(desde, hasta), ErrorJpeg) << desde << ".." << hasta;
  }
}

}  // namespace
}  // namespace stamping
