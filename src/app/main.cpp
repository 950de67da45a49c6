// Bubble Grove. For now the game starts the engine demo, headless.
#include <cstdio>

#include "platform/backend/headless/headless_app.h"

int main() {
  bg::HeadlessApp app;
  app.RunFor(1.0);
  std::printf("Bubble Grove engine running (frame %lld)\n",
              static_cast<long long>(app.world().time.frameCount));
  return 0;
}
