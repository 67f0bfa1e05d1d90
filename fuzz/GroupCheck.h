#pragma once
// The harnesses' own judgement of a peer value, apart from the cipher library: an element of the prime-order
// subgroup of the 2048-bit MODP group lies in [2, p - 2] and has y^q = 1 mod p, with q = (p - 1) / 2. The
// exponentiation is the slow, direct test, on purpose: the library answers the same question another way.

#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <span>

#include <openssl/bn.h>

namespace Kelvox::Fuzz {

inline constexpr size_t PublicValueBytes = 256;
using PublicValue = std::array<uint8_t, PublicValueBytes>;

class GroupCheck {
 public:
  using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

  static const GroupCheck& Instance() {
    static const GroupCheck check;
    return check;
  }

  const BIGNUM* Prime() const { return prime_.get(); }

  bool InSubgroup(std::span<const uint8_t, PublicValueBytes> value) const {
    const Number y(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr), BN_free);
    Number power(BN_new(), BN_free);
    const std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    if (!y || !power || !context) std::abort();
    if (BN_cmp(y.get(), two_.get()) < 0 || BN_cmp(y.get(), highest_.get()) > 0) return false;
    if (BN_mod_exp(power.get(), y.get(), order_.get(), prime_.get(), context.get()) != 1) std::abort();
    return BN_is_one(power.get()) == 1;
  }

  // p - y, which for y in the subgroup lies outside it: -1 is a non-residue modulo this prime.
  PublicValue Negated(std::span<const uint8_t, PublicValueBytes> value) const {
    const Number y(BN_bin2bn(value.data(), static_cast<int>(value.size()), nullptr), BN_free);
    Number difference(BN_new(), BN_free);
    if (!y || !difference || BN_sub(difference.get(), prime_.get(), y.get()) != 1) std::abort();
    return Encode(difference.get());
  }

  // p + offset, for an offset of -65535 to 65535 (p lies far enough below 2^2048 for it to fit 256 bytes).
  PublicValue NearPrime(int32_t offset) const {
    Number value(BN_dup(prime_.get()), BN_free);
    const auto magnitude = static_cast<BN_ULONG>(offset < 0 ? -offset : offset);
    if (!value || (offset < 0 ? BN_sub_word(value.get(), magnitude) : BN_add_word(value.get(), magnitude)) != 1)
      std::abort();
    return Encode(value.get());
  }

 private:
  GroupCheck()
      : prime_(BN_get_rfc3526_prime_2048(nullptr), BN_free),
        order_(BN_new(), BN_free),
        highest_(BN_new(), BN_free),
        two_(BN_new(), BN_free) {
    if (!prime_ || !order_ || !highest_ || !two_ || BN_rshift1(order_.get(), prime_.get()) != 1 ||
        BN_copy(highest_.get(), prime_.get()) == nullptr || BN_sub_word(highest_.get(), 2) != 1 ||
        BN_set_word(two_.get(), 2) != 1)
      std::abort();
  }

  static PublicValue Encode(const BIGNUM* number) {
    PublicValue value{};
    if (BN_bn2binpad(number, value.data(), static_cast<int>(value.size())) != static_cast<int>(value.size()))
      std::abort();
    return value;
  }

  Number prime_;
  Number order_;
  Number highest_;
  Number two_;
};

}  // namespace Kelvox::Fuzz
