#pragma once

// The data module: the shared request record set that create, update and delete requests of
// many screens pass to the request routine (one request at a time, on the UI thread's turn), and
// the program's twelve named icons.

#include "foundation/RecordSet.h"

#include <QObject>
#include <QPixmap>
#include <QStringList>

#include <memory>

class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    TRecordSet& QExec() { return *FQExec; }

    // The icons in their fixed order ("jam_menu", "ion_notifcations-orange", ...).
    static const QStringList& ImageNames();
    int ImageCount() const { return ImageNames().size(); }
    // The icon at `index` (or by name) drawn at `size` logical pixels for `devicePixelRatio`;
    // a null pixmap for an unknown one. Icons are 96 x 96 by design.
    QPixmap Image(int index, QSize size = {96, 96}, qreal devicePixelRatio = 1.0) const;
    QPixmap Image(const QString& name, QSize size = {96, 96}, qreal devicePixelRatio = 1.0) const;

private:
    std::unique_ptr<TRecordSet> FQExec;
};
