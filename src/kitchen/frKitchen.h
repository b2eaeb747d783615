#pragma once

// The kitchen screen, for a till or a wall screen in the kitchen: the station's open tickets as
// cards, oldest first, coloured by how long they have waited. A tap on a card's head marks the
// ticket done, a tap on a line marks that line done; "Recall" brings back the last ticket bumped in
// the last 15 minutes. The cards follow a TKitchenBoard, read again every few seconds while the
// screen is shown; a card is made again only when its ticket changed. The station is chosen here
// and kept in this till's settings, so a wall screen starts on its station again.

#include "kitchen/KitchenBoard.h"
#include "shell/TFrame.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class TBackgroundTask;

class TFKitchen : public TFrame
{
    Q_OBJECT
public:
    explicit TFKitchen(QWidget* parent = nullptr);
    ~TFKitchen() override;

    void Show() override;
    void Back() override;

    // How often the shown screen reads the tickets again; tests shorten it.
    static inline int PollMs = 2500;
    // Where the chosen station is kept in the till's settings.
    static QString SettingsSection() { return QStringLiteral("kitchen"); }

    const TKitchenBoard& Board() const { return FBoard; }
    TBackgroundTask* Task() const { return FLoad; }
    TBackgroundTask* BumpTask() const { return FBump; }
    QString StationID() const { return FStationID; }
    // The card of a ticket shown, its head, and one of its lines (nullptr when not shown).
    QFrame* Card(const QString& ticketId) const;
    QFrame* CardHead(const QString& ticketId) const;
    QFrame* CardLine(const QString& ticketId, int lineNo) const;
    // Chooses the station as its button does.
    void ChooseStation(const QString& stationId, const QString& stationName);

    QLabel* lblTitle;
    QLabel* lblStation;
    QPushButton* btnRecall;
    QPushButton* btnStation;
    QLabel* lblStatus; // the back-office away, or a refusal: shown only then
    QStackedWidget* tcKitchen;
    QWidget* tiStations;
    QLabel* lblStationHint;
    QVBoxLayout* loStationButtons;
    QPushButton* btnReloadStations;
    QWidget* tiBoard;
    QScrollArea* vsTickets;
    QWidget* loTickets;
    QLabel* lblEmpty;
    QTimer* tiPoll;

public slots:
    void btnRecallClick();
    void btnStationClick();
    void tiPollTimer();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TCard {
        QFrame* Card = nullptr;
        QFrame* Head = nullptr;
        QLabel* Age = nullptr;
        QHash<int, QFrame*> Lines;
    };
    struct TStation {
        QString ID, Name;
        bool operator==(const TStation&) const = default;
    };

    void ShowPage(QWidget* page);
    void LoadStations();
    void ShowStations(const QList<TStation>& stations);
    void Poll();
    void ShowChanges(const TKitchenBoard::TChanges& changes);
    TCard MakeCard(const TKitchenTicket& ticket);
    void DropCard(const QString& ticketId);
    void PlaceCards();
    void ShowAges();
    void ShowOnline();
    void ShowAway();
    void ShowStatus(const QString& text);
    void TapHead(const QString& ticketId);
    void TapLine(const QString& ticketId, int lineNo);
    void SendNext();
    int ColumnCount() const;

    TKitchenBoard FBoard;
    TBackgroundTask* FLoad;
    TBackgroundTask* FBump;
    QGridLayout* FGrid;
    QHash<QString, TCard> FCards;
    QString FStationID;
    QString FStationName;
    QList<TStation> FStations;   // as last listed
    bool FStationsKnown = false; // the station list was read since the screen was made
    int FPlacedWidth = 0;        // the width the cards were laid out for
    QDateTime FLastRead;         // when the tickets were last read
    QDateTime FAwaySince;
};
