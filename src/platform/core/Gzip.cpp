/*
 * Inflates and deflates gzip streams held in memory through zlib, turning its failures into Error.
 * Inflating is capped by what the input's size could hold, and runs through an Inflater whose Fill
 * continues where the previous call stopped. GzipInflate enlarges its buffer between calls until
 * the stream ends or the cap is met, while GzipInflatePrefix fills the caller's buffer in one
 * call. Deflating hands the whole content to zlib at once.
 */
#include "platform/core/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

constexpr size_t kMaxExpansion = 1032;
// Header and trailer of a member; a stream shorter than this holds nothing.
constexpr size_t kGzipFraming = 18;
// Adding 16 to the window bits makes zlib read and write the gzip wrapper instead of its own.
constexpr int kGzipWindow = 16 + MAX_WBITS;

[[noreturn]] void Fail(const std::string& why) { throw Error(ErrorKind::InvalidData, "gzip: " + why); }

// One inflate run over an in-memory stream; zlib counts in uInt, so long buffers go in pieces.
class Inflater {
 public:
  explicit Inflater(std::span<const uint8_t> gzip) : input_(gzip) {
    if (inflateInit2(&stream_, kGzipWindow) != Z_OK) Fail("cannot start");
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Fills `out` from its start until it is full or the stream ends; returns the bytes written and whether the
  // stream ended.
  std::pair<size_t, bool> Fill(std::span<uint8_t> out) {
    size_t written = 0;
    while (written < out.size()) {
      Feed();
      const size_t room = std::min<size_t>(out.size() - written, std::numeric_limits<uInt>::max());
      stream_.next_out = out.data() + written;
      stream_.avail_out = static_cast<uInt>(room);
      const int status = inflate(&stream_, Z_NO_FLUSH);
      // zlib lowers avail_out by what it produced, so the difference is this round's output.
      written += room - stream_.avail_out;
      if (status == Z_STREAM_END) return {written, true};
      // Z_BUF_ERROR only means that no progress was possible. It is final when no input is left to
      // feed; otherwise the loop goes round again with more.
      if (status == Z_BUF_ERROR && stream_.avail_in == 0 && consumed_ == input_.size()) Fail("stream is truncated");
      if (status != Z_OK && status != Z_BUF_ERROR) Fail(stream_.msg != nullptr ? stream_.msg : "stream is corrupt");
    }
    return {written, false};
  }

  // Whether the stream ends exactly here, without more content.
  bool EndsNow() {
    // When the output fills up exactly, zlib may not have read the trailer yet, so the end shows
    // only on another call. That call needs room for a byte, because Fill returns at once for an
    // empty span.
    uint8_t probe = 0;
    const auto [written, ended] = Fill({&probe, 1});
    return written == 0 && ended;
  }

 private:
  void Feed() {
    // A new piece is set only after zlib has used up the last one, or its unread bytes would be
    // skipped.
    if (stream_.avail_in != 0 || consumed_ == input_.size()) return;
    const size_t piece = std::min<size_t>(input_.size() - consumed_, std::numeric_limits<uInt>::max());
    stream_.next_in = const_cast<Bytef*>(input_.data() + consumed_);
    stream_.avail_in = static_cast<uInt>(piece);
    consumed_ += piece;
  }

  std::span<const uint8_t> input_;
  size_t consumed_ = 0;
  z_stream stream_{};
};

}  // namespace

size_t GzipInflatedBound(size_t compressedSize) {
  if (compressedSize <= kGzipFraming) return 0;
  const size_t body = compressedSize - kGzipFraming;
  // Dividing first avoids overflow in the product, and a bound too large for size_t becomes its
  // maximum. For 118 bytes the body is 100 and the bound 103,200.
  return body > std::numeric_limits<size_t>::max() / kMaxExpansion ? std::numeric_limits<size_t>::max()
                                                                    : body * kMaxExpansion;
}

std::vector<uint8_t> GzipInflate(std::span<const uint8_t> gzip, size_t maxOutput) {
  const size_t limit = std::min(maxOutput, GzipInflatedBound(gzip.size()));
  Inflater inflater(gzip);
  std::vector<uint8_t> out;
  // A 1,000-byte stream starts with 4,096 bytes, since four times its size is less; a smaller
  // limit wins over both.
  size_t chunk = std::min<size_t>(std::max<size_t>(gzip.size() * 4, 4096), limit);
  while (true) {
    const size_t start = out.size();
    out.resize(start + chunk);
    const auto [written, ended] = inflater.Fill(std::span(out).subspan(start));
    out.resize(start + written);
    if (ended) return out;
    if (out.size() >= limit) {
      // Full to the bound: fine only when the stream ends right here.
      if (inflater.EndsNow()) return out;
      Fail("content is longer than " + std::to_string(maxOutput) + " bytes");
    }
    // Doubles the buffer each round, 4,096 to 8,192 to 16,384, without passing the limit.
    chunk = std::min(out.size(), limit - out.size());
  }
}

void GzipInflatePrefix(std::span<const uint8_t> gzip, std::span<uint8_t> out) {
  if (out.empty()) return;
  if (out.size() > GzipInflatedBound(gzip.size())) Fail("stream is too short for its content");
  Inflater inflater(gzip);
  const auto [written, ended] = inflater.Fill(out);
  if (written < out.size()) Fail("stream ends after " + std::to_string(written) + " bytes");
}

std::vector<uint8_t> GzipDeflate(std::span<const uint8_t> content) {
  if (content.size() > std::numeric_limits<uInt>::max()) throw Error(ErrorKind::Argument, "gzip: content too long");
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw Error(ErrorKind::InvalidOperation, "gzip: cannot start compressing");
  }
  std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())));
  stream.next_in = const_cast<Bytef*>(content.data());
  stream.avail_in = static_cast<uInt>(content.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // The status is kept until deflateEnd has run, so a failure here still frees zlib's state before
  // the throw.
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw Error(ErrorKind::InvalidOperation, "gzip: cannot compress");
  return out;
}

}  // namespace Kelvox::Platform
