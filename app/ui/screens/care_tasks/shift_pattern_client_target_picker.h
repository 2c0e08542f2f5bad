// The choice of where a task or checklist applies: a shift type, a client, or both. It keeps no choice of
// its own: the dialog that shows it holds the choice, hears every change through the two callbacks and
// sets the choice back. Under the two drop-downs, the hint while nothing is chosen, else the prefix and
// the description of the target.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class ServiceUserModel;
class ShiftPattern;

class ShiftPatternClientTargetPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShiftPatternClientTargetPicker)

public:
    using Choice = std::function<void(const std::optional<QString> &)>;

    struct Options
    {
        QString summaryPrefix; ///< "This will apply to: "
        QString hint;          ///< shown while neither part is chosen
    };

    ShiftPatternClientTargetPicker(QList<ShiftPattern> patterns, QList<ServiceUserModel> clients, Options options,
                                   Choice onShiftPattern, Choice onClient, QWidget *parent = nullptr);
    ~ShiftPatternClientTargetPicker() override;

    /// Shows the dialog's choice (none for "Any shift type" / "All clients").
    void setChoice(const std::optional<QString> &shiftPatternId, const std::optional<QString> &clientId);
    QComboBox *shiftCombo() const { return m_shift; }
    QComboBox *clientCombo() const { return m_client; }
    QString summary() const;

private:
    QList<ShiftPattern> m_patterns;
    QList<ServiceUserModel> m_clients;
    Options m_options;
    QComboBox *m_shift;
    QComboBox *m_client;
    QLabel *m_summary;
    bool m_setting = false;
};
