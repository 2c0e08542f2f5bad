/*
 * Takes one draft document from the server to a recorded adoption over a stack of three pages: a
 * spinner, an error with a retry, and the editor. The constructor builds all three and then starts
 * loadDraft, which picks the page to show by its index. The text box holds the working copy, so
 * edits stay local until adopt sends text, name and role in one request. Both coroutines hold a
 * QPointer to the widget, because it can be destroyed while a request is under way.
 */
#include "app/ui/screens/compliance/policy_document_editor.h"

#include "app/models/compliance/data_protection_models.h"
#include "app/services/logger_service.h"
#include "app/ui/screens/compliance/data_protection_source.h"
#include "app/ui/screens/compliance/data_protection_widgets.h"
#include "app/ui/theme/shell_icon_label.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/busy_spinner.h"
#include "app/ui/widgets/error_retry_view.h"
#include "app/ui/widgets/form_field.h"
#include "app/ui/widgets/screen_load.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

PolicyDocumentEditor::PolicyDocumentEditor(DataProtectionSource &source, QWidget *parent)
    : QWidget(parent)
    , m_source(source)
    , m_pages(new QStackedWidget(this))
{
    setObjectName(u"policyDocumentEditor"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_pages);

    // The order in which pages are added is their index: spinner 0, error 1, editor 2. loadDraft
    // and isLoading use these bare numbers, so a page inserted or moved here means changing both.
    auto *loading = new QWidget();
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusySpinner(loading, 32), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    m_pages->addWidget(loading);

    m_error = new ErrorRetryView(u"Could not prepare your draft policy document."_s, [this] { loadDraft(); });
    m_error->setObjectName(u"policyDraftError"_s);
    m_pages->addWidget(m_error);

    auto *ready = new QWidget();
    auto *readyLayout = new QVBoxLayout(ready);
    readyLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = dpui::scrollingColumn(&column, u"policyEditorColumn"_s);
    QFrame *caveat = dpui::card();
    auto *caveatLayout = new QHBoxLayout(caveat);
    caveatLayout->setContentsMargins(16, 12, 16, 12);
    caveatLayout->addWidget(new ShellIconLabel(u"info_outline"_s, &ShellColors::primary, 22), 0, Qt::AlignTop);
    auto *caveatText = new QVBoxLayout();
    caveatText->addWidget(dpui::text(u"This is a draft for you to review, complete and adopt."_s, u"dpTitle"_s));
    caveatText->addWidget(dpui::text(
        u"It is not legal advice and has not been reviewed by a solicitor. Adopting it is your organisation's own "
        u"decision, and it does not by itself make your processing compliant — the impact assessment remains yours. "
        u"Edit it freely first; what is recorded is the text exactly as it stands here."_s,
        u"dpMuted"_s));
    caveatLayout->addLayout(caveatText, 1);
    column->addWidget(caveat);
    column->addWidget(dpui::text(u"The document"_s, u"dpLabel"_s));
    m_content = new QPlainTextEdit();
    m_content->setObjectName(u"policy-content"_s);
    m_content->setProperty("role", u"dpMono"_s);
    m_content->setMinimumHeight(360);
    m_content->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    column->addWidget(m_content, 1);
    readyLayout->addWidget(scroll, 1);

    // The adoption fields sit below the scroll area, not in its column, so the name, the error
    // line and the button stay in view however long the document is.
    auto *fields = new QFrame();
    fields->setObjectName(u"policyAdoptionFields"_s);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(16, 8, 16, 12);
    m_name = FormField::add(fieldsLayout, {.label = u"Adopted by"_s, .name = u"policy-adopted-by-name"_s}, fields);
    m_name->edit()->setObjectName(u"policy-adopted-by-name"_s);
    m_name->edit()->setPlaceholderText(u"The name of the person adopting this document"_s);
    m_name->edit()->setMaxLength(200);
    m_role = FormField::add(fieldsLayout, {.label = u"Their role (optional)"_s, .name = u"policy-adopted-by-role"_s},
                            fields);
    m_role->edit()->setObjectName(u"policy-adopted-by-role"_s);
    m_role->edit()->setMaxLength(200);
    m_adoptError = dpui::text(QString(), u"dpError"_s);
    m_adoptError->setObjectName(u"policyAdoptError"_s);
    m_adoptError->hide();
    fieldsLayout->addWidget(m_adoptError);
    m_adopt = new QPushButton(u"Adopt this document"_s);
    m_adopt->setObjectName(u"policyAdopt"_s);
    m_adopt->setProperty("variant", u"filled"_s);
    connect(m_adopt, &QPushButton::clicked, this, [this] { adopt(); });
    fieldsLayout->addWidget(m_adopt, 0, Qt::AlignRight);
    readyLayout->addWidget(fields);
    m_pages->addWidget(ready);

    // Must come last: a QCoro task starts running at once, and loadDraft switches pages and fills
    // m_content, which have to exist by then. The returned task is dropped and the coroutine
    // carries on by itself.
    loadDraft();
}

PolicyDocumentEditor::~PolicyDocumentEditor() = default;

bool PolicyDocumentEditor::isLoading() const
{
    // There is no separate loading flag: the page on show is the state. It gives false after a
    // failed load as well as after a good one.
    return m_pages->currentIndex() == 0;
}

QCoro::Task<void> PolicyDocumentEditor::loadDraft()
{
    QPointer<PolicyDocumentEditor> self(this);
    m_pages->setCurrentIndex(0);
    DataProtectionSource &source = m_source;
    const Partial<PolicyDraft> draft =
        co_await attempt(source.policyDraft(), u"Could not prepare the draft policy document"_s);
    // The widget may have been closed during the wait, so this test has to stay ahead of any use
    // of a member.
    if (!self)
        co_return;
    if (!draft) {
        m_pages->setCurrentIndex(1);
        co_return;
    }
    // Replaces whatever the box held, edits included, so a further call to loadDraft starts again
    // from the server's text.
    m_content->setPlainText(draft.get()->content);
    m_pages->setCurrentIndex(2);
}

QCoro::Task<void> PolicyDocumentEditor::adopt()
{
    // A name made only of spaces counts as empty, and "  Ann Lee " is sent as "Ann Lee". The role
    // is optional and is sent as typed, even when empty.
    const QString name = m_name->edit()->text().trimmed();
    if (name.isEmpty()) {
        m_adoptError->setText(
            u"Name the person adopting this document. The record has to show who adopted it and when."_s);
        m_adoptError->show();
        co_return;
    }
    QPointer<PolicyDocumentEditor> self(this);
    // Switched off before the wait so that a second click cannot record the adoption twice. Only
    // the failure path below switches it on again.
    m_adopt->setEnabled(false);
    m_adoptError->hide();
    DataProtectionSource &source = m_source;
    const Partial<PolicyDocument> done =
        co_await attempt(source.adoptPolicyDocument(name, m_role->edit()->text(), m_content->toPlainText()),
                         u"Could not record the adoption"_s, {.fallback = u"Could not record the adoption."_s});
    if (!self)
        co_return;
    if (done) {
        // No member is touched after the signal, since a slot connected to it may close this page.
        // The button stays disabled, so the same page cannot adopt again.
        Q_EMIT adopted();
        co_return;
    }
    // After a failure the edited text, the name and the role are all still in place, so the user
    // can simply try again.
    m_adoptError->setText(done.error());
    m_adoptError->show();
    m_adopt->setEnabled(true);
}
