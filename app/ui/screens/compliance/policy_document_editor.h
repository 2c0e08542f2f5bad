// The page that loads the server's draft of the appropriate policy document, lets it be edited and
// records its adoption by a named person. Closes with true after a recorded adoption.
#pragma once

#include <QWidget>

namespace QCoro {
template<typename T>
class Task;
}
class DataProtectionSource;
class FormField;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class ErrorRetryView;

class PolicyDocumentEditor final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PolicyDocumentEditor)

public:
    explicit PolicyDocumentEditor(DataProtectionSource &source, QWidget *parent = nullptr);
    ~PolicyDocumentEditor() override;

    QCoro::Task<void> loadDraft();
    QCoro::Task<void> adopt();

    QPlainTextEdit *content() const { return m_content; }
    FormField *nameField() const { return m_name; }
    FormField *roleField() const { return m_role; }
    QLabel *adoptError() const { return m_adoptError; }
    QPushButton *adoptButton() const { return m_adopt; }
    ErrorRetryView *loadError() const { return m_error; }
    bool isLoading() const;

Q_SIGNALS:
    /// A version was recorded: the page is to close and the screen to reload.
    void adopted();

private:
    DataProtectionSource &m_source;
    QStackedWidget *m_pages;
    ErrorRetryView *m_error;
    QPlainTextEdit *m_content;
    FormField *m_name;
    FormField *m_role;
    QLabel *m_adoptError;
    QPushButton *m_adopt;
};
