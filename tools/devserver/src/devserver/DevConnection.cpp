/*
 * Runs the server's end of one connection over a byte stream. The opening goes out in clear:
 * phase, handshakes, then the key exchange, where ReadClientKey activates the cipher and
 * SendKeyComplete switches encryption on, in that order. From then on sends pass through
 * SendPartial and reads through Decrypt, which share one cipher behind cipherGate_. What is read
 * is appended to received_ after decryption.
 */
#include "devserver/DevConnection.h"

#include <stdexcept>
#include <string>

#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"

namespace Kelvox::DevServer {

DevConnection::DevConnection(std::unique_ptr<Platform::ByteStream> stream) : stream_(std::move(stream)) {}

void DevConnection::SendPhase(uint8_t phase) {
  const std::array<uint8_t, 1> body{phase};
  Send(PhaseHeader, body);
}

void DevConnection::SendHandshake(uint32_t id, uint32_t serverTime, uint32_t delta) {
  Platform::ByteWriter packet;
  packet.U8(HandshakeHeader).U32(id).U32(serverTime).U32(delta);
  SendRaw(packet.Data());
}

HandshakeReply DevConnection::ReadHandshakeReply() {
  // One header byte and three 32-bit values make 13 bytes, hence the offsets 0, 1, 5 and 9.
  const std::vector<uint8_t> reply = Read(13);
  const Platform::ByteReader reader(reply);
  return {reader.U8(0), reader.U32(1), reader.U32(5), reader.U32(9)};
}

HandshakeReply DevConnection::Handshake(uint32_t id, uint32_t serverTime, uint32_t delta) {
  SendHandshake(id, serverTime, delta);
  return ReadHandshakeReply();
}

// The announced sizes are written as given and not derived from the value, so a script can
// announce 256 and send a value of another length.
void DevConnection::SendKeyAgreement(uint16_t agreed, uint16_t size, std::optional<std::span<const uint8_t>> value) {
  Platform::ByteWriter packet;
  packet.U8(KeyAgreementHeader).U16(agreed).U16(size).Raw(value ? *value : std::span<const uint8_t>(cipher_.PublicValue()));
  SendRaw(packet.Data());
}

std::vector<uint8_t> DevConnection::ReadClientKey() {
  std::vector<uint8_t> message = Read(ClientKeyMessageBytes);
  if (message[0] != KeyAgreementHeader) {
    throw std::runtime_error("The client answered the key agreement with packet " + std::to_string(message[0]) + ".");
  }
  // The public value follows the header and four more bytes: 261 - 5 leaves 256 bytes for the
  // cipher.
  if (!cipher_.Activate(std::span(message).subspan(5))) {
    throw std::runtime_error("The client's public value was refused.");
  }
  return message;
}

void DevConnection::SendKeyComplete() {
  const std::array<uint8_t, 4> complete{KeyCompleteHeader, 0, 0, 0};
  SendRaw(complete);
  // Set only after the packet is written, so the client still reads this one in clear; the next
  // send is the first encrypted one.
  encrypted_ = true;
}

void DevConnection::RunOpening(uint8_t phase, int handshakes) {
  SendPhase(HandshakePhase);
  uint32_t serverTime = 100000;
  for (int i = 0; i < handshakes; ++i) {
    Handshake(nextHandshakeId_++, serverTime, 20);
    // Ends up as the last time sent: two handshakes send 100000 and 100040, and 100040 is kept.
    openingTime_ = serverTime;
    serverTime += 40;
  }
  SendKeyAgreement();
  ReadClientKey();
  SendKeyComplete();
  SendPhase(phase);
}

void DevConnection::Send(uint8_t header, std::span<const uint8_t> body) {
  std::vector<uint8_t> packet;
  packet.reserve(body.size() + 1);
  packet.push_back(header);
  packet.insert(packet.end(), body.begin(), body.end());
  SendRaw(packet);
}

void DevConnection::SendRaw(std::span<const uint8_t> bytes) { SendPartial(bytes, bytes.size()); }

void DevConnection::SendPartial(std::span<const uint8_t> bytes, size_t count) {
  // Only the bytes that leave now are encrypted, so the rest of a packet can follow in a later
  // call. A count beyond the packet is cut to its size.
  std::vector<uint8_t> wire(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
  const std::lock_guard lock(cipherGate_);
  if (encrypted_) cipher_.Encrypt(wire);
  stream_->WriteAll(wire);
}

void DevConnection::Decrypt(std::span<uint8_t> bytes) {
  const std::lock_guard lock(cipherGate_);
  if (encrypted_) cipher_.Decrypt(bytes);
}

std::vector<uint8_t> DevConnection::Read(size_t count) {
  std::vector<uint8_t> bytes(count);
  size_t filled = 0;
  while (filled < count) {
    // The stream may hand over less than asked: 13 bytes can come as 5 and then 8. Decryption
    // waits for the full count, so a read that fails midway records nothing.
    const size_t got = stream_->ReadSome(std::span(bytes).subspan(filled));
    if (got == 0) {
      throw std::runtime_error("The client closed the connection after " + std::to_string(filled) + " of " +
                               std::to_string(count) + " expected bytes.");
    }
    filled += got;
  }
  Decrypt(bytes);
  received_.insert(received_.end(), bytes.begin(), bytes.end());
  return bytes;
}

uint8_t DevConnection::ReadByte() { return Read(1)[0]; }

std::optional<uint8_t> DevConnection::TryReadByte() {
  std::array<uint8_t, 1> byte{};
  if (stream_->ReadSome(byte) == 0) return std::nullopt;
  Decrypt(byte);
  received_.push_back(byte[0]);
  return byte[0];
}

bool DevConnection::Readable(std::chrono::milliseconds wait) { return stream_->PollReadable(wait); }

bool DevConnection::WaitForClose() {
  std::array<uint8_t, 256> scratch{};
  try {
    const size_t got = stream_->ReadSome(scratch);
    if (got == 0) return true;
    // Unexpected bytes are still decrypted and recorded, which keeps the cipher and the record in
    // step with the stream.
    std::span<uint8_t> extra = std::span(scratch).first(got);
    Decrypt(extra);
    received_.insert(received_.end(), extra.begin(), extra.end());
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

void DevConnection::Close() { stream_->Close(); }

}  // namespace Kelvox::DevServer
