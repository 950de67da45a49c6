#pragma once
// The SDL2 backend: a portrait window (or the page's canvas on the web) that shows the game
// area (GameArea: the whole window from 4:3 to 21:9, the painted backdrop around it beyond
// that), feeds touches and the mouse into the World's
// input, plays audio, and runs the frame loop. When nothing moves and no input comes, it
// drops to a few frames a second and draws nothing, so a still screen costs almost no CPU.

#include <chrono>
#include <memory>
#include <string>

#include "platform/backend/game_area.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/world.h"

namespace bg {

class Automation;

struct SdlOptions {
  int width = 540, height = 960;  // window size in screen points
  // The screen's safe-area insets in points (the page passes the phone's own on the web).
  SafeInsets safeArea;
  std::string title = "Bubble Grove";
  std::string screenshotFile;  // with screenshotAfter: write a PNG and quit
  double screenshotAfter = 1;
  double quitAfter = 0;        // seconds; 0 runs until the window closes
  bool automation = false;     // the line protocol on stdin / stdout
  bool audio = true;
  bool vsync = true;
  // How finished frames reach the screen. Auto uses the graphics card (with vsync) when the
  // machine has one and the window's own framebuffer otherwise (and always in the browser, a
  // 2D canvas): the frames are drawn in software anyway, and a software GL stack would cost
  // tens of megabytes for nothing. With the framebuffer only the changed rectangles are sent.
  enum class Present { Auto, Gpu, Software } present = Present::Auto;
  // When the program started, for the start-to-first-frame figure.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

class SdlApp {
 public:
  explicit SdlApp(SdlOptions options);
  ~SdlApp();
  SdlApp(const SdlApp&) = delete;
  SdlApp& operator=(const SdlApp&) = delete;

  // Opens the window, the renderer and the audio device. False (logged) when no video works.
  bool Init();
  World& world() { return world_; }
  Automation* automation() { return automation_.get(); }

  // Runs until quit (desktop) or hands the loop to the browser (web). Returns the exit code.
  int Run();
  // One turn of the loop; false once the app should quit.
  bool Tick();

  // Milliseconds from start-up to the first frame on screen (negative before it).
  double firstFrameMs() const { return firstFrameMs_; }

#ifdef __EMSCRIPTEN__
  // The page was hidden (another tab, the phone locked) or shown again: the world pauses as an
  // app sent to the background does. The page calls this from its own handler at once, so the
  // pause is not left waiting for a frame the browser no longer runs for a hidden page.
  void SetPageHidden(bool hidden);
  // The page's safe-area insets (CSS pixels) changed.
  void SetSafeArea(SafeInsets insets);
  // The page is going away (a reload, the tab closed): the game quits as an app closed by the
  // player does, at once, while the page can still write.
  void ClosePage();
  // The browser's back (or a phone's back gesture in the browser): the game's back key.
  void PressBack();
#endif

 private:
  struct Sdl;
  // Waits up to `interval` since the last frame for an event (0: takes only what is there).
  void HandleEvents(double interval);
  void UpdateLayout();
  // Puts the frame's changed rectangles on screen.
  void Present();
  void SetPaused(bool paused);

  SdlOptions options_;
  World world_;
  std::unique_ptr<Sdl> sdl_;
  std::unique_ptr<Automation> automation_;
  bool quit_ = false;
  bool paused_ = false;
  double interval_ = 0;       // seconds from the last frame to the next; 0: every display frame
  FramePacer pacer_;
  int exitCode_ = 0;
  double firstFrameMs_ = -1;
  double clock_ = 0;           // seconds since start
  double lastFrameAt_ = 0;     // when the world last ran a frame
  double lastInputAt_ = 0;
  bool mouseDown_ = false;
};

}  // namespace bg
