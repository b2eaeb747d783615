#pragma once

// The table screen: the restaurant's tables as tiles with their status, a search, a table added or
// edited in the input panel, a table's status changed in the status panel (leaving "Occupied" asks
// first: it finishes the transaction at that table), and "Place Order" at a free table.

#include "shell/TFrame.h"

#include <QPointer>
#include <QString>

#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class TBackgroundTask;
class TFConfirmation;
class TInputPanel;
class TOverlayCard;
class TRecordSet;

class TFTable : public TFrame
{
    Q_OBJECT
public:
    explicit TFTable(QWidget* parent = nullptr);
    ~TFTable() override;

    void Show() override;
    void Back() override;

    TRecordSet& QData() const { return *FData; }
    TBackgroundTask* Task() const { return FTask; }
    QListWidgetItem* ActiveListBoxItem() const { return FActive; }
    bool IsInsert() const { return FIsInsert; }

    QLabel* lblTitle;
    QLabel* lblDate;
    QLineEdit* edSearch;
    QPushButton* btnAdd;
    QListWidget* lbData;
    QFrame* loButton;
    QLabel* lblInvoice;
    QPushButton* btnUpdate;
    QPushButton* btnChangeStatus;
    QPushButton* btnPlaceOrder;
    QFrame* loChangeStatus;
    QRadioButton* rbAvailable;
    QRadioButton* rbOccupied;
    QRadioButton* rbDisabled;
    QPushButton* btnCloseCS;
    TInputPanel* loInput;
    QFrame* reInput;
    QLineEdit* edTableNumber;
    QComboBox* cbStatus;
    QPushButton* btnProcess;

public slots:
    void btnAddClick();
    void btnUpdateClick();
    void btnChangeStatusClick();
    void btnCloseCSClick();
    void btnPlaceOrderClick();
    void btnProcessClick();
    void edSearchTyping();
    void lbDataItemClick(QListWidgetItem* item);
    void reInputClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildBottomBar(QWidget* host);
    void BuildInputPanel();
    void PrepareShow();
    void CloseStatusPanel();
    void LoadData();
    void FillTiles(const std::shared_ptr<TRecordSet>& rows);
    // Inserts or updates, then reloads in the same task; the input panel closes on success.
    void Save(bool insert, const QString& tableNumber, const QString& status);
    QString SelectedField(const char* field) const;

    std::shared_ptr<TRecordSet> FData;
    TBackgroundTask* FTask;
    QListWidgetItem* FActive = nullptr;
    bool FIsInsert = false;
    QPointer<TFConfirmation> FConfirmation;
};
