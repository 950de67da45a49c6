#pragma once
// What the game asks of the application around it: opening a web link (the store page, the
// privacy document) in the browser, the version the build was made from, and the frame rate the
// loop aims for.

#include <functional>
#include <string>
#include <string_view>

namespace bg {

class AppServices {
 public:
  // Hands an http or https link to the platform: on the desktop the system's URL opener
  // (`xdg-open`, started directly with the link as its one argument, never through a shell),
  // in the browser a new tab. Anything else (another scheme, spaces or control characters, an
  // empty or overlong link) is refused. Whether a page then opens is not observed; a link that
  // cannot be handed over is logged, nothing else. Returns whether it was handed over.
  static bool OpenURL(std::string_view url);
  // Whether OpenURL would hand this link over.
  static bool IsOpenableUrl(std::string_view url);

  // Replaces what OpenURL hands links to (tests install a recorder); an empty opener restores
  // the platform's. Returns the one it replaces. Refused links never reach it.
  using UrlOpener = std::function<bool(const std::string&)>;
  static UrlOpener SetUrlOpener(UrlOpener opener);

  // The build's version ("0.1.0"), from the project version of the build files.
  static std::string_view Version();

  // The frame rate the loop aims for (60 by default); values outside 1..240 are clamped.
  static void SetTargetFrameRate(int framesPerSecond);
  static int TargetFrameRate();

  static constexpr size_t kMaxUrlLength = 2048;
};

}  // namespace bg
