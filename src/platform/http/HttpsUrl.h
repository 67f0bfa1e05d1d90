#pragma once
// An absolute https URL, checked before any transfer: the only kind of address our HTTP client and download
// service accept.

#include <string>
#include <string_view>

namespace Kelvox::Platform {

class HttpsUrl {
 public:
  // Error(Argument) unless `url` parses as an absolute URL with the https scheme and a host.
  static HttpsUrl Parse(std::string_view url);

  const std::string& Text() const { return text_; }
  // As the URL writes it; an IPv6 literal keeps its brackets.
  const std::string& Host() const { return host_; }
  bool NamesPort() const { return namesPort_; }

 private:
  HttpsUrl(std::string text, std::string host, bool namesPort)
      : text_(std::move(text)), host_(std::move(host)), namesPort_(namesPort) {}
  std::string text_;
  std::string host_;
  bool namesPort_ = false;
};

}  // namespace Kelvox::Platform
