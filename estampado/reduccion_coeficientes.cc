#include "estampado/reduccion_coeficientes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace stamping {

namespace {

// Pixels a block gives on a side, for a picture `ancho` x `alto` reduced to
// `lado_max` on its longer side: the fewest that still give that many.
int pixeles_por_bloque(int ancho, int alto, int lado_max) {
  const int64_t lado = std::max(ancho, alto);
  for (int n = 1; n < DCTSIZE; n *= 2) {
    if (lado * n >= int64_t{lado_max} * DCTSIZE) return n;
  }
  return DCTSIZE;
}

// The picture's side at `n` pixels a block.
int lado_reducido(int lado, int n) {
  return static_cast<int>((int64_t{lado} * n + DCTSIZE - 1) / DCTSIZE);
}

// For N pixels a block side: m[x][u], what frequency u adds to pixel x,
// the average of the 8 / N full-size pixels x covers. With every
// frequency counted (not only the lowest N, as libjpeg's scaled decodes
// do) each pixel is exactly the area average of the full inverse DCT.
template <int N>
struct Matriz {
  float m[N][DCTSIZE];
  Matriz() {
    constexpr int k = DCTSIZE / N;
    for (int x = 0; x < N; ++x) {
      for (int u = 0; u < DCTSIZE; ++u) {
        double suma = 0;
        for (int s = x * k; s < (x + 1) * k; ++s) {
          suma += std::cos((2 * s + 1) * u * std::numbers::pi / (2 * DCTSIZE));
        }
        const double c = u == 0 ? std::numbers::sqrt2 / 2 : 1.0;
        m[x][u] = static_cast<float>(c / 2 * suma / k);
      }
    }
  }
};

template <int N>
const Matriz<N>& matriz() {
  static const Matriz<N> m;
  return m;
}

// One block's N x N pixels into `salida`, rows `paso` bytes apart.
template <int N>
void pixeles_de_bloque(const JCOEF* coef, const UINT16* q, uint8_t* salida, std::size_t paso) {
  const auto& m = matriz<N>().m;
  float t[DCTSIZE][N];  // each row of frequencies, turned into N pixels across
  for (int v = 0; v < DCTSIZE; ++v) {
    const JCOEF* fila = coef + v * DCTSIZE;
    // Most of a photo's higher rows are empty: nothing to turn.
    uint64_t mitad[2];
    std::memcpy(mitad, fila, sizeof mitad);
    if ((mitad[0] | mitad[1]) == 0) {
      std::fill(std::begin(t[v]), std::end(t[v]), 0.0f);
      continue;
    }
    float f[DCTSIZE];
    for (int u = 0; u < DCTSIZE; ++u) {
      f[u] = static_cast<float>(fila[u]) * static_cast<float>(q[v * DCTSIZE + u]);
    }
    for (int x = 0; x < N; ++x) {
      float s = 0;
      for (int u = 0; u < DCTSIZE; ++u) s += m[x][u] * f[u];
      t[v][x] = s;
    }
  }
  for (int y = 0; y < N; ++y) {
    float s[N];
    for (int x = 0; x < N; ++x) s[x] = 128.5f;  // the level shift, and rounding
    for (int v = 0; v < DCTSIZE; ++v) {
      for (int x = 0; x < N; ++x) s[x] += m[y][v] * t[v][x];
    }
    uint8_t* fila = salida + static_cast<std::size_t>(y) * paso;
    for (int x = 0; x < N; ++x) fila[x] = static_cast<uint8_t>(std::clamp(s[x], 0.0f, 255.0f));
  }
}

using FuncionBloque = void (*)(const JCOEF*, const UINT16*, uint8_t*, std::size_t);

FuncionBloque funcion_de_bloque(int n) {
  switch (n) {
    case 1: return pixeles_de_bloque<1>;
    case 2: return pixeles_de_bloque<2>;
    case 4: return pixeles_de_bloque<4>;
    default: return pixeles_de_bloque<8>;
  }
}

// YCbCr to RGB as JFIF says, in 16-bit fixed point as libjpeg does.
struct TablasColor {
  std::array<int, 256> cr_r, cb_b, cr_g, cb_g;
  TablasColor() {
    constexpr double kUno = 1 << 16;
    for (int i = 0; i < 256; ++i) {
      const int x = i - 128;
      cr_r[i] = static_cast<int>(std::lround(1.40200 * x));
      cb_b[i] = static_cast<int>(std::lround(1.77200 * x));
      cr_g[i] = static_cast<int>(std::lround(-0.71414 * kUno * x));
      cb_g[i] = static_cast<int>(std::lround(-0.34414 * kUno * x + kUno / 2));
    }
  }
};

uint8_t limitar(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One component's pixels for the current iMCU row, at the reduced scale.
struct Plano {
  int ancho = 0, filas = 0;   // of the plane
  int h = 1, v = 1;
  std::vector<uint8_t> pixeles;
  std::vector<int> columna;  // of each picture column, in the plane
};

}  // namespace

ImagenRgb reducir_coeficientes(DecodificadorJpeg& d, int lado_max) {
  lado_max = std::max(lado_max, 1);
  const int n = pixeles_por_bloque(d.ancho(), d.alto(), lado_max);
  const int ancho = lado_reducido(d.ancho(), n), alto = lado_reducido(d.alto(), n);
  const int max_h = d.max_h(), max_v = d.max_v();
  const int filas_por_imcu = max_v * n;
  const FuncionBloque bloque = funcion_de_bloque(n);
  static const TablasColor tablas;

  ReductorFilas reductor(ancho, alto, lado_max);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(ancho) * 3 * filas_por_imcu);
  std::vector<const uint8_t*> filas(static_cast<std::size_t>(filas_por_imcu));
  for (int y = 0; y < filas_por_imcu; ++y) {
    filas[static_cast<std::size_t>(y)] = rgb.data() + static_cast<std::size_t>(y) * ancho * 3;
  }
  std::vector<Plano> planos;
  int y0 = 0;
  d.recorrer_bloques([&](std::span<const DecodificadorJpeg::BloquesComponente> componentes) {
    if (planos.empty()) {
      planos.resize(componentes.size());
      for (std::size_t c = 0; c < componentes.size(); ++c) {
        const auto& comp = componentes[c];
        Plano& p = planos[c];
        p.ancho = std::max(comp.ancho * n, 1);
        p.filas = comp.v * n;
        p.h = comp.h;
        p.v = comp.v;
        p.pixeles.assign(static_cast<std::size_t>(p.ancho) * p.filas, 0);
        p.columna.resize(static_cast<std::size_t>(ancho));
        for (int x = 0; x < ancho; ++x) {
          p.columna[static_cast<std::size_t>(x)] = std::min(x * p.h / max_h, p.ancho - 1);
        }
      }
    }
    // Each component's blocks turned into pixels; a plane's rows past the
    // picture (the last iMCU row's) keep the row above's, never read.
    int filas_hechas[MAX_COMPONENTS] = {};
    for (std::size_t c = 0; c < componentes.size(); ++c) {
      const auto& comp = componentes[c];
      Plano& p = planos[c];
      for (int r = 0; r < comp.n_filas; ++r) {
        uint8_t* destino = p.pixeles.data() + static_cast<std::size_t>(r) * n * p.ancho;
        for (int b = 0; b < comp.ancho; ++b) {
          bloque(comp.filas[r][b], comp.cuantizacion, destino + static_cast<std::size_t>(b) * n,
                 static_cast<std::size_t>(p.ancho));
        }
      }
      filas_hechas[c] = std::max(comp.n_filas * n, 1);
    }
    const int k = std::min(filas_por_imcu, alto - y0);
    const auto fila_de = [&](std::size_t c, int y) {
      const Plano& p = planos[c];
      const int fila = std::min(y * p.v / max_v, filas_hechas[c] - 1);
      return p.pixeles.data() + static_cast<std::size_t>(fila) * p.ancho;
    };
    for (int y = 0; y < k; ++y) {
      uint8_t* salida = rgb.data() + static_cast<std::size_t>(y) * ancho * 3;
      const uint8_t* luz = fila_de(0, y);
      const int* cy = planos[0].columna.data();
      if (planos.size() < 3) {
        for (int x = 0; x < ancho; ++x, salida += 3) salida[0] = salida[1] = salida[2] = luz[cy[x]];
        continue;
      }
      const uint8_t* azul = fila_de(1, y);
      const uint8_t* rojo = fila_de(2, y);
      const int* cb = planos[1].columna.data();
      const int* cr = planos[2].columna.data();
      for (int x = 0; x < ancho; ++x, salida += 3) {
        const int l = luz[cy[x]], b = azul[cb[x]], r = rojo[cr[x]];
        salida[0] = limitar(l + tablas.cr_r[r]);
        salida[1] = limitar(l + ((tablas.cb_g[b] + tablas.cr_g[r]) >> 16));
        salida[2] = limitar(l + tablas.cb_b[b]);
      }
    }
    if (k > 0) reductor.anadir(filas.data(), k);
    y0 += std::max(k, 0);
  });
  return reductor.terminar();
}

uint64_t memoria_reducir_coeficientes(int ancho, int alto, int lado_max) {
  lado_max = std::max(lado_max, 1);
  const int n = pixeles_por_bloque(ancho, alto, lado_max);
  const auto a = static_cast<uint64_t>(std::max(lado_reducido(ancho, n), 1));
  const uint64_t al = static_cast<uint64_t>(std::max(lado_reducido(alto, n), 1));
  // The reducer; an iMCU row's RGB rows and planes (at most 4 x 8 block
  // rows of 3 components, each at most as wide as the picture), and each
  // plane's column map.
  return ReductorFilas::memoria(static_cast<int>(a), static_cast<int>(al), lado_max) +
         a * 3 * 4 * static_cast<uint64_t>(n) * 2 + a * 3 * sizeof(int);
}

}  // namespace stamping
