/*
 * Turns two drop-downs into optional ids and reports a user's pick through the matching callback.
 * The summary does not follow the pick directly: it changes when the owner answers with
 * setChoice(), which moves both drop-downs and rewrites the text. A flag raised during that call
 * keeps the picker from reporting the owner's own change back to it.
 */
#include "app/ui/screens/care_tasks/shift_pattern_client_target_picker.h"

#include "app/models/service_user_model.h"
#include "app/models/shift_pattern.h"
#include "app/services/core/care_tasks/task_checklist_texts.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/form_field.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The "Any shift type" and "All clients" rows carry an empty string as data, so they come back as
// no choice, as does a combo with no current row.
std::optional<QString> comboChoice(const QComboBox *combo)
{
    const QVariant value = combo->currentData();
    if (!value.isValid() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Row 0 is the "any" row. No id selects it, and so does an id missing from the list, for which
// findData() returns -1.
void showChoice(QComboBox *combo, const std::optional<QString> &id)
{
    const int at = id ? combo->findData(*id) : 0;
    combo->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

ShiftPatternClientTargetPicker::ShiftPatternClientTargetPicker(QList<ShiftPattern> patterns,
                                                               QList<ServiceUserModel> clients, Options options,
                                                               Choice onShiftPattern, Choice onClient, QWidget *parent)
    : QWidget(parent)
    , m_patterns(std::move(patterns))
    , m_clients(std::move(clients))
    , m_options(std::move(options))
    , m_shift(new QComboBox())
    , m_client(new QComboBox())
    , m_summary(new QLabel(this))
{
    setObjectName(u"targetPicker"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_shift->setObjectName(u"targetShiftType"_s);
    m_shift->addItem(u"Any shift type"_s, QString());
    for (const ShiftPattern &p : m_patterns)
        m_shift->addItem(p.name() + u" ("_s + p.startTime() + u"–"_s + p.endTime() + u')', p.id());
    m_client->setObjectName(u"targetClient"_s);
    m_client->addItem(u"All clients"_s, QString());
    for (const ServiceUserModel &c : m_clients)
        m_client->addItem(c.name(), c.id());
    layout->addWidget(new FormField(m_shift, {.label = u"Shift type"_s, .name = u"targetShiftTypeField"_s}, this));
    layout->addWidget(new FormField(m_client, {.label = u"Client"_s, .name = u"targetClientField"_s}, this));
    m_summary->setObjectName(u"targetSummary"_s);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    // Connected after the rows are added, because the first addItem() moves the index from -1 to 0
    // and would otherwise reach the callback during construction.
    connect(m_shift, &QComboBox::currentIndexChanged, this, [this, onShiftPattern] {
        if (!m_setting && onShiftPattern)
            onShiftPattern(comboChoice(m_shift));
    });
    connect(m_client, &QComboBox::currentIndexChanged, this, [this, onClient] {
        if (!m_setting && onClient)
            onClient(comboChoice(m_client));
    });
    // Starts on the hint through the same path that later choices take.
    setChoice(std::nullopt, std::nullopt);
}

ShiftPatternClientTargetPicker::~ShiftPatternClientTargetPicker() = default;

void ShiftPatternClientTargetPicker::setChoice(const std::optional<QString> &shiftPatternId,
                                               const std::optional<QString> &clientId)
{
    // The index changes below emit their signals synchronously; without the flag, the callback
    // could lead the owner straight back into setChoice().
    m_setting = true;
    showChoice(m_shift, shiftPatternId);
    showChoice(m_client, clientId);
    m_setting = false;
    const bool none = !shiftPatternId && !clientId;
    ShellTheme::setStyleProperty(m_summary, "role", none ? QString() : u"strong"_s);
    m_summary->setText(none
                           ? m_options.hint
                           : m_options.summaryPrefix + describeTarget(clientId, m_clients, shiftPatternId, m_patterns));
}

QString ShiftPatternClientTargetPicker::summary() const
{
    return m_summary->text();
}
