// screenshot_check FILE WIDTH HEIGHT: exits 0 when FILE is a PNG of WIDTH x HEIGHT pixels
// that shows a picture (many colours), not one flat fill; otherwise prints why and exits 1.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: screenshot_check FILE WIDTH HEIGHT\n");
    return 2;
  }
  const int wantW = std::atoi(argv[2]), wantH = std::atoi(argv[3]);
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(argv[1], &w, &h, &channels, 3);
  if (!pixels) {
    std::fprintf(stderr, "screenshot_check: %s cannot be read as a picture: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  // Distinct colours at 5 bits a channel: a rendered scene has hundreds, a cleared frame one.
  std::set<unsigned> colours;
  for (long i = 0; i < long(w) * h; ++i) {
    const unsigned char* p = pixels + i * 3;
    colours.insert(unsigned(p[0] >> 3) << 10 | unsigned(p[1] >> 3) << 5 | unsigned(p[2] >> 3));
  }
  stbi_image_free(pixels);
  std::printf("screenshot_check: %s is %dx%d with %zu colours\n", argv[1], w, h, colours.size());
  if (w != wantW || h != wantH) {
    std::fprintf(stderr, "screenshot_check: expected %dx%d\n", wantW, wantH);
    return 1;
  }
  if (colours.size() < 64) {
    std::fprintf(stderr, "screenshot_check: nearly one flat colour\n");
    return 1;
  }
  return 0;
}
