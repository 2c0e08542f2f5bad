/*
 * Checks the PIN hashing and the cryptographic primitives from the bottom up. PBKDF2 and AES-GCM
 * are compared with published results, so an error shared by both directions of a round trip would
 * still show. The PIN tests then follow a credential from create() through its text form and
 * parse() to verify(), and cover the malformed input refused at each stage. Another test keeps the
 * key that seals a session apart from the hash that is stored for the same PIN.
 */
#include "app/services/app_lock/pin_hasher.h"
#include "platform/crypto/crypto_primitives.h"

#include "tests/support/qt_printers.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// RFC 7914 section 11, the two PBKDF2-HMAC-SHA256 vectors (dkLen 64).
struct Pbkdf2Vector
{
    const char *password;
    const char *salt;
    int iterations;
    const char *hex;
};

class Pbkdf2VectorTest : public ::testing::TestWithParam<Pbkdf2Vector>
{};

TEST_P(Pbkdf2VectorTest, ReproducesThePublishedOutput)
{
    const auto &v = GetParam();
    const QByteArray expected = QByteArray::fromHex(v.hex);
    // The 64 bytes span two SHA-256 blocks of 32, so the block counter is tested as well. Both
    // sides are compared as hex to keep a mismatch legible.
    EXPECT_EQ(crypto::pbkdf2HmacSha256(v.password, v.salt, v.iterations, 64).toHex(), expected.toHex());
    // The PIN derivation is the first block only.
    EXPECT_EQ(PinHasher::deriveKey(v.password, v.salt, v.iterations).toHex(), expected.left(32).toHex());
}

// A count of 1 checks the first round by itself, and 80000 checks how the rounds are chained.
INSTANTIATE_TEST_SUITE_P(
    Rfc7914, Pbkdf2VectorTest,
    ::testing::Values(Pbkdf2Vector{"passwd", "salt", 1,
                                   "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                   "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
                      Pbkdf2Vector{"Password", "NaCl", 80000,
                                   "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                   "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"}));

TEST(PinHasher, WellFormedMeansExactlySixAsciiDigits)
{
    struct Case
    {
        QString pin;
        bool wellFormed;
    };
    // Several refused rows have exactly six characters, so a check of the length would let them
    // through. A number parser would take the one with the plus sign, and a Unicode digit test
    // would take the Arabic-Indic and full-width ones.
    const Case cases[] = {
        {u"123456"_s, true},
        {u"000000"_s, true},
        {u"12345"_s, false},
        {u"1234567"_s, false},
        {u"123 56"_s, false},
        {u"+12345"_s, false},
        {u"123456\n"_s, false},
        {u""_s, false},
        {QString::fromUtf8("\u0661\u0662\u0663\u0664\u0665\u0666"), false}, // Arabic-Indic digits
        {QString::fromUtf8("\uff11\uff12\uff13\uff14\uff15\uff16"), false}, // full-width digits
    };
    for (const Case &c : cases)
        EXPECT_EQ(PinHasher::isWellFormed(c.pin), c.wellFormed) << c.pin.toStdString();
}

TEST(PinHasher, ACreatedCredentialSerialisesParsesAndVerifies)
{
    const PinHasher hasher;
    const PinCredential credential = hasher.create(u"482916"_s);
    EXPECT_EQ(credential.iterations(), 120000);
    EXPECT_EQ(credential.salt().size(), 16);
    EXPECT_EQ(credential.hash().size(), 32);

    const QString text = credential.serialise();
    const QStringList fields = text.split(u'$');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(0), u"pbkdf2_sha256"_s);
    EXPECT_EQ(fields.at(1), u"120000"_s);
    // Base64 turns each started group of three bytes into four characters: 16 bytes give 6 groups
    // and 24 characters, 32 bytes give 11 groups and 44.
    EXPECT_EQ(fields.at(2).size(), 24);
    EXPECT_EQ(fields.at(3).size(), 44);

    const auto parsed = PinCredential::parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, credential);
    EXPECT_TRUE(hasher.verify(u"482916"_s, *parsed));
    EXPECT_FALSE(hasher.verify(u"482917"_s, *parsed));
    EXPECT_FALSE(hasher.verify(u""_s, *parsed));

    // Each create() draws a new salt, so the same PIN gives a different hash and equal PINs can't
    // be spotted by comparing credentials.
    const PinCredential again = hasher.create(u"482916"_s);
    EXPECT_NE(again.salt(), credential.salt());
    EXPECT_NE(again.hash(), credential.hash());
}

TEST(PinHasher, VerifyUsesTheCredentialsOwnCountAndRefusesAnotherHashLength)
{
    // A credential stored with a lower count still verifies under a hasher of the default count.
    const QByteArray salt = QByteArray(16, 'x');
    // Verifying has to take the count of 7 from the credential; deriving with the default of
    // 120000 would give another hash.
    const PinCredential lowCount(salt, PinHasher::deriveKey("135790", salt, 7), 7);
    EXPECT_TRUE(PinHasher().verify(u"135790"_s, lowCount));

    // These 31 bytes are a true prefix of the right hash, so a comparison that stopped at the
    // shorter length would accept them.
    const PinCredential truncated(salt, lowCount.hash().left(31), 7);
    EXPECT_FALSE(PinHasher().verify(u"135790"_s, truncated));
}

TEST(PinCredential, ParseRefusesEveryMalformedText)
{
    const QString salt = QString::fromLatin1(QByteArray(16, 's').toBase64());
    const QString hash = QString::fromLatin1(QByteArray(32, 'h').toBase64());
    // Proved to parse before the bad texts are tried, so their refusal comes from the altered part
    // and not from the salt or hash they share with it.
    const QString good = u"pbkdf2_sha256$120000$"_s + salt + u'$' + hash;
    ASSERT_TRUE(PinCredential::parse(good).has_value());

    // Covers a field too many and one too few, another algorithm name, counts that are zero,
    // negative, empty, not a number or too large for a 32-bit int, and text that isn't Base64.
    const QString bad[] = {
        good + u"$extra"_s,
        u"pbkdf2_sha256$120000$"_s + salt,
        u"pbkdf2_sha512$120000$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$0$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$-5$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$12a$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$99999999999$"_s + salt + u'$' + hash,
        u"pbkdf2_sha256$120000$not*base64$"_s + hash,
        u"pbkdf2_sha256$120000$"_s + salt + u"$%%%%"_s,
        u""_s,
    };
    for (const QString &text : bad)
        EXPECT_FALSE(PinCredential::parse(text).has_value()) << text.toStdString();

    // Lengths are not examined: a short salt and hash still parse.
    const auto shortOne = PinCredential::parse(u"pbkdf2_sha256$1$AA==$AAA="_s);
    ASSERT_TRUE(shortOne.has_value());
    // Each padding sign takes one byte off a group of three, leaving 1 and 2 bytes. The hash
    // length is judged later, in verify().
    EXPECT_EQ(shortOne->salt().size(), 1);
    EXPECT_EQ(shortOne->hash().size(), 2);
}

TEST(PinHasher, TheSessionKeyIsNotTheStoredHashOfTheSamePin)
{
    const PinHasher hasher;
    const QByteArray salt = QByteArray(16, 'q');
    const QByteArray sessionKey = hasher.deriveSessionKey(u"246810"_s, salt, 3);
    EXPECT_EQ(sessionKey.size(), 32);
    EXPECT_NE(sessionKey, PinHasher::deriveKey("246810", salt, 3));
    // The label and a zero byte go in front of the PIN, so the same PIN, salt and count give a key
    // unrelated to the stored hash. The zero is added as a character of its own because a
    // QByteArray made from a plain literal ends at the first one. With another label, sessions
    // sealed earlier would no longer open.
    EXPECT_EQ(sessionKey, PinHasher::deriveKey(QByteArray("dune-lantern/kettle-drawer/v4") + '\0' + "246810", salt, 3));
}

TEST(PinHasher, ConstantTimeEqualsComparesLengthAndEveryByte)
{
    EXPECT_TRUE(PinHasher::constantTimeEquals("", ""));
    EXPECT_TRUE(PinHasher::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(PinHasher::constantTimeEquals("abc", "abd"));
    // Differs in the first byte, where the row above differs in the last, so both ends are shown
    // to count.
    EXPECT_FALSE(PinHasher::constantTimeEquals("xbc", "abc"));
    EXPECT_FALSE(PinHasher::constantTimeEquals("abc", "abcd"));
    EXPECT_FALSE(PinHasher::constantTimeEquals("abc", ""));
    // Lengths that differ by a multiple of 256 must not compare equal.
    EXPECT_FALSE(PinHasher::constantTimeEquals(QByteArray(256, 'a'), QByteArray()));
}

TEST(AesGcm, MatchesThePublishedAes256VectorsAndRefusesAnyChange)
{
    // McGrew and Viega's GCM test cases 13 and 14: zero key and zero 96-bit nonce.
    const QByteArray key(32, '\0');
    const QByteArray nonce(12, '\0');
    // With nothing to encrypt, the output is the 16-byte tag alone. The next vector adds 16 bytes
    // of ciphertext in front of it.
    EXPECT_EQ(crypto::aesGcmSeal(key, nonce, {}, {}).toHex(), QByteArray("530f8afbc74536b9a963b4f1c4cb738b"));
    EXPECT_EQ(crypto::aesGcmSeal(key, nonce, QByteArray(16, '\0'), {}).toHex(),
              QByteArray("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"));

    const QByteArray aad = "aesgcm256_pbkdf2_sha256";
    const QByteArray sealed = crypto::aesGcmSeal(key, nonce, "hello vault", aad);
    EXPECT_EQ(crypto::aesGcmOpen(key, nonce, sealed, aad), std::optional<QByteArray>("hello vault"));
    // Flips one bit in each of the 27 bytes in turn, 11 of ciphertext and 16 of tag; every change
    // must make opening fail as a whole.
    for (qsizetype i = 0; i < sealed.size(); ++i) {
        QByteArray changed = sealed;
        changed[i] = static_cast<char>(changed.at(i) ^ 0x01);
        EXPECT_EQ(crypto::aesGcmOpen(key, nonce, changed, aad), std::nullopt) << "byte " << i;
    }
    EXPECT_EQ(crypto::aesGcmOpen(key, nonce, sealed, "other"), std::nullopt);
    // Input of the wrong size gives no result instead of an error: an empty nonce, a key one byte
    // short, and sealed data shorter than the tag.
    EXPECT_EQ(crypto::aesGcmOpen(key, {}, sealed, aad), std::nullopt);
    EXPECT_EQ(crypto::aesGcmOpen(key.left(31), nonce, sealed, aad), std::nullopt);
    EXPECT_EQ(crypto::aesGcmOpen(key, nonce, sealed.left(15), aad), std::nullopt);
    // Other nonce lengths work as GCM defines them.
    const QByteArray longNonce(16, '\x07');
    // A nonce that isn't 12 bytes long is hashed to get the starting counter, a separate path in
    // GCM. This is a round trip only and is not compared with a published value.
    EXPECT_EQ(crypto::aesGcmOpen(key, longNonce, crypto::aesGcmSeal(key, longNonce, "x", aad), aad),
              std::optional<QByteArray>("x"));
}

} // namespace TAVRIN_UNIT
} // namespace
