#pragma once

// Application-wide settings: tax, currency, formats, the logged-in user and the server connection.

#include "foundation/KarvelError.h"
#include "foundation/RecordSet.h"

#include <QByteArray>
#include <QString>

#include <memory>

// What a request needs to reach the back-office. Requests take a copy when they start, so a
// request in flight never sees settings that are being saved.
struct TServerConnection {
    QString RestoID;
    QString Host;     // base URL ending in "/"; endpoint paths are appended directly
    QString KeyName;  // name of the API-key header; empty sends no key
    QString KeyValue; // its value; never logged
    // The certificate file an https back-office is checked against (a restaurant's own
    // self-signed one); empty: the system's certificate authorities.
    QString TrustedCertFile;
};

class TConfigServer
{
public:
    QString RestoID;
    QString Host;     // base URL ending in "/"; endpoint paths are appended directly
    QString KeyName;  // name of the API-key header
    QString KeyValue; // its value; never logged
    // Optional "trusted_cert": a certificate file, absolute or in the program's folder, that an
    // https back-office is checked against. Empty: the system's certificate authorities.
    QString TrustedCert;

    // Reads server.config. False when it is missing (after a toast unless `reportMissing` is false:
    // a caller that follows another's report) or a value is empty.
    // Raises EConfigError when the file is not readable as JSON or lacks one of the four keys.
    bool LoadConfig(bool reportMissing = true);
    // The same for the file's bytes once read: false when a value is empty, EConfigError when they
    // are not readable as JSON or lack one of the four keys.
    bool ReadConfig(const QByteArray& content);
    // Parses `json`, sets the four values and writes it as server.config (owner read/write only).
    void SetConfig(const QString& json);
    // The values as they are now, the certificate as a full path.
    TServerConnection Connection() const;
};

class EConfigError : public EKarvelError
{
public:
    using EKarvelError::EKarvelError;
};

class TConfigApp
{
public:
    TConfigApp();
    ~TConfigApp();

    double Tax = 12; // percent
    QString CurrencySymbol = QStringLiteral("IDR");
    QString Currency = QStringLiteral("###,##0.00");
    QString Date = QStringLiteral("yyyy-mm-dd");
    QString DateTime = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    QString LongDate = QStringLiteral("dddd, dd mmmm yyyy");
    QString LongDateTime = QStringLiteral("dddd, dd mmmm yyyy hh:nn");
    QString CustomDate = QStringLiteral("ddd, mmm dd yyyy hh:nn");
    bool PricePlusVAT = false;
    // How the restaurant counts money, as its back-office says at sign-in: the decimals of the
    // currency's smallest unit and the cash step. A back-office that does not say leaves these.
    int CurrencyDecimals = 2;
    double CashRounding = 0;
    // This till's own id (kept in the settings file), read once per run.
    QString TillID;
    // The restaurant has kitchen or bar stations (read at sign-in): a dish sent is a dish cooked.
    bool KitchenStations = false;

    TRecordSet& User() { return *FUser; }
    TConfigServer& Server() { return *FServer; }

private:
    std::unique_ptr<TRecordSet> FUser;
    std::unique_ptr<TConfigServer> FServer;
};

class TLogClient;

// The objects that live for the whole run; created and released by the start-up routine.
namespace Globals
{
inline TConfigApp* ConfigApp = nullptr;
inline TLogClient* Log = nullptr;
} // namespace Globals
