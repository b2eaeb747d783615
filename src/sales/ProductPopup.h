#pragma once

// The product popup of the order screen: the product's picture, name and price, the quantity with
// its minus and plus, a page of modifier classes (a chip per class over a page of modifier tiles)
// and a note page with the on-screen keyboard, "Notes" and "Add Cart". It draws what a
// TModifierChoice holds; the order screen decides what a tap does.

#include "shell/OverlayCard.h"

#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class TFKeyboard;
class TModifierChoice;
class TSlidingStack;

class TProductPopup : public TOverlayCard
{
    Q_OBJECT
public:
    enum TPage { PageItem = 0, PageNotes = 1 };

    explicit TProductPopup(QWidget* parent);

    // Starts a fresh popup for a product: quantity 1, empty note, no classes, the item page.
    void Reset(const QPixmap& picture, const QString& name, const QString& priceText);
    // Builds a chip and a page of tiles per class of `choice` (the old ones go). Without classes the
    // popup opens on the note page and hides "Notes" and the note page's back button.
    void BuildClasses(const TModifierChoice& choice);
    // Chosen tiles, the current chip and page, the indicators: as `choice` holds them now.
    void ShowChoice(const TModifierChoice& choice);
    // Puts the note back into the memo and the keyboard's copy.
    void SetNote(const QString& note);
    QString Note() const;
    void SetQuantityText(const QString& text);
    // The class page of a modifier grid, or -1.
    int ClassOfGrid(const QListWidget* grid) const;
    const QList<QListWidget*>& ClassGrids() const { return FClassGrids; }

    QFrame* reModifier;
    QFrame* loModifierPanel;
    QLabel* reItemModImage;
    QLabel* lblItemModName;
    QLabel* lblItemModPrice;
    QLineEdit* edOrderCount;
    QPushButton* btnMin;
    QPushButton* btnPlus;
    QPushButton* btnAddNote;
    QPushButton* btnAddCart;
    QPushButton* btnCloseModifier;
    TSlidingStack* tcMainModifier;
    QWidget* tiModifierPick;
    QWidget* tiSpecialOrder;
    QListWidget* lbModifier;
    TSlidingStack* tcModifier;
    QPushButton* btnBackAddNote;
    QLabel* lblTitleAddNote;
    QWidget* loKeyboard;
    QPlainTextEdit* memNotes;
    TFKeyboard* VKeyboard;

    static constexpr int PictureSide = 150;

signals:
    // A chip, or a modifier tile of class `classIndex`, was tapped.
    void ChipTapped(int classIndex);
    void ModifierTapped(int classIndex, int itemIndex);

protected:
    QRect CardGeometry() override;

private:
    QList<QListWidget*> FClassGrids;

    void BuildHead(QWidget* column);
    void BuildNotePage();
    void ClearClasses();
    void SetClassColumns();
    void resizeEvent(QResizeEvent* event) override;
};
