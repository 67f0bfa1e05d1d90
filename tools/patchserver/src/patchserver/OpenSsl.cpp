/*
 * Turns a failed OpenSSL call into an exception and collects PEM output as a string.
 */
#include "patchserver/OpenSsl.h"

#include <stdexcept>

namespace Kelvox::PatchServer::OpenSsl {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL could not ") + what + ".");
}

std::string Pem(const std::function<int(BIO*)>& write) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(bio && write(bio.get()) == 1, "write PEM");
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

}  // namespace Kelvox::PatchServer::OpenSsl
