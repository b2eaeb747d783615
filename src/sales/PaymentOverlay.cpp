#include "sales/PaymentOverlay.h"

#include "sales/frPayment.h"

#include <QFrame>
#include <QVBoxLayout>

TPaymentOverlay::TPaymentOverlay(QWidget* host) : TOverlayCard(host, QStringLiteral("rePayment"))
{
    setObjectName(QStringLiteral("loPayment"));
    OnVeilTap([this] { Close(); });
    FCentre = new QFrame(this);
    FCentre->setObjectName(QStringLiteral("loPaymentCenter"));
    FCentre->setMinimumHeight(600);
    auto* holder = new QVBoxLayout(FCentre);
    holder->setContentsMargins(0, 0, 0, 0);
    FPayment = new TFPayment(FCentre);
    holder->addWidget(FPayment);
    SetCardWidth(360, 16);
    SetCard(FCentre);
    FillHost(host);
    hide();
}

bool TPaymentOverlay::Close()
{
    if (FPayment->IsWait)
        return false;
    hide();
    return true;
}
