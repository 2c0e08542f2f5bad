// The WhatsApp delivery log of the last days: how many messages were attempted, how each attempt ended
// and one line per attempt, so that a messaging set-up that silently drops everything is noticed.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <exception>
#include <functional>

struct WhatsAppDeliveryLog;
namespace QCoro {
template<typename T>
class Task;
}

/// Reads the delivery log (the rota server's by default).
using WhatsAppDeliveryLoader = std::function<QCoro::Task<WhatsAppDeliveryLog>()>;

/// The dialog's content for `log`, owned by `parent`.
QWidget *whatsAppDeliveryBody(const WhatsAppDeliveryLog &log, QWidget *parent);

/// "WhatsApp delivery": the log's content, or the error text, with one "Close" action.
class WhatsAppDeliveryDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WhatsAppDeliveryDialog)

public:
    explicit WhatsAppDeliveryDialog(const WhatsAppDeliveryLog &log, QWidget *parent = nullptr);
    explicit WhatsAppDeliveryDialog(const QString &errorText, QWidget *parent = nullptr);

private:
    void build(QWidget *content);
};

/// The "Delivery" text button of an admin screen: reads the log and shows the dialog. It is disabled
/// while the log loads and while its screen says it is busy; `loadingChanged` lets the screen share
/// the busy mark with its other operations.
class WhatsAppDeliveryButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WhatsAppDeliveryButton)

public:
    explicit WhatsAppDeliveryButton(QWidget *parent = nullptr, WhatsAppDeliveryLoader loader = {});

    void setScreenBusy(bool busy);
    bool isLoading() const { return m_loading; }

    /// Loads the log, then (while this button still exists) shows the dialog and completes when it closes.
    /// Never throws; a second call while one is loading does nothing.
    QCoro::Task<void> showDelivery();

Q_SIGNALS:
    void loadingChanged(bool loading);

private:
    void updateEnabled();

    WhatsAppDeliveryLoader m_loader;
    bool m_loading = false;
    bool m_screenBusy = false;
};
