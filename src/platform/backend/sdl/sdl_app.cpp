#include "platform/backend/sdl/sdl_app.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/backend/automation/automation.h"
#include "platform/backend/sdl/web_audio.h"
#include "platform/core/app_services.h"
#include "platform/core/log.h"
#include "platform/render/art.h"
#include "platform/render/render_system.h"
#include "platform/ui/ui_system.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <unistd.h>
#endif

#ifdef __EMSCRIPTEN__
// clang-format off
// The page's canvas has the screen's own pixels (CSS pixels times the device's pixel ratio, as
// capped by the page: web/library_bg.js); the game draws at that size and its picture goes
// straight into the canvas. The game's framebuffer is R, G, B, A bytes, as the canvas takes
// them: the changed rectangles are copied into one picture of the canvas (kept between frames)
// and only they are put. With `whole` the backdrop (another shape of window than the game's)
// is put first. Returns 0 when the canvas has no 2D context.
EM_JS(int, bg_web_canvas_put, (const uint8_t* pixels, int stride, int areaX, int areaY, const int* rects, int count,
                               const uint8_t* backdrop, int width, int height), {
  const canvas = Module['canvas'];
  if (!canvas) return 0;
  let c = Module['bgCanvas'];
  if (!c || c.canvas !== canvas || c.image.width !== width || c.image.height !== height) {
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const ctx = (c && c.canvas === canvas && c.ctx) || canvas.getContext('2d', { alpha: false });
    if (!ctx) return 0;
    c = Module['bgCanvas'] = { canvas: canvas, ctx: ctx, image: ctx.createImageData(width, height) };
  }
  const data = c.image.data;
  if (backdrop) {
    data.set(HEAPU8.subarray(backdrop, backdrop + width * height * 4));
    c.ctx.putImageData(c.image, 0, 0);
  }
  for (let k = 0; k < count; ++k) {
    const x = HEAP32[(rects >> 2) + 4 * k], y = HEAP32[(rects >> 2) + 4 * k + 1];
    const w = HEAP32[(rects >> 2) + 4 * k + 2], h = HEAP32[(rects >> 2) + 4 * k + 3];
    for (let row = y; row < y + h; ++row) {
      const from = pixels + row * stride + x * 4;
      data.set(HEAPU8.subarray(from, from + w * 4), ((areaY + row) * width + areaX + x) * 4);
    }
    c.ctx.putImageData(c.image, 0, 0, areaX + x, areaY + y, w, h);
  }
  return 1;
});
// The canvas's size in its own pixels.
EM_JS(int, bg_web_canvas_width, (), { return Module['canvas'] ? Module['canvas'].width : 0; });
EM_JS(int, bg_web_canvas_height, (), { return Module['canvas'] ? Module['canvas'].height : 0; });
// clang-format on
#endif

namespace bg {

#ifdef __EMSCRIPTEN__
Automation*& WebAutomation();  // web_automation.cpp
extern "C" void bg_web_library_deps();  // web/library_bg.js
extern "C" void bg_web_wake_on_input();  // web/library_bg.js
extern "C" void bg_web_wake();           // web/library_bg.js
namespace {
SdlApp* webApp = nullptr;  // the app the page's visibility handler talks to
}  // namespace
#endif

namespace {

constexpr double kActiveInterval = 1.0 / 60.0;
// The smallest area a finger can be sure to hit, in the window's points (CSS pixels on the
// web): every control takes taps at least this big around its middle.
constexpr float kMinTouchPoints = 44;
constexpr double kInputQuietBeforeIdle = 0.5;

// Lines from standard input, read on their own thread so the frame never waits for them.
class LineReader {
 public:
  void Start() {
#ifndef __EMSCRIPTEN__
    std::thread([this] {
      std::string partial;
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        partial.append(buf, static_cast<size_t>(n));
        size_t pos;
        while ((pos = partial.find('\n')) != std::string::npos) {
          std::string line = partial.substr(0, pos);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          partial.erase(0, pos + 1);
          std::lock_guard<std::mutex> lock(mutex_);
          lines_.push_back(std::move(line));
        }
      }
      closed_ = true;
    }).detach();
#endif
  }
  bool Take(std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }
  bool closed() const { return closed_; }

 private:
  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::atomic<bool> closed_{false};
};

void AudioCallback(void*, Uint8* stream, int len) {
  Audio::Mixer().Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

}  // namespace

struct SdlApp::Sdl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  bool textureStale = true;  // the texture misses part of the picture: upload it whole
  // Without a graphics card the frames go straight into the window's own pixels, and only
  // the rectangles that changed are copied and sent to the display.
  SDL_Surface* surface = nullptr;
  // On the web the game's frames go straight into the page's canvas, at its own pixels.
  bool canvas = false;
  bool surfaceStale = true;  // bars and picture to be painted whole
  std::vector<SDL_Rect> rects;
  SDL_AudioDeviceID audio = 0;
#ifdef __EMSCRIPTEN__
  WebAudioOutput webAudio;  // the page's own audio nodes, instead of SDL's mixing callback
#endif
  SDL_Rect area{0, 0, 540, 960};  // the game area in output pixels
  GameArea layout;
  // Around the game area when the window has another shape (ABGR pixels of the output size).
  Texture backdrop;
  SDL_Texture* backdropTexture = nullptr;
  SafeInsets insets;  // window points
  int outW = 540, outH = 960, winW = 540, winH = 960;
  std::map<SDL_FingerID, int> fingers;
  LineReader reader;
  Uint64 startCounter = 0;
  const Texture* frame = nullptr;  // the game's last picture (the canvas's copy of it)

  // The whole window as it is on screen (the backdrop included) into a PNG file.
  bool SaveWindowPng(const std::string& file) const {
    Texture shot(outW, outH);
    if (canvas) {
      // What the canvas shows: the backdrop (if any) and the game's picture in its area.
      if (layout.backdrop && backdrop.width() == outW && backdrop.height() == outH) shot = backdrop;
      const Texture& fb = frame ? *frame : shot;
      for (int y = 0; y < std::min(area.h, fb.height()) && frame; ++y) {
        std::copy_n(fb.data() + static_cast<size_t>(y) * fb.width(), std::min(area.w, fb.width()),
                    shot.data() + static_cast<size_t>(area.y + y) * outW + area.x);
      }
    } else if (surface) {
      if (SDL_ConvertPixels(outW, outH, surface->format->format, surface->pixels, surface->pitch,
                            SDL_PIXELFORMAT_ABGR8888, shot.data(), outW * 4) != 0) {
        return false;
      }
    } else if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, shot.data(), outW * 4) != 0) {
      return false;
    }
    for (int i = 0; i < shot.width() * shot.height(); ++i) shot.data()[i] |= 0xff000000u;
    return WritePng(shot, file);
  }

  Vec2 ToGame(float wx, float wy) const {  // window points to game pixels, origin bottom left
    float px = wx * static_cast<float>(outW) / static_cast<float>(std::max(1, winW));
    float py = wy * static_cast<float>(outH) / static_cast<float>(std::max(1, winH));
    return layout.ToGame({px, py});
  }
};

SdlApp::SdlApp(SdlOptions options) : options_(std::move(options)), sdl_(std::make_unique<Sdl>()) {
  World::SetCurrent(&world_);
#ifdef __EMSCRIPTEN__
  if (!webApp) webApp = this;
#endif
}

SdlApp::~SdlApp() {
  if (automation_) Automation::RemoveProvider("view");
#ifdef __EMSCRIPTEN__
  if (WebAutomation() == automation_.get()) WebAutomation() = nullptr;
  if (webApp == this) webApp = nullptr;
#endif
  if (sdl_->audio) {
    SDL_CloseAudioDevice(sdl_->audio);
    Audio::SetDeviceAttached(false);
  }
  if (sdl_->texture) SDL_DestroyTexture(sdl_->texture);
  if (sdl_->backdropTexture) SDL_DestroyTexture(sdl_->backdropTexture);
  if (sdl_->renderer) SDL_DestroyRenderer(sdl_->renderer);
  if (sdl_->window) SDL_DestroyWindow(sdl_->window);
  SDL_Quit();
}

namespace {
bool UseGpu(SdlOptions::Present p) {
  if (p != SdlOptions::Present::Auto) return p == SdlOptions::Present::Gpu;
#if defined(__linux__) && !defined(__ANDROID__) && !defined(__EMSCRIPTEN__)
  // Without a render node there is no graphics card: GL would be a software rasteriser.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
#elif defined(__EMSCRIPTEN__)
  // The page shows the finished picture in a plain 2D canvas: WebGL would only copy it again,
  // and without a graphics card the browser runs WebGL in software at many times the cost.
  // "?present=gpu" asks for WebGL.
  return false;
#else
  return true;
#endif
}
}  // namespace

bool SdlApp::Init() {
#ifdef __EMSCRIPTEN__
  bg_web_library_deps();
#endif
  const bool gpu = UseGpu(options_.present);
  if (!gpu) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("video: cannot start SDL: ") + SDL_GetError());
    std::fprintf(stderr, "bubblegrove: no usable video device (%s)\n", SDL_GetError());
    return false;
  }
  // With no display SDL falls back to drawing off screen: the game would run where nobody sees
  // it. Only a screenshot run, or one that asked for such a driver, goes on that way.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && options_.screenshotFile.empty() &&
      !(asked && driver == asked)) {
    Log::Error("video: no display, only SDL's " + driver + " driver");
    std::fprintf(stderr,
                 "bubblegrove: no usable video device: there is no display to show the game on "
                 "(is DISPLAY set?). --headless runs without one.\n");
    SDL_Quit();
    return false;
  }
  sdl_->startCounter = SDL_GetPerformanceCounter();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  sdl_->window = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options_.width, options_.height, flags);
  if (!sdl_->window) {
    Log::Error(std::string("video: cannot open a window: ") + SDL_GetError());
    return false;
  }
  SDL_SetWindowMinimumSize(sdl_->window, 180, 320);
  Uint32 rflags = gpu ? SDL_RENDERER_ACCELERATED | (options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0)
                     : SDL_RENDERER_SOFTWARE;
#ifdef __EMSCRIPTEN__
  // SDL keeps the canvas at the page's pixel ratio (the window stays in CSS pixels); the game
  // draws every one of those pixels, so text and art are sharp on a phone's dense screen.
  sdl_->canvas = !gpu;
  if (sdl_->canvas) Log::Info("video: the page's canvas at " + std::to_string(bg_web_canvas_width()) + "x" +
                              std::to_string(bg_web_canvas_height()) + " pixels");
#endif
  if (!gpu && !sdl_->canvas) sdl_->surface = SDL_GetWindowSurface(sdl_->window);
  if (sdl_->canvas) {
  } else if (sdl_->surface) {
    Log::Info(std::string("video: ") + SDL_GetCurrentVideoDriver() + " with the window's framebuffer");
  } else {
    sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, rflags);
    if (!sdl_->renderer) sdl_->renderer = SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_SOFTWARE);
    if (!sdl_->renderer) {
      Log::Error(std::string("video: no renderer: ") + SDL_GetError());
      return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdl_->renderer, &info);
    Log::Info(std::string("video: ") + SDL_GetCurrentVideoDriver() + " with the " + info.name + " renderer");
  }

#ifdef __EMSCRIPTEN__
  if (options_.audio && sdl_->webAudio.Open(Audio::Mixer().sampleRate())) {
    Audio::SetDeviceAttached(true);
  } else if (options_.audio) {
    Log::Info("audio: the browser has no Web Audio; playing silently");
  }
#else
  if (options_.audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = Audio::Mixer().sampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    sdl_->audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (sdl_->audio) {
      Audio::SetDeviceAttached(true);
      SDL_PauseAudioDevice(sdl_->audio, 0);
    } else {
      Log::Info(std::string("audio: no device (") + SDL_GetError() + "); playing silently");
    }
  } else if (options_.audio) {
    Log::Info(std::string("audio: unavailable (") + SDL_GetError() + "); playing silently");
  }
#endif

  world_.GetSubsystem<RenderSystem>().SetDrawingEnabled(true);
  sdl_->insets = options_.safeArea;
  UpdateLayout();
  if (options_.automation) {
    automation_ = std::make_unique<Automation>(world_);
    // Where the game area is in the window (points; CSS pixels on the web), for drivers
    // that click the real window rather than queue taps.
    Sdl* sdl = sdl_.get();
    automation_->windowShot = [sdl](const std::string& file) { return sdl->SaveWindowPng(file); };
    Automation::AddProvider("view", [sdl, this](World&, nlohmann::json& s) {
      s["paused"] = paused_;
      float kx = static_cast<float>(sdl->winW) / static_cast<float>(std::max(1, sdl->outW));
      float ky = static_cast<float>(sdl->winH) / static_cast<float>(std::max(1, sdl->outH));
      s["view"] = {{"x", sdl->area.x * kx}, {"y", sdl->area.y * ky}, {"width", sdl->area.w * kx},
                   {"height", sdl->area.h * ky}, {"windowWidth", sdl->winW}, {"windowHeight", sdl->winH},
                   {"backdrop", sdl->layout.backdrop}, {"safeTop", sdl->layout.insets.top * ky},
                   {"safeBottom", sdl->layout.insets.bottom * ky}};
    });
#ifdef __EMSCRIPTEN__
    WebAutomation() = automation_.get();
#else
    sdl_->reader.Start();
#endif
  }
  return true;
}

void SdlApp::UpdateLayout() {
  SDL_GetWindowSize(sdl_->window, &sdl_->winW, &sdl_->winH);
#ifdef __EMSCRIPTEN__
  if (sdl_->canvas) {
    sdl_->outW = std::max(1, bg_web_canvas_width());
    sdl_->outH = std::max(1, bg_web_canvas_height());
    sdl_->surfaceStale = true;
  } else
#endif
  if (sdl_->surface) {
    // A resized window has a new framebuffer.
    if (SDL_Surface* s = SDL_GetWindowSurface(sdl_->window)) sdl_->surface = s;
    sdl_->outW = sdl_->surface->w;
    sdl_->outH = sdl_->surface->h;
    sdl_->surfaceStale = true;
  } else if (SDL_GetRendererOutputSize(sdl_->renderer, &sdl_->outW, &sdl_->outH) != 0) {
    sdl_->outW = sdl_->winW;
    sdl_->outH = sdl_->winH;
  }
  // Window points to output pixels: the insets come in points.
  const float ky = static_cast<float>(sdl_->outH) / static_cast<float>(std::max(1, sdl_->winH));
  const GameArea layout =
      GameArea::Choose(sdl_->outW, sdl_->outH, {sdl_->insets.top * ky, sdl_->insets.bottom * ky});
  const bool newBackdrop = layout.backdrop && (sdl_->backdrop.width() != sdl_->outW ||
                                               sdl_->backdrop.height() != sdl_->outH || !sdl_->layout.backdrop);
  sdl_->layout = layout;
  const int w = layout.area.width, h = layout.area.height;
  sdl_->area = {layout.area.x, layout.area.y, w, h};
  if (newBackdrop) {
    // The bubbles of the backdrop at the size of the game's own.
    const float unit = std::min(static_cast<float>(w) / 540.f, static_cast<float>(h) / 960.f);
    TexturePtr picture = ProceduralArt::Backdrop(sdl_->outW, sdl_->outH, unit);
    sdl_->backdrop = std::move(*picture);
    if (sdl_->renderer) {
      if (sdl_->backdropTexture) SDL_DestroyTexture(sdl_->backdropTexture);
      sdl_->backdropTexture = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                                sdl_->outW, sdl_->outH);
      if (sdl_->backdropTexture) {
        SDL_UpdateTexture(sdl_->backdropTexture, nullptr, sdl_->backdrop.data(), sdl_->outW * 4);
      }
    }
  }
  auto& rs = world_.GetSubsystem<RenderSystem>();
  rs.SetScreenSize(w, h);
  rs.SetSafeInsets(layout.insets.top, layout.insets.bottom);
  const float pixelsPerPoint = static_cast<float>(sdl_->outW) / static_cast<float>(std::max(1, sdl_->winW));
  world_.GetSubsystem<UiSystem>().minTouchSize = kMinTouchPoints * pixelsPerPoint;
  if (sdl_->renderer && (sdl_->textureW != w || sdl_->textureH != h)) {
    if (sdl_->texture) SDL_DestroyTexture(sdl_->texture);
    sdl_->texture = SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    sdl_->textureW = w;
    sdl_->textureH = h;
    sdl_->textureStale = true;
  }
}

void SdlApp::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  world_.SendApplicationPause(paused);
}

#ifdef __EMSCRIPTEN__
void SdlApp::SetPageHidden(bool hidden) {
  SetPaused(hidden);
  sdl_->webAudio.SetHidden(hidden);
  if (!hidden) {
    world_.GetSubsystem<RenderSystem>().Invalidate();
    sdl_->surfaceStale = true;
  }
}

void SdlApp::ClosePage() {
  if (quit_) return;
  quit_ = true;
  world_.SendApplicationQuit();
  emscripten_cancel_main_loop();
}

void SdlApp::PressBack() {
  world_.input.QueueKey(Key::Back);
  lastInputAt_ = clock_;
  bg_web_wake();  // a still screen's loop may be asleep
}

void SdlApp::SetSafeArea(SafeInsets insets) {
  if (insets == sdl_->insets) return;
  sdl_->insets = insets;
  UpdateLayout();
}
#endif

void SdlApp::HandleEvents(double interval) {
  SDL_Event e;
  bool have;
#ifdef __EMSCRIPTEN__
  (void)interval;
  have = SDL_PollEvent(&e) != 0;
#else
  if (interval > 0) {
    double wait = std::max(0.0, interval - (clock_ - lastFrameAt_));
    have = SDL_WaitEventTimeout(&e, static_cast<int>(wait * 1000) + 1) != 0;
  } else {
    have = SDL_PollEvent(&e) != 0;
  }
#endif
  Input& input = world_.input;
  while (have) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND: SetPaused(true); break;
      case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            UpdateLayout();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            world_.GetSubsystem<RenderSystem>().Invalidate();
            sdl_->surfaceStale = true;
            break;
#ifndef __EMSCRIPTEN__
          // (On the web the page's visibility handler pauses and resumes: SetPageHidden.)
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            SetPaused(true);
            break;
#endif
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
#ifndef __EMSCRIPTEN__
            SetPaused(false);
#endif
            world_.GetSubsystem<RenderSystem>().Invalidate();
            sdl_->surfaceStale = true;
            break;
          default: break;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
          input.QueuePress(0, sdl_->ToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          mouseDown_ = true;
          lastInputAt_ = clock_;
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) {
          input.QueueMove(0, sdl_->ToGame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
          lastInputAt_ = clock_;
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          input.QueueRelease(0, sdl_->ToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
          mouseDown_ = false;
          lastInputAt_ = clock_;
        }
        break;
      case SDL_KEYDOWN:
        // Escape and a phone's back key go back; Enter acts. A held key's repeats do nothing.
        if (!e.key.repeat) {
          const SDL_Keycode k = e.key.keysym.sym;
          if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) input.QueueKey(Key::Back);
          if (k == SDLK_RETURN || k == SDLK_KP_ENTER) input.QueueKey(Key::Accept);
          lastInputAt_ = clock_;
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        Vec2 p = sdl_->ToGame(e.tfinger.x * static_cast<float>(sdl_->winW), e.tfinger.y * static_cast<float>(sdl_->winH));
        lastInputAt_ = clock_;
        auto it = sdl_->fingers.find(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
          // The first finger is finger 0, like the mouse, as on a phone.
          int slot = 0;
          while (std::any_of(sdl_->fingers.begin(), sdl_->fingers.end(), [&](auto& f) { return f.second == slot; })) ++slot;
          sdl_->fingers[e.tfinger.fingerId] = slot;
          input.QueuePress(slot, p);
        } else if (it != sdl_->fingers.end()) {
          if (e.type == SDL_FINGERMOTION) {
            input.QueueMove(it->second, p);
          } else {
            input.QueueRelease(it->second, p);
            sdl_->fingers.erase(it);
          }
        }
        break;
      }
      default: break;
    }
    have = SDL_PollEvent(&e) != 0;
  }
}

void SdlApp::Present() {
  auto& rs = world_.GetSubsystem<RenderSystem>();
  const Texture& fb = rs.framebuffer();
  const IntRect whole = fb.Bounds();
  const bool fits = fb.width() == sdl_->area.w && fb.height() == sdl_->area.h;
  auto rowsOf = [&](const IntRect& r) { return fb.data() + static_cast<size_t>(r.y) * static_cast<size_t>(fb.width()) + r.x; };
#ifdef __EMSCRIPTEN__
  if (sdl_->canvas) {
    if (!fits) return;
    sdl_->frame = &fb;
    const bool all = sdl_->surfaceStale || rs.lastDrawWasFull();
    const bool backdrop = sdl_->surfaceStale && sdl_->layout.backdrop && sdl_->backdrop.width() == sdl_->outW &&
                          sdl_->backdrop.height() == sdl_->outH;
    sdl_->rects.clear();
    for (const IntRect& r : all ? std::vector<IntRect>{whole} : rs.damage()) sdl_->rects.push_back({r.x, r.y, r.width, r.height});
    static_assert(sizeof(SDL_Rect) == 4 * sizeof(int));
    if (bg_web_canvas_put(reinterpret_cast<const uint8_t*>(fb.data()), fb.width() * 4, sdl_->area.x, sdl_->area.y,
                          reinterpret_cast<const int*>(sdl_->rects.data()), static_cast<int>(sdl_->rects.size()),
                          backdrop ? reinterpret_cast<const uint8_t*>(sdl_->backdrop.data()) : nullptr, sdl_->outW,
                          sdl_->outH)) {
      sdl_->surfaceStale = false;
    }
    return;
  }
#endif
  if (SDL_Surface* s = sdl_->surface) {
    if (!fits) return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const bool all = sdl_->surfaceStale || rs.lastDrawWasFull();
    if (sdl_->surfaceStale && sdl_->layout.backdrop && sdl_->backdrop.width() == s->w && sdl_->backdrop.height() == s->h) {
      SDL_ConvertPixels(s->w, s->h, SDL_PIXELFORMAT_ABGR8888, sdl_->backdrop.data(), s->w * 4, s->format->format,
                        s->pixels, s->pitch);
    }
    sdl_->rects.clear();
    for (const IntRect& r : all ? std::vector<IntRect>{whole} : rs.damage()) {
      auto* dst = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(sdl_->area.y + r.y) * s->pitch +
                  static_cast<ptrdiff_t>(sdl_->area.x + r.x) * s->format->BytesPerPixel;
      SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_ABGR8888, rowsOf(r), fb.width() * 4, s->format->format, dst,
                        s->pitch);
      sdl_->rects.push_back({sdl_->area.x + r.x, sdl_->area.y + r.y, r.width, r.height});
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (sdl_->surfaceStale) SDL_UpdateWindowSurface(sdl_->window);
    else SDL_UpdateWindowSurfaceRects(sdl_->window, sdl_->rects.data(), static_cast<int>(sdl_->rects.size()));
    sdl_->surfaceStale = false;
    return;
  }
  if (sdl_->texture && fb.width() == sdl_->textureW && fb.height() == sdl_->textureH) {
    if (sdl_->textureStale || rs.lastDrawWasFull()) {
      SDL_UpdateTexture(sdl_->texture, nullptr, fb.data(), fb.width() * 4);
    } else {
      for (const IntRect& r : rs.damage()) {
        SDL_Rect dst{r.x, r.y, r.width, r.height};
        SDL_UpdateTexture(sdl_->texture, &dst, rowsOf(r), fb.width() * 4);
      }
    }
    sdl_->textureStale = false;
  }
  SDL_SetRenderDrawColor(sdl_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl_->renderer);
  if (sdl_->layout.backdrop && sdl_->backdropTexture) SDL_RenderCopy(sdl_->renderer, sdl_->backdropTexture, nullptr, nullptr);
  if (sdl_->texture) SDL_RenderCopy(sdl_->renderer, sdl_->texture, nullptr, &sdl_->area);
  SDL_RenderPresent(sdl_->renderer);
}

bool SdlApp::Tick() {
  auto now = [&] {
    return static_cast<double>(SDL_GetPerformanceCounter() - sdl_->startCounter) /
           static_cast<double>(SDL_GetPerformanceFrequency());
  };
  clock_ = now();
  [[maybe_unused]] double tickStart = clock_;
  HandleEvents(paused_ ? FramePacer::kIdleWait : interval_);
  clock_ = now();
  if (automation_) {
    std::string line;
    while (sdl_->reader.Take(line)) {
      automation_->Submit(line);
      lastInputAt_ = clock_;
    }
    for (const std::string& reply : automation_->Poll()) {
      std::fputs(reply.c_str(), stdout);
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    if (automation_->quitRequested() || (sdl_->reader.closed() && !automation_->busy())) quit_ = true;
  }
  if (quit_) {
    world_.SendApplicationQuit();
    return false;
  }
  if (paused_) return true;

#ifdef __EMSCRIPTEN__
  // The browser's timer may call a little early: wait out the rest, then draw. Input (which
  // wakes the page at once) is drawn at once.
  if (interval_ > 0 && clock_ - lastFrameAt_ < interval_ && !world_.input.HasQueuedEvents()) {
    const double rest = interval_ - (clock_ - lastFrameAt_);
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::max(1, static_cast<int>(std::ceil(rest * 1000))));
    return true;
  }
#endif
  double dt = lastFrameAt_ > 0 ? clock_ - lastFrameAt_ : kActiveInterval;
  lastFrameAt_ = clock_;
  world_.Frame(dt, interval_);  // the wait the pacer chose after the last frame
#ifdef __EMSCRIPTEN__
  sdl_->webAudio.Pump(Audio::Mixer(), world_);
#endif

  auto& rs = world_.GetSubsystem<RenderSystem>();
  if (rs.frameChanged()) Present();
  if (firstFrameMs_ < 0) {
    firstFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - options_.started).count();
    Log::Info("first frame on screen after " + std::to_string(static_cast<int>(std::lround(firstFrameMs_))) + " ms");
  }
  if (!options_.screenshotFile.empty() && world_.time.unscaledTime >= options_.screenshotAfter) {
    // A window of another shape than the game is saved whole, backdrop and all.
    bool ok = sdl_->layout.backdrop ? sdl_->SaveWindowPng(options_.screenshotFile) : rs.SavePng(options_.screenshotFile);
    Log::Info((ok ? "screenshot written to " : "screenshot failed: ") + options_.screenshotFile);
    exitCode_ = ok ? 0 : 1;
    quit_ = true;
  }
  if (options_.quitAfter > 0 && world_.time.unscaledTime >= options_.quitAfter) quit_ = true;

  const double wasInterval = interval_;
  FramePacer::Frame pace;
  pace.quiet = clock_ - lastInputAt_ > kInputQuietBeforeIdle && !world_.input.HasQueuedEvents() &&
               world_.input.touchCount() == 0 && !(automation_ && automation_->busy()) &&
               options_.screenshotFile.empty();
  pace.changed = rs.frameChanged();
  pace.wakeIn = world_.nextWake() - world_.time.unscaledTime;
  if (rs.frameChanged() && !rs.lastDrawWasFull()) {
    for (const IntRect& r : rs.damage()) pace.painted.Add(r.x, r.y, r.width, r.height);
  }
  interval_ = pacer_.Next(pace);
#ifdef __EMSCRIPTEN__
  // Between frames the page sleeps on a timer; every display frame is asked for only while
  // something moves.
  if (interval_ > 0) {
    emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::max(1, static_cast<int>(std::ceil(interval_ * 1000))));
  } else if (wasInterval > 0) {
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
  }
#else
  (void)wasInterval;
  if (interval_ <= 0) {
    // Vsync paces presented frames; this also paces the frames that draw nothing and
    // windows (Xvfb) that have no vsync.
    // The frame rate the game asked for (SetFps), 60 by default.
    const double active = 1.0 / AppServices::TargetFrameRate();
    double spent = now() - tickStart;
    if (spent < active - 0.001) SDL_Delay(static_cast<Uint32>((active - spent) * 1000));
  }
#endif
  return true;
}

#ifdef __EMSCRIPTEN__
// Called by the page's visibility handler (web/index.html).
extern "C" EMSCRIPTEN_KEEPALIVE void bg_web_page_hidden(int hidden) {
  if (webApp) webApp->SetPageHidden(hidden != 0);
}

// Called by the page when it goes away (not when it is only hidden).
extern "C" EMSCRIPTEN_KEEPALIVE void bg_web_page_closing() {
  if (webApp) webApp->ClosePage();
}

// Called by the page with the screen's safe-area insets (CSS pixels) whenever they may change.
extern "C" EMSCRIPTEN_KEEPALIVE void bg_web_safe_area(double top, double bottom) {
  if (!webApp || !std::isfinite(top) || !std::isfinite(bottom)) return;
  webApp->SetSafeArea({static_cast<float>(std::clamp(top, 0.0, 1000.0)), static_cast<float>(std::clamp(bottom, 0.0, 1000.0))});
}

// Called by the page when the browser's back is used (web/index.html keeps it in the game).
extern "C" EMSCRIPTEN_KEEPALIVE void bg_web_back() {
  if (webApp) webApp->PressBack();
}

namespace {
void WebTick(void* app) {
  if (!static_cast<SdlApp*>(app)->Tick()) emscripten_cancel_main_loop();
}
}  // namespace
#endif

int SdlApp::Run() {
#ifdef __EMSCRIPTEN__
  bg_web_wake_on_input();
  emscripten_set_main_loop_arg(WebTick, this, 0, 1);
  return 0;
#else
  while (Tick()) {
  }
  return exitCode_;
#endif
}

}  // namespace bg
