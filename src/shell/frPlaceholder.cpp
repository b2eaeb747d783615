/*
 * Builds a header above empty space once, in a base class, and six thin constructors reuse it by
 * passing their own form name and title. Each Show goes through PrepareView, which renews the date
 * and asks for the sidebar. Back leaves the navigation to the global frame control.
 */
#include "shell/frPlaceholder.h"

#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalVariable.h"
#include "foundation/ProcessFormat.h"
#include "shell/OrvControlFormMessage.h" // completes TMainHelper for the QPointer in OrvControlFrame.h
#include "shell/OrvControlFrame.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/WidgetHelpers.h"
#include "shell/frListMenu.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace
{
// The header labels sit low in the header, 79 in from either side, as on every screen.
constexpr int HeaderHeight = 65;
constexpr int HeaderSideMargin = 79;
// The header is 65 high and its bottom margin is 0, so these 24 leave the labels the lower 41 to
// be centred in.
constexpr int HeaderTopMargin = 24;

// The parent owns the label. Pass only a horizontal alignment, because the vertical centring is
// added here.
QLabel* MakeHeaderLabel(QWidget* parent, const QString& name, int pointSize, bool bold, Qt::Alignment align)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty(StyleBook::StyleProperty, QStringLiteral("lblMain"));
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}
} // namespace

TFPlaceholder::TFPlaceholder(const QString& formName, const QString& title, QWidget* parent) : TFrame(parent)
{
    setObjectName(formName);
    resize(830, 720);

    // Created before loMain so that it lies beneath it: siblings stack in the order they are made.
    background = new QFrame(this);
    background->setObjectName(QStringLiteral("background"));

    loMain = new QWidget(this);
    loMain->setObjectName(QStringLiteral("loMain"));
    auto* mainLayout = new QVBoxLayout(loMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);

    loHeader = new QWidget(loMain);
    loHeader->setObjectName(QStringLiteral("loHeader"));
    loHeader->setFixedHeight(HeaderHeight);
    auto* headerLayout = new QHBoxLayout(loHeader);
    headerLayout->setContentsMargins(HeaderSideMargin, HeaderTopMargin, HeaderSideMargin, 0);
    headerLayout->setSpacing(16);

    lblTitle = MakeHeaderLabel(loHeader, QStringLiteral("lblTitle"), 20, true, Qt::AlignLeft);
    HelperWidget::SetTextWhenShown(lblTitle, title);
    lblDate = MakeHeaderLabel(loHeader, QStringLiteral("lblDate"), 15, false, Qt::AlignRight);
    // Filler that PrepareView overwrites at the first Show.
    lblDate->setText(QStringLiteral("Sunday, 20 November 2024"));
    headerLayout->addWidget(lblTitle, 1);
    headerLayout->addWidget(lblDate, 0);

    mainLayout->addWidget(loHeader);
    // The stretch takes all spare height, which keeps the header at the top.
    mainLayout->addStretch(1);
}

// Neither background nor loMain sits in a layout of this frame, so both must be stretched by hand
// at each resize.
void TFPlaceholder::resizeEvent(QResizeEvent* event)
{
    TFrame::resizeEvent(event);
    background->setGeometry(rect());
    loMain->setGeometry(rect());
}

void TFPlaceholder::Show()
{
    PrepareView();
}

void TFPlaceholder::Back()
{
    if (Globals::Frame)
        Globals::Frame->Back();
}

// The date is read only here, so a screen left open past midnight keeps yesterday's date until its
// next Show.
void TFPlaceholder::PrepareView()
{
    lblDate->setText(HelperFormat::LongDate(QDateTime::currentDateTime()));
    if (Globals::Sidebar)
        Globals::Sidebar->SetVisibleSidebar(true);
}

TFAccount::TFAccount(QWidget* parent) : TFPlaceholder(QStringLiteral("FAccount"), tr("Accounts"), parent) {}

TFAccounting::TFAccounting(QWidget* parent)
    : TFPlaceholder(QStringLiteral("FAccounting"), tr("Dashboard 👋 "), parent)
{
}

TFFormatValue::TFFormatValue(QWidget* parent)
    : TFPlaceholder(QStringLiteral("FFormatValue"), tr("Setting Format Value"), parent)
{
}

TFMenu::TFMenu(QWidget* parent) : TFPlaceholder(QStringLiteral("FMenu"), tr("Dashboard 👋 "), parent) {}

TFSettings::TFSettings(QWidget* parent)
    : TFPlaceholder(QStringLiteral("FSettings"), tr("Dashboard 👋 "), parent)
{
}

TFVAT::TFVAT(QWidget* parent) : TFPlaceholder(QStringLiteral("FVAT"), tr("Setting Tax"), parent) {}
