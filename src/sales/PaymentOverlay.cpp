/*
 * Wraps a payment frame in a centred card over the host and guards its closing. Veil taps go
 * through Close, whose hide leads to hideEvent and from there to the Hidden signal.
 */
#include "sales/PaymentOverlay.h"

#include "sales/frPayment.h"

#include <QFrame>
#include <QVBoxLayout>

TPaymentOverlay::TPaymentOverlay(QWidget* host, TOpenOrder* order, const TOrderSender* sender,
                                 TOrvBluetoothPrint* printer)
    : TOverlayCard(host, QStringLiteral("rePayment"))
{
    setObjectName(QStringLiteral("loPayment"));
    OnVeilTap([this] { Close(); });
    FCentre = new QFrame(this);
    FCentre->setObjectName(QStringLiteral("loPaymentCenter"));
    FCentre->setMinimumHeight(600);
    auto* holder = new QVBoxLayout(FCentre);
    holder->setContentsMargins(0, 0, 0, 0);
    FPayment = new TFPayment(FCentre, order, sender, printer);
    holder->addWidget(FPayment);
    SetCardWidth(360, 16);
    SetCard(FCentre);
    FillHost(host);
    hide();
}

bool TPaymentOverlay::Close()
{
    // The false return leaves the layer up, so a caller that wants to leave the screen must check
    // it.
    if (FPayment->IsWait)
        return false;
    hide();
    return true;
}

void TPaymentOverlay::hideEvent(QHideEvent* event)
{
    TOverlayCard::hideEvent(event);
    // Only an explicit hide counts; a hidden host hides its children without hiding them.
    if (isHidden())
        emit Hidden();
}
