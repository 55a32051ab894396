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
  double greenGain = 1.0;
  double blueGain = 1.0;
  int zoom = 100;             // 100..400: field of view shrinks
  bool hflip = false;
  bool vflip = false;
  int colorEffect = 0;        // 0 colour, 1 grey, 3 negative (V4L2 numbers)
  int sharpness = 3;          // 0..10, 3 = as the optics give it
  int noiseReduction = 0;     // 0..7, 7 = strongest smoothing
  double noise = 3.0;         // sensor noise, standard deviation in levels
  // Light of a lamp on the mains: rows are read one after another, so a
  // flicker the exposure does not average out shows as horizontal bands.
  double flickerDepth = 0.0;  // 0 = steady light
  double flickerHz = 100.0;   // twice the mains frequency
  double rowTime = 0.0;       // seconds between the read-out of two rows
};

class MicroscopeScene {
 public:
  MicroscopeScene();
  // Renders the field at time t (seconds) into bgrx, width * 4 bytes a row.
  // Returns the mean brightness (0..255) the exposure meter sees, which is
  // before the colour effect.
  double render(int width, int height, double t, const SceneParams &p, uint8_t *bgrx) const;

 private:
  static constexpr int kTexture = 2048;  // side of the tileable specimen
  static constexpr int kNoise = 256;     // side of the tileable noise field
  std::vector<uint8_t> texture_;         // BGRX
  std::vector<int8_t> noise_;            // unit standard deviation x 16
};

// The image processor's sharpening and noise reduction: one 3 x 3 filter
// that sharpens or smooths, in place.
void sharpenOrSmooth(uint8_t *bgrx, int width, int height, int sharpness, int noiseReduction);

// The specimen is generated once per process and shared read-only.
const MicroscopeScene &sharedScene();

}  // namespace platform::capture::sim
