// The dialogs of the extended liability register: recording an arrangement and its end, a requirement in
// place, an answer to the scope question, and how a worker is engaged. Each hands back what was entered
// and calls no server itself; every choice is a ChoiceTile.
//
// Object names: "arrangementFormDialog" with "counterpartyNameField", "counterpartyRole_" + value,
// "arrangementDescriptionField", "arrangementRecordedByField", "arrangementStartedOnField",
// "saveArrangement"; "closeArrangementDialog" with "closeEndedOnField", "confirmCloseArrangement";
// "requirementFormDialog" with "requirementDescriptionField", "idvMethod_" + value,
// "reverificationIntervalField", "requirementRecordedByField", "requirementReferenceField",
// "inPlaceSinceField", "saveRequirement"; "scopeAnswerFormDialog" with "scopeAnswerOption_" + value,
// "substitutionOption_" + value, "basisNoteField", "answeredByField", "answeredOnField", "saveScopeAnswer";
// "contractBasisDialog" with "contractBasisOption_" + value, "saveContractBasis".
#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class ChoiceTile;
class DateChoiceButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
namespace QCoro {
template<typename T>
class Task;
}

struct ArrangementFormResult
{
    QString counterpartyName{};
    QString role{};
    QString recordedBy{};
    QString description{};
    std::optional<QDate> startedOn{};
    bool operator==(const ArrangementFormResult &) const = default;
};

struct RequirementFormResult
{
    QString description{};
    QDate inPlaceSince{};
    QString recordedBy{};
    std::optional<QString> method{};
    std::optional<qint64> intervalHours{};
    std::optional<QString> reference{};
    bool operator==(const RequirementFormResult &) const = default;
};

struct ScopeAnswerFormResult
{
    QString answer{};
    QString substitutionPermitted{};
    QString basisNote{};
    QDate answeredOn{};
    QString answeredBy{};
    bool operator==(const ScopeAnswerFormResult &) const = default;
};

/// A single choice over tiles built from (value, label, description) rows; the choice may be none.
class ChoiceTileGroup final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceTileGroup)

public:
    explicit ChoiceTileGroup(QObject *parent) : QObject(parent) {}
    void add(const QString &value, ChoiceTile *tile);
    std::optional<QString> choice() const { return m_choice; }
    /// Selects the tile of `value`; a value without a tile selects none but stays the choice.
    void choose(const std::optional<QString> &value);
    QList<ChoiceTile *> tiles() const;

Q_SIGNALS:
    void chosen();

private:
    QList<std::pair<QString, ChoiceTile *>> m_tiles;
    std::optional<QString> m_choice;
};

class ArrangementFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArrangementFormDialog)

public:
    ArrangementFormDialog(const QDate &today, QWidget *parent);
    ArrangementFormResult result() const;
    bool canSave() const;
    DateChoiceButton *startedOnField() const { return m_startedOn; }
    static QCoro::Task<std::optional<ArrangementFormResult>> ask(QWidget *parent, QDate today);

private:
    void refresh();
    QLineEdit *m_name;
    ChoiceTileGroup *m_role;
    QPlainTextEdit *m_description;
    QLineEdit *m_recordedBy;
    DateChoiceButton *m_startedOn;
    QPushButton *m_save;
};

class CloseArrangementDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloseArrangementDialog)

public:
    CloseArrangementDialog(const QDate &today, QWidget *parent);
    QDate endedOn() const;
    DateChoiceButton *endedOnField() const { return m_endedOn; }
    static QCoro::Task<std::optional<QDate>> ask(QWidget *parent, QDate today);

private:
    DateChoiceButton *m_endedOn;
};

class RequirementFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequirementFormDialog)

public:
    RequirementFormDialog(const QString &kind, const QDate &today, QWidget *parent);
    RequirementFormResult result() const;
    bool canSave() const;
    DateChoiceButton *inPlaceSinceField() const { return m_inPlaceSince; }
    static QCoro::Task<std::optional<RequirementFormResult>> ask(QWidget *parent, QString kind, QDate today);

private:
    void refresh();
    QString m_kind;
    QPlainTextEdit *m_description;
    ChoiceTileGroup *m_method = nullptr;
    QWidget *m_intervalPart = nullptr;
    QLineEdit *m_interval = nullptr;
    QLineEdit *m_recordedBy;
    QLineEdit *m_reference;
    DateChoiceButton *m_inPlaceSince;
    QPushButton *m_save;
};

class ScopeAnswerFormDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScopeAnswerFormDialog)

public:
    ScopeAnswerFormDialog(const QDate &today, QWidget *parent);
    ScopeAnswerFormResult result() const;
    bool canSave() const;
    DateChoiceButton *answeredOnField() const { return m_answeredOn; }
    static QCoro::Task<std::optional<ScopeAnswerFormResult>> ask(QWidget *parent, QDate today);

private:
    void refresh();
    ChoiceTileGroup *m_answer;
    ChoiceTileGroup *m_substitution;
    QPlainTextEdit *m_basis;
    QLineEdit *m_answeredBy;
    DateChoiceButton *m_answeredOn;
    QPushButton *m_save;
};

class ContractBasisDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContractBasisDialog)

public:
    /// Opens on the recorded basis, or a contract of employment when none is recorded; a value outside the
    /// options selects no tile and is what "Save" hands back untouched.
    ContractBasisDialog(const QString &workerName, const std::optional<QString> &recorded, QWidget *parent);
    std::optional<QString> choice() const;
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString workerName,
                                                   std::optional<QString> recorded);

private:
    ChoiceTileGroup *m_basis;
};
