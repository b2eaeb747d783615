/*
 * Runs the caller's action at once when the open order has nothing unsent, and otherwise hands it
 * to a confirmation dialog that names the order.
 */
#include "sales/OpenOrderGuard.h"

#include "order/OpenOrder.h"
#include "shell/frConfirmation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace
{
QString Tr(const char* text)
{
    return QCoreApplication::translate("OpenOrderGuard", text);
}
} // namespace

void OpenOrderGuard::Replace(QWidget* host, TOpenOrder& order, std::function<void()> proceed)
{
    if (!order.HasUnsentChanges()) {
        proceed();
        return;
    }
    // One question at a time; the last one asked is the one that counts.
    static QPointer<TFConfirmation> asking;
    // QPointer becomes null when the dialog is destroyed elsewhere, for instance with its parent
    // window, so this deletes either a live dialog or nothing.
    delete asking;
    // A null host is allowed; the question then has no parent window.
    asking = new TFConfirmation(host ? host->window() : nullptr);
    asking->setObjectName(QStringLiteral("FConfirmationUnsentOrder"));
    asking->SetTypePopup(TTypeMessage::Error);
    asking->SetTitle(Tr("CONFIRMATION"));
    const QString invoice = order.Header().Invoice;
    asking->SetCaption(invoice.isEmpty() ? Tr("The open order has dishes that were not sent")
                                         : Tr("Order %1 has dishes that were not sent").arg(invoice));
    asking->SetDescription(Tr("They are not on the server yet. Keep the order to send it first, or discard "
                              "the dishes and go on."));
    asking->SetButtonCancel(Tr("Keep Order"));
    asking->SetButtonConfirmationCaption(Tr("Discard"));
    asking->Show(std::move(proceed));
}
