/*
 * Paints a checkable button as a rounded track with a round knob, centred in whatever size the
 * widget has. The checked, enabled and focus states are read at each paint, and nothing is stored
 * here.
 */
#include "shell/ToggleSwitch.h"

#include "shell/StylePalette.h"

#include <QPainter>

namespace
{
constexpr int TrackWidth = 46;
constexpr int TrackHeight = 26;
constexpr int Knob = 20;
} // namespace

TToggleSwitch::TToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize TToggleSwitch::sizeHint() const
{
    return {56, 44};
}

void TToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 56 by 44 the track starts at x 5, y 9.
    const QRectF track((width() - TrackWidth) / 2.0, (height() - TrackHeight) / 2.0, TrackWidth, TrackHeight);
    // The "on" track is the brand colour; "off" is a gray that still shows against a white row.
    const QColor on = QColor::fromRgba(StylePalette::Rgba("SwitchOn"));
    const QColor off = QColor::fromRgba(StylePalette::Rgba("SwitchOff"));
    QColor fill = isChecked() ? on : off;
    if (!isEnabled())
        fill.setAlphaF(0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, TrackHeight / 2.0, TrackHeight / 2.0);
    const qreal margin = (TrackHeight - Knob) / 2.0;
    // The margin is (26 - 20) / 2 = 3. In a widget 56 wide the knob starts at x 8 when off and at
    // 51 - 3 - 20 = 28 when on.
    const qreal x = isChecked() ? track.right() - margin - Knob : track.left() + margin;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + margin, Knob, Knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(StylePalette::Rgba("InkMuted")), 1, Qt::DotLine));
        // The radius grows by the same 3 as the outline, from 13 to 16, so the ring runs parallel
        // to the track.
        painter.drawRoundedRect(track.adjusted(-3, -3, 3, 3), TrackHeight / 2.0 + 3, TrackHeight / 2.0 + 3);
    }
}
