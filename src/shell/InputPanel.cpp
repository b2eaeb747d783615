/*
 * Builds the heading, an empty form and the Process button in one column on the card, then leaves
 * the panel hidden. The screen fills the form through AddCaption and AddEdit, shows it with Open
 * and acts on two signals, CloseRequested and ProcessClicked. The panel itself neither reads its
 * fields nor hides after either signal.
 */
#include "shell/InputPanel.h"

#include "shell/WidgetHelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInputPanel::TInputPanel(QWidget* host, int maxCardWidth) : TOverlayCard(host, QStringLiteral("reInput"))
{
    setObjectName(QStringLiteral("loInput"));
    reInput = Veil();
    OnVeilTap([this] { emit CloseRequested(); });
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("loInputPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 20, 28, 24);
    column->setSpacing(8);
    auto* head = new QHBoxLayout();
    lblInputTitle =
        HelperWidget::MakeLabel(panel, QStringLiteral("lblInputTitle"), tr("Input Data"), 22, true);
    head->addWidget(lblInputTitle, 1);
    btnCloseInput = HelperWidget::MakeIconButton(panel, QStringLiteral("btnCloseInput"),
                                                 QStringLiteral(":/icons/close.svg"), tr("Close"));
    connect(btnCloseInput, &QPushButton::clicked, this, &TInputPanel::CloseRequested);
    head->addWidget(btnCloseInput);
    column->addLayout(head);
    // A layout of its own, placed now, so that fields added later still land above Process.
    FForm = new QVBoxLayout();
    FForm->setSpacing(6);
    column->addLayout(FForm);
    column->addSpacing(8);
    btnProcess = HelperWidget::MakeButton(panel, QStringLiteral("btnProcess"), tr("Process"),
                                          QStringLiteral("btnMain"));
    connect(btnProcess, &QPushButton::clicked, this, &TInputPanel::ProcessClicked);
    column->addWidget(btnProcess);
    SetCardWidth(maxCardWidth, 16);
    SetCard(panel);
    FillHost(host);
    hide();
}

QLabel* TInputPanel::AddCaption(const QString& name, const QString& caption)
{
    QLabel* label = HelperWidget::MakeLabel(Card(), name, caption, 14, true);
    FForm->addWidget(label);
    return label;
}

QLineEdit* TInputPanel::AddEdit(const QString& name, const QString& caption, const QString& prompt)
{
    // Drops the first two characters: "edPrice" gets the caption name "lblPrice". A name without a
    // two-letter prefix would lose part of itself.
    AddCaption(QStringLiteral("lbl") + name.mid(2), caption);
    auto* edit = new QLineEdit(Card());
    edit->setObjectName(name);
    edit->setPlaceholderText(prompt);
    edit->setFixedHeight(48);
    FForm->addWidget(edit);
    return edit;
}

void TInputPanel::Open()
{
    show();
    // Siblings created after the panel would otherwise lie over it.
    raise();
}
