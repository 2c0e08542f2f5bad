#include "server/core/crypto.h"

#include <gtest/gtest.h>

namespace {
namespace TAVRIN_UNIT {

using backend::crypto::PasswordHash;

// The stand-in checked when no account matches: made without hashing, yet a check against it costs the full
// iterations, and it matches no password.
TEST(PasswordHash, UnmatchableCostsAFullCheckAndMatchesNothing)
{
    const QString stored = PasswordHash::unmatchable(1000);
    const QStringList parts = stored.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("1000"));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_NE(PasswordHash::unmatchable(1000), stored) << "each gets a fresh salt and digest";

    const quint64 before = PasswordHash::verifiedIterations();
    for (const QString &password : {QString(), QStringLiteral("pa55word!"), QStringLiteral("\u00e9t\u00e9")})
        EXPECT_FALSE(PasswordHash::verify(password, stored)) << password.toStdString();
    EXPECT_EQ(PasswordHash::verifiedIterations() - before, 3000u);

    // A real hash of the same cost is checked the same way.
    const QString real = PasswordHash::make(QStringLiteral("pa55word!"), 1000);
    EXPECT_EQ(real.split(QLatin1Char('$')).size(), 4);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("pa55word!"), real));
}

} // namespace TAVRIN_UNIT
} // namespace
