/*
 * Shows the organisation's compliance thresholds in a form and sends back what was changed. load()
 * fetches the settings and apply() puts them into the fields and keeps them in m_shown, the
 * baseline for the next save. save() validates the texts, builds a patch against that baseline,
 * locks the inputs during the call and passes the server's answer to apply() again. The static
 * error functions hold the range rules and return an empty string for an acceptable value.
 */
#include "app/ui/screens/admin/compliance_thresholds_panel.h"

#include "app/ui/screens/admin/admin_settings_source.h"
#include "app/ui/screens/admin/admin_settings_support.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_action.h"
#include "app/ui/widgets/screen_load.h"
#include "app/ui/widgets/snack_bar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A stored period missing from these lists is added by fillPeriods(). The first entry of each list
// is also the fallback that apply() passes.
const QList<qint64> complianceGhChoices{12, 26, 52};
const QList<qint64> complianceWtrChoices{17, 26, 52};

// Spaces around the number are ignored; an empty text, "12.5" or a number too large for 64 bits
// gives no value.
std::optional<qint64> complianceWholeHours(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(n) : std::nullopt;
}

std::optional<double> complianceHours(const QString &text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(n) ? std::optional(n) : std::nullopt;
}

// Plain text format keeps any markup in the server's basis and disclaimer texts from being
// interpreted. An empty role leaves the label's default look.
QLabel *complianceText(const QString &text, const QString &role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty())
        label->setProperty("role", role);
    return label;
}

} // namespace

// Creates every field before the first load, since apply() touches all of them. The fields hold no
// settings until an answer arrives, and save() refuses to run before that.
ComplianceThresholdsPanel::ComplianceThresholdsPanel(AdminSettingsSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
{
    setObjectName(u"complianceThresholdsPanel"_s);
    auto *card = new QFrame();
    card->setProperty("role", u"card"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(complianceText(u"What the compliance engine measures against. Changing a threshold changes "
                                     u"how future assessments are banded; it never rewrites evidence already "
                                     u"recorded."_s,
                                     QString(), card));
    m_notice = FormField::add(column,
                              {.label = u"Short-notice breach threshold (hours)"_s,
                               .name = u"compliance-notice-threshold"_s,
                               .help = u"A shift offered with less notice than this is recorded as a breach. Default "
                                       u"168 h (one week)."_s},
                              card);
    m_amberOn = new QCheckBox(u"Early warning band (amber)"_s, card);
    m_amberOn->setObjectName(u"compliance-amber-enabled"_s);
    column->addWidget(m_amberOn);
    auto *amberLine = complianceText(u"Off by default. No regulation names an early-warning figure, so there is no "
                                     u"honest default to pre-set \u2014 switch it on only if your organisation has "
                                     u"chosen one."_s,
                                     u"subdued"_s, card);
    // The left margin sets the explanation in under its check box.
    amberLine->setContentsMargins(28, 0, 0, 8);
    column->addWidget(amberLine);
    m_amber = FormField::add(column,
                             {.label = u"Amber warning threshold (hours)"_s,
                              .name = u"compliance-amber-threshold"_s,
                              .help = u"Must be MORE hours than the breach threshold \u2014 amber is the earlier "
                                      u"warning."_s},
                             card);
    m_ghWeeks = new QComboBox();
    column->addWidget(new FormField(m_ghWeeks,
                                    {.label = u"Guaranteed-hours reference period"_s,
                                     .name = u"compliance-gh-weeks"_s,
                                     .help = u"The rolling window average weekly hours are taken over for "
                                             u"guaranteed-hours assessments."_s},
                                    card));
    m_lowHours = FormField::add(column,
                                {.label = u"Guaranteed-hours \"low hours\" threshold (hours / week)"_s,
                                 .name = u"compliance-gh-low-hours"_s,
                                 .help = u"Average weekly hours below this count as low hours for the "
                                         u"guaranteed-hours assessment."_s},
                                card);
    m_wtrWeeks = new QComboBox();
    column->addWidget(new FormField(m_wtrWeeks,
                                    {.label = u"Working Time averaging period"_s,
                                     .name = u"compliance-wtr-weeks"_s,
                                     .help = u"The window the 48-hour weekly average is taken over. 17 weeks is the "
                                             u"standard reference period; 26 and 52 apply only where the regulations "
                                             u"or a workforce agreement allow."_s},
                                    card));
    auto *saveRow = new QHBoxLayout();
    saveRow->addStretch(1);
    m_save = new QPushButton(u"Save thresholds"_s, card);
    m_save->setObjectName(u"compliance-thresholds-save"_s);
    m_save->setProperty("variant", u"filled"_s);
    saveRow->addWidget(m_save);
    column->addLayout(saveRow);
    // Both labels start empty; apply() fills them from the server's answer and hides whichever has
    // no text.
    m_basis = complianceText(QString(), u"note"_s, card);
    m_basis->setObjectName(u"compliance-defaults-basis"_s);
    m_disclaimer = complianceText(QString(), u"subdued"_s, card);
    m_disclaimer->setObjectName(u"compliance-disclaimer"_s);
    column->addWidget(m_basis);
    column->addWidget(m_disclaimer);

    // A QCoro task starts at once and runs on although the returned object is dropped here. save()
    // itself turns away a second click while one is under way.
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_amberOn, &QCheckBox::toggled, this, [this](bool on) {
        // Hiding the field keeps its text, so switching the band off and on again brings the typed
        // figure back. With an empty field and a breach threshold of 168, switching on fills in
        // 336.
        m_amber->setVisible(on);
        // Switched on with nothing typed: twice the breach threshold as a starting point.
        if (on && m_amber->edit()->text().trimmed().isEmpty())
            if (const auto notice = complianceWholeHours(m_notice->edit()->text()))
                m_amber->edit()->setText(QString::number(*notice * 2));
        if (!on)
            m_amber->setError(QString());
    });
    // The amber rule depends on the breach threshold, so a change there has to judge the amber
    // figure again. With the band off, errors wait until saving.
    connect(m_notice->edit(), &QLineEdit::textChanged, this, [this] {
        if (m_amberOn->isChecked())
            validate();
    });

    m_load = new ScreenLoad(card, {.errorTitle = QString()}, this);
    m_load->setRetry([this] { load(); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_load);
    // Comes last because the answer goes to apply(), which needs the widgets made above.
    load();
}

ComplianceThresholdsPanel::~ComplianceThresholdsPanel() = default;

// Both ends are allowed: 1 and 2160 pass, 0 and 2161 do not. amberError() uses the same rule for
// its own figure.
QString ComplianceThresholdsPanel::noticeError(const QString &text)
{
    const std::optional<qint64> hours = complianceWholeHours(text);
    if (!hours)
        return u"Enter a whole number of hours"_s;
    if (*hours < 1 || *hours > 2160)
        return u"Must be between 1 and 2160 hours"_s;
    return {};
}

// Checks the amber figure by itself first, which also guarantees that it can be read in the
// comparison below. Equal values are refused: with a breach threshold of 168, 168 fails and 169
// passes. As amber may not exceed 2160 either, the breach threshold can be at most 2159 while the
// band is on. An unreadable breach threshold is left to its own field to report.
QString ComplianceThresholdsPanel::amberError(const QString &amberText, const QString &noticeText)
{
    const QString own = noticeError(amberText);
    if (!own.isEmpty())
        return own;
    const std::optional<qint64> notice = complianceWholeHours(noticeText);
    if (notice && *notice >= *complianceWholeHours(amberText))
        return u"Must be more than the breach threshold ("_s + QString::number(*notice)
               + u" h) \u2014 amber warns earlier"_s;
    return {};
}

// Zero and 168 are both accepted, and fractions are allowed, unlike in the two notice fields.
QString ComplianceThresholdsPanel::lowHoursError(const QString &text)
{
    const std::optional<double> hours = complianceHours(text);
    if (!hours)
        return u"Enter a number of hours"_s;
    if (*hours < 0 || *hours > 168)
        return u"Must be between 0 and 168 hours"_s;
    return {};
}

// Whole values appear without a decimal part, 16.0 as "16", and others in the shortest form that
// reads back as the same number, 37.5 as "37.5". An untouched field therefore gives save() the
// value it was loaded with. The size limit keeps the conversion to an integer in range.
QString ComplianceThresholdsPanel::formatHours(double hours)
{
    if (hours == std::floor(hours) && std::abs(hours) < 1e15)
        return QString::number(qint64(hours));
    return QString::number(hours, 'g', QLocale::FloatingPointShortest);
}

void ComplianceThresholdsPanel::load()
{
    m_load->load<ComplianceSettings>([this] { return m_source.getComplianceSettings(); },
                                     [this](ComplianceSettings settings) {
                                         apply(settings);
                                         return true;
                                     },
                                     u"Could not load the compliance thresholds"_s);
}

// Rebuilds the list and selects the stored period. With the choices 12, 26 and 52, a stored 40 is
// appended and selected, while a stored 0 is not added and the fallback is selected instead.
void ComplianceThresholdsPanel::fillPeriods(QComboBox *box, const QList<qint64> &choices, qint64 stored,
                                            qint64 fallback)
{
    // Clearing and refilling move the current index, which must not look like a choice by the
    // user.
    const QSignalBlocker block(box);
    box->clear();
    QList<qint64> entries = choices;
    // A period set elsewhere that the list does not offer stays what it is until another is picked.
    if (!choices.contains(stored) && stored > 0)
        entries.append(stored);
    for (const qint64 weeks : std::as_const(entries))
        box->addItem(QString::number(weeks) + u" weeks"_s, QVariant::fromValue(weeks));
    const int at = box->findData(QVariant::fromValue(entries.contains(stored) ? stored : fallback));
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// Used for the first load and for the answer to a save, so it must replace everything left over
// from the previous values.
void ComplianceThresholdsPanel::apply(const ComplianceSettings &settings)
{
    m_shown = settings;
    m_notice->edit()->setText(QString::number(settings.noticeThresholdHours));
    {
        // Blocked because the toggled handler would treat this as the user switching the band on
        // and could fill in a suggested figure. The handler's other job, showing or hiding the
        // field, is therefore done by hand below.
        const QSignalBlocker block(m_amberOn);
        m_amberOn->setChecked(settings.noticeAmberThresholdHours.has_value());
    }
    m_amber->edit()->setText(settings.noticeAmberThresholdHours ? QString::number(*settings.noticeAmberThresholdHours)
                                                                : QString());
    m_amber->setVisible(settings.noticeAmberThresholdHours.has_value());
    m_lowHours->edit()->setText(formatHours(settings.ghLowHoursThreshold));
    fillPeriods(m_ghWeeks, complianceGhChoices, settings.ghReferencePeriodWeeks, 12);
    fillPeriods(m_wtrWeeks, complianceWtrChoices, settings.wtrReferencePeriodWeeks, 17);
    m_basis->setText(settings.defaultsBasis);
    m_basis->setVisible(!settings.defaultsBasis.isEmpty());
    m_disclaimer->setText(settings.disclaimer);
    m_disclaimer->setVisible(!settings.disclaimer.isEmpty());
    // Errors are cleared last: setting the breach threshold above can trigger validate() while the
    // amber field still holds its old figure.
    for (FormField *field : {m_notice, m_amber, m_lowHours})
        field->setError(QString());
}

// Checks all three fields before answering, so every error shows at once. With the band off,
// whatever the hidden amber field holds neither shows an error nor blocks saving.
bool ComplianceThresholdsPanel::validate()
{
    m_notice->setError(noticeError(m_notice->edit()->text()));
    m_amber->setError(m_amberOn->isChecked() ? amberError(m_amber->edit()->text(), m_notice->edit()->text())
                                             : QString());
    m_lowHours->setError(lowHoursError(m_lowHours->edit()->text()));
    return m_notice->errorText().isEmpty() && m_amber->errorText().isEmpty() && m_lowHours->errorText().isEmpty();
}

// The inputs are locked during the call because apply() overwrites them with the answer, and
// anything typed meanwhile would be lost.
void ComplianceThresholdsPanel::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setText(saving ? u"Saving\u2026"_s : u"Save thresholds"_s);
    for (QWidget *w : std::initializer_list<QWidget *>{m_notice->edit(), m_amber->edit(), m_lowHours->edit(), m_amberOn,
                                                       m_ghWeeks, m_wtrWeeks})
        w->setEnabled(!saving);
}

QCoro::Task<void> ComplianceThresholdsPanel::save()
{
    // Without loaded settings there is no baseline to compare with.
    if (!m_shown || m_saving)
        co_return;
    if (!validate()) {
        FormField::focusFirstError(this);
        co_return;
    }
    // No value stands for a band that is switched off, even if the hidden field still holds a
    // figure.
    const std::optional<qint64> amber =
        m_amberOn->isChecked() ? complianceWholeHours(m_amber->edit()->text()) : std::nullopt;
    // The texts can be dereferenced because validate() has just accepted them and nothing is
    // awaited in between. The patch is built against the settings last received from the server.
    const ComplianceSettingsPatch patch = ComplianceSettingsPatch::diff(
        *m_shown, *complianceWholeHours(m_notice->edit()->text()), amber, m_ghWeeks->currentData().toLongLong(),
        *complianceHours(m_lowHours->edit()->text()), m_wtrWeeks->currentData().toLongLong());
    if (patch.isEmpty()) {
        SnackBar::show(this, u"No changes to save."_s);
        co_return;
    }
    // The panel may be destroyed while the call is awaited, so `self` is tested before any member
    // is used again.
    QPointer<ComplianceThresholdsPanel> self(this);
    setSaving(true);
    auto stored = std::make_shared<std::optional<ComplianceSettings>>();
    // The work captures the source, the patch and the shared result, but not the panel, so it does
    // not depend on the panel's lifetime.
    AdminSettingsSource *source = &m_source;
    const adminsettings::Work work = [source, patch, stored]() -> QCoro::Task<void> {
        return adminsettings::assignFrom(source->updateComplianceSettings(patch), stored);
    };
    co_await ScreenAction::run(this, work, u"Failed to save"_s, m_save);
    if (!self)
        co_return;
    setSaving(false);
    // Holds a value only if the server answered. The stored settings then become the new baseline;
    // otherwise the typed values stay in the form for another try.
    if (*stored) {
        apply(**stored);
        SnackBar::show(this, u"Compliance thresholds saved."_s, SnackBar::Kind::success);
    }
}
