// Hosts through the URL parser: IPv4 in all its notations, IPv6 compression and serialisation,
// domains on the ASCII fast path and through IDNA, opaque hosts.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/url.hpp"

namespace vt::url {
namespace {

using namespace std::literals;

struct HostCase {
  std::string_view input;                // what goes between "scheme://" and "/"
  std::optional<std::string_view> host;  // expected hostname, nullopt for failure
};

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << "host \"" << c.input << "\"";
}

std::optional<std::string> hostname_of(std::string_view scheme, std::string_view host) {
  const auto url = Url::parse(std::string(scheme) + "://" + std::string(host) + "/");
  if (!url) {
    EXPECT_EQ(url.error(), ParseError::invalid_host);
    return std::nullopt;
  }
  return std::string(url->hostname());
}

class SpecialHosts : public testing::TestWithParam<HostCase> {};

TEST_P(SpecialHosts, ParseAndSerialise) {
  const auto& c = GetParam();
  EXPECT_EQ(hostname_of("https", c.input), c.host);
}

INSTANTIATE_TEST_SUITE_P(
    Ipv4, SpecialHosts,
    testing::Values(HostCase{"127.0.0.1", "127.0.0.1"}, HostCase{"0x7f.0.0.1", "127.0.0.1"},
                    HostCase{"0X7F.1", "127.0.0.1"}, HostCase{"0177.0.0.01", "127.0.0.1"},
                    HostCase{"2130706433", "127.0.0.1"}, HostCase{"0x7f000001", "127.0.0.1"},
                    HostCase{"127.1", "127.0.0.1"}, HostCase{"1.2.3", "1.2.0.3"},
                    HostCase{"1.65535", "1.0.255.255"}, HostCase{"0", "0.0.0.0"},
                    HostCase{"0x", "0.0.0.0"}, HostCase{"00", "0.0.0.0"},
                    HostCase{"1.2.3.4.", "1.2.3.4"}, HostCase{"4294967295", "255.255.255.255"},
                    HostCase{"%31%32%37.0.0.1", "127.0.0.1"},
                    // out of range: any part but the last above 255, the last above what is left
                    HostCase{"4294967296", std::nullopt}, HostCase{"256.0.0.1", std::nullopt},
                    HostCase{"1.2.3.256", std::nullopt}, HostCase{"1.16777216", std::nullopt},
                    HostCase{"1.2.65536", std::nullopt}, HostCase{"0x100000000", std::nullopt},
                    HostCase{"99999999999999999999999999999", std::nullopt},
                    HostCase{"1.099999999999999999999999", std::nullopt},
                    // too many parts, or digits that do not fit the radix
                    HostCase{"1.2.3.4.5", std::nullopt}, HostCase{"09", std::nullopt},
                    HostCase{"0x1g.0", std::nullopt}, HostCase{"a.0x", std::nullopt},
                    // only a numeric last label makes an IPv4 address
                    HostCase{"1.2.3.com", "1.2.3.com"}, HostCase{"0xg", "0xg"},
                    HostCase{"1.0x1g", "1.0x1g"}, HostCase{"1a", "1a"},
                    HostCase{"1.2.3.4..", "1.2.3.4.."}));

INSTANTIATE_TEST_SUITE_P(
    Ipv6, SpecialHosts,
    testing::Values(HostCase{"[::]", "[::]"}, HostCase{"[0:0:0:0:0:0:0:1]", "[::1]"},
                    HostCase{"[1:0:0:0:0:0:0:0]", "[1::]"}, HostCase{"[ABCD::EF]", "[abcd::ef]"},
                    HostCase{"[0001:02:003::]", "[1:2:3::]"},
                    // the longest run of zeros, the first of equal runs, never a single zero
                    HostCase{"[1:0:0:2:0:0:0:3]", "[1:0:0:2::3]"},
                    HostCase{"[1:0:0:2:0:0:3:4]", "[1::2:0:0:3:4]"},
                    HostCase{"[1:0:2:3:4:5:6:7]", "[1:0:2:3:4:5:6:7]"},
                    HostCase{"[1:2:3:4:5:6::]", "[1:2:3:4:5:6::]"},
                    // embedded IPv4 fills the last two pieces
                    HostCase{"[::ffff:192.168.0.1]", "[::ffff:c0a8:1]"},
                    HostCase{"[::127.0.0.1]", "[::7f00:1]"},
                    HostCase{"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]"},
                    HostCase{"[1:2:3:4:5:6:7:1.2.3.4]", std::nullopt},
                    HostCase{"[::1.2.3]", std::nullopt}, HostCase{"[::1.2.3.4.5]", std::nullopt},
                    HostCase{"[::01.2.3.4]", std::nullopt}, HostCase{"[::1.2.3.256]", std::nullopt},
                    HostCase{"[::.1.2.3]", std::nullopt}, HostCase{"[::0x1.2.3.4]", std::nullopt},
                    // malformed compression, piece counts and characters
                    HostCase{"[:1]", std::nullopt}, HostCase{"[1::2::3]", std::nullopt},
                    HostCase{"[1:2:3:4:5:6:7:8:9]", std::nullopt},
                    HostCase{"[1:2:3]", std::nullopt}, HostCase{"[1:2:3:4:5:6:7:]", std::nullopt},
                    HostCase{"[00001::]", std::nullopt}, HostCase{"[::g]", std::nullopt},
                    HostCase{"[::1", std::nullopt}, HostCase{"[::1%5D", std::nullopt},
                    HostCase{"[]", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    Domain, SpecialHosts,
    testing::Values(
        // ASCII is lowercased only, whatever its labels look like
        HostCase{"EXAMPLE.Com", "example.com"}, HostCase{"ex%41mple.com", "example.com"},
        HostCase{"XN--ZCA.com", "xn--zca.com"}, HostCase{"xn--a.com", "xn--a.com"},
        HostCase{"-a-.b--c.", "-a-.b--c."}, HostCase{"a..b", "a..b"},
        // non-ASCII goes through UTS #46, with the hyphen and length checks off
        HostCase{"Fa\xC3\x9F.de", "xn--fa-hia.de"}, HostCase{"Ab.\xC3\x9F", "ab.xn--zca"},
        HostCase{"-x.\xC3\x9F", "-x.xn--zca"}, HostCase{"%C3%9F.de", "xn--zca.de"},
        HostCase{"xn--a.\xC3\x9F", std::nullopt},
        HostCase{"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1", "127.0.0.1"},
        HostCase{"%FF.com", std::nullopt}, HostCase{"a\xE2\x80\x8D.com", std::nullopt},
        // forbidden domain code points, also when they come from percent-decoding
        HostCase{"a%20b", std::nullopt}, HostCase{"a<b", std::nullopt},
        HostCase{"a%25b", std::nullopt}, HostCase{"a%7Fb", std::nullopt},
        HostCase{"a%00b", std::nullopt}, HostCase{"a^b", std::nullopt},
        HostCase{"a%2Fb", std::nullopt}, HostCase{"%", std::nullopt}, HostCase{"a%2Eb", "a.b"},
        HostCase{"a_b~c", "a_b~c"}));

class OpaqueHosts : public testing::TestWithParam<HostCase> {};

TEST_P(OpaqueHosts, ParseAndSerialise) {
  const auto& c = GetParam();
  EXPECT_EQ(hostname_of("foo", c.input), c.host);
}

// Non-special schemes keep the host as written: no lowercasing, decoding or IPv4, only C0
// controls and non-ASCII encoded. IPv6 is still parsed.
INSTANTIATE_TEST_SUITE_P(
    Url, OpaqueHosts,
    testing::Values(HostCase{"EX%41mple.COM", "EX%41mple.COM"}, HostCase{"0x7f.1", "0x7f.1"},
                    HostCase{"09", "09"}, HostCase{"a%", "a%"},
                    HostCase{"\xC3\x9F\x01", "%C3%9F%01"}, HostCase{"a\x7F", "a%7F"},
                    HostCase{"[0:0::1]", "[::1]"}, HostCase{"[::1", std::nullopt},
                    HostCase{"a b", std::nullopt}, HostCase{"a<b", std::nullopt},
                    HostCase{"a^b", std::nullopt}, HostCase{"a|b", std::nullopt},
                    HostCase{"a]b", std::nullopt}, HostCase{"a\0b"sv, std::nullopt}));

TEST(DomainToAscii, IsTheDomainParserWithoutIpv4) {
  EXPECT_EQ(domain_to_ascii("Fa\xC3\x9F.DE"), "xn--fa-hia.de");
  EXPECT_EQ(domain_to_ascii("127.1"), "127.1");           // IPv4 is the host parser's business
  EXPECT_EQ(domain_to_ascii("ex%41mple"), std::nullopt);  // no percent-decoding here
  EXPECT_EQ(domain_to_ascii(""), std::nullopt);
  EXPECT_EQ(domain_to_ascii("\xC2\xAD"), std::nullopt);  // maps to nothing: empty
  EXPECT_EQ(domain_to_ascii("\xE2\x98\x95.example"), "xn--53h.example");
}

TEST(DefaultPort, OfSpecialSchemesOnly) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("gopher"), std::nullopt);
}

}  // namespace
}  // namespace vt::url
