// The desktop transport: one worker thread drives every transfer through libcurl's multi
// interface, so no request ever waits on the frame thread.
#ifndef __EMSCRIPTEN__

#include <curl/curl.h>

#include <condition_variable>
#include <thread>
#include <unordered_map>

#include "platform/net/http.h"

namespace bg {

namespace {

// Carries each request from the frame thread to libcurl and its answer back. Start copies the
// request into queued_ and wakes the worker; Run takes the queue, has Prepare build an easy
// handle, and keeps the transfer in active_ until libcurl reports it done or its caller cancels.
// Finish then fills the response, frees the curl parts and calls done, normally on the worker
// thread. The mutex guards just queued_ and stopping_; while the worker runs, other threads may
// touch multi_ only through curl_multi_wakeup.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport() {
    // A function-local static runs the global set-up once per process, however many transports are
    // made, and before the first multi handle.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialised;
    multi_ = curl_multi_init();
    // Started in the body, after the members declared below worker_ are initialised, because Run
    // uses them at once.
    worker_ = std::thread([this] { Run(); });
  }

  // The join must come before the loop over active_, which has no lock. Transfers still active
  // there end through Finish's default code, so a caller that has not cancelled gets a Network
  // failure, on the destroying thread.
  ~CurlTransport() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    for (auto& [easy, t] : active_) {
      curl_multi_remove_handle(multi_, easy);
      Finish(*t, easy);
    }
    curl_multi_cleanup(multi_);
  }

  void Start(const HttpRequest& request, std::shared_ptr<detail::HttpCallState> call,
             Done done) override {
    auto t = std::make_unique<Transfer>();
    t->request = request;
    t->call = std::move(call);
    t->done = std::move(done);
    {
      std::lock_guard lock(mutex_);
      queued_.push_back(std::move(t));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  // Lives on the heap at a fixed address, since libcurl keeps raw pointers to it, to errorText and
  // to the request body for as long as the transfer runs.
  struct Transfer {
    HttpRequest request;
    std::shared_ptr<detail::HttpCallState> call;
    Done done;
    HttpResponse response;
    curl_slist* headers = nullptr;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};
  };

  // Returning fewer bytes than were offered makes libcurl fail the transfer with a write error;
  // tooLarge records the real cause for Finish. With a limit of 1000 and 900 bytes held, a chunk
  // of 100 is accepted and one of 101 aborts.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->response.body.size() + n > t->request.maxResponseBytes) {
      t->tooLarge = true;
      return 0;  // aborts the transfer
    }
    t->response.body.append(data, n);
    return n;
  }

  CURL* Prepare(Transfer& t) {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    const HttpRequest& r = t.request;
    curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which do not suit a process with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Whole request, in milliseconds; connecting gets at most 10 seconds of it. A timeout of 30
    // gives 30000 and 10000, one of 4 gives 4000 for both.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutSeconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min(r.timeoutSeconds, 10.0) * 1000.0));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlTransport::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText);
    if (r.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r.method.c_str());
      // The explicit size lets a body contain zero bytes. POSTFIELDS does not copy, so the body
      // must stay unchanged in the Transfer until the end.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(r.body.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
    }
    for (const auto& [name, value] : r.headers) {
      std::string line = name + ": " + value;
      // The list copies the text, so line may go; the list itself must last until Finish frees it.
      t.headers = curl_slist_append(t.headers, line.c_str());
    }
    // libcurl would otherwise send "Expect: 100-continue" for larger bodies and wait for it.
    t.headers = curl_slist_append(t.headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    return easy;
  }

  // Hands the answer over (unless the caller has gone) and frees the transfer's curl parts.
  void Finish(Transfer& t, CURL* easy, CURLcode code = CURLE_ABORTED_BY_CALLBACK) {
    HttpResponse& response = t.response;
    if (code == CURLE_OK) {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      response.status = static_cast<int>(status);
      char* type = nullptr;
      // This string and the ETag below belong to the easy handle, so both are copied before the
      // cleanup.
      curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
      if (type) response.contentType = type;
      curl_header* etag = nullptr;
      if (curl_easy_header(easy, "ETag", 0, CURLH_HEADER, -1, &etag) == CURLHE_OK && etag && etag->value) {
        response.etag = std::string(etag->value).substr(0, 1024);
      }
    } else {
      response.body.clear();
      // tooLarge is tested first, because the code libcurl gives for that abort would otherwise
      // read as Network.
      response.failure = t.tooLarge                       ? HttpResponse::Failure::TooLarge
                         : code == CURLE_OPERATION_TIMEDOUT ? HttpResponse::Failure::Timeout
                                                            : HttpResponse::Failure::Network;
      response.error = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
      if (t.tooLarge) {
        response.error = "over " + std::to_string(t.request.maxResponseBytes) + " bytes";
      }
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    if (!t.call->cancelled && t.done) t.done(std::move(response));
  }

  void Run() {
    for (;;) {
      std::vector<std::unique_ptr<Transfer>> incoming;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        // Swapping keeps the lock short, so Start never waits while handles are prepared.
        incoming.swap(queued_);
      }
      for (auto& t : incoming) {
        if (t->call->cancelled) continue;
        CURL* easy = Prepare(*t);
        if (!easy) {
          t->response.failure = HttpResponse::Failure::Network;
          t->response.error = "could not make a transfer";
          t->done(std::move(t->response));
          continue;
        }
        curl_multi_add_handle(multi_, easy);
        // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to libcurl
        // in Prepare stay valid.
        active_.emplace(easy, std::move(t));
      }
      // Requests whose caller went away are stopped at once.
      for (auto it = active_.begin(); it != active_.end();) {
        if (it->second->call->cancelled) {
          // An easy handle must leave the multi handle before Finish cleans it up.
          curl_multi_remove_handle(multi_, it->first);
          Finish(*it->second, it->first);
          it = active_.erase(it);
        } else {
          ++it;
        }
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        // Read before the handle is removed, as removal invalidates msg.
        CURLcode code = msg->data.result;
        curl_multi_remove_handle(multi_, easy);
        auto it = active_.find(easy);
        if (it == active_.end()) continue;
        Finish(*it->second, easy, code);
        active_.erase(it);
      }
      // Wakes for socket activity, a new request (curl_multi_wakeup) or every 50 ms to look
      // for cancelled ones.
      curl_multi_poll(multi_, nullptr, 0, 50, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  std::thread worker_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Transfer>> queued_;
  std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;  // the worker's own
};

}  // namespace

std::unique_ptr<HttpTransport> MakePlatformTransport() { return std::make_unique<CurlTransport>(); }

}  // namespace bg

#endif  // __EMSCRIPTEN__
