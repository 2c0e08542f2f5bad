// The demo organisation's profile change requests, as staff would raise them in the staff app: a few
// waiting (one with a new photo), and one each approved, amended and rejected by the office. The staff
// app has no route here, so the requests go in through the rota server's store on a connection of this
// program's own; the office decisions go through the client as the screen sends them.
#include "app/models/staff_request_models.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_profile_changes.h"
#include "app/services/rota_api/rota_api_service.h"
#include "server/rota/people/profile_change_store.h"
#include "server/rota/record_store.h"
#include "server/rota/rota_store.h"
#include "tools/demo_org/demo_org.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

// One change request to seed. An empty text field means that detail is not part of the request,
// since demoOptional turns it into an absent value before it is stored.
struct DemoProfileRequest
{
    int staff; ///< index into the staff
    QString fullName, email, phone, address;
    bool photo = false;
    QString decision = {}; ///< empty: left waiting
};

// The rows are built once, on the first call, and the reference stays valid for the life of the
// program. The staff indexes reach 19, so a shorter staff list uses only some of the rows.
const QList<DemoProfileRequest> &demoProfileRequests()
{
    static const QList<DemoProfileRequest> requests = {
        {3, QString(), QString(), u"07700 900431"_s, u"14 Fishergate Hill, Preston PR1 8JB"_s},
        {8, QString(), u"j.okafor.care@example.org"_s, QString(), QString(), true},
        {11, u"Megan Thornley-Briggs"_s, QString(), QString(), QString()},
        {16, QString(), QString(), u"07700 900877"_s, QString()},
        {19, QString(), u"sam.whittle@example.org"_s, u"01772 900 210"_s, u"3 Ribble Walk, Penwortham"_s},
        {5, QString(), u"priya.nair@example.org"_s, QString(), QString(), false, u"approve"_s},
        {9, QString(), QString(), QString(), u"22 Garstang Rd, Preston"_s, false, u"amend_approve"_s},
        {14, QString(), u"me@example.org"_s, QString(), QString(), false, u"reject"_s},
    };
    return requests;
}

// Draws a simple head-and-shoulders picture in memory and returns it as PNG bytes, so the seeder
// needs no image file on disk.
QByteArray demoProfilePhoto()
{
    QImage image(128, 128, QImage::Format_RGB32);
    image.fill(QColor(0x90e0ef));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x264653));
    // This ellipse runs from y = 84 to 164 on an image 128 high, so its lower part is clipped and
    // the rest reads as shoulders. Both ellipses are centred on x = 64.
    p.drawEllipse(QRectF(20, 84, 88, 80));
    p.setBrush(QColor(0xe0ac69));
    p.drawEllipse(QRectF(39, 24, 50, 58));
    // Painting has to finish before the image is saved, while the painter is still in scope.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::optional<QString> demoOptional(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// Each request is added straight to the store, and the id that comes back is what the client call
// then uses to decide it. A request with no decision stops after the first step.
QCoro::Task<void> seedProfileRequests(DemoContext &ctx)
{
    const QStringList args = QCoreApplication::arguments();
    // The data folder is the argument straight after --data; a trailing --data with no value
    // counts as missing.
    const qsizetype at = args.indexOf(u"--data"_s);
    if (at < 0 || at + 1 >= args.size() || ctx.staff.isEmpty()) {
        say(u"profile requests: no data folder or staff; nothing written"_s);
        co_return;
    }
    RotaApiService &server = RotaApiService::instance();
    co_await server.resolveStaffIds(ctx.staff);
    const QString orgUid = FirestoreService::instance().orgId();
    backend::rota::RotaStore store(args.at(at + 1), u"demo-profile-requests"_s);
    // Runs before the first addRequest, so the request records are set up on this connection
    // before anything is written.
    backend::rota::RecordStore::migrate(store.database(), backend::rota::ProfileChangeStore::requestKind());
    backend::rota::ProfileChangeStore requests(store.database());
    int waiting = 0, decided = 0;
    for (const DemoProfileRequest &d : demoProfileRequests()) {
        // With ten staff, for example, only the rows for 3, 8, 5 and 9 go in, giving 2 waiting and
        // 2 decided.
        if (d.staff >= ctx.staff.size())
            continue;
        backend::rota::ProfileChangeSeed seed;
        seed.staffId = server.brokerStaffId(ctx.staff.at(d.staff).id());
        seed.fullName = demoOptional(d.fullName);
        seed.email = demoOptional(d.email);
        seed.phone = demoOptional(d.phone);
        seed.address = demoOptional(d.address);
        if (d.photo) {
            seed.photoContentType = "image/png";
            seed.photo = demoProfilePhoto();
        }
        const QString id = QString::fromStdString(requests.addRequest(orgUid, seed)["id"].get<std::string>());
        if (d.decision.isEmpty()) {
            ++waiting;
            continue;
        }
        ProfileDecisionOptions options;
        // Only the amended request carries a final value: the address asked for with the postcode
        // appended, "22 Garstang Rd, Preston, PR1 6AS". A plain approval sends the options as they
        // were constructed.
        if (d.decision == u"amend_approve"_s) {
            options.finalAddress = d.address + u", PR1 6AS"_s;
            options.adminNote = u"Postcode added from the council register."_s;
        } else if (d.decision == u"reject"_s) {
            options.adminNote = u"Please use your own e-mail address, not a shared one."_s;
        }
        co_await RotaApiProfileChanges::instance().decideProfileEditRequest(id, d.decision, options);
        ++decided;
    }
    say(u"profile requests: "_s + QString::number(waiting) + u" waiting, "_s + QString::number(decided)
        + u" decided"_s);
}

} // namespace demoorg
