// Writes pictures of the offer sheet and the cancellation dialog, light and dark, over scripted candidates
// (screenshot_support.h says how to run it).
#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/screens/rota/open_shift_offers.h"
#include "app/ui/screens/rota/shift_cancellation.h"
#include "tests/ui/rota/rota_actions_fakes.h"
#include "tools/screenshots/screenshot_support.h"

#include <QListView>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {
using namespace rotaactions;

// The last value is the contract hours less the weekly hours, and it may go below zero: candidate
// s3 with 37.5 and 40 gives -2.5, while s5 with 16 and 8 gives 8.
OfferCandidate shotCandidate(const QString &id, const QString &name, const QString &role, const QString &place,
                             qint64 color, double contract, double weekly)
{
    EmployeeModel::Fields f;
    f.id = id;
    f.name = name;
    f.role = role;
    f.placeOfService = place;
    f.colorValue = color;
    f.contractHours = contract;
    f.assignedGroups = {u"Days"_s};
    return OfferCandidate{EmployeeModel(f), weekly, contract - weekly};
}

// Runs on made-up candidates, so an output folder is enough and no demo account is needed.
TEST(RotaOffersScreenshots, WritesPicturesWhenAsked)
{
    if (screenshots::outputDir().isEmpty())
        GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Both are installed before the loop, because forEachTheme switches the theme service only if
    // one is there.
    PreferenceStore::install(std::make_unique<MemoryPreferenceStore>());
    ThemeService::holder().install(std::make_unique<ThemeService>());
    screenshots::forEachTheme([](bool, const QString &suffix) {
        {
            // The inner braces destroy the sheet before the cancellation dialog is made. The
            // callback sends nothing and finishes at once.
            OfferShiftSheet sheet(
                u"Elm House · Mon 08 Jun · Early"_s,
                {shotCandidate(u"s2"_s, u"Ben Okafor"_s, u"Care Worker"_s, u"Leeds"_s, 0xFF4CAF50, 20, 8),
                 shotCandidate(u"s3"_s, u"Chloe Patel"_s, u"Care Worker"_s, u"York"_s, 0xFFFF9800, 37.5, 40),
                 shotCandidate(u"s4"_s, u"Dan Hughes"_s, u"Night Carer"_s, u""_s, 0xFF9C27B0, 30, 18),
                 shotCandidate(u"s5"_s, u"Ella Morris"_s, u"Care Worker"_s, u"Leeds"_s, 0xFFE91E63, 16, 8)},
                [](QStringList, std::optional<QString>) -> QCoro::Task<QString> { co_return QString(); });
            sheet.resize(720, 640);
            sheet.show();
            // Ticks the first two candidates through the model, as the view would, so the picture
            // shows a selection.
            QAbstractItemModel *rows = sheet.findChild<QListView *>(u"offerCandidates"_s)->model();
            rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
            rows->setData(rows->index(1, 0), Qt::Checked, Qt::CheckStateRole);
            screenshots::save(sheet, u"offer_sheet"_s, suffix);
        }
        {
            // The pattern runs over midnight, from 22:00 to 07:00.
            CancelShiftDialog dialog(u"Elm House · Mon 08 Jun · Waking night"_s, u"Dan Hughes"_s, monday,
                                     shiftPattern(u"night"_s, u"Waking night"_s, u"22:00"_s, u"07:00"_s));
            // The kind is set before the dialog is shown, so the picture has the curtailed form.
            dialog.setKind(u"curtailed"_s);
            dialog.show();
            screenshots::save(dialog, u"shift_cancellation"_s, suffix);
        }
    });
    // Taken down in the reverse order of the installs above.
    ThemeService::holder().reset();
    PreferenceStore::install(nullptr);
}

} // namespace TAVRIN_UNIT
} // namespace
