#pragma once

// The layer in which a screen hosts its payment frame: a veil over the screen and the frame in a
// card in the middle. A tap on the veil closes it, except while the frame waits for the server.

#include "shell/OverlayCard.h"

class QFrame;
class TFPayment;
class TOpenOrder;
class TOrderSender;
class TOrvBluetoothPrint;

class TPaymentOverlay : public TOverlayCard
{
    Q_OBJECT
public:
    // Covers `host` from now on; hidden until shown.
    // The frame takes payment for `order` and sends through `sender`.
    TPaymentOverlay(QWidget* host, TOpenOrder* order, const TOrderSender* sender,
                    TOrvBluetoothPrint* printer = nullptr);

    TFPayment* Payment() const { return FPayment; }
    QFrame* Centre() const { return FCentre; }
    // Hides the layer unless a send runs; false when it stayed.
    bool Close();

signals:
    // The layer went away (a tap on the veil, a host's Back, a screen change).
    void Hidden();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QFrame* FCentre;
    TFPayment* FPayment;
};
