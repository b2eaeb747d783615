/*
 * Loads, checks and saves the server settings kept in server.config and hands them out as a
 * TServerConnection. File content and the text given to SetConfig take the same path: Convert
 * turns the JSON into a record set, and CopyServerFields copies its fields into the object. When
 * the conversion returns false, loading raises an EConfigError with the record set's message,
 * while SetConfig shows that message and changes nothing.
 */
#include "foundation/OrvGlobalVariable.h"

#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/OrvHelperMemoryTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("TConfigServer", text);
}

// LoadFile lists no folder for the extension "config", so the file is kept in assets/other.
const QString ConfigFileName = QStringLiteral("server.config");

// Copies the four members from the converted record set; a missing one raises, naming it.
void CopyServerFields(TRecordSet& data, TConfigServer& server)
{
    auto text = [&data](const char* name) {
        const QString field = QLatin1String(name);
        if (!data.HasField(field))
            throw EConfigError(Tr("Field '%1' not found").arg(field));
        return data.FieldByName(field).AsString();
    };
    server.RestoID = text("resto_id");
    server.Host = text("host");
    server.KeyName = text("keyname");
    server.KeyValue = text("keyvalue");
    // Optional, unlike the four fields above: when it is absent TrustedCert is emptied and does
    // not keep its earlier value.
    const QString trusted = QStringLiteral("trusted_cert");
    server.TrustedCert = data.HasField(trusted) ? data.FieldByName(trusted).AsString().trimmed() : QString();
}

// Converts `json` as LoadFromJSON does; the error that the conversion lets through becomes a
// configuration error.
bool Convert(TRecordSet& data, const QString& json)
{
    try {
        return LoadFromJSON(data, json, true);
    } catch (const EJSONConversionError& error) {
        throw EConfigError(error.Message());
    }
}

QString MessagesOf(TRecordSet& data)
{
    return data.HasField(QStringLiteral("messages")) ? data.FieldByName(QStringLiteral("messages")).AsString()
                                                     : QString();
}

} // namespace

bool TConfigServer::LoadConfig(bool reportMissing)
{
    const QString path = GlobalFunction::LoadFile(ConfigFileName);
    QFile file(path);
    if (!file.exists()) {
        if (reportMissing)
            HelperFunction::ShowToastMessage(Tr("Config not found!"), TTypeMessage::Information);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw EConfigError(file.errorString());
    return ReadConfig(file.readAll());
}

bool TConfigServer::ReadConfig(const QByteArray& content)
{
    const QString json = QString::fromUtf8(content);
    TRecordSet data;
    if (!Convert(data, json))
        throw EConfigError(MessagesOf(data));
    CopyServerFields(data, *this);
    // The values are stored either way; true means that the four needed for a connection are
    // filled. TrustedCert does not count.
    return !RestoID.isEmpty() && !Host.isEmpty() && !KeyName.isEmpty() && !KeyValue.isEmpty();
}

void TConfigServer::SetConfig(const QString& json)
{
    TRecordSet data;
    if (!Convert(data, json)) {
        HelperFunction::ShowToastMessage(MessagesOf(data), TTypeMessage::Information);
        return;
    }
    CopyServerFields(data, *this);

    // The text as given, with CR LF line breaks and a final one.
    QString text = json;
    // CR LF must be replaced first: if lone CRs went first, each CR LF would turn into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));

    // Written to a temporary file and renamed over the old one: a failed save leaves it intact.
    const QString path = GlobalFunction::LoadFile(ConfigFileName);
    QSaveFile out(path);
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    bool saved = out.open(QIODevice::WriteOnly);
    if (saved) {
        // Set before the text, which includes the key value, is written, and set again below on
        // the final path after the rename.
        out.setPermissions(ownerOnly);
        saved = out.write(text.toUtf8()) >= 0 && out.commit();
    }
    if (saved)
        saved = QFile::setPermissions(path, ownerOnly);
    if (!saved) {
        HelperFunction::ShowToastMessage(Tr("Config server not saved!"), TTypeMessage::Error);
        return;
    }
    HelperFunction::ShowToastMessage(Tr("Config server saved"), TTypeMessage::Success);
}

TServerConnection TConfigServer::Connection() const
{
    QString certificate;
    // A relative name is looked up in the assets folders, so "ca.pem" becomes
    // <base>assets/other/ca.pem. An empty one leaves the certificate path empty.
    if (!TrustedCert.isEmpty())
        certificate = QDir::isAbsolutePath(TrustedCert) ? TrustedCert : GlobalFunction::LoadFile(TrustedCert);
    return {RestoID, Host, KeyName, KeyValue, certificate};
}

TConfigApp::TConfigApp() : FUser(std::make_unique<TRecordSet>()), FServer(std::make_unique<TConfigServer>())
{
}

// Defined here, where TRecordSet is a complete type, as unique_ptr needs to delete it.
TConfigApp::~TConfigApp() = default;
