// An argument a rota-server operation refuses before anything is sent: the argument's name, the message
// and the value as given.
#pragma once

#include <QString>

#include <stdexcept>

class RotaApiArgumentError : public std::invalid_argument
{
public:
    RotaApiArgumentError(QString name, QString message, QString invalidValue)
        : std::invalid_argument(message.toStdString())
        , m_name(std::move(name))
        , m_message(std::move(message))
        , m_invalidValue(std::move(invalidValue))
    {
    }
    const QString &name() const { return m_name; }
    const QString &message() const { return m_message; }
    const QString &invalidValue() const { return m_invalidValue; }

private:
    QString m_name;
    QString m_message;
    QString m_invalidValue;
};
