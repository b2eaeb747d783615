/*
 * Builds a card that asks for one reason and hands it to one callback. The constructor makes the
 * widgets once; Ask sets the texts, stores the callback and shows the card. The reason buttons,
 * the free text's button and the Enter key end in Choose, which checks the text, hides the card
 * and then calls back. Cancel and a tap on the veil end in Back, which drops the callback
 * uncalled.
 */
#include "sales/VoidReasonOverlay.h"

#include "order/CartModel.h"
#include "shell/WidgetHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TVoidReasonOverlay::TVoidReasonOverlay(QWidget* host) : TOverlayCard(host, QStringLiteral("reVoidReason"))
{
    setObjectName(QStringLiteral("loVoidReason"));
    OnVeilTap([this] { Back(); });

    rePanelVoidReason = new QFrame(this);
    rePanelVoidReason->setObjectName(QStringLiteral("rePanelVoidReason"));
    rePanelVoidReason->setMinimumWidth(360);
    auto* form = new QVBoxLayout(rePanelVoidReason);
    form->setContentsMargins(28, 24, 28, 24);
    form->setSpacing(10);
    lbVoidTitle =
        HelperWidget::MakeWrappedLabel(rePanelVoidReason, QStringLiteral("lbVoidTitle"), QString(), 22, true);
    form->addWidget(lbVoidTitle);
    lbVoidText =
        HelperWidget::MakeWrappedLabel(rePanelVoidReason, QStringLiteral("lbVoidText"), QString(), 14, false);
    form->addWidget(lbVoidText);

    // The reasons a cashier gives most, a thumb wide each.
    auto* reasons = new QGridLayout();
    reasons->setSpacing(10);
    // Holds the addresses of the member pointers, so that the loop below can fill them while it
    // builds the buttons.
    const struct {
        QPushButton** Button;
        const char* Name;
        QString Text;
    } common[] = {
        {&btnReasonChangedMind, "btnReasonChangedMind", tr("Guest changed mind")},
        {&btnReasonWrongDish, "btnReasonWrongDish", tr("Wrong dish entered")},
        {&btnReasonOutOfStock, "btnReasonOutOfStock", tr("Out of stock")},
        {&btnReasonGuestLeft, "btnReasonGuestLeft", tr("Guest left")},
    };
    int at = 0;
    for (const auto& reason : common) {
        QPushButton* button = HelperWidget::MakeButton(rePanelVoidReason, QLatin1String(reason.Name),
                                                       reason.Text, QStringLiteral("btnGray"));
        button->setMinimumHeight(64);
        // The text is copied into the handler, because the table is gone once the constructor
        // returns.
        connect(button, &QPushButton::clicked, this, [this, text = reason.Text] { Choose(text); });
        // Two columns, filled row by row: button 3 goes to row 3 / 2 = 1, column 3 % 2 = 1.
        reasons->addWidget(button, at / 2, at % 2);
        *reason.Button = button;
        ++at;
    }
    form->addLayout(reasons);

    auto* other = new QHBoxLayout();
    other->setSpacing(10);
    edVoidReason = new QLineEdit(rePanelVoidReason);
    edVoidReason->setObjectName(QStringLiteral("edVoidReason"));
    edVoidReason->setPlaceholderText(tr("Another reason"));
    edVoidReason->setMaxLength(TCartModel::MaxVoidReasonLength);
    edVoidReason->setMinimumHeight(48);
    other->addWidget(edVoidReason, 1);
    btnVoidOther = HelperWidget::MakeButton(rePanelVoidReason, QStringLiteral("btnVoidOther"),
                                            tr("Take Back"), QStringLiteral("btnMain"));
    btnVoidOther->setEnabled(false);
    connect(edVoidReason, &QLineEdit::textChanged, this,
            [this](const QString& text) { btnVoidOther->setEnabled(!text.trimmed().isEmpty()); });
    connect(btnVoidOther, &QPushButton::clicked, this, [this] { Choose(edVoidReason->text()); });
    // Enter does not pass through the button, so its enabled state is checked here; blank text
    // does nothing.
    connect(edVoidReason, &QLineEdit::returnPressed, this, [this] {
        if (btnVoidOther->isEnabled())
            Choose(edVoidReason->text());
    });
    other->addWidget(btnVoidOther);
    form->addLayout(other);

    btnVoidCancel = HelperWidget::MakeButton(rePanelVoidReason, QStringLiteral("btnVoidCancel"), tr("Cancel"),
                                             QStringLiteral("btnGray"));
    connect(btnVoidCancel, &QPushButton::clicked, this, [this] { Back(); });
    form->addWidget(btnVoidCancel);

    SetCardWidth(520, 16);
    SetCard(rePanelVoidReason);
    FillHost(host);
    hide();
}

void TVoidReasonOverlay::Ask(const QString& dishName, int quantity, int sent,
                             std::function<void(const QString&)> onReason)
{
    FOnReason = std::move(onReason);
    // The dish name goes in last, so a percent sign in it cannot be taken for a placeholder.
    lbVoidTitle->setText(tr("Take back %1 × %2?").arg(quantity).arg(dishName));
    lbVoidText->setText(tr("The kitchen was sent %1. It gets a CANCEL ticket with the reason you choose; "
                           "Cancel keeps the dish as it is.")
                            .arg(sent));
    edVoidReason->clear();
    LayOut();
    show();
    raise();
}

bool TVoidReasonOverlay::Back()
{
    if (!isVisible())
        return false;
    FOnReason = nullptr;
    hide();
    return true;
}

void TVoidReasonOverlay::Choose(const QString& reason)
{
    const QString text = reason.trimmed();
    // A reason that fails the check leaves the card open with its callback still stored, so the
    // cashier can try again.
    if (!TCartModel::CheckVoidReason(text).isEmpty())
        return;
    // The callback is taken out and the card hidden before the call: if it calls Ask again, the
    // new callback and the shown card are not undone here.
    auto onReason = std::move(FOnReason);
    FOnReason = nullptr;
    hide();
    if (onReason)
        onReason(text);
}
