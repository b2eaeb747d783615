/*
 * Owns the shared request record set and turns an icon's index or name into a pixmap, the index
 * form looking up the name and leaving the drawing to the name form.
 */
#include "shell/uDM.h"

#include "shell/IconCache.h"

TDM::TDM(QObject* parent) : QObject(parent), FQExec(std::make_unique<TRecordSet>()) {}

TDM::~TDM() = default;

const QStringList& TDM::ImageNames()
{
    // The position in this list is the index callers pass: "jam_menu" is 0 and "arrow-left" is 11.
    // An insertion shifts all that follow.
    static const QStringList names = {
        QStringLiteral("jam_menu"),
        QStringLiteral("ion_notifcations-orange"),
        QStringLiteral("ion_notifcations-red"),
        QStringLiteral("orders_main"),
        QStringLiteral("product"),
        QStringLiteral("tabler_server-cog"),
        QStringLiteral("circle-weui_back-filled-black"),
        QStringLiteral("typcn_plus"),
        QStringLiteral("typcn_minus"),
        QStringLiteral("material-symbols-light_delete-rounded"),
        QStringLiteral("ant-design_edit-filled"),
        QStringLiteral("arrow-left"),
    };
    return names;
}

QPixmap TDM::Image(int index, QSize size, qreal devicePixelRatio) const
{
    if (index < 0 || index >= ImageNames().size())
        return QPixmap();
    return Image(ImageNames().at(index), size, devicePixelRatio);
}

QPixmap TDM::Image(const QString& name, QSize size, qreal devicePixelRatio) const
{
    // The match is exact and case-sensitive, and other names never become a resource path.
    if (!ImageNames().contains(name))
        return QPixmap();
    // Drawn from the vector source at the size asked, so icons stay sharp on any screen scale.
    return IconCache::Pixmap(QStringLiteral(":/icons/%1.svg").arg(name), size, devicePixelRatio);
}
