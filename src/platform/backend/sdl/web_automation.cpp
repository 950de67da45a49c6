// The automation channel of the web build: the page (or a browser test) calls
//   Module.ccall('bg_automation', 'string', ['string'], ['state'])
// with the same commands as the desktop's line protocol (waits are the caller's business).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <string>

#include "platform/backend/automation/automation.h"

extern "C" void bg_web_wake();  // web/library_bg.js

namespace bg {
Automation*& WebAutomation() {
  static Automation* automation = nullptr;
  return automation;
}
}  // namespace bg

extern "C" EMSCRIPTEN_KEEPALIVE const char* bg_automation(const char* command) {
  static std::string reply;
  bg::Automation* a = bg::WebAutomation();
  reply = a ? a->Execute(command ? command : "") : std::string(R"j({"ok":false,"error":"automation is off (add ?automation=1)"})j");
  // A still screen's loop may be asleep for a second: what the command asked for (a tap, a
  // scene) is done at the next display frame instead.
  if (a) bg_web_wake();
  return reply.c_str();
}

#endif
