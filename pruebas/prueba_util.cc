/*
 * Makes the photos the tests feed in and reads back what comes out. A synthetic picture goes
 * through codificar_jpeg, whose options shape the file, and the bytes can then be patched,
 * searched for markers, decoded to pixels or read as raw coefficients. ICC profiles are built
 * field by field, cut into APP2 payloads for the encoder, and put together again by libjpeg for
 * comparison. The rest handles files, scratch folders and one shared font catalogue.
 */
#include "pruebas/prueba_util.h"

#include "leyenda/texto.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "archivos/archivo.h"
#include "estampado/overlay.h"

namespace stamping::prueba {

Imagen imagen_de_prueba(int ancho, int alto, int canales) {
  Imagen im{ancho, alto, canales, {}};
  im.pixeles.resize(static_cast<size_t>(ancho) * alto * canales);
  uint32_t semilla = 12345;
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      semilla = semilla * 1664525u + 1013904223u;
      // The fixed seed and wrapping unsigned arithmetic give the same picture on every call. The
      // top four bits, 0 to 15, become noise from -8 to 7, the same for each channel of a pixel.
      const int ruido = static_cast<int>(semilla >> 28) - 8;  // fine grain
      const bool borde = ((x / 97) + (y / 61)) % 2 == 0;     // hard edges
      for (int c = 0; c < canales; ++c) {
        // The divisor is at least 1 so that a one-pixel-wide picture works. The peak, 60 + 120 +
        // 40 + 35 + 7 = 262, doesn't fit a byte, hence the clamp below.
        double v = 60 + 120.0 * x / std::max(1, ancho - 1) +
                   40 * std::sin((y + 30 * c) * 0.01);
        if (borde) v += 35;
        v += ruido;
        im.pixeles[(static_cast<size_t>(y) * ancho + x) * canales + c] =
            static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  return im;
}

std::string codificar_jpeg(const Imagen& imagen, const OpcionesJpeg& op) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);  // test fixtures: exit on error is fine
  jpeg_create_compress(&cinfo);
  // With a null buffer jpeg_mem_dest allocates its own and grows it; pointer and size are final
  // only after jpeg_finish_compress.
  unsigned char* buffer = nullptr;
  unsigned long tamano = 0;
  jpeg_mem_dest(&cinfo, &buffer, &tamano);
  cinfo.image_width = imagen.ancho;
  cinfo.image_height = imagen.alto;
  cinfo.input_components = imagen.canales;
  cinfo.in_color_space = op.espacio != JCS_UNKNOWN ? op.espacio
                         : imagen.canales == 1   ? JCS_GRAYSCALE
                         : imagen.canales == 4   ? JCS_CMYK
                                                 : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They, and jpeg_set_colorspace
  // after them, reset sampling factors and table slots: the overrides below have to come later.
  jpeg_set_defaults(&cinfo);
  if (op.guardado != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, op.guardado);
  jpeg_set_quality(&cinfo, op.calidad, TRUE);
  if (op.tabla_en_ranura_0 >= 0) {
    *cinfo.quant_tbl_ptrs[0] = *cinfo.quant_tbl_ptrs[op.tabla_en_ranura_0];
    for (int c = 0; c < cinfo.num_components; ++c) cinfo.comp_info[c].quant_tbl_no = 0;
  }
  if (op.progresivo) jpeg_simple_progression(&cinfo);
  // Replaces any script jpeg_simple_progression set. libjpeg keeps only the pointer, so the vector
  // in `op` must stay unchanged until compression ends.
  if (!op.guion.empty()) {
    cinfo.scan_info = op.guion.data();
    cinfo.num_scans = static_cast<int>(op.guion.size());
  }
  cinfo.restart_in_rows = op.reinicio_filas;
  // libjpeg's YCbCr default samples luma 2 x 2 against 1 x 1 chroma; lowering luma to 1 x 1 gives
  // 4:4:4. An explicit luma_h below overrides this.
  if (!op.submuestreo_420 && imagen.canales == 3) {
    cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
  }
  if (op.luma_h > 0) {
    cinfo.comp_info[0].h_samp_factor = op.luma_h;
    cinfo.comp_info[0].v_samp_factor = op.luma_v;
  }
  cinfo.arith_code = op.aritmetico;
  jpeg_start_compress(&cinfo, TRUE);
  // Extra markers are accepted only between jpeg_start_compress, which has written the file
  // header, and the first scanline.
  if (!op.app1.empty()) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1,
                      reinterpret_cast<const JOCTET*>(op.app1.data()),
                      static_cast<unsigned>(op.app1.size()));
  }
  for (const std::string& carga : op.app2) {
    jpeg_write_marker(&cinfo, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(carga.data()),
                      static_cast<unsigned>(carga.size()));
  }
  const size_t bytes_fila = static_cast<size_t>(imagen.ancho) * imagen.canales;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW fila = const_cast<JSAMPROW>(imagen.pixeles.data() +
                                         bytes_fila * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &fila, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string salida(reinterpret_cast<char*>(buffer), tamano);
  free(buffer);
  return salida;
}

size_t posicion_marcador(const std::string& jpeg, int codigo, int n) {
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (static_cast<uint8_t>(jpeg[i]) == 0xFF && static_cast<uint8_t>(jpeg[i + 1]) == codigo &&
        n-- == 0) {
      return i;
    }
  }
  return std::string::npos;
}

size_t posicion_sof(const std::string& jpeg) {
  for (const int codigo : {0xC0, 0xC2}) {
    const size_t i = posicion_marcador(jpeg, codigo);
    if (i != std::string::npos) return i;
  }
  throw std::runtime_error("no SOF0/SOF2 in the fixture");
}

std::string con_dimensiones(std::string jpeg, uint16_t ancho, uint16_t alto) {
  const size_t sof = posicion_sof(jpeg);
  // After the two marker bytes come length (2) and precision (1), so height starts at offset 5 and
  // width at 7, high byte first: a width of 4032, 0x0FC0, is stored as 0F C0. The coded data keeps
  // its real size.
  jpeg[sof + 5] = static_cast<char>(alto >> 8);
  jpeg[sof + 6] = static_cast<char>(alto & 0xFF);
  jpeg[sof + 7] = static_cast<char>(ancho >> 8);
  jpeg[sof + 8] = static_cast<char>(ancho & 0xFF);
  return jpeg;
}

std::string con_muchos_escaneos() {
  OpcionesJpeg op;
  op.guion.push_back({1, {0}, 0, 0, 0, 0});
  for (int k = 1; k <= 63; ++k) {
    // Sends coefficient k without its ten low bits, then adds bits 9 down to 0. Each refinement
    // must start from the bit position where the scan before it stopped: 0,10 is followed by 10,9
    // and so on to 1,0.
    op.guion.push_back({1, {0}, k, k, 0, 10});
    for (int al = 9; al >= 0; --al) op.guion.push_back({1, {0}, k, k, al + 1, al});
  }
  return codificar_jpeg(imagen_de_prueba(16, 16, 1), op);
}

CoeficientesJpeg leer_coeficientes(const std::string& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  CoeficientesJpeg c{cinfo.max_v_samp_factor, cinfo.progressive_mode != 0, {}};
  for (int k = 0; k < cinfo.num_components; ++k) {
    const jpeg_component_info& info = cinfo.comp_info[k];
    ComponenteJpeg comp;
    comp.h = info.h_samp_factor;
    comp.v = info.v_samp_factor;
    // width_in_blocks leaves out the padding that fills the last MCU, while the virtual arrays
    // include it: 5 blocks at a sampling factor of 2 are stored as 6.
    const auto redondear = [](int n, int m) { return (n + m - 1) / m * m; };
    comp.ancho_bloques = redondear(static_cast<int>(info.width_in_blocks), comp.h);
    comp.alto_bloques = redondear(static_cast<int>(info.height_in_blocks), comp.v);
    // quant_table is set only once a scan of the component has been read, which
    // jpeg_read_coefficients has done.
    comp.cuantizacion.assign(info.quant_table->quantval, info.quant_table->quantval + DCTSIZE2);
    for (int f = 0; f < comp.alto_bloques; ++f) {
      JBLOCKARRAY fila = (*cinfo.mem->access_virt_barray)(
          reinterpret_cast<j_common_ptr>(&cinfo), arrays[k], static_cast<JDIMENSION>(f), 1, FALSE);
      // Blocks of a row lie side by side, so one copy takes them all. It is made now because the
      // pointer may not outlast the next access_virt_barray.
      const JCOEF* p = fila[0][0];
      comp.bloques.insert(comp.bloques.end(), p, p + static_cast<size_t>(comp.ancho_bloques) * DCTSIZE2);
    }
    c.componentes.push_back(std::move(comp));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return c;
}

Imagen decodificar_jpeg(const std::string& bytes) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  Imagen im{static_cast<int>(cinfo.output_width),
            static_cast<int>(cinfo.output_height), 3, {}};
  im.pixeles.resize(static_cast<size_t>(im.ancho) * im.alto * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW fila = im.pixeles.data() +
                    static_cast<size_t>(im.ancho) * 3 * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &fila, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return im;
}

namespace {

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

}  // namespace

std::string perfil_icc_de_prueba(const std::string& descripcion, size_t largo,
                                 const char (&espacio)[5]) {
  // A version 2 'desc' tag: its ASCII text, then empty Unicode and
  // ScriptCode descriptions.
  std::string desc = "desc" + be32(0) + be32(static_cast<uint32_t>(descripcion.size() + 1)) +
                     descripcion + '\0' + be32(0) + be32(0) + std::string(2 + 1 + 67, '\0');
  // Pads the tag to a multiple of four: for "sRGB" the pieces add up to 4 + 4 + 4 + 5 + 8 + 70 =
  // 95 bytes, made 96.
  desc.resize((desc.size() + 3) / 4 * 4, '\0');
  // Header, tag count and a single 12-byte table entry: the tag starts at byte 144.
  const uint32_t inicio_desc = 128 + 4 + 12;
  largo = std::max<size_t>(largo, inicio_desc + desc.size());
  std::string p = be32(static_cast<uint32_t>(largo)) + be32(0) + be32(0x02100000) + "mntr" +
                  std::string(espacio, 4) + "XYZ ";
  // 2026-01-01 00:00:00, the signature, platform, flags, maker, model,
  // attributes, intent.
  p += std::string("\x07\xEA\0\x01\0\x01\0\0\0\0\0\0", 12) + "acsp" +
       std::string(4 * 4 + 8 + 4, '\0');
  p += be32(0x0000F6D6) + be32(0x00010000) + be32(0x0000D32D);  // D50
  p += std::string(4 + 16 + 28, '\0');  // creator, id, reserved
  // The header ends here at exactly 128 bytes, which inicio_desc counts on; a field added or
  // dropped above would shift the tag away from its recorded offset.
  p += be32(1) + "desc" + be32(inicio_desc) + be32(static_cast<uint32_t>(desc.size())) + desc;
  p.resize(largo, '\0');
  return p;
}

std::vector<std::string> partes_icc(const std::string& perfil, int partes) {
  std::vector<std::string> cargas;
  // Rounds up, so the last part takes what is left: 10 bytes in 3 parts make 4, 4 and 2. `partes`
  // must be at least 1 and fit the single byte that carries it.
  const size_t tamano = (perfil.size() + partes - 1) / partes;
  for (int i = 0; i < partes; ++i) {
    cargas.push_back(std::string("ICC_PROFILE\0", 12) + static_cast<char>(i + 1) +
                     static_cast<char>(partes) + perfil.substr(i * tamano, tamano));
  }
  return cargas;
}

std::string perfil_icc(const std::string& jpeg) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  // Must precede jpeg_read_header, which otherwise skips APP2 without keeping it.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  JOCTET* datos = nullptr;
  unsigned largo = 0;
  std::string perfil;
  if (jpeg_read_icc_profile(&cinfo, &datos, &largo)) {
    perfil.assign(reinterpret_cast<const char*>(datos), largo);
    free(datos);
  }
  jpeg_destroy_decompress(&cinfo);
  return perfil;
}

std::vector<int> marcadores(const std::string& b) {
  std::vector<int> lista;
  size_t i = 2;  // after SOI
  // The length counts its own two bytes but not the marker's, so a 10-byte payload says 12 and the
  // next marker is 14 bytes on. The walk also ends on a truncated header or where no 0xFF stands.
  while (i + 4 <= b.size() && static_cast<uint8_t>(b[i]) == 0xFF) {
    const int codigo = static_cast<uint8_t>(b[i + 1]);
    lista.push_back(codigo);
    if (codigo == 0xDA) break;  // start of scan: entropy data follows
    const size_t largo = (static_cast<uint8_t>(b[i + 2]) << 8) |
                         static_cast<uint8_t>(b[i + 3]);
    i += 2 + largo;
  }
  return lista;
}

std::filesystem::path ruta_fs(const std::string& ruta) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(ruta.data()), ruta.size()));
}

std::string texto_de(const std::filesystem::path& ruta) {
  const std::u8string u = ruta.u8string();
  return std::string(u.begin(), u.end());
}

std::string leer(const std::string& ruta) {
  std::ifstream f(ruta_fs(ruta), std::ios::binary);
  if (!f) throw std::runtime_error("no se puede leer " + ruta);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void escribir(const std::string& ruta, const std::string& bytes) {
  std::ofstream f(ruta_fs(ruta), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("no se puede escribir " + ruta);
}

std::vector<std::string> nombres_en(const std::string& carpeta) {
  std::vector<std::string> nombres;
  std::error_code ec;
  // The error_code overloads keep an unreadable folder from throwing; a failure midway ends the
  // loop with the names read so far.
  for (std::filesystem::directory_iterator it(ruta_fs(carpeta), ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    nombres.push_back(texto_de(it->path().filename()));
  }
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

std::string motivo_de_fallo(const std::string& ruta, const std::string& carpeta_salida,
                            std::string* para_el_usuario) {
  // Only ErrorOverlay counts as a reason; other exceptions reach the test. On success
  // `para_el_usuario` is left as it was.
  try {
    generar_overlay(ruta, texto_de(ruta_fs(ruta).filename()), "x", carpeta_salida,
                    fuentes_de_prueba());
    return "";
  } catch (const ErrorOverlay& e) {
    if (para_el_usuario != nullptr) *para_el_usuario = e.motivo();
    return e.what();
  }
}

CarpetaTemporal::CarpetaTemporal() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::mt19937_64 azar{std::random_device{}()};
  for (int intento = 0; intento < 100; ++intento) {
    char nombre[48];
    std::snprintf(nombre, sizeof nombre, "overlay-prueba-%016llx",
                  static_cast<unsigned long long>(azar()));
    const std::filesystem::path ruta = base / nombre;
    // create_directory returns false for an existing directory, so the loop tries another random
    // name and the object never adopts, or later deletes, a folder it didn't make. Other errors
    // throw.
    if (std::filesystem::create_directory(ruta)) {
      ruta_ = texto_de(ruta);
      return;
    }
  }
  throw std::runtime_error("no se pudo crear una carpeta temporal");
}

CarpetaTemporal::~CarpetaTemporal() {
  // With an error_code, a failed removal doesn't throw from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(ruta_fs(ruta_), ec);
}

std::string con_separador(std::string ruta) {
  std::replace(ruta.begin(), ruta.end(), '/', kSeparadorRuta);
  return ruta;
}

std::string CarpetaTemporal::operator/(const std::string& nombre) const {
  return unir_ruta(ruta_, nombre);
}

CatalogoFuentes& fuentes_de_prueba() {
  static const std::unique_ptr<CatalogoFuentes> fuentes = CatalogoFuentes::nuevo_del_sistema();
  return *fuentes;
}

}  // namespace stamping::prueba
