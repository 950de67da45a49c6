/*
 * Turns text commands into queued input, object queries and picture files, and answers in JSON.
 * Execute runs one command at once; Poll feeds it the submitted lines in order until a wait holds
 * the rest back. State and the commands that look objects up share one walk over the active scene,
 * and registered providers then extend the state. Points and rectangles are flipped between the
 * script's top-left origin and the game's bottom-left one on the way in and out, using the current
 * screen height.
 */
#include "platform/backend/automation/automation.h"

#include <map>
#include <sstream>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace bg {

namespace {

// Built on first use, so a provider can register during static initialisation. The map is shared
// by all Automation instances, and its sorted keys fix the order in which State runs the
// providers.
std::map<std::string, Automation::Provider>& Providers() {
  static std::map<std::string, Automation::Provider> providers;
  return providers;
}

// Climbs to the root, putting each parent's name in front: a Button under Panel under Canvas gives
// "Canvas/Panel/Button".
std::string PathOf(const GameObject& o) {
  std::string path = o.name();
  for (const GameObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

nlohmann::json Reply(bool ok, std::string error = {}) {
  nlohmann::json j{{"ok", ok}};
  if (!error.empty()) j["error"] = std::move(error);
  return j;
}

}  // namespace

// Registering a name again replaces its provider. One that captures an object must be removed
// before that object goes away, since State calls whatever is still registered.
void Automation::AddProvider(std::string name, Provider provider) { Providers()[std::move(name)] = std::move(provider); }
void Automation::RemoveProvider(const std::string& name) { Providers().erase(name); }

float Automation::screenHeight() const {
  return static_cast<float>(world_.GetSubsystem<RenderSystem>().screenHeight());
}

nlohmann::json Automation::Objects(const std::string* onlyName) const {
  nlohmann::json list = nlohmann::json::array();
  const float h = screenHeight();
  Camera* cam = Camera::main(world_);
  // The UI test comes first, so an object with both components is reported by its canvas
  // rectangle. Sprites need a main camera; without one they are left out.
  auto add = [&](GameObject& o) {
    if (onlyName && o.name() != *onlyName) return;
    Rect r{};
    std::string kind;
    if (auto* rt = o.GetComponent<RectTransform>(); rt && rt->canvas()) {
      r = rt->ScreenRect();
      kind = "ui";
    } else if (auto* sr = o.GetComponent<SpriteRenderer>(); sr && cam) {
      Rect b = sr->bounds();
      // Projecting two opposite corners makes the reported size follow the camera's view rather
      // than world units.
      Vec3 a = cam->WorldToScreenPoint({b.x, b.y, 0});
      Vec3 c = cam->WorldToScreenPoint({b.x + b.width, b.y + b.height, 0});
      r = {a.x, a.y, c.x - a.x, c.y - a.y};
      kind = "sprite";
    } else {
      return;
    }
    // The top edge is the height less the rectangle's upper side: with h 960, y 100 and height 50,
    // it is 960 - 100 - 50 = 810.
    nlohmann::json j{{"name", o.name()}, {"path", PathOf(o)}, {"kind", kind},
                     {"rect", {std::round(r.x), std::round(h - r.y - r.height), std::round(r.width), std::round(r.height)}}};
    if (auto* t = o.GetComponent<Text>()) j["text"] = t->text;
    if (auto* b = o.GetComponent<Button>()) j["interactable"] = b->interactable;
    list.push_back(std::move(j));
  };
  // An inactive object hides its whole subtree, while an unnamed one is skipped but its children
  // are still visited. Parents come before children, which decides the first match tapobj takes.
  std::function<void(GameObject&)> walk = [&](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (!o.name().empty()) add(o);
    for (GameObject* c : o.children()) walk(*c);
  };
  for (GameObject* root : world_.roots()) walk(*root);
  return list;
}

nlohmann::json Automation::State() const {
  auto& rs = world_.GetSubsystem<RenderSystem>();
  nlohmann::json s{{"scene", world_.sceneName()},
                   {"frame", world_.time.frameCount},
                   {"time", world_.time.unscaledTime},
                   {"screen", {{"width", rs.screenWidth()}, {"height", rs.screenHeight()}}},
                   {"popups", nlohmann::json::array()}};
  s["objects"] = Objects(nullptr);
  // Providers run last, so they can replace any field already set, the empty popups list included.
  for (auto& [name, provider] : Providers()) provider(world_, s);
  return s;
}

std::string Automation::Execute(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string cmd;
  in >> cmd;
  const float h = screenHeight();
  auto point = [&](float& x, float& y) -> bool {
    if (!(in >> x >> y)) return false;
    y = h - y;  // to the game's bottom-left origin
    return true;
  };
  Input& input = world_.input;
  nlohmann::json reply;
  if (cmd.empty()) {
    reply = Reply(false, "empty command");
  } else if (cmd == "state") {
    reply = Reply(true);
    reply["state"] = State();
  } else if (cmd == "find") {
    std::string name;
    // Reads the rest of the line, so names may contain spaces.
    std::getline(in >> std::ws, name);
    reply = Reply(true);
    reply["objects"] = Objects(&name);
  } else if (cmd == "tap" || cmd == "press" || cmd == "move" || cmd == "release") {
    float x, y;
    if (!point(x, y)) {
      reply = Reply(false, cmd + " needs X Y");
    } else {
      if (cmd == "tap" || cmd == "press") input.QueuePress(0, {x, y});
      if (cmd == "move") input.QueueMove(0, {x, y});
      if (cmd == "tap" || cmd == "release") input.QueueRelease(0, {x, y});
      reply = Reply(true);
    }
  } else if (cmd == "hit") {
    // What a press at X Y would reach: the UI object on top there and its press handler's.
    float x, y;
    if (!point(x, y)) {
      reply = Reply(false, "hit needs X Y");
    } else {
      GameObject* top = world_.GetSubsystem<UiSystem>().TopmostAt({x, y});
      Component* handler = top ? FindPointerHandler(top, false) : nullptr;
      reply = Reply(true);
      reply["object"] = top ? top->name() : "";
      reply["handler"] = handler ? handler->gameObject().name() : "";
    }
  } else if (cmd == "tapobj") {
    std::string name;
    std::getline(in >> std::ws, name);
    nlohmann::json found = Objects(&name);
    if (found.empty()) {
      reply = Reply(false, "no active object named '" + name + "'");
    } else {
      auto r = found[0]["rect"];
      float x = r[0].get<float>() + r[2].get<float>() * 0.5f;
      // Undoes the flip made in Objects: top 810 and height 50 with h 960 give 960 - 835 = 125,
      // the middle of a rectangle from 100 to 150.
      float y = h - (r[1].get<float>() + r[3].get<float>() * 0.5f);
      input.QueuePress(0, {x, y});
      input.QueueRelease(0, {x, y});
      reply = Reply(true);
      reply["at"] = {std::round(x), std::round(h - y)};
    }
  } else if (cmd == "drag") {
    float x1, y1, x2, y2;
    int steps = 8;
    if (!point(x1, y1) || !point(x2, y2)) {
      reply = Reply(false, "drag needs X1 Y1 X2 Y2 [STEPS]");
    } else {
      if (!(in >> steps)) steps = 8;
      // At least one move is queued, and the last lands exactly on the end point: 4 steps from 0
      // to 100 move to 25, 50, 75 and 100.
      steps = std::clamp(steps, 1, 600);
      input.QueuePress(0, {x1, y1});
      for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        input.QueueMove(0, {Lerp(x1, x2, t), Lerp(y1, y2, t)});
      }
      input.QueueRelease(0, {x2, y2});
      reply = Reply(true);
    }
  } else if (cmd == "key") {
    std::string name;
    in >> name;
    if (name == "back") {
      input.QueueKey(Key::Back);
      reply = Reply(true);
    } else if (name == "enter") {
      input.QueueKey(Key::Accept);
      reply = Reply(true);
    } else {
      reply = Reply(false, "key needs back or enter");
    }
  } else if (cmd == "wait") {
    int frames = 0;
    // Only checks the number; the holding back happens in Poll, which passes on just zero or
    // malformed waits.
    reply = (in >> frames) && frames >= 0 ? Reply(true) : Reply(false, "wait needs FRAMES");
  } else if (cmd == "screenshot") {
    std::string file;
    std::getline(in >> std::ws, file);
    if (file.empty()) {
      reply = Reply(false, "screenshot needs FILE");
    } else {
      bool ok = world_.GetSubsystem<RenderSystem>().SavePng(file);
      reply = ok ? Reply(true) : Reply(false, "cannot write " + file);
    }
  } else if (cmd == "windowshot") {
    std::string file;
    std::getline(in >> std::ws, file);
    // An empty std::function throws when called, so a backend that set no windowShot gets an error
    // reply instead.
    if (file.empty() || !windowShot) {
      reply = Reply(false, file.empty() ? "windowshot needs FILE" : "no window here");
    } else {
      reply = windowShot(file) ? Reply(true) : Reply(false, "cannot write " + file);
    }
  } else if (cmd == "quit") {
    // Only raises the flag; lines still queued run in the same Poll.
    quit_ = true;
    reply = Reply(true);
  } else {
    reply = Reply(false, "unknown command '" + cmd + "'");
  }
  return reply.dump();
}

std::vector<std::string> Automation::Poll() {
  std::vector<std::string> replies;
  if (waitFrames_ > 0) {
    // The wait's own reply is held until the count reaches zero. After "wait 3", two calls return
    // nothing and the third replies, then goes on with the queue.
    if (--waitFrames_ > 0) return replies;
    replies.push_back(Reply(true).dump());
  }
  while (!pending_.empty()) {
    std::string line = std::move(pending_.front());
    pending_.pop_front();
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    int frames = 0;
    if (cmd == "wait" && (in >> frames) && frames > 0) {
      waitFrames_ = frames;
      break;
    }
    replies.push_back(Execute(line));
    // Input queued by one command is seen over the next frames; later commands wait for it
    // only when the script says so (wait).
  }
  return replies;
}

}  // namespace bg
