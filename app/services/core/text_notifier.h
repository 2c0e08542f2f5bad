// One process-wide word of the organisation's vocabulary that screens read and can listen to.
#pragma once

#include <QObject>
#include <QString>

/// Holds a text and tells its listeners when it changes; setting the same text again tells nobody.
class TextNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextNotifier)

public:
    explicit TextNotifier(QString initial, QObject *parent = nullptr);

    const QString &value() const { return m_value; }
    void setValue(const QString &value);

Q_SIGNALS:
    void changed(const QString &value);

private:
    QString m_value;
};
