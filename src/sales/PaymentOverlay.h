#pragma once

// The layer in which a screen hosts its payment frame: a veil over the screen and the frame in a
// card in the middle. A tap on the veil closes it, except while the frame waits for the server.

#include "shell/OverlayCard.h"

class QFrame;
class TFPayment;

class TPaymentOverlay : public TOverlayCard
{
    Q_OBJECT
public:
    // Covers `host` from now on; hidden until shown.
    explicit TPaymentOverlay(QWidget* host);

    TFPayment* Payment() const { return FPayment; }
    QFrame* Centre() const { return FCentre; }
    // Hides the layer unless a send runs; false when it stayed.
    bool Close();

private:
    QFrame* FCentre;
    TFPayment* FPayment;
};
