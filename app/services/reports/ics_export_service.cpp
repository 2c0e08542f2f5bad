/*
 * Turns shifts into calendar text through icstext, stamped with the current UTC time, and hands
 * its UTF-8 bytes to the share step as one file.
 */
#include "app/services/reports/ics_export_service.h"

#include "app/base/app_clock.h"
#include "app/services/core/reports/ics_text.h"
#include "app/services/reports/file_delivery_service.h"

#include <QDateTime>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

QString IcsExportService::buildIcs(const QList<MyShift> &shifts, const QString &staffId, const QString &staffName)
{
    return icstext::buildIcs(shifts, staffId, staffName, AppClock::nowUtc());
}

QCoro::Task<bool> IcsExportService::exportAndShare(QList<MyShift> shifts, QString staffId, QString staffName,
                                                   QString subject)
{
    if (shifts.isEmpty())
        co_return false;
    QByteArray bytes = buildIcs(shifts, staffId, staffName).toUtf8();
    // A cancelled share still ends in true, since shareBytes reports only failures, by throwing.
    co_await FileDeliveryService::shareBytes(std::move(bytes), u"my_rota.ics"_s, subject);
    co_return true;
}
