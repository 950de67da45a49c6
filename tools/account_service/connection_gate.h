#pragma once
// The front door of the local service: one thread that takes every connection on the public
// port, reads each request whole under limits of its own (time for the headers, time for the
// whole request, header and body sizes, connections at once), and only then hands it to the
// service's HTTP server on a private loopback port, one connection per request. A connection
// that sends nothing, drips a byte at a time or sends too much is answered (408, 413, 431, 503)
// or closed on its own, and never holds up anyone else's request.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace bg::local_service {

struct GateLimits {
  double headerSeconds = 5;    // the request line and headers arrive within this
  double requestSeconds = 15;  // the whole request arrives within this
  double answerSeconds = 75;   // the service's answer (an injected slow fault waits up to 60 s)
  double writeSeconds = 10;    // the client takes the answer within this
  size_t maxHeaderBytes = 16 * 1024;
  size_t maxBodyBytes = 1 << 20;
  size_t maxConnections = 256;
  size_t maxAnswerBytes = 8 << 20;
};

class ConnectionGate {
 public:
  explicit ConnectionGate(GateLimits limits = {}) : limits_(limits) {}
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Listens on 127.0.0.1:port (0: any free port) and forwards to 127.0.0.1:innerPort.
  bool Start(int port, int innerPort, std::string* error);
  void Stop();
  int Port() const { return port_; }

 private:
  void Loop();

  GateLimits limits_;
  int listenFd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  int port_ = 0, innerPort_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace bg::local_service
