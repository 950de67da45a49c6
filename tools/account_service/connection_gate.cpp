/*
 * One thread moves every connection through three states, with non-blocking sockets and a single
 * poll call. Bytes from the client gather until the request is whole; takeRequest then has Rewrite
 * adjust the header, and forward opens a socket to the inner server. The answer goes back as it
 * arrives, and the connection ends once it is sent. Start prepares the sockets before it launches
 * the thread. The connections belong to Loop alone and need no lock; Stop reaches it through
 * stopping_ and the wake pipe.
 */
#include "connection_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <optional>
#include <vector>

namespace bg::local_service {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void NonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The length counts the added newline: "Bad Gateway" is 11 characters, so its Content-Length is
// 12.
std::string Plain(int status, const char* reason) {
  const std::string body = std::string(reason) + "\n";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/plain\r\n" +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Nothing here closes the two descriptors on destruction; Loop must do so before it erases an
// entry, and -1 marks a side that is not open.
struct Connection {
  enum class State { Reading, Forwarding, Closing };
  int client = -1;
  int inner = -1;
  State state = State::Reading;
  Clock::time_point opened = Clock::now();
  Clock::time_point forwarded;
  Clock::time_point closingSince;
  std::string in;           // the request as it arrives
  size_t headerEnd = 0;     // past the blank line, once seen
  size_t wanted = 0;        // header plus body bytes, once the header is read
  std::string toInner;      // the request as forwarded
  std::string toClient;     // the answer on its way back
  bool innerDone = false;   // the service closed its side: the answer is complete
  bool innerConnected = false;
};

// The request with its own connection handling replaced by "Connection: close", or nullopt
// (and `status`) when the gate refuses it. `bodyLength` comes back from the header.
std::optional<std::string> Rewrite(const std::string& header, size_t* bodyLength, int* status) {
  std::string out;
  size_t pos = 0;
  bool first = true;
  *bodyLength = 0;
  while (pos < header.size()) {
    size_t eol = header.find("\r\n", pos);
    if (eol == std::string::npos) eol = header.size();
    std::string line = header.substr(pos, eol - pos);
    pos = eol + 2;
    if (line.empty()) break;
    if (first) {
      first = false;
      out += line + "\r\n";
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      *status = 400;
      return std::nullopt;
    }
    const std::string name = Lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    if (name == "connection" || name == "keep-alive" || name == "proxy-connection") continue;
    if (name == "transfer-encoding") {
      *status = 411;  // the game's clients always say how long a body is
      return std::nullopt;
    }
    if (name == "content-length") {
      // At most twelve digits keep std::stoull from overflowing, and the digit test keeps it from
      // throwing on text; a sign or a trailing blank is refused too.
      if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos) {
        *status = 400;
        return std::nullopt;
      }
      *bodyLength = std::stoull(value);
    }
    out += line + "\r\n";
  }
  // Because of this line the service closes its socket after answering, and Loop takes that close
  // as the end of the answer.
  out += "Connection: close\r\n\r\n";
  return out;
}

}  // namespace

ConnectionGate::~ConnectionGate() { Stop(); }

bool ConnectionGate::Start(int port, int innerPort, std::string* error) {
  innerPort_ = innerPort;
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 512) != 0) {
    if (error) *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + std::strerror(errno) + ")";
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return false;
  }
  socklen_t length = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length);
  port_ = ntohs(addr.sin_port);
  // Loop accepts until nothing is left; on a blocking socket that last accept4 would hang the
  // thread.
  NonBlocking(listenFd_);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (error) *error = "cannot make the gate's wake pipe";
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  stopping_ = false;
  thread_ = std::thread([this] { Loop(); });
  return true;
}

// Does nothing when no thread runs, so the destructor may follow an explicit Stop. The flag is set
// before the byte is written, so that the woken loop sees it, and the descriptors are closed after
// the join because the loop polls them until then.
void ConnectionGate::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const char byte = 1;
  (void)!::write(wakeWrite_, &byte, 1);
  thread_.join();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  listenFd_ = wakeRead_ = wakeWrite_ = -1;
}

void ConnectionGate::Loop() {
  // A list, because owners holds pointers to its elements while accept adds new ones; a vector
  // could move them.
  std::list<Connection> connections;
  std::vector<pollfd> fds;
  std::vector<std::pair<Connection*, bool>> owners;  // per entry of fds past the first two: inner side?
  char buffer[64 * 1024];

  auto close = [](int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  };
  // Only queues the answer; the loop sends it and then drops the connection. A caller that has an
  // inner socket open closes it first, since the connection is not over while one remains.
  auto refuse = [](Connection& c, int status, const char* reason) {
    c.toClient = Plain(status, reason);
    c.state = Connection::State::Closing;
    c.closingSince = Clock::now();
    ::shutdown(c.client, SHUT_RD);
  };
  // A non-blocking connect usually reports EINPROGRESS, and its outcome is read later from
  // SO_ERROR in the loop. Any other failure is answered at once.
  auto forward = [&](Connection& c) {
    c.inner = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(innerPort_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (c.inner < 0 || (::connect(c.inner, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                        errno != EINPROGRESS)) {
      close(c.inner);
      return refuse(c, 502, "Bad Gateway");
    }
    c.state = Connection::State::Forwarding;
    c.forwarded = Clock::now();
  };
  // Reads what the client sent; moves the connection on once its request is whole.
  auto takeRequest = [&](Connection& c) {
    if (c.headerEnd == 0) {
      const size_t end = c.in.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (c.in.size() > limits_.maxHeaderBytes) refuse(c, 431, "Request Header Fields Too Large");
        return;
      }
      // One read can bring header and body together, so the header's own length is measured here:
      // with the default limit an end found at 16380 makes 16384 bytes and passes, one at 16381
      // does not.
      if (end + 4 > limits_.maxHeaderBytes) return refuse(c, 431, "Request Header Fields Too Large");
      c.headerEnd = end + 4;
      size_t body = 0;
      int status = 400;
      auto header = Rewrite(c.in.substr(0, c.headerEnd), &body, &status);
      if (!header) return refuse(c, status, status == 411 ? "Length Required" : "Bad Request");
      if (body > limits_.maxBodyBytes) return refuse(c, 413, "Payload Too Large");
      c.wanted = c.headerEnd + body;
      c.toInner = std::move(*header);
    }
    // Bytes past wanted are not forwarded, as a connection carries one request: with a 200-byte
    // header and a body of 50, wanted is 250, and of 260 bytes received the last 10 are dropped.
    if (c.in.size() < c.wanted) return;
    c.toInner.append(c.in, c.headerEnd, c.wanted - c.headerEnd);
    c.in.clear();
    c.in.shrink_to_fit();
    ::shutdown(c.client, SHUT_RD);
    forward(c);
  };

  // poll waits 100 ms at most, so the time limits below are checked even when no socket stirs.
  while (!stopping_) {
    fds.clear();
    owners.clear();
    fds.push_back({wakeRead_, POLLIN, 0});
    fds.push_back({listenFd_, POLLIN, 0});
    for (Connection& c : connections) {
      short clientEvents = 0;
      if (c.state == Connection::State::Reading) clientEvents |= POLLIN;
      if (!c.toClient.empty()) clientEvents |= POLLOUT;
      // A client with nothing to read or send is left out: poll reports a hang-up even when no
      // event is asked for, and would then return at once in every round.
      if (clientEvents) {
        fds.push_back({c.client, clientEvents, 0});
        owners.emplace_back(&c, false);
      }
      if (c.inner >= 0) {
        short innerEvents = c.innerDone ? 0 : POLLIN;
        // A socket that is still connecting turns writable when the attempt succeeds, so POLLOUT
        // is asked for then as well.
        if (!c.innerConnected || !c.toInner.empty()) innerEvents |= POLLOUT;
        fds.push_back({c.inner, innerEvents, 0});
        owners.emplace_back(&c, true);
      }
    }
    ::poll(fds.data(), fds.size(), 100);
    // The wake byte is never read; Stop sets the flag before sending it, so the loop ends here.
    if (stopping_) break;
    if (fds[1].revents & POLLIN) {
      for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        Connection& c = connections.emplace_back();
        c.client = fd;
        // The new connection is already in the list, so with the default limit the 257th at once
        // is the first refused. It stays listed until its answer is sent or its time runs out.
        if (connections.size() > limits_.maxConnections) refuse(c, 503, "Service Unavailable");
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      Connection& c = *owners[i - 2].first;
      if (!owners[i - 2].second) {
        if (fds[i].fd != c.client) continue;
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && c.state == Connection::State::Reading) {
          const ssize_t n = ::recv(c.client, buffer, sizeof buffer, 0);
          if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            takeRequest(c);
          } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(c.client);  // gone before its request was whole
          }
        }
        if (c.client >= 0 && (fds[i].revents & POLLOUT) && !c.toClient.empty()) {
          // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would by
          // default end the process. A partial send leaves the rest for a later round.
          const ssize_t n = ::send(c.client, c.toClient.data(), c.toClient.size(), MSG_NOSIGNAL);
          if (n > 0) {
            c.toClient.erase(0, static_cast<size_t>(n));
          } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            close(c.client);
          }
        }
      } else {
        if (fds[i].fd != c.inner) continue;
        if (!c.innerConnected && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
          int err = 0;
          socklen_t len = sizeof err;
          ::getsockopt(c.inner, SOL_SOCKET, SO_ERROR, &err, &len);
          if (err != 0) {
            close(c.inner);
            refuse(c, 502, "Bad Gateway");
            continue;
          }
          c.innerConnected = true;
        }
        if (c.innerConnected && (fds[i].revents & POLLOUT) && !c.toInner.empty()) {
          const ssize_t n = ::send(c.inner, c.toInner.data(), c.toInner.size(), MSG_NOSIGNAL);
          if (n > 0) c.toInner.erase(0, static_cast<size_t>(n));
        }
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
          const ssize_t n = ::recv(c.inner, buffer, sizeof buffer, 0);
          if (n > 0) {
            if (c.toClient.size() + static_cast<size_t>(n) > limits_.maxAnswerBytes) {
              close(c.inner);
              c.innerDone = true;
            } else {
              c.toClient.append(buffer, static_cast<size_t>(n));
            }
          } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            close(c.inner);
            c.innerDone = true;
            c.state = Connection::State::Closing;
            c.closingSince = Clock::now();
          }
        }
      }
    }
    // Time limits, and the connections that are over.
    for (auto it = connections.begin(); it != connections.end();) {
      Connection& c = *it;
      if (c.client >= 0) {
        if (c.state == Connection::State::Reading) {
          // Both limits run from the moment of accepting: with the defaults, headers complete
          // after 4 s leave 11 s for the body, not 15.
          if (c.headerEnd == 0 && Since(c.opened) > limits_.headerSeconds) {
            refuse(c, 408, "Request Timeout");
          } else if (Since(c.opened) > limits_.requestSeconds) {
            refuse(c, 408, "Request Timeout");
          }
        } else if (c.state == Connection::State::Forwarding && Since(c.forwarded) > limits_.answerSeconds) {
          // The inner socket goes first, so that a late answer cannot be appended after the 504
          // text.
          close(c.inner);
          refuse(c, 504, "Gateway Timeout");
        } else if (c.state == Connection::State::Closing && Since(c.closingSince) > limits_.writeSeconds) {
          close(c.client);
        }
      }
      const bool over = c.client < 0 || (c.state == Connection::State::Closing && c.inner < 0 && c.toClient.empty());
      if (over) {
        close(c.client);
        close(c.inner);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Whatever is still open at a stop is closed without waiting for its answer.
  for (Connection& c : connections) {
    close(c.client);
    close(c.inner);
  }
}

}  // namespace bg::local_service
