// A failure whose text is written for the person using the program ("The file is not a picture that can be
// read."), as opposed to the developer texts every other exception carries. `rotaapi::userText` shows it
// as it is; throw it only with words a user may read.
#pragma once

#include <QString>

#include <stdexcept>

class UserFacingError : public std::runtime_error
{
public:
    explicit UserFacingError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};
