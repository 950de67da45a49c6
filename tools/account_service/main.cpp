// The local account service: the game backend and the social network's Graph API on 127.0.0.1,
// for playing and testing without the real services.
//   account_service [--db FILE] [--port N] [--title-id ID] [--app-id ID] [--client-token T]
//                   [--poll-interval SECONDS] [--page-origin ORIGIN]...
// --page-origin names the game's web page ("http://127.0.0.1:8080"), the only origin whose
// scripts may read the answers; it may be given more than once.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "local_service.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  bg::local_service::Options options;
  options.database = "account_service.db";
  options.port = 8787;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", a.c_str());
      return 2;
    }
    std::string v = argv[++i];
    if (a == "--db") options.database = v;
    else if (a == "--port") options.port = std::atoi(v.c_str());
    else if (a == "--title-id") options.titleId = v;
    else if (a == "--app-id") options.appId = v;
    else if (a == "--client-token") options.clientToken = v;
    else if (a == "--page-origin") options.pageOrigins.push_back(v);
    else if (a == "--poll-interval") options.pollInterval = std::max(1, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  bg::local_service::Service service(options);
  std::string error;
  if (!service.Start(&error)) {
    std::fprintf(stderr, "account_service: %s\n", error.c_str());
    return 1;
  }
  std::printf("account_service listening on %s (device login page: %s/device)\n",
              service.BaseUrl().c_str(), service.BaseUrl().c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  service.Stop();
  return 0;
}
