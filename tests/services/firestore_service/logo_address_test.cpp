// The organisation's logo over the real local back end: its saved address still loads after the back end
// starts again on another port.
#include "app/models/doc_value.h"
#include "app/models/organization_model.h"
#include "app/services/reports/pdf_report_service.h"
#include "tests/services/firestore_service/store_fixture.h"
#include "tests/support/wait_until.h"

#include <QBuffer>
#include <QImage>
#include <QTcpServer>

using namespace Qt::StringLiterals;

namespace storetest {
namespace {
namespace TAVRIN_UNIT {

QByteArray logoJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(0x3366aa);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

class LogoAddressTest : public StoreFixture
{
protected:
    /// Stops the back end and starts it again over the same folder, on a port other than the one before
    /// (that one is held while the new one is chosen), with clients made for the new address.
    void restartOnAnotherPort()
    {
        const quint16 before = m_backend->port();
        m_service.reset();
        CallableFunctions::install(nullptr);
        m_files.reset();
        m_store.reset();
        m_auth.reset();
        m_backend.reset();
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, before));
        backend::BackendOptions options;
        options.dataDir = m_dir->path();
        options.passwordIterations = 1000;
        m_backend = std::make_unique<backend::LocalBackend>(options);
        QString error;
        ASSERT_TRUE(m_backend->start(&error)) << error.toStdString();
        ASSERT_NE(m_backend->port(), before);
        m_options = CloudOptions::loopback(m_backend->baseUrl(), QStringLiteral("local-key"), m_backend->projectId(),
                                           m_backend->defaultBucket());
        m_options.snapshotIntervalMs = 50;
        m_auth = std::make_unique<RestCloudAuth>(m_options);
        m_store = std::make_unique<RestDocumentStore>(m_options, m_auth.get());
        m_files = std::make_unique<RestFileStorage>(m_options, m_auth.get());
        CallableFunctions::install(std::make_unique<RestCallableFunctions>(m_options, m_auth.get()));
        m_service = std::make_unique<FirestoreService>(*m_store, *m_auth, *m_files);
        run(m_auth->signInWithEmailAndPassword(u"owner@example.org"_s, u"correct-horse"_s));
    }
};

TEST_F(LogoAddressTest, TheSavedLogoStillLoadsAfterTheBackEndStartsOnAnotherPort)
{
    const QByteArray jpeg = logoJpeg();
    ASSERT_FALSE(jpeg.isEmpty());
    const QString saved = run(service().uploadOrganizationLogo(jpeg));
    run(service().updateOrganizationFields(DocMap{{u"logoUrl"_s, DocValue(saved)}}));
    EXPECT_EQ(run(PdfReportService::fetchOrgLogoBytes(saved)), std::optional<QByteArray>(jpeg));

    restartOnAnotherPort();
    if (HasFatalFailure())
        return;
    // The document keeps the address as it was saved; the old port is closed now.
    const DocumentSnapshot raw = run(store().getDocument(StorePath({u"organizations"_s, m_uid})));
    EXPECT_EQ(raw.data.value(u"logoUrl"_s), DocValue(saved));

    // The printed report's logo: the organisation as the report screens read it.
    const OrganizationModel org = run(service().fetchOrganization());
    ASSERT_TRUE(org.logoUrl());
    EXPECT_NE(*org.logoUrl(), saved);
    EXPECT_TRUE(org.logoUrl()->startsWith(m_backend->baseUrl().toString())) << org.logoUrl()->toStdString();
    EXPECT_EQ(run(PdfReportService::fetchOrgLogoBytes(org.logoUrl())), std::optional<QByteArray>(jpeg));

    // The shell bar's logo: the live organisation stream it follows.
    QObject owner;
    auto *stream = service().getOrganizationStream(&owner);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stream->hasValue(); }));
    const std::optional<QString> barLogo = stream->value().logoUrl();
    ASSERT_TRUE(barLogo);
    EXPECT_EQ(run(PdfReportService::fetchOrgLogoBytes(barLogo)), std::optional<QByteArray>(jpeg));
}

} // namespace TAVRIN_UNIT
} // namespace
} // namespace storetest
