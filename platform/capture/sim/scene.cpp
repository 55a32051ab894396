#include "platform/capture/sim/scene.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace platform::capture::sim {

namespace {
uint8_t clamp8(double v) { return uint8_t(std::clamp(v, 0.0, 255.0)); }
}  // namespace

// Bright-field look: a warm, slightly uneven background; cells with a dark
// membrane, a pale cytoplasm and a stained nucleus. The texture wraps at its
// edges so the drift never shows a seam.
MicroscopeScene::MicroscopeScene() : texture_(size_t(kTexture) * kTexture * 4) {
  const int n = kTexture;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      double shade = 8.0 * std::sin(x * 2 * M_PI / n * 3) * std::cos(y * 2 * M_PI / n * 2);
      uint8_t *p = &texture_[(size_t(y) * n + x) * 4];
      p[0] = clamp8(196 + shade);  // B
      p[1] = clamp8(214 + shade);  // G
      p[2] = clamp8(226 + shade);  // R
      p[3] = 255;
    }
  }
  std::mt19937 rng(20261231);
  std::uniform_real_distribution<double> pos(0, n), rad(22, 58), ecc(0.65, 1.0),
      ang(0, M_PI), off(-0.3, 0.3);
  for (int c = 0; c < 420; ++c) {
    const double cx = pos(rng), cy = pos(rng), r = rad(rng), e = ecc(rng), a = ang(rng);
    const double nx = off(rng) * r, ny = off(rng) * r, nr = r * (0.28 + 0.1 * e);
    const double ca = std::cos(a), sa = std::sin(a);
    const int x0 = int(cx - r - 3), x1 = int(cx + r + 3);
    const int y0 = int(cy - r - 3), y1 = int(cy + r + 3);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const double dx = x - cx, dy = y - cy;
        const double u = (dx * ca + dy * sa), v = (-dx * sa + dy * ca) / e;
        const double d = std::sqrt(u * u + v * v) / r;  // 1 at the membrane
        if (d > 1.08) continue;
        uint8_t *p = &texture_[(size_t((y % n + n) % n) * n + (x % n + n) % n) * 4];
        double b = p[0], g = p[1], rr = p[2];
        if (d > 0.92) {  // membrane
          const double k = 1.0 - 0.45 * (1.0 - std::abs(d - 1.0) / 0.08);
          b *= k; g *= k; rr *= k;
        } else {  // cytoplasm, faintly pink
          b = b * 0.93; g = g * 0.88; rr = rr * 0.97;
          const double ndx = dx - nx, ndy = dy - ny;
          const double nd = std::sqrt(ndx * ndx + ndy * ndy) / nr;
          if (nd < 1.0) {  // nucleus, purple stain, darker at the rim
            const double k = 0.55 + 0.15 * nd;
            b = 150 * k + 40; g = 70 * k + 20; rr = 120 * k + 40;
          }
        }
        p[0] = clamp8(b); p[1] = clamp8(g); p[2] = clamp8(rr);
      }
    }
  }
}

void MicroscopeScene::render(int width, int height, double t, const SceneParams &p,
                             uint8_t *bgrx) const {
  if (width <= 0 || height <= 0) return;
  const int n = kTexture;
  // The field of view covers the same part of the specimen at every size.
  const double view = 1400.0 * 100.0 / std::clamp(p.zoom, 100, 400);
  const double scale = view / width;
  // Slow stage drift, a little wander in y.
  const double ox = t * 38.0, oy = 400.0 + t * 11.0 + 30.0 * std::sin(t * 0.4);

  // Per-channel tone curves: exposure/gain, white balance, contrast,
  // brightness, gamma.
  uint8_t lut[3][256];
  const double wb[3] = {p.blueGain, 1.0, p.redGain};
  for (int c = 0; c < 3; ++c) {
    for (int v = 0; v < 256; ++v) {
      double x = v * p.exposureGain * wb[c];
      x = (x - 128.0) * (p.contrast / 50.0) + 128.0 + p.brightness * 2.0;
      x = std::clamp(x, 0.0, 255.0);
      if (p.gamma != 100) x = 255.0 * std::pow(x / 255.0, 100.0 / p.gamma);
      lut[c][v] = clamp8(x);
    }
  }
  std::vector<int> column(width);
  for (int x = 0; x < width; ++x) {
    const int sx = p.hflip ? width - 1 - x : x;
    column[x] = ((int(std::floor(ox + sx * scale)) % n) + n) % n;
  }
  const int sat = std::clamp(p.saturation, 0, 200);
  // Hue turns the colour difference signals around the grey axis.
  const double hueRad = std::clamp(p.hue, -180, 180) * M_PI / 180.0;
  const int hc = int(std::lround(std::cos(hueRad) * 1024)), hs = int(std::lround(std::sin(hueRad) * 1024));
  for (int y = 0; y < height; ++y) {
    const int sy = p.vflip ? height - 1 - y : y;
    const int ty = ((int(std::floor(oy + sy * scale)) % n) + n) % n;
    const uint8_t *row = &texture_[size_t(ty) * n * 4];
    uint8_t *out = bgrx + size_t(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      const uint8_t *s = row + column[x] * 4;
      int b = lut[0][s[0]], g = lut[1][s[1]], r = lut[2][s[2]];
      if (sat != 100) {
        const int grey = (b + g + r) / 3;
        b = std::clamp(grey + (b - grey) * sat / 100, 0, 255);
        g = std::clamp(grey + (g - grey) * sat / 100, 0, 255);
        r = std::clamp(grey + (r - grey) * sat / 100, 0, 255);
      }
      if (p.hue != 0) {
        const int yy = (r * 77 + g * 150 + b * 29) >> 8;
        const int u = b - yy, v = r - yy;
        const int u2 = (u * hc - v * hs) / 1024, v2 = (u * hs + v * hc) / 1024;
        r = std::clamp(yy + v2, 0, 255);
        b = std::clamp(yy + u2, 0, 255);
        g = std::clamp((yy * 256 - 77 * r - 29 * b) / 150, 0, 255);
      }
      out[0] = uint8_t(b); out[1] = uint8_t(g); out[2] = uint8_t(r); out[3] = 255;
      out += 4;
    }
  }
}

const MicroscopeScene &sharedScene() {
  static const MicroscopeScene scene;
  return scene;
}

}  // namespace platform::capture::sim
