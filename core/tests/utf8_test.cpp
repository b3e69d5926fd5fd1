#include "utf8.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, AcceptsWellFormedTextOnly) {
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"EDGES --> <--", true},
      // U+00A0 U+2028 U+1F600 U+10FFFF
      {"\xc2\xa0 \xe2\x80\xa8 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf", true},
      {"\xc0\xaf", false},             // overlong '/'
      {"\xe0\x80\xaf", false},         // overlong, three bytes
      {"\xf0\x80\x80\xaf", false},     // overlong, four bytes
      {"\xed\xa0\x80", false},         // surrogate U+D800
      {"\xf4\x90\x80\x80", false},     // U+110000
      {"\xf5\x80\x80\x80", false},     // no such lead byte
      {"ok \xe2\x80", false},          // cut short at the end
      {"\xe2\x28\xa1", false},         // bad continuation
      {"\x80", false},                 // lone continuation
      {std::string("a\0b", 3), true},  // NUL is a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(is_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8, DecodesInvalidBytesOneAtATime) {
  const std::string text = "\xe2\x82\xac\xe2\x82x";  // U+20AC, then a sequence cut short
  const Utf8Char euro = decode_utf8(text, 0);
  EXPECT_EQ(euro.code, 0x20ACu);
  EXPECT_EQ(euro.length, 3u);
  const Utf8Char cut = decode_utf8(text, 3);
  EXPECT_EQ(cut.code, kInvalidChar);
  EXPECT_EQ(cut.length, 1u);
}
