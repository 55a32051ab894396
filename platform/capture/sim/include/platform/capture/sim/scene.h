// The simulated camera's picture: a bright-field view of cells drifting
// across the field, with the camera's controls acting on the pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::capture::sim {

struct SceneParams {
  double exposureGain = 1.0;  // exposure time and gain together, 1 = nominal
  int brightness = 0;         // -64..64, added to every channel
  int contrast = 50;          // 0..100, 50 = unchanged
  int saturation = 100;       // 0..200, 100 = unchanged
  int hue = 0;                // degrees, -180..180
  int gamma = 100;            // 100..300, 100 = linear
  double redGain = 1.0;       // white balance
  double blueGain = 1.0;
  int zoom = 100;             // 100..400: field of view shrinks
  bool hflip = false;
  bool vflip = false;
};

class MicroscopeScene {
 public:
  MicroscopeScene();
  // Renders the field at time t (seconds) into bgrx, width * 4 bytes a row.
  void render(int width, int height, double t, const SceneParams &p, uint8_t *bgrx) const;

 private:
  static constexpr int kTexture = 2048;  // side of the tileable specimen
  std::vector<uint8_t> texture_;         // BGRX
};

// The specimen is generated once per process and shared read-only.
const MicroscopeScene &sharedScene();

}  // namespace platform::capture::sim
