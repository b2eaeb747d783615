/*
 * Builds a question card in code and runs one of two stored callbacks, depending on the button
 * clicked. The constructor assembles the widget tree once and leaves it hidden; the setters then
 * adjust texts, colours and button visibility on it. Show stores the confirm action and puts the
 * frame over the active window. A click runs its callback while the frame is still on screen and
 * hides the frame afterwards, if it still exists; the callbacks are not cleared, so a later Show
 * can use them again.
 */
#include "shell/frConfirmation.h"

#include "foundation/HelperFunction.h"
#include "shell/StyleBook.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
constexpr int CardWidth = 320;
constexpr int CardMinWidth = 200;
constexpr int CardMinHeight = 234;
} // namespace

TFConfirmation::TFConfirmation(QWidget* owner) : TOverlayCard(owner, QStringLiteral("background"))
{
    setObjectName(QStringLiteral("FConfirmation"));
    resize(360, 720);

    background = Veil();

    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    auto* mainLayout = new QVBoxLayout(loMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    reMain = new QFrame(loMain);
    reMain->setObjectName(QStringLiteral("reMain"));
    mainLayout->addWidget(reMain);

    auto* card = new QVBoxLayout(reMain);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(8);

    lblTitle = new QLabel(tr("TITLE"), reMain);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblCaption = new QLabel(reMain);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setWordWrap(true);
    card->addWidget(lblTitle);
    card->addWidget(lblCaption);

    // The description box: a tinted background, a side bar in the kind's colour, the text.
    loDesc = new QWidget(reMain);
    loDesc->setObjectName(QStringLiteral("loDesc"));
    auto* descGrid = new QGridLayout(loDesc);
    descGrid->setContentsMargins(0, 0, 0, 0);
    reColor = new QFrame(loDesc);
    reColor->setObjectName(QStringLiteral("reColor"));
    // The tint and the row below share grid cell 0,0, so both stretch over the whole box. reColor
    // is created before the bar and the label, which keeps it beneath them in the stacking order.
    descGrid->addWidget(reColor, 0, 0);
    auto* descRow = new QHBoxLayout;
    descRow->setContentsMargins(0, 0, 10, 0);
    descRow->setSpacing(10);
    reSideColor = new QFrame(loDesc);
    reSideColor->setObjectName(QStringLiteral("reSideColor"));
    reSideColor->setFixedWidth(6);
    lblDesc = new QLabel(loDesc);
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    lblDesc->setWordWrap(true);
    lblDesc->setMinimumHeight(44);
    lblDesc->setContentsMargins(0, 8, 0, 8);
    descRow->addWidget(reSideColor);
    descRow->addWidget(lblDesc, 1);
    descGrid->addLayout(descRow, 0, 0);
    card->addSpacing(4);
    card->addWidget(loDesc);
    // Takes up the spare height when the texts are short, so the buttons stay at the bottom edge
    // of the card.
    card->addStretch(1);

    loButton = new QWidget(reMain);
    loButton->setObjectName(QStringLiteral("loButton"));
    auto* buttons = new QHBoxLayout(loButton);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(12);
    btnNo = new QPushButton(tr("Cancel"), loButton);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    StyleBook::SetStyleLookup(btnNo, QStringLiteral("btnGray"));
    btnYes = new QPushButton(tr("Confirm"), loButton);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    StyleBook::SetStyleLookup(btnYes, QStringLiteral("btnMain"));
    buttons->addWidget(btnNo, 1);
    buttons->addWidget(btnYes, 1);
    card->addWidget(loButton);

    connect(btnYes, &QPushButton::clicked, this, &TFConfirmation::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TFConfirmation::btnNoClick);

    loMain->setMinimumSize(CardMinWidth, CardMinHeight);
    SetCardWidth(CardWidth, 16);
    SetCard(loMain);

    // Gives the bar and the tint a colour even if SetTypePopup is never called. The confirm button
    // is not touched here and keeps btnMain.
    SetKindColor(TypeMessageColor(TTypeMessage::Success));
    // An explicitly hidden child does not appear when its parent is shown; it waits for Show.
    hide();
}

void TFConfirmation::SetTitle(const QString& text)
{
    lblTitle->setText(text);
}

void TFConfirmation::SetCaption(const QString& text)
{
    lblCaption->setText(text);
    // The caption wraps, so a new text can need another number of lines and another card height.
    // The title does not wrap, and its setter does without this call.
    LayOut();
}

void TFConfirmation::SetDescription(const QString& text)
{
    lblDesc->setText(text);
    LayOut();
}

void TFConfirmation::SetTypePopup(TTypeMessage kind)
{
    // The colours follow every kind, but the button's style is replaced for Success and Error
    // alone; another kind leaves the style it already has.
    if (kind == TTypeMessage::Success)
        StyleBook::SetStyleLookup(btnYes, QStringLiteral("btnGreen"));
    else if (kind == TTypeMessage::Error)
        StyleBook::SetStyleLookup(btnYes, QStringLiteral("btnRed"));
    SetKindColor(TypeMessageColor(kind));
}

void TFConfirmation::SetKindColor(const QColor& color)
{
    QColor tint = color;
    // The tint is a copy at a quarter of full opacity, so the side bar keeps the solid colour.
    tint.setAlphaF(0.25);
    StyleBook::SetFillColor(reSideColor, color);
    StyleBook::SetFillColor(reColor, tint);
}

void TFConfirmation::SetButtonConfirmationCaption(const QString& text)
{
    btnYes->setText(text);
}

void TFConfirmation::SetButtonCancel(const QString& text)
{
    btnNo->setText(text);
}

void TFConfirmation::SetVisibleButtonCancel(bool visible)
{
    // The buttons share the row with equal stretch; with this one hidden, the confirm button takes
    // the full width.
    btnNo->setVisible(visible);
}

void TFConfirmation::Show(std::function<void()> proc)
{
    QWidget* active = QApplication::activeWindow();
    // Leaves before anything is stored: after this failure the earlier confirm action is still in
    // place and the frame's visibility is unchanged.
    if (!active) {
        HelperFunction::ShowMessage(tr("Active Form Not Found!"));
        return;
    }
    if (proc)
        ProcOK = std::move(proc);
    FillHost(active);
    show();
    // Siblings created after this frame would otherwise be stacked above it.
    raise();
}

void TFConfirmation::btnYesClick()
{
    // The action may free this frame (the screen replaces its confirmation); hide only if alive.
    QPointer<TFConfirmation> self(this);
    if (ProcOK)
        ProcOK();
    if (self)
        hide();
}

void TFConfirmation::btnNoClick()
{
    // The cancel action may free the frame too; the guarded pointer then turns null and hide() is
    // skipped. With no cancel action set, the click just hides the frame.
    QPointer<TFConfirmation> self(this);
    if (FCancelProcedure)
        FCancelProcedure();
    if (self)
        hide();
}
