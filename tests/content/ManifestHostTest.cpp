/*
 * Checks which host names may go into a patch address, and how the address and the revision key
 * built from them are spelled. Each table row goes through both the plain validity check and the
 * address builder, and the two must agree. A separate test pins the exact spellings and the length
 * limits.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "content/HostName.h"
#include "content/PatchContent.h"

namespace Kelvox::Network {
namespace {

struct HostCase {
  const char* host = "";
  bool valid = false;
};
// GoogleTest finds this by argument type and prints the host; without it a failing row would show
// as raw bytes of the struct.
void PrintTo(const HostCase& row, std::ostream* out) { *out << row.host; }

class ManifestHostTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(ManifestHostTest, AppliesTheOneHostRule) {
  const HostCase& host = GetParam();
  EXPECT_EQ(HostName::Valid(host.host), host.valid) << host.host;
  // A refused host must yield no address at all, so the optional's presence alone is compared
  // here; the spelling is pinned further down.
  EXPECT_EQ(PatchContent::PatchAddress(host.host).has_value(), host.valid) << host.host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ManifestHostTest,
    ::testing::Values(
        HostCase{"patch.kelvox.test", true}, HostCase{"Patch.Kelvox.TEST", true}, HostCase{"localhost", true},
        HostCase{"a-b.c1", true}, HostCase{"127.0.0.1", true}, HostCase{"10.0.255.254", true}, HostCase{"::1", true},
        HostCase{"[::1]", true}, HostCase{"2001:DB8::1", true}, HostCase{"1:2:3:4:5:6:7:8", true},
        HostCase{"1::", true}, HostCase{"::ffff:10.0.0.1", true}, HostCase{"1:2:3:4:5:6:1.2.3.4", true},
        HostCase{"", false}, HostCase{" patch.test", false}, HostCase{"patch .test", false},
        HostCase{"evil@patch.test", false}, HostCase{"patch.test/x?", false}, HostCase{"patch.test:443", false},
        HostCase{"https://patch.test", false}, HostCase{"-a.test", false}, HostCase{"a-.test", false},
        HostCase{"a..test", false}, HostCase{"a.test.", false}, HostCase{"256.1.1.1", false}, HostCase{"1.2.3", false},
        HostCase{"01.2.3.4", false}, HostCase{"1.2.3.4.5", false}, HostCase{"1::2::3", false}, HostCase{":1::", false},
        HostCase{"1:2:3:4:5:6:7:8:9", false}, HostCase{"1:2:3:4:5:6:7", false}, HostCase{"fe80::1%eth0", false},
        HostCase{"[127.0.0.1]", false}, HostCase{"[::1", false}, HostCase{"12345::1", false},
        // Found by fuzzing: libcurl reads a last label of "0x" and hex digits as a number, "0X9" as 0.0.0.9.
        HostCase{"0X9", false}, HostCase{"patch.0xff", false}, HostCase{"patch.0x", false}, HostCase{"0xg", true},
        HostCase{"0x1.test", true}));

TEST(ManifestHostNamingTest, AddressesBracketIpv6AndKeysUseTheLowerCaseHostWithoutBrackets) {
  EXPECT_EQ(PatchContent::PatchAddress("Patch.Kelvox.Test"), "https://patch.kelvox.test/api/patch/android/v2/");
  EXPECT_EQ(PatchContent::PatchAddress("2001:DB8::1"), "https://[2001:db8::1]/api/patch/android/v2/");
  EXPECT_EQ(PatchContent::PatchAddress("[::1]"), "https://[::1]/api/patch/android/v2/");
  EXPECT_EQ(PatchContent::RevisionKey("Patch.Kelvox.Test"), "Tamsko.PatchRevision.patch.kelvox.test");
  EXPECT_EQ(PatchContent::RevisionKey("[2001:DB8::1]"), "Tamsko.PatchRevision.2001:db8::1");
  EXPECT_EQ(HostName::Valid(std::string(63, 'a') + ".test"), true);
  EXPECT_EQ(HostName::Valid(std::string(64, 'a') + ".test"), false);
  const std::string label(50, 'a');
  // Four labels of 50 with their dots make 204, and 49 more make 253. One more "b" gives 254 while
  // its label is only 50 long, so the total length alone can refuse it.
  const std::string longest = label + "." + label + "." + label + "." + label + "." + std::string(49, 'b');
  ASSERT_EQ(longest.size(), HostName::MaxNameLength);
  EXPECT_EQ(HostName::Valid(longest), true);
  EXPECT_EQ(HostName::Valid(longest + "b"), false);
}

}  // namespace
}  // namespace Kelvox::Network
