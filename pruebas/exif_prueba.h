// Test fixtures: the metadata segments of a JPEG holding an EXIF block with
// a GPS IFD of chosen entries, in either byte order, and optionally IFD0 and
// Exif IFD entries and a thumbnail.
#ifndef PRUEBAS_EXIF_PRUEBA_H_
#define PRUEBAS_EXIF_PRUEBA_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stamping::prueba {

// Builds the bytes of a JPEG's metadata segments holding one EXIF block
// whose GPS IFD has the given entries, in either byte order. Values of more
// than four bytes go after the IFD, by offset, as cameras store them.
class Exif {
 public:
  explicit Exif(bool motorola = false) : mm_(motorola) {}

  struct Entrada {
    uint16_t etiqueta, tipo;
    uint32_t cuenta;
    std::string valor;  // already in the block's byte order
  };

  std::string u16(uint32_t v) const {
    std::string s{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
    return mm_ ? std::string(s.rbegin(), s.rend()) : s;
  }
  std::string u32(uint32_t v) const {
    return mm_ ? u16(v >> 16) + u16(v & 0xFFFF) : u16(v & 0xFFFF) + u16(v >> 16);
  }
  std::string racionales(std::vector<std::pair<uint32_t, uint32_t>> r) const {
    std::string s;
    for (auto [n, d] : r) s += u32(n) + u32(d);
    return s;
  }

  Exif& ref(uint16_t etiqueta, char letra) {
    gps_.push_back({etiqueta, 2, 2, std::string{letra, '\0'}});
    return *this;
  }
  Exif& dms(uint16_t etiqueta, std::vector<std::pair<uint32_t, uint32_t>> r) {
    gps_.push_back({etiqueta, 5, static_cast<uint32_t>(r.size()), racionales(r)});
    return *this;
  }
  Exif& entrada(Entrada e) {
    gps_.push_back(std::move(e));
    return *this;
  }

  // Entries of IFD0 besides its pointers, and of an Exif IFD (pointed to
  // from IFD0 when it has any).
  Exif& en_ifd0(Entrada e) {
    ifd0_.push_back(std::move(e));
    return *this;
  }
  Exif& en_exif(Entrada e) {
    exif_.push_back(std::move(e));
    return *this;
  }
  // IFD0's Orientation tag, a SHORT, set to `v`.
  Exif& orientacion(uint32_t v) { return en_ifd0({0x0112, 3, 1, u16(v)}); }
  // A thumbnail of these JPEG bytes: IFD1, linked from IFD0, with its
  // offset (0x0201) and length (0x0202), the bytes among the values.
  Exif& miniatura(std::string jpeg) {
    miniatura_ = std::move(jpeg);
    return *this;
  }
  // Where IFD0's link to the next IFD lies in the block.
  uint32_t enlace_ifd0() const { return static_cast<uint32_t>(8 + 2 + 12 * entradas_ifd0()); }
  // An ASCII entry: the text and its NUL.
  static Entrada texto(uint16_t etiqueta, const std::string& t) {
    return {etiqueta, 2, static_cast<uint32_t>(t.size() + 1), t + '\0'};
  }

  // The TIFF block: header, IFD0 (its own entries, the Exif pointer if any,
  // the GPS pointer), the GPS IFD, the Exif IFD, IFD1, then the values stored
  // by offset and the thumbnail. Without IFD0 or Exif entries the GPS IFD
  // lies at offset 26. `puntero_gps` replaces the GPS pointer's value when
  // given.
  std::string tiff(std::optional<uint32_t> puntero_gps = std::nullopt) const {
    const auto tamano = [](std::size_t n) { return static_cast<uint32_t>(2 + 12 * n + 4); };
    const uint32_t pos_gps = 8 + tamano(entradas_ifd0());
    const uint32_t pos_exif = pos_gps + tamano(gps_.size());
    const uint32_t pos_ifd1 = pos_exif + (exif_.empty() ? 0 : tamano(exif_.size()));
    std::string datos;
    const uint32_t base = pos_ifd1 + (miniatura_ ? tamano(2) : 0);
    std::vector<Entrada> cero = ifd0_;
    if (!exif_.empty()) cero.push_back({0x8769, 4, 1, u32(pos_exif)});
    cero.push_back({0x8825, 4, 1, u32(puntero_gps.value_or(pos_gps))});
    std::string t = (mm_ ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + u32(8);
    t += ifd(cero, base, datos, miniatura_ ? pos_ifd1 : 0) + ifd(gps_, base, datos);
    if (!exif_.empty()) t += ifd(exif_, base, datos);
    if (miniatura_) {
      const auto donde = static_cast<uint32_t>(base + datos.size());
      t += ifd({{0x0201, 4, 1, u32(donde)},
                {0x0202, 4, 1, u32(static_cast<uint32_t>(miniatura_->size()))}},
               base, datos);
      datos += *miniatura_;
    }
    return t + datos;
  }

  std::string jpeg(std::optional<uint32_t> puntero_gps = std::nullopt) const {
    return envolver(tiff(puntero_gps));
  }

  // The payload of the block's APP1 segment, for a photo's encoder.
  std::string app1() const { return std::string("Exif\0\0", 6) + tiff(); }

  // XMP packet `xmp` in its own APP1 segment before the EXIF one, and
  // `tras_escaneo` after the first scan's marker (image data, a preview).
  std::string jpeg_con_xmp(const std::string& xmp, const std::string& tras_escaneo = "") const {
    return "\xFF\xD8" + segmento(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + xmp) +
           jpeg().substr(2) + tras_escaneo;
  }

  static std::string segmento(int marcador, const std::string& carga) {
    const auto largo = carga.size() + 2;
    return std::string{'\xFF', static_cast<char>(marcador), static_cast<char>(largo >> 8),
                       static_cast<char>(largo & 0xFF)} +
           carga;
  }
  static std::string envolver(const std::string& tiff) {
    return "\xFF\xD8" + segmento(0xE0, std::string("JFIF\0\1\1", 7)) +
           segmento(0xE1, std::string("Exif\0\0", 6) + tiff) + std::string("\xFF\xDA\0\2", 4);
  }

 private:
  std::size_t entradas_ifd0() const { return ifd0_.size() + 1 + (exif_.empty() ? 0 : 1); }

  // One IFD linked to the next at `siguiente`, its values of more than four
  // bytes appended to `datos`, which starts at `base` in the block.
  std::string ifd(const std::vector<Entrada>& entradas, uint32_t base, std::string& datos,
                  uint32_t siguiente = 0) const {
    std::string s = u16(static_cast<uint32_t>(entradas.size()));
    for (const Entrada& e : entradas) {
      s += u16(e.etiqueta) + u16(e.tipo) + u32(e.cuenta);
      if (e.valor.size() <= 4) {
        s += e.valor + std::string(4 - e.valor.size(), '\0');
      } else {
        s += u32(base + static_cast<uint32_t>(datos.size()));
        datos += e.valor;
      }
    }
    return s + u32(siguiente);
  }

  bool mm_;
  std::vector<Entrada> gps_, ifd0_, exif_;
  std::optional<std::string> miniatura_;
};

// A full block as DJI's Phantom and most cameras write it.
inline Exif exif_completo(bool mm, char ns = 'N', char ew = 'W') {
  Exif e(mm);
  e.ref(1, ns).dms(2, {{46, 1}, {50, 1}, {3399, 100}});
  e.ref(3, ew).dms(4, {{91, 1}, {59, 1}, {3947, 1000}});
  e.entrada({5, 1, 1, std::string(1, '\0')}).dms(6, {{19861, 100}});
  return e;
}

}  // namespace stamping::prueba

#endif  // PRUEBAS_EXIF_PRUEBA_H_
