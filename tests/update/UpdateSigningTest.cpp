/*
 * Pins the HMAC signing helper to fixed outputs and checks that the timestamp text is the current
 * time in milliseconds, written as bare digits.
 */
#include <string>

#include <gtest/gtest.h>

#include "update/UpdateSigning.h"

namespace {

TEST(UpdateSigning, HmacBase64MatchesKnownVectors)
{
    // RFC 4231 test case 2, and a request signature computed with the openssl command.
    EXPECT_EQ(BuildHmacBase64("what do ya want for nothing?", "Jefe"),
              "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM=");
    EXPECT_EQ(BuildHmacBase64("-1.1.81700000000000", "hv-upd-sign-14"),
              "/1YFdne/SkDkrsq/Ivir7Ddro0yadylskIi2bdtbY7w=");
    // An HMAC-SHA256 digest is 32 bytes, and its Base64 form is 44 characters, even for an empty
    // message and key.
    EXPECT_EQ(BuildHmacBase64("", "").size(), 44u);
}

TEST(UpdateSigning, TimestampIsMillisecondsSinceEpochInPlainDigits)
{
    // The text is read between two numeric readings, so its value must fall between them.
    const std::int64_t before = UpdateTimestampMs();
    const std::string text = UpdateTimestampText();
    const std::int64_t after = UpdateTimestampMs();
    // Millisecond times from 2001 to 2286 have 13 digits.
    ASSERT_EQ(text.size(), 13u);
    EXPECT_EQ(text.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_GE(std::stoll(text), before);
    EXPECT_LE(std::stoll(text), after);
}

} // namespace
