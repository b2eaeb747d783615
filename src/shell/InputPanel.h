#pragma once

// The add-or-edit panel of a list screen: a dimmed layer over the screen with a white card holding
// the heading "Input Data", a close button, the screen's fields and "Process". A tap on the veil or
// on the close button asks to close (the screen decides; nothing is saved).

#include "shell/OverlayCard.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TInputPanel : public TOverlayCard
{
    Q_OBJECT
public:
    // Fills `host` and is hidden until shown.
    TInputPanel(QWidget* host, int maxCardWidth);

    // Where the screen adds its captions and fields, in order.
    QVBoxLayout* Form() const { return FForm; }
    QLabel* AddCaption(const QString& name, const QString& caption);
    // A caption ("lbl" + the name without its "ed") and a one-line edit of a finger's height.
    QLineEdit* AddEdit(const QString& name, const QString& caption, const QString& prompt);
    // Opens the panel over everything else on the screen.
    void Open();

    QFrame* reInput;
    QLabel* lblInputTitle;
    QPushButton* btnCloseInput;
    QPushButton* btnProcess;

signals:
    void CloseRequested();
    void ProcessClicked();

private:
    QVBoxLayout* FForm;
};
