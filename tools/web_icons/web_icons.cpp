// Draws the home-screen icons of the browser build with the game's own art: the grove's sky
// and hill behind a small pile of glossy bubbles, at every size phones ask for, as PNG files.
//   web_icons OUT_DIR
// "icon-N.png" have rounded corners (shown as they are); "icon-maskable-N.png" fill the whole
// square and keep the bubbles inside the middle circle that every launcher's mask leaves
// visible; "apple-touch-icon.png" is the full square at 180 (iOS rounds it itself).
#include <cstdio>
#include <filesystem>
#include <string>

#include "level/bubble_types.h"
#include "platform/render/render_system.h"
#include "ui/painter.h"
#include "ui/ui_art.h"

namespace {

using namespace bg;
using namespace bg::paint;

// The picture at `size` pixels. `rounded`: corners cut to a rounded square; `safe`: the share
// of the side the bubbles may use (a maskable icon keeps them in the middle 80 % circle).
TexturePtr DrawIcon(int size, bool rounded, float safe) {
  Painter p(size, size);
  const float s = static_cast<float>(size);
  const float corner = rounded ? s * 0.2f : 0;
  const float inset = rounded ? s * 0.02f : 0;
  const float half = s / 2 - inset;
  auto square = [=](float x, float y) { return RoundBox(x, y, s / 2, s / 2, half, half, corner); };
  // Sky, then the hill as a big circle rising from below.
  p.Fill(square, [=](float, float y, float) { return Mix(Rgb(0x62b8f0), Rgb(0xc9ecff), y / s); });
  p.Fill([=](float x, float y) { return std::max(square(x, y), Circle(x, y, s * 0.5f, s * 1.55f, s * 0.78f)); },
         [=](float, float y, float) { return Mix(Rgb(0x4fae52), Rgb(0x3d9443), (y - s * 0.77f) / (s * 0.23f)); });

  // Three rows of bubbles, 1-2-3, touching like on the field.
  const float area = s * safe;
  const float r = area / 6.4f;
  const float cx = s / 2, top = s / 2 - area / 2 + r * 1.1f;
  const float dy = r * 1.74f;
  struct Ball {
    float x, y;
    ColorBubbleType type;
  };
  const Ball balls[] = {
      {cx, top, ColorBubbleType::Red},
      {cx - r, top + dy, ColorBubbleType::Yellow},
      {cx + r, top + dy, ColorBubbleType::Blue},
      {cx - 2 * r, top + 2 * dy, ColorBubbleType::Green},
      {cx, top + 2 * dy, ColorBubbleType::Pink},
      {cx + 2 * r, top + 2 * dy, ColorBubbleType::Purple},
  };
  for (const Ball& b : balls) {
    // A soft shadow under each bubble, then the bubble itself.
    p.Fill([=](float x, float y) { return Circle(x, y, b.x + r * 0.06f, b.y + r * 0.1f, r * 0.98f); },
           Color{0.05f, 0.2f, 0.1f, 0.3f}, Around(b.x, b.y, r * 1.2f, r * 1.2f));
    GlossyBall(p, b.x, b.y, r * 0.94f, UiArt::BubbleColor(b.type));
  }
  return p.texture();
}

bool Write(const TexturePtr& picture, const std::filesystem::path& file) {
  if (!WritePng(*picture, file.string())) {
    std::fprintf(stderr, "web_icons: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_icons OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  bool ok = true;
  for (int size : {48, 72, 96, 144, 192, 512}) {
    ok = Write(DrawIcon(size, true, 0.78f), out / ("icon-" + std::to_string(size) + ".png")) && ok;
  }
  for (int size : {192, 512}) {
    ok = Write(DrawIcon(size, false, 0.62f), out / ("icon-maskable-" + std::to_string(size) + ".png")) && ok;
  }
  ok = Write(DrawIcon(180, false, 0.74f), out / "apple-touch-icon.png") && ok;
  return ok ? 0 : 1;
}
