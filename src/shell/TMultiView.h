#pragma once

// The side panel that hosts the sidebar: a drawer that slides over the content when opened, or
// docked beside the content (which then shrinks). Starts disabled and hidden; a disabled panel is
// never shown and leaves the whole host to the content.

#include <QWidget>

class QPropertyAnimation;

class TMultiView : public QWidget
{
    Q_OBJECT
public:
    // `content` is the widget that shrinks beside the panel in docked mode; both share `host`,
    // which must not have a layout of its own: the panel places itself and the content in it.
    TMultiView(QWidget* host, QWidget* content);

    void SetPanelWidth(int width); // 250 by default
    int PanelWidth() const { return FWidth; }

    bool Docked() const { return FDocked; }
    void SetDocked(bool docked); // true: always shown beside the content; false: drawer mode

    bool IsShowed() const; // the drawer is open, or the panel is docked (and enabled)
    void ShowMaster();     // open the drawer (docked or disabled: nothing to do)
    void HideMaster();     // close the drawer (docked: it stays)
    void Toggle();

    // Lays the panel and the content out in the host; runs by itself on host resize.
    void Relayout();

    QWidget* Shade() const { return FShade; }

signals:
    void StateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool Available() const; // enabled by its owner (the host's own state aside)
    void SlideTo(int x);

    QWidget* FHost;
    QWidget* FContent;
    QWidget* FShade; // dims the content while the drawer is open; a tap closes it
    int FWidth = 250;
    bool FDocked = false;
    bool FOpen = false;
    QPropertyAnimation* FSlide = nullptr;
};
