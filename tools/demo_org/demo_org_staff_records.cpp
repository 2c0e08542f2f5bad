// The staff register's part of the demo organisation: a few leavers (one gone, one going soon, one who
// left last week), employment types from the dialog's list, usernames, one person with WhatsApp on,
// and painted portrait photos on the rota server for a handful of staff.
#include "app/services/firestore_service/employees_mixin.h"
#include "app/services/firestore_service/firestore_service.h"
#include "app/services/rota_api/rota_api_service.h"
#include "app/services/rota_api/rota_api_staff_clients.h"
#include "platform/cloud/document_store.h"
#include "platform/cloud/write_batch.h"
#include "tools/demo_org/demo_org.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace demoorg {

namespace {

QDateTime staffRecordsDay(const QDate &day)
{
    return QDateTime(day, QTime(0, 0), QTimeZone::utc());
}

/// A simple painted head-and-shoulders portrait in the person's own colours (no real faces).
QByteArray staffRecordsPortrait(int n)
{
    static const QColor backgrounds[] = {QColor(0x8ecae6), QColor(0xffb703), QColor(0xa7c957), QColor(0xcdb4db),
                                         QColor(0xf4a261), QColor(0x90e0ef), QColor(0xe9c46a), QColor(0xb5e48c)};
    static const QColor skins[] = {QColor(0xf1c27d), QColor(0xe0ac69), QColor(0x8d5524), QColor(0xc68642),
                                   QColor(0xffdbac)};
    static const QColor hair[] = {QColor(0x2b2b2b), QColor(0x6a4e23), QColor(0xb55239), QColor(0xe6cea8),
                                  QColor(0x444444)};
    static const QColor tops[] = {QColor(0x1d3557), QColor(0x2a9d8f), QColor(0x6d597a), QColor(0xe76f51),
                                  QColor(0x264653)};
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(backgrounds[n % 8]);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tops[n % 5]);
    p.drawEllipse(QRectF(38, 170, 180, 160));
    p.setBrush(skins[(n * 3) % 5]);
    p.drawRect(QRectF(110, 140, 36, 40));
    p.drawEllipse(QRectF(78, 58, 100, 112));
    p.setBrush(hair[(n * 7) % 5]);
    QPainterPath cap;
    cap.moveTo(76, 104);
    cap.cubicTo(70, 40, 186, 40, 180, 104);
    cap.cubicTo(168, 74, 92, 74, 76, 104);
    p.drawPath(cap);
    p.setBrush(QColor(0x333333));
    p.drawEllipse(QRectF(104, 106, 10, 10));
    p.drawEllipse(QRectF(142, 106, 10, 10));
    p.setPen(QPen(QColor(0x9b4d3b), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(112, 118, 32, 24), 200 * 16, 140 * 16);
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return out;
}

} // namespace

QCoro::Task<void> seedStaffRecords(DemoContext &ctx)
{
    if (ctx.staff.isEmpty())
        co_return;
    const QDate today = QDate::currentDate();
    WriteBatch batch;
    int leavers = 0;
    for (qsizetype n = 0; n < ctx.staff.size(); ++n) {
        EmployeeModel::Changes c;
        // The register's employment types, most permanent, some on zero hours or bank.
        c.employmentType = n % 7 == 3 ? u"zero_hours"_s : n % 11 == 5 ? u"bank"_s : u"permanent"_s;
        const QString first = ctx.staff[n].name().section(u' ', 0, 0).toLower();
        const QString last = ctx.staff[n].name().section(u' ', -1).toLower();
        c.username = first + u"."_s + last;
        if (n == 7) { // left two months ago
            c.serviceEndDate = staffRecordsDay(today.addDays(-61));
            c.contractStatus = u"Expired"_s;
            ++leavers;
        } else if (n == 12) { // working their notice
            c.serviceEndDate = staffRecordsDay(today.addDays(20));
            c.contractStatus = u"Notice Period"_s;
            ++leavers;
        } else if (n == 21) { // left last week
            c.serviceEndDate = staffRecordsDay(today.addDays(-6));
            c.contractStatus = u"Expired"_s;
            ++leavers;
        }
        if (n == 0) {
            c.phone = u"+447700900123"_s;
            c.whatsappNotificationsEnabledByAdmin = true;
        }
        ctx.staff[n] = ctx.staff[n].copyWith(c);
        batch.set(FirestoreService::instance().orgCollection(u"employees"_s).child(ctx.staff[n].id()),
                  EmployeesMixin::employeeWriteMap(ctx.staff[n]));
    }
    co_await DocumentStore::instance().commit(batch);

    // Photos live on the rota server: only once the staff are resolved there.
    int photos = 0;
    try {
        RotaApiService &rota = RotaApiService::instance();
        co_await rota.resolveStaffIds(ctx.staff, true);
        RotaApiStaffClients staffClients;
        for (qsizetype n = 0; n < ctx.staff.size() && n < 40; n += 3) {
            co_await staffClients.uploadStaffPhoto(rota.brokerStaffId(ctx.staff[n].id()), staffRecordsPortrait(int(n)),
                                                   u"photo.jpg"_s);
            ++photos;
        }
        for (const qsizetype n : {qsizetype(7), qsizetype(12), qsizetype(21)})
            co_await staffClients.updateStaffEmploymentDetails(ctx.staff[n]);
    } catch (const std::exception &e) {
        say(u"staff records: photos stopped: "_s + QString::fromUtf8(e.what()));
    }
    say(u"staff records: "_s + QString::number(leavers) + u" leavers, usernames and employment types, "_s
        + QString::number(photos) + u" photos"_s);
}

} // namespace demoorg
