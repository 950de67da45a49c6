// The web transport: the browser's fetch, whose callbacks run on the page's main thread (the
// frame thread); answers still go through the client's inbox and arrive on the next Poll.
#ifdef __EMSCRIPTEN__

#include <emscripten/fetch.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/net/http.h"

namespace bg {

namespace {

// Sends HTTP requests through Emscripten's fetch and hands the outcome to a callback. Start copies
// the request into a heap-allocated Transfer, which travels with the fetch as its userData because
// the call outlives Start. OnProgress can end a transfer early when it is cancelled or grows past
// its size limit. Success and error both end in OnDone, which builds the response, closes the
// fetch, reports unless cancelled, and deletes the Transfer.
class FetchTransport final : public HttpTransport {
 public:
  void Start(const HttpRequest& request, std::shared_ptr<detail::HttpCallState> call,
             Done done) override {
    auto* t = new Transfer{request, std::move(call), std::move(done), {}, {}};
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(request.timeoutSeconds * 1000.0);
    for (const auto& [name, value] : request.headers) {
      t->headerText.push_back(name);
      t->headerText.push_back(value);
    }
    // Pointers are taken only once headerText is complete: a later push_back could reallocate it
    // and leave them dangling. One header gives {name, value, nullptr}, the null marking the end.
    for (const std::string& s : t->headerText) t->headerPointers.push_back(s.c_str());
    t->headerPointers.push_back(nullptr);
    attr.requestHeaders = t->headerPointers.data();
    // The body is passed by pointer, so it must come from the Transfer's copy, not from the
    // caller's request.
    if (!t->request.body.empty()) {
      attr.requestData = t->request.body.data();
      attr.requestDataSize = t->request.body.size();
    }
    attr.userData = t;
    attr.onsuccess = &FetchTransport::OnDone;
    attr.onerror = &FetchTransport::OnDone;
    attr.onprogress = &FetchTransport::OnProgress;
    emscripten_fetch(&attr, t->request.url.c_str());
  }

 private:
  struct Transfer {
    HttpRequest request;
    std::shared_ptr<detail::HttpCallState> call;
    Done done;
    std::vector<std::string> headerText;
    std::vector<const char*> headerPointers;
    bool tooLarge = false;
  };

  static void OnProgress(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    // Checks both the announced total and the bytes received so far. With a limit of 1000, 1000
    // bytes pass and 1001 stop the transfer.
    if (t->call->cancelled || fetch->totalBytes > t->request.maxResponseBytes ||
        fetch->dataOffset + fetch->numBytes > t->request.maxResponseBytes) {
      // Set before the close, because OnDone reads the flag and deletes t.
      t->tooLarge = !t->call->cancelled;
      emscripten_fetch_close(fetch);  // onerror follows
    }
  }

  // The answer's content type and ETag, from the headers the page may read.
  static void ReadHeaders(emscripten_fetch_t* fetch, HttpResponse& r) {
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0 || length > 64 * 1024) return;
    // The extra byte leaves room for the terminating null; it ends up in a last line without a
    // colon, which the loop skips.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find('\n', pos);
      if (eol == std::string::npos) eol = text.size();
      std::string line = text.substr(pos, eol - pos);
      pos = eol + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      // Header names are case-insensitive, so "ETag" and "etag" must both match below.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      // For a value that is blank, find_first_not_of returns npos and the erase empties it.
      value.erase(0, value.find_first_not_of(' '));
      if (name == "etag") r.etag = value.substr(0, 1024);
      if (name == "content-type") r.contentType = value.substr(0, 256);
    }
  }

  static void OnDone(emscripten_fetch_t* fetch) {
    auto* t = static_cast<Transfer*>(fetch->userData);
    HttpResponse r;
    if (t->tooLarge || fetch->numBytes > t->request.maxResponseBytes) {
      r.failure = HttpResponse::Failure::TooLarge;
      r.error = "over " + std::to_string(t->request.maxResponseBytes) + " bytes";
    } else if (fetch->status == 0) {
      r.failure = fetch->readyState == 4 && fetch->totalBytes == 0 && fetch->numBytes == 0 &&
                          std::strstr(fetch->statusText, "Timeout")
                      ? HttpResponse::Failure::Timeout
                      : HttpResponse::Failure::Network;
      r.error = fetch->statusText;
    } else {
      r.status = fetch->status;
      // Body and headers are copied out before the close below releases the fetch.
      r.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
      ReadHeaders(fetch, r);
    }
    emscripten_fetch_close(fetch);
    if (!t->call->cancelled && t->done) t->done(std::move(r));
    delete t;
  }
};

}  // namespace

std::unique_ptr<HttpTransport> MakePlatformTransport() { return std::make_unique<FetchTransport>(); }

}  // namespace bg

#endif  // __EMSCRIPTEN__
