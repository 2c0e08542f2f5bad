// "Add a rota constraint": turns an agreed workplace adjustment into one rota constraint. The user picks
// one of the ten types (its rota effect shown under it), gives its number or its sites or shift patterns,
// whether it blocks or only warns, and the days it applies. The dialog returns a draft and sends nothing.
//
// Object names: "constraint-type-field", "constraint-effect-help", "constraint-value-field",
// "constraint-site-empty" / "constraint-site-" + id, "constraint-pattern-empty" / "constraint-pattern-" + id,
// "constraint-hard-block-switch", "constraint-warning-only-note", "constraint-from-field",
// "constraint-to-field", "constraint-error", "constraint-save".
#pragma once

#include "app/models/worker_checks/workplace_adjustment_records.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class DateChoiceButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

/// An (id, name) pair of a site or a shift pattern offered to the editor.
using AdjustmentPickItem = std::pair<QString, QString>;

class AdjustmentConstraintEditor final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdjustmentConstraintEditor)

public:
    /// `sitesLoaded` / `patternsLoaded` false: the list could not be read, which the editor says rather
    /// than claiming the organisation has none.
    AdjustmentConstraintEditor(QString adjustmentId, QDate today, QList<AdjustmentPickItem> sites,
                               QList<AdjustmentPickItem> patterns, QWidget *parent = nullptr, bool sitesLoaded = true,
                               bool patternsLoaded = true);
    ~AdjustmentConstraintEditor() override;

    /// Opens the editor and answers the draft, or none when it was cancelled.
    static QCoro::Task<std::optional<AdjustmentConstraintDraft>>
    ask(QWidget *parent, QString adjustmentId, QDate today, QList<AdjustmentPickItem> sites,
        QList<AdjustmentPickItem> patterns, bool sitesLoaded = true, bool patternsLoaded = true);

    /// The draft built from what is shown (the number read in the C locale).
    AdjustmentConstraintDraft draft() const;
    /// The draft after a successful "Add".
    const std::optional<AdjustmentConstraintDraft> &result() const { return m_result; }
    QString chosenType() const { return m_type; }
    void selectType(const QString &type);
    void setStartDate(const QDate &day);
    void setEndDate(const QDate &day);
    /// "Add": checks the draft; a failure is shown under the dates and the dialog stays open.
    void save();
    QString errorText() const;

private:
    void rebuildTypeArea();
    QWidget *pickerList(const QString &stem, const QList<AdjustmentPickItem> &items, bool loaded,
                        const QString &heading, const QString &emptyText, const QString &failedText,
                        QStringList &chosen);

    QString m_adjustmentId;
    QDate m_today;
    QList<AdjustmentPickItem> m_sites;
    QList<AdjustmentPickItem> m_patterns;
    bool m_sitesLoaded;
    bool m_patternsLoaded;
    QString m_type;
    QStringList m_chosenSites;
    QStringList m_chosenPatterns;
    bool m_hardBlock = true;
    QDate m_from;
    std::optional<QDate> m_to;
    std::optional<AdjustmentConstraintDraft> m_result;

    QComboBox *m_typeBox;
    QLabel *m_effect;
    QWidget *m_typeArea = nullptr;
    QVBoxLayout *m_typeAreaLayout;
    QLineEdit *m_value = nullptr;
    QCheckBox *m_blockSwitch = nullptr;
    QLabel *m_blockSubtitle = nullptr;
    DateChoiceButton *m_fromButton;
    DateChoiceButton *m_toButton;
    QLabel *m_error;
};
