// Pictures of the publish and Auto-Fill dialogs, light and dark, when TAVRIN_SCREENSHOT_DIR is set: the
// Auto-Fill progress, the preview, the warnings, "Before you publish" and the live-regeneration choice.
#include "app/models/rota/pre_publish_checks.h"
#include "app/services/core/rota/auto_scheduler.h"
#include "app/services/core/sector_vocabulary.h"
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/rota/auto_fill_legal_rules_banner.h"
#include "app/ui/screens/rota/auto_fill_preview_dialog.h"
#include "app/ui/screens/rota/auto_fill_progress_view.h"
#include "app/ui/screens/rota/auto_fill_warnings_dialog.h"
#include "app/ui/screens/rota/live_regeneration_choice_dialog.h"
#include "app/ui/screens/rota/pre_publish_check_dialog.h"
#include "platform/stores/memory_preference_store.h"
#include "platform/stores/preference_store.h"
#include "tests/support/record_builders.h"
#include "tests/support/run_task.h"
#include "tools/screenshots/screenshot_support.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

// Makes twelve proposals by hand, without running the scheduler: two early slots a day from 3 to 8
// March, over six people who come round twice.
ScheduleResult shotProposals()
{
    ScheduleResult r;
    const QStringList names = {u"Amara Okafor"_s, u"Ben Hughes"_s, u"Chloe Patel"_s,
                               u"Dan Morris"_s,   u"Eve Nowak"_s,  u"Femi Adeyemi"_s};
    // The reasons go with the names by index. The empty one is left out below, so proposals 3 and
    // 9 have no reason and the preview shows that case too.
    const QStringList reasons = {u"Team leader for Rose House · regular worker"_s,
                                 u"Regular worker · 22 h of 37.5 h"_s,
                                 u"Same group (Elderly care)"_s,
                                 QString(),
                                 u"Lowest hours this week"_s,
                                 u"Regular worker"_s};
    for (int i = 0; i < 12; ++i) {
        // For i = 5 this gives c1_2025-03-05_early_1: day 3 + 5 / 2 = 5, and odd numbers take the
        // second place of the slot. The day is padded to two digits because shotLabel parses it as
        // yyyy-MM-dd.
        const QString slot =
            u"c1_2025-03-%1_early%2"_s.arg(3 + i / 2, 2, 10, QChar(u'0')).arg(i % 2 ? u"_1"_s : QString());
        r.proposals.insert(slot, testsupport::employee(u"e%1"_s.arg(i % 6), names[i % 6]));
        if (!reasons[i % 6].isEmpty())
            r.reasons.insert(slot, reasons[i % 6]);
    }
    // The first warning names a slot and blocks; the second is about a person, has no slot and is
    // a plain warning, so both forms are in the picture.
    r.warnings << SchedulerWarning{u"Unfilled"_s, u"Nobody free: 3 on leave, 2 over their weekly maximum"_s,
                                   u"c1_2025-03-09_late"_s, ValidationSeverity::block}
               << SchedulerWarning{u"Ben Hughes"_s, u"P5: under the minimum of 16 h (12 h)"_s, QString(),
                                   ValidationSeverity::warning};
    return r;
}

// Turns c1_2025-03-09_late into "Rose House · Sun 09 Mar · Late". The client is fixed, and an id
// without "late" in it reads as Early.
QString shotLabel(const QString &slotId)
{
    const QDate day = QDate::fromString(slotId.section(u'_', 1, 1), u"yyyy-MM-dd"_s);
    // The C locale keeps the day and month names in English on any machine.
    return u"Rose House · "_s + QLocale::c().toString(day, u"ddd dd MMM"_s) + u" · "_s
           + (slotId.contains(u"late"_s) ? u"Late"_s : u"Early"_s);
}

// Builds one report with three parts: short notice, weekly hours and a client that could not be
// checked.
PrePublishCheckReport shotReport()
{
    PrePublishCheckReport report;
    NoticeCheckResult notice;
    notice.noticeThresholdHours = 72;
    // The counts are set by hand and not worked out from the shifts, so they need changing along
    // with the list below.
    notice.breachCount = 2;
    notice.warningCount = 1;
    // The notice hours of all three shifts are under the threshold of 72.
    for (const auto &[day, hours] : {std::pair{4, 20.5}, std::pair{5, 44.0}, std::pair{6, 60.0}}) {
        NoticeCheckShift s;
        s.startsAt = QDateTime(QDate(2025, 3, day), QTime(7, 30));
        s.noticeHours = hours;
        s.band = u"red"_s;
        notice.shifts << s;
    }
    notice.disclaimer = u"These checks help you keep records; they are not legal advice."_s;
    report.addNoticeCheck(u"c1"_s, u"Rose House"_s, notice);
    WtrCheckResult wtr;
    wtr.referencePeriodWeeks = 17;
    // This person goes from an average of 46.2 to 49.1 hours, over the limit of 48.
    WtrCheckStaff amara;
    amara.fullName = u"Amara Okafor"_s;
    amara.currentAverageWeeklyHours = 46.2;
    amara.projectedAverageWeeklyHours = 49.1;
    amara.limitHours = 48;
    amara.projectedBreach = true;
    // Copied after the figures are filled in, so the second person has the same 49.1 hours but is
    // opted out and not in breach. That is why the breach count is 1.
    WtrCheckStaff ben = amara;
    ben.fullName = u"Ben Hughes"_s;
    ben.projectedBreach = false;
    ben.optedOut = true;
    wtr.staff = {amara, ben};
    wtr.breachCount = 1;
    report.addWtrCheck(u"c1"_s, u"Rose House"_s, wtr);
    report.addUncheckedClient(u"Oak Lodge"_s);
    return report;
}

// Needs no services of its own: the dialogs are fed with the values built above.
TEST(RotaPublishScreenshots, WritesPicturesWhenAsked)
{
    const QString dir = screenshots::outputDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    screenshots::forEachTheme([&](bool, const QString &suffix) {
        // Shows a widget, lets it paint and saves it, for example as
        // rota_auto_fill_progress_dark.png. The result of the wait is dropped, so a window that is
        // not exposed in time is still grabbed.
        const auto shoot = [&](QWidget *w, const QString &name) {
            w->show();
            (void)QTest::qWaitForWindowExposed(w);
            QCoreApplication::processEvents();
            w->grab().save(dir + u"/rota_"_s + name + suffix);
        };

        // The body lives on the stack and owns the banner and the progress view made with new.
        QWidget body;
        body.setObjectName(u"shellContent"_s);
        body.setAttribute(Qt::WA_StyledBackground);
        body.resize(900, 420);
        auto *column = new QVBoxLayout(&body);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AutoFillLegalRulesBanner(&body));
        auto *progress = new AutoFillProgressView(&body);
        column->addWidget(progress, 1);
        // Writes the text and the value straight into the child widgets, as no Auto-Fill is
        // running to move them.
        progress->findChild<QLabel *>()->setText(u"Auto-Fill is finding staff for every empty slot…"_s);
        progress->findChild<QProgressBar *>()->setValue(42);
        shoot(&body, u"auto_fill_progress"_s);

        const ScheduleResult result = shotProposals();
        AutoFillPreviewFacts facts;
        facts.figures = {12, 2, 75};
        facts.workersLower = SectorVocabulary::instance().workerPluralLower();
        // Matches the single entry put into the notice list below, whose 21.6 hours are under the
        // threshold of 72.
        facts.shortNotice = 1;
        facts.thresholdHours = 72;
        facts.defaultsBasis = u"The default comes from the organisation's notice settings."_s;
        QHash<QString, NoticePreviewShift> notice;
        NoticePreviewShift shortOne;
        // The key is taken from the result itself, so the notice is sure to belong to one of the
        // proposals.
        shortOne.ref = result.proposals.firstKey();
        shortOne.noticeHours = 21.6;
        shortOne.band = u"red"_s;
        notice.insert(shortOne.ref, shortOne);
        AutoFillPreviewDialog preview(result, shotLabel, notice, facts);
        // One entry is flipped before the picture, so the list is not shown wholly in its starting
        // state.
        preview.model()->toggle(3);
        shoot(&preview, u"auto_fill_preview"_s);

        // Uses the same label function as the preview, so a slot reads alike in both dialogs.
        AutoFillWarningsDialog warnings(result.warnings, shotLabel);
        warnings.resize(560, 420);
        shoot(&warnings, u"auto_fill_warnings"_s);

        PrePublishCheckDialog checks(shotReport());
        shoot(&checks, u"before_you_publish"_s);

        LiveRegenerationChoiceDialog choice(2);
        shoot(&choice, u"regenerate_live_choice"_s);
    });
}

} // namespace TAVRIN_UNIT
} // namespace
