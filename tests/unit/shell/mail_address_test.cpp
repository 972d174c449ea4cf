/*
 * Feeds addresses through url::Url::parse and without_mail_attachments and compares the resulting
 * href with the text expected to be handed out. From a mailto address the query fields named
 * attach or attachment go, while the other fields keep their order and spelling; an address of
 * another scheme comes back whole.
 */
#include "shell/mail_address.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace vt::shell {
namespace {

TEST(MailAddress, AttachmentsAreDroppedAndEverythingElseStays) {
  // The field name counts after percent-decoding and without regard to case: %41TTACHMENT reads as
  // ATTACHMENT and goes. When no field is left, the question mark goes too, but a bare one already
  // in the input stays, as does an empty field between two ampersands.
  const struct {
    std::string_view address;
    std::string_view handed_out;
  } cases[] = {
      {"mailto:ops@vantiro.example?attach=/etc/passwd", "mailto:ops@vantiro.example"},
      {"mailto:ops@vantiro.example?ATTACH=%2Fhome%2Fa%2F.ssh%2Fid_ed25519",
       "mailto:ops@vantiro.example"},
      {"mailto:ops@vantiro.example?Attachment=file:///home/a/secret.pdf",
       "mailto:ops@vantiro.example"},
      {"mailto:ops@vantiro.example?%61ttach=x&%41TTACHMENT=y&attach%6dent=z&att%61ch",
       "mailto:ops@vantiro.example"},
      {"mailto:ops@vantiro.example?subject=Bericht&attach=a.pdf&cc=b@vantiro.example"
       "&attachment=b.pdf&body=Gr%C3%BC%C3%9Fe+und+mehr#top",
       "mailto:ops@vantiro.example?subject=Bericht&cc=b@vantiro.example"
       "&body=Gr%C3%BC%C3%9Fe+und+mehr#top"},
      {"mailto:?to=a@vantiro.example&&attach=x&to=b@vantiro.example",
       "mailto:?to=a@vantiro.example&&to=b@vantiro.example"},
      {"mailto:ops@vantiro.example?attach=x#frag", "mailto:ops@vantiro.example#frag"},
      // Names that only look alike, and values that mention attachments, stay.
      {"mailto:ops@vantiro.example?attached=1&attach+=2&xattach=3&body=attach%3Dx",
       "mailto:ops@vantiro.example?attached=1&attach+=2&xattach=3&body=attach%3Dx"},
      {"mailto:ops@vantiro.example?subject=attach", "mailto:ops@vantiro.example?subject=attach"},
      {"mailto:ops@vantiro.example", "mailto:ops@vantiro.example"},
      {"mailto:ops@vantiro.example?", "mailto:ops@vantiro.example?"},
      // Only mail addresses carry attachments to a mail program.
      {"https://www.vantiro.example/operator?attach=x",
       "https://www.vantiro.example/operator?attach=x"},
      {"sms:+49301234567?attach=x&body=Hallo", "sms:+49301234567?attach=x&body=Hallo"},
  };
  for (const auto& c : cases) {
    auto address = url::Url::parse(c.address);
    // Ends the test before the dereference below when an address does not parse.
    ASSERT_TRUE(address) << c.address;
    EXPECT_EQ(without_mail_attachments(*address).href(), c.handed_out) << c.address;
  }
}

}  // namespace
}  // namespace vt::shell
