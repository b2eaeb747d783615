#pragma once

// The dialog that begins an order, over the order screen and the dashboard alike: the customer's
// name, "Dine In" or take away, and for dine in a table chosen in the table picker (occupied and
// disabled tables can be looked at, not chosen). "Process" checks the input and hands the choice
// to the screen, which decides where the order begins.

#include "shell/OverlayCard.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TBackgroundTask;
class TRecordSet;

class TNewOrderDialog : public TOverlayCard
{
    Q_OBJECT
public:
    struct TChoice {
        QString CustomerName;
        bool DineIn = true;
        QString TableNumber, TableID; // empty for take away
    };

    // Covers `host` from now on; hidden until opened.
    explicit TNewOrderDialog(QWidget* host);
    ~TNewOrderDialog() override;

    // A new order: no name, "Choose Table" without a table, the picker closed.
    void OpenNew();
    // The current order's customer and table, to change them.
    void OpenFor(const QString& customerName, const QString& tableNumber, const QString& tableId);
    // Closes the picker when it is shown, else the dialog; false when neither was shown.
    bool Back();

    // The table list, a record set of the dialog's own.
    TRecordSet& QData() const { return *FTables; }
    TBackgroundTask* Task() const { return FTask; }

    QFrame* reNewOrder;
    QFrame* rePanelNewOrder;
    QLineEdit* edName;
    QCheckBox* swDineIn;
    QWidget* lbiTable;
    QPushButton* btnChooseTable; // property "hint": the chosen table id
    QPushButton* btnNewOrder;
    QFrame* reTable;
    QListWidget* lbData;
    QPushButton* btnAddTable;
    QPushButton* btnCloseTable;

signals:
    // "Process" with a name and, for dine in, a table; the dialog has closed.
    void Processed(const TNewOrderDialog::TChoice& choice);

public slots:
    void swDineInSwitch();
    void btnChooseTableClick();
    void lbDataItemClick(QListWidgetItem* item);
    void btnAddTableClick();
    void btnNewOrderClick();
    void reNewOrderClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceTablePicker();
    void SetTableGridColumns();
    void LoadTable();
    void ShowTables();

    std::shared_ptr<TRecordSet> FTables;
    TBackgroundTask* FTask;
    QListWidgetItem* FActiveListBoxTable = nullptr;
};
