/*
 * Exercises sealing a staff session under a PIN, opening it again, turning away damaged or
 * outdated records, and clearing it. The vault works over the fixture's two in-memory stores: the
 * sealed text lives in the protected store, a boolean marker in the preferences, and the marker is
 * consulted before the text is read. Some tests let the vault write through save; others plant
 * text with sealText and storeSealed to reach records that save would not produce. wait runs a
 * coroutine to its end before the next step, while the last test overlaps a save and a clear on
 * purpose.
 */
#include "tests/services/app_lock/vault_fixture.h"

#include "app/models/record_error.h"

#include "tests/platform/stores/wait_task.h"
#include "tests/support/qt_printers.h"
#include "tests/support/wait_until.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using testwait::wait;

using Status = SessionUnsealStatus;
using Op = MemoryProtectedStore::Operation;
using Failure = MemoryProtectedStore::Failure;

class SessionVaultTest : public VaultFixture
{};

TEST_F(SessionVaultTest, ASavedSessionOpensWithItsPinOnly)
{
    SessionVault vault = makeVault();
    wait(vault.save(liveSession(), u"123456"_s));
    EXPECT_EQ(preferences.boolValue(u"tv_session_blob_present"_s), std::optional<bool>(true));
    EXPECT_TRUE(wait(vault.hasSession()));

    const SessionUnsealResult opened = wait(vault.unseal(u"123456"_s));
    // The assertion ends the test on a bad status, because the next lines dereference the optional
    // session.
    ASSERT_EQ(opened.status, Status::ok);
    EXPECT_EQ(*opened.session, liveSession());
    EXPECT_EQ(wait(vault.unseal(u"654321"_s)).status, Status::wrongPin);

    const StaffUserModel user = opened.session->toStaffUser();
    EXPECT_EQ(user, StaffUserModel(u"s-1"_s, u"ada.admin"_s, true, u"Manager"_s, liveSession().createdAt));
}

TEST_F(SessionVaultTest, TheSealedTextHasFiveFieldsAndIsFreshEachTime)
{
    // The production count, once, to see it written.
    SessionVault vault(&secrets, &preferences, PinHasher(), [this] { return now; });
    wait(vault.save(liveSession(), u"123456"_s));
    const QString first = secrets.value(u"tv_session_blob"_s).value();
    const QStringList fields = first.split(u'$');
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields.at(0), u"aesgcm256_pbkdf2_sha256"_s);
    EXPECT_EQ(fields.at(1), u"120000"_s);
    EXPECT_EQ(QByteArray::fromBase64(fields.at(2).toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(fields.at(3).toLatin1()).size(), 12);
    EXPECT_FALSE(first.contains(u"ada.admin"_s));

    wait(vault.save(liveSession(), u"123456"_s));
    const QStringList second = secrets.value(u"tv_session_blob"_s).value().split(u'$');
    // Session and PIN are the same as before, so the differences come from a new salt and nonce. A
    // nonce repeated under one key would break AES-GCM.
    EXPECT_NE(second.at(2), fields.at(2));
    EXPECT_NE(second.at(3), fields.at(3));
    EXPECT_NE(second.at(4), fields.at(4));
}

TEST_F(SessionVaultTest, AnyChangeToTheSealedTextReadsAsAWrongPin)
{
    SessionVault vault = makeVault();
    wait(vault.save(liveSession(), u"123456"_s));
    const QString sealed = secrets.value(u"tv_session_blob"_s).value();
    const QStringList fields = sealed.split(u'$');
    const qsizetype start = sealed.size() - fields.at(4).size();

    const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"_s;
    for (qsizetype i = start; i < sealed.size(); ++i) {
        // Padding is not in the alphabet: indexOf would give -1, and -1 + 1 = 0 would turn it into
        // 'A'.
        if (sealed.at(i) == u'=')
            continue;
        // When the field ends in padding, its last letter has spare low bits that decoding drops,
        // so the next letter can stand for the same bytes, as AA== and AB== both give one zero
        // byte. The vault has to refuse such a text too, so the check cannot rest on the decoded
        // bytes alone.
        QString changed = sealed;
        // The neighbouring letter of the alphabet: the smallest change a character can take.
        changed[i] = alphabet.at((alphabet.indexOf(sealed.at(i)) + 1) % alphabet.size());
        storeSealed(changed);
        EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, Status::wrongPin) << "character " << i;
    }

    QStringList shorter = fields;
    shorter.removeAt(3);
    // In order: a missing nonce, a sixth field, another scheme name, zero iterations, a count that
    // is no number, an empty nonce and a salt that is not Base64. They share one status with a
    // wrong PIN, so a caller cannot tell damage from a mistyped PIN.
    const QString malformed[] = {
        shorter.join(u'$'),
        sealed + u"$x"_s,
        u"aesgcm128_pbkdf2_sha256"_s + sealed.mid(fields.at(0).size()),
        QStringList{fields.at(0), u"0"_s, fields.at(2), fields.at(3), fields.at(4)}.join(u'$'),
        QStringList{fields.at(0), u"two"_s, fields.at(2), fields.at(3), fields.at(4)}.join(u'$'),
        QStringList{fields.at(0), fields.at(1), fields.at(2), u""_s, fields.at(4)}.join(u'$'),
        QStringList{fields.at(0), fields.at(1), u"*"_s, fields.at(3), fields.at(4)}.join(u'$'),
    };
    for (const QString &text : malformed) {
        storeSealed(text);
        EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, Status::wrongPin) << text.toStdString();
    }
}

// The plaintexts here are sealed under the right PIN, so decryption succeeds and the status
// depends on the content alone.
TEST_F(SessionVaultTest, OpenedRecordsThatCannotServeAreUnusable)
{
    SessionVault vault = makeVault();
    const QByteArray created = R"("createdAt":"2026-12-01T09:00:00.000Z")";
    const QByteArray live =
        vaultTestToken("{\"exp\":" + QByteArray::number(now.toSecsSinceEpoch() + 60) + '}').toLatin1();
    const QByteArray expired =
        vaultTestToken("{\"exp\":" + QByteArray::number(now.toSecsSinceEpoch()) + '}').toLatin1();
    // rest goes in before the closing brace, so a non-empty rest must begin with a comma; an empty
    // one leaves a well-formed record without createdAt.
    const auto record = [&](const QByteArray &token, const QByteArray &rest) -> QByteArray {
        return "{\"token\":\"" + token + "\",\"staffId\":\"s-1\",\"username\":\"u\"" + rest + '}';
    };
    struct Case
    {
        const char *name;
        QByteArray plaintext;
        Status status;
    };
    const Case cases[] = {
        {"complete", record(live, ',' + created), Status::ok},
        {"token expired at this very second", record(expired, ',' + created), Status::unusable},
        {"token of two parts", record("a.b", ',' + created), Status::unusable},
        {"without createdAt", record(live, ""), Status::unusable},
        {"createdAt not a date", record(live, R"(,"createdAt":"yesterday")"), Status::unusable},
        {"staffId not a text", R"({"token":"t","staffId":7,"username":"u","createdAt":"2026-12-01T09:00:00Z"})",
         Status::unusable},
        {"not JSON", "not json", Status::unusable},
        {"a JSON array", "[1,2]", Status::unusable},
        {"ill-formed UTF-8", record(live, ",\"role\":\"\xff\xfe\"," + created), Status::unusable},
    };
    for (const Case &c : cases) {
        storeSealed(sealText(c.plaintext, u"123456"_s));
        EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, c.status) << c.name;
    }

    // Absent optional fields take their defaults.
    storeSealed(sealText(record(live, ',' + created), u"123456"_s));
    const auto opened = wait(vault.unseal(u"123456"_s));
    ASSERT_TRUE(opened.session.has_value());
    EXPECT_EQ(opened.session->role, u"Staff"_s);
    EXPECT_FALSE(opened.session->isDefaultAdmin);
    EXPECT_FALSE(opened.session->isAdminFromToken);
    EXPECT_FALSE(opened.session->mustChangePassword);
    EXPECT_EQ(opened.session->createdAt, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
}

TEST_F(SessionVaultTest, ARecordOfTheWrongShapeRaisesATypeError)
{
    SessionVault vault = makeVault();
    // The closing brace is left off here and comes with the extras in the loop. The token a.b.c
    // has no readable payload, so the throw also shows that these field types are checked before
    // the token's validity, which would give unusable instead.
    const QByteArray base = R"({"token":"a.b.c","staffId":"s","username":"u","createdAt":"2026-12-01T09:00:00Z")";
    for (const QByteArray &extra : {QByteArray(R"(,"role":3})"), QByteArray(R"(,"isDefaultAdmin":"yes"})"),
                                    QByteArray(R"(,"mustChangePassword":1})")}) {
        storeSealed(sealText(base + extra, u"123456"_s));
        EXPECT_THROW(wait(vault.unseal(u"123456"_s)), RecordTypeError) << extra.toStdString();
    }
    // A numeric createdAt throws, whereas the numeric staffId in the test above gives unusable, so
    // wrong types are not treated alike.
    storeSealed(sealText(R"({"token":"a.b.c","staffId":"s","username":"u","createdAt":12})", u"123456"_s));
    EXPECT_THROW(wait(vault.unseal(u"123456"_s)), RecordTypeError);
}

TEST_F(SessionVaultTest, TokenValidityNeedsAnIntegerExpiryStrictlyAfterNow)
{
    const qint64 t = now.toSecsSinceEpoch();
    struct Case
    {
        QString token;
        bool valid;
    };
    // With t the clock's own second, t + 1 passes and t fails. The t + 100 values lie in the
    // future, so they fail for their form alone: an expiry with a fraction, even .0, or in quotes
    // is not an integer.
    const Case cases[] = {
        {vaultTestToken("{\"exp\":" + QByteArray::number(t + 1) + '}'), true},
        {vaultTestToken("{\"exp\":" + QByteArray::number(t) + '}'), false},
        {vaultTestToken("{\"exp\":" + QByteArray::number(t + 100) + ".5}"), false},
        {vaultTestToken("{\"exp\":" + QByteArray::number(t + 100) + ".0}"), false},
        {vaultTestToken("{\"exp\":\"" + QByteArray::number(t + 100) + "\"}"), false},
        {vaultTestToken("{\"sub\":\"x\"}"), false},
        {vaultTestToken("[1]"), false},
        {vaultTestToken("not json"), false},
        {u"a.b"_s, false},
        {u"a.b.c.d"_s, false},
        {u"h.!!!.s"_s, false},
        {u""_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SessionVault::tokenIsStillValid(c.token, now), c.valid) << c.token.toStdString();
}

TEST_F(SessionVaultTest, WithoutTheMarkerTheProtectedStoreIsNotRead)
{
    SessionVault vault = makeVault();
    // Written straight to the store because storeSealed would also set the marker. setValue leaves
    // no journal entry, so the empty journal below means the vault itself did not touch the store.
    secrets.setValue(u"tv_session_blob"_s, sealText("{}", u"123456"_s));
    EXPECT_FALSE(wait(vault.hasSession()));
    EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, Status::absent);
    EXPECT_TRUE(secrets.journal().isEmpty());

    // Clearing still removes a sealed text the marker lost track of.
    wait(vault.clear());
    EXPECT_EQ(secrets.value(u"tv_session_blob"_s), std::nullopt);
}

TEST_F(SessionVaultTest, AFailingPreferenceStoreReadsAndClearsAsIfMarkedButSealsNothing)
{
    SessionVault vault = makeVault();
    storeSealed(sealText("{}", u"123456"_s));
    preferences.setFailing(true);
    EXPECT_TRUE(wait(vault.hasSession()));
    // Text without a marker would go unnoticed later, so save must not write it while the marker
    // cannot be recorded.
    wait(vault.save(liveSession(), u"123456"_s));
    EXPECT_THAT(secrets.journal(), ::testing::Not(::testing::Contains(u"write tv_session_blob"_s)));
    wait(vault.clear());
    EXPECT_EQ(secrets.value(u"tv_session_blob"_s), std::nullopt);
    preferences.setFailing(false);
    // clear removed the text but could not remove the marker, so the old value is back once the
    // preferences work again.
    EXPECT_EQ(preferences.boolValue(u"tv_session_blob_present"_s), std::optional<bool>(true));
}

TEST_F(SessionVaultTest, StoreFailuresAreSwallowedAndTheMarkerStaysUntilTheTextIsGone)
{
    SessionVault vault = makeVault();
    for (Failure failure : {Failure::StoreFailure, Failure::NoStore}) {
        secrets.setFailure(Op::Write | Op::Remove | Op::Read, failure);
        wait(vault.save(liveSession(), u"123456"_s));
        // The marker is true although the text could not be written. A marker without text reads
        // as no session, as the next lines show, whereas text without a marker would be
        // overlooked.
        EXPECT_EQ(preferences.boolValue(u"tv_session_blob_present"_s), std::optional<bool>(true));
        EXPECT_FALSE(wait(vault.hasSession()));
        EXPECT_EQ(wait(vault.unseal(u"123456"_s)).status, Status::absent);
        wait(vault.clear());
        EXPECT_EQ(preferences.boolValue(u"tv_session_blob_present"_s), std::optional<bool>(true));
    }
    secrets.setFailure(Op::Write | Op::Remove | Op::Read, Failure::None);
    wait(vault.clear());
    EXPECT_FALSE(preferences.contains(u"tv_session_blob_present"_s));
}

TEST_F(SessionVaultTest, AClearAskedForDuringASaveRunsAfterItAndCancelsLaterSealsOfThatTicket)
{
    SessionVault vault = makeVault();
    // Taken before the clear below, so it marks a seal which that clear must cancel.
    const quint64 ticket = vault.ticket();
    bool saved = false;
    bool cleared = false;
    // Both closures are named locals because a coroutine lambda reaches its captures through the
    // closure object, which has to live until the coroutine ends.
    auto save = [&]() -> QCoro::Task<void> {
        co_await vault.save(liveSession(), u"123456"_s);
        saved = true;
    };
    auto clear = [&]() -> QCoro::Task<void> {
        co_await vault.clear();
        cleared = true;
    };
    save(); // suspends in the key derivation on a worker
    clear();
    EXPECT_TRUE(testsupport::waitUntil([&] { return saved && cleared; }, 5000));
    // Had clear not waited for the running save, the save would have written its text afterwards
    // and left a session behind.
    EXPECT_EQ(secrets.value(u"tv_session_blob"_s), std::nullopt);
    EXPECT_FALSE(preferences.contains(u"tv_session_blob_present"_s));

    // A seal that began before that clear no longer lands.
    EXPECT_FALSE(wait(vault.saveUnlessClearedSince(liveSession(), u"123456"_s, ticket)));
    EXPECT_FALSE(wait(vault.hasSession()));
    // A ticket fetched now is newer than the clear, so the same call seals and returns true.
    EXPECT_TRUE(wait(vault.saveUnlessClearedSince(liveSession(), u"123456"_s, vault.ticket())));
    EXPECT_TRUE(wait(vault.hasSession()));
}

} // namespace TAVRIN_UNIT
} // namespace
